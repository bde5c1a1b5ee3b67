#include "cvacaddb/SelectionSet.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cwctype>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "cvacaddb/AcadDb.h"
#include "Conversions.h"
#include "DrawnDistance.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/CvHatchXData.h"
#include "cvacaddb/CvMessages.h"
#include "cvacaddb/GroupManager.h"
#include "cvacaddb/HiddenLayers.h"
#include "cvacaddb/PiecePick.h"
#include "cvacaddb/SessionModes.h"
#include "db/AcDb2dPolyline.h"
#include "db/AcDbArc.h"
#include "db/AcDbCircle.h"
#include "db/AcDbCurve.h"
#include "db/AcDbEllipse.h"
#include "db/AcDbEntity.h"
#include "db/AcDbHatch.h"
#include "db/AcDbPoint.h"
#include "ed/aced.h"
#include "ge/AcGePlane.h"
#include "ge/AcGeTol.h"

namespace {

void ToAds(const AcGePoint3d& p, ads_point out) {
    out[X] = p.x;
    out[Y] = p.y;
    out[Z] = p.z;
}

std::wstring Upper(std::wstring text) {
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(towupper(static_cast<wint_t>(c)));
    return text;
}

// The closest point of an open entity to a point, seen along the normal:
// curves (not old-style 2D polylines) by the host, points by their position,
// everything else through the entity protocols. False when there is none.
bool ClosestPointOf(AcDbEntity* ent, const AcGePoint3d& to, const AcGeVector3d& normal, AcGePoint3d& out) {
    auto* curve = AcDbCurve::cast(ent);
    if (curve && !AcDb2dPolyline::cast(ent))
        return curve->getClosestPointTo(to, normal, out, false) == Acad::eOk;
    if (auto* point = AcDbPoint::cast(ent)) {
        out = point->position();
        return true;
    }
    CorvaneEntityProtocols* proto = CvEntityProtocolsOf(ent);
    return proto && proto->GetClosestPoint(ent, to, normal, out, false) == Acad::eOk;
}

// The centre of a circle, arc or ellipse.
bool CentreOf(AcDbEntity* ent, AcGePoint3d& out) {
    if (auto* c = AcDbCircle::cast(ent)) {
        out = c->center();
        return true;
    }
    if (auto* a = AcDbArc::cast(ent)) {
        out = a->center();
        return true;
    }
    if (auto* e = AcDbEllipse::cast(ent)) {
        out = e->center();
        return true;
    }
    return false;
}

// How near a pick is to an entity, for choosing among the entities found:
// its distance to what the entity draws, where an area (a text's box, a
// dimension's text, a solid, a hatch) counts a millionth of the pick box
// farther than it lies. Distances that close are one (a point typed with six
// decimals lies that far off the line it was meant on), and of those a line
// drawn at the point goes before an area drawn over it, as the host's pick
// takes them.
class PickRanks {
public:
    explicit PickRanks(double pickFactor) {
        resbuf view{};
        const double viewSize = acedGetVar(L"VIEWSIZE", &view) == RTNORM ? view.resval.rreal : 0.0;
        m_tie = (viewSize > 0.0 ? viewSize : 1.0) * 2.0 * pickFactor * 1e-6;
    }

    // Across the view, and a curve's distance in space, which tells apart
    // what the view shows at one place (a line seen end-on where another
    // passes).
    struct Rank {
        double view = 0.0;
        double space = 0.0;
    };

    // False when nothing of the entity can be measured.
    bool Measure(AcDbEntity* ent, const AcGePoint3d& point, const AcGeVector3d& look, Rank& rank) const {
        double d = 0.0, toLines = 0.0;
        if (!DrawnDistance(ent, point, look, d, &toLines)) return false;
        rank.view = std::min(d + m_tie, toLines);
        rank.space = rank.view;
        AcGePoint3d closest;
        if (AcDbCurve* curve = AcDbCurve::cast(ent);
            curve && curve->getClosestPointTo(point, closest) == Acad::eOk)
            rank.space = closest.distanceTo(point);
        return true;
    }

