// Selection sets, the pick-first set, entity picking and the ads entity
// functions of the editor.
#include "ed/SelectionSets.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_set>

#include "db/AcDbCurve.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbEntity.h"
#include "db/AcDbXline.h"
#include "db/PickDistance.h"
#include "db/AcDbExtents.h"
#include "db/AcDbHatch.h"
#include "db/AcDbMText.h"
#include "db/AcDbSolid.h"
#include "db/AcDbText.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcRxClass.h"
#include "db/SpaceIndex.h"
#include "ed/AcApDocManager.h"
#include "ed/AcEditorReactor.h"
#include "ed/CoordInput.h"
#include "ed/DocState.h"
#include "ed/EdInput.h"
#include "ed/EdSession.h"
#include "ed/EdText.h"
#include "ed/HostCommandKit.h"
#include "ed/RbUtil.h"
#include "ed/SysVars.h"
#include "ed/Ucs.h"
#include "ed/aced.h"

namespace ed {

namespace {

// Selection-set names are (serial, marker); the marker tells a set from an
// entity name.
constexpr std::int64_t kSetMarker = 0x55530000;

// A set keeps its order in a vector; the hash set of its members is made at
// the first add, test or delete of one entity, so that those do not walk the
// whole set while a set that is only read costs nothing more.
struct SetEntry {
    std::vector<AcDbObjectId> ids;
    std::unordered_set<AcDbObjectId> members;
    bool indexed = false;

