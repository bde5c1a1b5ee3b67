/*
 * Brings Tarvix models into drawings and starts the external configuration program. Opening runs
 * from Execute through OpenDrawing, which checks the header and loads the conversion settings, to
 * ConvertIntoDocument, either directly for the current document or through a host callback that
 * first makes a new one. InsertSymbol instead brings the model in as one group, scales and aligns
 * it, and hands its entities to a chart for placing. Both roads switch the group manager's editor
 * updates off while entities arrive and must switch them on again afterwards.
 */
#include "engine/direct/DaTvxConv.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "ServiceSteps.h"
#include "common/AnsiText.h"
#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/EditorReactor.h"
#include "cvacaddb/GroupManager.h"
#include "engine/core/CommandDispatcher.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/EngineUtilities.h"
#include "engine/core/InputData.h"
#include "engine/direct/ChartHooks.h"
#include "engine/tvxconv/GeomArxView.h"
#include "engine/tvxconv/TvxConvSettings.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbSymbolTable.h"
#include "db/resbuf.h"
#include "ed/AcApDocManager.h"
#include "ed/aced.h"
#include "ge/AcGeMatrix3d.h"
#include "tvx/ISGeomModel.h"
#include "win/WinFile.h"
#include "win/WinProcess.h"
#include "win/WinShell.h"

