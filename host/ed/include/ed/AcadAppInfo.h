// Demand-load registration of an application in the host's registry, and
// the loading of the applications registered for the host's start.
#pragma once

#include <string>

#include "db/Adesk.h"

class AcadApp {
public:
    enum LoadReasons {
        kOnProxyDetection = 0x01,
        kOnAcadStartup = 0x02,
        kOnCommandInvocation = 0x04,
        kOnLoadRequest = 0x08,
        kLoadDisabled = 0x10,
        kTransparentlyLoadable = 0x20,
    };
    enum ErrorStatus {
        eOk = 0,
        eInvalidKey = 1,
        eInvalidSubKey = 2,
        eKeyNotFound = 3,
        eOutOfMemory = 4,
        eInvalidValue = 5,
        eValueNotFound = 6,
        eRegAccessDenied = 7,
        eRejected = 8,
        eUnknownError = 9
    };
};

// The host's registry key of this product under HKEY_LOCAL_MACHINE
// ("Software\Corvane\cvhost\R24.0"); applications live under its
// "Applications" subkey.
const ACHAR* acrxProductKey();

class AcadAppInfo {
public:
    AcadAppInfo() = default;
    void setAppName(const ACHAR* name) { m_appName = name ? name : L""; }
    const ACHAR* appName() const { return m_appName.c_str(); }
    void setModuleName(const ACHAR* path) { m_module = path ? path : L""; }
    const ACHAR* moduleName() const { return m_module.c_str(); }
    void setAppDesc(const ACHAR* desc) { m_desc = desc ? desc : L""; }
    const ACHAR* appDesc() const { return m_desc.c_str(); }
    void setLoadReason(AcadApp::LoadReasons reasons) { m_reasons = reasons; }
    AcadApp::LoadReasons loadReason() const { return m_reasons; }

    // Writes DESCRIPTION, LOADCTRLS and LOADER under
    // <product key>\Applications\<application name>.
    AcadApp::ErrorStatus writeToRegistry();
    AcadApp::ErrorStatus readFromRegistry();
    AcadApp::ErrorStatus delFromRegistry();

private:
    std::wstring m_appName, m_module, m_desc;
    AcadApp::LoadReasons m_reasons = AcadApp::LoadReasons(0);
};
