// Installing and starting the programs: their registration under
// HKEY_CLASSES_ROOT, their class objects, and their entries in the running
// object table.
#include <functional>

#include "CallLog.h"
#include "Programs.h"
#include "com/ComObject.h"
#include "com/ComRuntime.h"
#include "com/RegScript.h"
#include "office/OfficePrograms.h"
#include "win/GuidText.h"
#include "win/Registry.h"

namespace office {
namespace {

// Makes the program's application; the first one of a run enters itself in
// the running object table, as the program does when it starts.
class AppFactory final : public com::ComObject<IClassFactory> {
public:
    AppFactory(const CLSID& clsid, Program program, std::function<IDispatch*()> make)
        : m_clsid(clsid), m_program(program), m_make(std::move(make)) {}

    // An application already in the running object table is handed out again, whether an earlier
    // client or Start entered it, so clients share one object. A new one is made when the lookup
    // finds none.
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        // An aggregated object would have to pass its IUnknown calls to the outer one, which the
        // applications made here are not set up for.
        if (outer) return CLASS_E_NOAGGREGATION;
        IUnknown* running = nullptr;
        if (SUCCEEDED(GetActiveObject(m_clsid, nullptr, &running)) && running) {
            const HRESULT hr = running->QueryInterface(riid, ppv);
            // GetActiveObject gave a reference of its own; the client's reference is the one from
            // QueryInterface, so this one goes back even when that call failed.
            running->Release();
            return hr;
        }
        LogCall(m_program, L"started by automation");
        IDispatch* app = m_make();
        DWORD cookie = 0;
        // The strong entry holds a reference to the application. It therefore outlives the
        // client's last Release, and the next CreateInstance finds it.
        RegisterActiveObject(app, m_clsid, ACTIVEOBJECT_STRONG, &cookie);
        const HRESULT hr = app->QueryInterface(riid, ppv);
        // Gives back the reference that came with the new object; the table's and the client's
        // remain.
        app->Release();
        return hr;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

protected:
    void* FindInterface(REFIID riid) override {
        return riid == IID_IClassFactory ? static_cast<IClassFactory*>(this) : ComObject::FindInterface(riid);
    }

private:
    CLSID m_clsid;
    Program m_program;
    std::function<IDispatch*()> m_make;
};

// Puts the class id's text in place of %CLSID% in the script and applies the result. A script that
// does not parse ends in E_UNEXPECTED before anything is applied.
HRESULT Register(const wchar_t* script, const CLSID& clsid) {
    std::vector<com::RegScriptRoot> parsed;
    std::wstring error;
    if (!com::ParseRegScript(script, {{L"CLSID", win::GuidText(clsid)}}, parsed, error)) return E_UNEXPECTED;
    return com::ApplyRegScript(parsed, true);
}

// Counterpart of CreateInstance for a start by hand: no interface is handed out, so the table
// entry is what keeps the application alive. Returns S_FALSE, still a success code, when the
// program is already running.
HRESULT Start(const CLSID& clsid, Program program, IDispatch* (*make)()) {
    IUnknown* running = nullptr;
    if (SUCCEEDED(GetActiveObject(clsid, nullptr, &running)) && running) {
        running->Release();
        return S_FALSE;
    }
    LogCall(program, L"started by the user");
    IDispatch* app = make();
    DWORD cookie = 0;
    // Must come before the Release below, which gives up the reference from make; without the
    // strong entry the object would go away there.
    const HRESULT hr = RegisterActiveObject(app, clsid, ACTIVEOBJECT_STRONG, &cookie);
    app->Release();
    return hr;
}

// CurVer leads from the version-independent name to the versioned one, and both names carry the
// same class id. NoRemove marks CLSID as a key shared with other classes, which removing this one
// must leave in place.
const wchar_t* kSpreadsheetScript = LR"(HKCR
{
    Excel.Application.16 = s 'Spreadsheet Application'
    {
        CLSID = s '%CLSID%'
    }
    Excel.Application = s 'Spreadsheet Application'
    {
        CLSID = s '%CLSID%'
        CurVer = s 'Excel.Application.16'
    }
    NoRemove CLSID
    {
        %CLSID% = s 'Spreadsheet Application'
        {
            ProgID = s 'Excel.Application.16'
            VersionIndependentProgID = s 'Excel.Application'
            LocalServer32 = s 'C:\Program Files\Office\spreadsheet.exe /automation'
        }
    }
}
)";

const wchar_t* kModellerScript = LR"(HKCR
{
    Inventor.Application = s '3D Modeller Application'
    {
        CLSID = s '%CLSID%'
    }
    NoRemove CLSID
    {
        %CLSID% = s '3D Modeller Application'
        {
            ProgID = s 'Inventor.Application'
            LocalServer32 = s 'C:\Program Files\Modeller\modeller.exe /automation'
        }
    }
}
)";

} // namespace

void RegisterOfficePrograms() {
    // Each request gets a fresh factory. That does no harm, since the factories keep no
    // application themselves and meet in the running object table.
    com::AddBuiltinClass(CLSID_SpreadsheetApplication, [](REFIID riid, void** ppv) {
        return com::HandOut(new AppFactory(CLSID_SpreadsheetApplication, Program::Spreadsheet,
                                           [] { return NewSpreadsheetApplication(); }),
                            riid, ppv);
    });
    com::AddBuiltinClass(CLSID_ModellerApplication, [](REFIID riid, void** ppv) {
        return com::HandOut(new AppFactory(CLSID_ModellerApplication, Program::Modeller,
                                           [] { return NewModellerApplication(); }),
                            riid, ppv);
    });
}

HRESULT InstallSpreadsheet() {
    return Register(kSpreadsheetScript, CLSID_SpreadsheetApplication);
}

HRESULT InstallModeller(long major, long minor) {
    // The class registration comes first; if it fails, the version values under HKEY_CURRENT_USER
    // are not touched.
    HRESULT hr = Register(kModellerScript, CLSID_ModellerApplication);
    if (FAILED(hr)) return hr;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Autodesk\\Inventor\\Current Version", 0, nullptr, 0,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return E_FAIL;
    }
    // Major 26 and minor 1 give the text "RegistryVersion26.1"; the same two numbers are also
    // stored apart as DWORD values.
    const std::wstring version = L"RegistryVersion" + std::to_wstring(major) + L"." + std::to_wstring(minor);
    const DWORD values[2] = {static_cast<DWORD>(major), static_cast<DWORD>(minor)};
    // The size of a REG_SZ value counts bytes and includes the closing null, hence the added 1 and
    // the factor.
    LONG rc =
        RegSetValueExW(key, L"RegistryVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>(version.c_str()),
                       static_cast<DWORD>((version.size() + 1) * sizeof(wchar_t)));
    // Each further value is written only if the one before succeeded, so rc keeps the first error,
    // and the key is closed on every path from here.
    if (rc == ERROR_SUCCESS)
        rc = RegSetValueExW(key, L"Major", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&values[0]),
                            sizeof(DWORD));
    if (rc == ERROR_SUCCESS)
        rc = RegSetValueExW(key, L"Minor", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&values[1]),
                            sizeof(DWORD));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? S_OK : E_FAIL;
}

HRESULT StartSpreadsheet() {
    return Start(CLSID_SpreadsheetApplication, Program::Spreadsheet, &NewSpreadsheetApplication);
}

void ResetForTests() {
    ResetSpreadsheet();
    ResetModeller();
    ResetLogs();
}

} // namespace office
