// The preview of a jig point input: an entity that the host jig drags but
// that never enters the drawing itself. It makes the future result entity
// (appended to model space as soon as the input record holds enough
// points), reshapes it at each cursor sample, shows the input points and
// withdraws the preview when the input is cancelled. Members override the
// slots they need.
#pragma once

#include "db/AcDbEntity.h"
#include "db/AcDbObjectId.h"
#include "ge/AcGePoint3d.h"

class InputData;

class JigEntity : public AcDbEntity {
public:
    // Start makes nothing before the record holds `minPoints` points, and
    // no more entities once it holds `maxEntities` ids.
    JigEntity(int minPoints, int maxEntities);
    ~JigEntity() override = default;

    // 1 when the drag may begin, 0 when there is nothing to drag.
    virtual int Start(InputData* input);
    // After every acquisition: a redraw wipes the point markers.
    virtual void End();
    // The input was cancelled or failed: the preview is erased.
    virtual void Cancel();
    // One cursor sample (WCS). The base does nothing.
    virtual void UpdatePreview(const AcGePoint3d& cursor);
    // Constrains a point (WCS) by the record's option, measured from the
    // reference (UCS).
    virtual void ApplyConstraint(AcGePoint3d& point, const AcGePoint3d& reference);
    // Whether the host's ORTHOMODE governs the cursor.
    virtual bool IsOrthoGoverned();
    // The future result, not yet in the drawing; null when the jig makes none.
    virtual AcDbEntity* MakeEntity();
    // Runs when Start takes back the preview made before.
    virtual void Finish();
    // A red X of half size VIEWSIZE / 200 at each point of the record.
    virtual void DrawPointMarkers();

    // Whether the entity is one that this jig drags: its preview, or the
    // user's entity it reshapes. A dragged entity is never the entity under
    // a point: on the host it is out of the drawing while it is dragged.
    virtual bool IsDragged(const AcDbObjectId& id) const;

    AcDbObjectId GetPreviewId() const { return m_previewId; }
    InputData* GetInput() const { return m_input; }
    int GetMinPoints() const { return m_minPoints; }
    int GetMaxEntities() const { return m_maxEntities; }

protected:
    // The preview redraws itself in its current state.
    Adesk::Boolean subWorldDraw(AcGiWorldDraw* mode) override;
    // The common start of every member's UpdatePreview: the cursor, with
    // the record's option applied from LASTPOINT when one was typed.
    AcGePoint3d ConstrainedCursor(const AcGePoint3d& cursor);

    // For members that reshape an entity of the user during the drag (the
    // trim preview): records the entity's present state for undo. Called
    // from Start, before the getter switches undo recording off, so that
    // undo after the command gives the original shape back.
    static void RecordForUndo(AcDbObjectId id);

public:
    // Records for undo, unchanged, the associative hatches that follow an
    // entity at once (its persistent reactors): a drag that reshapes the
    // entity with recording off reshapes them too, and U after the command
    // must give back their state before the drag as well.
    static void RecordFollowersForUndo(const AcDbEntity* entity);

protected:
    // Erases or brings back the picture block of a preview dimension.
    static void SetPictureErased(AcDbObjectId blockId, bool erasing);

    AcDbObjectId m_previewId;
    InputData* m_input = nullptr;
    int m_minPoints = 0;
    int m_maxEntities = 0;
};
