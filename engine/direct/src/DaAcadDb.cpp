/*
 * Answers the drawing requests with codes 0 to 22. Execute hands each one to the drawing database,
 * the group manager or an AutoCAD command, and the longer jobs to methods of their own. Requests
 * that erase the last entity or switch the actual group also drop the dispatcher's repeat chart.
 * The database and the group manager are fetched anew for each request and tested for null before
 * use.
 */
#include "DaAcadDb.h"

#include <cwchar>

#include "ServiceSteps.h"
#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/GroupManager.h"
#include "cvacaddb/SelectionSet.h"
#include "db/AcDbObjectId.h"
#include "db/resbuf.h"
#include "ed/aced.h"
#include "engine/core/CommandDispatcher.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/EngineUtilities.h"
#include "engine/core/InputData.h"
#include "engine/direct/ChartHooks.h"

namespace {

constexpr int kDbMsgYes = 32;
constexpr int kDbMsgNo = 33;
constexpr int kDbMsgNewDrawing = 82;
constexpr unsigned kDbLastCode = 22;

} // namespace

void DaAcadDb::ResetChart() {
    if (m_dispatcher) m_dispatcher->ResetRepeatChart();
}

int DaAcadDb::Execute(int code, const wchar_t* args) {
    // The coordinate extraction reads the work list, which takes the
    // pick-first set in while the select mode is 0.
    if (code != 16 && code != 17) acedSSSetFirst(nullptr, nullptr);
    // The cast lets one comparison reject both ends: -1 becomes a huge unsigned value and fails
    // like 23 does.
    if (static_cast<unsigned>(code) > kDbLastCode) return kNoSuchCode;
    if (!args) args = L"";
    AcadDb* adb = TheAcadDb();
    GroupManager* groups = TheGroupMgr();
    switch (code) {
    case 0:
        if (adb) adb->EraseLastCreatedEntity();
        ResetChart();
        return 0;
    case 1:
        if (adb) adb->RecoverLastErasedEntity();
        return 0;
    case 2:
        return NewDrawing();
    case 3:
        // Regenerating redraws the entities without their highlight, so the work list is
        // highlighted again afterwards.
        acedCommandS(RTSTR, L"_regen", RTNONE);
        if (adb) adb->HighlightWorkList(true);
        return 0;
    case 4:
        if (groups) groups->SetRootGroup(true);
        ResetChart();
        return 1;
    case 5:
        if (groups) groups->SetGroupUp(true);
        ResetChart();
        return 1;
    case 6:
        return InsertSymbol(args);
    case 7: {
        const ACHAR* name = TheCorvaneVars(AcDb::kForRead)->GetCandPName(false);
        // Copied before the variables are closed, so InsertSymbol does not depend on a pointer
        // into them.
        const std::wstring file = name ? name : L"";
        CloseTheCorvaneVars();
        return InsertSymbol(file.c_str());
    }
    case 8:
    case 9:
        return EraseAuxiliary(code);
    case 10:
    case 11:
    case 12:
        TypeLayers(code);
        return 0;
    case 13:
        if (adb) {
            // Makes the fourteen linetypes ACAD_ISO02W100 to ACAD_ISO15W100; %02d supplies the
            // leading zero.
            for (int n = 2; n <= 15; ++n) {
                wchar_t name[32];
                std::swprintf(name, 32, L"ACAD_ISO%02dW100", n);
                AcDbObjectId id;
                adb->CreateLinetype(name, L"acad.lin", id);
            }
        }
        return 0;
    case 14:
        if (groups) groups->RedrawGroups(nullptr);
        return 0;
    case 15:
        // With the file dialog off, the command takes the template and output names from the
        // argument list; the setting has to be restored afterwards.
        SuppressFileDia();
        acedCommandS(RTSTR, L"_attext", RTSTR, L"C", RTSTR, L"cvtmpl.txt", RTSTR, L"stuli.txt", RTNONE);
        RestoreFileDia();
        return 0;
    case 16:
        return WriteCoordList(args, L"C");
    case 17:
        return BuildCoordTable();
    case 18:
        TheCorvaneVars(AcDb::kForWrite)->SetGroupMode(1, true);
        // Just a leading '0' passes false; an empty argument counts as true.
        if (groups) groups->EditActualGroupAttributes(args[0] != L'0');
        return 0;
    case 19:
        return GroupOrigin(args);
    case 20: {
        const AcDbObjectId group = svcsteps::ParseIdArgument(args, svcsteps::IdKind::kGroup);
        if (!group.isNull() && groups) {
            groups->SetNewActualGroup(group, true);
            ResetChart();
        }
        return 1;
    }
    case 21: {
        const AcDbObjectId ref = svcsteps::ParseIdArgument(args, svcsteps::IdKind::kBlockReference);
        if (ref.isNull()) return 1;
        ads_name name = {0, 0};
        // The command needs the entity as an ads_name, so it runs only when the id converts; the
        // answer is 0 either way.
        if (acdbGetAdsName(name, ref) == Acad::eOk) acedCommandS(RTSTR, L"_ddatte", RTENAME, name, RTNONE);
        return 0;
    }
    case 22:
        return FinishSymbolInsert();
    }
    return kNoSuchCode;
}

