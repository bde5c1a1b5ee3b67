// FindFirstFileW / FindNextFileW / FindClose.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "win/CodePage.h"
#include "win/WinFile.h"
#include "win/WinPath.h"
#include "win/TextCodec.h"
#include "win/FileBytes.h"

namespace fs = std::filesystem;

namespace {

// The name is what the caller gets; the path is the host file that Fill looks up later.
struct FoundEntry {
    std::wstring name;
    fs::path path;
};

// The list is fixed when the search starts. next is the index of the entry FindNextFileW gives out
// next.
struct Search {
    std::vector<FoundEntry> entries;
    std::size_t next = 0;
};

// Guards the table of searches and the counter of handle numbers. Being a local static, it is
// built on first use, so a call made during static initialisation finds it ready.
std::mutex& SearchMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<std::uintptr_t, Search>& Searches() {
    static std::map<std::uintptr_t, Search> searches;
    return searches;
}

// Wildcard match without regard to case: '*' any run, '?' one character.
bool Match(std::wstring_view pattern, std::wstring_view name) {
    // star is the place of the last '*' met and mark the place in the name where its run ends.
    // Going back to the last '*' alone is enough, as an earlier one could gain nothing by a longer
    // run.
    std::size_t p = 0, n = 0, star = std::wstring_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() &&
            (pattern[p] == L'?' || win::FoldUpper(pattern[p]) == win::FoldUpper(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == L'*') {
            star = p++;
            mark = n;
        } else if (star != std::wstring_view::npos) {
            // The run takes one more character and the rest of the pattern is tried again. "*ab"
            // on "aab" first fails at the second 'a', then matches with the run holding one 'a'.
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    // Stars left over match an empty run, so "ab*" matches "ab".
    while (p < pattern.size() && pattern[p] == L'*') {
        ++p;
    }
    return p == pattern.size();
}

// The platform's rule: "x.*" also matches "x" (an empty extension), so "*.*" matches every name.
bool MatchName(std::wstring_view pattern, std::wstring_view name) {
    if (Match(pattern, name)) {
        return true;
    }
    return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == L".*" &&
           Match(pattern.substr(0, pattern.size() - 2), name);
}

// Looks the file up at the time of the call. When stat fails, as for a file deleted since the
// listing, the name is still given and the other fields stay zero.
void Fill(const FoundEntry& e, WIN32_FIND_DATAW& data) {
    data = WIN32_FIND_DATAW{};
    struct stat st {};
    // stat follows a link, so kind, size and times are those of its target; the link itself is
    // seen by lstat below.
    if (::stat(e.path.c_str(), &st) == 0) {
        const bool dir = S_ISDIR(st.st_mode);
        data.dwFileAttributes = dir ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
        if (!(st.st_mode & S_IWUSR)) {
            data.dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
        }
        // A symbolic link is a reparse point, as links and junctions are on the platform.
        struct stat link {};
        if (::lstat(e.path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            data.dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        }
        const auto time = [](const struct timespec& ts) {
            // FILETIME counts steps of 100 ns from 1601, and the constant is the distance to 1970.
            // One second and 250 ns after 1970 gives 10000000 + 2 + 116444736000000000.
            const unsigned long long t = static_cast<unsigned long long>(ts.tv_sec) * 10000000ULL +
                                         static_cast<unsigned long long>(ts.tv_nsec / 100) +
                                         116444736000000000ULL;
            return FILETIME{static_cast<DWORD>(t & 0xFFFFFFFF), static_cast<DWORD>(t >> 32)};
        };
        data.ftCreationTime = time(st.st_ctim);
        data.ftLastAccessTime = time(st.st_atim);
        data.ftLastWriteTime = time(st.st_mtim);
        // A folder reports size 0. A file of 5 GiB gives high 1 and low 0x40000000.
        const auto size = dir ? 0ULL : static_cast<unsigned long long>(st.st_size);
        data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
        data.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFF);
    }
    // A longer name is cut so that the terminator still fits.
    const std::size_t n = std::min<std::size_t>(e.name.size(), MAX_PATH - 1);
    std::wmemcpy(data.cFileName, e.name.data(), n);
    data.cFileName[n] = L'\0';
}

// Compares paths as text, so the folder must come normalised and without a trailing slash, as
// FindFirstFileW passes it.
bool IsTopFolder(const fs::path& folder) {
    const fs::path drives = win::Root() / "drives";
    return folder == "/" || folder.parent_path() == drives;
}

} // namespace

HANDLE FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
    if (!lpFileName || !lpFindFileData || !*lpFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    win::SyncTextFiles();
    const std::wstring_view spec(lpFileName);
    // "C:\a\*.txt" splits into "C:\a\" and "*.txt". The folder keeps its separator, so "C:\*"
    // yields "C:\" and not a bare "C:".
    const std::size_t cut = spec.find_last_of(L"\\/");
    std::wstring folderText;
    std::wstring_view pattern;
    if (cut == std::wstring_view::npos) {
        // "C:*.*" or a bare pattern in the current folder.
        if (spec.size() >= 2 && spec[1] == L':') {
            folderText = std::wstring(spec.substr(0, 2)) + L"\\";
            pattern = spec.substr(2);
        } else {
            folderText = L".";
            pattern = spec;
        }
    } else {
        folderText = std::wstring(spec.substr(0, cut + 1));
        pattern = spec.substr(cut + 1);
    }
    const fs::path folder = win::MapPath(folderText).lexically_normal();
    // A normalised path keeps its trailing slash, which shows as an empty file name; parent_path
    // takes it off and leaves "/" as it is.
    const fs::path dir = folder.filename().empty() ? folder.parent_path() : folder;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    Search search;
    // The directory iterator skips these two names, so they are added by hand, and only if the
    // pattern takes them: "*.*" does, "*.txt" does not.
    if (!IsTopFolder(dir)) {
        for (const wchar_t* dots : {L".", L".."}) {
            if (MatchName(pattern, dots)) {
                search.entries.push_back({dots, dir / win::WideToUtf8(dots)});
            }
        }
    }
    std::vector<FoundEntry> names;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::wstring name = win::Utf8ToWide(entry.path().filename().string());
        if (MatchName(pattern, name)) {
            names.push_back({name, entry.path()});
        }
    }
    // The iterator gives no fixed order. Names that differ only in case can both exist on the
    // host, so a tie is settled by plain comparison. The dot entries are not sorted and stay in
    // front.
    std::sort(names.begin(), names.end(), [](const FoundEntry& a, const FoundEntry& b) {
        const int c = win::CompareNoCase(a.name, b.name);
        return c != 0 ? c < 0 : a.name < b.name;
    });
    search.entries.insert(search.entries.end(), names.begin(), names.end());
    // A pattern that matches nothing ends here, as does an empty one from a name ending in a
    // separator.
    if (search.entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Taken only now, so that reading a large folder does not hold up other searches.
    std::lock_guard<std::mutex> guard(SearchMutex());
    static std::uintptr_t nextId = 0x10000;
    const std::uintptr_t id = nextId;
    // Numbers go 0x10000, 0x10004 and so on and are not handed out again, so a closed handle does
    // not come to mean a later search.
    nextId += 4;
    // Must come before the move below, which empties search.
    Fill(search.entries[0], *lpFindFileData);
    search.next = 1;
    Searches().emplace(id, std::move(search));
    return reinterpret_cast<HANDLE>(id);
}

// The lock is held throughout, so two threads sharing a handle get different entries.
BOOL FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) {
    std::lock_guard<std::mutex> guard(SearchMutex());
    auto it = Searches().find(reinterpret_cast<std::uintptr_t>(hFindFile));
    if (it == Searches().end() || !lpFindFileData) {
        SetLastError(it == Searches().end() ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Search& s = it->second;
    // The search stays open at its end: further calls fail the same way until FindClose removes
    // it.
    if (s.next >= s.entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    Fill(s.entries[s.next++], *lpFindFileData);
    return TRUE;
}

BOOL FindClose(HANDLE hFindFile) {
    std::lock_guard<std::mutex> guard(SearchMutex());
    // Nothing erased means that the handle was never given out or is already closed.
    if (Searches().erase(reinterpret_cast<std::uintptr_t>(hFindFile)) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
