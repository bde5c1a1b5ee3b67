// The two mappers of the button-state synchronisation: word names formed from
// the drawing's settings object, the system variables, the header variables
// and two layers; the words found set the buttons.
#include <cmath>
#include <cstdio>
#include <cwctype>
#include <string>

#include "common/ISErrorHandler.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcApDocManager.h"
#include "ed/aced.h"
#include "ge/AcGeVector3d.h"
#include "q9z4ui/ButtonStateSync.h"
#include "q9z4ui/CV_Application.h"
#include "q9z4ui/UIConfiguration.h"

namespace {

// printf into a growable text.
template <typename... Args> std::wstring SyncFormat(const wchar_t* format, Args... args) {
    // A negative result can mean a short buffer or arguments that cannot be converted. The buffer
    // grows 128, 512, 2048 and so on, and the cap ends the second case with an empty text instead
    // of an endless loop.
    std::wstring text(128, L'\0');
    for (;;) {
        const int n = std::swprintf(text.data(), text.size(), format, args...);
        // The size includes room for the terminator, hence the strict comparison.
        if (n >= 0 && static_cast<std::size_t>(n) < text.size()) {
            text.resize(static_cast<std::size_t>(n));
            return text;
        }
        if (text.size() >= (std::size_t{1} << 20)) return L"";
        text.resize(text.size() * 4);
    }
}

std::wstring SyncDecimal(long value) {
    return std::to_wstring(value);
}

std::wstring SyncUpper(std::wstring text) {
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

bool SyncEqualNoCase(const std::wstring& a, const wchar_t* b) {
    return SyncUpper(a) == SyncUpper(b);
}

// A system variable as an integer (0 when it cannot be read).
long SyncIntVar(const wchar_t* name) {
    resbuf rb{};
    if (acedGetVar(name, &rb) != RTNORM) return 0;
    // The type tells which member of the union is valid; a real or a text reads as 0.
    if (rb.restype == RTSHORT) return rb.resval.rint;
    if (rb.restype == RTLONG) return rb.resval.rlong;
    return 0;
}

// A system variable's text ("" when it cannot be read).
std::wstring SyncTextVar(const wchar_t* name) {
    resbuf rb{};
    if (acedGetVar(name, &rb) != RTNORM || rb.restype != RTSTR) return L"";
    std::wstring text = rb.resval.rstring ? rb.resval.rstring : L"";
    // The string returned by acedGetVar belongs to the caller. It is hung into a buffer of the
    // runtime so that acutRelRb frees it with the matching allocator, and it has been copied
    // before that.
    resbuf* own = acutNewRb(RTSTR);
    if (own) {
        own->resval.rstring = rb.resval.rstring;
        acutRelRb(own);
    }
    return text;
}

// A system variable's point as a vector (false when it cannot be read).
bool SyncVectorVar(const wchar_t* name, AcGeVector3d& v) {
    resbuf rb{};
    if (acedGetVar(name, &rb) != RTNORM || (rb.restype != RT3DPOINT && rb.restype != RTPOINT)) return false;
    // A 2D point carries no usable third coordinate, so z is set to 0.
    v.set(rb.resval.rpoint[0], rb.resval.rpoint[1], rb.restype == RT3DPOINT ? rb.resval.rpoint[2] : 0.0);
    return true;
}

bool SyncAlong(const AcGeVector3d& v, const AcGeVector3d& direction) {
    // A zero vector has no direction and therefore matches none.
    return !v.isZeroLength() && v.isCodirectionalTo(direction);
}

// The name of a symbol table record ("" when it cannot be read).
std::wstring SyncRecordName(AcDbObjectId id) {
    if (id.isNull()) return L"";
    AcDbSymbolTableRecord* rec = nullptr;
    if (acdbOpenObject(rec, id, AcDb::kForRead) != Acad::eOk) return L"";
    const ACHAR* name = nullptr;
    std::wstring text;
    // The name is copied while the record is open, since the pointer may refer to the record's own
    // storage.
    if (rec->getName(name) == Acad::eOk && name) text = name;
    rec->close();
    return text;
}

// The current document's settings object, or null without a document with a
// database.
CorvaneVars* SyncCurrentVars() {
    // A caller that gets an object here ends its work with CloseTheCorvaneVars, as
    // CvvarUIMapper::UpdateAll does.
    AcApDocument* doc = acDocManager ? acDocManager->curDocument() : nullptr;
    if (!doc || !doc->database() || !DoesAcadDbExist(doc)) return nullptr;
    return TheCorvaneVars(AcDb::kForRead, doc);
}

// Reads a value of the current document's settings object without closing
// what its caller may hold open: the object is opened for reading on its own
// (a writer elsewhere leaves the fallback); an object not yet in the drawing
// is made as the mapper of the settings does it.
template <typename T, typename Read> T SyncReadSetting(Read read, T fallback) {
    AcApDocument* doc = acDocManager ? acDocManager->curDocument() : nullptr;
    if (!doc || !doc->database() || !DoesAcadDbExist(doc)) return fallback;
    const AcDbObjectId id = TheCorvaneVarsId(doc);
    if (id.isNull()) {
        // This object comes from the shared accessor and is given back through
        // CloseTheCorvaneVars. The one opened directly further down is closed by its own close(),
        // so the two ways must not be mixed.
        CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead, doc);
        const T value = vars ? read(vars) : fallback;
        CloseTheCorvaneVars(doc);
        return value;
    }
    CorvaneVars* vars = nullptr;
    if (acdbOpenObject(vars, id, AcDb::kForRead) != Acad::eOk || !vars) return fallback;
    // The value is taken as a copy before the object closes, so a reader must not return a pointer
    // into the settings.
    const T value = read(vars);
    vars->close();
    return value;
}

bool SyncOn() {
    return UIConfiguration::Instance().IsSyncOn() != 0;
}

} // namespace

