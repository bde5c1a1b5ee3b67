// Breaking an entity where another crosses it, and dividing a curve into
// equal parts.
#include "engine/edit/EditCharts.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "EditSteps.h"
#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/CurvePieces.h"
#include "cvacaddb/GroupManager.h"
#include "cvacaddb/PiecePick.h"
#include "engine/core/AcApdrafterDocManagerReactor.h"
#include "engine/core/CommandDispatcher.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/EngineUtilities.h"
#include "engine/core/InputData.h"
#include "engine/input/Sampler.h"
#include "db/AcDbArc.h"
#include "db/AcDbCircle.h"
#include "db/AcDbCurve.h"
#include "db/AcDbEllipse.h"
#include "db/AcDbLine.h"
#include "db/AcDbPoint.h"
#include "ed/aced.h"
#include "ge/AcGeCurve3d.h"
#include "ge/AcGePlane.h"
#include "ge/AcGeTol.h"

namespace {

constexpr const wchar_t* kBreakFilter = L"LINE,POLYLINE,LWPOLYLINE,ARC,CIRCLE,ELLIPSE,SPLINE";
constexpr const wchar_t* kDivideFilter = L"LINE,ARC,CIRCLE,ELLIPSE";
constexpr double kBreakHalfPi = 1.5707963267948966;
// The most parts a curve is divided into.
constexpr int kMaxDivideParts = 32767;

void DeleteAll(AcDbVoidPtrArray& objects) {
    for (int i = 0; i < objects.length(); ++i)
        delete static_cast<AcRxObject*>(objects[i]);
    objects.setLogicalLength(0);
}

// A copy of the circle or arc with another radius; null for a radius of 0 or less.
AcDbCurve* WithRadius(const AcDbCurve* curve, double radius) {
    if (!(radius > 0.0)) return nullptr;
    AcRxObject* copy = curve->clone();
    if (auto* arc = AcDbArc::cast(copy)) {
        arc->setRadius(radius);
        return arc;
    }
    if (auto* circle = AcDbCircle::cast(copy)) {
        circle->setRadius(radius);
        return circle;
    }
    delete copy;
    return nullptr;
}

void CloseBoth(AcDbCurve* a, AcDbCurve* b) {
    a->close();
    b->close();
}

// The break is done or refused: the entity to break and its pick point
// leave the record, the cutting entity stays for the next pick.
int NextBreak(InputData* input) {
    if (!input->m_ids->isEmpty()) input->m_ids->removeLast();
    if (!input->m_points->isEmpty()) input->m_points->removeLast();
    return kStayState;
}

} // namespace

// ---------------------------------------------------------------- break

ActionBreakEnt::ActionBreakEnt() : ActionSelEntity(kBreakFilter, 0, 0, 0, 0) {}

ActionBreakEnt::~ActionBreakEnt() {
    DeleteOffsetCurves();
}

void ActionBreakEnt::DeleteOffsetCurves() {
    delete m_first;
    delete m_second;
    delete m_third;
    m_first = m_second = m_third = nullptr;
}

void ActionBreakEnt::OffsetLineCopies(const AcDbCurve* line, const AcGeVector3d& offset, AcDbCurve*& first,
                                      AcDbCurve*& second) {
    first = AcDbCurve::cast(line->clone());
    second = AcDbCurve::cast(line->clone());
    if (first) first->transformBy(AcGeMatrix3d::translation(offset));
    if (second) second->transformBy(AcGeMatrix3d::translation(-offset));
}

AcGePoint3d ActionBreakEnt::NearestPoint(const AcGePoint3dArray& points, const AcGePoint3d& to) {
    // Nearest as the view shows them, as the user points.
    AcGePoint3d best = to;
    PiecePick nearest(to);
    for (const AcGePoint3d& p : points)
        if (nearest.Offer(p)) best = p;
    return best;
}

