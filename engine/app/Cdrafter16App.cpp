// The module frame of drafter24: start-up, unload, the command group with
// the request command CV, and the LISP functions.
#include "Cdrafter16App.h"

#include <cmath>
#include <memory>
#include <string>

#include "engine/core/AcApdrafterDocManagerReactor.h"
#include "CVersionDialog.h"
#include "engine/core/CommandDispatcher.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvErrorLog.h"
#include "cvacaddb/DocumentClosing.h"
#include "cvacaddb/EditorReactor.h"
#include "engine/construct/ConstructCharts.h"
#include "engine/dimension/DimensionCharts.h"
#include "engine/edit/EditCharts.h"
#include "engine/groups/GroupCharts.h"
#include "EditChartHooks.h"
#include "engine/direct/DaTvxConv.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/EngineUtilities.h"
#include "engine/core/RequestTable.h"
#include "engine/direct/DirectServices.h"
#include "engine/input/SelectionCharts.h"
#include "engine/tvxconv/GeomArxView.h"
#include "common/MessageCatalog.h"
#include "cvacaddb/SelectionSet.h"
#include "engine/tvxconv/TvxConvProtocols.h"
#include "engine/tvxconv/TvxConvSettings.h"
#include "ed/AcApDocManager.h"
#include "ed/AcEdCommandStack.h"
#include "db/AcDbEntity.h"
#include "ed/aced.h"
#include "win/WinShell.h"

namespace {

struct LispFunction {
    const wchar_t* name;
    int code;
};
constexpr LispFunction kLispFunctions[] = {{L"cvgetdinatext", 0}, {L"cvgetscaletext", 1}, {L"cvgetscale", 2}};

struct StaticCommand {
    const wchar_t* name;
    int flags;
    AcRxFunctionPtr fn;
};
const StaticCommand kStaticCommands[] = {
    {L"TVXOPEN", ACRX_CMD_MODAL, TvxOpenCommand},
    {L"CVSETSCALE", ACRX_CMD_TRANSPARENT | ACRX_CMD_REDRAW, CvSetScaleCommand},
    {L"CVVERSION", ACRX_CMD_TRANSPARENT, CvVersionCommand},
    {L"CVLOG", ACRX_CMD_TRANSPARENT, CvLogCommand},
};

// The dispatcher of a closing drawing and its charts end (once: the
// engine's own document reactor then finds none).
void EndDocumentCharts(AcApDocument* doc) {
    AcApdrafterDocManagerReactor::Instance()->documentToBeDestroyed(doc);
}

CommandDispatcher* CurrentDispatcher() {
    return AcApdrafterDocManagerReactor::Instance()->GetCurrentDispatcher();
}

} // namespace

AcRx::AppRetCode Cdrafter16App::On_kInitAppMsg(void* pkt) {
    // The library the engine imports from starts first, as the platform
    // loads a module's imports; without it the engine does not load.
    if (!acrxDynamicLinker->loadModule(L"cvacaddb24.arx", false)) {
        acutPrintf(L"\ndrafter24: cvacaddb24.arx kann nicht geladen werden.\n");
        return AcRx::kRetError;
    }
    acrxDynamicLinker->unlockApplication(pkt);
    // The families fill the request table before the first dispatcher is
    // made: the services of ExeId 1001 to 1008 and the charts of 1000.
    RegisterDirectServices();
    RegisterSelectionCharts();
    RegisterConstructCharts();
    RegisterDimensionCharts();
    RegisterEditCharts();
    RegisterGroupCharts();
    InstallEditChartHooks();
    // The conversion settings are made now: their defaults are in the
    // registry from the first session on, for the library's pen lineweights
    // (CVLWCONVERT, hatches) as for the import.
    TvxConvSettings::Instance();
    for (const StaticCommand& c : kStaticCommands)
        acedRegCmds->addCommand(kDrafterCommandGroup, c.name, c.name, c.flags, c.fn);
    // The documents open before the module loaded get their dispatchers on
    // first use; the reactor hears of every later one.
    AcApdrafterDocManagerReactor::Instance();
    // A closing drawing's dispatcher and charts go before cvacaddb24's
    // record of the drawing, which they still use.
    CvAddDocumentClosing(EndDocumentCharts);

    if (!DrafterCatalog()) {
        const std::wstring path = TheConfigMgr()->GetLibPath(L"drafter.txt");
        if (path.empty()) {
            acedAlert(L"Datei \"drafter.txt\" nicht gefunden.");
            return AcRx::kRetOK;
        }
        SetDrafterCatalog(new MessageCatalog(path.c_str()));
    }
    // The foreign import: its progress text from this catalogue and the
    // conversion protocols of the host's dimension classes.
    SetTvxConvMessageSource(DrafterText);
    RegisterTvxConvProtocols();
    acedRegCmds->addCommand(kDrafterCommandGroup, L"CV", L"CV", ACRX_CMD_REDRAW, CvCommand);
    return AcRx::kRetOK;
}

AcRx::AppRetCode Cdrafter16App::On_kUnloadAppMsg(void*) {
    // The whole group, CV included: nothing of the engine stays callable.
    acedRegCmds->removeGroup(kDrafterCommandGroup);
    CvRemoveDocumentClosing(EndDocumentCharts);
    // Every dispatcher (and its charts) goes while the host still runs.
    AcApdrafterDocManagerReactor::Destroy();
    ClearRequestTable();
    RemoveEditChartHooks();
    // The conversion settings go (made when the module loaded).
    TvxConvSettings::DeleteInstance();
    SetTvxConvMessageSource(nullptr);
    SetDrafterCatalog(nullptr);
    return AcRx::kRetOK;
}

