/*
 * Finds support files by bare name and reads text values from a registry key under the current
 * user. supportPath() supplies folders to findSupportFile(), which SupportPathServices falls back
 * on once the base class lookup has failed. The installer makes that object the database's host
 * services. profileText() works separately and depends on profileGeneralKey() having been filled
 * in first; until then it returns empty text.
 */
#include "ed/SupportPath.h"

#include <cstdlib>
#include <filesystem>

#include "db/AcDbHostApplicationServices.h"
#include "ed/AcApDocManager.h"
#include "ed/DocState.h"
#include "win/CodePage.h"
#include "win/Registry.h"
#include "win/WinPath.h"
#include "win/TextCodec.h"

namespace ed {

// The environment variable is read once, on the first call. The list is returned by reference, so
// a caller's edits take effect in the next findSupportFile().
std::vector<std::wstring>& supportPath() {
    static std::vector<std::wstring> path = [] {
        std::vector<std::wstring> p;
        if (const char* env = std::getenv("CORVANE_SUPPORT_PATH")) {
            std::wstring all = win::Utf8ToWide(env);
            size_t start = 0;
            // The test is <= because a trailing ';' leaves start equal to the size, where substr()
            // yields an empty piece instead of throwing. Empty pieces are dropped, so "A;;B;"
            // gives A and B.
            while (start <= all.size()) {
                size_t semi = all.find(L';', start);
                std::wstring one =
                    all.substr(start, semi == std::wstring::npos ? std::wstring::npos : semi - start);
                if (!one.empty()) p.push_back(one);
                if (semi == std::wstring::npos) break;
                start = semi + 1;
            }
        }
        return p;
    }();
    return path;
}

bool findSupportFile(const std::wstring& name, std::wstring& found) {
    std::error_code ec;
    auto hit = [&](const std::filesystem::path& p) {
        if (!std::filesystem::is_regular_file(p, ec)) return false;
        found = win::ToWindowsPath(std::filesystem::absolute(p, ec));
        return true;
    };
    std::filesystem::path direct = win::MapPath(name);
    // A name with a slash, backslash or colon is tried only as given; the folder search is for
    // bare names.
    bool hasFolder = name.find_first_of(L"\\/:") != std::wstring::npos;
    if (hasFolder) return hit(direct);
    // The first hit wins, so the order ranks files of the same name: the titled drawing's folder,
    // the current folder, the support path, then the program's folder.
    std::vector<std::filesystem::path> folders;
    if (AcApDocument* d = acDocManager->curDocument())
        if (ed::DocAccess::titled(*d)) folders.push_back(win::MapPath(d->fileName()).parent_path());
    folders.push_back(std::filesystem::current_path(ec));
    for (const std::wstring& f : supportPath())
        folders.push_back(win::MapPath(f));
    folders.push_back(win::ExecutableFolder());
    for (const auto& folder : folders)
        if (hit(win::MapPath(win::ToWindowsPath(folder / std::filesystem::path(win::WideToUtf8(name))))))
            return true;
    return false;
}

namespace {

// The editor's services for the database: a file the database asks for by
// name (linetype file, pattern file, fonts) is found along the support path.
class SupportPathServices : public AcDbHostApplicationServices {
public:
    Acad::ErrorStatus findFile(std::wstring& fileFound, const ACHAR* fileName, AcDbDatabase* pDb) override {
        if (AcDbHostApplicationServices::findFile(fileFound, fileName, pDb) == Acad::eOk) return Acad::eOk;
        if (!fileName || !*fileName) return Acad::eInvalidInput;
        return findSupportFile(fileName, fileFound) ? Acad::eOk : Acad::eFileNotFound;
    }
};

} // namespace

void installSupportPathServices() {
    static SupportPathServices services;
    if (acdbHostApplicationServices() != &services) acdbSetHostApplicationServices(&services);
}

std::wstring& profileGeneralKey() {
    static std::wstring key;
    return key;
}

std::wstring profileText(const std::wstring& name) {
    if (profileGeneralKey().empty()) return std::wstring();
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, profileGeneralKey().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::wstring();
    std::wstring text;
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ) && size > 0) {
        // The size is in bytes, and a registry string may lack its terminator. One extra zero
        // character, kept out of the size passed back, ensures find() meets an end: 6 bytes give a
        // buffer of 4, of which 3 may be filled.
        std::wstring buffer(size / sizeof(wchar_t) + 1, L'\0');
        size = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
        if (RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                             &size) == ERROR_SUCCESS)
            text = buffer.substr(0, buffer.find(L'\0'));
    }
    RegCloseKey(key);
    return text;
}

} // namespace ed