// --- words ---------------------------------------------------------------------------------------

bool ButtonWordMapper::LookupWord(const wchar_t* name, int& exeId, int& subId, int& familyId) {
    // LookupButtonWord reports success as 0, which becomes true here.
    return UIConfiguration::Instance().LookupButtonWord(name, exeId, subId, familyId) == 0;
}

void ButtonWordMapper::SetButtons(int exeId, int subId, int familyId, const wchar_t* argument) {
    // Without an application object there are no panels to update and the call does nothing.
    if (CV_Application* app = CV_App()) app->UpdateButtons(exeId, subId, familyId, argument);
}

// True means that the word was found, not that a button changed. The subId output is written only
// in that case, so callers preset it. The fallback chains of both mappers rest on this result.
bool ButtonWordMapper::ApplyWord(const std::wstring& name, const std::wstring& argument, int* subId) {
    ReportTrace(1, L"Searching for word \"%ls\" in config.\n", name.c_str());
    int exe = -1, sub = -1, family = 0;
    if (!LookupWord(name.c_str(), exe, sub, family)) return false;
    ReportTrace(1, L"Update Buttons exeid=%d, subid=%d, groupid=%d, arg=%ls\n", exe, sub, family,
                argument.c_str());
    SetButtons(exe, sub, family, argument.c_str());
    if (subId) *subId = sub;
    return true;
}

// The specific word is tried first and the general one only when the first is not defined. Both
// get the same argument; callers that need a different one for the fallback chain ApplyWord
// themselves.
void ButtonWordMapper::ApplyWordOr(const std::wstring& name, const std::wstring& fallback,
                                   const std::wstring& argument) {
    if (!ApplyWord(name, argument)) ApplyWord(fallback, argument);
}

// Any nonzero value counts as 1: "GROUPMODE" with 4 looks for "GROUPMODE_1", then for "GROUPMODE",
// both with argument "1".
void ButtonWordMapper::ApplyFlagWord(const wchar_t* name, int value) {
    const int v = value != 0 ? 1 : 0;
    const std::wstring argument = v ? L"1" : L"0";
    if (!ApplyWord(SyncFormat(L"%ls_%d", name, v), argument)) ApplyWord(name, argument);
}

// --- settings object -----------------------------------------------------------------------------

void CvvarUIMapper::UpdateAll() {
    if (!SyncOn()) return;
    CorvaneVars* vars = SyncCurrentVars();
    if (!vars) return;
    // Holds each code that ApplyCode handles exactly once. A new case has to be added here as
    // well, or the full synchronisation passes it by.
    static const int kOrder[] = {17, 1,  14, 26, 2,  18, 13, 10, 21, 7,  4,  3,  5,  6,  8,  11, 19, 20, 16,
                                 9,  12, 22, 23, 24, 25, 28, 29, 33, 34, 30, 31, 35, 36, 32, 37, 38, 39, 27};
    for (int code : kOrder)
        ApplyCode(vars, code);
    CloseTheCorvaneVars();
}

void CvvarUIMapper::OnSettingChanged(CorvaneVars* vars) {
    if (!vars || !SyncOn()) return;
    AcApDocument* doc = acDocManager ? acDocManager->curDocument() : nullptr;
    if (!doc || !doc->database() || !DoesAcadDbExist(doc)) return;
    // The settings object itself names the setting that changed last, so only that setting's words
    // are applied.
    ApplyCode(vars, vars->GetCvVarChanged());
    CloseTheCorvaneVars();
}

