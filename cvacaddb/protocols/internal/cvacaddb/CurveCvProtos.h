// The implementations of CorvaneEntityProtocols for the curves: lines, arcs,
// circles, ellipses and 2D polylines with vertex objects. Each casts the
// entity to its own host class and treats a failed cast as a null entity.
// Stateless, one object per process, attached at registration.
#pragma once

#include "cvacaddb/EntityCvProto.h"

// Gives lines, arcs, circles, ellipses and 2D polylines their own geometry for editing and for
// dimension links. Each class overrides just the operations its shape needs, and the rest fall
// through to EntityCvProto. The point operations belong together: the indices given to the move
// and stretch calls must number the points as GetDefiningPoints lists them. GetDefPointKind and
// GetDefPoint form another pair, the first turning a point into a kind that is kept in a reactor,
// the second turning that kind back into a point after the curve has changed.
class LineCvProto : public EntityCvProto {
public:
    void AdjustLinetypeScale(AcDbEntity* ent) override;
    Acad::ErrorStatus GetDefiningPoints(AcDbEntity* ent, AcGePoint3dArray& points) override;
    Acad::ErrorStatus MoveDefiningPoints(AcDbEntity* ent, const AcDbIntArray& indices,
                                         const AcGeVector3d& offset) override;
    Acad::ErrorStatus StretchDefiningPoints(AcDbEntity* ent, const AcDbIntArray& indices,
                                            const AcGeVector3d& offset) override;
    void GetLengthenPoint(AcDbEntity* ent, bool atStart, wchar_t mode, double length,
                          AcGePoint3d& point) override;
    void ExtendToPoint(AcDbEntity* ent, bool atStart, const AcGePoint3d& point) override;
    // In space a line has endless perpendiculars through its midpoint, so the second point is
    // needed to fix one of them.
    Acad::ErrorStatus GetMidPerpendicular(AcDbEntity* ent, AcGePoint3d& mid,
                                          AcGePoint3d& onPerpendicular) override;
    // Cuts inside an open curve give one piece more than there are cuts: a line from 0 to 10 cut
    // at 3 and 7 falls into three. The array holds bare pointers and frees none of the pieces.
    void SplitAtPoints(AcDbEntity* ent, AcGePoint3dArray& points, AcDbVoidPtrArray& pieces) override;
    Acad::ErrorStatus TrimAtPoint(AcDbEntity* ent, const AcGePoint3d& pick,
                                  AcDbVoidPtrArray& pieces) override;
    // A line at right angles to the plane projects to a single point. The angular dimensions test
    // for such zero-length lines before intersecting them.
    Acad::ErrorStatus ProjectToPlane(AcDbEntity* ent, const AcGePlanarEnt& plane) override;
    // The three-point angular dimension calls this with the leg end that lies on the line and
    // stores the result in the reactor, so the kinds must stay in step with those GetDefPoint
    // understands.
    int GetDefPointKind(AcDbEntity* ent, const AcGePoint3d& point) override;
    void GetDefPoint(AcDbEntity* ent, AcGePoint3d& first, AcGePoint3d& second, int kind, int index) override;
    AcGeCurve3d* GetGeCurve(AcDbEntity* ent) override;
};

class ArcCvProto : public EntityCvProto {
public:
    void AdjustLinetypeScale(AcDbEntity* ent) override;
    Acad::ErrorStatus GetDefiningPoints(AcDbEntity* ent, AcGePoint3dArray& points) override;
    Acad::ErrorStatus MoveDefiningPoints(AcDbEntity* ent, const AcDbIntArray& indices,
                                         const AcGeVector3d& offset) override;
    Acad::ErrorStatus StretchDefiningPoints(AcDbEntity* ent, const AcDbIntArray& indices,
                                            const AcGeVector3d& offset) override;
    // A length along an arc is an angle at its centre: 5 on a radius of 10 is 0.5 radians, about
    // 28.6 degrees.
    void GetLengthenPoint(AcDbEntity* ent, bool atStart, wchar_t mode, double length,
                          AcGePoint3d& point) override;
    void ExtendToPoint(AcDbEntity* ent, bool atStart, const AcGePoint3d& point) override;
    Acad::ErrorStatus GetMidPerpendicular(AcDbEntity* ent, AcGePoint3d& mid,
                                          AcGePoint3d& onPerpendicular) override;
    bool GetTangentPoints(AcDbEntity* ent, AcGePoint3d& from, AcGePoint3d& nearTo,
                          AcGePoint3d& tangent) override;
    // Order along an arc is not the order of the angles' numbers. On an arc from 350 to 10
    // degrees, a cut at 355 comes before one at 5.
    void SplitAtPoints(AcDbEntity* ent, AcGePoint3dArray& points, AcDbVoidPtrArray& pieces) override;
    Acad::ErrorStatus TrimAtPoint(AcDbEntity* ent, const AcGePoint3d& pick,
                                  AcDbVoidPtrArray& pieces) override;
    // An arc seen from a tilted plane is part of an ellipse, which an arc entity cannot hold:
    // radius 10 at a 60 degree tilt gives half axes of 10 and 5.
    Acad::ErrorStatus ProjectToPlane(AcDbEntity* ent, const AcGePlanarEnt& plane) override;
    int GetDefPointKind(AcDbEntity* ent, const AcGePoint3d& point) override;
    // The three-point angular dimension does not come here for an arc; it reads both ends
    // directly, because one arc supplies both legs.
    void GetDefPoint(AcDbEntity* ent, AcGePoint3d& first, AcGePoint3d& second, int kind, int index) override;
    AcGeCurve3d* GetGeCurve(AcDbEntity* ent) override;
};

