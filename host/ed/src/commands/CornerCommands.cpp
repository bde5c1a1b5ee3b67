// FILLET of two lines, arcs or circles in any pair and CHAMFER of two lines.
// A fillet joins the curves by an arc of FILLETRAD touching both; lines and
// arcs are trimmed or extended to the touching points, circles stay whole,
// and radius 0 trims both to their intersection. Of several possible
// fillets the one whose touching points lie nearest the picks is made; the
// kept part of each curve is the one on the side of its pick point. An
// ellipse cannot be filleted (the command fails). Two parallel lines are
// joined by a half circle. A chamfer joins two lines by a line at the
// distances CHAMFERA and CHAMFERB from the corner, or with CHAMMODE 1 at the
// length CHAMFERC along the first line and the angle CHAMFERD from it;
// parallel lines have no corner and are refused. A radius or distance that
// would move a line's or an arc's end onto or past its far end is refused
// and nothing changes. A pick on the corner itself keeps each curve's own
// length, so curves that already meet there stay as they are; a fillet
// where two curves touch would be of nothing and is refused.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "db/AcDbArc.h"
#include "db/AcDbCircle.h"
#include "db/AcDbCurve.h"
#include "db/AcDbEllipse.h"
#include "db/AcDbLine.h"
#include "db/resbuf.h"
#include "ed/CommandBase.h"
#include "ed/EdSession.h"
#include "ed/EdText.h"
#include "ed/SelectionSets.h"
#include "ed/SysVars.h"
#include "ed/Ucs.h"

#include "ge/AcGeTypes.h"

