/*
 * Serves the platform's environment calls straight from the Linux process environment, so that
 * Linux libraries in the process and programs it starts see the same variables. Names and values
 * are wide text outside and UTF-8 inside, and a name is first resolved to the spelling already
 * stored, because case does not matter. Reading, setting and removing in namespace win do the
 * work; the global functions add argument checks, error codes and buffer rules. The one copy kept
 * is a cache behind _wgetenv, which needs storage that outlives the call. ApplyEnvironmentDefaults
 * empties that cache, so it belongs before code that keeps such pointers.
 */
#include "win/Environment.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "win/CodePage.h"
#include "win/WinPath.h"
#include "win/TextCodec.h"
#include "win/EnvVars.h"

extern char** environ;

namespace win {

namespace {

// Records the root for which the defaults were last applied. As an environment variable it is
// inherited by child processes, which is how they recognise a finished setup.
constexpr const char* kEnvRootMarker = "CORVANE_ENV_ROOT";

// The search for = starts at the second character, so "=C:" passes while "A=B" and an empty name
// are refused. An embedded null is refused because the C calls below would cut the name there.
bool ValidName(std::wstring_view name) {
    return !name.empty() && name.find(L'=', 1) == std::wstring_view::npos &&
           name.find(L'\0') == std::wstring_view::npos;
}

// The name under which a variable is in the process environment (names match
// without regard to case, as on the platform); empty when it is not set.
std::string StoredName(std::wstring_view name) {
    // The exact spelling wins. If both "Path" and "PATH" exist, each is found under its own name,
    // while "path" gets whichever comes first in environ.
    const std::string exact = WideToUtf8(name);
    if (std::getenv(exact.c_str())) {
        return exact;
    }
    for (char** e = environ; e && *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (!eq) {
            continue;
        }
        const std::string candidate(*e, static_cast<std::size_t>(eq - *e));
        if (EqualNoCase(Utf8ToWide(candidate), name)) {
            return candidate;
        }
    }
    return {};
}

// Values handed out by _wgetenv, by folded name; a pointer stays valid until
// that variable's value changes.
std::map<std::wstring, std::unique_ptr<std::wstring>>& WgetenvCache() {
    static std::map<std::wstring, std::unique_ptr<std::wstring>> cache;
    return cache;
}

std::string PathText(const std::filesystem::path& p) {
    return p.string();
}

} // namespace

// An invalid name and an unset variable both give nullopt; a variable set to nothing gives an
// empty string.
std::optional<std::wstring> GetEnv(std::wstring_view name) {
    if (!ValidName(name)) {
        return std::nullopt;
    }
    const std::string stored = StoredName(name);
    if (stored.empty()) {
        return std::nullopt;
    }
    const char* value = std::getenv(stored.c_str());
    if (!value) {
        return std::nullopt;
    }
    return Utf8ToWide(value);
}

void SetEnv(std::wstring_view name, std::wstring_view value) {
    if (!ValidName(name)) {
        return;
    }
    // Reusing the stored spelling keeps one variable per name: setting "path" while "PATH" exists
    // changes PATH and adds no second entry.
    std::string stored = StoredName(name);
    if (stored.empty()) {
        stored = WideToUtf8(name);
    }
    ::setenv(stored.c_str(), WideToUtf8(value).c_str(), 1);
}

void UnsetEnv(std::wstring_view name) {
    if (!ValidName(name)) {
        return;
    }
    // Linux can hold several spellings of one name, so the search is repeated after each removal
    // until none is left. Removing only the first would let another spelling show through.
    for (std::string stored = StoredName(name); !stored.empty(); stored = StoredName(name)) {
        ::unsetenv(stored.c_str());
    }
}

// Makes a single pass from left to right. Inserted values are not scanned again, so a percent sign
// inside a value stays as text and expansion cannot recurse.
std::wstring ExpandEnvironment(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != L'%') {
            out.push_back(text[i++]);
            continue;
        }
        const std::size_t close = text.find(L'%', i + 1);
        // A percent sign without a partner is plain text, and so is everything after it.
        if (close == std::wstring_view::npos) {
            out.append(text.substr(i));
            break;
        }
        const std::wstring_view name = text.substr(i + 1, close - i - 1);
        if (auto value = name.empty() ? std::nullopt : GetEnv(name)) {
            out += *value;
        } else {
            // Unknown names, and the empty name in "%%", stay in the text with their percent
            // signs. With TEMP set to X, "%TEMP%\%NO%" becomes "X\%NO%".
            out.append(text.substr(i, close - i + 1));
        }
        // The closing sign is used up even when the name was unknown, so it cannot open the next
        // name.
        i = close + 1;
    }
    return out;
}

