// CVTESTJIG: runs one construction jig from the command line. The chart
// gives the jig the record its commands give it: one entity pick per
// entity the jig needs (each keeps its pick point), one plain jig point per
// further point, then the jig's own state with the getter its commands use
// and the action that prints the record. For the dimension jigs the points
// come from the dimension point getter (one id per point, null when nothing
// was snapped) and the picks keep no point. An accepted preview stays in the
// drawing as the jig left it; a cancelled one is withdrawn by the jig.
#include <cwchar>

#include "engine/core/AcApdrafterDocManagerReactor.h"
#include "engine/input/ActionSelEntity.h"
#include "engine/core/ChartAction.h"
#include "engine/core/CommandDispatcher.h"
#include "EngineTestPlugin.h"
#include "engine/input/GetJigPoint.h"
#include "engine/input/GetPoint.h"
#include "common/ISList.h"
#include "engine/core/InputData.h"
#include "engine/input/JigCurves.h"
#include "engine/input/JigDims.h"
#include "engine/input/JigEntity.h"
#include "engine/input/JigLineEntities.h"
#include "engine/input/JigLines.h"
#include "engine/input/JigMarkers.h"
#include "engine/input/JigMoveDims.h"
#include "engine/input/Sampler.h"
#include "ed/AcEdCommandStack.h"
#include "ed/aced.h"