namespace ed {

// Plane geometry of the fillet (WCS, the XY plane).
namespace filletgeo {
namespace {

struct Curve {
    bool line = false;
    bool arc = false; // an arc (trimmed or extended); else a whole circle
    AcGePoint3d p;    // line: a point of it; round: the centre
    AcGeVector3d d;   // line: unit direction
    double r = 0;     // round: radius
    AcGePoint3d pick;
};

double cross(const AcGeVector3d& a, const AcGeVector3d& b) {
    return a.x * b.y - a.y * b.x;
}

AcGeVector3d flat(const AcGeVector3d& v) {
    return AcGeVector3d(v.x, v.y, 0);
}

// Points of the line p + t d (d unit) at distance rho from c.
void lineCircle(const AcGePoint3d& p, const AcGeVector3d& d, const AcGePoint3d& c, double rho,
                std::vector<AcGePoint3d>& out) {
    if (rho < 0) return;
    const AcGePoint3d f = p + d * flat(c - p).dotProduct(d);
    const double h2 = rho * rho - flat(c - f).lengthSqrd();
    // Within the tolerance either way the line touches the circle: the
    // root of a hair's h2 would part its one point into two.
    const double least = 1e-9 * std::max(1.0, rho * rho);
    if (h2 < -least) return;
    const double h = h2 <= least ? 0.0 : std::sqrt(h2);
    out.push_back(f + d * h);
    if (h > 0) out.push_back(f - d * h);
}

// Points at distance r1 from c1 and r2 from c2.
void circleCircle(const AcGePoint3d& c1, double r1, const AcGePoint3d& c2, double r2,
                  std::vector<AcGePoint3d>& out) {
    if (r1 < 0 || r2 < 0) return;
    const AcGeVector3d v = flat(c2 - c1);
    const double dist = v.length();
    if (dist < 1e-12) return;
    const double a = (r1 * r1 - r2 * r2 + dist * dist) / (2 * dist);
    const double h2 = r1 * r1 - a * a;
    const double least = 1e-9 * std::max(1.0, r1 * r1);
    if (h2 < -least) return;
    const double h = h2 <= least ? 0.0 : std::sqrt(h2);
    const AcGeVector3d u = v / dist, n(-u.y, u.x, 0);
    out.push_back(c1 + u * a + n * h);
    if (h > 0) out.push_back(c1 + u * a - n * h);
}

// The points at distance s1 from curve 1 and s2 from curve 2 (signed for
// lines: the side of the left normal; added to the radius for rounds).
void meeting(const Curve& a, double s1, const Curve& b, double s2, std::vector<AcGePoint3d>& out) {
    auto shifted = [](const Curve& c, double s) { return c.p + AcGeVector3d(-c.d.y, c.d.x, 0) * s; };
    if (a.line && b.line) {
        if (a.d.isParallelTo(b.d)) return;
        const double den = cross(a.d, b.d);
        const AcGePoint3d pa = shifted(a, s1), pb = shifted(b, s2);
        out.push_back(pa + a.d * (cross(flat(pb - pa), b.d) / den));
    } else if (a.line) {
        lineCircle(shifted(a, s1), a.d, b.p, b.r + s2, out);
    } else if (b.line) {
        lineCircle(shifted(b, s2), b.d, a.p, a.r + s1, out);
    } else {
        circleCircle(a.p, a.r + s1, b.p, b.r + s2, out);
    }
}

// Where a circle about c touches the curve.
bool touch(const Curve& k, const AcGePoint3d& c, AcGePoint3d& t) {
    if (k.line) {
        t = k.p + k.d * flat(c - k.p).dotProduct(k.d);
        return true;
    }
    const AcGeVector3d v = flat(c - k.p);
    if (v.length() < 1e-12) return false;
    t = k.p + v.normal() * k.r;
    return true;
}

double ccw(double from, double to) {
    double a = std::fmod(to - from, AcGe::kTwoPi);
    return a < 0 ? a + AcGe::kTwoPi : a;
}

double angleOf(const AcGePoint3d& c, const AcGePoint3d& p) {
    return std::atan2(p.y - c.y, p.x - c.x);
}

} // namespace
} // namespace filletgeo

namespace {

using Step = HostCommand::Step;

struct Pick {
    AcDbObjectId id;
    AcGePoint3d point; // WCS
};

class CornerCommand : public CommandBase {
public:
    explicit CornerCommand(bool fillet) : m_fillet(fillet) {}
    std::wstring prompt() const override {
        SysVars& sv = SysVars::instance();
        if (m_asking == 1) return L"\nSpecify fillet radius <" + formatReal(sv.real(L"FILLETRAD")) + L">: ";
        if (m_asking == 2)
            return L"\nSpecify first chamfer distance <" + formatReal(sv.real(L"CHAMFERA")) + L">: ";
        if (m_asking == 3)
            return L"\nSpecify second chamfer distance <" + formatReal(sv.real(L"CHAMFERB")) + L">: ";
        if (m_picks.empty())
            return m_fillet ? L"\nSelect first object or [Undo/Polyline/Radius/Trim/Multiple]: "
                            : L"\nSelect first line or [Undo/Polyline/Distance/Angle/Trim/mEthod/Multiple]: ";
        return m_fillet
                   ? L"\nSelect second object or shift-select to apply corner or [Radius]: "
                   : L"\nSelect second line or shift-select to apply corner or [Distance/Angle/Method]: ";
    }
    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
        SysVars& sv = SysVars::instance();
        std::wstring w = answerWord(t);
        if (m_asking > 0) {
            double v = 0;
            const wchar_t* var = m_asking == 1 ? L"FILLETRAD" : m_asking == 2 ? L"CHAMFERA" : L"CHAMFERB";
            if (t.kind != Token::Kind::Enter) {
                if (!answerReal(t, v) || v < 0) {
                    invalid(L"Requires a distance of zero or more.");
                    return Step::More;
                }
                sv.setReal(var, v);
            }
            m_asking = m_asking == 2 ? 3 : 0;
            return Step::More;
        }
        if (t.kind == Token::Kind::Enter) return Step::Done;
        if (m_fillet && isKeyword(w, L"R", L"RADIUS")) {
            m_asking = 1;
            return Step::More;
        }
        if (!m_fillet && isKeyword(w, L"D", L"DISTANCE")) {
            m_asking = 2;
            return Step::More;
        }
        // (entity point) lists, entity names and picks.
        if (t.kind == Token::Kind::ListBegin) return Step::More;
        if (t.kind == Token::Kind::EName) {
            ads_name n = {t.name[0], t.name[1]};
            acdbGetObjectId(m_pendingId, n);
            return Step::More;
        }
        if (t.kind == Token::Kind::ListEnd) return Step::More;
        AcGePoint3d p;
        if (!answerPoint(t, p)) {
            invalid(L"Invalid selection.");
            return Step::More;
        }
        Pick pick{m_pendingId, currentUcs().toWcs(p)};
        m_pendingId = AcDbObjectId();
        if (pick.id.isNull()) pick.id = pickEntity(pick.point);
        AcDbEntity* ent = nullptr;
        if (pick.id.isNull() || acdbOpenObject(ent, pick.id, AcDb::kForRead) != Acad::eOk) {
            invalid(m_fillet ? L"Select a line, arc or circle." : L"Select a line.");
            return Step::More;
        }
        const bool isLine = AcDbLine::cast(ent) != nullptr;
        const bool isRound = AcDbArc::cast(ent) != nullptr || AcDbCircle::cast(ent) != nullptr;
        const bool isEllipse = AcDbEllipse::cast(ent) != nullptr;
        ent->close();
        // Nothing on a locked layer is rounded or cut off, whatever it is: the
        // user is told, and the pick is asked again.
        if (LayerStates().locked(pick.id)) {
            sayLocked(1);
            return Step::More;
        }
        if (m_fillet && isEllipse) {
            // The command fails; the input itself was fine, so no script error.
            printLine(L"Cannot fillet an ellipse.");
            return Step::Failed;
        }
        if (!isLine && !(m_fillet && isRound)) {
            invalid(m_fillet ? L"Select a line, arc or circle." : L"Select a line.");
            return Step::More;
        }
        m_picks.push_back(pick);
        if (m_picks.size() < 2) return Step::More;
        return inUcsPlane(m_fillet ? &CornerCommand::filletCurves : &CornerCommand::corner) ? Step::Done
                                                                                            : Step::Failed;
    }

private:
    // The corner's geometry is worked in the XY plane. Where the UCS's plane
    // is not the world's (a UCS turned about X or Y), or it is but looks the
    // other way (turned over), the curves lie in the UCS's plane: they are
    // turned into the UCS for the work, and back afterwards with what the
    // work made, so that a rounding arc faces the UCS's Z as the curves do.
    bool inUcsPlane(bool (CornerCommand::*work)()) {
        const Ucs ucs = currentUcs();
        if (ucs.zdir().isCodirectionalTo(AcGeVector3d::kZAxis) || m_picks[0].id == m_picks[1].id)
            return (this->*work)();
        AcDbEntity* ents[2] = {nullptr, nullptr};
        for (int i = 0; i < 2; ++i)
            if (acdbOpenObject(ents[i], m_picks[i].id, AcDb::kForWrite) != Acad::eOk) ents[i] = nullptr;
        if (!ents[0] || !ents[1]) {
            // One cannot be changed (a locked layer): the work says so.
            for (AcDbEntity* ent : ents)
                if (ent) ent->close();
            return (this->*work)();
        }
        // What the curves were: a corner that cannot be made leaves them
        // exactly so, not as turned there and back. Their shape comes back,
        // not the whole object: a copy holds none of the groups, dimensions
        // and dictionaries that refer to them.
        std::unique_ptr<AcRxObject> before[2];
        for (int i = 0; i < 2; ++i) {
            before[i].reset(ents[i]->clone());
            ents[i]->transformBy(ucs.toUcsMatrix());
            ents[i]->close();
            m_picks[i].point = ucs.toUcs(m_picks[i].point);
        }
        const bool ok = (this->*work)();
        if (!ok && before[0] && before[1]) {
            for (int i = 0; i < 2; ++i) {
                AcDbEntity* ent = nullptr;
                if (acdbOpenObject(ent, m_picks[i].id, AcDb::kForWrite) != Acad::eOk) continue;
                restoreShape(ent, AcDbEntity::cast(before[i].get()));
                ent->close();
            }
            return false;
        }
        std::vector<AcDbObjectId> back = {m_picks[0].id, m_picks[1].id};
        if (!m_made.isNull()) back.push_back(m_made);
        for (const AcDbObjectId& id : back) {
            AcDbEntity* ent = nullptr;
            // What the work made lies on the current layer, which may be
            // locked: turning it into the UCS's plane is part of making it.
            const Acad::ErrorStatus es =
                id == m_made ? openMadeForWrite(ent, id) : acdbOpenObject(ent, id, AcDb::kForWrite);
            if (es != Acad::eOk) continue;
            ent->transformBy(ucs.toWcsMatrix());
            ent->close();
        }
        return ok;
    }