    // Whether a rank is nearer than the best so far. Distances closer than
    // half the tie are one, and of ranks alike the entity met first in the
    // selection (the drawing's order) stays: a point where two curves meet
    // (a line's end on another line's end) lies at 0 from both in the world,
    // and the rounding of a UCS's transformation puts it a hair nearer the one
    // or the other. So the same line is taken in every UCS. (Half the tie
    // still lets a curve win over an area at the same distance.)
    bool Nearer(const Rank& rank, const Rank& best) const {
        if (rank.view < best.view - m_tie / 2) return true;
        if (best.view < rank.view - m_tie / 2) return false;
        return rank.space < best.space - m_tie / 2;
    }

private:
    double m_tie = 0.0;
};

} // namespace

// ---------------------------------------------------------------- life cycle

SelectionSet::SelectionSet() : SelectionSet(L'C') {}

SelectionSet::SelectionSet(wchar_t selectionType) : m_selectionType(selectionType) {
    // Neither whole host groups nor associative hatches with their
    // boundaries while this object lives.
    if (acedGetVar(L"PICKSTYLE", &m_savedPickStyle) != RTNORM) m_savedPickStyle.restype = RTNONE;
    resbuf off{};
    off.restype = RTSHORT;
    off.resval.rint = 0;
    acedSetVar(L"PICKSTYLE", &off);
}

SelectionSet::~SelectionSet() {
    FreeHostSet();
    acutRelRb(m_filter);
    m_filter = nullptr;
    if (m_savedPickStyle.restype == RTSHORT) acedSetVar(L"PICKSTYLE", &m_savedPickStyle);
}

// ---------------------------------------------------------------- filter

void SelectionSet::AppendFilter(resbuf* items) {
    if (!items) return;
    if (!m_filter) {
        m_filter = items;
        return;
    }
    resbuf* tail = m_filter;
    while (tail->rbnext)
        tail = tail->rbnext;
    tail->rbnext = items;
}

void SelectionSet::SetEntityFilter(const wchar_t* typeList) {
    // Group 0 holds text; RTDXF0 is how a chain is built with it.
    resbuf* item = acutBuildList(RTDXF0, typeList ? typeList : L"", 0);
    if (!item) return;
    item->restype = 0;
    AppendFilter(item);
}

void SelectionSet::SetFilter(resbuf* item) {
    if (!item) return;
    item->rbnext = nullptr;
    AppendFilter(item);
}

void SelectionSet::SetAcadFilter() {
    resbuf* value = nullptr;
    if (acedGetSym(L"newtmp", &value) != RTNORM || !value) return;
    if (value->restype == RTNIL && !value->rbnext) {
        acutRelRb(value);
        return;
    }
    // The list brackets go; what remains joins the filter.
    m_filter = CvAppendFilterChain(m_filter, value);
}

bool SelectionSet::PassesTypeTest(const ads_name ent) const {
    // Only a type list in front is a type test; without one every entity passes.
    if (!m_filter || (m_filter->restype != 0 && m_filter->restype != RTDXF0) || !m_filter->resval.rstring ||
        !*m_filter->resval.rstring)
        return true;
    resbuf* data = acdbEntGet(ent);
    if (!data) return false;
    bool accepted = false;
    for (const resbuf* rb = data; rb; rb = rb->rbnext) {
        if (rb->restype != 0) continue;
        // Whole names of the list, case ignored, as the host's own filter
        // compares them: "LWPOLYLINE" does not take a LINE.
        if (rb->resval.rstring) {
            const std::wstring type = Upper(rb->resval.rstring);
            const std::wstring list = Upper(m_filter->resval.rstring);
            accepted = acutWcMatch(type.c_str(), list.c_str()) == RTNORM;
        }
        break;
    }
    acutRelRb(data);
    return accepted;
}

// ---------------------------------------------------------------- host set

void SelectionSet::FreeHostSet() {
    if (!ads_name_nil(m_hostSet)) acedSSFree(m_hostSet);
    ads_name_clear(m_hostSet);
}

void SelectionSet::TakeHostSet(const ads_name fresh) {
    if (fresh[0] == m_hostSet[0] && fresh[1] == m_hostSet[1]) return;
    FreeHostSet();
    ads_name_set(fresh, m_hostSet);
}