    std::unordered_set<AcDbObjectId>& index() {
        if (!indexed) {
            members.reserve(ids.size());
            members.insert(ids.begin(), ids.end());
            indexed = true;
        }
        return members;
    }
};

struct SetTable {
    std::int64_t next = 1;
    std::map<std::int64_t, SetEntry> sets;
};

SetTable& selectionSets() {
    static SetTable t;
    return t;
}

SetEntry* setEntry(const ads_name ss) {
    if (!ss || ss[1] != kSetMarker) return nullptr;
    auto it = selectionSets().sets.find(ss[0]);
    return it == selectionSets().sets.end() ? nullptr : &it->second;
}

// Filter texts follow the host's wild-card rules (acutWcMatch), case ignored.
bool wildMatch(const std::wstring& pattern, const std::wstring& text) {
    return acutWcMatch(upper(text).c_str(), upper(pattern).c_str()) == RTNORM;
}

double pointToBox(const AcGePoint3d& p, const AcDbExtents& e) {
    double dx = std::max({e.minPoint().x - p.x, 0.0, p.x - e.maxPoint().x});
    double dy = std::max({e.minPoint().y - p.y, 0.0, p.y - e.maxPoint().y});
    return std::sqrt(dx * dx + dy * dy);
}

// How an entity lies at a pick that is as near to another: a curve, an area
// drawn over what lies under it (a hatch, a text, a solid, or a dimension or
// block reference that draws no line as near as the area it covers there,
// such as a dimension's text over a line), or other.
enum class PickLayer { Curve, Cover, Other };

// Distance from a point to what an entity draws, in the view plane (its
// extents box when it draws nothing to measure); `tie` the difference of
// distances that counts as none.
bool distanceTo(const AcDbObjectId& id, const AcGePoint3d& p, double tie, double& d, PickLayer& layer) {
    AcDbEntity* ent = nullptr;
    if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return false;
    const bool curve = AcDbCurve::cast(ent) != nullptr;
    const bool cover =
        AcDbHatch::cast(ent) || AcDbText::cast(ent) || AcDbMText::cast(ent) || AcDbSolid::cast(ent);
    double toLines = 0;
    bool ok = cvdb::drawnDistance(ent, p, d, &toLines);
    const bool covers = cover || (ok && toLines > d + tie);
    layer = curve ? PickLayer::Curve : covers ? PickLayer::Cover : PickLayer::Other;
    if (!ok && !curve) {
        AcDbExtents ext;
        if (ent->getGeomExtents(ext) == Acad::eOk) {
            d = pointToBox(p, ext);
            ok = true;
        }
    }
    ent->close();
    return ok;
}

// Whether the construction line runs through the box: its corners do not
// all lie on one side of it.
bool xlineCrossesBox(const AcDbObjectId& id, double x0, double y0, double x1, double y1) {
    AcDbXline* xline = nullptr;
    if (acdbOpenObject(xline, id, AcDb::kForRead) != Acad::eOk) return false;
    const AcGePoint3d b = xline->basePoint();
    const AcGeVector3d d = xline->unitDir();
    xline->close();
    int below = 0, above = 0;
    for (double x : {x0, x1})
        for (double y : {y0, y1}) {
            const double side = d.x * (y - b.y) - d.y * (x - b.x);
            if (side <= 0) ++below;
            if (side >= 0) ++above;
        }
    return below > 0 && above > 0;
}

bool insidePolygon(const std::vector<AcGePoint3d>& poly, double x, double y) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        if ((poly[i].y > y) != (poly[j].y > y) &&
            x < (poly[j].x - poly[i].x) * (y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
            in = !in;
    }
    return in;
}

// Whether segment a-b and segment c-d share a point (touching included).
bool segmentsMeet(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy) {
    auto side = [](double px, double py, double qx, double qy, double rx, double ry) {
        const double cross = (qx - px) * (ry - py) - (qy - py) * (rx - px);
        return cross > 1e-12 ? 1 : (cross < -1e-12 ? -1 : 0);
    };
    auto within = [](double p, double q, double r) {
        return std::min(p, q) - 1e-12 <= r && r <= std::max(p, q) + 1e-12;
    };
    const int s1 = side(ax, ay, bx, by, cx, cy), s2 = side(ax, ay, bx, by, dx, dy);
    const int s3 = side(cx, cy, dx, dy, ax, ay), s4 = side(cx, cy, dx, dy, bx, by);
    if (s1 * s2 < 0 && s3 * s4 < 0) return true;
    if (s1 == 0 && within(ax, bx, cx) && within(ay, by, cy)) return true;
    if (s2 == 0 && within(ax, bx, dx) && within(ay, by, dy)) return true;
    if (s3 == 0 && within(cx, dx, ax) && within(cy, dy, ay)) return true;
    return s4 == 0 && within(cx, dx, bx) && within(cy, dy, by);
}

} // namespace

namespace {

// Every entity id of the current space, erased ones included.
std::vector<AcDbObjectId> currentSpaceIds() {
    AcDbDatabase* db = workingDb();
    if (!db) return {};
    AcDbBlockTableRecord* space = nullptr;
    if (acdbOpenObject(space, db->currentSpaceId(), AcDb::kForRead) != Acad::eOk) return {};
    std::vector<AcDbObjectId> ids = space->entityIds();
    space->close();
    return ids;
}

} // namespace

std::vector<AcDbObjectId> currentSpaceEntities() {
    std::vector<AcDbObjectId> out;
    for (const AcDbObjectId& id : currentSpaceIds()) {
        AcDbObject* obj = nullptr;
        if (acdbOpenObject(obj, id, AcDb::kForRead) != Acad::eOk) continue; // erased ones do not open
        obj->close();
        out.push_back(id);
    }
    return out;
}

std::vector<AcDbObjectId> currentSpaceEntitiesNear(double x0, double y0, double x1, double y1) {
    AcDbDatabase* db = workingDb();
    if (!db) return {};
    std::vector<AcDbObjectId> found;
    // A box that is no box (non-finite corners) gets what the full scan gets.
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) {
        found = currentSpaceEntities();
    } else {
        // A margin keeps what rounding puts just beyond the box (a point found
        // on a curve against the curve's extents).
        const double pad = 1e-9 * (1 + std::max({std::abs(x0), std::abs(y0), std::abs(x1), std::abs(y1)}));
        found = cvdb::entitiesMeeting(db->currentSpaceId(), x0 - pad, y0 - pad, x1 + pad, y1 + pad);
    }
    // What is not shown (its layer frozen or off) cannot be picked, snapped
    // to or taken by a window.
    LayerStates layers;
    std::erase_if(found, [&](const AcDbObjectId& id) { return !layers.shown(id); });
    return found;
}