    // Gives `ent` back the shape (and the positions of its extended data)
    // of `was`, a copy of it taken before it was turned.
    static void restoreShape(AcDbEntity* ent, const AcDbEntity* was) {
        if (!was) return;
        if (AcDbLine* l = AcDbLine::cast(ent)) {
            const AcDbLine* o = AcDbLine::cast(was);
            if (!o) return;
            l->setNormal(o->normal());
            l->setStartPoint(o->startPoint());
            l->setEndPoint(o->endPoint());
        } else if (AcDbArc* a = AcDbArc::cast(ent)) {
            const AcDbArc* o = AcDbArc::cast(was);
            if (!o) return;
            a->setNormal(o->normal());
            a->setCenter(o->center());
            a->setRadius(o->radius());
            a->setStartAngle(o->startAngle());
            a->setEndAngle(o->endAngle());
        } else if (AcDbCircle* c = AcDbCircle::cast(ent)) {
            const AcDbCircle* o = AcDbCircle::cast(was);
            if (!o) return;
            c->setNormal(o->normal());
            c->setCenter(o->center());
            c->setRadius(o->radius());
        }
        if (resbuf* xd = was->xData()) {
            ent->setXData(xd);
            acutRelRb(xd);
        }
    }

    // The curve of a pick, read for the fillet; false for other types.
    static bool readCurve(const Pick& pick, filletgeo::Curve& out) {
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, pick.id, AcDb::kForRead) != Acad::eOk) return false;
        bool ok = true;
        out.pick = pick.point;
        if (AcDbLine* l = AcDbLine::cast(ent)) {
            const AcGeVector3d d = filletgeo::flat(l->endPoint() - l->startPoint());
            ok = d.length() > 1e-12;
            out.line = true;
            out.p = l->startPoint();
            if (ok) out.d = d.normal();
        } else if (AcDbArc* a = AcDbArc::cast(ent)) {
            out.arc = true;
            out.p = a->center();
            out.r = a->radius();
        } else if (AcDbCircle* c = AcDbCircle::cast(ent)) {
            out.p = c->center();
            out.r = c->radius();
        } else {
            ok = false;
        }
        ent->close();
        return ok;
    }

    // How far t lies from the curve of `id` (not extended).
    static double offCurve(const AcDbObjectId& id, const AcGePoint3d& t) {
        AcDbCurve* curve = nullptr;
        if (acdbOpenObject(curve, id, AcDb::kForRead) != Acad::eOk) return 0.0;
        AcGePoint3d on;
        const double d = curve->getClosestPointTo(t, on, false) == Acad::eOk ? on.distanceTo(t) : 0.0;
        curve->close();
        return d;
    }

    // Whether a pick lies on the corner t itself (as near as typed points
    // give it), so it shows no side of t.
    static bool pickedAtCorner(const AcGePoint3d& pick, const AcGePoint3d& t, double length) {
        const double scale = std::max({1.0, length, std::fabs(t.x), std::fabs(t.y)});
        return filletgeo::flat(pick - t).length() <= 1e-6 * scale;
    }

    // Of the two parts of a line through the corner t, s0 and e0 from t to
    // its start and end: the far end's, the end's where both are as long.
    // Both as long differ by rounding only when the corner was worked out in
    // a turned UCS, so the same line keeps the same part in every UCS.
    static double fartherEnd(double s0, double e0, const AcGePoint3d& t, double length) {
        const double hair = 1e-9 * std::max({1.0, length, std::fabs(t.x), std::fabs(t.y)});
        return std::fabs(s0) > std::fabs(e0) + hair ? s0 : e0;
    }

    // For a line: how far its ends lie beyond t on the kept side (the side
    // of t away from `other`, the fillet's other touching point; for radius
    // 0, other = t, the side of the pick, and with the pick on t the side
    // of the line's far end, so a line ending at the corner stays whole).
    // The end with the smaller value moves to t.
    static void lineEnds(const AcDbLine* l, const filletgeo::Curve& k, const AcGePoint3d& t,
                         const AcGePoint3d& other, double& ts, double& te) {
        const AcGeVector3d away = filletgeo::flat(t - other);
        const double tt = filletgeo::flat(t - k.p).dotProduct(k.d);
        const double s0 = filletgeo::flat(l->startPoint() - k.p).dotProduct(k.d) - tt,
                     e0 = filletgeo::flat(l->endPoint() - k.p).dotProduct(k.d) - tt;
        double toward = away.dotProduct(k.d);
        const double length = l->startPoint().distanceTo(l->endPoint());
        if (away.length() < 1e-12)
            toward = pickedAtCorner(k.pick, t, length) ? fartherEnd(s0, e0, t, length)
                                                       : filletgeo::flat(k.pick - k.p).dotProduct(k.d) - tt;
        const double side = toward >= 0 ? 1.0 : -1.0;
        ts = s0 * side;
        te = e0 * side;
    }

    // Whether a line keeps a part when its end moves to t: false when its
    // far end lies at t (nothing would be left) or behind it (the line
    // would turn round past it).
    static bool lineKeepsPart(const AcDbObjectId& id, const filletgeo::Curve& k, const AcGePoint3d& t,
                              const AcGePoint3d& other) {
        AcDbLine* l = nullptr;
        if (!k.line || acdbOpenObject(l, id, AcDb::kForRead) != Acad::eOk) return true;
        double ts = 0, te = 0;
        lineEnds(l, k, t, other, ts, te);
        const double length = l->startPoint().distanceTo(l->endPoint());
        l->close();
        return std::max(ts, te) > 1e-9 * std::max(1.0, length);
    }

    // Whether the start of an arc moves to t (else its end): the part kept
    // lies on the side of t away from `other` (the fillet's other touching
    // point); for radius 0 (other = t) the part from t that holds the pick.
    static bool arcMovesStart(const AcDbArc* a, const filletgeo::Curve& k, const AcGePoint3d& t,
                              const AcGePoint3d& other) {
        const double s = a->startAngle(), e = a->endAngle();
        const double at = filletgeo::angleOf(k.p, t);
        const AcGeVector3d away = filletgeo::flat(t - other);
        if (away.length() < 1e-12) {
            // From t to the end, or from the start to t: the one holding
            // the pick, the shorter when both or neither do. A t on an end
            // (or a hair beyond it) leaves nothing on that side: the whole
            // arc is kept.
            const double least = 1e-9 * std::max(1.0, k.r);
            auto sweepTo = [&](double from, double to) {
                const double sweep = filletgeo::ccw(from, to);
                return (AcGe::kTwoPi - sweep) * k.r <= least ? 0.0 : sweep;
            };
            // A pick on t itself holds both; of a t at an end the arc's own
            // length is kept then.
            const double ap = filletgeo::angleOf(k.p, k.pick);
            const double sweepA = sweepTo(at, e), sweepB = sweepTo(s, at);
            const bool onT = pickedAtCorner(k.pick, t, k.r * filletgeo::ccw(s, e));
            const bool holdsA = onT || filletgeo::ccw(at, ap) <= sweepA,
                       holdsB = onT || filletgeo::ccw(s, ap) <= sweepB;
            if (holdsA != holdsB) return holdsA;
            const double end = onT ? std::max(least, 1e-6 * std::max(1.0, k.r)) : least;
            if (sweepA * k.r <= end || sweepB * k.r <= end) return sweepA > sweepB;
            // As long both ways (within rounding): the start moves.
            return sweepA <= sweepB + 1e-9;
        }
        // The arc goes on counter-clockwise from t when the fillet leaves t
        // clockwise.
        const AcGeVector3d radial = filletgeo::flat(t - k.p);
        const AcGeVector3d forward(-radial.y, radial.x, 0);
        return away.dotProduct(forward) > 0;
    }

    // Whether an arc keeps a part when an end moves to t: false when t lies
    // on its far end (nothing would be left: an arc whose ends meet is a
    // whole circle to the host) or beyond it, nearer the far end than the
    // moving one (the arc would turn round past its far end).
    static bool arcKeepsPart(const AcDbObjectId& id, const filletgeo::Curve& k, const AcGePoint3d& t,
                             const AcGePoint3d& other) {
        AcDbArc* a = nullptr;
        if (!k.arc || acdbOpenObject(a, id, AcDb::kForRead) != Acad::eOk) return true;
        const double s = a->startAngle(), e = a->endAngle(), r = a->radius();
        const bool moveStart = arcMovesStart(a, k, t, other);
        a->close();
        const double at = filletgeo::angleOf(k.p, t);
        const double sweep = filletgeo::ccw(s, e);
        const double gap = AcGe::kTwoPi - sweep;
        const double kept = moveStart ? filletgeo::ccw(at, e) : filletgeo::ccw(s, at);
        return kept * r > 1e-9 * std::max(1.0, r) && kept <= sweep + gap / 2;
    }

    // Moves the end of a line or arc to t; a circle stays whole. The part
    // kept lies on the side of t away from `other` (the fillet's other
    // touching point); for radius 0 (other = t) on the side of the pick.
    static void trimTo(const AcDbObjectId& id, const filletgeo::Curve& k, const AcGePoint3d& t,
                       const AcGePoint3d& other) {
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, id, AcDb::kForWrite) != Acad::eOk) return;
        if (AcDbLine* l = AcDbLine::cast(ent)) {
            double ts = 0, te = 0;
            lineEnds(l, k, t, other, ts, te);
            const AcGePoint3d at(t.x, t.y, l->startPoint().z);
            if (ts < te)
                l->setStartPoint(at);
            else
                l->setEndPoint(at);
        } else if (AcDbArc* a = AcDbArc::cast(ent)) {
            const double at = filletgeo::angleOf(k.p, t);
            if (arcMovesStart(a, k, t, other))
                a->setStartAngle(at);
            else
                a->setEndAngle(at);
        }
        ent->close();
    }

    bool filletCurves() {
        if (m_picks[0].id == m_picks[1].id) {
            printLine(L"Cannot fillet an object with itself.");
            return false;
        }
        filletgeo::Curve k[2];
        if (!readCurve(m_picks[0], k[0]) || !readCurve(m_picks[1], k[1])) {
            invalid(L"Cannot fillet these objects.");
            return false;
        }
        if (k[0].line && k[1].line && k[0].d.isParallelTo(k[1].d)) return filletParallel(k);
        const double r = SysVars::instance().real(L"FILLETRAD");
        std::vector<AcGePoint3d> centres;
        for (double s1 : {-1.0, 1.0})
            for (double s2 : {-1.0, 1.0}) {
                filletgeo::meeting(k[0], s1 * r, k[1], s2 * r, centres);
                if (r == 0) break;
            }
        // The fillet whose touching points lie nearest the picks. Picks that
        // leave several as near (both on the lines' corner itself) take the
        // first of them that keeps a part of each curve.
        struct Candidate {
            double score;
            AcGePoint3d centre, t0, t1;
        };
        // `found` stays in the order the centres were worked out (by the
        // sides of the curves' own directions): fillets as near the picks
        // are taken in that order, the same in every UCS, and not in one
        // that rounding gives their distances.
        std::vector<Candidate> found;
        for (const AcGePoint3d& c : centres) {
            AcGePoint3d a, b;
            if (!filletgeo::touch(k[0], c, a) || !filletgeo::touch(k[1], c, b)) continue;
            found.push_back({(a - k[0].pick).length() + (b - k[1].pick).length(), c, a, b});
        }
        if (found.empty()) {
            printLine(r > 0 ? L"Radius is too large." : L"The objects do not meet.");
            return false;
        }
        const double best =
            std::min_element(found.begin(), found.end(), [](const Candidate& x, const Candidate& y) {
                return x.score < y.score;
            })->score;
        const double tie = best + 1e-9 * std::max(1.0, r + best);
        // For radius 0 both touching points are the one crossing, worked out
        // on each curve a rounding apart: each curve keeps its pick's side,
        // never the side away from that rounding (far out it exceeds any
        // fixed hair, and which way it points is chance).
        auto other = [&](const AcGePoint3d& self, const AcGePoint3d& far) { return r > 0 ? far : self; };
        auto keeps = [&](const Candidate& f) {
            return lineKeepsPart(m_picks[0].id, k[0], f.t0, other(f.t0, f.t1)) &&
                   lineKeepsPart(m_picks[1].id, k[1], f.t1, other(f.t1, f.t0)) &&
                   arcKeepsPart(m_picks[0].id, k[0], f.t0, other(f.t0, f.t1)) &&
                   arcKeepsPart(m_picks[1].id, k[1], f.t1, other(f.t1, f.t0));
        };
        // Of those, the one whose touching points lie on the curves as they
        // are (the fillet in the angle the curves make) before one that
        // extends them. Where the curves touch each other the fillet there
        // is one of nothing (both touching points on the one point): never
        // made.
        auto chosen = found.end();
        double off = std::numeric_limits<double>::infinity();
        bool touching = false;
        for (auto f = found.begin(); f != found.end(); ++f) {
            if (f->score > tie) continue;
            if (r > 0 && filletgeo::flat(f->t1 - f->t0).length() <= 1e-6 * std::max(1.0, r)) {
                touching = true;
                continue;
            }
            const double d = offCurve(m_picks[0].id, f->t0) + offCurve(m_picks[1].id, f->t1);
            if (d < off - 1e-9 * std::max(1.0, r) && keeps(*f)) chosen = f, off = d;
        }
        if (chosen == found.end() && touching) {
            printLine(L"The objects touch there already.");
            return false;
        }
        // A touching point on or beyond a line's or an arc's far end:
        // nothing changes.
        if (chosen == found.end()) {
            printLine(L"Radius is too large.");
            return false;
        }
        const AcGePoint3d centre = chosen->centre, t0 = chosen->t0, t1 = chosen->t1;
        trimTo(m_picks[0].id, k[0], t0, other(t0, t1));
        trimTo(m_picks[1].id, k[1], t1, other(t1, t0));
        if (r > 0) {
            const double sa = filletgeo::angleOf(centre, t0), sb = filletgeo::angleOf(centre, t1);
            // Counter-clockwise through the short way between the touching points.
            m_made = appendEntity(filletgeo::ccw(sa, sb) <= AcGe::kPi ? new AcDbArc(centre, r, sa, sb)
                                                                      : new AcDbArc(centre, r, sb, sa));
        }
        return true;
    }

    // Two parallel lines are joined by a half circle at the end of the first
    // line nearest its pick, whatever the radius: its diameter is the
    // distance between the lines, and the second line is trimmed or
    // extended to it. Collinear lines, and a second line that lies wholly
    // beyond that end, are refused.
    bool filletParallel(const filletgeo::Curve (&k)[2]) {
        AcDbLine* first = nullptr;
        if (acdbOpenObject(first, m_picks[0].id, AcDb::kForRead) != Acad::eOk) return false;
        const AcGePoint3d s = first->startPoint(), e = first->endPoint();
        first->close();
        // A pick halfway (within rounding) takes the start.
        const double hair = 1e-9 * std::max({1.0, s.distanceTo(e), std::fabs(s.x), std::fabs(s.y)});
        const bool atEnd =
            filletgeo::flat(e - k[0].pick).length() < filletgeo::flat(s - k[0].pick).length() - hair;
        const AcGePoint3d end = atEnd ? e : s;
        const AcGeVector3d out = filletgeo::flat(atEnd ? e - s : s - e).normal();
        // The end across on the second line, and how far the lines lie apart.
        const AcGePoint3d across = k[1].p + k[1].d * filletgeo::flat(end - k[1].p).dotProduct(k[1].d);
        const AcGeVector3d gap = filletgeo::flat(across - end);
        const double scale = std::max({1.0, std::fabs(end.x), std::fabs(end.y)});
        if (gap.length() <= 1e-9 * scale) {
            printLine(L"Lines are collinear.");
            return false;
        }
        AcDbLine* second = nullptr;
        const Acad::ErrorStatus es = acdbOpenObject(second, m_picks[1].id, AcDb::kForWrite);
        if (es != Acad::eOk) {
            invalid(L"Cannot change the lines: " + std::wstring(acadErrorStatusText(es)));
            return false;
        }
        const double ps = filletgeo::flat(second->startPoint() - across).dotProduct(out),
                     pe = filletgeo::flat(second->endPoint() - across).dotProduct(out);
        const double length = second->startPoint().distanceTo(second->endPoint());
        if (std::min(ps, pe) >= -1e-9 * std::max(1.0, length)) {
            second->close();
            printLine(L"The second line lies beyond the end of the first.");
            return false;
        }
        if (ps > pe)
            second->setStartPoint(AcGePoint3d(across.x, across.y, second->startPoint().z));
        else
            second->setEndPoint(AcGePoint3d(across.x, across.y, second->endPoint().z));
        second->close();
        const AcGePoint3d centre(end.x + gap.x / 2, end.y + gap.y / 2, end.z);
        const double r = gap.length() / 2;
        const double sa = filletgeo::angleOf(centre, end), sb = filletgeo::angleOf(centre, across);
        // Counter-clockwise from the first line's end when that way leads
        // out beyond it.
        const bool fromEnd = filletgeo::cross(filletgeo::flat(end - centre), out) > 0;
        m_made = appendEntity(fromEnd ? new AcDbArc(centre, r, sa, sb) : new AcDbArc(centre, r, sb, sa));
        return true;
    }

    // The chamfer of two lines.
    bool corner() {
        if (m_picks[0].id == m_picks[1].id) {
            printLine(L"Cannot chamfer a line with itself.");
            return false;
        }
        AcDbLine* a = nullptr;
        AcDbLine* b = nullptr;
        Acad::ErrorStatus es = acdbOpenObject(a, m_picks[0].id, AcDb::kForWrite);
        if (es == Acad::eOk) {
            es = acdbOpenObject(b, m_picks[1].id, AcDb::kForWrite);
            if (es != Acad::eOk) a->close();
        }
        if (es != Acad::eOk) {
            invalid(L"Cannot change the lines: " + std::wstring(acadErrorStatusText(es)));
            return false;
        }
        const bool ok = chamferLines(a, b);
        a->close();
        b->close();
        return ok;
    }

    // Chamfers two lines open for write; false (and a line saying why) when
    // no chamfer can be made, nothing changed then.
    bool chamferLines(AcDbLine* a, AcDbLine* b) {
        const AcGePoint3d a0 = a->startPoint(), b0 = b->startPoint();
        const AcGeVector3d da = filletgeo::flat(a->endPoint() - a0), db = filletgeo::flat(b->endPoint() - b0);
        if (da.isZeroLength() || db.isZeroLength()) {
            printLine(L"Cannot chamfer a line of zero length.");
            return false;
        }
        // Parallel lines, and lines so nearly parallel that their corner
        // lies out of all reach, have no corner to chamfer.
        if (da.isParallelTo(db)) {
            printLine(L"Lines are parallel.");
            return false;
        }
        const double s = filletgeo::cross(filletgeo::flat(b0 - a0), db) / filletgeo::cross(da, db);
        const AcGePoint3d x(a0.x + s * da.x, a0.y + s * da.y, a0.z);
        // Unit directions from the corner toward the kept sides: the side of
        // the pick, or with the pick on the corner the side of the line's
        // far end.
        auto towards = [&](const AcGePoint3d& pick, const AcGePoint3d& p0, const AcGeVector3d& d) {
            const AcGeVector3d u = d.normal();
            double side = filletgeo::flat(pick - x).dotProduct(u);
            if (pickedAtCorner(pick, x, d.length())) {
                const double s0 = filletgeo::flat(p0 - x).dotProduct(u);
                const double e0 = s0 + d.length();
                side = fartherEnd(s0, e0, x, d.length());
            }
            return side < 0 ? -u : u;
        };
        const AcGeVector3d ua = towards(m_picks[0].point, a0, da), ub = towards(m_picks[1].point, b0, db);
        AcGePoint3d ta, tb;
        SysVars& sv = SysVars::instance();
        if (sv.integer(L"CHAMMODE") != 0) {
            // Length along the first line, angle from it: the triangle of
            // the corner, ta and tb by the law of sines.
            const double length = sv.real(L"CHAMFERC"), angle = sv.real(L"CHAMFERD");
            const double corner = std::acos(std::clamp(ua.dotProduct(ub), -1.0, 1.0));
            const double across = std::sin(angle + corner);
            const double along = across > 1e-12 ? length * std::sin(angle) / across : -1.0;
            if (!(along >= 0.0) || !std::isfinite(along)) {
                invalid(L"The chamfer angle does not meet the second line.");
                return false;
            }
            ta = x + ua * length;
            tb = x + ub * along;
        } else {
            ta = x + ua * sv.real(L"CHAMFERA");
            tb = x + ub * sv.real(L"CHAMFERB");
        }
        // A distance that reaches the line's far end would leave nothing of
        // the line, or turn it round: nothing changes.
        auto keepsPart = [&x](const AcDbLine* l, const AcGePoint3d& t, const AcGeVector3d& u) {
            const double far = std::max(filletgeo::flat(l->startPoint() - x).dotProduct(u),
                                        filletgeo::flat(l->endPoint() - x).dotProduct(u));
            const double length = l->startPoint().distanceTo(l->endPoint());
            return filletgeo::flat(t - x).dotProduct(u) < far - 1e-9 * std::max(1.0, length);
        };
        if (!keepsPart(a, ta, ua) || !keepsPart(b, tb, ub)) {
            printLine(L"Distance is too large.");
            return false;
        }
        // Each line keeps its far end and gets the corner-side end moved.
        auto trim = [&x](AcDbLine* l, const AcGePoint3d& t, const AcGeVector3d& u) {
            const double ds = filletgeo::flat(l->startPoint() - x).dotProduct(u),
                         de = filletgeo::flat(l->endPoint() - x).dotProduct(u);
            if (ds < de)
                l->setStartPoint(AcGePoint3d(t.x, t.y, l->startPoint().z));
            else
                l->setEndPoint(AcGePoint3d(t.x, t.y, l->endPoint().z));
        };
        const AcGePoint3d ea = ta, eb = tb;
        trim(a, ta, ua);
        trim(b, tb, ub);
        if (!ea.isEqualTo(eb)) m_made = appendEntity(new AcDbLine(ea, eb));
        return true;
    }

    bool m_fillet;
    int m_asking = 0; // 1 radius, 2/3 chamfer distances
    std::vector<Pick> m_picks;
    AcDbObjectId m_pendingId;
    AcDbObjectId m_made; // the arc or line the corner made
};

} // namespace

void registerCornerCommands() {
    registerHostCommand(L"FILLET", factory<CornerCommand>(true));
    registerHostCommand(L"CHAMFER", factory<CornerCommand>(false));
}

} // namespace ed
