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

    const std::wstring& MakerKeyName() const { return makerKeyName_; }
    const std::wstring& ProductNumber() const { return productNumber_; }
    const std::wstring& Version() const { return version_; }
    const std::wstring& KeyPath() const { return keyPath_; }
    const std::wstring& PreRelease() const { return preRelease_; }
    int Revision() const { return revision_; }
    int ReleaseID() const { return releaseId_; }
    const std::wstring& InstPath() const { return instPath_; }
    const std::wstring& ProductName() const { return productName_; }
    const std::wstring& AcadVersion() const { return acadVersion_; }
    const std::wstring& AcadProfileTemplate() const { return acadProfileTemplate_; }
    // Empty when there is no installation; otherwise ends with a backslash.
    const std::wstring& LibPath() const { return libPath_; }
    const std::wstring& HelpPath() const { return helpPath_; }

private:
    struct NoRead {};
    explicit ProductInfo(NoRead);

    std::wstring makerKeyName_ = L"Wexmoor Software Entwicklungs GmbH";
    std::wstring productNumber_ = L"Q9Z4";
    std::wstring version_ = L"5.30";
    std::wstring keyPath_;
    std::wstring preRelease_ = L"A";
    int revision_ = 0;
    int releaseId_ = 30;
    std::wstring instPath_;
    std::wstring productName_;
    std::wstring acadVersion_;
    std::wstring acadProfileTemplate_;
    std::wstring libPath_;
    std::wstring helpPath_;
};