std::vector<AcDbObjectId> selectAll() {
    std::vector<AcDbObjectId> all = currentSpaceEntities();
    LayerStates layers;
    std::erase_if(all, [&](const AcDbObjectId& id) { return layers.frozen(id); });
    return all;
}

std::vector<AcDbObjectId> selectLast() {
    const std::vector<AcDbObjectId> all = currentSpaceEntities();
    LayerStates layers;
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (layers.shown(*it)) return {*it};
    return {};
}

bool LayerStates::shown(const AcDbObjectId& entity) {
    const State s = of(entity);
    return !s.frozen && !s.off;
}

bool LayerStates::frozen(const AcDbObjectId& entity) {
    return of(entity).frozen;
}

bool LayerStates::locked(const AcDbObjectId& entity) {
    return of(entity).locked;
}

LayerStates::State LayerStates::of(const AcDbObjectId& entity) {
    AcDbEntity* ent = nullptr;
    if (acdbOpenObject(ent, entity, AcDb::kForRead) != Acad::eOk) return {};
    const AcDbObjectId layer = ent->layerId();
    ent->close();
    auto it = m_known.find(layer);
    if (it != m_known.end()) return it->second;
    State s;
    AcDbLayerTableRecord* rec = nullptr;
    if (acdbOpenObject(rec, layer, AcDb::kForRead) == Acad::eOk) {
        s = {rec->isFrozen(), rec->isOff(), rec->isLocked()};
        rec->close();
    }
    m_known.emplace(layer, s);
    return s;
}

double pickBoxSize() {
    SysVars& sv = SysVars::instance();
    double viewSize = sv.real(L"VIEWSIZE");
    if (!(viewSize > 0)) viewSize = 1;
    // The view is taken as 800 pixels high.
    long box = sv.integer(L"PICKBOX");
    if (box <= 0) box = 3;
    return viewSize * static_cast<double>(box) / 800.0;
}

AcDbObjectId pickEntity(const AcGePoint3d& wcs) {
    return pickEntity(wcs, nullptr);
}

AcDbObjectId pickEntity(const AcGePoint3d& wcs, const std::function<bool(const AcDbObjectId&)>& accept) {
    double limit = pickBoxSize();
    // Distances closer than this are one distance.
    const double tie = limit * 1e-6;
    AcDbObjectId best;
    double bestD = 0;
    PickLayer bestLayer = PickLayer::Other;
    // Only what the pick box meets can lie within it.
    for (const AcDbObjectId& id :
         currentSpaceEntitiesNear(wcs.x - limit, wcs.y - limit, wcs.x + limit, wcs.y + limit)) {
        double d;
        PickLayer layer = PickLayer::Other;
        if (!distanceTo(id, wcs, tie, d, layer) || d > limit) continue;
        if (accept && !accept(id)) continue;
        // The nearest wins. Of equals a curve wins over an area drawn over it
        // (a pick on a hatch's boundary takes the boundary); otherwise the
        // one drawn last (on top).
        const bool nearer = d < bestD - tie;
        const bool equal = !nearer && d <= bestD + tie;
        const bool covered = bestLayer == PickLayer::Curve && layer == PickLayer::Cover;
        if (best.isNull() || nearer || (equal && !covered)) {
            best = id;
            bestD = d;
            bestLayer = layer;
        }
    }
    return best;
}

bool newSelectionSet(std::vector<AcDbObjectId> ids, ads_name out, bool knownUnique) {
    SetTable& t = selectionSets();
    std::int64_t n = t.next++;
    SetEntry entry;
    if (knownUnique) {
        entry.ids = std::move(ids);
    } else {
        entry.ids.reserve(ids.size());
        entry.members.reserve(ids.size());
        for (const auto& id : ids)
            if (entry.members.insert(id).second) entry.ids.push_back(id);
        entry.indexed = true;
    }
    t.sets[n] = std::move(entry);
    out[0] = n;
    out[1] = kSetMarker;
    return true;
}

const std::vector<AcDbObjectId>* selectionSet(const ads_name ss) {
    SetEntry* entry = setEntry(ss);
    return entry ? &entry->ids : nullptr;
}

