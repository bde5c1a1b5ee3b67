// A test module beside drafter24: CVTESTCHART hands the current document's
// dispatcher a repeating chart of two point states, so that scripts drive the
// chart machine, the remembered chart and "cv last" from the command line;
// CVTESTINPUT runs one state of any getter with any sampler on a record
// filled as a service fills it; CVTESTJIG runs one jig on the record its
// chart gives it (JigTestCommand.cpp); CVTESTREPEAT stores a repeat transform and
// the select mode, as the transform commands and the settings service do;
// CVTESTSYMBOL hands picked entities and a base point to the symbol
// placement, as the symbol insertions do;
// CVTESTDIMOVR runs the dimension override chart as the work-list service
// runs it; CVTESTEQUI runs an equidistant chart on a selection made the
// work list, as the work-list service runs it; CVTESTLISTCHART runs one of
// the single-entity charts the work-list service builds, as it builds them;
// CVTESTGROUPCHART runs one of the group charts that services build (a group
// block, a block to groups, an origin for a picked group, balloons) as they
// build it; CVTESTREQID queues a request with an object id as the group
// editor writes it (the top group, its block reference or the entity at a
// point).
#include <cstdio>
#include <cwchar>
#include <string>

#include "cvacaddb/AcadDb.h"
#include "ed/AcApDocManager.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/GroupManager.h"
#include "engine/construct/ConstructCharts.h"
#include "engine/core/AcApdrafterDocManagerReactor.h"
#include "engine/core/ChartAction.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/SelectionSet.h"
#include "engine/core/CommandDispatcher.h"
#include "EngineTestPlugin.h"
#include "engine/input/GetLogicalPoint.h"
#include "engine/input/GetPoint.h"
#include "engine/core/GetPointBase.h"
#include "common/ISList.h"
#include "engine/core/InputData.h"
#include "engine/direct/ChartHooks.h"
#include "engine/dimension/DimensionCharts.h"
#include "engine/edit/EntityCharts.h"
#include "engine/groups/GroupCharts.h"
#include "engine/input/Sampler.h"
#include "ed/AcEdCommandStack.h"
#include "ed/AcRxApp.h"
#include "ed/aced.h"

