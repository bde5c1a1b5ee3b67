// The installation facts of the suite: the product identity compiled in and
// the values the installer wrote into the per-machine product key
// HKEY_LOCAL_MACHINE\SOFTWARE\Wexmoor Software Entwicklungs GmbH\Q9Z4\5.30.
// Read once, when the record is made.
#pragma once

#include <string>

class ProductInfo {
public:
    // What construction throws when the product key or one of its values
    // cannot be read: the message ("HKEY_LOCAL_MACHINE\<key>\n" followed by
    // what failed).
    struct Error {
        std::wstring text;
    };

    // Reads the product key; throws Error.
    ProductInfo();

    // A record of the fixed identity with empty installation values: what the
    // configuration manager keeps when the product key cannot be read.
    static ProductInfo WithoutInstallation();

    const std::wstring& MakerKeyName() const { return m_makerKeyName; }
    const std::wstring& ProductNumber() const { return m_productNumber; }
    const std::wstring& Version() const { return m_version; }
    const std::wstring& KeyPath() const { return m_keyPath; }
    const std::wstring& PreRelease() const { return m_preRelease; }
    int Revision() const { return m_revision; }
    int ReleaseID() const { return m_releaseId; }
    const std::wstring& InstPath() const { return m_instPath; }
    const std::wstring& ProductName() const { return m_productName; }
    const std::wstring& AcadVersion() const { return m_acadVersion; }
    const std::wstring& AcadProfileTemplate() const { return m_acadProfileTemplate; }
    // Empty when there is no installation; otherwise ends with a backslash.
    const std::wstring& LibPath() const { return m_libPath; }
    const std::wstring& HelpPath() const { return m_helpPath; }

private:
    struct NoRead {};
    explicit ProductInfo(NoRead);

    std::wstring m_makerKeyName = L"Wexmoor Software Entwicklungs GmbH";
    std::wstring m_productNumber = L"Q9Z4";
    std::wstring m_version = L"5.30";
    std::wstring m_keyPath;
    std::wstring m_preRelease = L"A";
    int m_revision = 0;
    int m_releaseId = 30;
    std::wstring m_instPath;
    std::wstring m_productName;
    std::wstring m_acadVersion;
    std::wstring m_acadProfileTemplate;
    std::wstring m_libPath;
    std::wstring m_helpPath;
};