bool freeSelectionSet(const ads_name ss) {
    if (!ss || ss[1] != kSetMarker) return false;
    return selectionSets().sets.erase(ss[0]) > 0;
}

int selectionSetCount() {
    return static_cast<int>(selectionSets().sets.size());
}

std::vector<AcDbObjectId> pickfirst() {
    std::vector<AcDbObjectId> out;
    AcDbDatabase* db = workingDb();
    if (!db) return out;
    for (std::int64_t v : session().doc().pickfirst) {
        AcDbObjectId id;
        ads_name n = {v, 0};
        // Stored as entity-name values: translate back through the database.
        if (acdbGetObjectId(id, n) == Acad::eOk && !id.isNull()) out.push_back(id);
    }
    return out;
}

void setPickfirst(const std::vector<AcDbObjectId>& ids) {
    auto& pf = session().doc().pickfirst;
    std::vector<std::int64_t> vals;
    for (const auto& id : ids) {
        ads_name n;
        if (acdbGetAdsName(n, id) == Acad::eOk) vals.push_back(n[0]);
    }
    bool changed = vals != pf;
    pf = std::move(vals);
    if (changed) acedEditor->fire([](AcEditorReactor* r) { r->pickfirstModified(); });
}

void clearPickfirst() {
    if (!session().doc().pickfirst.empty()) setPickfirst({});
}

std::vector<AcDbObjectId>& previousSelection() {
    static std::vector<AcDbObjectId> prev;
    return prev;
}

std::wstring entityTypeName(const AcDbObjectId& id) {
    AcDbEntity* ent = nullptr;
    if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return {};
    std::wstring name;
    for (AcRxClass* c = ent->isA(); c; c = c->myParent()) {
        if (c->dxfName() && *c->dxfName()) {
            name = c->dxfName();
            break;
        }
    }
    ent->close();
    if (name.empty()) return name;
    std::wstring u = upper(name);
    // The dimension kinds all answer to DIMENSION in filters.
    if (u.find(L"DIMENSION") != std::wstring::npos) return L"DIMENSION";
    return u;
}

bool passesFilter(const AcDbObjectId& id, const resbuf* filter) {
    for (const resbuf* rb = filter; rb; rb = rb->rbnext) {
        if (rb->restype == RTLB || rb->restype == RTLE || rb->restype == -4) continue;
        if (rb->restype == 0 || rb->restype == RTDXF0) {
            if (!rb->resval.rstring || !wildMatch(rb->resval.rstring, entityTypeName(id))) return false;
        } else if (rb->restype == 8) {
            AcDbEntity* ent = nullptr;
            if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return false;
            std::wstring layer = ent->layerName();
            ent->close();
            if (!rb->resval.rstring || !wildMatch(rb->resval.rstring, layer)) return false;
        } else if (rb->restype == 62) {
            AcDbEntity* ent = nullptr;
            if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return false;
            int color = ent->colorIndex();
            ent->close();
            if (color != rb->resval.rint) return false;
        } else if (rb->restype == 2) {
            // Block name of an INSERT: checked through the entity data.
            resbuf* data = nullptr;
            ads_name n;
            if (acdbGetAdsName(n, id) != Acad::eOk) return false;
            data = acdbEntGet(n);
            bool ok = false;
            for (resbuf* d = data; d; d = d->rbnext)
                if (d->restype == 2 && d->resval.rstring && rb->resval.rstring &&
                    wildMatch(rb->resval.rstring, d->resval.rstring))
                    ok = true;
            acutRelRb(data);
            if (!ok) return false;
        }
    }
    return true;
}

