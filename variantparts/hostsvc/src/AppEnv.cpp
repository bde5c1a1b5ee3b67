#include "kmdhost/AppEnv.h"

#include <memory>

#include "common/RegKey.h"
#include "ed/aced.h"
#include "kmd/KmdEngine.h"
#include "win/Environment.h"
#include "win/Registry.h"
#include "win/WinFile.h"

namespace {

// Values are read as into 1024 bytes of UTF-16: at most 511 characters and
// the terminator, which must be there.
constexpr cvreg::TextRules kProductText{.expandable = true, .maxChars = 511, .needsTerminator = true};

struct EnvState {
    std::unique_ptr<AppEnv> env;
    bool alerted = false;
};

EnvState& Env() {
    static EnvState state;
    return state;
}

} // namespace

AppEnv::AppEnv() {
    m_keyPath = L"SOFTWARE\\" + m_maker + L"\\" + m_product + L"\\" + m_version;

    // The temporary dialog file: in the folder of TMP or TEMP, named after
    // the process so that two hosts do not share it. The drive's root serves
    // only when neither variable is set; a value of any length is taken.
    m_dialogFile = L"C:\\TMP_TMP_TMP_040_TMP_TMP_TMP.DCL";
    for (const wchar_t* variable : {L"TMP", L"TEMP"}) {
        SetLastError(ERROR_SUCCESS);
        const DWORD size = GetEnvironmentVariableW(variable, nullptr, 0);
        if (size == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) continue;
        std::wstring value(size > 0 ? size : 1, L'\0');
        const DWORD n = size > 0 ? GetEnvironmentVariableW(variable, value.data(), size) : 0;
        value.resize(n < size ? n : 0);
        m_dialogFile = value + L"\\kmd-tmp-" + std::to_wstring(GetCurrentProcessId()) + L".dcl";
        break;
    }

    const std::wstring prefix = L"HKEY_LOCAL_MACHINE\\" + m_keyPath + L"\n";
    cvreg::RegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, m_keyPath) != ERROR_SUCCESS)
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
        if (cvreg::QueryText(key.get(), field.name, *field.target, kProductText) != cvreg::TextRead::Text)
            throw Error{prefix + field.name + L": Value kann nicht gelesen werden."};
    }
    m_libraryFolder = m_location + L"lib\\" + m_product + L"\\";
    m_helpFolder = m_libraryFolder + L"help\\";
}

// Only the files this process made and left are deleted: the dialog file's
// name may belong to another's file, which the generator then passed over.
AppEnv::~AppEnv() {
    for (const std::wstring& file : m_keptFiles)
        DeleteFileW(file.c_str());
}

void AppEnv::KeepDialogFile(const std::wstring& path) {
    for (const std::wstring& file : m_keptFiles)
        if (file == path) return;
    m_keptFiles.push_back(path);
}

AppEnv* TheAppEnv() {
    EnvState& s = Env();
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
    Env().env.reset();
    Env().alerted = false;
}
