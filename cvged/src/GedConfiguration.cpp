/*
 * Loads the editor's settings from three registry keys, writes them back, and keeps the symbol
 * folder under a fourth. Load goes through ReadDword and ReadText, which leave a member alone
 * unless the stored value passes their checks, and notes in m_refused the values that were there
 * but not taken. Save asks KeepsRefused before writing, so it depends on the list the last Load
 * left behind. The two symbol path functions use the same helpers but share no state with the
 * class.
 */
#include "GedConfiguration.h"

#include "GedCommon.h"
#include "common/RegKey.h"
#include "resource.h"

namespace {

// The buffers of the stored texts, in characters with the terminator.
constexpr std::size_t kMiddleActionChars = 64;
// With the terminator counted, a folder of 259 characters (520 bytes) is taken and one of 260 (522
// bytes) is refused.
constexpr std::size_t kBaseFolderChars = 260;
constexpr std::size_t kSymbolPathChars = 512;

// Whether the key holds the value, of whatever type and size.
bool HasValue(HKEY key, const wchar_t* name) {
    DWORD size = 0;
    // With no data buffer the call only reports the size, so a value of an unexpected type still
    // counts as present.
    return RegQueryValueExW(key, name, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS;
}

// False when the value is there but not taken.
bool ReadDword(HKEY key, UINT name, DWORD& member) {
    DWORD type = REG_NONE;
    // Read into a local first, so that a value of the wrong type or size does not reach the
    // member.
    DWORD value = 0;
    DWORD size = sizeof(value);
    const CString valueName = GedString(name);
    if (RegQueryValueExW(key, valueName.GetString(), nullptr, &type, reinterpret_cast<BYTE*>(&value),
                         &size) == ERROR_SUCCESS &&
        type == REG_DWORD && size == 4) {
        member = value;
        return true;
    }
    // A missing value returns true and is not noted as refused; a longer one fails the query
    // above, is found here and returns false.
    return !HasValue(key, valueName.GetString());
}

// A text that fits its buffer and ends with its terminator; anything else keeps the member.
bool ReadText(HKEY key, const wchar_t* name, std::size_t bufferChars, std::wstring& member) {
    DWORD type = REG_NONE;
    DWORD size = 0;
    // The size is checked before the text is read, so an oversized value is turned down without
    // being fetched.
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        size > bufferChars * sizeof(wchar_t)) {
        return false;
    }
    cvreg::TextRules rules;
    rules.maxChars = bufferChars - 1;
    rules.needsTerminator = true;
    return cvreg::QueryText(key, name, member, rules) == cvreg::TextRead::Text;
}

// False when the value is there but not taken.
bool ReadText(HKEY key, UINT name, std::size_t bufferChars, std::wstring& member) {
    const CString valueName = GedString(name);
    // The inner call is false both for a missing and for a refused text; HasValue tells the two
    // apart.
    return ReadText(key, valueName.GetString(), bufferChars, member) || !HasValue(key, valueName.GetString());
}

void WriteDword(HKEY key, UINT name, DWORD value) {
    // The temporary string lives until the end of the full expression, so its pointer holds for
    // the whole call.
    RegSetValueExW(key, GedString(name).GetString(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                   sizeof(value));
}

void WriteText(HKEY key, UINT name, const std::wstring& value) {
    cvreg::SetText(key, GedString(name).GetString(), value);
}

} // namespace

// This default is a resource text, so it is set here and not in the class like the others.
CCrvnGedConfiguration::CCrvnGedConfiguration() : m_middleMouseAction(GedString(IDS_ACT_ZOOM).GetString()) {}

int CCrvnGedConfiguration::Load() {
    // Entries of an earlier Load would otherwise hold back values that can be read by now.
    m_refused.clear();
    // The unused half of an entry stays zero or empty. Save passes the same filler to
    // KeepsRefused, so both halves can be compared for numbers and texts alike.
    auto number = [&](HKEY k, UINT name, DWORD& member) {
        if (!ReadDword(k, name, member)) m_refused.push_back({name, member, {}});
    };
    auto text = [&](HKEY k, UINT name, std::size_t bufferChars, std::wstring& member) {
        if (!ReadText(k, name, bufferChars, member)) m_refused.push_back({name, 0, member});
    };
    cvreg::RegKey ged;
    if (ged.Open(HKEY_CURRENT_USER, GedString(IDS_KEY_GED).GetString(), KEY_READ | KEY_WRITE) ==
        ERROR_SUCCESS) {
        number(ged.get(), IDS_VAL_VISIBLE, m_visibleAtStart);
    }
    cvreg::RegKey groups;
    if (groups.Open(HKEY_CURRENT_USER, GedString(IDS_KEY_GROUPS).GetString(), KEY_READ | KEY_WRITE) ==
        ERROR_SUCCESS) {
        HKEY k = groups.get();
        number(k, IDS_VAL_DBLACTUAL, m_dblclickActual);
        number(k, IDS_VAL_DBLHIGHLIGHT, m_dblclickHighlight);
        number(k, IDS_VAL_DBLZOOM, m_dblclickZoom);
        number(k, IDS_VAL_AUTOSELECT, m_autoSelect);
        number(k, IDS_VAL_ZOOMFRAME, m_zoomFrame);
        number(k, IDS_VAL_ZOOMPOSNR, m_zoomFramePosNr);
        number(k, IDS_VAL_ZOOMPARTREF, m_zoomFramePartRef);
        text(k, IDS_VAL_MIDDLE, kMiddleActionChars, m_middleMouseAction);
    }
    cvreg::RegKey files;
    if (files.Open(HKEY_CURRENT_USER, GedString(IDS_KEY_FILES).GetString(), KEY_READ | KEY_WRITE) ==
        ERROR_SUCCESS) {
        HKEY k = files.get();
        text(k, IDS_VAL_BASEFOLDER, kBaseFolderChars, m_baseFolder);
        number(k, IDS_VAL_ONLYWITHFILES, m_onlyFoldersWithFiles);
        number(k, IDS_VAL_CHECKTVX, m_checkTvxExtension);
    }
    return 0;
}

// Example: the zoom frame is stored as text, so Load refuses it and notes 10, the default. Save
// with 10 still in the member leaves the stored text alone; Save with 25 writes 25. A name that is
// not in the list is written.
bool CCrvnGedConfiguration::KeepsRefused(UINT name, DWORD number, const std::wstring& text) const {
    for (const Refused& r : m_refused)
        if (r.name == name) return r.number == number && r.text == text;
    return false;
}

// Create makes a missing key, where Load's Open skips it, so the first Save sets up all three
// keys. The lambdas stand between the members and the writers so that no value misses the refusal
// check.
int CCrvnGedConfiguration::Save() const {
    auto putDword = [this](HKEY key, UINT name, DWORD value) {
        if (!KeepsRefused(name, value, {})) WriteDword(key, name, value);
    };
    auto putText = [this](HKEY key, UINT name, const std::wstring& value) {
        if (!KeepsRefused(name, 0, value)) WriteText(key, name, value);
    };
    cvreg::RegKey ged;
    if (ged.Create(HKEY_CURRENT_USER, GedString(IDS_KEY_GED).GetString(), KEY_READ | KEY_WRITE) ==
        ERROR_SUCCESS) {
        putDword(ged.get(), IDS_VAL_VISIBLE, m_visibleAtStart);
    }
    cvreg::RegKey groups;
    if (groups.Create(HKEY_CURRENT_USER, GedString(IDS_KEY_GROUPS).GetString(), KEY_READ | KEY_WRITE) ==
        ERROR_SUCCESS) {
        HKEY k = groups.get();
        putDword(k, IDS_VAL_DBLACTUAL, m_dblclickActual);
        putDword(k, IDS_VAL_DBLHIGHLIGHT, m_dblclickHighlight);
        putDword(k, IDS_VAL_DBLZOOM, m_dblclickZoom);
        putDword(k, IDS_VAL_AUTOSELECT, m_autoSelect);
        putDword(k, IDS_VAL_ZOOMFRAME, m_zoomFrame);
        putDword(k, IDS_VAL_ZOOMPOSNR, m_zoomFramePosNr);
        putDword(k, IDS_VAL_ZOOMPARTREF, m_zoomFramePartRef);
        putText(k, IDS_VAL_MIDDLE, m_middleMouseAction);
    }
    cvreg::RegKey files;
    if (files.Create(HKEY_CURRENT_USER, GedString(IDS_KEY_FILES).GetString(), KEY_READ | KEY_WRITE) ==
        ERROR_SUCCESS) {
        HKEY k = files.get();
        putText(k, IDS_VAL_BASEFOLDER, m_baseFolder);
        putDword(k, IDS_VAL_ONLYWITHFILES, m_onlyFoldersWithFiles);
        putDword(k, IDS_VAL_CHECKTVX, m_checkTvxExtension);
    }
    return 0;
}

// A stored text of 512 or more characters counts as unreadable. Callers can put a file name
// directly behind the result, since SetSymbolPath keeps the final backslash.
std::wstring GetSymbolPath() {
    cvreg::RegKey product;
    std::wstring path;
    if (product.Open(HKEY_CURRENT_USER, GedString(IDS_KEY_PRODUCT).GetString(), KEY_READ) != ERROR_SUCCESS ||
        !ReadText(product.get(), GedString(IDS_VAL_SYMBOLPATH).GetString(), kSymbolPathChars, path)) {
        return std::wstring();
    }
    return path;
}

void SetSymbolPath(const std::wstring& filePath) {
    const std::size_t slash = filePath.rfind(L'\\');
    if (slash == std::wstring::npos) {
        return;
    }
    cvreg::RegKey product;
    if (product.Create(HKEY_CURRENT_USER, GedString(IDS_KEY_PRODUCT).GetString(), KEY_READ | KEY_WRITE) ==
        ERROR_SUCCESS) {
        // For D:\Parts\Bolt.dwg the last backslash is at index 8, so the first 9 characters,
        // D:\Parts\, are stored.
        WriteText(product.get(), IDS_VAL_SYMBOLPATH, filePath.substr(0, slash + 1));
    }
}
