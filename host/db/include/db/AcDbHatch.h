#pragma once

#include <string>
#include <vector>

#include "db/AcDbEntity.h"
#include "db/AcadErrorStatus.h"
#include "ge/AcGePoint2d.h"
#include "ge/AcGePoint3d.h"
#include "ge/AcGeVector2d.h"

// Pieces and outlines of the entities: the library's own geometry.
namespace cvdb {
class CurvePath;
struct BoundaryLoop;
} // namespace cvdb

// A hatch: a pattern (or solid fill) inside boundary loops in the plane of
// its normal at its elevation. Each loop is kept as vertices with bulges in
// that plane; a loop made from entities remembers their ids (the associated
// boundary objects).
class AcDbHatch : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbHatch);

    enum HatchPatternType { kUserDefined = 0, kPreDefined = 1, kCustomDefined = 2 };
    enum HatchStyle { kNormal = 0, kOuter = 1, kIgnore = 2 };
    enum HatchLoopType {
        kDefault = 0,
        kExternal = 1,
        kPolyline = 2,
        kDerived = 4,
        kTextbox = 8,
        kOutermost = 0x10,
        kNotClosed = 0x20,
        kSelfIntersecting = 0x40
    };

    AcDbHatch();
    ~AcDbHatch() override;

    double elevation() const;
    Acad::ErrorStatus setElevation(double elevation);
    AcGeVector3d normal() const;
    Acad::ErrorStatus setNormal(const AcGeVector3d& normal);
    bool associative() const;
    Acad::ErrorStatus setAssociative(bool isAssociative);
    HatchStyle hatchStyle() const;
    Acad::ErrorStatus setHatchStyle(HatchStyle style);

    HatchPatternType patternType() const;
    // The pattern name; the returned copy belongs to the caller (delete[]).
    ACHAR* patternName() const;
    const std::wstring& patternNameConst() const;
    // A leading "_" (the language-neutral prefix) is dropped from the name.
    Acad::ErrorStatus setPattern(HatchPatternType type, const ACHAR* name);
    double patternAngle() const;
    Acad::ErrorStatus setPatternAngle(double angle);
    double patternScale() const;
    Acad::ErrorStatus setPatternScale(double scale);
    double patternSpace() const;
    Acad::ErrorStatus setPatternSpace(double space);
    bool patternDouble() const;
    Acad::ErrorStatus setPatternDouble(bool isDouble);
    bool isSolidFill() const;
    // The point of the hatch plane the pattern starts from (its own
    // coordinates): it moves with the hatch.
    AcGePoint2d originPoint() const;
    Acad::ErrorStatus setOriginPoint(const AcGePoint2d& pt);
    // The pattern's line families as drawn (the hatch's angle, scale and
    // origin applied): angle, origin, offset to the next line, dashes.
    int numPatternDefinitions() const;
    Acad::ErrorStatus getPatternDefinitionAt(int index, double& angle, double& baseX, double& baseY,
                                             double& offsetX, double& offsetY, AcGeDoubleArray& dashes) const;

    int numLoops() const;
    Adesk::Int32 loopTypeAt(int loopIndex) const;
    // A loop from the outlines of entities (in this order, joined end to end).
    Acad::ErrorStatus appendLoop(Adesk::Int32 loopType, const AcDbObjectIdArray& dbObjIds);
    // A loop from vertices and bulges in the hatch plane (bulges may be empty).
    Acad::ErrorStatus appendLoop(Adesk::Int32 loopType, const AcGePoint2dArray& vertices,
                                 const AcGeDoubleArray& bulges);
    Acad::ErrorStatus getLoopAt(int loopIndex, Adesk::Int32& loopType, AcGePoint2dArray& vertices,
                                AcGeDoubleArray& bulges) const;
    Acad::ErrorStatus removeLoopAt(int loopIndex);
    Acad::ErrorStatus getAssocObjIds(AcDbObjectIdArray& dbObjIds) const;
    Acad::ErrorStatus getAssocObjIdsAt(int loopIndex, AcDbObjectIdArray& dbObjIds) const;
    Acad::ErrorStatus removeAssocObjIds();
    Acad::ErrorStatus setAssocObjIdsAt(int loopIndex, const AcDbObjectIdArray& dbObjIds);
    // Seed points: the internal points the loops were traced from (hatch plane).
    int numSeedPoints() const;
    const AcGePoint2d& getSeedPointAt(int index) const;
    Acad::ErrorStatus appendSeedPoint(const AcGePoint2d& point);
    Acad::ErrorStatus removeSeedPointAt(int index);
    // Computes the pattern lines; fails (eInvalidInput) without loops, when
    // a loop is not closed, or when the pattern would need more lines than
    // the host draws (spacing too dense for the extents).
    Acad::ErrorStatus evaluateHatch(bool underEstimateNumLines = false);
    // Enclosed area of the loops as the hatch style fills them: a loop
    // inside an odd number of other loops is a hole.
    Acad::ErrorStatus getArea(double& area) const;

    Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
    Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
    Acad::ErrorStatus intersectWith(const AcDbEntity* entity, AcDb::Intersect intType,
                                    AcGePoint3dArray& points, Adesk::GsMarker thisGsMarker = 0,
                                    Adesk::GsMarker otherGsMarker = 0) const override;
    Acad::ErrorStatus intersectWith(const AcDbEntity* entity, AcDb::Intersect intType,
                                    const AcGePlane& projPlane, AcGePoint3dArray& points,
                                    Adesk::GsMarker thisGsMarker = 0,
                                    Adesk::GsMarker otherGsMarker = 0) const override;
    Acad::ErrorStatus getStretchPoints(AcGePoint3dArray& stretchPoints) const override;
    Acad::ErrorStatus moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
    Acad::ErrorStatus getGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray& osnapModes,
                                    AcDbIntArray& geomIds) const override;
    Acad::ErrorStatus moveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;

    // An associative hatch follows its boundary objects (persistent
    // reactors): a changed boundary recomputes the loops; a boundary erased,
    // or loops that no longer close, end the associativity.
    void modified(const AcDbObject* dbObj) override;
    void erased(const AcDbObject* dbObj, Adesk::Boolean erasing = true) override;
    // An erased hatch leaves its boundary objects (and an unerased one returns).
    Acad::ErrorStatus subErase(Adesk::Boolean erasing) override;

    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

