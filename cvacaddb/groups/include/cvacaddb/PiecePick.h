// PiecePick: which of several curves (the pieces of a curve cut at its
// crossings) or points (the ends of a curve) a pick points at, as the view
// shows them. A UCS standing steep
// or edge-on to the view shows its plane foreshortened or as a stroke, so the
// piece nearest to the point in the UCS plane need not be the one under the
// cursor.
#pragma once

#include <limits>

#include "ge/AcGePoint3d.h"
#include "ge/AcGeVector3d.h"

class AcDbCurve;

// The direction the current view looks along (the world's z in plan, and
// where the view cannot be asked).
AcGeVector3d CvViewDirection();

class PiecePick {
public:
    // `pick` in world coordinates; the view and the UCS are the current ones.
    explicit PiecePick(const AcGePoint3d& pick);

    // True when the curve lies nearer to the pick than every curve offered
    // before it: measured across the view; where the view shows two equally
    // near (lying over one another, seen edge-on), in the UCS plane through
    // the pick. On equal distances the earlier stays. False also for a curve
    // that cannot be measured.
    bool Offer(const AcDbCurve* curve);
    // The same for a point.
    bool Offer(const AcGePoint3d& point);

private:
    bool Take(const AcGePoint3d& seenAt, const AcGePoint3d& planeAt);

    AcGePoint3d m_pick;
    AcGeVector3d m_look;
    AcGeVector3d m_normal;
    // Distances across the view this close are one.
    double m_tie = 0.0;
    double m_bestSeen = std::numeric_limits<double>::infinity();
    double m_bestInPlane = std::numeric_limits<double>::infinity();
};
