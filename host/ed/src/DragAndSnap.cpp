// acedDragGen, acedGrDraw and acedOsnap.
#include <cmath>
#include <limits>
#include <vector>

#include "ge/AcGeTypes.h"
#include "db/AcDbArc.h"
#include "db/AcDbCircle.h"
#include "db/AcDbCurve.h"
#include "db/AcDbEntity.h"
#include "db/AcDbPoint.h"
#include "ed/CoordInput.h"
#include "ed/EdInput.h"
#include "ed/EdSession.h"
#include "ed/EdText.h"
#include "ed/HostCommandKit.h"
#include "ed/SelectionSets.h"
#include "ed/SysVars.h"
#include "ed/Ucs.h"
#include "ed/aced.h"

namespace {
// Holds the ids of the latest drag, which stay readable through lastDragSet after acedDragGen has
// returned.
std::vector<AcDbObjectId>& dragSet() {
    static std::vector<AcDbObjectId> ids;
    return ids;
}
} // namespace

const std::vector<AcDbObjectId>& ed::lastDragSet() {
    return dragSet();
}

// Reads tokens until one ends the drag. A picked or typed point gives RTNORM with p filled in, an
// empty Enter RTNONE, a cancel or the end of input RTCAN, and a keyword or other accepted text
// RTKWORD, with the text left in the session's last input. p is written only on RTNORM.
int acedDragGen(const ads_name ss, const ACHAR* pmt, int, int (*scnf)(ads_point pt, ads_matrix mt),
                ads_point p) {
    const std::vector<AcDbObjectId>* set = ed::selectionSet(ss);
    if (!set || !scnf || !p) return RTERROR;
    dragSet() = *set;
    // Taken once before the loop, so the same flags and keywords hold for each retry after a bad
    // answer.
    ed::InitGet ig = ed::takeInitGet();
    ed::Session& ses = ed::session();
    std::wstring prompt = pmt ? pmt : L"";
    while (true) {
        ed::Token t = ses.readToken(prompt, false);
        if (t.kind == ed::Token::Kind::Cancel) ses.output(L"*Cancel*\n");
        if (t.kind == ed::Token::Kind::End || t.kind == ed::Token::Kind::Cancel) return RTCAN;
        if (t.kind == ed::Token::Kind::Enter) {
            if (ig.flags & RSG_NONULL) continue;
            return RTNONE;
        }
        AcGePoint3d q;
        std::wstring text = ed::tokenText(t);
        const ed::PointText read = ed::readPoint(text, ed::lastPointUcs(), q);
        if (read == ed::PointText::OutOfRange) {
            // A cursor sample that falls out of range is dropped silently; only input the user
            // gave is reported.
            if (t.kind != ed::Token::Kind::Sample) ses.noteError(L"Value out of range.\n");
            continue;
        }
        if (read == ed::PointText::Point) {
            ads_point pt = {q.x, q.y, q.z};
            // The matrix starts as the identity on each pass, so nothing carries over from the
            // previous cursor position.
            ads_matrix m;
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j)
                    m[i][j] = i == j ? 1.0 : 0.0;
            // The callback sees every cursor position; the host shows the set
            // transformed by the matrix it fills.
            scnf(pt, m);
            // A sample only feeds the callback. A real point goes on to end the drag and become
            // the last point.
            if (t.kind == ed::Token::Kind::Sample) continue;
            ed::setLastPointUcs(q);
            p[0] = q.x, p[1] = q.y, p[2] = q.z;
            return RTNORM;
        }
        if (t.kind == ed::Token::Kind::Sample) continue;
        // Keywords are tried only once the text has failed to read as a point, so a keyword that
        // looks like coordinates could never be matched.
        std::wstring k = ig.keywords.match(text);
        if (!k.empty()) {
            ses.setLastInput(k);
            return RTKWORD;
        }
        if (ig.flags & RSG_OTHER) {
            ses.setLastInput(text);
            return RTKWORD;
        }
        ses.noteError(L"Invalid point.\n");
    }
}