namespace enginetest {
namespace {

constexpr const wchar_t* kJigNamePrompt = L"\nJig: ";
constexpr const wchar_t* kPickPrompt = L"\nTestobjekt: ";
constexpr const wchar_t* kPointPrompt = L"Testpunkt: ";
constexpr const wchar_t* kJigPrompt = L"Jigpunkt: ";

// The getter of the jig's own state, as its commands' charts name it.
enum class JigGetter { Point, PointTM, CirclePoint, EllipsePoint, TrimPoint, DimPoint };

// One row per jig class: how to make it, its getter, the entities picked
// before it (each with its pick point), the points given before it besides
// those pick points, whether its record is a trim record and whether it is
// a dimension jig.
struct JigRow {
    const wchar_t* name;
    JigEntity* (*make)();
    JigGetter getter;
    int entities;
    int points;
    bool trimRecord;
    bool dimension = false;
};

template <class Jig> JigEntity* Make() {
    return new Jig;
}

const JigRow kJigs[] = {
    {L"JigLine", Make<JigLine>, JigGetter::PointTM, 0, 1, false},
    {L"JigXLine", Make<JigXLine>, JigGetter::PointTM, 0, 1, false},
    // The apex is typed here; the bisector chart's second pick computes it.
    {L"JigBisector", Make<JigBisector>, JigGetter::PointTM, 2, 1, false},
    {L"JigCenterAxis", Make<JigCenterAxis>, JigGetter::PointTM, 1, 0, false},
    {L"JigPerpendicular", Make<JigPerpendicular>, JigGetter::PointTM, 1, 0, false},
    {L"JigTangent", Make<JigTangent>, JigGetter::PointTM, 1, 0, false},
    {L"JigLineEntities", Make<JigLineEntities>, JigGetter::Point, 0, 1, false},
    {L"JigRect", Make<JigRect>, JigGetter::Point, 0, 1, false},
    {L"JigPolygon", Make<JigPolygon>, JigGetter::CirclePoint, 0, 1, false},
    {L"JigCoord", Make<JigCoord>, JigGetter::Point, 0, 1, false},
    {L"JigPosNr", Make<JigPosNr>, JigGetter::Point, 0, 1, false},
    {L"JigTrim", Make<JigTrim>, JigGetter::TrimPoint, 1, 0, true},
    {L"JigCircle", Make<JigCircle>, JigGetter::CirclePoint, 0, 1, false},
    {L"JigCircle3P", Make<JigCircle3P>, JigGetter::Point, 0, 2, false},
    {L"JigArc", Make<JigArc>, JigGetter::PointTM, 0, 2, false},
    {L"JigArc3P", Make<JigArc3P>, JigGetter::PointTM, 0, 2, false},
    {L"JigEllipse", Make<JigEllipse>, JigGetter::EllipsePoint, 0, 2, false},
    {L"Jig2PointDim1", Make<Jig2PointDim1>, JigGetter::DimPoint, 0, 1, false, true},
    {L"Jig2PointDim2", Make<Jig2PointDim2>, JigGetter::Point, 0, 2, false, true},
    {L"JigContinueDim", Make<JigContinueDim>, JigGetter::Point, 0, 2, false, true},
    {L"JigNCDim", Make<JigNCDim>, JigGetter::Point, 0, 2, false, true},
    {L"JigOrdDim", Make<JigOrdDim>, JigGetter::Point, 0, 1, false, true},
    {L"JigEntityDim", Make<JigEntityDim>, JigGetter::Point, 1, 0, false, true},
    {L"Jig2LineAngDim", Make<Jig2LineAngDim>, JigGetter::Point, 2, 0, false, true},
    // Two lines, or (the second row) one arc.
    {L"Jig3PointAngDim", Make<Jig3PointAngDim>, JigGetter::Point, 2, 0, false, true},
    {L"Jig3PointAngDimArc", Make<Jig3PointAngDim>, JigGetter::Point, 1, 0, false, true},
    // A picked dimension, dragged: its dimension line or its text.
    {L"JigMoveDimLine", Make<JigMoveDimLine>, JigGetter::Point, 1, 0, false, true},
    {L"JigMoveDimText", Make<JigMoveDimText>, JigGetter::Point, 1, 0, false, true},
};

const JigRow* FindJig(const wchar_t* name) {
    for (const JigRow& row : kJigs)
        if (std::wcscmp(row.name, name) == 0) return &row;
    return nullptr;
}

GetPointBase* MakeGetter(JigGetter kind, JigEntity* jig) {
    switch (kind) {
    case JigGetter::PointTM:
        return new GetJigPointTM(jig, kJigPrompt);
    case JigGetter::CirclePoint:
        return new GetJigCirclePoint(jig, kJigPrompt);
    case JigGetter::EllipsePoint:
        return new GetJigEllipsePoint(jig, kJigPrompt);
    case JigGetter::TrimPoint:
        return new GetJigTrimPoint(jig, kJigPrompt);
    case JigGetter::DimPoint:
        return new GetJigDimPoint(jig, kJigPrompt);
    case JigGetter::Point:
        break;
    }
    return new GetJigPoint(jig, kJigPrompt);
}

ChartAction* MakeJigChart(const JigRow& row) {
    ISList states;
    for (int i = 0; i < row.entities; ++i)
        states.Append(new ChartState{new GetEntities(new Sampler(0), kPickPrompt),
                                     new ActionSelEntity(L"", 1, 0, 0, row.dimension ? 0 : 1)});
    for (int i = 0; i < row.points; ++i) {
        JigEntity* plain = new JigEntity(0, 0);
        GetPointBase* getter =
            row.dimension ? new GetJigDimPoint(plain, kPointPrompt) : new GetJigPoint(plain, kPointPrompt);
        states.Append(new ChartState{getter, new Action});
    }
    states.Append(new ChartState{MakeGetter(row.getter, row.make()), new TestRecordAction});
    InputData* record = row.trimRecord ? new InputDataTrim : new InputData;
    return new ChartAction(0, record, &states);
}

void TestJigCommand() {
    wchar_t name[133] = L"";
    if (acedGetString(0, kJigNamePrompt, name) != RTNORM) return;
    const JigRow* row = FindJig(name);
    if (!row) {
        acutPrintf(L"\nUnknown jig \"%ls\".\n", name);
        return;
    }
    AcApdrafterDocManagerReactor::Instance()->GetCurrentDispatcher()->RunChart(MakeJigChart(*row));
}

} // namespace

void RegisterJigTestCommand() {
    acedRegCmds->addCommand(L"CVENGINETEST", L"CVTESTJIG", L"CVTESTJIG", ACRX_CMD_MODAL, TestJigCommand);
}

} // namespace enginetest