namespace {

// The entities in the model space of the document's drawing.
long ModelSpaceEntityCount(AcApDocument* doc) {
    AcDbDatabase* db = doc ? doc->database() : nullptr;
    AcDbBlockTable* table = nullptr;
    // A drawing whose model space cannot be reached counts as 0, so callers cannot tell it from an
    // empty one.
    if (!db || db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return 0;
    AcDbBlockTableRecord* space = nullptr;
    const Acad::ErrorStatus es = table->getAt(ACDB_MODEL_SPACE, space, AcDb::kForRead);
    // Closed before the status is looked at, so that the table is not left open when the model
    // space fails to open.
    table->close();
    if (es != Acad::eOk) return 0;
    long count = 0;
    AcDbBlockTableRecordIterator* it = nullptr;
    if (space->newIterator(it) == Acad::eOk) {
        for (; !it->done(); it->step())
            ++count;
        delete it;
    }
    space->close();
    return count;
}

// The file a dialog chooses: its name, or empty when it was cancelled or
// gave none. The folder offered is the Tarvix home path, which follows the
// chosen file.
std::wstring ChooseTarvixFile(int title, const wchar_t* dialogName) {
    CvAcadDbConfig* config = TheConfigMgr();
    resbuf* result = nullptr;
    const int rc = NotePrompt(acedGetFileNavDialog(DrafterText(title).c_str(),
                                                   config ? config->GetHomePathTarvix() : L"", L"*",
                                                   dialogName, 16, &result));
    std::wstring name;
    if (rc == RTNORM && result && result->restype == RTSTR && result->resval.rstring) {
        name = result->resval.rstring;
        if (config) config->SetHomePathTarvix(name.c_str());
    }
    // The result list belongs to the caller and is freed whatever the dialog returned; the name
    // has been copied out by then.
    if (result) acutRelRb(result);
    return name;
}

// The alert of a header check or load that failed with the code.
void AlertFileFault(const std::wstring& name, int code, const ISGeomModel& model) {
    const std::wstring errnoText = L"\nerrno = " + std::to_wstring(code);
    std::wstring text;
    if (code == ISGeomModel::kTooOld)
        text = DrafterText(319) + L" (Version: " + AnsiToWide(model.GetVersionString()) + L")\n" + name +
               errnoText;
    else if (code == ISGeomModel::kNotTarvix)
        text = L"Huhu " + DrafterText(318) + L":\n" + name + errnoText;
    else if (code == ISGeomModel::kCannotOpen && GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES)
        // A file that is not there is said so, not by its code.
        text = DrafterText(317) + L":\n" + name + L"\nDie Datei wurde nicht gefunden.";
    else
        text = DrafterText(317) + L":\n" + name + errnoText;
    acedAlert(text.c_str());
}

// Tests by opening for reading, so a file that is there but cannot be read counts as absent.
bool FileExists(const std::wstring& name) {
    FILE* file = _wfopen(name.c_str(), L"rb");
    if (!file) return false;
    std::fclose(file);
    return true;
}

// Saves the converted drawing beside the Tarvix file. Without program
// data in the saved file, the settings object, the dimension reactors and
// the group tree leave the drawing for the save and come back after it:
// the open drawing keeps working with them.
void SaveConvertedDrawing(AcApDocument* doc, const std::wstring& tarvixName) {
    CvAcadDbConfig* config = TheConfigMgr();
    // Without a configuration the program data stays in the saved file.
    const bool withoutData = config && config->GetSaveCvData() == 0;
    const std::wstring name = DaTvxConv::DrawingFileName(tarvixName);
    if (FileExists(name)) {
        acutPrintf(L"\n%ls %ls %ls", DrafterText(291).c_str(), name.c_str(), DrafterText(292).c_str());
        // Any answer but 1 keeps the existing file. This leaves before anything has been taken out
        // of the drawing, so nothing needs to be put back.
        if (AskYesNo(293, 1) != 1) return;
    }
    AcadDb* adb = TheAcadDb(doc);
    GroupManager* groups = TheGroupMgr(doc);
    // Each call with true here has its counterpart with false after the save. A return added
    // between the two blocks would leave the open drawing without its settings, dimension reactors
    // and group tree.
    if (withoutData) {
        EraseTheCorvaneVars(true, doc);
        if (adb) adb->EraseDimReactorDict(true);
        if (groups) groups->EraseRootGroup(true);
    }
    AcDbDatabase* database = doc->database();
    const Acad::ErrorStatus status =
        database ? database->saveAs(name.c_str(), true, AcDb::kDHL_1032, nullptr) : Acad::eNoDatabase;
    if (withoutData) {
        EraseTheCorvaneVars(false, doc);
        if (adb) adb->EraseDimReactorDict(false);
        if (groups) groups->EraseRootGroup(false);
    }
    // The status is kept until now so that the data comes back after a failed save too, before the
    // alert waits for the user.
    if (status != Acad::eOk) {
        const std::wstring text = L"Die Zeichnung " + name + L"\nkann nicht gespeichert werden (Fehler " +
                                  std::to_wstring(static_cast<int>(status)) + L").";
        acedAlert(text.c_str());
    }
}

} // namespace

// Reads only the header and tells the user of a fault itself, so callers need no alert of their
// own. Returns 0 for a usable file and -1 otherwise; a null name is treated as an empty one.
int DaTvxConv::CheckFile(const wchar_t* fileName) {
    ISGeomModel model;
    model.SetFileName(fileName ? fileName : L"");
    const int code = model.CheckHeader();
    if (code == 0) return 0;
    AlertFileFault(fileName ? fileName : L"", code, model);
    return -1;
}

int DaTvxConv::Execute(int code, const wchar_t* args) {
    // The pick-first selection is dropped for every code, even an unknown one.
    acedSSSetFirst(nullptr, nullptr);
    const wchar_t* text = args ? args : L"";
    switch (code) {
    case 0:
    case 3:
        return OpenDrawing(text, code);
    case 1:
        return InsertSymbol(text);
    case 2:
        return StartConfigurator();
    default:
        return kNoSuchCode;
    }
}

// Returns 0 only when the file dialog gave no name. A failed header check returns 1 just as a
// started conversion does, so 1 does not mean that a drawing was made.
int DaTvxConv::OpenDrawing(const wchar_t* args, int where) {
    std::wstring name;
    // The literal word arg asks for the dialog; other text is taken as the file name itself. Only
    // a name given this way goes through the convert counter.
    if (std::wstring(args) == L"arg") {
        name = ChooseTarvixFile(8, L"CRVN:OpenTvxFile");
        if (name.empty()) return 0;
    } else {
        name = args;
        // One more conversion for the editor reactor of the library.
        EditorReactor* reactor = EditorReactor::TheEditorReactor();
        reactor->IncreaseConvertCounter();
        reactor->DoConvert();
    }
    if (CheckFile(name.c_str()) != 0) return 1;
    // Must come before either road: the new document takes its template from this same settings
    // instance.
    TvxConvSettings::Instance().Load();
    if (where == 0) {
        if (m_dispatcher) m_dispatcher->DropRepeatChart();
        // The host runs the step after this request has returned: it gets a
        // name of its own, which the step frees.
        auto* owned = new std::wstring(name);
        // Once the host accepts the step, the string belongs to OpenInNewDocument. If it refuses,
        // the step will not run and the string is freed here.
        if (acDocManager->executeInApplicationContext(OpenInNewDocument, owned) != Acad::eOk) delete owned;
    } else {
        ConvertIntoDocument(acDocManager->curDocument(), name.c_str());
    }
    return 1;
}

void DaTvxConv::OpenInNewDocument(void* fileName) {
    // Takes ownership first, so that each early return below frees the name as well.
    const std::unique_ptr<std::wstring> name(static_cast<std::wstring*>(fileName));
    if (!name || !acDocManager->isApplicationContext()) return;
    const wchar_t* templateName = TvxConvSettings::Instance().GetTemplate();
    const std::wstring shownTemplate = templateName ? templateName : L"";
    if (acDocManager->appContextNewDocument(templateName) != Acad::eOk) {
        const std::wstring text = L"Die Vorlage " + shownTemplate + L"\nkann nicht ge\u00f6ffnet werden.";
        acedAlert(text.c_str());
        return;
    }
    // The document just created is now the current one. In the application context it is not
    // locked by a command, so it needs a write lock before the conversion changes it.
    AcApDocument* doc = acDocManager->curDocument();
    // What the set-up of the new drawing leaves for undo is one step, named so.
    if (!doc || acDocManager->lockDocument(doc, AcAp::kWrite, L"TVXOPEN", L"TVXOPEN", true) != Acad::eOk) {
        acedAlert(L"Die neue Zeichnung kann nicht gesperrt werden.");
        return;
    }
    ConvertIntoDocument(doc, name->c_str(), true);
    acDocManager->unlockDocument(doc);
}

// Loads the model, converts it, reports, moves the UCS to the model's origin, saves if configured
// and queues a zoom. Returns -1 for a null argument and -2 when the model does not load, in both
// cases before the drawing is changed; element errors during conversion are only counted and still
// give 0.
int DaTvxConv::ConvertIntoDocument(AcApDocument* doc, const wchar_t* fileName, bool newDrawing) {
    if (!doc || !fileName) return -1;
    ISGeomModel model;
    model.SetFileName(fileName);
    // Taken before Load, so that the start time given to the view covers reading the file.
    const int readStart = GeomArxView::ClockMs();
    const int code = model.Load();
    if (code != 0) {
        const std::wstring text = std::wstring(L"TVX-Model ") + fileName +
                                  L"\nkann nicht geöffnet werden.\nerrno = " + std::to_wstring(code);
        acedAlert(text.c_str());
        return -2;
    }
    AcadDb* adb = TheAcadDb(doc);
    // The sheet's rectangle becomes the drawing limits, which are read back at the end for the
    // zoom window.
    if (adb)
        adb->SetLimits(AcGePoint2d(model.sheetRect.xmin, model.sheetRect.ymin),
                       AcGePoint2d(model.sheetRect.xmax, model.sheetRect.ymax));
    TheCorvaneVars(AcDb::kForWrite, doc)->UpdateDINFormat();
    CloseTheCorvaneVars(doc);
    TheCorvaneVars(AcDb::kForWrite, doc)->SetScale(model.scale, true);

    AcadDb* slot = nullptr;
    GeomArxView view(&model);
    view.SetDatabaseSlot(&slot);
    view.SetReadStart(readStart);
    // A new drawing is converted without undo recording; a document that was already open keeps
    // it.
    view.SetUndoRecording(!newDrawing);
    GroupManager* groups = TheGroupMgr(doc);
    if (groups) groups->SetEditorUpdateMode(false);
    // Counted before the conversion because the document may already hold entities: 12 before and
    // 250 after are reported as 238 made. The difference is held at 0 or above.
    const long before = ModelSpaceEntityCount(doc);
    view.Convert(-1.0, false);
    if (groups) {
        groups->PurgeEmptyGroups(1);
        groups->SetEditorUpdateMode(true);
    }
    // What came of it on one line, then what the user should know of.
    const GeomArxView::Statistics& s = view.Stats();
    // Elements in otherElements are not errors; the message lists them separately as skipped.
    const int errors = s.lineErrors + s.arcErrors + s.circleErrors + s.ellipseErrors + s.splineErrors +
                       s.textErrors + s.fontErrors + s.dimensionErrors + s.constructionLineErrors +
                       s.markerErrors + s.groupErrors + s.hatchErrors + s.areaErrors;
    const long made = std::max(0L, ModelSpaceEntityCount(doc) - before);
    // The report by its full name, as the platform names files.
    const std::wstring reportName = view.ReportFileName();
    std::wstring report(MAX_PATH, L'\0');
    DWORD length =
        GetFullPathNameW(reportName.c_str(), static_cast<DWORD>(report.size()), report.data(), nullptr);
    // On success the call returns the length without the terminator, and for a short buffer the
    // size needed with it. A path of 300 characters first returns 301; the buffer grows to 301 and
    // the second call returns 300, which passes the check below. A failure gives 0, and the plain
    // report name is used.
    if (length >= report.size()) {
        report.resize(length);
        length =
            GetFullPathNameW(reportName.c_str(), static_cast<DWORD>(report.size()), report.data(), nullptr);
    }
    report.resize(length > 0 && length < report.size() ? length : 0);
    if (report.empty()) report = reportName;
    std::wstring line = L"\nTarvix-Import: " + std::to_wstring(model.recordCount) + L" Elemente, " +
                        std::to_wstring(made) + L" Objekte erzeugt, " + std::to_wstring(s.otherElements) +
                        L" übersprungen, " + std::to_wstring(errors) + L" Fehler";
    if (!view.ReportFailed()) line += L"; Protokoll: " + report;
    acutPrintf(L"%ls\n", line.c_str());
    if (view.ReportFailed())
        acutPrintf(L"Warnung: Das Protokoll %ls konnte nicht geschrieben werden.\n", report.c_str());
    if (model.endedEarly)
        acutPrintf(L"Warnung: Die Zeichnung %ls endet mitten in einem Element; gelesen wurde bis dorthin.\n",
                   fileName);

    resbuf icon{};
    icon.restype = RTSHORT;
    icon.resval.rint = 3;
    acedSetVar(L"UCSICON", &icon);
    ads_point origin = {model.origin.x, model.origin.y, 0.0};
    ads_point origin_ucs = {0, 0, 0};
    // The command reads points in the current UCS, so the model's origin is converted from world
    // coordinates first.
    acdbWcs2Ucs(origin, origin_ucs, false);
    acedCommandS(RTSTR, L"_ucs", RTSTR, L"_o", RT3DPOINT, origin_ucs, RTNONE);
    resbuf base{};
    // INSBASE is expressed in the current UCS. Setting it to zero after the UCS has moved puts the
    // base point on the model's origin; before the move it would land on the old origin.
    base.restype = RT3DPOINT;
    base.resval.rpoint[0] = base.resval.rpoint[1] = base.resval.rpoint[2] = 0.0;
    acedSetVar(L"INSBASE", &base);

    CvAcadDbConfig* config = TheConfigMgr();
    if (config && config->GetSaveCvData() == 0)
        TheCorvaneVars(AcDb::kForWrite, doc)->SetSaveCvData(false, true);
    // Runs after the UCS, base point and settings are set, so the file holds them. The zoom below
    // is only queued and comes later than this save.
    if (config && config->GetAutoDWGSave() != 0) SaveConvertedDrawing(doc, fileName);

    if (adb) {
        AcGePoint2d low, high;
        adb->GetLimits(low, high);
        // The typed window is read in the UCS just moved. With world axes, an origin of 100,50 and
        // limits from 0,0 to 420,297, the window sent is -100,-50 to 320,247.
        ads_point lw = {low.x, low.y, 0}, hw = {high.x, high.y, 0}, lu, hu;
        acdbWcs2Ucs(lw, lu, false);
        acdbWcs2Ucs(hw, hu, false);
        wchar_t zoom[256];
        std::swprintf(zoom, sizeof zoom / sizeof *zoom, L"_zoom _w %f,%f %f,%f ", lu[0], lu[1], hu[0], hu[1]);
        acDocManager->sendStringToExecute(doc, zoom, true, false, true);
    }
    return 0;
}

// Replaces only the two Tarvix extensions, compared with case: plate.tvx gives plate.dwg, while
// plate.old gives plate.old.dwg. A dot in a folder name does no harm, since the text after it then
// matches neither extension.
std::wstring DaTvxConv::DrawingFileName(const std::wstring& tarvixName) {
    std::wstring name = tarvixName;
    const std::size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos) {
        const std::wstring extension = name.substr(dot);
        if (extension == L".tvx" || extension == L".trv") name.resize(dot);
    }
    return name + L".dwg";
}

