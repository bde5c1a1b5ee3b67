// Jig entities that make no entity of their own: the leader of a coordinate
// marker and the balloon of a position number, drawn at the cursor only,
// and the trim preview, which drags an end of the user's line, arc or
// ellipse and puts it back when the input is cancelled.
#pragma once

#include "engine/input/JigEntity.h"
#include "ge/AcGePoint3d.h"

// Leader from the measured point to the cursor with a horizontal shoulder
// of 2.5 x DIMTXT pointing away from the point.
class JigCoord : public JigEntity {
public:
    JigCoord();
    void UpdatePreview(const AcGePoint3d& cursor) override;

protected:
    Adesk::Boolean subWorldDraw(AcGiWorldDraw* mode) override;

    // The last cursor sample (WCS).
    AcGePoint3d m_cursor;
};

// Balloon of radius 1.5 x DIMTXT at the cursor with its leader from the
// first point.
class JigPosNr : public JigEntity {
public:
    JigPosNr();
    void UpdatePreview(const AcGePoint3d& cursor) override;

protected:
    Adesk::Boolean subWorldDraw(AcGiWorldDraw* mode) override;

    AcGePoint3d m_cursor;
};

// Moves the end of the picked curve nearer the pick point to the cursor.
// The record must be an InputDataTrim holding the curve and the pick point;
// Start fills its trim flag and a copy of the curve as it was.
class JigTrim : public JigEntity {
public:
    JigTrim();
    int Start(InputData* input) override;
    // Notes whether the acquisition ended with an accepted point.
    void End() override;
    void Cancel() override;
    void UpdatePreview(const AcGePoint3d& cursor) override;

protected:
    // The record's curve gets the saved ends and linetype scale back.
    void RestoreEnds();

    // The curve's ends before the drag.
    AcGePoint3d m_savedStart;
    AcGePoint3d m_savedEnd;
    // The drag fits the linetype scale to the changing length.
    double m_savedLinetypeScale = 1.0;
    // Start saved the ends and the drag since was neither accepted nor
    // cancelled (a typed option asks again): the curve may be changed.
    bool m_dragging = false;
};
