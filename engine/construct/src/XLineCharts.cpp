// Construction lines through two points, and the stretch of a picked
// construction line between its neighbouring crossings turned into a line.
#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/SelectionSet.h"
#include "engine/construct/ConstructCharts.h"
#include "engine/construct/ConstructSteps.h"
#include "engine/core/EngineUtilities.h"
#include "engine/core/InputData.h"
#include "engine/input/JigLines.h"
#include "db/AcDbLine.h"
#include "db/AcDbXline.h"
#include "db/resbuf.h"
#include "ed/aced.h"
#include "ge/AcGeTol.h"

// Works only on a record with exactly two points and one id whose construction line opens for
// write; otherwise no entity is touched. The record is emptied on every path, so nothing left over
// reaches the next round.
int ActionXLine::Perform(InputData* input) {
    AcDbXline* xline = nullptr;
    if (input->m_points->length() == 2 && input->m_ids->length() == 1 &&
        OpenDrawnForWrite(xline, input->m_ids->first()) == Acad::eOk) {
        const AcGePoint3d p0 = (*input->m_points)[0];
        const AcGePoint3d p1 = (*input->m_points)[1];
        // Points equal within the tolerance give a zero vector, which has no direction to set, so
        // the line is erased instead of registered.
        if (p0.isEqualTo(p1, AcGeContext::gTol)) {
            construct::Alert(10);
            xline->erase();
        } else {
            xline->setUnitDir(p1 - p0);
            if (CorvaneEntityProtocols* proto = EngineProtocolsOf(xline)) proto->InitNewEntity(xline);
            TheAcadDb()->RegisterCreatedEntity(xline);
        }
        xline->close();
    }
    input->ResetAll();
    return kNextState;
}

ActionLineFromXLine::ActionLineFromXLine() : ActionSelEntity(L"XLINE", 0, 0, 0, 0) {}

// Lets the base class do the pick, gathers the crossings of the picked construction line with the
// others, then joins the two that enclose the pick. When no line results, the base result is still
// returned.
int ActionLineFromXLine::Perform(InputData* input) {
    m_keepPickPoint = 1;
    const int r = ActionSelEntity::Perform(input);
    AcDbXline* picked = nullptr;
    if (r == kNextState && input->m_ids->length() == 1 && input->m_points->length() == 1 &&
        acdbOpenObject(picked, input->m_ids->first(), AcDb::kForRead) == Acad::eOk) {
        AcGePoint3d c;
        // A pick can lie slightly off the entity, so distances and directions below start from its
        // projection onto the construction line.
        picked->getClosestPointTo(input->m_points->first(), c, false);

        AcGePoint3dArray crossings;
        {
            SelectionSet selection;
            selection.SetGroupSelectAll(TheCorvaneVars(AcDb::kForRead)->GetGroupSelectAll(true));
            selection.SetEntityFilter(L"XLINE");
            selection.SelectByFilterOnly();
            for (const AcDbObjectId& id : *selection.GetEntities()) {
                if (id == input->m_ids->first()) continue;
                AcDbXline* other = nullptr;
                if (acdbOpenObject(other, id, AcDb::kForRead) != Acad::eOk) continue;
                // intersectWith appends, so the crossings with all the other lines collect in one
                // array, unsorted along the picked line.
                picked->intersectWith(other, AcDb::kOnBothOperands, crossings);
                other->close();
            }
        }
        picked->close();

        if (crossings.length() >= 2) {
            const double tol = AcGeContext::gTol.equalPoint();
            // A: the crossing nearest the pick; of equal distances the first.
            AcGePoint3d a = crossings[0];
            for (const AcGePoint3d& q : crossings)
                if (q.distanceTo(c) < a.distanceTo(c)) a = q;
            const AcGeVector3d d = a - c;
            // B: the crossing nearest A on the pick's side of it.
            bool found = false;
            AcGePoint3d b;
            for (const AcGePoint3d& q : crossings) {
                // Skips A itself, other crossings that coincide with it, and those beyond A as
                // seen from the pick. With crossings at 0, 3 and 10 along the line and the pick at
                // 4, A is 3 and d points towards 0; 0 is skipped and 10 becomes B.
                if (q.distanceTo(a) <= tol || (q - a).isCodirectionalTo(d)) continue;
                if (!found || q.distanceTo(a) < b.distanceTo(a)) {
                    b = q;
                    found = true;
                }
            }
            // Stays false for a pick outside the outermost crossing: with crossings at 0 and 3 and
            // the pick at 5, A is 3 and 0 lies beyond it.
            if (found) {
                auto* line = new AcDbLine(a, b);
                line->setDatabaseDefaults();
                if (CorvaneEntityProtocols* proto = EngineProtocolsOf(line)) proto->InitNewEntity(line);
                AcDbObjectId id;
                // A line the database did not take still belongs to this code.
                if (TheAcadDb()->AppendEntity(id, line, true) != Acad::eOk) delete line;
            }
        }
    }
    input->ResetAll();
    return r;
}

// The first state's plain Action only gathers input; the construction line is finished in the
// second state, once both points are in the record.
XLineChart::XLineChart()
    : ChartAction(1, new InputData,
                  construct::States()
                      .Jig(new Action, nullptr, 167)
                      .JigTM(new ActionXLine, new JigXLine, 168)
                      .List()) {}

LineFromXLineChart::LineFromXLineChart()
    : ChartAction(1, new InputData, construct::States().Pick(new ActionLineFromXLine, 169).List()) {
    // Runs while the chart is being built, so the work list is cleared before the first prompt.
    TheAcadDb()->ClearWorkList(false);
    acedCommandS(RTSTR, L"_redraw", RTNONE);
}
