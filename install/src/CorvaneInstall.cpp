#include "CorvaneInstall.h"

#include <system_error>

#include "win/Registry.h"
#include "win/WinPath.h"

namespace cvinstall {

namespace {

namespace fs = std::filesystem;

class Key {
public:
    ~Key() {
        if (m_key) RegCloseKey(m_key);
    }
    HKEY* out() { return &m_key; }
    HKEY get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

LONG SetText(HKEY key, const wchar_t* name, const std::wstring& text) {
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

bool HasProductKey() {
    Key key;
    const std::wstring path(kProductKey);
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, key.out()) == ERROR_SUCCESS;
}

bool IsFolder(const fs::path& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

} // namespace

fs::path InstallationSource() {
    const fs::path beside = win::ExecutableFolder() / "corvane-install";
    if (IsFolder(beside)) return beside;
#ifdef CORVANE_INSTALL_SOURCE_DIR
    const fs::path source(CORVANE_INSTALL_SOURCE_DIR);
    if (IsFolder(source)) return source;
#endif
    return fs::path();
}

InstallResult EnsureDefaultInstallation() {
    if (HasProductKey()) return {InstallOutcome::AlreadyInstalled, std::wstring()};

    const fs::path source = InstallationSource();
    if (source.empty())
        return {InstallOutcome::Failed,
                L"Installation files not found (corvane-install beside the program)."};

    const std::wstring location(kDefaultLocation);
    const fs::path target = win::MapPath(location);
    std::error_code ec;
    fs::create_directories(target, ec);
    if (!ec) fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
    if (ec)
        return {InstallOutcome::Failed, L"Installation files could not be copied to " + location + L": " +
                                            fs::path(ec.message()).wstring()};

    Key key;
    const std::wstring keyPath(kProductKey);
    LONG status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, key.out(), nullptr);
    if (status == ERROR_SUCCESS) {
        const DWORD revision = 0;
        const LONG results[] = {
            SetText(key.get(), L"Location", location),
            SetText(key.get(), L"AcadVer", std::wstring(kAcadVersion)),
            SetText(key.get(), L"ProductName", std::wstring(kProductName)),
            SetText(key.get(), L"AcadProfileTemplate", location + L"acad\\corvane2024.arg"),
            SetText(key.get(), L"AcadDrawingTemplate", location + L"template\\corvane2024.dwt"),
            RegSetValueExW(key.get(), L"Revision", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&revision),
                           sizeof revision),
        };
        for (LONG result : results)
            if (result != ERROR_SUCCESS) status = result;
    }
    if (status != ERROR_SUCCESS) {
        // A half-written key would count as an installation at the next start.
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, keyPath.c_str());
        return {InstallOutcome::Failed, L"The product values could not be written (HKEY_LOCAL_MACHINE\\" +
                                            keyPath + L"), error " + std::to_wstring(status) + L"."};
    }
    return {InstallOutcome::LaidOut, std::wstring()};
}

} // namespace cvinstall
