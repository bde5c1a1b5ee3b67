// The previews of new dimensions. Each member builds the host dimension in
// MakeEntity with the drawing's dimension style and the suite's dimension
// settings, lets the base Start append it, and moves its dimension line,
// arc point or leader with the cursor. The accepted dimension stays in the
// drawing; the dimension actions link it afterwards. Jig2PointDim1 only
// draws a rubber band while the second measured point is picked.
#pragma once

#include "engine/input/JigEntity.h"
#include "ge/AcGePoint3d.h"

class AcDbDimension;

// The common part of the dimension previews: the finishing order of a new
// dimension and the finish when the preview is taken back.
class JigDim : public JigEntity {
public:
    JigDim(int minPoints, int maxEntities);

    // Settings again (slot 38 and the DIMUPT rule); an aligned dimension
    // while DimType is rotated becomes a rotated one and the other way
    // round, keeping its id. When the host refuses the exchange the old
    // dimension stays as it was.
    void Finish() override;

    // How a new dimension's text is placed.
    enum class TextMode { DimuptRule, Default, UserSet };
    // What a new dimension gets after its geometry: the style (kind -1, or
    // the radial child for 4; DIMSTYLE when that fails), the database
    // defaults, linetype "CONTINUOUS", the text mode, the drawing scale when
    // `scale` is positive, the current dimension settings and, for `extra`
    // 39 or 40, the continued or running style.
    static void FinishNewDimension(AcDbDimension* dim, int styleKind, TextMode text, double scale, int extra);
    // The text position rule: user-set with DIMUPT on, else the default.
    static void ApplyDimupt(AcDbDimension* dim);
    // When the dimension does not use its default text position, the text
    // moves to the point.
    static void KeepTextAt(AcDbDimension* dim, const AcGePoint3d& point);
    // The settings of the current document, read with the closing flag.
    static int DimType();
    static double ScaleSetting();
    static bool DimBow();
    static bool DimConstExtLines();
    // The UCS dimension angle (0 without a drawing).
    static double UcsDimAngle();
    // Point i of the record projected on the UCS plane.
    AcGePoint3d ProjectedPoint(int i) const;

protected:
    // The new dimension takes the old one's place (id, extended data,
    // extension dictionary); the host's answer.
    virtual Acad::ErrorStatus HandOver(AcDbDimension* old, AcDbDimension* replacement);
};

// While the second measured point is picked: a rubber band from point 0 to
// the cursor, for a rotated dimension along the extension line first.
class Jig2PointDim1 : public JigEntity {
public:
    Jig2PointDim1();
    void UpdatePreview(const AcGePoint3d& cursor) override;
    AcGePoint3d GetCursor() const { return m_cursor; }

protected:
    Adesk::Boolean subWorldDraw(AcGiWorldDraw* mode) override;

    AcGePoint3d m_cursor;
};

// Points 0 and 1 measured: an aligned or a rotated dimension (DimType).
class Jig2PointDim2 : public JigDim {
public:
    Jig2PointDim2();
    AcDbEntity* MakeEntity() override;
    void UpdatePreview(const AcGePoint3d& cursor) override;

protected:
    // The chain members: a rotated dimension between points 0 and 1 with
    // the default text position and the finish `extra` (39 or 40).
    AcDbEntity* MakeChainDim(int extra);
    // Their finish: only the current dimension settings again.
    void FinishChainDim();
};

// The next dimension of a continued chain: rotated always, continued style.
class JigContinueDim : public Jig2PointDim2 {
public:
    JigContinueDim() = default;
    AcDbEntity* MakeEntity() override;
    void Finish() override;
};

// The next dimension of a running (NC) chain: as the continued one with the
// running style.
class JigNCDim : public Jig2PointDim2 {
public:
    JigNCDim() = default;
    AcDbEntity* MakeEntity() override;
    void Finish() override;
};

// Point 0 measured: an ordinate dimension; the leader decides X or Y.
class JigOrdDim : public JigDim {
public:
    JigOrdDim();
    bool IsOrthoGoverned() override;
    AcDbEntity* MakeEntity() override;
    void UpdatePreview(const AcGePoint3d& cursor) override;
    // Whether a leader measures X, given its length along the dimension's
    // horizontal direction and across it (counter-clockwise about the
    // normal): X for leaders between 45 and 135 degrees from the
    // horizontal, 135 included, and between 225 and 315, 315 included.
    static bool MeasuresX(double along, double across);
};

// Id 0 the picked line, circle or arc: its length, diameter, radius or
// angle; the two measured points are appended to the record.
class JigEntityDim : public JigDim {
public:
    JigEntityDim();
    AcDbEntity* MakeEntity() override;
    void UpdatePreview(const AcGePoint3d& cursor) override;
};

// Ids 0 and 1 two lines: the angle between them.
class Jig2LineAngDim : public JigDim {
public:
    Jig2LineAngDim();
    AcDbEntity* MakeEntity() override;
    void UpdatePreview(const AcGePoint3d& cursor) override;
};

// Ids 0 and 1 two lines meeting at the apex, or id 0 alone an arc.
class Jig3PointAngDim : public JigDim {
public:
    Jig3PointAngDim();
    // The entity limit follows the record: 2 for an arc, 3 for two lines.
    int Start(InputData* input) override;
    AcDbEntity* MakeEntity() override;
    void UpdatePreview(const AcGePoint3d& cursor) override;
};