AcRx::AppRetCode Cdrafter16App::On_kLoadDwgMsg(void*) {
    for (const LispFunction& f : kLispFunctions)
        acedDefun(f.name, f.code);
    return AcRx::kRetOK;
}

AcRx::AppRetCode Cdrafter16App::On_kUnloadDwgMsg(void*) {
    for (const LispFunction& f : kLispFunctions)
        acedUndef(f.name, f.code);
    return AcRx::kRetOK;
}

AcRx::AppRetCode Cdrafter16App::On_kInvkSubrMsg(void*) {
    CallDrafterLispFunction(acedGetFunCode());
    return AcRx::kRetOK;
}

int CallDrafterLispFunction(int code) {
    if (code < 0 || code > 2) return RTERROR;
    CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead, nullptr, true);
    if (!vars) return acedRetNil();
    if (code == 2) return acedRetReal(vars->GetScale(true));
    // Room for any scale and any limits: "%.1f x %.1f" of 1e300 is over 600
    // characters.
    wchar_t text[1024] = {};
    if (code == 0)
        vars->GetDINText(text, true);
    else
        vars->GetScaleString(text, true);
    return acedRetStr(text);
}

void CvCommand() {
    int exeId = 0;
    int subId = 0;
    acedInitGet(0, L"last");
    const int rc = acedGetInt(L"\nExeId:", &exeId);
    std::wstring args;
    if (rc == RTNORM) {
        if (acedGetInt(L"\nSubId:", &subId) != RTNORM) {
            acutPrintf(L"Nicht genuegend Parameter\n");
            return;
        }
        wchar_t buf[132] = {};
        if (acedGetString(0, L"\nArgs:", buf) != RTNORM) {
            acutPrintf(L"Fehlerhafte Eingabe\n");
            return;
        }
        if (!buf[0]) {
            acutPrintf(L"Nicht genuegend Parameter\n");
            return;
        }
        args = buf;
    } else if (rc == RTKWORD) {
        exeId = 0;
    } else {
        acutPrintf(L"Fehlerhafte Eingabe\n");
        return;
    }
    if (exeId != 0) {
        CurrentDispatcher()->Dispatch(exeId, subId, args.c_str());
        return;
    }
    CurrentDispatcher()->RunRepeatChart();
    // Each repeat counts as one conversion in the library's editor reactor,
    // which is made (not attached) when there is none yet.
    EditorReactor::TheEditorReactor()->IncreaseConvertCounter();
}

void TvxOpenCommand() {
    wchar_t name[512] = {};
    const int rc = acedGetString(1, L"\nTarvix Zeichnung: ", name);
    // A cancelled prompt ends the command; no open request without a name.
    if (rc == RTCAN || rc == RTERROR) return;
    // A name with blanks may come quoted, as the user copies it.
    PathUnquoteSpacesW(name);
    // The foreign drawing service, when the document's dispatcher has one,
    // opens the drawing as request 13/2. JOIN: until the service arrives the
    // engine converts the drawing into the current document itself (with its
    // catalogue loaded; without it the request reports what is missing).
    CommandDispatcher* dispatcher = CurrentDispatcher();
    constexpr int kForeignDrawingSlot = EngineRequest::kForeignDrawing - EngineRequest::kChart;
    if (dispatcher->GetService(kForeignDrawingSlot) || !DrafterCatalog()) {
        dispatcher->Dispatch(EngineRequest::kLegacyTvxOpenExeId, EngineRequest::kLegacyTvxOpenSubId, name);
        return;
    }
    if (DaTvxConv::CheckFile(name) != 0) return;
    TvxConvSettings::Instance().Load();
    DaTvxConv::ConvertIntoDocument(acDocManager->curDocument(), name);
}

void CvSetScaleCommand() {
    // The pick-first set, else a selection; then the new scale for each.
    SelectionSet selection;
    selection.SelectPickfirstSet();
    if (selection.GetNumEntities() == 0) {
        const int rc = selection.SelectByUser(1, DrafterText(140).c_str());
        if (rc != RTNORM && rc != RTERROR) return;
    }
    double scale = 0.0;
    // Text 137 is also the start of a longer prompt: the ending is added here.
    const std::wstring prompt = L"\n" + DrafterText(137) + L": ";
    if (AskScale(prompt.c_str(), RSG_NONULL, &scale) != RTNORM) return;
    for (const AcDbObjectId& id : *selection.GetEntities()) {
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, id, AcDb::kForWrite) != Acad::eOk) continue;
        if (CorvaneEntityProtocols* proto = EngineProtocolsOf(ent)) proto->SetEntityScale(ent, scale);
        ent->close();
    }
}

void CvVersionCommand() {
    ShowVersionDialog();
}

void CvLogCommand() {
    acutPrintf(L"\n");
    acedInitGet(0, L"Start End Clear Level");
    wchar_t kword[20] = {};
    const int rc = acedGetKword(L"[Start]/End/Clear/Level: ", kword);
    std::wstring choice;
    if (rc == RTNONE)
        choice = L"Start";
    else if (rc == RTNORM)
        choice = kword;
    else
        return;
    if (choice == L"Start" || choice == L"Level") {
        int level = 0;
        if (acedGetInt(L"Level: ", &level) != RTNORM) return;
        InitCvErrorLog(level);
        if (choice == L"Start") ClearCvErrorLogFile();
    } else if (choice == L"End") {
        InitCvErrorLog(0);
    } else if (choice == L"Clear") {
        ClearCvErrorLogFile();
    }
}

IMPLEMENT_ARX_ENTRYPOINT(Cdrafter16App)
