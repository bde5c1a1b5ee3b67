/*
 * Loads as an ARX module that writes a drawing's block references into a workbook beside it.
 * Loading registers three commands and reads the configuration; unloading removes the commands and
 * the per-document records. The two list commands share one path: check that the drawing is saved,
 * gather the references of model space, stop if there is neither a workbook nor a match, then
 * prepare the connection and hand it to the exporter. The third command just prepares the
 * connection, which opens the workbook.
 */
#include "SheetlinkApp.h"

#include <memory>

#include "BlockConfig.h"
#include "ExcelConnection.h"
#include "ListExport.h"
#include "SheetlinkConfig.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbObjectIterator.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcEdCommandStack.h"
#include "ed/AcRxApp.h"
#include "ed/aced.h"
#include "ui/AdUi.h"
#include "ui/Resources.h"
#include "win/WinFile.h"
#include "win/WinProcess.h"

namespace {

constexpr const ACHAR* kGroup = L"CRVN";

AFX_EXTENSION_MODULE s_extensionModule;
// Null before the init message and again after the unload. The module owns it, so a pointer taken
// from SheetlinkDataManager() must not be kept past the unload.
std::unique_ptr<AsdkDataManager<CDocData>> s_dataManager;

// The one name serves as both global and local name. All commands go into one group, so that the
// unload can remove them with a single call.
void AddCommand(const ACHAR* name, AcRxFunctionPtr fn) {
    acedRegCmds->addCommand(kGroup, name, name, ACRX_CMD_TRANSPARENT | ACRX_CMD_USEPICKSET, fn);
}

class CSheetlinkApp : public AcRxArxApp {
public:
    AcRx::AppRetCode On_kInitAppMsg(void* pkt) override {
        acrxDynamicLinker->unlockApplication(pkt);
        acrxDynamicLinker->registerAppMDIAware(pkt);
        AddCommand(L"CRVNPOSLIST", CrvnPosList);
        AddCommand(L"CRVNPARTLIST", CrvnPartList);
        AddCommand(L"CRVNOPENSTLFILE", CrvnOpenStlFile);
        // Reads the INI file now, so that a problem with it shows at load.
        CSheetlinkConfig::Instance();
        if (!s_dataManager) s_dataManager = std::make_unique<AsdkDataManager<CDocData>>();
        return AcRx::kRetOK;
    }
    AcRx::AppRetCode On_kUnloadAppMsg(void*) override {
        acedRegCmds->removeGroup(kGroup);
        s_dataManager.reset();
        return AcRx::kRetOK;
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        if (!s_extensionModule.bInitialized) AfxInitExtensionModule(s_extensionModule, instance);
        InitAcUiDLL();
    } else if (reason == DLL_PROCESS_DETACH) {
        if (s_extensionModule.bInitialized) AfxTermExtensionModule(s_extensionModule);
    }
    return TRUE;
}

IMPLEMENT_ARX_ENTRYPOINT(CSheetlinkApp)

AsdkDataManager<CDocData>* SheetlinkDataManager() {
    return s_dataManager.get();
}

CString GetWorkbookPath(const CString& drawingPath) {
    const int dot = drawingPath.ReverseFind(L'.');
    const int slash = std::max(drawingPath.ReverseFind(L'\\'), drawingPath.ReverseFind(L'/'));
    // A dot starts an extension only behind the last separator: in C:\a.b\part the dot is at 4 and
    // the slash at 6, so the path is kept whole and becomes C:\a.b\part.xls. With neither present
    // both are -1, and the name is kept too.
    const CString base = dot > slash ? drawingPath.Left(dot) : drawingPath;
    return base + L".xls";
}

CString GetWorkbookPath() {
    AcApDocument* doc = acDocManager->curDocument();
    return GetWorkbookPath(doc ? CString(doc->fileName()) : CString());
}

namespace {

// The workbook lies beside the drawing: one never saved has none.
bool DrawingSaved() {
    resbuf titled;
    if (acedGetVar(L"DWGTITLED", &titled) != RTNORM || titled.resval.rint <= 0) {
        acedAlert(L"Zeichnung nicht gespeichert, bitte zuerst speichern!!");
        return false;
    }
    return true;
}

} // namespace

bool PrepareExcel(CExcelConnection& connection) {
    connection.SetTemplate(CSheetlinkConfig::Instance()->GetTemplate());
    connection.InitCom();
    // Needed here as well as in RunList, because CrvnOpenStlFile comes straight to this function.
    if (!DrawingSaved()) return false;
    if (connection.Start(true) == 0) return false;
    return connection.OpenWorkbook(GetWorkbookPath());
}

bool CollectBlockReferences(AcDbObjectIdArray& ids) {
    AcApDocument* doc = acDocManager->curDocument();
    AcDbDatabase* db = doc ? doc->database() : nullptr;
    if (!db) return false;
    AcDbBlockTable* table = nullptr;
    if (db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return false;
    AcDbBlockTableRecord* modelSpace = nullptr;
    const Acad::ErrorStatus es = table->getAt(ACDB_MODEL_SPACE, modelSpace, AcDb::kForRead);
    // Closed before the result is tested, so that the failing path leaves no open table behind.
    table->close();
    if (es != Acad::eOk) return false;
    AcDbBlockTableRecordIterator* it = nullptr;
    if (modelSpace->newIterator(it) == Acad::eOk) {
        for (; !it->done(); it->step()) {
            AcDbEntity* entity = nullptr;
            if (it->getEntity(entity, AcDb::kForRead) != Acad::eOk) continue;
            // The cast gives null for other entities; a multiple insert derives from
            // AcDbBlockReference and is kept. Ids are appended to whatever the array already
            // holds.
            if (auto* reference = AcDbBlockReference::cast(entity)) ids.append(reference->objectId());
            entity->close();
        }
        delete it;
    }
    modelSpace->close();
    return true;
}

namespace {

void RunList(bool (*exportList)(const CSheetlinkConfig&, const AcDbObjectIdArray&, CExcelConnection&),
             bool partList) {
    if (!DrawingSaved()) return;
    AcDbObjectIdArray ids;
    CollectBlockReferences(ids);
    // A list that matches nothing makes and opens no workbook. Where the
    // drawing already has one, the export runs: the earlier list's rows, of
    // parts that are gone now, are emptied as a shorter list empties them.
    const DWORD workbook = GetFileAttributesW(GetWorkbookPath());
    // A folder of that name does not count as a workbook.
    const bool workbookExists = workbook != INVALID_FILE_ATTRIBUTES && !(workbook & FILE_ATTRIBUTE_DIRECTORY);
    if (!workbookExists && !ListMatchesAny(*CSheetlinkConfig::Instance(), ids, partList)) return;
    CExcelConnection connection;
    if (!PrepareExcel(connection)) return;
    exportList(*CSheetlinkConfig::Instance(), ids, connection);
    connection.Release();
}

} // namespace

void CrvnPosList() {
    RunList(ExportPositionList, false);
}

void CrvnPartList() {
    RunList(ExportPartList, true);
}

void CrvnOpenStlFile() {
    CExcelConnection connection;
    // PrepareExcel has one result for all its failures, so an unsaved drawing gets the alert and
    // then this line too.
    if (!PrepareExcel(connection))
        acutPrintf(L"\nDie Excel-Datei %s kann nicht geöffnet werden!\n", GetWorkbookPath().GetString());
}