// Interactive selection: picks, windows, crossings, "ALL", "L", "P", "R"/"A".
std::vector<AcDbObjectId> selectInteractively(const std::wstring& addPrompt, const std::wstring& removePrompt,
                                              bool single, int& rc) {
    std::vector<AcDbObjectId> sel;
    std::unordered_set<AcDbObjectId> inSel;
    bool removing = false;
    Session& s = session();
    rc = RTNORM;
    while (true) {
        Token t = s.ask(removing ? removePrompt : addPrompt);
        if (t.kind == Token::Kind::Cancel) s.output(L"*Cancel*\n");
        if (t.kind == Token::Kind::End || t.kind == Token::Kind::Cancel) {
            rc = RTCAN;
            return {};
        }
        if (t.kind == Token::Kind::Enter) break;
        std::vector<AcDbObjectId> found;
        std::wstring u = t.kind == Token::Kind::Text ? upper(t.text) : L"";
        while (!u.empty() && (u[0] == L'_' || u[0] == L'.'))
            u.erase(0, 1);
        AcGePoint3d p;
        if (t.kind == Token::Kind::EName) {
            AcDbObjectId id;
            ads_name n = {t.name[0], t.name[1]};
            if (acdbGetObjectId(id, n) == Acad::eOk) found.push_back(id);
        } else if (u == L"ALL") {
            found = selectAll();
        } else if (u == L"L" || u == L"LAST") {
            found = selectLast();
        } else if (u == L"P" || u == L"PREVIOUS") {
            found = previousSelection();
        } else if (u == L"R" || u == L"REMOVE") {
            removing = true;
            continue;
        } else if (u == L"A" || u == L"ADD") {
            removing = false;
            continue;
        } else if (u == L"W" || u == L"C" || u == L"WINDOW" || u == L"CROSSING" || u == L"BOX") {
            InitGet none;
            InputOutcome a = requestInput(Want::Point, L"\nFirst corner: ", nullptr, false, none);
            if (a.rc != RTNORM) {
                rc = RTCAN;
                return {};
            }
            InputOutcome b =
                requestInput(Want::Corner, L"\nSpecify opposite corner: ", &a.point, false, none);
            if (b.rc != RTNORM) {
                rc = RTCAN;
                return {};
            }
            Ucs ucs = currentUcs();
            AcGePoint3d w1 = ucs.toWcs(a.point), w2 = ucs.toWcs(b.point);
            ads_point p1 = {w1.x, w1.y, w1.z}, p2 = {w2.x, w2.y, w2.z};
            // A box drawn from right to left (on the view, plan to the world)
            // is a crossing, from left to right a window.
            const bool crossing = u[0] == L'C' || (u == L"BOX" && w2.x < w1.x);
            found = selectByWindow(p1, p2, crossing);
        } else if (u == L"WP" || u == L"CP" || u == L"WPOLYGON" || u == L"CPOLYGON" || u == L"F" ||
                   u == L"FENCE") {
            const bool fence = u[0] == L'F';
            std::vector<AcGePoint3d> pts;
            while (true) {
                InitGet undo{0, Keywords(L"Undo")};
                const std::wstring prompt = !pts.empty() ? L"\nSpecify endpoint of line or [Undo]: "
                                            : fence      ? L"\nFirst fence point: "
                                                         : L"\nFirst polygon point: ";
                InputOutcome a = requestInput(Want::Point, prompt, pts.empty() ? nullptr : &pts.back(), false,
                                              pts.empty() ? InitGet{} : undo);
                if (a.rc == RTNORM) {
                    pts.push_back(a.point);
                } else if (a.rc == RTKWORD) {
                    if (!pts.empty()) pts.pop_back();
                } else if (a.rc == RTNONE) {
                    break;
                } else {
                    rc = RTCAN;
                    return {};
                }
            }
            Ucs ucs = currentUcs();
            std::vector<AcGePoint3d> wcs;
            for (const AcGePoint3d& q : pts)
                wcs.push_back(ucs.toWcs(q));
            found = fence ? selectByFence(wcs) : selectByPolygon(wcs, u[0] == L'C');
        } else if ((t.kind == Token::Kind::Point && (p = t.point, true)) ||
                   (t.kind == Token::Kind::Text && parsePoint(t.text, lastPointUcs(), p))) {
            AcDbObjectId id = pickEntity(currentUcs().toWcs(p));
            if (!id.isNull())
                found.push_back(id);
            else
                s.output(L"*Invalid selection*\n");
        } else {
            s.noteError(L"*Invalid selection*\n");
            continue;
        }
        // The set mirrors sel: "ALL" of a large drawing adds each id once
        // without searching the selection for it, and what is removed
        // leaves sel in one pass.
        std::unordered_set<AcDbObjectId> gone;
        for (const auto& id : found) {
            if (removing) {
                if (inSel.erase(id)) gone.insert(id);
            } else if (inSel.insert(id).second) {
                sel.push_back(id);
            }
        }
        if (!gone.empty()) std::erase_if(sel, [&](const AcDbObjectId& id) { return gone.count(id) > 0; });
        if (!found.empty()) s.output(std::to_wstring(found.size()) + L" found\n");
        if (single && !sel.empty()) break;
    }
    return sel;
}