bool ActionBreakEnt::BuildOffsetCurves(const AcDbCurve* cutter) {
    const double w = m_width;
    AcRxClass* cls = cutter->isA();
    if (cls == AcDbLine::desc()) {
        const auto* line = static_cast<const AcDbLine*>(cutter);
        AcGeVector3d v = line->startPoint() - line->endPoint();
        if (v.isZeroLength()) return false;
        v = v.normal() * w;
        // The gap's sides lie in the line's plane: that of its normal, or,
        // for a line that does not lie in that one (drawn in another UCS),
        // that of the current UCS.
        AcGeVector3d n = line->normal();
        if (!v.isPerpendicularTo(n) && v.isPerpendicularTo(edit::UcsNormal())) n = edit::UcsNormal();
        v.rotateBy(kBreakHalfPi, n);
        OffsetLineCopies(line, v, m_first, m_second);
        return m_first && m_second;
    }
    if (cls == AcDbCircle::desc() || cls == AcDbArc::desc()) {
        const double r = cls == AcDbCircle::desc() ? static_cast<const AcDbCircle*>(cutter)->radius()
                                                   : static_cast<const AcDbArc*>(cutter)->radius();
        m_first = WithRadius(cutter, r + w);
        // A radius not above the width has no inner side.
        if (r > w) m_second = WithRadius(cutter, r - w);
        return m_first != nullptr;
    }
    if (cls == AcDbEllipse::desc()) {
        AcDbVoidPtrArray outer;
        if (cutter->getOffsetCurves(w, outer) == Acad::eOk && outer.length() == 1) {
            m_first = AcDbCurve::cast(static_cast<AcRxObject*>(outer[0]));
            if (!m_first) delete static_cast<AcRxObject*>(outer[0]);
            outer.setLogicalLength(0);
        }
        DeleteAll(outer);
        AcDbVoidPtrArray inner;
        if (cutter->getOffsetCurves(-w, inner) == Acad::eOk && (inner.length() == 1 || inner.length() == 2)) {
            m_second = AcDbCurve::cast(static_cast<AcRxObject*>(inner[0]));
            if (!m_second) delete static_cast<AcRxObject*>(inner[0]);
            if (inner.length() == 2) {
                m_third = AcDbCurve::cast(static_cast<AcRxObject*>(inner[1]));
                if (!m_third) delete static_cast<AcRxObject*>(inner[1]);
            }
            inner.setLogicalLength(0);
        }
        DeleteAll(inner);
        return m_first || m_second;
    }
    return false;
}