namespace {

// Asks for one point and appends it to the record in world coordinates.
class TestPointGetter : public GetPointBase {
public:
    explicit TestPointGetter(const wchar_t* prompt) : m_prompt(prompt) {}
    void Begin() override {}
    void End() override {}
    int Acquire(InputData* input) override {
        ads_point picked = {0, 0, 0};
        const int rc = acedGetPoint(nullptr, m_prompt, picked);
        if (rc == RTCAN) return kCancelled;
        if (rc != RTNORM) return kInputError;
        ads_point world = {0, 0, 0};
        acdbUcs2Wcs(picked, world, false);
        input->m_points->append(AcGePoint3d(world[0], world[1], world[2]));
        return kAccepted;
    }

private:
    const wchar_t* m_prompt;
};

// Prints the record's points, then empties it.
class TestReportAction : public Action {
public:
    int Perform(InputData* input) override {
        std::wstring line = L"\nTESTREC points=";
        bool first = true;
        for (const AcGePoint3d& p : *input->m_points) {
            wchar_t buf[128];
            std::swprintf(buf, 128, L"%ls%g,%g,%g", first ? L"" : L" ", p.x, p.y, p.z);
            line += buf;
            first = false;
        }
        line += L"\n";
        acutPrintf(L"%ls", line.c_str());
        input->ResetAll();
        return kNextState;
    }
};

ChartAction* MakeTestChart() {
    ISList states;
    states.Append(new ChartState{new TestPointGetter(L"\nTestpunkt 0: "), new Action});
    states.Append(new ChartState{new TestPointGetter(L"\nTestpunkt 1: "), new TestReportAction});
    return new ChartAction(1, new InputData, &states);
}

void TestChartCommand() {
    AcApdrafterDocManagerReactor::Instance()->GetCurrentDispatcher()->RunChart(MakeTestChart());
}

// --- CVTESTINPUT ------------------------------------------------------------

constexpr const wchar_t* kTestInputPrompt = L"\nTestpunkt: ";

// The getters CVTESTINPUT knows, by class name: one row per class.
struct GetterRow {
    const wchar_t* name;
    GetPointBase* (*make)(Sampler* sampler, const wchar_t* prompt);
};
const GetterRow kGetters[] = {
    {L"GetPoint", [](Sampler* s, const wchar_t* p) -> GetPointBase* { return new GetPoint(s, p); }},
    {L"GetEntities", [](Sampler* s, const wchar_t* p) -> GetPointBase* { return new GetEntities(s, p); }},
    {L"GetLogicalPoint",
     [](Sampler* s, const wchar_t* p) -> GetPointBase* { return new GetLogicalPoint(s, p); }},
    {L"GetLogicalPointTM",
     [](Sampler* s, const wchar_t* p) -> GetPointBase* { return new GetLogicalPointTM(s, p); }},
    {L"GetPointDrag", [](Sampler* s, const wchar_t* p) -> GetPointBase* { return new GetPointDrag(s, p); }},
    {L"GetPointDragRot",
     [](Sampler* s, const wchar_t* p) -> GetPointBase* { return new GetPointDragRot(s, p); }},
    {L"GetCirclePoint",
     [](Sampler* s, const wchar_t* p) -> GetPointBase* { return new GetCirclePoint(s, p); }},
    {L"GetEllipsePoint",
     [](Sampler* s, const wchar_t* p) -> GetPointBase* { return new GetEllipsePoint(s, p); }},
    {L"GetDimPoint", [](Sampler* s, const wchar_t* p) -> GetPointBase* { return new GetDimPoint(s, p); }},
    {L"GetTrimPoint", [](Sampler* s, const wchar_t* p) -> GetPointBase* { return new GetTrimPoint(s, p); }},
};

struct SamplerRow {
    const wchar_t* name;
    Sampler* (*make)();
};
const SamplerRow kSamplers[] = {
    {L"Sampler", []() -> Sampler* { return new Sampler(0); }},
    {L"SamplerMoveEntities", []() -> Sampler* { return new SamplerMoveEntities; }},
    {L"SamplerMoveRotEntities", []() -> Sampler* { return new SamplerMoveRotEntities; }},
    {L"SamplerMoveRotSym", []() -> Sampler* { return new SamplerMoveRotSym; }},
    {L"SamplerMoveSym", []() -> Sampler* { return new SamplerMoveSym; }},
    {L"SamplerRotateEntities", []() -> Sampler* { return new SamplerRotateEntities; }},
    {L"SamplerSelectPoly", []() -> Sampler* { return new SamplerSelectPoly; }},
    {L"SamplerSelectRect", []() -> Sampler* { return new SamplerSelectRect; }},
    {L"SamplerSimpleLine", []() -> Sampler* { return new SamplerSimpleLine; }},
    {L"SamplerTrim", []() -> Sampler* { return new SamplerTrim; }},
};

template <class Row, std::size_t N> const Row* FindRow(const Row (&rows)[N], const wchar_t* name) {
    for (const Row& row : rows)
        if (std::wcscmp(row.name, name) == 0) return &row;
    return nullptr;
}

using enginetest::TestRecordAction;

void TestInputCommand() {
    wchar_t name[64] = L"";
    if (acedGetString(0, L"\nGetter: ", name) != RTNORM) return;
    const GetterRow* getter = FindRow(kGetters, name);
    if (!getter) {
        acutPrintf(L"\nUnknown getter \"%ls\".\n", name);
        return;
    }
    if (acedGetString(0, L"\nSampler: ", name) != RTNORM) return;
    const SamplerRow* sampler = FindRow(kSamplers, name);
    if (!sampler) {
        acutPrintf(L"\nUnknown sampler \"%ls\".\n", name);
        return;
    }
    // The selection and the base point: Enter gives none.
    ads_name ss = {0, 0};
    const int selected = acedSSGet(nullptr, nullptr, nullptr, nullptr, ss);
    if (selected == RTCAN) return;
    ads_point base = {0, 0, 0};
    const int based = acedGetPoint(nullptr, L"\nBasispunkt: ", base);
    if (based == RTCAN) {
        if (selected == RTNORM) acedSSFree(ss);
        return;
    }

    InputData* record = std::wcscmp(name, L"SamplerTrim") == 0 ? new InputDataTrim : new InputData;
    if (selected == RTNORM) {
        Adesk::Int32 length = 0;
        acedSSLength(ss, &length);
        for (Adesk::Int32 i = 0; i < length; ++i) {
            ads_name ent = {0, 0};
            AcDbObjectId id;
            if (acedSSName(ss, i, ent) == RTNORM && acdbGetObjectId(id, ent) == Acad::eOk)
                record->m_ids->append(id);
        }
        acedSSFree(ss);
    }
    if (based == RTNORM) {
        resbuf last{};
        last.restype = RT3DPOINT;
        last.resval.rpoint[0] = base[0];
        last.resval.rpoint[1] = base[1];
        last.resval.rpoint[2] = base[2];
        acedSetVar(L"LASTPOINT", &last);
        ads_point world = {0, 0, 0};
        acdbUcs2Wcs(base, world, false);
        record->m_points->append(AcGePoint3d(world[0], world[1], world[2]));
    }
    Sampler* made = sampler->make();
    ISList states;
    states.Append(new ChartState{getter->make(made, kTestInputPrompt), new TestRecordAction});
    AcApdrafterDocManagerReactor::Instance()->GetCurrentDispatcher()->RunChart(
        new ChartAction(0, record, &states));
}

// --- CVTESTREPEAT -----------------------------------------------------------
// Step displacement, copy flag, signed count, then the select mode.
void TestRepeatCommand() {
    ads_point step = {0, 0, 0};
    int copy = 0, count = 1, selectMode = 1;
    if (acedGetPoint(nullptr, L"\nSchritt: ", step) != RTNORM) return;
    if (acedGetInt(L"\nKopieren (0/1): ", &copy) != RTNORM) return;
    if (acedGetInt(L"\nAnzahl: ", &count) != RTNORM) return;
    if (acedGetInt(L"\nSelectMode: ", &selectMode) != RTNORM) return;
    CorvaneVars* vars = TheCorvaneVars(AcDb::kForWrite);
    if (!vars) return;
    vars->SetRepeatTransform(AcGeMatrix3d::translation(AcGeVector3d(step[0], step[1], step[2])),
                             static_cast<Adesk::Int16>(copy), count, true);
    vars = TheCorvaneVars(AcDb::kForWrite);
    if (vars) vars->SetSelectMode(static_cast<Adesk::Int16>(selectMode), true);
}

// --- CVTESTSYMBOL -----------------------------------------------------------
// The entities, then the base point at which they lie.
void TestSymbolCommand() {
    AcDbObjectIdArray ids;
    {
        SelectionSet selection;
        const int rc = selection.SelectByUser(1, L"\nSymbolelemente");
        if (rc != RTNORM) return;
        ids = *selection.GetEntities();
    }
    ads_point base = {0, 0, 0};
    if (ids.isEmpty() || acedGetPoint(nullptr, L"\nBasispunkt: ", base) != RTNORM) return;
    ads_point world = {0, 0, 0};
    acdbUcs2Wcs(base, world, false);
    auto* record = new InputDataSymbol(0);
    record->m_ids->append(ids);
    record->m_points->append(AcGePoint3d(world[0], world[1], world[2]));
    // Built as the inserting services build it, through the frame's builder.
    ChartAction* chart = NewSymbolChart(record);
    if (!chart) {
        delete record;
        acutPrintf(L"\nkeine Symbolplatzierung\n");
        return;
    }
    AcApdrafterDocManagerReactor::Instance()->GetCurrentDispatcher()->RunChart(chart);
}

// --- CVTESTDIMOVR -----------------------------------------------------------
// What the work-list service does when it runs the chart itself: no
// pick-first set, the chart built without arguments and run like its own.
void TestDimOverrideCommand() {
    acedSSSetFirst(nullptr, nullptr);
    AcApdrafterDocManagerReactor::Instance()->GetCurrentDispatcher()->RunChart(new DimOverrideChart);
}

// --- CVTESTEQUI -------------------------------------------------------------
// Code 14 (at a distance) or 15 (through a point), then the entities: they
// become the highlighted work list and the chart runs on it.
void TestEquidistantCommand() {
    int code = 0;
    if (acedGetInt(L"\nCode: ", &code) != RTNORM || (code != 14 && code != 15)) return;
    ads_name ss = {0, 0};
    if (acedSSGet(nullptr, nullptr, nullptr, nullptr, ss) != RTNORM) return;
    AcDbObjectIdArray ids;
    Adesk::Int32 n = 0;
    acedSSLength(ss, &n);
    for (Adesk::Int32 i = 0; i < n; ++i) {
        ads_name e = {0, 0};
        AcDbObjectId id;
        if (acedSSName(ss, i, e) == RTNORM && acdbGetObjectId(id, e) == Acad::eOk) ids.append(id);
    }
    acedSSFree(ss);
    if (GroupManager* groups = TheGroupMgr(nullptr)) groups->AddNewEntitiesToActualGroup(false);
    AcadDb* adb = TheAcadDb();
    adb->ClearWorkList(false);
    adb->AddToWorkList(&ids);
    adb->HighlightWorkList(true);
    ChartAction* chart =
        code == 14 ? static_cast<ChartAction*>(new EquidistantChart) : new EquidistantThruPointChart;
    AcApdrafterDocManagerReactor::Instance()->GetCurrentDispatcher()->RunChart(chart);
}

// --- CVTESTLISTCHART ---------------------------------------------------------
// The chart by its class name, built without arguments after the pick-first
// set is cleared, and run like the dispatcher's own.
void TestListChartCommand() {
    wchar_t name[64] = {};
    if (acedGetString(0, L"\nChart: ", name, 64) != RTNORM) return;
    const std::wstring chart = name;
    ChartAction* built = nullptr;
    if (chart == L"GetActualPropsChart")
        built = new GetActualPropsChart;
    else if (chart == L"SetLTScaleChart")
        built = new SetLTScaleChart;
    else if (chart == L"ProjectEntToUCSPlaneChart")
        built = new ProjectEntToUCSPlaneChart;
    else if (chart == L"ZoomObjectChart")
        built = new ZoomObjectChart;
    if (!built) {
        acutPrintf(L"\nunbekannte Tafel\n");
        return;
    }
    acedSSSetFirst(nullptr, nullptr);
    AcApdrafterDocManagerReactor::Instance()->GetCurrentDispatcher()->RunChart(built);
}

// --- CVTESTGROUPCHART -------------------------------------------------------
// The chart's class name. GroupSetOriginChart2 then takes a pick: its group
// below the actual group is highlighted and goes with its origin into the
// record, as the drawing-access service fills it from a group id.
void TestGroupChartCommand() {
    wchar_t name[64] = L"";
    if (acedGetString(0, L"\nChart: ", name) != RTNORM) return;
    ChartAction* chart = nullptr;
    if (std::wcscmp(name, L"BlockRef2GroupChart") == 0) {
        chart = new BlockRef2GroupChart;
    } else if (std::wcscmp(name, L"Group2BlockRefChart") == 0) {
        chart = new Group2BlockRefChart;
    } else if (std::wcscmp(name, L"CreateBalloonChart") == 0) {
        chart = new CreateBalloonChart;
    } else if (std::wcscmp(name, L"GroupSetOriginChart2") == 0) {
        ads_name picked = {0, 0};
        ads_point at = {0, 0, 0};
        AcDbObjectId id;
        if (acedEntSel(L"\nGruppe: ", picked, at) != RTNORM || acdbGetObjectId(id, picked) != Acad::eOk)
            return;
        GroupManager* groups = TheGroupMgr(nullptr);
        const AcDbObjectId group = groups->GetTopGroup(id);
        if (group.isNull()) {
            acutPrintf(L"\nkeine Gruppe\n");
            return;
        }
        groups->HighlightGroup(group, true);
        auto* record = new InputData;
        AcGePoint3d origin = AcGePoint3d::kOrigin;
        groups->GetGroupOrigin(group, origin);
        record->m_ids->append(group);
        record->m_points->append(origin);
        chart = new GroupSetOriginChart2(record);
    } else {
        acutPrintf(L"\nUnknown chart \"%ls\".\n", name);
        return;
    }
    AcApdrafterDocManagerReactor::Instance()->GetCurrentDispatcher()->RunChart(chart);
}

// --- CVTESTREQID ------------------------------------------------------------
// ExeId, SubId, the kind (g the top group of the entity at the point, b that
// group's block reference, e the entity itself) and a point: queues
// "cv <ExeId> <SubId> <id> " with the id in hexadecimal of its old id.
void TestRequestIdCommand() {
    int exeId = 0;
    int subId = 0;
    if (acedGetInt(L"\nExeId: ", &exeId) != RTNORM || acedGetInt(L"\nSubId: ", &subId) != RTNORM) return;
    acedInitGet(1, L"g b e");
    wchar_t kind[8] = {0};
    if (acedGetKword(L"\nArt [g/b/e]: ", kind, 8) != RTNORM) return;
    ads_point pick = {0, 0, 0};
    if (acedGetPoint(nullptr, L"\nPunkt: ", pick) != RTNORM) return;
    ads_point world = {0, 0, 0};
    acdbUcs2Wcs(pick, world, false);
    AcDbObjectId entity;
    {
        SelectionSet selection;
        selection.SetGroupSelectAll(1);
        if (selection.SelectByPoint(AcGePoint3d(world[0], world[1], world[2]), 1) == RTNORM &&
            selection.GetNumEntities() > 0)
            entity = selection.GetEntities()->first();
    }
    AcDbObjectId id = entity;
    GroupManager* groups = TheGroupMgr();
    if (kind[0] != L'e' && groups && !entity.isNull()) {
        id = groups->GetTopGroup(entity);
        if (kind[0] == L'b') {
            AcDbObjectId ref;
            groups->GetGroupBlockRef(id, ref);
            id = ref;
        }
    }
    wchar_t text[96];
    std::swprintf(text, 96, L"cv %d %d %llx ", exeId, subId, static_cast<unsigned long long>(id.asOldId()));
    acDocManager->sendStringToExecute(acDocManager->curDocument(), text, true, false, true);
}

class EngineTestApp : public AcRxArxApp {
public:
    AcRx::AppRetCode On_kInitAppMsg(void* pkt) override {
        acrxDynamicLinker->unlockApplication(pkt);
        acedRegCmds->addCommand(L"CVENGINETEST", L"CVTESTCHART", L"CVTESTCHART", ACRX_CMD_MODAL,
                                TestChartCommand);
        acedRegCmds->addCommand(L"CVENGINETEST", L"CVTESTINPUT", L"CVTESTINPUT", ACRX_CMD_MODAL,
                                TestInputCommand);
        acedRegCmds->addCommand(L"CVENGINETEST", L"CVTESTREPEAT", L"CVTESTREPEAT", ACRX_CMD_MODAL,
                                TestRepeatCommand);
        acedRegCmds->addCommand(L"CVENGINETEST", L"CVTESTSYMBOL", L"CVTESTSYMBOL", ACRX_CMD_MODAL,
                                TestSymbolCommand);
        acedRegCmds->addCommand(L"CVENGINETEST", L"CVTESTDIMOVR", L"CVTESTDIMOVR", ACRX_CMD_MODAL,
                                TestDimOverrideCommand);
        acedRegCmds->addCommand(L"CVENGINETEST", L"CVTESTEQUI", L"CVTESTEQUI", ACRX_CMD_MODAL,
                                TestEquidistantCommand);
        acedRegCmds->addCommand(L"CVENGINETEST", L"CVTESTLISTCHART", L"CVTESTLISTCHART", ACRX_CMD_MODAL,
                                TestListChartCommand);
        acedRegCmds->addCommand(L"CVENGINETEST", L"CVTESTGROUPCHART", L"CVTESTGROUPCHART", ACRX_CMD_MODAL,
                                TestGroupChartCommand);
        acedRegCmds->addCommand(L"CVENGINETEST", L"CVTESTREQID", L"CVTESTREQID", ACRX_CMD_MODAL,
                                TestRequestIdCommand);
        enginetest::RegisterJigTestCommand();
        return AcRx::kRetOK;
    }
    AcRx::AppRetCode On_kUnloadAppMsg(void*) override {
        acedRegCmds->removeGroup(L"CVENGINETEST");
        return AcRx::kRetOK;
    }
};

} // namespace

IMPLEMENT_ARX_ENTRYPOINT(EngineTestApp)