void ApplyEnvironmentDefaults(const std::filesystem::path& root, bool force) {
    const char* marker = std::getenv(kEnvRootMarker);
    // The roots are compared as text, so another spelling of the same folder counts as a new root
    // and the defaults are written again. With force they are written in any case.
    if (!force && marker && PathText(root) == marker) {
        return; // set up by the program that started this one, changes included
    }
    const std::filesystem::path c = root / "drives" / "c";
    const std::filesystem::path profile = c / "Users" / "corvane";
    const std::filesystem::path temp = profile / "AppData" / "Local" / "Temp";
    const std::filesystem::path windows = c / "Windows";
    // Errors from creating the folders are dropped: the variables are set even if a folder could
    // not be made.
    std::error_code ec;
    std::filesystem::create_directories(temp, ec);
    std::filesystem::create_directories(windows, ec);
    SetEnv(L"HOMEDRIVE", L"C:");
    SetEnv(L"HOMEPATH", L"\\Users\\corvane");
    SetEnv(L"USERPROFILE", L"C:\\Users\\corvane");
    // HOME also serves Linux libraries of the process, so it is the Linux path of
    // the same folder (module code accepts both forms).
    SetEnv(L"HOME", Utf8ToWide(profile.string()));
    // Linux libraries of the process look at TMPDIR before TMP and TEMP, which
    // now hold Windows paths: pin their folder to the Linux one they used so far.
    if (const char* tmpdir = std::getenv("TMPDIR"); !tmpdir || !*tmpdir) {
        ::setenv("TMPDIR", "/tmp", 1);
    }
    SetEnv(L"TMP", L"C:\\Users\\corvane\\AppData\\Local\\Temp");
    SetEnv(L"TEMP", L"C:\\Users\\corvane\\AppData\\Local\\Temp");
    SetEnv(L"windir", L"C:\\Windows");
    SetEnv(L"SystemRoot", L"C:\\Windows");
    SetEnv(L"SystemDrive", L"C:");
    ::setenv(kEnvRootMarker, PathText(root).c_str(), 1);
    // This frees the storage behind every pointer _wgetenv has returned so far, including those of
    // variables that did not change.
    WgetenvCache().clear();
}

} // namespace win

DWORD GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize) {
    if (!lpName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::optional<std::wstring> value = win::GetEnv(lpName);
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    // The result has two meanings. For the value "abc", a size of 3 returns 4, the room needed
    // with the terminator, and leaves the buffer alone; a size of 4 copies and returns 3.
    if (!lpBuffer || nSize < value->size() + 1) {
        return static_cast<DWORD>(value->size() + 1);
    }
    std::wcscpy(lpBuffer, value->c_str());
    // An empty value also returns 0, so the cleared error code is what tells it from a missing
    // variable.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(value->size());
}

BOOL SetEnvironmentVariableW(LPCWSTR lpName, LPCWSTR lpValue) {
    if (!lpName || !win::ValidName(lpName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Only a null value removes the variable here; an empty string is stored as an empty value,
    // whereas _wputenv_s removes the variable for it.
    if (lpValue) {
        win::SetEnv(lpName, lpValue);
    } else {
        // UnsetEnv reports nothing, so a missing variable must be detected beforehand.
        if (!win::GetEnv(lpName)) {
            SetLastError(ERROR_ENVVAR_NOT_FOUND);
            return FALSE;
        }
        win::UnsetEnv(lpName);
    }
    return TRUE;
}

// Reads the live environment on every call and uses the cache only for storage. A change made by
// other means therefore shows at the next call, and an older pointer keeps the old text until
// then.
wchar_t* _wgetenv(const wchar_t* varname) {
    if (!varname) {
        return nullptr;
    }
    const std::optional<std::wstring> value = win::GetEnv(varname);
    auto& cache = win::WgetenvCache();
    // The folded key makes "Path" and "PATH" share one slot.
    const std::wstring key = win::FoldUpper(varname);
    if (!value) {
        cache.erase(key);
        return nullptr;
    }
    auto& slot = cache[key];
    // The string is replaced only when the text differs, which keeps pointers from earlier calls
    // usable while the value is the same.
    if (!slot || *slot != *value) {
        slot = std::make_unique<std::wstring>(*value);
    }
    return slot->data();
}

int _wputenv(const wchar_t* envstring) {
    if (!envstring) {
        errno = EINVAL;
        return -1;
    }
    const std::wstring_view text(envstring);
    // The first = after the first character splits name from value: "A=B=C" sets A to "B=C", and
    // "A=" passes an empty value, which removes A.
    const std::size_t eq = text.find(L'=', 1);
    if (eq == std::wstring_view::npos) {
        errno = EINVAL;
        return -1;
    }
    return _wputenv_s(std::wstring(text.substr(0, eq)).c_str(), std::wstring(text.substr(eq + 1)).c_str());
}

errno_t _wputenv_s(const wchar_t* varname, const wchar_t* value_string) {
    if (!varname || !value_string || !win::ValidName(varname)) {
        // The error is both stored in errno and returned, unlike in _wputenv, which returns -1 for
        // its own checks.
        errno = EINVAL;
        return EINVAL;
    }
    if (*value_string == L'\0') {
        win::UnsetEnv(varname);
    } else {
        win::SetEnv(varname, value_string);
    }
    return 0;
}

DWORD ExpandEnvironmentStringsW(LPCWSTR lpSrc, LPWSTR lpDst, DWORD nSize) {
    if (!lpSrc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::wstring out = win::ExpandEnvironment(lpSrc);
    // Counts the terminator and is returned whether or not the text was copied. A caller compares
    // it with nSize to see if the buffer was filled; one that is too small is left untouched.
    const auto needed = static_cast<DWORD>(out.size() + 1);
    if (lpDst && nSize >= needed) {
        std::wcscpy(lpDst, out.c_str());
    }
    return needed;
}

DWORD GetCurrentProcessId() {
    return static_cast<DWORD>(::getpid());
}
