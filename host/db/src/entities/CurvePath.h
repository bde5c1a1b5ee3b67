#pragma once

// Internal geometry of the entity classes: every curve (and the outline of
// every entity that can be intersected) is a chain of pieces, each a straight
// segment c + u*t (t in 0..1) or an elliptical arc c + u*cos t + v*sin t.
// u and v of an arc need not be perpendicular: a parallel projection of an
// arc is again such an arc with the same parameters, which is what the
// projected intersection and the projected closest point rely on.

#include <limits>
#include <vector>

#include "ge/AcGePoint3d.h"
#include "ge/AcGeVector3d.h"
#include "ge/AcGeMatrix3d.h"
#include "ge/AcGeTypes.h"

namespace cvdb {

inline constexpr double kInf = std::numeric_limits<double>::infinity();

// Gauss-Legendre 8-point nodes and weights on [-1, 1].
inline constexpr double kGx[8] = {-0.9602898564975363, -0.7966664774136267, -0.5255324099163290,
                                  -0.1834346424956498, 0.1834346424956498,  0.5255324099163290,
                                  0.7966664774136267,  0.9602898564975363};
inline constexpr double kGw[8] = {0.1012285362903763, 0.2223810344533745, 0.3137066458778873,
                                  0.3626837833783620, 0.3626837833783620, 0.3137066458778873,
                                  0.2223810344533745, 0.1012285362903763};

struct CurvePiece {
    enum Kind : unsigned char { kSeg, kConic };
    Kind kind = kSeg;
    bool extStart = false; // a segment that runs on before its start (construction line)
    bool extEnd = false;   // a segment that runs on past its end (ray, construction line)
    AcGePoint3d c;         // segment: start point; arc: centre
    AcGeVector3d u, v;     // segment: end - start; arc: the two conjugate half axes
    double t0 = 0.0, t1 = 1.0;
    double p0 = 0.0, p1 = 1.0; // entity parameters at t0 and t1 (linear in between)

    static CurvePiece seg(const AcGePoint3d& a, const AcGePoint3d& b, double p0, double p1);
    static CurvePiece conic(const AcGePoint3d& c, const AcGeVector3d& u, const AcGeVector3d& v, double t0,
                            double t1, double p0, double p1);

    AcGePoint3d at(double t) const;
    AcGeVector3d deriv(double t) const; // d/dt
    double toParam(double t) const;
    double fromParam(double p) const;
    bool isFullConic() const;
    // Length of the piece between t = a and t = b (a <= b).
    double length(double a, double b) const;
    // t at which the length from t0 reaches d (d within 0..length).
    double tAtLength(double d) const;
    void transformBy(const AcGeMatrix3d& m);
};

struct CurveHit {
    AcGePoint3d point;
    unsigned piece = 0; // index into the pieces of the first path
    double t = 0.0;     // parameter on that piece
};

class CurvePath {
public:
    std::vector<CurvePiece> pieces;
    bool closed = false;

    bool empty() const { return pieces.empty(); }
    void add(const CurvePiece& p) { pieces.push_back(p); }
    void append(const CurvePath& other) {
        pieces.insert(pieces.end(), other.pieces.begin(), other.pieces.end());
    }

    // Parallel projection onto the plane through origin with normal n, along dir
    // (dir = n for the orthogonal projection). Parameters are kept.
    CurvePath projected(const AcGePoint3d& origin, const AcGeVector3d& n, const AcGeVector3d& dir) const;
    void transformBy(const AcGeMatrix3d& m);

    // Intersections of this path with other. extendThis / extendOther let the
    // end pieces run on (segments to infinity, arcs to the full ellipse).
    void intersect(const CurvePath& other, bool extendThis, bool extendOther,
                   std::vector<CurveHit>& hits) const;

    // Point of the path nearest to p (extend as above). False for an empty path.
    bool closest(const AcGePoint3d& p, bool extend, CurveHit& hit) const;

    // Bounding box; false when empty or unbounded.
    bool extents(AcGePoint3d& lo, AcGePoint3d& hi) const;

    // Piece holding an entity parameter (the last piece whose range contains it).
    bool pieceAtParam(double param, unsigned& piece, double& t) const;
    double length() const;
    // Twice the vector area swept about the origin by the pieces (Green's
    // theorem, per piece); a closed path's area is half its length.
    AcGeVector3d doubleAreaVector() const;
};

// Small helpers shared by the entity classes.
double normAngle(double a); // into [0, 2pi)
// The X and Y directions of the plane with this normal (arbitrary-axis rule).
void planeAxes(const AcGeVector3d& normal, AcGeVector3d& xAxis, AcGeVector3d& yAxis);
// Circle or arc as a piece: angles from the reference direction of normal.
CurvePiece arcPiece(const AcGePoint3d& c, double r, const AcGeVector3d& normal, double a0, double a1);
// Bulge segment of a polyline from a to b in the plane with normal n.
CurvePiece bulgePiece(const AcGePoint3d& a, const AcGePoint3d& b, double bulge, const AcGeVector3d& n,
                      double p0, double p1);

} // namespace cvdb