int ActionBreakEnt::Perform(InputData* input) {
    CorvaneVars* vars = edit::Vars(AcDb::kForRead);
    const double width = vars ? vars->GetBreakWidth(true) : 0.0;
    const AcDbObjectId cutterId = input->m_ids->isEmpty() ? AcDbObjectId::kNull : input->m_ids->first();
    // Curves built for another width or another cutting entity are rebuilt.
    if (width != m_width || cutterId != m_cutter) {
        DeleteOffsetCurves();
        m_width = width;
        m_cutter = cutterId;
    }
    m_keepPickPoint = 1;
    const int picked = ActionSelEntity::Perform(input);
    if (picked == kStayState) {
        if (!input->m_points->isEmpty()) input->m_points->removeLast();
        return kStayState;
    }
    if (picked != kNextState) return picked;
    if (input->m_ids->length() != 2 || input->m_points->length() != 1) {
        input->ResetAll();
        return picked;
    }
    // A width that is no length breaks nothing.
    if (!std::isfinite(width) || width <= 0.0) return NextBreak(input);

    AcDbCurve* cutter = nullptr;
    if (acdbOpenObject(cutter, (*input->m_ids)[0], AcDb::kForRead) != Acad::eOk) {
        input->ResetAll();
        return kPreviousState;
    }
    AcDbCurve* target = nullptr;
    if (acdbOpenObject(target, (*input->m_ids)[1], AcDb::kForRead) != Acad::eOk) {
        cutter->close();
        input->ResetAll();
        return kPreviousState;
    }
    const AcGePoint3d pick = (*input->m_points)[0];
    if (!m_first && !m_second && !BuildOffsetCurves(cutter)) {
        DeleteOffsetCurves();
        CloseBoth(cutter, target);
        input->ResetAll();
        return kPreviousState;
    }

    // Crossings as the UCS plane shows them: the world's XY plane may stand
    // edge-on to curves drawn in a tilted UCS.
    const AcGePlane seen(AcGePoint3d::kOrigin, edit::UcsNormal());
    AcGePoint3dArray cuts;
    for (AcDbCurve* offset : {m_first, m_second, m_third})
        if (offset) offset->intersectWith(target, AcDb::kExtendThis, seen, cuts);
    if (cuts.isEmpty()) {
        CloseBoth(cutter, target);
        return NextBreak(input);
    }
    AcGePoint3dArray crossings;
    cutter->intersectWith(target, AcDb::kExtendThis, seen, crossings);
    AcGePoint3d gap = NearestPoint(crossings, pick);

    CorvaneEntityProtocols* proto = EngineProtocolsOf(target);
    AcDbVoidPtrArray pieces;
    if (proto) proto->SplitAtPoints(target, cuts, pieces);
    if (pieces.length() <= 1) {
        DeleteAll(pieces);
        CloseBoth(cutter, target);
        return NextBreak(input);
    }
    if (crossings.isEmpty()) {
        // No crossing: the piece that reaches into the gap zone nearest to
        // the pick point goes, cut where it comes closest to the cutter.
        CorvaneEntityProtocols* cutterProto = EngineProtocolsOf(cutter);
        std::unique_ptr<AcGeCurve3d> cutterCurve(cutterProto ? cutterProto->GetGeCurve(cutter) : nullptr);
        PiecePick nearest(pick);
        for (int i = 0; cutterCurve && i < pieces.length(); ++i) {
            auto* piece = AcDbCurve::cast(static_cast<AcRxObject*>(pieces[i]));
            CorvaneEntityProtocols* pieceProto = piece ? EngineProtocolsOf(piece) : nullptr;
            std::unique_ptr<AcGeCurve3d> curve(pieceProto ? pieceProto->GetGeCurve(piece) : nullptr);
            if (!curve) continue;
            if (!(curve->distanceTo(*cutterCurve) < width - AcGeContext::gTol.equalVector())) continue;
            if (nearest.Offer(piece)) {
                AcGePoint3d onCutter;
                gap = curve->closestPointTo(*cutterCurve, onCutter);
            }
        }
    }
    // A curve on a locked layer stays whole, and the user is told.
    if (proto && proto->TrimAtPoint(target, gap, pieces) == Acad::eOnLockedLayer)
        ReportLockedLayerUnchanged(1);
    DeleteAll(pieces);
    CloseBoth(cutter, target);
    return NextBreak(input);
}

BreakEntChart::BreakEntChart()
    : ChartAction(1, new InputData,
                  edit::States()
                      .Pick(new ActionSelEntity(kBreakFilter, 1, 0, 0, 0), 265)
                      .Pick(new ActionBreakEnt, 266)
                      .List()) {
    HighlightsPicks();
}

// ---------------------------------------------------------------- divide

ActionDivideEnt::ActionDivideEnt() : ActionSelEntity(kDivideFilter, 1, 0, 0, 0) {}

