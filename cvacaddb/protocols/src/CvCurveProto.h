// What the curve implementations (line, arc, circle, ellipse) share: the
// settings they read on each call, the tolerance tests, the linetype-scale
// fit, and the two halves of a trim: the choice of the piece nearest the
// pick and the finish that puts the remainders into the drawing.
#pragma once

#include "db/AcArray.h"
#include "db/AcDbObjectId.h"
#include "db/AcadErrorStatus.h"
#include "ge/AcGePlane.h"
#include "ge/AcGePoint3d.h"
#include "ge/AcGeVector3d.h"

class AcDbCurve;
class AcDbEntity;
class AcRxClass;

namespace cvcurve {

// TrimMode of the current document's settings (0 without a drawing record).
int TrimMode();
// The UCS normal and plane of the current drawing (world ones without it).
AcGeVector3d UcsNormal();
AcGePlane UcsPlane();
// The host's point tolerance.
double PointTol();
bool Coincide(const AcGePoint3d& a, const AcGePoint3d& b);
// How near two cuts of a curve `length` long, whose points a and b (its
// ends, or its centre and a point on it) tell the coordinates' size, are one
// cut: a millionth of its length, and however short it is at the least the
// rounding of typed points crossed at a slant (1e-5), more far out.
double CutTol(double length, const AcGePoint3d& a, const AcGePoint3d& b);
// Cuts in their order along a curve without those nearer than tol to the
// one before (and, round a closed curve, the last one near the first): a
// piece between them would have no length.
void DropRepeatedCuts(AcGePoint3dArray& points, double tol, bool closed);
// The cuts of an open curve from s to e, `length` long, in their order
// along it, without those that lie on one of its ends or on the cut before
// (within CutTol): they would leave a piece of no length.
void DropCutsAtEnds(AcGePoint3dArray& points, const AcGePoint3d& s, const AcGePoint3d& e, double length);

// The linetype scale that keeps LTScalePatterns patterns on a curve of that
// length (nothing when the setting is 0 or the linetype cannot be opened).
void FitLinetypeScale(AcDbEntity* ent, double length);

// The definition points of an arc or an ellipse (its start, end, centre and
// middle): which kind lies at p (the whole curve when none), and the point
// of a kind (false for another kind, or when the curve has no ends).
int DefPointKindAt(const AcDbCurve* curve, const AcGePoint3d& centre, const AcGePoint3d& middle,
                   const AcGePoint3d& p);
bool DefPointOfKind(const AcDbCurve* curve, const AcGePoint3d& centre, const AcGePoint3d& middle, int kind,
                    AcGePoint3d& p);

// A diameter dimension's two points on a circle (or on an arc, a piece of
// one): both moved onto the diameter through their middle, worked on
// copies, so that points without a direction from the centre stay as they
// were.
void OntoDiameter(const AcGePoint3d& centre, double radius, AcGePoint3d& first, AcGePoint3d& second);

// The nearest-piece choice of a trim: among the entries of `cls`, the one
// whose point nearest the pick (along the UCS normal) is nearest to it. The
// others of that class are deleted; the chosen one is taken out of the
// array. Every entry dealt with becomes null, so the caller can delete what
// is left without touching a freed piece. Null when none is of the class.
AcDbCurve* TakeNearestPiece(AcDbVoidPtrArray& pieces, AcRxClass* cls, const AcGePoint3d& pick);

// Appends a new entity to model space, registered as created, and gives it
// to the list of new entities; a refused entity is deleted. True on success.
bool AppendNew(AcDbEntity* ent, AcDbObjectId* id = nullptr);

// A remaining piece of a trimmed curve: it takes the curve's extended data
// (its scale, pen ...) without the curve's reactors, goes into the drawing
// as AppendNew puts it, and its id is added to `made`.
void AppendPiece(AcDbEntity* piece, const AcDbEntity* from, AcDbObjectIdArray& made);

// The finish of every trim: the cut-out piece, with the trimmed entity's
// extended data as AppendPiece gives it, goes into the drawing too, the new
// entities join the trimmed entity's group (the first of them at the
// trimmed entity's place in it), and the piece is erased again, registered
// as erased, so that it can be restored.
void FinishTrim(AcDbEntity* piece, const AcDbEntity* trimmed, AcDbObjectId group);

// Points sorted by a key with the neighbour swap of the suite: only a
// strictly smaller key moves forward, so equal keys keep their order.
template <class Key> void BubbleSort(AcGePoint3dArray& points, Key key) {
    const int n = points.length();
    for (int pass = 0; pass < n; ++pass) {
        bool swapped = false;
        for (int i = 0; i + 1 < n - pass; ++i) {
            if (key(points[i + 1]) < key(points[i])) {
                const AcGePoint3d t = points[i];
                points[i] = points[i + 1];
                points[i + 1] = t;
                swapped = true;
            }
        }
        if (!swapped) break;
    }
}

// Whether a trim may replace the entity by its pieces: eOnLockedLayer when
// its layer is locked (the trim then leaves it exactly as it is and adds
// nothing), else eOk.
Acad::ErrorStatus MayReplace(const AcDbEntity* ent);

// Upgrades the trimmed entity, erases it (registered when asked) and
// downgrades it again. The status of a failed upgrade, else of the erase.
Acad::ErrorStatus EraseTrimmed(AcDbEntity* ent, bool registerIt);
// The same, after the dimension links of the curve went to its pieces.
Acad::ErrorStatus EraseTrimmed(AcDbEntity* ent, bool registerIt, const AcDbObjectIdArray& pieces);

} // namespace cvcurve
