// Registry readers of CreateCorvaneProfile: the suite's product values and
// the host product the suite was installed for.
#pragma once

#include "ui/CString.h"
#include "win/Registry.h"

// A key's values, read (or written) by the subclass's Exchange. Read throws
// the text "Key kann nicht gelesen werden:" with the key and the platform's
// error text when the key does not open.
class RegConfig {
public:
    RegConfig(HKEY root, LPCTSTR path) : m_root(root), m_path(path) {}
    virtual ~RegConfig() = default;
    virtual void Exchange(bool reading) = 0;
    void Read();
    void SetPath(LPCTSTR path) { m_path = path; }
    const CString& Path() const { return m_path; }

protected:
    // A REG_SZ or REG_EXPAND_SZ text (not expanded); a missing value or one of
    // another type leaves `value` as it was.
    void Text(LPCTSTR name, CString& value);
    // 4 bytes of a REG_DWORD.
    void Dword(LPCTSTR name, DWORD& value);

private:
    HKEY m_root;
    CString m_path;
    HKEY m_key = nullptr;
};

// HKLM "SOFTWARE\Wexmoor Software Entwicklungs GmbH\Q9Z4\5.30".
class CCorvaneRegistry : public RegConfig {
public:
    CCorvaneRegistry();
    void Exchange(bool reading) override;

    CString m_Location;
    CString m_ProductName;
    DWORD m_Revision = 0;
    CString m_AcadVer;
    CString m_AcadProfileTemplate;
    CString m_AcadDrawingTemplate;
    static constexpr const wchar_t* kMaker = L"Wexmoor Software Entwicklungs GmbH";
    static constexpr const wchar_t* kVersion = L"5.30";
};

class AcadHKCUConfig : public RegConfig {
public:
    AcadHKCUConfig() : RegConfig(HKEY_CURRENT_USER, L"") {}
    void Exchange(bool reading) override;
    CString m_CurVer = L"ACAD-7101:407";
};

class AcadHKLMConfig : public RegConfig {
public:
    AcadHKLMConfig() : RegConfig(HKEY_LOCAL_MACHINE, L"") {}
    void Exchange(bool reading) override;
    CString m_Location = L"C:\\Program Files\\Autodesk\\AutoCAD 2024";
    CString m_ProductName = L"AutoCAD 2024";
};

// The host lookup for a release: HKCU "Software\<vendor>\<product>\<release>"
// CurVer, then HKLM that key + "\" + CurVer Location and ProductName.
class CAcadRegistry {
public:
    void Load(LPCTSTR release);

    CString m_Vendor = L"Autodesk";
    CString m_Product = L"AutoCAD";
    CString m_Release = L"R24.3";
    AcadHKCUConfig m_HKCU;
    AcadHKLMConfig m_HKLM;
};