int SelectionSet::SelectInMode(const wchar_t* mode, const void* pt1, const void* pt2) {
    ads_name fresh = {0, 0};
    const int rc = acedSSGet(mode, pt1, pt2, m_filter, fresh);
    if (rc == RTNORM) TakeHostSet(fresh);
    return rc;
}

void SelectionSet::CollectIds() {
    m_ids.removeAll();
    Adesk::Int32 length = 0;
    if (acedSSLength(m_hostSet, &length) != RTNORM) return;
    m_ids.setPhysicalLength(length);
    for (Adesk::Int32 i = 0; i < length; ++i) {
        ads_name ent;
        AcDbObjectId id;
        if (acedSSName(m_hostSet, i, ent) != RTNORM || acdbGetObjectId(id, ent) != Acad::eOk) continue;
        m_ids.append(id);
    }
    if (!m_groupSelectAll && acDocManager->curDocument()) TheGroupMgr()->IsInActualGroup(m_ids);
}

// ---------------------------------------------------------------- selecting

int SelectionSet::SelectByUser(int multiple, const wchar_t* prompt) {
    const std::wstring text = prompt ? prompt : L"";
    if (multiple) {
        const std::wstring add = text + L" (" + CvMessageText(kMsgAdd) + L")";
        const std::wstring remove = text + L" (" + CvMessageText(kMsgRemove) + L")";
        const ACHAR* prompts[2] = {add.c_str(), remove.c_str()};
        const int rc = SelectInMode(L":$", prompts, nullptr);
        if (rc == RTNORM) CollectIds();
        return rc;
    }
    ads_name ent;
    ads_point pick;
    for (;;) {
        acutPrintf(L"\n");
        const int rc = acedEntSel(prompt, ent, pick);
        if (rc != RTNORM) return rc;
        if (PassesTypeTest(ent)) break;
    }
    ads_point wcs;
    acdbUcs2Wcs(pick, wcs, false);
    m_lastPickPoint.set(wcs[X], wcs[Y], wcs[Z]);
    ads_name fresh = {0, 0};
    int rc = acedSSAdd(nullptr, nullptr, fresh);
    if (rc != RTNORM) return rc;
    TakeHostSet(fresh);
    rc = acedSSAdd(ent, m_hostSet, m_hostSet);
    if (rc == RTNORM) CollectIds();
    return rc;
}