// A circle has no ends, so the operations that lengthen, extend or find a mid-perpendicular are
// left to the base.
class CircleCvProto : public EntityCvProto {
public:
    void AdjustLinetypeScale(AcDbEntity* ent) override;
    Acad::ErrorStatus GetDefiningPoints(AcDbEntity* ent, AcGePoint3dArray& points) override;
    Acad::ErrorStatus MoveDefiningPoints(AcDbEntity* ent, const AcDbIntArray& indices,
                                         const AcGeVector3d& offset) override;
    Acad::ErrorStatus StretchDefiningPoints(AcDbEntity* ent, const AcDbIntArray& indices,
                                            const AcGeVector3d& offset) override;
    // From outside a circle there are two tangent points, so a second point must tell which is
    // meant; from inside there is none. Read the result before using tangent.
    bool GetTangentPoints(AcDbEntity* ent, AcGePoint3d& from, AcGePoint3d& nearTo,
                          AcGePoint3d& tangent) override;
    // On a closed curve the number of pieces equals the number of cuts: two cuts give two arcs,
    // and a single cut separates nothing.
    void SplitAtPoints(AcDbEntity* ent, AcGePoint3dArray& points, AcDbVoidPtrArray& pieces) override;
    Acad::ErrorStatus TrimAtPoint(AcDbEntity* ent, const AcGePoint3d& pick,
                                  AcDbVoidPtrArray& pieces) override;
    Acad::ErrorStatus ProjectToPlane(AcDbEntity* ent, const AcGePlanarEnt& plane) override;
    int GetDefPointKind(AcDbEntity* ent, const AcGePoint3d& point) override;
    void GetDefPoint(AcDbEntity* ent, AcGePoint3d& first, AcGePoint3d& second, int kind, int index) override;
    AcGeCurve3d* GetGeCurve(AcDbEntity* ent) override;
};

// Defining points, linetype scale, lengthening and tangents keep the base behaviour for ellipses.
class EllipseCvProto : public EntityCvProto {
public:
    // An ellipse's parameter is not its true angle. With half axes 10 and 5, parameter 45 degrees
    // is the point (7.07, 3.54), which lies at about 26.6 degrees.
    void ExtendToPoint(AcDbEntity* ent, bool atStart, const AcGePoint3d& point) override;
    Acad::ErrorStatus GetMidPerpendicular(AcDbEntity* ent, AcGePoint3d& mid,
                                          AcGePoint3d& onPerpendicular) override;
    void SplitAtPoints(AcDbEntity* ent, AcGePoint3dArray& points, AcDbVoidPtrArray& pieces) override;
    Acad::ErrorStatus TrimAtPoint(AcDbEntity* ent, const AcGePoint3d& pick,
                                  AcDbVoidPtrArray& pieces) override;
    Acad::ErrorStatus ProjectToPlane(AcDbEntity* ent, const AcGePlanarEnt& plane) override;
    int GetDefPointKind(AcDbEntity* ent, const AcGePoint3d& point) override;
    void GetDefPoint(AcDbEntity* ent, AcGePoint3d& first, AcGePoint3d& second, int kind, int index) override;
    AcGeCurve3d* GetGeCurve(AcDbEntity* ent) override;
};

// AcDb2dPolyline only: the lightweight polyline keeps the defaults.
class PolylineCvProto : public EntityCvProto {
public:
    Acad::ErrorStatus GetDefiningPoints(AcDbEntity* ent, AcGePoint3dArray& points) override;
    // Stretching has no override in this class, so a change here does not by itself change how a
    // polyline stretches.
    Acad::ErrorStatus MoveDefiningPoints(AcDbEntity* ent, const AcDbIntArray& indices,
                                         const AcGeVector3d& offset) override;
    Acad::ErrorStatus GetClosestPoint(AcDbEntity* ent, const AcGePoint3d& pick, const AcGeVector3d& viewDir,
                                      AcGePoint3d& closest, bool extend) override;
    bool IsPointInside(AcDbEntity* ent, const AcGePoint3d& point) override;
    void FreeVertexObjects(AcDbEntity* ent) override;
};