namespace {

// The stored number of parts; one that a drawing brings from outside the
// sensible range counts as 2.
int StoredParts() {
    CorvaneVars* vars = edit::Vars(AcDb::kForRead);
    const int parts = vars ? vars->GetDivideNumParts(true) : 2;
    return parts >= 2 && parts <= kMaxDivideParts ? parts : 2;
}

void MarkDivisionPoints(const AcGePoint3dArray& points) {
    AcadDb* adb = TheAcadDb();
    if (!adb) return;
    const AcDbObjectId layer = adb->GetConstructionLayer();
    const int color = TheConfigMgr()->GetPenColor(1);
    for (const AcGePoint3d& p : points) {
        auto* point = new AcDbPoint(p);
        point->setDatabaseDefaults();
        point->setLayer(layer);
        point->setColorIndex(static_cast<Adesk::UInt16>(color));
        if (CorvaneEntityProtocols* proto = EngineProtocolsOf(point)) proto->InitNewEntity(point);
        AcDbObjectId id;
        if (adb->AppendEntity(id, point, true) != Acad::eOk) delete point;
    }
}

// The parts of a curve that belongs to a group take its place there: the
// group keeps what the user put in it. The parts of any other curve become
// a new group below the actual group, which stays actual.
void GroupTheParts(AcDbObjectId record, AcDbObjectId curve) {
    GroupManager* groups = TheGroupMgr();
    if (!groups) return;
    const AcDbObjectId group = record.isNull() ? AcDbObjectId() : groups->GetGroupOfRecord(record);
    if (!group.isNull() && group != groups->GetRootGroupDictId()) {
        groups->AddNewEntitiesToGroup(record, curve);
        return;
    }
    if (groups->CreateNewGroup(L"CV_TEILE", nullptr, true) != Acad::eOk) return;
    groups->AddNewEntitiesToActualGroup(false);
    groups->SetGroupOrigin(AcDbObjectId::kNull, nullptr, nullptr);
    groups->SetGroupUp(false);
}

// Where the parts of a closed curve begin: a circle's at its point in the
// UCS's X direction from its centre, so that a circle drawn in a UCS is
// divided there as the same circle is in the world; any other curve's at
// its start parameter `s` (an ellipse's lie along its own axes).
double DivisionStart(const AcDbCurve* curve, double s, double e) {
    const auto* circle = AcDbCircle::cast(curve);
    if (!circle) return s;
    const AcGeVector3d normal = circle->normal();
    AcGeVector3d x = edit::UcsXDir();
    x -= normal * x.dotProduct(normal);
    if (x.isZeroLength()) return s;
    double at = s;
    if (circle->getParamAtPoint(circle->center() + x.normal() * circle->radius(), at) != Acad::eOk) return s;
    // The start itself within a hair: the start, exactly.
    const double hair = 1e-12 * std::max(1.0, e - s);
    return at - s <= hair || e - at <= hair ? s : at;
}

} // namespace