int SelectionSet::SelectByPoint(const AcGePoint3d& point, int minCount) {
    resbuf view{};
    const double viewSize = acedGetVar(L"VIEWSIZE", &view) == RTNORM ? view.resval.rreal : 0.0;
    // The pick box is square on the screen: its corners are taken in the
    // view's coordinates around the point and given to the selection in the
    // UCS. (Corners taken in a UCS turned against the view make a box of
    // another shape there, no wider than a line under 45 degrees.)
    resbuf world{}, display{}, user{};
    world.restype = display.restype = user.restype = RTSHORT;
    world.resval.rint = 0;
    user.resval.rint = 1;
    display.resval.rint = 2;
    ads_point wcs = {point.x, point.y, point.z};
    ads_point centre = {0.0, 0.0, 0.0};
    const bool inView = acedTrans(wcs, &world, &display, 0, centre) == RTNORM;
    if (!inView) ToAds(WcsToUcs(point), centre);
    ads_point c1, c2;
    auto box = [&](double half) {
        ads_point d1 = {centre[X] - half, centre[Y] - half, centre[Z]};
        ads_point d2 = {centre[X] + half, centre[Y] + half, centre[Z]};
        if (!inView || acedTrans(d1, &display, &user, 0, c1) != RTNORM ||
            acedTrans(d2, &display, &user, 0, c2) != RTNORM) {
            std::copy(d1, d1 + 3, c1);
            std::copy(d2, d2 + 3, c2);
        }
    };
    double half = viewSize * m_pickFactor;
    box(half);
    // Distances to the pick point are taken across the view.
    const AcGeVector3d look = inView ? CvViewDirection() : AcGeVector3d::kZAxis;
    // An entity the selection caught by its extents alone (a long slanted
    // line whose extents hold the box, a dimension or an inserted drawing
    // spanning over the point) but whose drawn parts all lie farther from
    // the point than the box reaches is not under the pick box: it leaves.
    auto count = [&](int rc) {
        Adesk::Int32 n = 0;
        if (rc != RTNORM || acedSSLength(m_hostSet, &n) != RTNORM) return 0;
        const double reach = half * std::sqrt(2.0) * (1.0 + 1e-9) + AcGeContext::gTol.equalPoint();
        for (Adesk::Int32 i = n - 1; i >= 0; --i) {
            ads_name ent;
            AcDbObjectId id;
            if (acedSSName(m_hostSet, i, ent) != RTNORM || acdbGetObjectId(id, ent) != Acad::eOk) continue;
            AcDbEntity* opened = nullptr;
            if (acdbOpenObject(opened, id, AcDb::kForRead) != Acad::eOk) continue;
            double across = 0.0;
            const bool found = DrawnDistance(opened, point, look, across);
            opened->close();
            if (found && across > reach) acedSSDel(ent, m_hostSet);
        }
        return acedSSLength(m_hostSet, &n) == RTNORM ? static_cast<int>(n) : 0;
    };
    // Whatever the selection type: a pick box catches what it touches.
    int rc = SelectInMode(L"_C", c1, c2);
    int found = count(rc);
    for (int widen = 0; minCount != 0 && widen < 4 && found < minCount; ++widen) {
        half *= 2.0;
        box(half);
        FreeHostSet();
        rc = SelectInMode(L"_C", c1, c2);
        found = count(rc);
    }
    if (rc == RTNORM) CollectIds();
    return rc;
}

int SelectionSet::SelectByBox(const AcGePoint3d& corner1, const AcGePoint3d& corner2) {
    ads_point c1, c2;
    ToAds(WcsToUcs(corner1), c1);
    ToAds(WcsToUcs(corner2), c2);
    const int rc = SelectInMode(m_selectionType == L'W' ? L"_W" : L"_C", c1, c2);
    if (rc == RTNORM) CollectIds();
    return rc;
}

int SelectionSet::SelectByPoly(AcGePoint3dArray& polygon) {
    resbuf* points = nullptr;
    resbuf** link = &points;
    for (const AcGePoint3d& p : polygon) {
        resbuf* item = acutNewRb(RT3DPOINT);
        ToAds(WcsToUcs(p), item->resval.rpoint);
        *link = item;
        link = &item->rbnext;
    }
    const int rc = SelectInMode(m_selectionType == L'W' ? L"_WP" : L"_CP", points, nullptr);
    acutRelRb(points);
    if (rc == RTNORM) CollectIds();
    return rc;
}

int SelectionSet::SelectByFilterOnly() {
    const int rc = SelectInMode(L"_X", nullptr, nullptr);
    if (rc == RTNORM) CollectIds();
    return rc;
}

int SelectionSet::SelectShownByFilter() {
    const int rc = SelectInMode(L"_X", nullptr, nullptr);
    if (rc != RTNORM) return rc;
    // The shown entities go into a fresh set.
    HiddenLayers hidden;
    ads_name shown = {0, 0};
    if (acedSSAdd(nullptr, nullptr, shown) != RTNORM) return RTERROR;
    Adesk::Int32 length = 0;
    if (acedSSLength(m_hostSet, &length) != RTNORM) length = 0;
    for (Adesk::Int32 i = 0; i < length; ++i) {
        ads_name ent;
        AcDbObjectId id;
        AcDbEntity* e = nullptr;
        if (acedSSName(m_hostSet, i, ent) != RTNORM || acdbGetObjectId(id, ent) != Acad::eOk ||
            acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk)
            continue;
        const AcDbObjectId layerId = e->layerId();
        e->close();
        if (!hidden.IsHidden(layerId)) acedSSAdd(ent, shown, shown);
    }
    TakeHostSet(shown);
    CollectIds();
    return rc;
}

