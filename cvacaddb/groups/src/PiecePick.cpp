#include "cvacaddb/PiecePick.h"

#include <cmath>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/SelectionSet.h"
#include "db/AcDbCurve.h"
#include "db/resbuf.h"
#include "ed/aced.h"
#include "ge/AcGePlane.h"

AcGeVector3d CvViewDirection() {
    resbuf display{}, world{};
    display.restype = world.restype = RTSHORT;
    display.resval.rint = 2;
    world.resval.rint = 0;
    ads_point toward = {0.0, 0.0, 1.0};
    AcGeVector3d look = AcGeVector3d::kZAxis;
    if (acedTrans(toward, &display, &world, 1, toward) == RTNORM)
        look = AcGeVector3d(toward[X], toward[Y], toward[Z]);
    if (look.isZeroLength()) look = AcGeVector3d::kZAxis;
    return look.normalize();
}

PiecePick::PiecePick(const AcGePoint3d& pick)
    : m_pick(pick), m_look(CvViewDirection()),
      m_normal(DoesAcadDbExist() ? TheAcadDb()->GetUcsNormal() : AcGeVector3d::kZAxis) {
    // A millionth of the default pick box, as the pick ranks entities: a
    // point typed with six decimals lies about that far off its line.
    resbuf view{};
    const double viewSize = acedGetVar(L"VIEWSIZE", &view) == RTNORM ? view.resval.rreal : 0.0;
    m_tie = (viewSize > 0.0 ? viewSize : 1.0) * 2.0 * SelectionSet::kDefaultPickFactor * 1e-6;
}

bool PiecePick::Offer(const AcDbCurve* curve) {
    if (!curve) return false;
    AcGePoint3d seenAt, planeAt;
    if (curve->getClosestPointTo(m_pick, m_look, seenAt, false) != Acad::eOk) return false;
    // A curve standing along the UCS normal has no closest point in its plane.
    if (curve->getClosestPointTo(m_pick, m_normal, planeAt, false) != Acad::eOk) planeAt = seenAt;
    return Take(seenAt, planeAt);
}

bool PiecePick::Offer(const AcGePoint3d& point) {
    return Take(point, point);
}

bool PiecePick::Take(const AcGePoint3d& seenAt, const AcGePoint3d& planeAt) {
    const AcGeVector3d off = seenAt - m_pick;
    const double seen = (off - m_look * off.dotProduct(m_look)).length();
    // In the UCS plane through the pick, as the view cannot tell pieces that
    // lie over one another apart.
    const double inPlane = m_pick.distanceTo(AcGePlane(m_pick, m_normal).closestPointTo(planeAt));
    if (!std::isfinite(seen)) return false;
    const bool nearer = seen < m_bestSeen - m_tie;
    const bool asNear = !nearer && std::fabs(seen - m_bestSeen) <= m_tie && inPlane < m_bestInPlane;
    if (!nearer && !asNear) return false;
    m_bestSeen = seen;
    m_bestInPlane = inPlane;
    return true;
}