namespace {

// How an entity lies to a window (WCS points seen along z): measured on what
// it draws; by its extents box when it draws nothing to measure. False when
// it has neither.
bool windowFit(const AcDbObjectId& id, const std::vector<AcGePoint3d>& window, bool closed,
               cvdb::WindowFit& fit) {
    AcDbEntity* ent = nullptr;
    if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return false;
    bool ok = cvdb::drawnInWindow(ent, window, closed, fit);
    AcDbExtents e;
    const bool boxed = !ok && ent->getGeomExtents(e) == Acad::eOk;
    ent->close();
    if (ok || !boxed) return ok;
    const double xs[2] = {e.minPoint().x, e.maxPoint().x}, ys[2] = {e.minPoint().y, e.maxPoint().y};
    int in = 0;
    if (closed)
        for (double x : xs)
            for (double y : ys)
                in += insidePolygon(window, x, y) ? 1 : 0;
    if (in == 4) {
        fit = cvdb::WindowFit::Inside;
        return true;
    }
    bool meets = in > 0;
    const double bx[5] = {xs[0], xs[1], xs[1], xs[0], xs[0]};
    const double by[5] = {ys[0], ys[0], ys[1], ys[1], ys[0]};
    const size_t n = window.size(), edges = closed ? n : n - 1;
    for (size_t i = 0; i < n && !meets; ++i) {
        const AcGePoint3d& p = window[i];
        if (p.x >= xs[0] && p.x <= xs[1] && p.y >= ys[0] && p.y <= ys[1]) meets = true;
        if (i < edges)
            for (int k = 0; k < 4 && !meets; ++k)
                meets = segmentsMeet(p.x, p.y, window[(i + 1) % n].x, window[(i + 1) % n].y, bx[k], by[k],
                                     bx[k + 1], by[k + 1]);
    }
    fit = meets ? cvdb::WindowFit::Crossing : cvdb::WindowFit::Outside;
    return true;
}

// The entities of the current space that lie within the window (inside or
// on its edge) or, for a crossing, that some of what they draw is inside or
// on it too.
std::vector<AcDbObjectId> selectByShape(const std::vector<AcGePoint3d>& window, bool closed, bool crossing) {
    std::vector<AcDbObjectId> out;
    if (window.empty()) return out;
    double x0 = window[0].x, y0 = window[0].y, x1 = x0, y1 = y0;
    for (const AcGePoint3d& p : window) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    // Only what meets the window's box can lie in it. Rounding must not
    // decide: corners typed in a UCS standing on edge to the view make a
    // window of no height whose side lies a hair off what is drawn there.
    const double pad = 1e-9 * (1 + std::max({std::abs(x0), std::abs(y0), std::abs(x1), std::abs(y1)}));
    if (std::isfinite(pad)) x0 -= pad, y0 -= pad, x1 += pad, y1 += pad;
    for (const auto& id : currentSpaceEntitiesNear(x0, y0, x1, y1)) {
        cvdb::WindowFit fit = cvdb::WindowFit::Outside;
        if (!windowFit(id, window, closed, fit)) {
            // A construction line has no extents; a crossing catches it where
            // it runs through the box.
            if (closed && crossing && xlineCrossesBox(id, x0, y0, x1, y1)) out.push_back(id);
            continue;
        }
        if (fit == cvdb::WindowFit::Inside || (crossing && fit == cvdb::WindowFit::Crossing))
            out.push_back(id);
    }
    return out;
}

} // namespace