int acedGrDraw(const ads_point from, const ads_point to, int color, int hl) {
    if (!from || !to) return RTERROR;
    auto& g = ed::transientGraphics();
    AcGePoint3d a(from[0], from[1], from[2]), b(to[0], to[1], to[2]);
    if (color == -1) {
        // XOR ink: drawing the same vector again erases it.
        for (auto it = g.begin(); it != g.end(); ++it) {
            if (it->color == -1 && ((it->from.isEqualTo(a) && it->to.isEqualTo(b)) ||
                                    (it->from.isEqualTo(b) && it->to.isEqualTo(a)))) {
                // Returning at once matters: the erase invalidates the iterator, and one call must
                // take away only one vector.
                g.erase(it);
                return RTNORM;
            }
        }
    }
    g.push_back(ed::GrVector{a, b, color, hl});
    return RTNORM;
}

namespace {

// Compares only the first three letters of each comma-separated part, in any case: "_end,mid"
// matches both ENDPOINT and MIDPOINT. Parts shorter than three letters match nothing. m must be
// given in upper case.
bool hasMode(const std::wstring& modes, const wchar_t* m) {
    std::wstring u = ed::upper(modes);
    size_t start = 0;
    while (start <= u.size()) {
        size_t comma = u.find(L',', start);
        std::wstring one = u.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start);
        while (!one.empty() && (one[0] == L'_' || one[0] == L' '))
            one.erase(0, 1);
        if (one.size() >= 3 && std::wstring(m).compare(0, 3, one.substr(0, 3)) == 0) return true;
        if (comma == std::wstring::npos) break;
        start = comma + 1;
    }
    return false;
}

} // namespace