private:
    friend class AcDbImpl; // the geometry of the library reaches the outline through it
    bool buildOutline(cvdb::CurvePath& path) const;

    // An exact edge in the hatch plane: a line c + u*t, an arc or elliptical
    // arc c + u cos t + v sin t (t from t0 to t1), or a spline.
    struct Edge {
        enum Kind : Adesk::Int16 { kLine, kConic, kSpline };
        Kind kind = kLine;
        AcGePoint2d c;
        AcGeVector2d u, v;
        double t0 = 0.0, t1 = 1.0;
        int degree = 0;
        std::vector<double> knots;
        std::vector<AcGePoint2d> ctrl;
        std::vector<double> weights; // empty: not rational
    };
    struct Loop {
        Adesk::Int32 type = 0;
        std::vector<AcGePoint2d> pts;
        std::vector<double> bulges; // one per vertex
        bool closed = true;
        AcDbObjectIdArray ids;
        // Exact edges when the loop has elliptical or spline edges (the
        // vertices then follow them closely); empty when the vertices are exact.
        std::vector<Edge> edges;
    };
    bool loopPath(const Loop& loop, cvdb::CurvePath& path) const;
    bool recomputeLoops(const std::vector<AcDbObjectId>& added = {});
    bool seedFollowingLoop(const Loop& outer, const AcGePoint2d& seed, AcGePoint2d& moved, bool& shifted,
                           AcGePoint3d& lo, AcGePoint3d& hi) const;
    bool carriedWhole(const Loop& outer, const cvdb::BoundaryLoop& now, bool shifted, const AcGePoint3d& lo,
                      const AcGePoint3d& hi) const;
    Acad::ErrorStatus readFields(AcDbDwgFiler* filer);
    void dropAssociativity();
    void markPending();
    void writeFromNotification();

    std::vector<Loop> m_loops;
    std::vector<AcGePoint2d> m_seeds;
    // A boundary object changed since the loops were last settled: seed
    // points that it left behind go along with it (the hatch moved on its
    // own leaves its boundary instead).
    bool m_boundaryMoved = false;
    std::wstring m_patternName{L"SOLID"};
    AcGeVector3d m_normal{0.0, 0.0, 1.0};
    double m_elevation = 0.0;
    AcGePoint2d m_origin{0.0, 0.0};
    double m_angle = 0.0, m_scale = 1.0, m_space = 1.0;
    Adesk::Int16 m_patternType = kPreDefined;
    Adesk::Int16 m_style = kNormal;
    bool m_associative = false;
    bool m_double = false;
    bool m_evaluated = false;
};
