// Boundary detection for the host's boundary and hatch commands: the
// smallest closed loop of curves around a point in the XY plane, with the
// loops inside it (islands), and the area integrals of such loops.
#pragma once

#include <cstddef>
#include <vector>

#include "db/AcDbObjectId.h"
#include "db/AcadErrorStatus.h"
#include "ge/AcGePoint2d.h"
#include "ge/AcGeVector2d.h"
#include "ge/AcGeVector3d.h"

class AcDbDatabase;
class AcDbHatch;
class AcDbRegion;

namespace cvdb {

struct CurvePiece;

// An edge of a loop in its exact form in the XY plane: a line c + u*t, a
// circular or elliptical arc c + u cos t + v sin t (t from t0 to t1), or a
// piece of a spline (degree, knots from t0 to t1, control points, weights:
// empty when it is not rational).
struct LoopEdge {
    enum Kind { kLine, kConic, kSpline };
    Kind kind = kLine;
    AcGePoint2d c;
    AcGeVector2d u, v;
    double t0 = 0.0, t1 = 1.0;
    int degree = 0;
    std::vector<double> knots;
    std::vector<AcGePoint2d> ctrl;
    std::vector<double> weights;
};

// A closed loop as polyline vertices with bulges in the XY plane (an arc
// edge keeps its arc; elliptical and spline edges become short arcs), its
// exact edges, and the entities its edges come from (each once, in loop order).
struct BoundaryLoop {
    std::vector<AcGePoint2d> pts;
    std::vector<double> bulges;
    std::vector<LoopEdge> edges;
    std::vector<AcDbObjectId> sources;
    double area = 0.0; // signed: counter-clockwise positive
    // The height above the tracing plane of the curves its edges come from,
    // when they lie in one plane parallel to it; NaN when they do not.
    double elevation = 0.0;
    int depth = 1;        // islands: 1 directly inside the boundary, 2 inside another island ...
    bool textBox = false; // an island around a text (kept clear of the hatch)
};

struct Boundary {
    BoundaryLoop outer;
    std::vector<BoundaryLoop> islands;
};

enum class BoundaryStatus {
    kFound,
    kNone,    // the point lies outside every closed loop (or the figure is open)
    kOnCurve, // the point lies on a curve
};

struct BoundaryStats {
    size_t curvesScanned = 0;  // entities whose extents were looked at
    size_t curvesExamined = 0; // curves whose geometry went into the arrangement
    int passes = 0;            // search windows tried
};

// Traces the boundary around `pt` among the visible curves (lines, arcs,
// circles, ellipses, polylines, splines) of the block `spaceId` whose layer is
// on. Curves are searched in growing windows around the point, so that the
// work depends on the curves near it. With `islands`, loops inside the
// boundary are returned as islands, and so are the boxes of the texts that
// lie inside it clear of its islands, as the host keeps texts clear of a
// hatch (a text reaching across the boundary or into an island is not).
// The tracing plane is the one of `normal` (through the origin, its axes by
// the arbitrary-axis rule, as an entity's own coordinates): `pt` and the
// loops are in its coordinates, the curves seen along the normal.
BoundaryStatus traceBoundary(AcDbObjectId spaceId, const AcGePoint2d& pt, bool islands, Boundary& out,
                             BoundaryStats* stats = nullptr,
                             const AcGeVector3d& normal = AcGeVector3d::kZAxis);

// The same among the given curves (and texts) only, whatever their
// visibility (an associative hatch recomputes its loops from its boundary
// objects; a boundary set chosen by the user).
BoundaryStatus traceBoundaryAmong(const std::vector<AcDbObjectId>& ids, const AcGePoint2d& pt, bool islands,
                                  Boundary& out, const AcGeVector3d& normal = AcGeVector3d::kZAxis);

// Appends a traced loop to a hatch in the XY plane: with its exact edges
// when it has elliptical or spline edges, else as vertices with bulges.
Acad::ErrorStatus appendTracedLoop(AcDbHatch* hatch, int loopType, const BoundaryLoop& loop);

// Gives a region made from a traced loop's vertices the loop's exact
// elliptical edges (a loop with spline edges keeps its vertices); false when
// it keeps its vertices.
bool setRegionEdges(AcDbRegion* region, const BoundaryLoop& loop);

// Settles the associative hatches whose boundaries (or themselves) changed
// since the last call: each is traced again from its boundary objects, and
// loses its associativity when its loops no longer close. The editor calls
// it at the end of every command, so that boundaries moved one by one
// (MOVE of the whole figure) do not break the hatch half way. A hatch whose
// boundary no longer closes keeps its area; the count of those is returned.
int settleAssociativeHatches(AcDbDatabase* db);

// Area integrals of a closed bulge loop in plane coordinates: area,
// first moments (about the Y and X axes: integral of x and of y), second
// moments (integral of x^2, y^2, xy), perimeter and bounding box. The signs
// follow the loop's direction (counter-clockwise positive).
struct PlaneIntegrals {
    double area = 0.0, sx = 0.0, sy = 0.0, ixx = 0.0, iyy = 0.0, ixy = 0.0; // ixx = int y^2, iyy = int x^2
    double perimeter = 0.0;
    AcGePoint2d lo, hi;
};
PlaneIntegrals loopIntegrals(const std::vector<AcGePoint2d>& pts, const std::vector<double>& bulges);
// The same of a closed chain of pieces in plane coordinates (z ignored).
PlaneIntegrals pieceIntegrals(const std::vector<CurvePiece>& pieces);

} // namespace cvdb