// A leading $ or ! stands for a fixed library folder: $bolts/m8.tvx becomes
// /usr/Tarvix/bolts/m8.tvx. Other names, the empty one included, pass unchanged.
std::wstring DaTvxConv::SymbolFileName(const std::wstring& name) {
    if (!name.empty() && name[0] == L'$') return L"/usr/Tarvix/" + name.substr(1);
    if (!name.empty() && name[0] == L'!') return L"/usr/cadmin/Tarvix/" + name.substr(1);
    return name;
}

// A model scale of 0.5 in a drawing of scale 0.25 with sfk 2 gives 4. A zero drawing scale makes
// the quotient infinite or not a number, and a zero model scale or sfk makes it 0; these fall back
// to 1, as such a factor would ruin the matrix.
double DaTvxConv::SymbolScale(double modelScale, double drawingScale, double sfk) {
    const double f = modelScale / drawingScale * sfk;
    return std::isfinite(f) && f != 0 ? f : 1.0;
}

// Returns 0 when no file was chosen or the model gave no entities, and 1 otherwise, including
// after a load fault that was alerted.
int DaTvxConv::InsertSymbol(const wchar_t* args) {
    std::wstring name;
    if (std::wstring(args) == L"arg") {
        name = ChooseTarvixFile(7, L"CRVN:InsertTvxSymbol");
        if (name.empty()) return 0;
    } else {
        name = args;
    }
    name = SymbolFileName(name);
    ISGeomModel model;
    model.SetFileName(name.c_str());
    const int code = model.Load();
    if (code != 0) {
        AlertFileFault(name, code, model);
        return 1;
    }
    TvxConvSettings::Instance().Load();

    AcDbObjectId group;
    {
        AcadDb* slot = nullptr;
        // The view lives only in this block, while the model must outlast it: its scale and origin
        // are needed for the placement below.
        GeomArxView view(&model);
        view.SetDatabaseSlot(&slot);
        GroupManager* groups = TheGroupMgr();
        if (groups) groups->SetEditorUpdateMode(false);
        view.InsertAsGroup(group);
        if (groups) {
            groups->PurgeEmptyGroups(1);
            groups->SetEditorUpdateMode(true);
            groups->SetGroupChanged(group, GroupManager::kGroupCreated);
        }
        TheCorvaneVars(AcDb::kForWrite)->SetGroupMode(1, true);
    }

    auto* record = new InputDataSymbol(0);
    AcDbObjectIdArray ids;
    if (GroupManager* groups = TheGroupMgr(); groups && !group.isNull()) groups->GetGroupEntities(group, ids);
    // Also the way out when the group id stayed null. The record has not been given to a chart
    // yet, so it is freed here.
    if (ids.isEmpty()) {
        delete record;
        return 0;
    }
    const double drawingScale = TheCorvaneVars(AcDb::kForRead)->GetScale(true);
    const double sfk = TheCorvaneVars(AcDb::kForRead)->GetSFK(true);
    const AcGePoint3d base(model.origin.x, model.origin.y, 0.0);
    AcGeMatrix3d scaling = AcGeMatrix3d::scaling(SymbolScale(model.scale, drawingScale, sfk), base);
    AcGeMatrix3d align;
    if (AcDbDatabase* database =
            acDocManager->curDocument() ? acDocManager->curDocument()->database() : nullptr) {
        const AcGeVector3d x = database->ucsxdir();
        const AcGeVector3d y = database->ucsydir();
        // Carries the model's origin to the UCS origin and the world axes to the UCS axes, with Z
        // as the cross product of X and Y. Without a database the matrix stays the identity.
        align.setToAlignCoordSys(base, AcGeVector3d::kXAxis, AcGeVector3d::kYAxis, AcGeVector3d::kZAxis,
                                 database->ucsorg(), x, y, x.crossProduct(y));
    }
    // The product works from right to left: align, then scale about base, then shift. With base
    // 10,10, factor 2 and the UCS at the world origin, the base goes to 0,0, then to -10,-10 and
    // ends at -1010,-1010.
    AcGeMatrix3d placement = AcGeMatrix3d::translation(AcGeVector3d(-1000, -1000, 0)) * scaling * align;
    if (AcadDb* adb = TheAcadDb()) adb->TransformEntities(&ids, placement, 0, 0);
    record->m_ids->append(ids);
    // The reference point goes through the same matrix as the entities, so it still marks the
    // model's origin on the moved symbol.
    record->m_points->append(placement * base);
    ChartAction* chart = NewSymbolChart(record);
    if (!chart) {
        // Without the placement the symbol ends as one cancelled before its
        // first drop: its entities go and no group name waits.
        delete record;
        resbuf* empty = acutBuildList(RTSTR, L"", 0);
        acedPutSym(L"cv_setgroupname", empty);
        acutRelRb(empty);
        return 1;
    }
    svcsteps::PlaceSymbol(m_dispatcher, chart, record);
    return 1;
}

int DaTvxConv::StartConfigurator() {
    CvAcadDbConfig* config = TheConfigMgr();
    // The quotes keep an installation path with spaces together as one program name. The path must
    // end with a separator, since bin is appended directly.
    std::wstring command =
        L"\"" + (config ? config->ProductInstPath() : std::wstring()) + L"bin\\" + L"tvx2dwgconfig.exe\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // The call may write into the command line, so it gets the string's own buffer and not a
    // constant.
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        const std::wstring text = L"Startet nicht:\n" + command;
        acedAlert(text.c_str());
        return 0;
    }
    // Closing the handles does not end the program; it runs on its own and nobody waits for it.
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return 0;
}
