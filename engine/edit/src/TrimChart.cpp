// Trimming: the end of an open line, arc or elliptical arc nearer to the
// pick point follows the cursor and is fixed at the accepted point or at a
// typed length; an arc whose ends meet becomes a circle.
#include "engine/edit/EditCharts.h"

#include <cmath>

#include "EditSteps.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/EngineUtilities.h"
#include "engine/core/InputData.h"
#include "db/AcDbArc.h"
#include "db/AcDbCircle.h"
#include "db/AcDbCurve.h"
#include "db/AcDbLine.h"
#include "ed/aced.h"
#include "ge/AcGeTol.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

// An arc whose end has reached its start: the angles meet, also across 2pi.
bool EndsMeet(const AcDbArc* arc) {
    const double tol = AcGeContext::gTol.equalPoint();
    const double d = std::fabs(arc->endAngle() - arc->startAngle());
    return d < tol || std::fabs(d - kTwoPi) < tol;
}

// The arc gives its place in the drawing (handle, layer, extended data) to
// a circle; the arc's links to dimensions go. The curve to close after.
AcDbCurve* CloseArc(AcDbArc* arc) {
    auto* circle = new AcDbCircle(arc->center(), arc->normal(), arc->radius());
    circle->setPropertiesFrom(arc);
    if (arc->handOverTo(circle, true, true) != Acad::eObjectToBeDeleted) {
        delete circle;
        return arc;
    }
    delete arc;
    if (CorvaneEntityProtocols* proto = EngineProtocolsOf(circle)) proto->EraseEntDimReactors(circle);
    return circle;
}

} // namespace

ActionSelTrimEntity::ActionSelTrimEntity() : ActionSelEntity(L"LINE,ARC,ELLIPSE", 0, 0, 0, 0) {}

int ActionSelTrimEntity::Perform(InputData* input) {
    // The pick point stays for the jig: it tells which end follows.
    m_keepPickPoint = 1;
    const int picked = ActionSelEntity::Perform(input);
    if (picked == kNextState && input->m_ids->length() == 1) {
        AcDbCurve* curve = nullptr;
        if (acdbOpenObject(curve, input->m_ids->first(), AcDb::kForRead) != Acad::eOk) return kNextState;
        const bool closed = curve->isClosed();
        const bool locked = IsOnLockedLayer(curve);
        curve->close();
        if (locked) {
            // Left alone, and the user is told; the next pick is asked.
            ReportLockedLayerEntities(1);
            input->ResetAll();
            return kStayState;
        }
        if (!closed) return kNextState;
        // A full ellipse has no end to trim.
        input->ResetAll();
        return kStayState;
    }
    input->ResetAll();
    return picked;
}

int ActionTrim::Perform(InputData* input) {
    auto* record = dynamic_cast<InputDataTrim*>(input);
    AcDbCurve* curve = nullptr;
    if (record && input->m_points->length() == 2 && !input->m_ids->isEmpty() &&
        acdbOpenObject(curve, input->m_ids->first(), AcDb::kForWrite) == Acad::eOk) {
        const bool atStart = record->m_trimAtStart != 0;
        AcGePoint3d point = input->m_points->last();
        // A typed length is measured on the curve as it was before the drag.
        if ((input->m_option == 'a' || input->m_option == 'r') && record->m_entityCopy) {
            if (CorvaneEntityProtocols* copy = EngineProtocolsOf(record->m_entityCopy))
                copy->GetLengthenPoint(record->m_entityCopy, atStart, static_cast<wchar_t>(input->m_option),
                                       input->m_optionValue, point);
        }
        if (CorvaneEntityProtocols* proto = EngineProtocolsOf(curve)) {
            proto->ExtendToPoint(curve, atStart, point);
            proto->AdjustLinetypeScale(curve);
        }
        if (auto* arc = AcDbArc::cast(curve); arc && EndsMeet(arc)) curve = CloseArc(arc);
        // An end brought onto the other leaves a line of no length, which
        // goes, as a line drawn so does, and the user is told. A point typed
        // with six decimals meets the other end within their rounding.
        AcGeTol typed;
        typed.setEqualPoint(1e-6);
        if (auto* line = AcDbLine::cast(curve);
            line && line->startPoint().isEqualTo(line->endPoint(), typed)) {
            acedAlert(edit::Prompt(10));
            line->erase();
        }
        curve->close();
    }
    input->ResetAll();
    return kNextState;
}

TrimChart::TrimChart()
    : ChartAction(1, new InputDataTrim,
                  edit::States().Pick(new ActionSelTrimEntity, 119).Trim(new ActionTrim, 120).List()) {}