// Takes and returns UCS points but searches in world coordinates. Each entity near the cursor
// offers candidates for the requested modes, and the one with the smallest distance in x and y
// within the aperture wins. With no candidate the call returns RTERROR and leaves result as it
// was.
int acedOsnap(const ads_point pt, const ACHAR* mode, ads_point result) {
    if (!pt || !mode || !result) return RTERROR;
    std::wstring modes = mode;
    ed::Ucs ucs = ed::currentUcs();
    AcGePoint3d p = ucs.toWcs(AcGePoint3d(pt[0], pt[1], pt[2]));
    // NONE anywhere in the list overrides the other modes and gives the point back unchanged.
    if (hasMode(modes, L"NONE")) {
        result[0] = pt[0], result[1] = pt[1], result[2] = pt[2];
        return RTNORM;
    }
    ed::SysVars& sv = ed::SysVars::instance();
    double viewSize = sv.real(L"VIEWSIZE");
    // Written as a negation so that NaN is caught along with zero and negative sizes.
    if (!(viewSize > 0)) viewSize = 1;
    // The aperture scales with the view: VIEWSIZE 400 and APERTURE 10 give 400 * 10 / 800 = 5
    // drawing units.
    double aperture = viewSize * static_cast<double>(sv.integer(L"APERTURE")) / 800.0;
    // Infinity also stands for "nothing found", which is tested before the result is written.
    double best = std::numeric_limits<double>::infinity();
    AcGePoint3d found;
    // A candidate ranks by its distance to the cursor, or by the distance of
    // its curve when the point itself may lie farther (perpendicular).
    auto rank = [&](const AcGePoint3d& c, double d) {
        // The strict comparison lets the earlier candidate keep a tie.
        if (d <= aperture && d < best) {
            best = d;
            found = c;
        }
    };
    auto consider = [&](const AcGePoint3d& c) { rank(c, std::hypot(c.x - p.x, c.y - p.y)); };
    // Every point that may snap lies on an entity within the aperture.
    const std::vector<AcDbObjectId> near =
        ed::currentSpaceEntitiesNear(p.x - aperture, p.y - aperture, p.x + aperture, p.y + aperture);
    for (const AcDbObjectId& id : near) {
        AcDbEntity* ent = nullptr;
        // A failed open leaves nothing to close, so this is the one path that may skip the close
        // at the end of the loop.
        if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) continue;
        AcGePoint3d q;
        if (AcDbCurve* c = AcDbCurve::cast(ent)) {
            if (hasMode(modes, L"ENDPOINT")) {
                if (c->getStartPoint(q) == Acad::eOk) consider(q);
                if (c->getEndPoint(q) == Acad::eOk) consider(q);
            }
            if (hasMode(modes, L"MIDPOINT")) {
                double s, e;
                // A full circle is left out because its start and end coincide, so the halfway
                // parameter marks no middle.
                if (c->getStartParam(s) == Acad::eOk && c->getEndParam(e) == Acad::eOk &&
                    !AcDbCircle::cast(ent) && c->getPointAtParam((s + e) / 2, q) == Acad::eOk)
                    consider(q);
            }
            // Ranking knows no priority between modes: with ENDPOINT also on, a curve's endpoint
            // wins only if it is no farther from the cursor than this closest point.
            if (hasMode(modes, L"NEAREST") && c->getClosestPointTo(p, q) == Acad::eOk) consider(q);
            if (hasMode(modes, L"QUADRANT")) {
                if (AcDbCircle* ci = AcDbCircle::cast(ent)) {
                    AcGePoint3d ctr = ci->center();
                    double r = ci->radius();
                    for (int k = 0; k < 4; ++k)
                        consider(AcGePoint3d(ctr.x + r * std::cos(k * AcGe::kHalfPi),
                                             ctr.y + r * std::sin(k * AcGe::kHalfPi), ctr.z));
                }
            }
            if (hasMode(modes, L"CENTER")) {
                // The centre snaps when the pick is on the circle or arc.
                if (c->getClosestPointTo(p, q) == Acad::eOk && std::hypot(q.x - p.x, q.y - p.y) <= aperture) {
                    if (AcDbCircle* ci = AcDbCircle::cast(ent)) {
                        // Set directly instead of through rank, because the centre may lie far
                        // outside the aperture. A best of 0 then shuts out all later ranked
                        // candidates, though another circle or arc under the cursor still replaces
                        // the centre.
                        best = 0;
                        found = ci->center();
                    } else if (AcDbArc* ar = AcDbArc::cast(ent)) {
                        best = 0;
                        found = ar->center();
                    }
                }
            }
        }
        if (hasMode(modes, L"NODE"))
            if (AcDbPoint* po = AcDbPoint::cast(ent)) consider(po->position());
        if (hasMode(modes, L"PERPENDICULAR")) {
            // The foot of the perpendicular from the last point onto the curve.
            if (AcDbCurve* c = AcDbCurve::cast(ent)) {
                // The last point is kept in UCS coordinates, while the curve is measured in world
                // coordinates.
                AcGePoint3d from = ucs.toWcs(ed::lastPointUcs());
                AcGePoint3d on;
                if (c->getClosestPointTo(p, on) == Acad::eOk) {
                    double d = std::hypot(on.x - p.x, on.y - p.y);
                    AcGePoint3d foot;
                    if (c->getClosestPointTo(from, foot, true) == Acad::eOk) rank(foot, d);
                }
            }
        }
        ent->close();
    }
    if (hasMode(modes, L"INTERSECTION")) {
        // Intersections of the curves that pass within the aperture.
        std::vector<AcDbObjectId> crossing;
        // Intersections need two curves at once, so the curves under the cursor are gathered first
        // and paired afterwards. Opening through an AcDbCurve pointer fails for entities that are
        // not curves, which drops them here.
        for (const AcDbObjectId& id : near) {
            AcDbCurve* c = nullptr;
            if (acdbOpenObject(c, id, AcDb::kForRead) != Acad::eOk) continue;
            AcGePoint3d on;
            if (c->getClosestPointTo(p, on) == Acad::eOk && std::hypot(on.x - p.x, on.y - p.y) <= aperture)
                crossing.push_back(id);
            c->close();
        }
        for (size_t i = 0; i < crossing.size(); ++i) {
            // Starting at i + 1 takes each pair once and never a curve with itself: three curves
            // give three pairs.
            for (size_t j = i + 1; j < crossing.size(); ++j) {
                AcDbCurve* a = nullptr;
                AcDbCurve* b = nullptr;
                if (acdbOpenObject(a, crossing[i], AcDb::kForRead) != Acad::eOk) continue;
                if (acdbOpenObject(b, crossing[j], AcDb::kForRead) == Acad::eOk) {
                    AcGePoint3dArray pts;
                    // Only crossings on both curves themselves count, not on their extensions, and
                    // each must still lie within the aperture to be kept.
                    if (a->intersectWith(b, AcDb::kOnBothOperands, pts) == Acad::eOk)
                        for (int k = 0; k < pts.length(); ++k)
                            consider(pts[k]);
                    b->close();
                }
                // a is closed whether or not b could be opened.
                a->close();
            }
        }
    }
    if (!std::isfinite(best)) return RTERROR;
    AcGePoint3d u = ucs.toUcs(found);
    result[0] = u.x, result[1] = u.y, result[2] = u.z;
    return RTNORM;
}