int SelectionSet::SelectPickfirstSet() {
    const int rc = SelectInMode(L"_I", nullptr, nullptr);
    if (rc == RTNORM) CollectIds();
    acedSSSetFirst(nullptr, nullptr);
    // Without an implied selection there is nothing to count: no "0 found"
    // before the selection prompt that usually follows.
    if (rc == RTNORM) acutPrintf(L"%d found\n", GetNumEntities());
    HighlightEntities();
    return rc;
}

// ---------------------------------------------------------------- pick-first set

int SelectionSet::SetPickfirstSet() {
    return acedSSSetFirst(m_hostSet, nullptr);
}

int SelectionSet::AddToPickfirstSet(AcDbObjectIdArray& ids, int keepCurrent, int notify) {
    ads_name fresh = {0, 0};
    int rc = keepCurrent ? acedSSGet(L"_I", nullptr, nullptr, nullptr, fresh) : RTERROR;
    if (rc != RTNORM) {
        ads_name_clear(fresh);
        rc = acedSSAdd(nullptr, nullptr, fresh);
        if (rc != RTNORM) return rc;
    }
    TakeHostSet(fresh);
    for (const AcDbObjectId& id : ids) {
        ads_name ent;
        if (acdbGetAdsName(ent, id) != Acad::eOk) continue;
        acedSSAdd(ent, m_hostSet, m_hostSet);
    }
    if (notify) return acedSSSetFirst(m_hostSet, nullptr);
    // The editor reactor must not widen this set to whole groups.
    EditorModes& modes = TheSessionModes().editor;
    modes.pickfirstOn = false;
    rc = acedSSSetFirst(m_hostSet, nullptr);
    modes.pickfirstOn = true;
    return rc;
}

int SelectionSet::RemoveFromPickfirstSet(AcDbObjectIdArray& ids) {
    const int rc = SelectInModeNoFilter(L"_I");
    if (rc != RTNORM) return rc;
    for (const AcDbObjectId& id : ids) {
        ads_name ent;
        if (acdbGetAdsName(ent, id) != Acad::eOk) continue;
        acedSSDel(ent, m_hostSet);
    }
    return acedSSSetFirst(m_hostSet, nullptr);
}

int SelectionSet::UpdatePickfirstSet() {
    const int rc = SelectInModeNoFilter(L"_I");
    if (rc != RTNORM) return rc;
    CollectIds();
    FreeHostSet();
    // The expansion consumes the ids it has processed.
    AcDbObjectIdArray whole;
    if (acDocManager->curDocument()) TheGroupMgr()->GetGroupEntities(m_ids, whole, false);
    ads_name fresh = {0, 0};
    if (acedSSAdd(nullptr, nullptr, fresh) == RTNORM) {
        TakeHostSet(fresh);
        for (const AcDbObjectId& id : whole) {
            ads_name ent;
            if (acdbGetAdsName(ent, id) != Acad::eOk) continue;
            acedSSAdd(ent, m_hostSet, m_hostSet);
        }
    }
    return acedSSSetFirst(m_hostSet, nullptr);
}

int SelectionSet::SelectInModeNoFilter(const wchar_t* mode) {
    ads_name fresh = {0, 0};
    const int rc = acedSSGet(mode, nullptr, nullptr, nullptr, fresh);
    if (rc == RTNORM) TakeHostSet(fresh);
    return rc;
}

// ---------------------------------------------------------------- results

void SelectionSet::HighlightEntities() {
    for (const AcDbObjectId& id : m_ids) {
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) continue;
        ent->highlight(kNullSubent, false);
        ent->close();
    }
}

