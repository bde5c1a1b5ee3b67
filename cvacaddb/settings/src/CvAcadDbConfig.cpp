/*
 * Keeps the suite's settings: it reads and writes the user's values below HKEY_CURRENT_USER and
 * takes the installation folder from ProductInfo. The first TheConfigMgr call makes the one object
 * and runs Init, which loads the message catalogue and hands the start flags to SessionModes.
 * Getters and setters name a subkey and a value; the user helpers add the root path and call the
 * registry primitives. Texts read from the registry come back in one shared buffer, so such a
 * pointer is good only until the next of these getters runs. Home paths, line weights and group
 * attributes are kept in the object.
 */
#include "cvacaddb/CvAcadDbConfig.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "common/ConvTreeKey.h"
#include "common/ConversionTree.h"
#include "common/MessageCatalog.h"
#include "common/RegKey.h"
#include "cvacaddb/CvMessages.h"
#include "cvacaddb/SessionModes.h"
#include "ed/AcadAppInfo.h"
#include "ed/aced.h"
#include "ui/MessageBox.h"
#include "win/Environment.h"
#include "win/Registry.h"
#include "win/WinFile.h"

// Null until the first TheConfigMgr call and again after ResetForTests.
CvAcadDbConfig* CvAcadDbConfig::_theConfigMgr = nullptr;

namespace {

// Spells out the maker name, product number and version that ProductInfo holds as its fixed
// identity. A change there does not move the user's settings unless this path is changed with it.
constexpr const wchar_t* kUserRoot = L"Software\\Wexmoor Software Entwicklungs GmbH\\Q9Z4\\5.30";
constexpr const wchar_t* kKeys = L"Keys";
constexpr const wchar_t* kCoordTable = L"CoordTable";
constexpr const wchar_t* kMechanical = L"Mechanical";
constexpr const wchar_t* kDefaultGroupAttributes = L"DefaultGroupAttributes";
constexpr const wchar_t* kPartReferences = L"PartReferences";

// Message numbers of cvacaddb.txt used here.
constexpr int kMsgKMDJointName = 136;
constexpr int kMsgKMDAttElementName = 137;
constexpr int kMsgKMDElementName = 138;

using cvreg::TextRead;

// A text value of any length of the key `keyPath` (see common/RegKey.h).
TextRead QueryText(HKEY hive, const wchar_t* keyPath, const wchar_t* name, std::wstring& text) {
    // A key that cannot be opened counts as a missing value. The getters that store a default
    // depend on the difference between Missing, where they may write, and OtherType, where they
    // must not.
    cvreg::RegKey key;
    if (!keyPath || key.Open(hive, keyPath) != ERROR_SUCCESS) return TextRead::Missing;
    return cvreg::QueryText(key.get(), name, text);
}

// The user's temporary folder, ending with a backslash ("" when none is known).
std::wstring UserTempFolder() {
    wchar_t buffer[MAX_PATH + 1] = {};
    // On success GetTempPathW returns the length without the terminator; when the buffer is too
    // small it returns the size needed, which is above MAX_PATH. Both that and 0 mean that the
    // buffer holds no usable path.
    const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
    if (n == 0 || n > MAX_PATH) return std::wstring();
    std::wstring folder(buffer, n);
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    return folder;
}

} // namespace

// --- life cycle -----------------------------------------------------------------

CvAcadDbConfig::CvAcadDbConfig() {
    try {
        m_product = std::make_unique<ProductInfo>();
    } catch (const ProductInfo::Error& error) {
        // Nobody above can handle it, and inside the host it would end the
        // process: report it and go on without installation paths.
        const std::wstring text = L"Q9Z4 Error:\n" + error.text;
        acedAlert(text.c_str());
        m_product = std::make_unique<ProductInfo>(ProductInfo::WithoutInstallation());
    }
}

CvAcadDbConfig::~CvAcadDbConfig() = default;

// The pointer is set before Init runs, so code reached from Init that asks for the manager gets
// this same object instead of starting a second one.
CvAcadDbConfig* TheConfigMgr() {
    if (!CvAcadDbConfig::_theConfigMgr) {
        CvAcadDbConfig::_theConfigMgr = new CvAcadDbConfig();
        CvAcadDbConfig::_theConfigMgr->Init();
    }
    return CvAcadDbConfig::_theConfigMgr;
}

// The catalogue has to go together with the manager: Init loads one only when there is none, so
// the next manager would otherwise go on with the old texts.
void CvAcadDbConfig::ResetForTests() {
    delete _theConfigMgr;
    _theConfigMgr = nullptr;
    ResetCvMessageCatalogForTests();
}