std::vector<AcDbObjectId> selectByWindow(const ads_point p1, const ads_point p2, bool crossing) {
    // The window stands square to the view (plan to the world), whatever
    // the UCS its corners were typed in.
    const double x0 = std::min(p1[0], p2[0]), x1 = std::max(p1[0], p2[0]);
    const double y0 = std::min(p1[1], p2[1]), y1 = std::max(p1[1], p2[1]);
    return selectByShape({{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}}, true, crossing);
}

std::vector<AcDbObjectId> selectByPolygon(const std::vector<AcGePoint3d>& poly, bool crossing) {
    if (poly.size() < 3) return {};
    return selectByShape(poly, true, crossing);
}

std::vector<AcDbObjectId> selectByFence(const std::vector<AcGePoint3d>& fence) {
    if (fence.size() < 2) return {};
    return selectByShape(fence, false, true);
}

} // namespace ed

// --- ads selection-set functions ----------------------------------------------------

using ed::selectionSet;

int acedSSGet(const ACHAR* str, const void* pt1, const void* pt2, const resbuf* filter, ads_name ss) {
    if (!ss) return RTERROR;
    std::wstring mode = str ? ed::upper(str) : L"";
    std::vector<AcDbObjectId> found;
    int rc = RTNORM;
    ed::Ucs ucs = ed::currentUcs();
    auto wcs = [&](const void* p) {
        const ads_real* a = static_cast<const ads_real*>(p);
        AcGePoint3d w = ucs.toWcs(AcGePoint3d(a[0], a[1], a[2]));
        return w;
    };
    if (mode == L"_X" || mode == L"X") {
        found = ed::currentSpaceEntities();
    } else if (mode == L"_I" || mode == L"I") {
        found = ed::pickfirst();
    } else if (mode == L"_L" || mode == L"L") {
        found = ed::selectLast();
    } else if (mode == L"_P" || mode == L"P") {
        found = ed::previousSelection();
    } else if (mode == L"_W" || mode == L"W" || mode == L"_C" || mode == L"C") {
        if (!pt1 || !pt2) return RTERROR;
        AcGePoint3d a = wcs(pt1), b = wcs(pt2);
        ads_point p1 = {a.x, a.y, a.z}, p2 = {b.x, b.y, b.z};
        found = ed::selectByWindow(p1, p2, mode.back() == L'C');
    } else if (mode == L"_WP" || mode == L"WP" || mode == L"_CP" || mode == L"CP") {
        std::vector<AcGePoint3d> poly;
        for (const resbuf* rb = static_cast<const resbuf*>(pt1); rb; rb = rb->rbnext)
            if (rb->restype == RTPOINT || rb->restype == RT3DPOINT) poly.push_back(wcs(rb->resval.rpoint));
        if (poly.size() < 3) return RTERROR;
        found = ed::selectByPolygon(poly, mode.back() == L'P' && mode[mode.size() - 2] == L'C');
    } else if (mode == L"_F" || mode == L"F") {
        std::vector<AcGePoint3d> fence;
        for (const resbuf* rb = static_cast<const resbuf*>(pt1); rb; rb = rb->rbnext)
            if (rb->restype == RTPOINT || rb->restype == RT3DPOINT) fence.push_back(wcs(rb->resval.rpoint));
        if (fence.size() < 2) return RTERROR;
        found = ed::selectByFence(fence);
    } else if (!str && pt1) {
        // A single point (no mode): the entity there.
        AcDbObjectId id = ed::pickEntity(wcs(pt1));
        if (!id.isNull()) found.push_back(id);
    } else if (mode.empty() || mode == L":$" || mode == L":S" || mode == L"_:S" || mode == L":S:E") {
        std::wstring add = L"\nSelect objects: ", remove = L"\nRemove objects: ";
        if (mode == L":$" && pt1) {
            const ACHAR* const* prompts = static_cast<const ACHAR* const*>(pt1);
            if (prompts[0]) add = prompts[0];
            if (prompts[1]) remove = prompts[1];
        }
        found = ed::selectInteractively(add, remove, mode.find(L":S") != std::wstring::npos, rc);
        if (rc != RTNORM) return rc;
    } else {
        return RTERROR;
    }
    std::vector<AcDbObjectId> kept;
    for (const auto& id : found)
        if (ed::passesFilter(id, filter)) kept.push_back(id);
    if (kept.empty()) return RTERROR;
    ed::previousSelection() = kept;
    // Every mode yields each entity once.
    ed::newSelectionSet(std::move(kept), ss, true);
    return RTNORM;
}

