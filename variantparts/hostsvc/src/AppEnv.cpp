#include "kmdhost/AppEnv.h"

#include <memory>

#include "ed/aced.h"
#include "kmd/KmdEngine.h"
#include "win/Environment.h"
#include "win/Registry.h"
#include "win/WinFile.h"

namespace {

// Values are read into 1024 bytes of UTF-16: 511 characters and the terminator.
constexpr DWORD kValueChars = 512;

bool ReadText(HKEY key, const wchar_t* name, std::wstring& text) {
    wchar_t buffer[kValueChars] = {};
    DWORD type = REG_NONE;
    DWORD size = sizeof buffer;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
        return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
    if (size % sizeof(wchar_t) != 0) return false;
    const DWORD chars = size / sizeof(wchar_t);
    if (chars == 0) {
        text.clear();
        return true;
    }
    if (buffer[chars - 1] != L'\0') return false;
    text.assign(buffer, chars - 1);
    return true;
}

struct EnvState {
    std::unique_ptr<AppEnv> env;
    bool alerted = false;
};

EnvState& State() {
    static EnvState state;
    return state;
}

} // namespace

AppEnv::AppEnv() {
    m_keyPath = L"SOFTWARE\\" + m_maker + L"\\" + m_product + L"\\" + m_version;

    // The temporary dialog file: in the folder of TMP or TEMP, named after
    // the process so that two hosts do not share it.
    m_dialogFile = L"C:\\TMP_TMP_TMP_040_TMP_TMP_TMP.DCL";
    for (const wchar_t* variable : {L"TMP", L"TEMP"}) {
        wchar_t value[1024] = {};
        SetLastError(ERROR_SUCCESS);
        const DWORD n = GetEnvironmentVariableW(variable, value, 1024);
        if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) continue;
        if (n > 0 && n < 1024)
            m_dialogFile =
                std::wstring(value) + L"\\kmd-tmp-" + std::to_wstring(GetCurrentProcessId()) + L".dcl";
        break;
    }

    const std::wstring prefix = L"HKEY_LOCAL_MACHINE\\" + m_keyPath + L"\n";
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, m_keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        throw Error{prefix + L"Key kann nicht geöffnet werden."};
    struct Field {
        const wchar_t* name;
        std::wstring* target;
    };
    const Field fields[] = {{L"Location", &m_location},
                            {L"AcadVer", &m_acadVer},
                            {L"ProductName", &m_productName},
                            {L"AcadProfileTemplate", &m_acadProfileTemplate}};
    for (const Field& field : fields) {
        if (!ReadText(key, field.name, *field.target)) {
            RegCloseKey(key);
            throw Error{prefix + field.name + L": Value kann nicht gelesen werden."};
        }
    }
    RegCloseKey(key);
    m_libraryFolder = m_location + L"lib\\" + m_product + L"\\";
    m_helpFolder = m_libraryFolder + L"help\\";
}

AppEnv::~AppEnv() {
    DeleteFileW(m_dialogFile.c_str());
}

AppEnv* TheAppEnv() {
    EnvState& s = State();
    if (s.env) return s.env.get();
    try {
        s.env = std::make_unique<AppEnv>();
    } catch (const AppEnv::Error& e) {
        // Reported once; the callers fail (empty folders, result 0).
        if (!s.alerted) acedAlert(e.text.c_str());
        s.alerted = true;
        return nullptr;
    } catch (...) {
        return nullptr;
    }
    const wchar_t* base = RegGetBaseFolder();
    const std::wstring folder = std::wstring(base ? base : L"") + s.env->Location() + L"Kelmonda\\";
    RegSetBaseFolder(folder.c_str());
    return s.env.get();
}

int ShowEngineError(ads_hdlg dialog) {
    const wchar_t* text = EngineErrorText();
    ads_set_tile(dialog, L"messages", text ? text : L"");
    return text ? 1 : 0;
}

void AppEnvResetForTests() {
    State().env.reset();
    State().alerted = false;
}
