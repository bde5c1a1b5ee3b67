// Previews made of several lines of their own: the rectangle and the
// regular polygon. Start appends the lines (all at the first point) and
// lists them both in the input record and in the jig; each cursor sample
// moves every line; a cancel erases them and the next Start brings them
// back.
#pragma once

#include "engine/input/JigEntity.h"
#include "db/AcArray.h"
#include "ge/AcGeVector3d.h"

struct resbuf;

class JigLineEntities : public JigEntity {
public:
    JigLineEntities();
    ~JigLineEntities() override = default;

    int Start(InputData* input) override;
    void Cancel() override;
    // Every line of the preview.
    bool IsDragged(const AcDbObjectId& id) const override;

    // How many lines the preview has.
    virtual int LineCount();

    const AcDbObjectIdArray& GetLineIds() const { return m_lineIds; }

protected:
    // The first line draws through the jig; the others redraw as changed
    // entities of the drawing.
    Adesk::Boolean subWorldDraw(AcGiWorldDraw* mode) override;
    // Moves line i (when it opens) and gives it the current properties.
    void SetLine(int i, const AcGePoint3d& from, const AcGePoint3d& to);

    AcDbObjectIdArray m_lineIds;
    // The UCS normal when the lines were made.
    AcGeVector3d m_normal = AcGeVector3d::kZAxis;
};

// A rectangle along the UCS axes from the first point to the cursor.
class JigRect : public JigLineEntities {
public:
    JigRect() = default;
    int LineCount() override;
    void UpdatePreview(const AcGePoint3d& cursor) override;
};

// A regular polygon of POLYSIDES sides about the first point (the centre);
// the cursor is a vertex, or the middle of a side when the drawing's
// polygon type says so.
class JigPolygon : public JigLineEntities {
public:
    JigPolygon() = default;
    int LineCount() override;
    bool IsOrthoGoverned() override;
    void UpdatePreview(const AcGePoint3d& cursor) override;

    // The side count from an answer of acedGetVar for POLYSIDES: the short
    // when the call succeeded with one, else 3.
    static int SidesFrom(int status, const resbuf& value);
};