void CvvarUIMapper::ApplyCode(CorvaneVars* vars, int code) {
    switch (code) {
    case 17:
        ApplyFlagWord(L"SYMLAYERMODE", vars->GetSymbolLayerMode(false));
        break;
    case 1:
        ApplyFlagWord(L"CREATEAXIS", vars->GetCreateAxisMode(false));
        break;
    case 14:
        ApplyFlagWord(L"PROPMODE", vars->GetPropMode(false));
        break;
    case 26:
        ApplyFlagWord(L"AUTOUCSORIG", vars->GetAutoUCSOrig(false));
        break;
    case 2:
        ApplyFlagWord(L"CREATEMARKER", vars->GetCreateMarkerMode(false));
        break;
    case 18:
        // The flag says whether the factor departs from 1: 1.0 gives SFK_0 and 0.5 gives SFK_1.
        // The tolerance keeps rounding noise from counting as a change.
        ApplyFlagWord(L"SFK", std::fabs(vars->GetSFK(false) - 1.0) >= 0.000001 ? 1 : 0);
        break;
    case 13:
        ApplyFlagWord(L"POLYGONTYPE", vars->GetPolygonType(false));
        break;
    case 10:
        ApplyFlagWord(L"GROUPMODE", vars->GetGroupMode(false));
        break;
    case 21:
        ApplyFlagWord(L"TRIMMODE", vars->GetTrimMode(false));
        break;
    case 7:
        ApplyFlagWord(L"DIVIDEMODE", vars->GetDivideMode(false));
        break;
    case 4:
        ApplyFlagWord(L"DIMTXTLEADER", vars->GetDimTextLeader(false));
        break;
    case 3:
        ApplyFlagWord(L"DIMTOLERANCED", vars->GetDimToleranced(false));
        break;
    case 5:
        ApplyFlagWord(L"DIMTXTFREE", vars->GetDimFreeText(false));
        break;
    case 6: {
        const wchar_t* word = nullptr;
        if (vars->GetDimType(false) != 0) {
            // The angle is in radians and its sign is ignored: 0 is horizontal, plus or minus pi/2
            // vertical. Other values take the angle word, and that includes pi, although it lies
            // along the horizontal too.
            const double a = std::fabs(vars->GetDimAngle(false));
            word = a < 0.000001                                   ? L"DIMTYPE_HOR"
                   : std::fabs(a - 1.5707963267948966) < 0.000001 ? L"DIMTYPE_VER"
                                                                  : L"DIMTYPE_ANGLE";
        } else {
            word = vars->GetDimBow(false) != 0 ? L"DIMTYPE_BOW" : L"DIMTYPE_ALIGNED";
        }
        ApplyWord(word, L"arg");
        break;
    }
    case 8:
        ApplyFlagWord(L"FILTERFLAG", vars->GetFilterFlag(false));
        break;
    case 11:
        ApplyFlagWord(L"GROUPSELALL", vars->GetGroupSelectAll(false));
        break;
    case 19: {
        const ACHAR* just = vars->GetTextJustification(false);
        const std::wstring text = just ? just : L"";
        // The third character chooses the horizontal word and the second the vertical one, so "mc"
        // after any first character gives VCENTER and HCENTER. A short text or another letter,
        // capitals included, falls to left and top.
        const wchar_t h = text.size() > 2 ? text[2] : L'\0';
        const wchar_t v = text.size() > 1 ? text[1] : L'\0';
        ApplyWord(h == L'c' ? L"TXTJUST_HCENTER" : h == L'r' ? L"TXTJUST_HRIGHT" : L"TXTJUST_HLEFT", text);
        ApplyWord(v == L'b' ? L"TXTJUST_VBOTTOM" : v == L'm' ? L"TXTJUST_VCENTER" : L"TXTJUST_VTOP", text);
        break;
    }
    case 20:
        ApplyFlagWord(L"TXTSZAUTO", vars->GetTextSizeAuto(false));
        break;
    case 16:
        ApplyFlagWord(L"SCALETEXT", vars->GetScaleText(false));
        break;
    case 9: {
        const int colour = vars->GetGroupColor(false);
        // Colours other than 1 and 2 are shown as 0, and the argument carries this reduced digit
        // and not the real colour.
        const int digit = colour == 1 || colour == 2 ? colour : 0;
        ApplyWord(SyncFormat(L"GROUPCOLOR_%d", digit), SyncDecimal(digit));
        break;
    }
    case 12:
        ApplyFlagWord(L"GROUPREDRAW", vars->GetGroupRedraw(false));
        break;
    case 22:
        ApplyFlagWord(L"SELECTMODE", vars->GetSelectMode(false));
        break;
    case 23:
        ApplyFlagWord(L"REPLACEBLOCK", vars->GetReplaceBlock(false));
        break;
    case 24:
        ApplyFlagWord(L"EDITATTRIBUTE", vars->GetEditAttributeMode(false));
        break;
    case 25:
        ApplyFlagWord(L"COPYMODE", vars->GetCopyMode(false));
        break;
    case 28: {
        const int mode = vars->GetMassPropMode(false);
        // Each bit has a word of its own: mode 5 gives MASSPROPMODE1_1, MASSPROPMODE2_0,
        // MASSPROPMODE4_1, MASSPROPMODE8_0 and MASSPROPMODE16_0.
        for (int bit : {1, 2, 4, 8, 16})
            ApplyFlagWord(SyncFormat(L"MASSPROPMODE%d", bit).c_str(), mode & bit);
        break;
    }
    case 29:
        // The sense is inverted here: a set status applies the _0 word.
        ApplyFlagWord(L"MASSPROPSTATUS", vars->GetMassPropStatus(false) ? 0 : 1);
        break;
    case 33:
        ApplyFlagWord(L"SHOWCVCOORD", vars->GetShowCvCoordinates(false));
        break;
    case 34:
        ApplyFlagWord(L"SHOWGRPNAME", vars->GetShowGroupNames(false));
        break;
    case 30:
        ApplyFlagWord(L"SAVECVDATA", vars->GetSaveCvData(false));
        break;
    case 31: {
        const int mode = vars->GetGroupConvertMode(false);
        // Modes outside 1 to 3 use the word for 0.
        ApplyWord(SyncFormat(L"GROUPCONVERTMODE_%d", mode >= 1 && mode <= 3 ? mode : 0), L"arg");
        break;
    }
    case 35:
        ApplyFlagWord(L"KMD2GROUPMODE", vars->GetKMD2GroupMode(false));
        break;
    case 36:
        ApplyAutoDimWords(vars);
        break;
    case 32:
        // Only the value 1 counts as set, whereas ApplyFlagWord alone would accept any nonzero
        // value.
        ApplyFlagWord(L"SAVEASRELEASEID", vars->GetSaveAsReleaseId(false) == 1 ? 1 : 0);
        break;
    case 37:
        ApplyFlagWord(L"ROTATEHATCH", vars->GetRotateHatch(false));
        break;
    case 38:
        ApplyFlagWord(L"MTEXTUSENEWUI", vars->GetMTextUseNewUI(false));
        break;
    case 39:
        ApplyFlagWord(L"MTEXTALLOWTABS", vars->GetMTextAllowTabs(false));
        break;
    case 27: {
        AcApDocument* doc = acDocManager ? acDocManager->curDocument() : nullptr;
        // The view direction is a row of the other mapper, so a temporary one is made for the
        // current database. Its own reading of the settings goes through SyncReadSetting, because
        // vars is still in use here.
        if (doc && doc->database()) SysvarUIMapper(doc->database()).ApplyRow(SysvarUIMapper::kViewdir);
        break;
    }
    default:
        break; // 0, 15 and codes above 39 show nothing
    }
}