AcDbObjectId SelectionSet::GetClosestEntity(const AcGePoint3d& point, AcDbObjectIdArray* sorted) {
    if (sorted) sorted->removeAll();
    if (m_ids.length() == 1) {
        if (sorted) sorted->append(m_ids[0]);
        return m_ids[0];
    }
    // Measured across the view, as the pick box caught them: in a UCS
    // standing steep or edge-on to the view, distances along its normal are
    // not what the user sees at the cursor.
    const AcGeVector3d look = CvViewDirection();
    // Distances with the place in the selection: sorted by both, equal
    // distances keep the selection order, as inserting one by one would.
    std::vector<std::pair<PickRanks::Rank, int>> measured;
    if (sorted) measured.reserve(static_cast<size_t>(m_ids.length()));
    const PickRanks ranks(m_pickFactor);
    AcDbObjectId best;
    PickRanks::Rank bestRank;
    for (int i = 0; i < m_ids.length(); ++i) {
        const AcDbObjectId id = m_ids[i];
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) continue;
        // Measured on what the entity draws: a dimension or text spanning
        // over the point is not nearer than the line drawn under it.
        PickRanks::Rank rank;
        const bool found = ranks.Measure(ent, point, look, rank);
        ent->close();
        if (!found) continue;
        if (sorted) measured.emplace_back(rank, i);
        if (best.isNull() || ranks.Nearer(rank, bestRank)) {
            bestRank = rank;
            best = id;
        }
    }
    if (!sorted) return best;
    std::stable_sort(measured.begin(), measured.end(),
                     [](const auto& a, const auto& b) { return a.first.view < b.first.view; });
    // The one the pick takes leads.
    auto lead = std::find_if(measured.begin(), measured.end(),
                             [&](const auto& m) { return m_ids[m.second] == best; });
    if (lead != measured.end()) std::rotate(measured.begin(), lead, std::next(lead));
    sorted->setPhysicalLength(static_cast<int>(measured.size()));
    for (const auto& [rank, at] : measured)
        sorted->append(m_ids[at]);
    return sorted->isEmpty() ? AcDbObjectId() : (*sorted)[0];
}

AcDbObjectId SelectionSet::GetClosestEntity(const AcGePoint3d& pickPoint, const AcGePoint3d& throughPoint) {
    if (m_ids.length() == 1) return m_ids[0];
    if (m_ids.isEmpty()) return AcDbObjectId();
    AcadDb* adb = TheAcadDb();
    const AcGeVector3d normal = adb->GetUcsNormal();
    const AcGePlane throughPlane(throughPoint, normal);
    auto passesThrough = [&](const AcGePoint3d& p) {
        return adb->GetOrthoProjectPoint(p, throughPlane).isEqualTo(throughPoint, AcGeContext::gTol);
    };
    // First pass: the entities through the second point, or with their
    // centre there. A curve is a candidate only by a point it really has
    // there, wherever the second point lies.
    std::vector<AcDbObjectId> candidates;
    for (const AcDbObjectId& id : m_ids) {
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) continue;
        AcGePoint3d reference;
        bool through = false;
        if (ClosestPointOf(ent, throughPoint, normal, reference)) {
            through = passesThrough(reference);
            AcGePoint3d centre;
            if (!through && AcDbCurve::cast(ent) && CentreOf(ent, centre)) through = passesThrough(centre);
        }
        ent->close();
        if (through) candidates.push_back(id);
    }
    // Second pass: the candidate nearest to the pick point, seen along the
    // view as the user points; hatches are not measured.
    const AcGeVector3d look = CvViewDirection();
    const PickRanks ranks(m_pickFactor);
    AcDbObjectId best;
    PickRanks::Rank bestRank;
    bool hatchSeen = false;
    for (const AcDbObjectId& id : candidates) {
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) continue;
        if (AcDbHatch::cast(ent)) {
            hatchSeen = true;
            ent->close();
            continue;
        }
        PickRanks::Rank rank;
        const bool found = ranks.Measure(ent, pickPoint, look, rank);
        ent->close();
        if (!found) continue;
        if (best.isNull() || ranks.Nearer(rank, bestRank)) {
            bestRank = rank;
            best = id;
        }
    }
    // Through a hatch the point should be a characteristic point of the
    // entity found; the user is told when it is not.
    if (hatchSeen && !best.isNull()) {
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, best, AcDb::kForRead) == Acad::eOk) {
            CorvaneEntityProtocols* proto = CvEntityProtocolsOf(ent);
            const bool alert = proto && proto->GetDefPointKind(ent, throughPoint) == kCvDefWhole;
            ent->close();
            if (alert) acedAlert(CvMessageText(kMsgNoDefPoint).c_str());
        }
    }
    return best;
}