// Starts a new drawing, asking first if DBMOD reports unsaved changes. It returns 0 whether or not
// the user goes on.
int DaAcadDb::NewDrawing() {
    resbuf dbmod{};
    const bool modified =
        acedGetVar(L"DBMOD", &dbmod) == RTNORM && dbmod.restype == RTSHORT && dbmod.resval.rint != 0;
    if (modified) {
        acutPrintf(L"\n");
        const std::wstring keywords = DrafterText(kDbMsgYes) + L" " + DrafterText(kDbMsgNo);
        acedInitGet(0, keywords.c_str());
        wchar_t answer[20] = {0};
        const int status = NotePrompt(acedGetKword(DrafterText(kDbMsgNewDrawing).c_str(), answer, 20));
        // Enter gives RTNONE and counts as yes; Esc or any other status keeps the current drawing.
        if (status != RTNORM && status != RTNONE) return 0;
        if (status == RTNORM && answer[0] && DrafterText(kDbMsgNo) == answer) return 0;
    }
    SuppressFileDia();
    // In a changed drawing the command has one more question, whether to discard the changes, and
    // "_yes" answers it.
    if (modified)
        acedCommandS(RTSTR, L"_new", RTSTR, L"_yes", RTSTR, L"", RTNONE);
    else
        acedCommandS(RTSTR, L"_new", RTSTR, L"", RTNONE);
    RestoreFileDia();
    return 0;
}

int DaAcadDb::EraseAuxiliary(int code) {
    // This 8 is the DXF group code for a layer name and has nothing to do with request code 8,
    // which selects points instead of construction lines below.
    resbuf* layer = acutBuildList(8, AcadDb::kConstructionLayerName, 0);
    if (!layer) return 1;
    SelectionSet set;
    set.SetEntityFilter(code == 8 ? L"POINT" : L"XLINE");
    set.SetFilter(layer);
    set.SetGroupSelectAll(1);
    set.SelectByFilterOnly();
    if (AcadDb* adb = TheAcadDb()) {
        // The loop works on a copy of the ids, so erasing cannot change the list under it.
        const AcDbObjectIdArray ids = *set.GetEntities();
        for (int i = 0; i < ids.length(); ++i)
            adb->EraseEntity(ids[i], true);
    }
    return 0;
}

void DaAcadDb::TypeLayers(int code) {
    CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead);
    // The layer id serves just as a test: if it is null, nothing is selected. SetDefaultLayer gets
    // the entities alone.
    const AcDbObjectId layer = code == 10   ? vars->GetDimLayer(true)
                               : code == 11 ? vars->GetHatchLayer(true)
                                            : vars->GetTextLayer(true);
    if (layer.isNull()) return;
    SelectionSet set;
    set.SetEntityFilter(code == 10 ? L"DIMENSION" : code == 11 ? L"HATCH" : L"TEXT,MTEXT");
    set.SetGroupSelectAll(1);
    set.SelectByFilterOnly();
    if (AcadDb* adb = TheAcadDb()) adb->SetDefaultLayer(*set.GetEntities());
}

// Starts the chart that moves a group's origin, with the group id and its present origin in the
// record. Without a valid group or a group manager it answers 1 and starts nothing.
int DaAcadDb::GroupOrigin(const wchar_t* args) {
    const AcDbObjectId group = svcsteps::ParseIdArgument(args, svcsteps::IdKind::kGroup);
    GroupManager* groups = TheGroupMgr();
    if (group.isNull() || !groups) return 1;
    groups->HighlightGroup(group, true);
    AcGePoint3d origin = AcGePoint3d::kOrigin;
    groups->GetGroupOrigin(group, origin);
    auto* input = new InputData;
    input->m_ids->append(group);
    input->m_points->append(origin);
    ChartAction* chart = NewGroupOriginChart(input);
    // The chart owns the record once it exists; without one it is freed here. RunChartPath is
    // called in both cases, so it also gives the answer for a null chart.
    if (!chart) delete input;
    // The chart resumes the remembered chart when it ends; the request must
    // not resume it a second time (one Esc would then not end it).
    return svcsteps::RunChartPath(m_dispatcher, chart);
}