// The main mode decides which of the two sub-modes applies: the parallel mode counts only at 0 and
// the symmetric mode only at 2. The other one gets its _999 word. With m=2 and s=1 the words are
// AUTODIMMODE_2, AUTODIMPARALLELMODE_999 and AUTODIMSYMMODE_1.
void CvvarUIMapper::ApplyAutoDimWords(CorvaneVars* vars) {
    const int m = vars->GetAutoDimMode(false);
    const int p = vars->GetAutoParallelDimMode(false);
    const int s = vars->GetAutoSymDimMode(false);
    // An unexpected mode takes the _0 word, but the argument still carries the real number.
    ApplyWord(m == 1 ? L"AUTODIMMODE_1" : m == 2 ? L"AUTODIMMODE_2" : L"AUTODIMMODE_0", SyncDecimal(m));
    if (m != 0)
        ApplyWord(L"AUTODIMPARALLELMODE_999", L"999");
    else
        ApplyWord(p != 0 ? L"AUTODIMPARALLELMODE_1" : L"AUTODIMPARALLELMODE_0", SyncDecimal(p));
    if (m == 2)
        ApplyWord(s == 2   ? L"AUTODIMSYMMODE_2"
                  : s == 1 ? L"AUTODIMSYMMODE_1"
                           : L"AUTODIMSYMMODE_0",
                  SyncDecimal(s));
    else
        ApplyWord(L"AUTODIMSYMMODE_999", L"999");
    ApplyFlagWord(L"AUTODIMBOTHAXIS", vars->GetAutoDimBothAxis(false));
    ApplyFlagWord(L"AUTODIMROTATETEXT", vars->GetAutoDimRotateText(false));
    ApplyFlagWord(L"AUTODIMSHORTLINES", vars->GetAutoDimShortLines(false));
    ApplyFlagWord(L"AUTODIMSYMHALF", vars->GetAutoDimSymHalf(false));
    ApplyFlagWord(L"AUTODIMSYMINSIDE", vars->GetAutoDimSymInside(false));
}

// --- system variables ----------------------------------------------------------------------------

SysvarUIMapper::SysvarUIMapper() {
    // Without a document the database stays null, and UpdateAll, OnSysVarChanged, ApplyRow and
    // ApplyLayerOnWord then return at once.
    AcApDocument* doc = acDocManager ? acDocManager->curDocument() : nullptr;
    m_db = doc ? doc->database() : nullptr;
}

// Rows that read through acedGetVar take their value from the current document whatever database
// is given, so the database should be that document's own.
SysvarUIMapper::SysvarUIMapper(AcDbDatabase* db) : m_db(db) {}

void SysvarUIMapper::UpdateAll() {
    if (!m_db || !SyncOn()) return;
    // Relies on the Row values being contiguous from kCecolor to kAmLayer; a row placed outside
    // that range is not reached by the full update.
    for (int row = kCecolor; row <= kAmLayer; ++row)
        ApplyRow(static_cast<Row>(row));
}

