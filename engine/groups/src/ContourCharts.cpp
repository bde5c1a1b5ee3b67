// The contour drawing a calling program asked for (its name in the LISP
// symbol cv_contourFile) written from the work list, and the temporary
// entities a cut left handed to the 3D modeller.
#include <cwctype>
#include <string>

#include "GroupSteps.h"
#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvAccessors.h"
#include "dwg2inv/InvDwgImport.h"
#include "engine/input/EntityScale.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/EngineUtilities.h"
#include "engine/core/InputData.h"
#include "engine/groups/WorkListCharts.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbEntity.h"
#include "db/AcadErrorStatus.h"
#include "db/resbuf.h"
#include "ed/aced.h"
#include "win/WinFile.h"

namespace {

constexpr int kContourEmptyList = 154;
constexpr int kNoContourName = 202;
constexpr int kOverwrite = 203;
constexpr int kNoCutEntities = 346;
constexpr int kCutFirst = 347;
constexpr int kScalesDiffer = 348;

// The string of the LISP symbol, empty when it is unset or no string.
std::wstring LispString(const wchar_t* symbol) {
    resbuf* value = nullptr;
    std::wstring text;
    if (acedGetSym(symbol, &value) == RTNORM && value && value->restype == RTSTR && value->resval.rstring)
        text = value->resval.rstring;
    if (value) acutRelRb(value);
    return text;
}

// The reserved device names of the platform, with or without an extension.
bool IsDeviceName(const std::wstring& path) {
    std::wstring::size_type start = path.find_last_of(L"\\/:");
    std::wstring stem = path.substr(start == std::wstring::npos ? 0 : start + 1);
    stem = stem.substr(0, stem.find(L'.'));
    while (!stem.empty() && stem.back() == L' ')
        stem.pop_back();
    for (wchar_t& c : stem)
        c = static_cast<wchar_t>(std::towupper(c));
    if (stem == L"CON" || stem == L"PRN" || stem == L"AUX" || stem == L"NUL" || stem == L"CONIN$" ||
        stem == L"CONOUT$")
        return true;
    // The ports take the digits 1 to 9 and the code page's superscripts ¹ ² ³.
    return stem.size() == 4 && (stem.compare(0, 3, L"COM") == 0 || stem.compare(0, 3, L"LPT") == 0) &&
           ((stem[3] >= L'1' && stem[3] <= L'9') || stem[3] == L'\u00B9' || stem[3] == L'\u00B2' ||
            stem[3] == L'\u00B3');
}

bool ExistsAsFile(const std::wstring& name) {
    FILE* file = _wfopen(name.c_str(), L"rb");
    if (!file) return false;
    fclose(file);
    return true;
}

// Asks whether the existing file is replaced: only an answer starting with
// N keeps it, and so does a cancel; Enter and any other answer replace it.
bool AskOverwrite() {
    acutPrintf(L"\n");
    const std::wstring keywords = DrafterText(32) + L" " + DrafterText(33);
    acedInitGet(0, keywords.c_str());
    wchar_t answer[101] = {};
    const int rc = acedGetKword(grpsteps::Prompt(kOverwrite), answer, 101);
    if (rc == RTNONE) return true;
    if (rc != RTNORM) return false;
    return answer[0] != L'N' && answer[0] != L'n';
}

// The entities with the base point (world coordinates) into a new drawing,
// saved under the name with a backup of an older file.
Acad::ErrorStatus WriteContour(AcDbDatabase* db, AcDbObjectIdArray& ids, const AcGePoint3d& base,
                               const std::wstring& name) {
    AcDbDatabase* out = nullptr;
    Acad::ErrorStatus status = db->wblock(out, ids, base);
    if (status == Acad::eOk && out) status = out->saveAs(name.c_str(), true, AcDb::kDHL_1032, nullptr);
    delete out;
    return status;
}

} // namespace

bool IsWritableFileName(const wchar_t* name) {
    if (!name || !*name) return false;
    const std::wstring path(name);
    if (path.back() == L'\\' || path.back() == L'/') return false;
    // Device and raw volume paths.
    if (path.rfind(L"\\\\.\\", 0) == 0 || path.rfind(L"\\\\?\\", 0) == 0 || IsDeviceName(path)) return false;
    const DWORD attributes = GetFileAttributesW(name);
    if (attributes == INVALID_FILE_ATTRIBUTES) return true; // a new file
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

int ActionListCompassContour::Perform(InputData* input) {
    AcadDb* adb = TheAcadDb();
    if (adb && input->m_points->length() == 1) {
        AcDbObjectIdArray* list = adb->GetWorkListEntities();
        const std::wstring name = LispString(L"cv_contourFile");
        if (!IsWritableFileName(name.c_str())) {
            acedAlert(grpsteps::Prompt(kNoContourName));
        } else if (!list || list->isEmpty()) {
            acedAlert(grpsteps::Prompt(kContourEmptyList));
        } else {
            const bool write = !ExistsAsFile(name) || AskOverwrite();
            // The record's point is a world point, as wblock takes it (and
            // as the cut writes its base point).
            const AcGePoint3d base = input->m_points->first();
            AcDbObjectIdArray ids = *list;
            adb->AppendAssocObjIds(ids);
            if (write) {
                const Acad::ErrorStatus status = WriteContour(adb->GetAcDbDatabase(), ids, base, name);
                if (status != Acad::eOk) grpsteps::AlertWriteFailure(status);
            }
        }
        grpsteps::EmptyWorkList();
    }
    input->ResetAll();
    return kNextState;
}

int ActionDwg2Inv::Perform(InputData* input) {
    AcadDb* adb = TheAcadDb();
    if (adb && input->m_points->length() == 1) {
        AcDbObjectIdArray ids;
        adb->GetTmpEntities(ids);
        if (ids.isEmpty()) {
            grpsteps::AlertTwo(kNoCutEntities, kCutFirst);
        } else {
            // The first scale of the suite among the entities (1 when none
            // has one); a differing one is reported once, and one the host
            // drew has none to differ.
            double scale = 0.0;
            for (const AcDbObjectId& id : ids) {
                AcDbEntity* ent = nullptr;
                if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) continue;
                const double s = SuiteScaleOf(ent);
                ent->close();
                if (scale == 0.0) {
                    scale = s;
                } else if (ScalesDiffer(s, scale)) {
                    acedAlert(grpsteps::Prompt(kScalesDiffer));
                    break;
                }
            }
            if (scale == 0.0) scale = 1.0;
            // The transfer moves the entities by the world base point.
            const AcGePoint3d base = input->m_points->first();
            InvDwgImport transfer;
            CvAcadDbConfig* config = TheConfigMgr();
            transfer.SetImportIniFile(CString(config ? config->GetInventorImportIniFile() : L""));
            transfer.SetTmpDwgFile(CString(config ? config->GetInventorImportTmpDwgFile() : L""));
            transfer.DoIt(ids, base, scale);
        }
        grpsteps::EmptyWorkList();
    }
    input->ResetAll();
    return kAbortChart;
}

ListCompassContourChart::ListCompassContourChart()
    : ChartAction(0, new InputData, grpsteps::StateList().Jig(new ActionListCompassContour, 201).List()) {}

Dwg2InvChart::Dwg2InvChart()
    : ChartAction(1, new InputData, grpsteps::StateList().Jig(new ActionDwg2Inv, 333).List()) {}