void CvAcadDbConfig::Init() {
    if (!TheCvMessageCatalog()) {
        const std::wstring path =
            m_product->LibPath().empty() ? std::wstring() : m_product->LibPath() + L"cvacaddb.txt";
        if (path.empty() || !CanOpenFile(path.c_str(), L"r")) {
            // Without the catalogue file the start ends here: the start flags are not read from
            // the registry and SessionModes is left as it was.
            acedAlert(L"Datei \"cvacaddb.txt\" nicht gefunden.");
            return;
        }
        LoadCvMessageCatalog(path);
    }
    m_startFlags.useCorvaneScale = ReadUserInt(nullptr, L"UseCorvaneScaleForACAD", 0);
    m_startFlags.groupAuditMode = ReadUserInt(nullptr, L"GroupAuditMode", 1);
    // Any stored number other than 0 becomes 1, so 5 counts as on. The scale flag and the audit
    // mode above are taken over as they are stored.
    m_startFlags.showCoordinates = ReadUserInt(nullptr, L"ShowCorvaneCoordinates", 0) != 0 ? 1 : 0;
    m_startFlags.showGroupNames = ReadUserInt(nullptr, L"ShowCorvaneGroupnames", 0) != 0 ? 1 : 0;
    // The editor reactor and the cursor aid start as the user left them.
    SessionModes& modes = TheSessionModes();
    modes.editor.useCorvaneScale = m_startFlags.useCorvaneScale;
    modes.editor.auditGroupMode = m_startFlags.groupAuditMode;
    modes.filter.showCoordinates = m_startFlags.showCoordinates != 0;
    modes.filter.showGroupNames = m_startFlags.showGroupNames != 0;
}

// --- registry primitives -------------------------------------------------------------

const wchar_t* CvAcadDbConfig::Buffer(const std::wstring* text) {
    // Frees the text handed out before, so earlier pointers into the buffer end here. The new text
    // must therefore come from a string of its own, as it does in the callers below; a null
    // argument empties the buffer and gives null.
    m_stringBuffer.reset();
    if (!text) return nullptr;
    m_stringBuffer = std::make_unique<wchar_t[]>(text->size() + 1);
    std::wmemcpy(m_stringBuffer.get(), text->c_str(), text->size() + 1);
    return m_stringBuffer.get();
}

int CvAcadDbConfig::ReadRegistryInt(HKEY hive, const wchar_t* keyPath, const wchar_t* name,
                                    int defaultValue) {
    cvreg::RegKey key;
    if (!keyPath || key.Open(hive, keyPath, KEY_READ) != ERROR_SUCCESS) return defaultValue;
    DWORD type = REG_NONE;
    // Room for just one DWORD: a longer value makes the query fail with ERROR_MORE_DATA, which
    // ends in the default like a missing value.
    BYTE data[4] = {};
    DWORD size = sizeof data;
    if (RegQueryValueExW(key.get(), name, nullptr, &type, data, &size) != ERROR_SUCCESS) return defaultValue;
    // Only a number stored as a number counts: a text "1" is not 49.
    if (type != REG_DWORD || size != sizeof data) return defaultValue;
    DWORD value = 0;
    std::memcpy(&value, data, sizeof value);
    // Negative numbers survive the way through the registry: WriteRegistryInt stores -1 as
    // 0xFFFFFFFF, and this cast gives -1 again.
    return static_cast<int>(value);
}

const wchar_t* CvAcadDbConfig::ReadRegistryString(HKEY hive, const wchar_t* keyPath, const wchar_t* name,
                                                  const wchar_t* defaultText) {
    std::wstring text;
    // A stored text is returned even when it is empty. Missing values and values of another type
    // both give the default, and a null default gives null.
    if (QueryText(hive, keyPath, name, text) == TextRead::Text) return Buffer(&text);
    if (!defaultText) return Buffer(nullptr);
    // Copied before Buffer frees the old text, so the default may itself be a pointer that an
    // earlier getter returned.
    const std::wstring fallback(defaultText);
    return Buffer(&fallback);
}