int acedSSFree(const ads_name sname) {
    return ed::freeSelectionSet(sname) ? RTNORM : RTERROR;
}

int acedSSLength(const ads_name sname, Adesk::Int32* len) {
    auto* set = selectionSet(sname);
    if (!set || !len) return RTERROR;
    *len = static_cast<Adesk::Int32>(set->size());
    return RTNORM;
}

int acedSSName(const ads_name ss, Adesk::Int32 i, ads_name entres) {
    auto* set = selectionSet(ss);
    if (!set || i < 0 || static_cast<size_t>(i) >= set->size() || !entres) return RTERROR;
    return acdbGetAdsName(*reinterpret_cast<ads_name*>(entres), (*set)[static_cast<size_t>(i)]) == Acad::eOk
               ? RTNORM
               : RTERROR;
}

int acedSSAdd(const ads_name ename, const ads_name sname, ads_name result) {
    if (!result) return RTERROR;
    AcDbObjectId id;
    bool hasEnt = ename && !ads_name_nil(ename);
    if (hasEnt && (acdbGetObjectId(id, ename) != Acad::eOk || id.isNull())) return RTERROR;
    if (!sname || ads_name_nil(sname)) {
        std::vector<AcDbObjectId> ids;
        if (hasEnt) ids.push_back(id);
        ed::newSelectionSet(ids, result);
        return RTNORM;
    }
    ed::SetEntry* set = ed::setEntry(sname);
    if (!set) return RTERROR;
    if (hasEnt && set->index().insert(id).second) set->ids.push_back(id);
    result[0] = sname[0];
    result[1] = sname[1];
    return RTNORM;
}

int acedSSDel(const ads_name ename, const ads_name ss) {
    ed::SetEntry* set = ed::setEntry(ss);
    AcDbObjectId id;
    if (!set || !ename || acdbGetObjectId(id, ename) != Acad::eOk) return RTERROR;
    if (!set->index().erase(id)) return RTERROR;
    set->ids.erase(std::find(set->ids.begin(), set->ids.end(), id));
    return RTNORM;
}

int acedSSMemb(const ads_name ename, const ads_name ss) {
    ed::SetEntry* set = ed::setEntry(ss);
    AcDbObjectId id;
    if (!set || !ename || acdbGetObjectId(id, ename) != Acad::eOk) return RTERROR;
    return set->index().count(id) ? RTNORM : RTERROR;
}

int acedSSSetFirst(const ads_name pset, const ads_name) {
    if (!pset || ads_name_nil(pset)) {
        ed::setPickfirst({});
        return RTNORM;
    }
    auto* set = selectionSet(pset);
    if (!set) return RTERROR;
    ed::setPickfirst(*set);
    return RTNORM;
}

int acedSSGetFirst(resbuf** gset, resbuf** pset) {
    if (gset) *gset = nullptr;
    if (pset) {
        auto ids = ed::pickfirst();
        if (ids.empty()) {
            *pset = nullptr;
        } else {
            resbuf* rb = acutNewRb(RTPICKS);
            ads_name n;
            ed::newSelectionSet(ids, n);
            rb->resval.rlname[0] = n[0];
            rb->resval.rlname[1] = n[1];
            *pset = rb;
        }
    }
    return RTNORM;
}

int acedXformSS(const ads_name ssname, ads_matrix m) {
    auto* set = selectionSet(ssname);
    if (!set || !m) return RTERROR;
    AcGeMatrix3d mat;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            mat(r, c) = m[r][c];
    int rc = RTNORM;
    for (const auto& id : *set) {
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, id, AcDb::kForWrite) != Acad::eOk) {
            rc = RTERROR;
            continue;
        }
        if (ent->transformBy(mat) != Acad::eOk) rc = RTERROR;
        ent->close();
    }
    return rc;
}
