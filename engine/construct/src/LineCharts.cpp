// Lines, chains of lines and rectangles: the jig appends the lines, the
// actions give them their final points and finish them.
#include "engine/construct/ConstructCharts.h"

#include "engine/construct/ConstructSteps.h"
#include "engine/core/EngineUtilities.h"
#include "engine/core/InputData.h"
#include "engine/input/JigLineEntities.h"
#include "engine/input/JigLines.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbLine.h"
#include "ge/AcGeTol.h"

namespace {

// Completes the line of a two-point record: alert 10 and erase for
// coincident points, else the end point and the finishing steps.
void CompleteLine(InputData* input) {
    AcDbLine* line = nullptr;
    if (OpenDrawnForWrite(line, input->m_ids->first()) != Acad::eOk) return;
    const AcGePoint3d p0 = (*input->m_points)[0];
    const AcGePoint3d p1 = (*input->m_points)[1];
    if (p0.isEqualTo(p1, AcGeContext::gTol)) {
        construct::Alert(10);
        line->erase();
        line->close();
        return;
    }
    line->setEndPoint(p1);
    construct::FinishJigEntity(line);
}

} // namespace

int ActionLine::Perform(InputData* input) {
    if (input->m_points->length() == 2 && input->m_ids->length() == 1) CompleteLine(input);
    input->ResetAll();
    return kNextState;
}

int ActionPolyLine::Perform(InputData* input) {
    if (input->m_points->length() == 2 && input->m_ids->length() == 1) {
        CompleteLine(input);
        input->m_points->removeAt(0);
        input->ClearIds();
    } else {
        input->ResetAll();
    }
    return 1;
}

int ActionRect::Perform(InputData* input) {
    if (input->m_points->length() == 2 && input->m_ids->length() == 4) {
        const AcGePoint3d p0 = (*input->m_points)[0];
        // A first line that cannot be opened gives no plane; the UCS plane
        // stands in for it.
        const AcGeVector3d normal = construct::LineNormal(input->m_ids->first());
        const AcGePoint3d p2 = construct::Project((*input->m_points)[1], p0, normal);
        const AcGeVector3d d = p2 - p0;
        AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
        const AcGeVector3d x = db->ucsxdir();
        const AcGeVector3d y = db->ucsydir();
        const AcGePoint3d p1 = p0 + x * (x.dotProduct(d) / x.dotProduct(x));
        const AcGePoint3d p3 = p0 + y * (y.dotProduct(d) / y.dotProduct(y));
        const AcGePoint3d corners[4] = {p0, p1, p2, p3};
        // Corners on one UCS line make a flat rectangle: it is drawn as the
        // one line between them, without the sides of length 0 and the side
        // that would lie on it again. Coincident corners draw nothing.
        const bool flat = p1.isEqualTo(p0, AcGeContext::gTol) || p3.isEqualTo(p0, AcGeContext::gTol);
        const bool point = p2.isEqualTo(p0, AcGeContext::gTol);
        bool drawn = false;
        for (int i = 0; i < 4; ++i) {
            AcDbLine* line = nullptr;
            if (OpenDrawnForWrite(line, (*input->m_ids)[i]) != Acad::eOk) continue;
            const AcGePoint3d& from = corners[i];
            const AcGePoint3d& to = corners[(i + 1) % 4];
            if (flat && (drawn || from.isEqualTo(to, AcGeContext::gTol))) {
                line->erase();
                line->close();
                continue;
            }
            line->setStartPoint(from);
            line->setEndPoint(to);
            construct::FinishJigEntity(line);
            drawn = true;
        }
        if (point) construct::Alert(10);
    }
    input->ResetAll();
    return kNextState;
}

LineChart::LineChart()
    : ChartAction(
          1, new InputData,
          construct::States().Jig(new Action, nullptr, 0).JigTM(new ActionLine, new JigLine, 1).List()) {}

PolyLineChart::PolyLineChart()
    : ChartAction(
          1, new InputData,
          construct::States().Jig(new Action, nullptr, 0).JigTM(new ActionPolyLine, new JigLine, 1).List()) {}

RectChart::RectChart()
    : ChartAction(
          1, new InputData,
          construct::States().Jig(new Action, nullptr, 2).Jig(new ActionRect, new JigRect, 3).List()) {}