void SysvarUIMapper::OnSysVarChanged(const wchar_t* name) {
    if (!m_db || !name || !SyncOn()) return;
    // One variable can touch several rows. The array has room for 7, which CVPORT fills, and count
    // tells how many are meant: the remaining places are zero-filled and must not be applied.
    struct Trigger {
        const wchar_t* name;
        Row rows[7];
        int count;
    };
    // A new entry has to go in at its wcscmp position, or the search may miss it. Names are
    // compared with case, so they are written in capitals.
    static const Trigger kTriggers[] = {
        {L"CECOLOR", {kCecolor, kCvgenLayer, kCvgenTextsize, kAmLayer}, 4},
        {L"CELTYPE", {kCeltype, kCvgenLayer, kCvgenTextsize, kAmLayer}, 4},
        {L"CHAMMODE", {kChammode}, 1},
        {L"CLAYER", {kClayer, kCvgenLayer, kCvgenTextsize, kAmLayer}, 4},
        {L"CVPORT", {kUcsDirection, kUcsAngle, kUcsCoplanar, kUcsicon, kViewdir, kSnapmode, kGridmode}, 7},
        {L"DIMASZ", {kArrows}, 1},
        {L"DIMBLK1", {kArrows, kDimblk1}, 2},
        {L"DIMBLK2", {kDimblk2}, 1},
        {L"DIMEXO", {kDimexo}, 1},
        {L"DIMJUST", {kDimupt}, 1},
        {L"DIMLFAC", {kDimlfac}, 1},
        {L"DIMPOST", {kDimpost}, 1},
        {L"DIMSAH", {kDimsah}, 1},
        {L"DIMSD1", {kDimsde}, 1},
        {L"DIMSD2", {kDimsde}, 1},
        {L"DIMSE1", {kDimsde}, 1},
        {L"DIMSE2", {kDimsde}, 1},
        {L"DIMUPT", {kDimupt}, 1},
        {L"DIMZIN", {kDimzin}, 1},
        {L"GRIDMODE", {kGridmode}, 1},
        {L"HPDOUBLE", {kHpdouble}, 1},
        {L"LWDISPLAY", {kLwdisplay}, 1},
        {L"MBUTTONPAN", {kMbuttonpan}, 1},
        {L"MIRRTEXT", {kMirrtext}, 1},
        {L"ORTHOMODE", {kOrthomode}, 1},
        {L"SNAPMODE", {kSnapmode}, 1},
        {L"TEXTSIZE", {kCvgenTextsize}, 1},
        {L"TRIMMODE", {kTrimmode}, 1},
        {L"UCSICON", {kUcsicon}, 1},
        {L"UCSORG", {kUcsorg}, 1},
    };
    // The table is sorted by name: a binary search per notification.
    std::size_t lo = 0, hi = sizeof kTriggers / sizeof kTriggers[0];
    // The range searched is lo up to but not including hi. For "DIMPOST" among the 30 entries mid
    // goes 15 (DIMSE1), 7 (DIMBLK2), 11, which is the match. A name that is not in the table ends
    // with lo equal to hi and changes nothing.
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        const int cmp = std::wcscmp(kTriggers[mid].name, name);
        if (cmp == 0) {
            for (int i = 0; i < kTriggers[mid].count; ++i)
                ApplyRow(kTriggers[mid].rows[i]);
            return;
        }
        if (cmp < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
}

// Unlike ApplyFlagWord this keeps the number as it is and has no general word to fall back on:
// DIMZIN with 8 looks for "DIMZIN_8" alone.
void SysvarUIMapper::ApplyIntWord(const wchar_t* prefix, long value) {
    ApplyWord(SyncFormat(L"%ls_%ld", prefix, value), SyncDecimal(value));
}

void SysvarUIMapper::ApplyRow(Row row) {
    if (!m_db) return;
    switch (row) {
    case kCecolor:
        ApplyCecolor();
        break;
    case kCeltype: {
        // The name is put in capitals because it becomes part of a word. A linetype that cannot be
        // read is treated as CONTINUOUS.
        std::wstring name = SyncUpper(SyncRecordName(m_db->celtype()));
        if (name.empty()) name = L"CONTINUOUS";
        ApplyWordOr(L"CELTYPE_" + name, L"CELTYPE", name);
        break;
    }
    case kOrthomode:
        ApplyIntWord(L"ORTHOMODE", m_db->orthomode() ? 1 : 0);
        break;
    case kUcsorg: {
        // 0 stands for a UCS origin at the world origin, 1 for one that has been moved. The word
        // serves as its own argument.
        const std::wstring word =
            SyncFormat(L"UCSORG_%d", m_db->ucsorg().isEqualTo(AcGePoint3d::kOrigin) ? 0 : 1);
        ApplyWord(word, word);
        break;
    }
    case kUcsDirection:
    case kUcsAngle:
    case kUcsCoplanar:
        ApplyUcsRows(row);
        break;
    case kUcsicon:
        // Only the lowest bit, icon on or off, is shown: 3 gives UCSICON_1 and 2 gives UCSICON_0.
        ApplyIntWord(L"UCSICON", SyncIntVar(L"UCSICON") & 1);
        break;
    case kViewdir:
        ApplyViewdir();
        break;
    case kChammode:
        ApplyIntWord(L"CHAMMODE", SyncIntVar(L"CHAMMODE"));
        break;
    case kTrimmode:
        // The prefix differs from the variable's name because the TRIMMODE words already belong to
        // the settings object's code 21.
        ApplyIntWord(L"CFTRIMMODE", SyncIntVar(L"TRIMMODE"));
        break;
    case kDimzin:
        // The mask leaves 0 or 8, so the words are DIMZIN_0 and DIMZIN_8, not _1.
        ApplyIntWord(L"DIMZIN", m_db->dimzin() & 8);
        break;
    case kDimexo: {
        const double exo = m_db->dimexo();
        const int constant = SyncReadSetting<int>(
            [](CorvaneVars* vars) { return static_cast<int>(vars->GetDimConstExtLines(false)); }, 0);
        // An offset of 0.625 looks for "DIMEXO_0.6250" and passes "0.625000". When no word exists
        // for the number, the setting for constant extension lines picks the general word.
        ApplyWordOr(SyncFormat(L"DIMEXO_%6.4f", exo), constant ? L"DIMEXO_CONST" : L"DIMEXO",
                    SyncFormat(L"%f", exo));
        break;
    }
    case kArrows:
        ApplyArrows();
        break;
    case kDimblk1:
    case kDimblk2: {
        std::wstring name = SyncRecordName(row == kDimblk1 ? m_db->dimblk1() : m_db->dimblk2());
        // An empty name is passed on as ".", the host's notation for no arrow block of one's own.
        if (name.empty()) name = L".";
        ApplyWord(row == kDimblk1 ? L"DIMBLK1" : L"DIMBLK2", name);
        break;
    }
    case kDimsah:
        ApplyIntWord(L"DIMSAH", m_db->dimsah() ? 1 : 0);
        break;
    case kDimpost: {
        const ACHAR* post = m_db->dimpost();
        const std::wstring text = post ? post : L"";
        // The word takes only the first four characters while the argument has the whole text: "<>
        // mm" looks for "DIMPOST_<> m".
        ApplyWordOr(L"DIMPOST_" + text.substr(0, 4), L"DIMPOST", text);
        break;
    }
    case kDimlfac: {
        const double f = m_db->dimlfac();
        // A factor of 1 looks for "DIMLFAC_1.000000", so a word in the configuration must spell
        // out all six decimals.
        ApplyWordOr(SyncFormat(L"DIMLFAC_%8.6f", f), L"DIMLFAC", SyncFormat(L"%f", f));
        break;
    }
    case kDimsde:
        // A side counts as off only when both its extension line and its dimension line are
        // suppressed; with just one of them the flag stays 1.
        ApplyFlagWord(L"DIMSDE1", m_db->dimse1() && m_db->dimsd1() ? 0 : 1);
        ApplyFlagWord(L"DIMSDE2", m_db->dimse2() && m_db->dimsd2() ? 0 : 1);
        break;
    case kSnapmode:
        ApplyIntWord(L"SNAPMODE", SyncIntVar(L"SNAPMODE"));
        break;
    case kGridmode:
        ApplyIntWord(L"GRIDMODE", SyncIntVar(L"GRIDMODE"));
        break;
    case kClayer: {
        const std::wstring layer = SyncRecordName(m_db->clayer());
        // The argument tells whether the layer has a word of its own, "1" or "0", and not the
        // layer's name. The name keeps its case here, unlike the linetype's.
        if (!ApplyWord(L"CLAYER_" + layer, L"1")) ApplyWord(L"CLAYER", L"0");
        break;
    }
    case kCvgenLayer:
        ApplyCommandPreset(false);
        break;
    case kCvgenTextsize:
        ApplyCommandPreset(true);
        break;
    case kHpdouble:
        ApplyIntWord(L"HPDOUBLE", SyncIntVar(L"HPDOUBLE"));
        break;
    case kMirrtext:
        ApplyIntWord(L"MIRRTEXT", m_db->mirrtext() ? 1 : 0);
        break;
    case kDimupt:
        // The button shows 1 only when both hold: text is not placed by the user and the
        // justification is the centred default, 0.
        ApplyIntWord(L"DIMUPT", !m_db->dimupt() && m_db->dimjust() == 0 ? 1 : 0);
        break;
    case kLwdisplay:
        ApplyIntWord(L"LWDISPLAY", m_db->lineWeightDisplay() ? 1 : 0);
        break;
    case kMbuttonpan:
        ApplyIntWord(L"MBUTTONPAN", SyncIntVar(L"MBUTTONPAN"));
        break;
    case kLayers:
        // No open record is at hand here, so the layers are looked up by name in the layer table.
        ApplyLayerOnWord(L"CV_HILFSELEMENTE", nullptr);
        ApplyLayerOnWord(L"AM_PAREF", nullptr);
        break;
    case kAmLayer:
        ApplyAmLayer();
        break;
    }
}

// Shows the current colour and may also change the drawing: the sub id of the colour's own word
// can select a new text size. The general CECOLOR word returns before that step, since it stands
// for no particular colour.
void SysvarUIMapper::ApplyCecolor() {
    const int index = m_db->cecolor().colorIndex();
    const std::wstring argument = SyncDecimal(index);
    int subId = -1;
    if (!ApplyWord(SyncFormat(L"CECOLOR_%d", index), argument, &subId)) {
        ApplyWord(L"CECOLOR", argument);
        return;
    }
    // The colour's word chooses the text size when the drawing asks for it.
    static const double kSizes[] = {2.5, 3.5, 5, 7, 10, 14, 20, 28};
    if (!SyncReadSetting<int>(
            [](CorvaneVars* vars) { return static_cast<int>(vars->GetTextSizeAuto(false)); }, 0))
        return;
    // The size follows the word's sub id, not the colour number: sub id 3 sets 5.0. The range test
    // keeps the index within the eight sizes, and other ids leave the text size alone.
    if (subId >= 1 && subId <= 8) m_db->setTextsize(kSizes[subId - 1]);
}

// The argument is a whole command line that would restore the current state, for instance:
// 'cvgen_layer "A 1" 'cecolor 3 'celtype BYLAYER 'textsize 3.5. The apostrophes make the commands
// transparent. If either name cannot be written as a token, no word is applied.
void SysvarUIMapper::ApplyCommandPreset(bool withTextSize) {
    std::wstring layer, linetype;
    if (!CommandToken(SyncTextVar(L"CLAYER"), layer) || !CommandToken(SyncTextVar(L"CELTYPE"), linetype))
        return;
    std::wstring command = L"'cvgen_layer " + layer + L" 'cecolor " +
                           SyncDecimal(m_db->cecolor().colorIndex()) + L" 'celtype " + linetype;
    // The size is rounded to one decimal, so 2.55 cannot be told from its neighbours in the
    // command.
    if (withTextSize) command += SyncFormat(L" 'textsize %.1f", m_db->textsize());
    ApplyWord(withTextSize ? L"CVGEN_TEXTSIZE" : L"CVGEN_LAYER", command);
}

void SysvarUIMapper::ApplyAmLayer() {
    std::wstring code;
    // The code can be the rest of a layer name, which may hold blanks, so it passes through
    // CommandToken like the names above.
    if (!CommandToken(MechanicalLayerCode(m_db->cecolor().colorIndex(), SyncTextVar(L"CELTYPE"),
                                          SyncTextVar(L"CLAYER")),
                      code))
        return;
    ApplyWord(L"AM_LAYER", L"'-amlayer l " + code);
}

// A code results only when colour (256 is ByLayer) and linetype both follow the layer and the
// layer begins with "AM_"; otherwise the answer is "off". "AM_10N" gives "2AN", and "AM_7", which
// is not in the table, gives "7". The prefix is compared with case, the rest without.
std::wstring SysvarUIMapper::MechanicalLayerCode(int colorIndex, const std::wstring& celtype,
                                                 const std::wstring& clayer) {
    if (colorIndex != 256 || !SyncEqualNoCase(celtype, L"BYLAYER") || clayer.compare(0, 3, L"AM_") != 0)
        return L"off";
    const std::wstring rest = clayer.substr(3);
    static const wchar_t* const kCodes[][2] = {
        {L"10", L"2A"},     {L"11", L"4A"},      {L"12", L"IP"},      {L"10N", L"2AN"},
        {L"11N", L"4AN"},   {L"12N", L"IPN"},    {L"CL", L"KLIN"},    {L"PAREF", L"INFO"},
        {L"BOR", L"RAHM5"}, {L"VIEWS", L"VIEW"}, {L"INV", L"BEHIND"}, {L"TR", L"TRAIL"},
    };
    // Whole names are compared, so "10" does not catch "10N" and the order of the table does not
    // matter.
    for (const auto& pair : kCodes)
        if (SyncEqualNoCase(rest, pair[0])) return pair[1];
    return rest;
}

// Splits a two-digit angle off the end: "_Open30" gives base "_Open" and angle 30. Only the last
// character but one is tested for a digit. Without one, as in "_Dot", the base is the full name
// and the angle -1.
void SysvarUIMapper::SplitArrowName(const std::wstring& name, std::wstring& base, int& angle) {
    const std::size_t n = name.size();
    if (n >= 2 && std::iswdigit(name[n - 2])) {
        // The last two characters as an integer, as a reader of "%d" takes them.
        angle = static_cast<int>(std::wcstol(name.c_str() + n - 2, nullptr, 10));
        base = name.substr(0, n - 2);
        return;
    }
    angle = -1;
    base = name;
}

// Prepares a name for a command line, where a blank would end the input; names with blanks are
// therefore quoted. Control characters could act as keystrokes there, so such a name is refused
// and the token stays as it was.
bool SysvarUIMapper::CommandToken(const std::wstring& name, std::wstring& token) {
    bool blank = false;
    for (wchar_t c : name) {
        if (c < 0x20 || c == 0x7f) return false;
        if (c == L' ') blank = true;
    }
    token = blank ? L"\"" + name + L"\"" : name;
    return true;
}

void SysvarUIMapper::ApplyArrows() {
    const std::wstring name = SyncRecordName(m_db->dimblk1());
    // Without a named arrow block the arrow buttons keep their present state.
    if (name.empty()) return;
    std::wstring base;
    int angle = -1;
    SplitArrowName(name, base, angle);
    // The base follows the prefix directly, because the underscore that separates them comes from
    // the block name: "_Open30" leads to "ARROWTYPE_Open".
    ApplyWordOr(L"ARROWTYPE" + base, L"ARROWTYPE", L"arg");
    ApplyWordOr(L"ARROWSTYLE" + base, L"ARROWSTYLE", L"arg");
    // A name without an angle first looks for "ARROWANGLE_-1" and then falls back to the general
    // word, whose different argument is why ApplyWordOr is not used.
    if (!ApplyWord(SyncFormat(L"ARROWANGLE_%d", angle), L"arg")) ApplyWord(L"ARROWANGLE", L"No_Angle_Needed");
}

void SysvarUIMapper::ApplyUcsRows(Row row) {
    const AcGeVector3d x = m_db->ucsxdir();
    // The database stores only the x and y directions; their cross product gives the UCS normal,
    // which the first two of the three rows examine.
    const AcGeVector3d z = x.crossProduct(m_db->ucsydir()).normal();
    if (row == kUcsDirection) {
        // The side matters: a normal along -X gives _X, while +X matches nothing here and leaves
        // plain UCSDIR. For the world UCS, x=(1,0,0) and y=(0,1,0) give z=(0,0,1) and so UCSDIR_Z.
        const wchar_t* suffix = SyncAlong(z, -AcGeVector3d::kXAxis)   ? L"_X"
                                : SyncAlong(z, -AcGeVector3d::kYAxis) ? L"_Y"
                                : SyncAlong(z, AcGeVector3d::kZAxis)  ? L"_Z"
                                                                      : L"";
        const std::wstring word = std::wstring(L"UCSDIR") + suffix;
        ApplyWord(word, word);
    } else if (row == kUcsAngle) {
        // perpVector yields one fixed perpendicular for a given normal. 0 means that the UCS x
        // axis points along it, 1 that the UCS is turned about its normal.
        ApplyIntWord(L"UCSANGLE", SyncAlong(x, z.perpVector()) ? 0 : 1);
    } else {
        AcGeVector3d view;
        // VIEWDIR is given in UCS coordinates, so a view along their Z axis looks straight at the
        // UCS plane. A direction that cannot be read counts as 0.
        ApplyIntWord(L"UCSCOPLANAR",
                     SyncVectorVar(L"VIEWDIR", view) && SyncAlong(view, AcGeVector3d::kZAxis) ? 1 : 0);
    }
}

// Chooses one word for the view direction. The world axes are tested before the drawing's
// axonometric view, so a direction that fits both gets the axis word. An unreadable or unmatched
// direction ends with plain VIEWDIR.
void SysvarUIMapper::ApplyViewdir() {
    AcGeVector3d view;
    const wchar_t* suffix = L"";
    if (SyncVectorVar(L"VIEWDIR", view)) {
        ads_point ucs = {view.x, view.y, view.z}, wcs = {0, 0, 0};
        // VIEWDIR comes in UCS coordinates, but the comparisons below use world axes. The last
        // argument marks it as a displacement, so the UCS origin is not added.
        if (acdbUcs2Wcs(ucs, wcs, true)) view.set(wcs[0], wcs[1], wcs[2]);
        // The fallback is a zero vector, which the length test below rules out as a match.
        const AcGeVector3d axo = SyncReadSetting<AcGeVector3d>(
            [](CorvaneVars* vars) { return vars->GetAxometricView(false); }, AcGeVector3d());
        suffix = SyncAlong(view, -AcGeVector3d::kXAxis)        ? L"_X"
                 : SyncAlong(view, -AcGeVector3d::kYAxis)      ? L"_Y"
                 : SyncAlong(view, AcGeVector3d::kZAxis)       ? L"_Z"
                 : !axo.isZeroLength() && SyncAlong(view, axo) ? L"_AXO"
                                                               : L"";
    }
    const std::wstring word = std::wstring(L"VIEWDIR") + suffix;
    ApplyWord(word, word);
}

// A caller that already has the layer's record open can pass it and spare a second opening; that
// record stays the caller's to close. With a null record the layer is looked up, and a layer that
// does not exist counts as off.
void SysvarUIMapper::ApplyLayerOnWord(const wchar_t* layerName, const AcDbLayerTableRecord* record) {
    if (!m_db || !layerName) return;
    bool on = false;
    if (record) {
        on = !record->isOff();
    } else {
        AcDbLayerTable* table = nullptr;
        if (m_db->getLayerTable(table, AcDb::kForRead) == Acad::eOk) {
            AcDbLayerTableRecord* rec = nullptr;
            if (table->getAt(layerName, rec, AcDb::kForRead) == Acad::eOk) {
                on = !rec->isOff();
                // Only what was opened here is closed, the record before its table.
                rec->close();
            }
            table->close();
        }
    }
    // The layer name itself is the prefix: "AM_PAREF" switched on gives "AM_PAREF_1" with argument
    // "1".
    ApplyWord(SyncFormat(L"%ls_%d", layerName, on ? 1 : 0), on ? L"1" : L"0");
}