LONG CvAcadDbConfig::WriteRegistryInt(HKEY hive, const wchar_t* keyPath, const wchar_t* name, int value) {
    cvreg::RegKey key;
    // Refused before Create, so a call without a path makes no key.
    if (!keyPath) return ERROR_INVALID_PARAMETER;
    const LONG status = key.Create(hive, keyPath);
    if (status != ERROR_SUCCESS) return status;
    const DWORD data = static_cast<DWORD>(value);
    RegSetValueExW(key.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
    return ERROR_SUCCESS;
}

LONG CvAcadDbConfig::WriteRegistryString(HKEY hive, const wchar_t* keyPath, const wchar_t* name,
                                         const wchar_t* text) {
    // A null text is an error here, not a request to delete the value, and the test comes before
    // Create so that a refused call leaves no new key behind.
    if (!keyPath || !name || !text) return ERROR_INVALID_PARAMETER;
    cvreg::RegKey key;
    const LONG status = key.Create(hive, keyPath);
    if (status != ERROR_SUCCESS) return status;
    cvreg::SetText(key.get(), name, text);
    return ERROR_SUCCESS;
}

// Really opens the file, so the mode matters: "r" tests that it exists and can be read, while "w"
// would create it or empty it.
int CvAcadDbConfig::CanOpenFile(const wchar_t* fileName, const wchar_t* mode) {
    if (!fileName || !mode) return 0;
    FILE* file = _wfopen(fileName, mode);
    if (!file) return 0;
    std::fclose(file);
    return 1;
}

// A null subkey means the root itself; L"Keys" gives the root followed by "\Keys".
std::wstring CvAcadDbConfig::UserKey(const wchar_t* subkey) const {
    std::wstring path(kUserRoot);
    if (subkey) {
        path += L'\\';
        path += subkey;
    }
    return path;
}

int CvAcadDbConfig::ReadUserInt(const wchar_t* subkey, const wchar_t* name, int defaultValue) {
    // The temporary string from UserKey lives until the end of this statement, which is long
    // enough for the pointer passed on.
    return ReadRegistryInt(HKEY_CURRENT_USER, UserKey(subkey).c_str(), name, defaultValue);
}

LONG CvAcadDbConfig::WriteUserInt(const wchar_t* subkey, const wchar_t* name, int value) {
    return WriteRegistryInt(HKEY_CURRENT_USER, UserKey(subkey).c_str(), name, value);
}

const wchar_t* CvAcadDbConfig::ReadUserString(const wchar_t* subkey, const wchar_t* name,
                                              const wchar_t* defaultText) {
    return ReadRegistryString(HKEY_CURRENT_USER, UserKey(subkey).c_str(), name, defaultText);
}

void CvAcadDbConfig::WriteUserString(const wchar_t* subkey, const wchar_t* name, const wchar_t* text) {
    // Null leaves the stored value alone, and the text setters below rely on that. An empty text
    // is written like any other.
    if (text) WriteRegistryString(HKEY_CURRENT_USER, UserKey(subkey).c_str(), name, text);
}

// --- option letters -----------------------------------------------------------------

const wchar_t* CvAcadDbConfig::GetAbsoluteXKey() {
    // The last argument is what the user gets while no text is stored. As it is not null in these
    // option getters, they do not return null either. To keep two letters at once, copy the first:
    // the second call frees it.
    return ReadUserString(kKeys, L"AbsoluteX", L"AX");
}
const wchar_t* CvAcadDbConfig::GetAbsoluteYKey() {
    return ReadUserString(kKeys, L"AbsoluteY", L"AY");
}
const wchar_t* CvAcadDbConfig::GetAngleKey() {
    return ReadUserString(kKeys, L"Angle", L"W");
}
const wchar_t* CvAcadDbConfig::GetDiameterKey() {
    return ReadUserString(kKeys, L"Diameter", L"D");
}
const wchar_t* CvAcadDbConfig::GetEllipseAKey() {
    return ReadUserString(kKeys, L"EllipseA", L"A");
}
const wchar_t* CvAcadDbConfig::GetEllipseBKey() {
    return ReadUserString(kKeys, L"EllipseB", L"B");
}
const wchar_t* CvAcadDbConfig::GetLengthKey() {
    return ReadUserString(kKeys, L"Length", L"L");
}
const wchar_t* CvAcadDbConfig::GetRadiusKey() {
    return ReadUserString(kKeys, L"Radius", L"R");
}
const wchar_t* CvAcadDbConfig::GetRelativeXKey() {
    return ReadUserString(kKeys, L"RelativeX", L"X");
}
const wchar_t* CvAcadDbConfig::GetRelativeYKey() {
    return ReadUserString(kKeys, L"RelativeY", L"Y");
}
const wchar_t* CvAcadDbConfig::GetTrimAbsoluteKey() {
    // "A" and "R" are also the defaults of EllipseA and Radius. Each option has a registry value
    // of its own, so changing one letter leaves the other as it is.
    return ReadUserString(kKeys, L"TrimAbsolute", L"A");
}
const wchar_t* CvAcadDbConfig::GetTrimRelativeKey() {
    return ReadUserString(kKeys, L"TrimRelative", L"R");
}
void CvAcadDbConfig::SetAbsoluteXKey(const wchar_t* t) {
    // Storing an empty text does not bring the default back: the getter then returns the empty
    // text.
    WriteUserString(kKeys, L"AbsoluteX", t);
}
void CvAcadDbConfig::SetAbsoluteYKey(const wchar_t* t) {
    WriteUserString(kKeys, L"AbsoluteY", t);
}
void CvAcadDbConfig::SetAngleKey(const wchar_t* t) {
    WriteUserString(kKeys, L"Angle", t);
}
void CvAcadDbConfig::SetDiameterKey(const wchar_t* t) {
    WriteUserString(kKeys, L"Diameter", t);
}
void CvAcadDbConfig::SetEllipseAKey(const wchar_t* t) {
    WriteUserString(kKeys, L"EllipseA", t);
}
void CvAcadDbConfig::SetEllipseBKey(const wchar_t* t) {
    WriteUserString(kKeys, L"EllipseB", t);
}
void CvAcadDbConfig::SetLengthKey(const wchar_t* t) {
    WriteUserString(kKeys, L"Length", t);
}
void CvAcadDbConfig::SetRadiusKey(const wchar_t* t) {
    WriteUserString(kKeys, L"Radius", t);
}
void CvAcadDbConfig::SetRelativeXKey(const wchar_t* t) {
    WriteUserString(kKeys, L"RelativeX", t);
}
void CvAcadDbConfig::SetRelativeYKey(const wchar_t* t) {
    WriteUserString(kKeys, L"RelativeY", t);
}
void CvAcadDbConfig::SetTrimAbsoluteKey(const wchar_t* t) {
    WriteUserString(kKeys, L"TrimAbsolute", t);
}
void CvAcadDbConfig::SetTrimRelativeKey(const wchar_t* t) {
    WriteUserString(kKeys, L"TrimRelative", t);
}

// --- layers of the mechanical companion ------------------------------------------------

const wchar_t* CvAcadDbConfig::GetCenterlineLayer() {
    // CCVMUtils takes this name and the two below as drawing layers and derives the layer
    // command's key from them: "AM_7" becomes "7", and "AM_CL" becomes "KLIN".
    return ReadUserString(kMechanical, L"CenterlineLayer", L"AM_7");
}
const wchar_t* CvAcadDbConfig::GetConstructionLayer() {
    return ReadUserString(kMechanical, L"ConstructionLayer", L"AM_CL");
}
const wchar_t* CvAcadDbConfig::GetHatchLayer() {
    return ReadUserString(kMechanical, L"HatchLayer", L"AM_8");
}
void CvAcadDbConfig::SetCenterlineLayer(const wchar_t* t) {
    WriteUserString(kMechanical, L"CenterlineLayer", t);
}
void CvAcadDbConfig::SetConstructionLayer(const wchar_t* t) {
    WriteUserString(kMechanical, L"ConstructionLayer", t);
}
void CvAcadDbConfig::SetHatchLayer(const wchar_t* t) {
    WriteUserString(kMechanical, L"HatchLayer", t);
}

// --- symbol folder -------------------------------------------------------------------------

const wchar_t* CvAcadDbConfig::GetCurSymbolPath() {
    std::wstring text;
    // There is no default folder: a missing value, a value of another type and an empty text all
    // give null, which callers have to expect.
    if (QueryText(HKEY_CURRENT_USER, UserKey(nullptr).c_str(), L"SymbolPath", text) != TextRead::Text ||
        text.empty())
        return Buffer(nullptr);
    return Buffer(&text);
}

void CvAcadDbConfig::SetCurSymbolPath(const wchar_t* filePath) {
    if (!filePath) return;
    const std::wstring path(filePath);
    const std::size_t slash = path.rfind(L'\\');
    if (slash == std::wstring::npos) return;
    // Keeps the backslash: "C:\Sym\bolt.dwg" is stored as "C:\Sym\". A path that already ends with
    // a backslash is stored unchanged, and a name without one stores nothing.
    const std::wstring folder = path.substr(0, slash + 1);
    WriteUserString(nullptr, L"SymbolPath", folder.c_str());
}

// --- texts with a default that is stored -------------------------------------------------------
//
// A default is written only where no text is stored yet (no value, or an empty
// text); a value that exists is never overwritten, whatever its length or type.

const wchar_t* CvAcadDbConfig::GetTarvixPath() {
    std::wstring text;
    const TextRead read = QueryText(HKEY_CURRENT_USER, UserKey(nullptr).c_str(), L"TarvixPath", text);
    // An empty stored text counts as none, so the default below replaces it.
    if (read == TextRead::Text && !text.empty()) return Buffer(&text);
    const wchar_t* home = GetHomePath();
    if (!home) {
        // No home folder known: no default folder either.
        const std::wstring none;
        // Empty and not null, because GetHomePathTarvix makes a std::wstring of the result, which
        // must not be given a null pointer.
        return Buffer(&none);
    }
    // With HOMEDRIVE "C:" and HOMEPATH "\Users\me" this gives "C:\Users\me\Tarvix".
    const std::wstring fallback = std::wstring(home) + L"\\Tarvix";
    // The path kept for the process follows the default, replacing a folder that SetHomePathTarvix
    // may have put there.
    m_homePathTarvix = fallback;
    if (read != TextRead::OtherType) WriteUserString(nullptr, L"TarvixPath", fallback.c_str());
    return Buffer(&fallback);
}

void CvAcadDbConfig::SetTarvixPath(const wchar_t* path) {
    WriteUserString(nullptr, L"TarvixPath", path);
}

const wchar_t* CvAcadDbConfig::GetInventorImportIniFile() {
    std::wstring text;
    const TextRead read =
        QueryText(HKEY_CURRENT_USER, UserKey(nullptr).c_str(), L"InventorImportIniFile", text);
    if (read == TextRead::Text && !text.empty()) return Buffer(&text);
    std::wstring fallback;
    if (!m_product->LibPath().empty()) {
        fallback = m_product->LibPath() + L"invimport.ini";
        // The default is offered only when the file can be read. Otherwise an empty text is
        // stored, which the test above treats as none, so a later call looks again and finds the
        // file once it is there.
        if (!CanOpenFile(fallback.c_str(), L"r")) fallback.clear();
    }
    for (wchar_t& c : fallback)
        if (c == L'/') c = L'\\';
    if (read == TextRead::OtherType) return Buffer(&fallback);
    WriteUserString(nullptr, L"InventorImportIniFile", fallback.c_str());
    // Returns what is now stored; should the write have failed, the default argument still gives
    // the same text.
    return ReadUserString(nullptr, L"InventorImportIniFile", fallback.c_str());
}

void CvAcadDbConfig::SetInventorImportIniFile(const wchar_t* path) {
    WriteUserString(nullptr, L"InventorImportIniFile", path);
}

const wchar_t* CvAcadDbConfig::GetInventorImportTmpDwgFile() {
    std::wstring text;
    const TextRead read =
        QueryText(HKEY_CURRENT_USER, UserKey(nullptr).c_str(), L"InventorImportTmpDWGFile", text);
    if (read == TextRead::Text && !text.empty()) return Buffer(&text);
    // The user's own temporary folder: a folder every user can write would
    // let another user plant the drawing.
    const std::wstring fallback = UserTempFolder() + L"inv.dwg";
    // A value of another type is left in place, so the default is returned without being stored.
    if (read == TextRead::OtherType) return Buffer(&fallback);
    WriteUserString(nullptr, L"InventorImportTmpDWGFile", fallback.c_str());
    return ReadUserString(nullptr, L"InventorImportTmpDWGFile", fallback.c_str());
}

void CvAcadDbConfig::SetInventorImportTmpDwgFile(const wchar_t* path) {
    WriteUserString(nullptr, L"InventorImportTmpDWGFile", path);
}

// The catalogue text is the default; nothing is written back.
const wchar_t* CvAcadDbConfig::GetKMDAttElementName() {
    // Copied because CvMessageText returns a reference, and the text it gives for a missing number
    // is rewritten by the next miss.
    const std::wstring fallback = CvMessageText(kMsgKMDAttElementName);
    return ReadUserString(nullptr, L"KMDAttElementName", fallback.c_str());
}
const wchar_t* CvAcadDbConfig::GetKMDElementName() {
    const std::wstring fallback = CvMessageText(kMsgKMDElementName);
    return ReadUserString(nullptr, L"KMDElementName", fallback.c_str());
}
const wchar_t* CvAcadDbConfig::GetKMDJointName() {
    const std::wstring fallback = CvMessageText(kMsgKMDJointName);
    return ReadUserString(nullptr, L"KMDJointName", fallback.c_str());
}
void CvAcadDbConfig::SetKMDAttElementName(const wchar_t* t) {
    WriteUserString(nullptr, L"KMDAttElementName", t);
}
void CvAcadDbConfig::SetKMDElementName(const wchar_t* t) {
    WriteUserString(nullptr, L"KMDElementName", t);
}
void CvAcadDbConfig::SetKMDJointName(const wchar_t* t) {
    WriteUserString(nullptr, L"KMDJointName", t);
}

// --- paths kept for the process ------------------------------------------------------------------

const wchar_t* CvAcadDbConfig::GetHomePath() {
    // Two optionals, one inside the other: the outer one tells whether the environment was asked,
    // the inner one whether it gave a folder. The environment is read once, so later changes to
    // the variables are not seen.
    if (!m_homePath) {
        const wchar_t* drive = _wgetenv(L"HOMEDRIVE");
        const wchar_t* path = _wgetenv(L"HOMEPATH");
        std::wstring home = std::wstring(drive ? drive : L"") + (path ? path : L"");
        // Emplacing nullopt fills the outer optional with an empty inner one, so "no home folder"
        // is remembered. Assigning nullopt would empty the outer one, and the dereference at the
        // end needs it filled.
        if (home.empty())
            m_homePath.emplace(std::nullopt);
        else
            m_homePath.emplace(std::move(home));
    }
    // Points into the member, not into the shared buffer, so it stays good while other text
    // getters run.
    return *m_homePath ? (*m_homePath)->c_str() : nullptr;
}

const wchar_t* CvAcadDbConfig::GetHomePathTarvix() {
    // An empty path counts as not yet known, so the question is asked again on the next call. The
    // copy makes the result independent of the shared buffer that GetTarvixPath returns.
    if (!m_homePathTarvix || m_homePathTarvix->empty()) m_homePathTarvix = std::wstring(GetTarvixPath());
    return m_homePathTarvix->c_str();
}

void CvAcadDbConfig::SetHomePathTarvix(const wchar_t* filePath) {
    // Works only once a path is kept, so GetHomePathTarvix or a defaulting GetTarvixPath has to
    // come first; before that the call changes nothing.
    if (!filePath || !m_homePathTarvix || m_homePathTarvix->empty()) return;
    const std::wstring path(filePath);
    const std::size_t slash = path.rfind(L'\\');
    if (slash == std::wstring::npos) return;
    // Without the backslash, unlike SetCurSymbolPath: "C:\Work\part.dwg" leaves "C:\Work". Only
    // the process's copy changes; the stored TarvixPath stays.
    m_homePathTarvix = path.substr(0, slash);
}

// --- numbers -------------------------------------------------------------------------------------

int CvAcadDbConfig::GetActPropsMask() {
    // The number getters read the registry on each call, so a value written by a setter counts at
    // once. They do not check ranges: what is stored as a DWORD comes back as it is. The default
    // 31 has the five lowest bits set.
    return ReadUserInt(nullptr, L"ACTPROPSMASK", 31);
}
int CvAcadDbConfig::GetAutoDWGSave() {
    return ReadUserInt(nullptr, L"AutoDwgSave", 0);
}
int CvAcadDbConfig::GetCenterAxisPct() {
    return ReadUserInt(nullptr, L"CenterAxisPct", 30);
}
int CvAcadDbConfig::GetLoadCtrls() {
    return ReadUserInt(nullptr, L"LOADCTRLS", 9);
}
int CvAcadDbConfig::GetLTScalePatterns() {
    return ReadUserInt(nullptr, L"LTScalePatterns", 2);
}
int CvAcadDbConfig::GetMaxSamplerEntities() {
    // The value is called MaxEchoEntities in the registry, unlike the method.
    // SetMaxSamplerEntities uses the same name, and the two have to stay alike or the setting is
    // lost.
    return ReadUserInt(nullptr, L"MaxEchoEntities", 0);
}
int CvAcadDbConfig::GetSaveCvData() {
    return ReadUserInt(nullptr, L"SaveCvData", 1);
}
int CvAcadDbConfig::GetSymbolLayerMode() {
    return ReadUserInt(nullptr, L"SymbolLayerMode", 0);
}
int CvAcadDbConfig::GetCoordTableFloatWidthFac() {
    return ReadUserInt(kCoordTable, L"FloatWidthFac", 5);
}
int CvAcadDbConfig::GetCoordTableHeightFac() {
    return ReadUserInt(kCoordTable, L"HeightFac", 2);
}
int CvAcadDbConfig::GetCoordTableIntWidthFac() {
    // Stored as plain "WidthFac", although the method speaks of the int width; "FloatWidthFac" is
    // a separate value.
    return ReadUserInt(kCoordTable, L"WidthFac", 3);
}
int CvAcadDbConfig::GetCoordTableNrOfLines() {
    return ReadUserInt(kCoordTable, L"Lines", 12);
}
int CvAcadDbConfig::GetGrpCreateAttLeafs() {
    return ReadUserInt(kDefaultGroupAttributes, L"GrpCreateAttLeafs", 1);
}
int CvAcadDbConfig::GetGrpCreateAttRecursive() {
    return ReadUserInt(kDefaultGroupAttributes, L"GrpCreateAttRecursive", 1);
}
int CvAcadDbConfig::GetGrpRemoveAttRecursive() {
    return ReadUserInt(kDefaultGroupAttributes, L"GrpRemoveAttRecursive", 1);
}
int CvAcadDbConfig::GetGrpCreateBalloonsRecursive() {
    return ReadUserInt(kPartReferences, L"GrpCreateBalloonsRecursive", 1);
}
int CvAcadDbConfig::GetGrpCreatePartRefLeafs() {
    return ReadUserInt(kPartReferences, L"GrpCreatePartRefLeafs", 1);
}
int CvAcadDbConfig::GetGrpCreatePartRefRecursive() {
    return ReadUserInt(kPartReferences, L"GrpCreatePartRefRecursive", 1);
}
int CvAcadDbConfig::GetGrpCreatePartRefUseExisting() {
    return ReadUserInt(kPartReferences, L"GrpCreatePartRefUseExisting", 0);
}
int CvAcadDbConfig::GetGrpRemovePartRefsRecursive() {
    // The value name has "PartRef" in the singular, as in its setter, while this method has the
    // plural.
    return ReadUserInt(kPartReferences, L"GrpRemovePartRefRecursive", 1);
}

void CvAcadDbConfig::SetCoordTableNrOfLines(int v) {
    // This setter and the group setters after it return nothing; those from SetActPropsMask on
    // hand the registry status to the caller.
    WriteUserInt(kCoordTable, L"Lines", v);
}
void CvAcadDbConfig::SetGrpCreateAttLeafs(int v) {
    WriteUserInt(kDefaultGroupAttributes, L"GrpCreateAttLeafs", v);
}
void CvAcadDbConfig::SetGrpCreateAttRecursive(int v) {
    WriteUserInt(kDefaultGroupAttributes, L"GrpCreateAttRecursive", v);
}
void CvAcadDbConfig::SetGrpRemoveAttRecursive(int v) {
    WriteUserInt(kDefaultGroupAttributes, L"GrpRemoveAttRecursive", v);
}
void CvAcadDbConfig::SetGrpCreateBalloonsRecursive(int v) {
    WriteUserInt(kPartReferences, L"GrpCreateBalloonsRecursive", v);
}
void CvAcadDbConfig::SetGrpCreatePartRefLeafs(int v) {
    WriteUserInt(kPartReferences, L"GrpCreatePartRefLeafs", v);
}
void CvAcadDbConfig::SetGrpCreatePartRefRecursive(int v) {
    WriteUserInt(kPartReferences, L"GrpCreatePartRefRecursive", v);
}
void CvAcadDbConfig::SetGrpCreatePartRefUseExisting(int v) {
    WriteUserInt(kPartReferences, L"GrpCreatePartRefUseExisting", v);
}
void CvAcadDbConfig::SetGrpRemovePartRefRecursive(int v) {
    WriteUserInt(kPartReferences, L"GrpRemovePartRefRecursive", v);
}

LONG CvAcadDbConfig::SetActPropsMask(int v) {
    return WriteUserInt(nullptr, L"ACTPROPSMASK", v);
}
LONG CvAcadDbConfig::SetAutoDWGSave(int v) {
    return WriteUserInt(nullptr, L"AutoDwgSave", v);
}
LONG CvAcadDbConfig::SetCenterAxisPct(int v) {
    return WriteUserInt(nullptr, L"CenterAxisPct", v);
}
LONG CvAcadDbConfig::SetLTScalePatterns(int v) {
    return WriteUserInt(nullptr, L"LTScalePatterns", v);
}
LONG CvAcadDbConfig::SetMaxSamplerEntities(int v) {
    return WriteUserInt(nullptr, L"MaxEchoEntities", v);
}
LONG CvAcadDbConfig::SetSymbolLayerMode(int v) {
    return WriteUserInt(nullptr, L"SymbolLayerMode", v);
}
LONG CvAcadDbConfig::SetUseCorvaneScaleForACAD(int v) {
    // Writes the registry only. The running session goes on with the number in SessionModes, which
    // Init took over at the start, unless the caller changes that too.
    return WriteUserInt(nullptr, L"UseCorvaneScaleForACAD", v);
}
LONG CvAcadDbConfig::SetCoordTableFloatWidthFac(int v) {
    return WriteUserInt(kCoordTable, L"FloatWidthFac", v);
}
LONG CvAcadDbConfig::SetCoordTableHeightFac(int v) {
    return WriteUserInt(kCoordTable, L"HeightFac", v);
}
LONG CvAcadDbConfig::SetCoordTableIntWidthFac(int v) {
    return WriteUserInt(kCoordTable, L"WidthFac", v);
}

LONG CvAcadDbConfig::SetLoadCtrls(int reasons) {
    // The number is kept in two places: here for GetLoadCtrls, and below as the load reasons in
    // the module's registration with the host, which decide when the host loads it. Changing just
    // the registry value would leave the host's behaviour as it was.
    const LONG status = WriteUserInt(nullptr, L"LOADCTRLS", reasons);
    AcadAppInfo info;
    info.setAppName(L"CORVANE2024");
    info.setModuleName(acedGetAppName());
    info.setAppDesc(L"Corvane 2024 Module");
    info.setLoadReason(static_cast<AcadApp::LoadReasons>(reasons));
    info.writeToRegistry();
    return status;
}

// --- default group attributes ----------------------------------------------------------------------

void CvAcadDbConfig::LoadDefaultGroupAttributes() {
    // Emptied first, so loading again does not double the entries and a missing key gives an empty
    // list.
    m_defaultGroupAttributes.clear();
    const std::wstring keyPath = UserKey(kDefaultGroupAttributes);
    cvreg::RegKey key;
    if (key.Open(HKEY_CURRENT_USER, keyPath.c_str(), KEY_READ) != ERROR_SUCCESS) return;
    for (DWORD index = 0;; ++index) {
        // A registry key name has at most 255 characters, which with the terminator fills the 256.
        wchar_t name[256] = {};
        // Set anew in each turn: the call takes the buffer size in it and gives back the length of
        // the name without the terminator.
        DWORD chars = 256;
        const LONG status = RegEnumKeyExW(key.get(), index, name, &chars, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_MORE_DATA) continue; // a name the platform could not hold
        if (status != ERROR_SUCCESS) break;
        const std::wstring attKey = keyPath + L"\\" + name;
        CAttDef def;
        def.name.assign(name, chars);
        // Must be copied into the entry at once, since the pointer leads into the shared buffer.
        // An attribute without a value text gets an empty one, and one without the flag counts as
        // invisible.
        def.value = ReadRegistryString(HKEY_CURRENT_USER, attKey.c_str(), L"Value", L"");
        def.invisible = ReadRegistryInt(HKEY_CURRENT_USER, attKey.c_str(), L"Invisible", 1);
        m_defaultGroupAttributes.push_back(std::move(def));
    }
}

void CvAcadDbConfig::SaveDefaultGroupAttributes() {
    // The key is created when it is missing: the list the user confirmed in
    // the dialog would be lost otherwise.
    const std::wstring keyPath = UserKey(kDefaultGroupAttributes);
    // Adds and overwrites, but does not delete: the subkey of an attribute taken off the list
    // stays and would be loaded again. For a shortened list ClearDefaultGroupAttributes has to run
    // first.
    for (const CAttDef& def : m_defaultGroupAttributes) {
        const std::wstring attKey = keyPath + L"\\" + def.name;
        WriteRegistryString(HKEY_CURRENT_USER, attKey.c_str(), L"Value", def.value.c_str());
        // Only the low byte is stored: 1 stays 1, -1 becomes 255 and 256 becomes 0.
        WriteRegistryInt(HKEY_CURRENT_USER, attKey.c_str(), L"Invisible", def.invisible & 0xFF);
    }
}

// Removes the attributes' subkeys but not the key itself, so the Grp... numbers stored as values
// in the same key stay. The list in memory is not touched either.
LONG CvAcadDbConfig::ClearDefaultGroupAttributes() {
    cvreg::RegKey key;
    const LONG status = key.Open(HKEY_CURRENT_USER, UserKey(kDefaultGroupAttributes).c_str(), KEY_ALL_ACCESS);
    if (status != ERROR_SUCCESS) return status;
    while (true) {
        wchar_t name[256] = {};
        DWORD chars = 256;
        // Index 0 each time, because the remaining subkeys move up after a deletion: with A, B and
        // C, deleting A makes B the first. A rising index would then skip B.
        if (RegEnumKeyExW(key.get(), 0, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        // A subkey that cannot be deleted would come first again for ever.
        if (RegDeleteKeyW(key.get(), name) != ERROR_SUCCESS) break;
    }
    return status;
}

// --- library files ------------------------------------------------------------------------------------

std::wstring CvAcadDbConfig::GetLibPath(const wchar_t* fileName) {
    // An empty result has three causes: no file name, no installation, or a file that cannot be
    // read. Callers need just the one test.
    if (!fileName || m_product->LibPath().empty()) return std::wstring();
    // LibPath ends with a backslash when it is not empty, so the name can follow directly.
    std::wstring path = m_product->LibPath() + fileName;
    if (!CanOpenFile(path.c_str(), L"r")) path.clear();
    return path;
}

void CvAcadDbConfig::GetLibPath(const wchar_t* fileName, wchar_t* out, std::size_t outChars) {
    // With a null name or no room at all the buffer is left untouched, so the caller cannot count
    // on an empty text in that case.
    if (!fileName || !out || outChars == 0) return;
    const std::wstring path = GetLibPath(fileName);
    // A cut path would name another file: too long gives an empty text.
    if (path.size() + 1 > outChars) {
        out[0] = L'\0';
        return;
    }
    // The terminator is copied too: a path of 20 characters needs outChars of at least 21. A file
    // that was not found gives an empty path and so an empty text.
    std::wmemcpy(out, path.c_str(), path.size() + 1);
}

// --- conversion tree ----------------------------------------------------------------------------------

int CvAcadDbConfig::GetPenColor(int pen) {
    return convtree::ConvPenColor(pen);
}

// Gives 1 and writes lineWeight when the colour has an entry; otherwise gives 0 and leaves the
// caller's number unchanged. The map is read once and kept, so pens changed later in the registry
// are not seen by this manager.
int CvAcadDbConfig::LookupLW(int colorIndex, int& lineWeight) {
    if (!m_lineWeights) {
        // The map is kept once the conversion tree has pens. On a new
        // machine the tree may not be there yet (the library loaded without
        // the engine, which writes it when it loads): its defaults are
        // written here the same way, so the first session converts as every
        // later one. Values already there are never changed.
        auto read = convtree::ConvLineWeightMap();
        if (read.empty()) {
            convtree::WriteConversionDefaults(convtree::kRootW, convtree::DefaultsWriter::Engine);
            read = convtree::ConvLineWeightMap();
        }
        // Still empty after writing the defaults: nothing is kept, so the next call tries again
        // instead of holding on to an empty map.
        if (read.empty()) return 0;
        m_lineWeights = std::make_unique<std::unordered_map<int, int>>(std::move(read));
    }
    const auto found = m_lineWeights->find(colorIndex);
    if (found == m_lineWeights->end()) return 0;
    lineWeight = found->second;
    return 1;
}

int CvAcadDbConfig::ReadLineWeight(const wchar_t* penName) {
    // Asks the conversion tree by pen name on each call and does not use the map that LookupLW
    // keeps by colour. A null name gives 0.
    return penName ? convtree::ConvPenLineWeight(penName) : 0;
}