int ActionDivideEnt::Perform(InputData* input) {
    const int picked = ActionSelEntity::Perform(input);
    if (picked != kNextState || input->m_ids->length() != 1) {
        input->ResetAll();
        return picked;
    }
    // A curve on a locked layer stays whole: no parts of it are added, and
    // the user is told before being asked for their number. Division points
    // leave the curve as it is.
    CorvaneVars* vars = edit::Vars(AcDb::kForRead);
    const bool pointMode = vars && vars->GetDivideMode(true) != 0;
    if (!pointMode && CountOnLockedLayers(*input->m_ids) > 0) {
        AcDbEntity* picked0 = nullptr;
        if (acdbOpenObject(picked0, input->m_ids->first(), AcDb::kForRead) == Acad::eOk) {
            picked0->unhighlight();
            picked0->close();
        }
        ReportLockedLayerUnchanged(1);
        input->ResetAll();
        return picked;
    }
    int parts = StoredParts();
    const std::wstring prompt = edit::Format(L"\n%ls <%d>: ", DrafterText(194).c_str(), parts);
    int typed = 0;
    if (AskIntInRange(prompt.c_str(), 2, kMaxDivideParts, &typed) == RTNORM) {
        parts = typed;
        if (CorvaneVars* written = edit::Vars(AcDb::kForWrite)) written->SetDivideNumParts(parts, true);
    }

    AcDbCurve* curve = nullptr;
    if (acdbOpenObject(curve, input->m_ids->first(), AcDb::kForRead) != Acad::eOk) {
        input->ResetAll();
        return picked;
    }
    double s = 0.0, e = 0.0;
    AcDbVoidPtrArray pieces;
    bool split = false;
    if (curve->getStartParam(s) == Acad::eOk && curve->getEndParam(e) == Acad::eOk) {
        AcGeDoubleArray params;
        const bool closed = curve->isClosed();
        const double from = closed ? DivisionStart(curve, s, e) : s;
        for (int i = closed ? 0 : 1; i < parts; ++i) {
            double at = from + (e - s) / parts * i;
            if (at >= e) at -= e - s;
            params.append(at);
        }
        split = curve->getSplitCurves(params, pieces) == Acad::eOk;
        // The pieces come in the order of their parameters; a closed curve's
        // go round from the first division point, as the curve's own do.
        int before = 0;
        for (int i = 0; closed && i < params.length(); ++i)
            if (params[i] < from) ++before;
        if (split && before > 0 && before < pieces.length()) {
            AcDbVoidPtrArray turned;
            for (int i = 0; i < pieces.length(); ++i)
                turned.append(pieces[(i + before) % pieces.length()]);
            pieces = turned;
        }
    }
    if (split) {
        AcadDb* adb = TheAcadDb();
        GroupManager* groups = TheGroupMgr();
        AcGePoint3dArray division;
        AcDbObjectIdArray made;
        CorvaneEntityProtocols* curveProto = EngineProtocolsOf(curve);
        const AcDbObjectId record = curveProto ? curveProto->GetEntityGroup(curve) : AcDbObjectId();
        bool first = true;
        for (int i = 0; i < pieces.length(); ++i) {
            auto* object = static_cast<AcRxObject*>(pieces[i]);
            auto* piece = AcDbCurve::cast(object);
            if (!piece) {
                delete object;
                continue;
            }
            AcGePoint3d p;
            if (first && piece->getStartPoint(p) == Acad::eOk) division.append(p);
            first = false;
            if (piece->getEndPoint(p) == Acad::eOk) division.append(p);
            if (pointMode) {
                delete piece;
                continue;
            }
            if (CorvaneEntityProtocols* proto = EngineProtocolsOf(piece)) {
                proto->RemoveAllPersistentReactors(piece);
                proto->AdjustLinetypeScale(piece);
            }
            // A part keeps the curve's scale and the rest of its data.
            CvKeepEntityData(curve, piece);
            AcDbObjectId id;
            if (!adb || adb->AppendEntity(id, piece, true) != Acad::eOk) {
                delete piece;
                continue;
            }
            made.append(id);
            if (groups) groups->AddToNewEntities(id);
        }
        pieces.setLogicalLength(0);
        // A closed curve ends where it starts: that point once.
        if (division.length() >= 2 && division.first().isEqualTo(division.last(), AcGeContext::gTol))
            division.removeLast();
        if (pointMode) {
            MarkDivisionPoints(division);
            curve->unhighlight();
        } else {
            input->m_points->append(division);
            AcApdrafterDocManagerReactor* docs = AcApdrafterDocManagerReactor::Instance();
            CommandDispatcher* dispatcher = docs ? docs->GetCurrentDispatcher() : nullptr;
            if (Sampler* sampler = dispatcher ? dispatcher->GetActiveSampler() : nullptr)
                sampler->DrawPointMarkers(true);
            GroupTheParts(record, curve->objectId());
            CvPassDimLinks(curve, made);
            if (curve->upgradeOpen() == Acad::eOk && adb) adb->EraseEntity(curve, true);
        }
    }
    curve->close();
    input->ResetAll();
    return picked;
}

DivideEntChart::DivideEntChart()
    : ChartAction(1, new InputData, edit::States().Pick(new ActionDivideEnt, 193).List()) {}
