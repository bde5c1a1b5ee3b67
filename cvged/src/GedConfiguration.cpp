#include "GedConfiguration.h"

#include "GedCommon.h"
#include "common/RegKey.h"
#include "resource.h"

namespace {

// The buffers of the stored texts, in characters with the terminator.
constexpr std::size_t kMiddleActionChars = 64;
constexpr std::size_t kBaseFolderChars = 260;
constexpr std::size_t kSymbolPathChars = 512;

void ReadDword(HKEY key, UINT name, DWORD& member) {
    DWORD type = REG_NONE;
    DWORD value = 0;
    DWORD size = sizeof(value);
    const CString valueName = GedString(name);
    if (RegQueryValueExW(key, valueName.GetString(), nullptr, &type, reinterpret_cast<BYTE*>(&value),
                         &size) == ERROR_SUCCESS &&
        type == REG_DWORD && size == 4) {
        member = value;
    }
}

// A text that fits its buffer and ends with its terminator; anything else keeps the member.
bool ReadText(HKEY key, const wchar_t* name, std::size_t bufferChars, std::wstring& member) {
    DWORD type = REG_NONE;
    DWORD size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        size > bufferChars * sizeof(wchar_t)) {
        return false;
    }
    cvreg::TextRules rules;
    rules.maxChars = bufferChars - 1;
    rules.needsTerminator = true;
    return cvreg::QueryText(key, name, member, rules) == cvreg::TextRead::Text;
}

void ReadText(HKEY key, UINT name, std::size_t bufferChars, std::wstring& member) {
    ReadText(key, GedString(name).GetString(), bufferChars, member);
}

void WriteDword(HKEY key, UINT name, DWORD value) {
    RegSetValueExW(key, GedString(name).GetString(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                   sizeof(value));
}

void WriteText(HKEY key, UINT name, const std::wstring& value) {
    cvreg::SetText(key, GedString(name).GetString(), value);
}

} // namespace

CCrvnGedConfiguration::CCrvnGedConfiguration() : m_middleMouseAction(GedString(IDS_ACT_ZOOM).GetString()) {}

int CCrvnGedConfiguration::Load() {
    cvreg::RegKey ged;
    if (ged.Open(HKEY_CURRENT_USER, GedString(IDS_KEY_GED).GetString(), KEY_READ | KEY_WRITE) ==
        ERROR_SUCCESS) {
        ReadDword(ged.get(), IDS_VAL_VISIBLE, m_visibleAtStart);
    }
    cvreg::RegKey groups;
    if (groups.Open(HKEY_CURRENT_USER, GedString(IDS_KEY_GROUPS).GetString(), KEY_READ | KEY_WRITE) ==
        ERROR_SUCCESS) {
        HKEY k = groups.get();
        ReadDword(k, IDS_VAL_DBLACTUAL, m_dblclickActual);
        ReadDword(k, IDS_VAL_DBLHIGHLIGHT, m_dblclickHighlight);
        ReadDword(k, IDS_VAL_DBLZOOM, m_dblclickZoom);
        ReadDword(k, IDS_VAL_AUTOSELECT, m_autoSelect);
        ReadDword(k, IDS_VAL_ZOOMFRAME, m_zoomFrame);
        ReadDword(k, IDS_VAL_ZOOMPOSNR, m_zoomFramePosNr);
        ReadDword(k, IDS_VAL_ZOOMPARTREF, m_zoomFramePartRef);
        ReadText(k, IDS_VAL_MIDDLE, kMiddleActionChars, m_middleMouseAction);
    }
    cvreg::RegKey files;
    if (files.Open(HKEY_CURRENT_USER, GedString(IDS_KEY_FILES).GetString(), KEY_READ | KEY_WRITE) ==
        ERROR_SUCCESS) {
        HKEY k = files.get();
        ReadText(k, IDS_VAL_BASEFOLDER, kBaseFolderChars, m_baseFolder);
        ReadDword(k, IDS_VAL_ONLYWITHFILES, m_onlyFoldersWithFiles);
        ReadDword(k, IDS_VAL_CHECKTVX, m_checkTvxExtension);
    }
    return 0;
}

int CCrvnGedConfiguration::Save() const {
    cvreg::RegKey ged;
    if (ged.Create(HKEY_CURRENT_USER, GedString(IDS_KEY_GED).GetString(), KEY_READ | KEY_WRITE) ==
        ERROR_SUCCESS) {
        WriteDword(ged.get(), IDS_VAL_VISIBLE, m_visibleAtStart);
    }
    cvreg::RegKey groups;
    if (groups.Create(HKEY_CURRENT_USER, GedString(IDS_KEY_GROUPS).GetString(), KEY_READ | KEY_WRITE) ==
        ERROR_SUCCESS) {
        HKEY k = groups.get();
        WriteDword(k, IDS_VAL_DBLACTUAL, m_dblclickActual);
        WriteDword(k, IDS_VAL_DBLHIGHLIGHT, m_dblclickHighlight);
        WriteDword(k, IDS_VAL_DBLZOOM, m_dblclickZoom);
        WriteDword(k, IDS_VAL_AUTOSELECT, m_autoSelect);
        WriteDword(k, IDS_VAL_ZOOMFRAME, m_zoomFrame);
        WriteDword(k, IDS_VAL_ZOOMPOSNR, m_zoomFramePosNr);
        WriteDword(k, IDS_VAL_ZOOMPARTREF, m_zoomFramePartRef);
        WriteText(k, IDS_VAL_MIDDLE, m_middleMouseAction);
    }
    cvreg::RegKey files;
    if (files.Create(HKEY_CURRENT_USER, GedString(IDS_KEY_FILES).GetString(), KEY_READ | KEY_WRITE) ==
        ERROR_SUCCESS) {
        HKEY k = files.get();
        WriteText(k, IDS_VAL_BASEFOLDER, m_baseFolder);
        WriteDword(k, IDS_VAL_ONLYWITHFILES, m_onlyFoldersWithFiles);
        WriteDword(k, IDS_VAL_CHECKTVX, m_checkTvxExtension);
    }
    return 0;
}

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
        WriteText(product.get(), IDS_VAL_SYMBOLPATH, filePath.substr(0, slash + 1));
    }
}
