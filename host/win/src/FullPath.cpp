// Names of files as the platform's calls make them. GetFullPathNameW: a name
// made whole against the current folder, by text alone, as the platform does
// it (the file need not exist): "." and ".." resolved, "/" taken as a
// backslash, a drive-relative "C:x" against that drive's top folder unless it
// is the current one's drive. PathUnquoteSpacesW: a quoted path unquoted.
#include <string>
#include <vector>

#include "win/WinFile.h"
#include "win/WinShell.h"

namespace {

bool IsSep(wchar_t c) {
    return c == L'\\' || c == L'/';
}

bool HasDrive(const std::wstring& s) {
    return s.size() >= 2 && s[1] == L':' &&
           ((s[0] >= L'A' && s[0] <= L'Z') || (s[0] >= L'a' && s[0] <= L'z'));
}

wchar_t Upper(wchar_t c) {
    return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

// "C:" or "\\server\share" of a full name, and where its folders start.
std::size_t PrefixLength(const std::wstring& s) {
    if (HasDrive(s)) return 2;
    if (s.size() >= 2 && IsSep(s[0]) && IsSep(s[1])) {
        std::size_t i = 2;
        for (int part = 0; part < 2 && i < s.size(); ++part) {
            while (i < s.size() && !IsSep(s[i]))
                ++i;
            if (part == 0 && i < s.size()) ++i;
        }
        return i;
    }
    return 0;
}

std::wstring CurrentFolder() {
    DWORD need = GetCurrentDirectoryW(0, nullptr);
    if (need == 0) return {};
    std::wstring cwd(need, L'\0');
    DWORD n = GetCurrentDirectoryW(need, cwd.data());
    if (n == 0 || n >= need) return {};
    cwd.resize(n);
    return cwd;
}

// The prefix followed by the folders of `rest`, "." and ".." resolved (never
// above the prefix's top folder).
std::wstring Normalised(const std::wstring& prefix, const std::wstring& rest) {
    std::vector<std::wstring> parts;
    std::wstring part;
    auto flush = [&] {
        if (part == L"..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != L".") {
            parts.push_back(part);
        }
        part.clear();
    };
    for (wchar_t c : rest) {
        if (IsSep(c))
            flush();
        else
            part.push_back(c);
    }
    flush();
    std::wstring out = prefix + L"\\";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out.push_back(L'\\');
        out += parts[i];
    }
    // A name ending in a separator names a folder and keeps it.
    if (!parts.empty() && !rest.empty() && IsSep(rest.back())) out.push_back(L'\\');
    return out;
}

} // namespace

DWORD GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer, LPWSTR* lpFilePart) {
    if (lpFilePart) *lpFilePart = nullptr;
    if (!lpFileName || !*lpFileName) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    const std::wstring name = lpFileName;
    std::wstring full;
    if (const std::size_t prefix = PrefixLength(name);
        prefix > 2 || (prefix == 2 && name.size() > 2 && IsSep(name[2]))) {
        // Whole already: "C:\..." or "\\server\share\...".
        std::wstring head = name.substr(0, prefix);
        if (prefix == 2) head[0] = Upper(head[0]);
        for (wchar_t& c : head)
            if (c == L'/') c = L'\\';
        full = Normalised(head, name.substr(prefix));
    } else {
        const std::wstring cwd = CurrentFolder();
        const std::size_t cwdPrefix = PrefixLength(cwd);
        if (cwdPrefix == 0 && !HasDrive(name)) {
            // The current folder lies on no drive of the machine: its own form,
            // the name joined with a slash.
            if (cwd.empty()) {
                SetLastError(ERROR_PATH_NOT_FOUND);
                return 0;
            }
            full = IsSep(name[0]) ? name : cwd + (IsSep(cwd.back()) ? L"" : L"/") + name;
        } else if (HasDrive(name)) {
            // "C:x": against the current folder when it is on that drive, else
            // against the drive's top folder.
            const bool same = cwdPrefix == 2 && Upper(cwd[0]) == Upper(name[0]);
            std::wstring head(1, Upper(name[0]));
            head += L':';
            full = Normalised(head, (same ? cwd.substr(2) + L"\\" : std::wstring()) + name.substr(2));
        } else if (IsSep(name[0])) {
            // "\x": the current drive's top folder.
            full = Normalised(cwd.substr(0, cwdPrefix), name);
        } else {
            full = Normalised(cwd.substr(0, cwdPrefix), cwd.substr(cwdPrefix) + L"\\" + name);
        }
    }
    if (!lpBuffer || nBufferLength < full.size() + 1) return static_cast<DWORD>(full.size() + 1);
    full.copy(lpBuffer, full.size());
    lpBuffer[full.size()] = L'\0';
    if (lpFilePart && !full.empty() && !IsSep(full.back())) {
        const std::size_t slash = full.find_last_of(L"\\/");
        *lpFilePart = lpBuffer + (slash == std::wstring::npos ? 0 : slash + 1);
    }
    return static_cast<DWORD>(full.size());
}

BOOL PathUnquoteSpacesW(LPWSTR lpsz) {
    if (!lpsz) return FALSE;
    const std::size_t n = std::char_traits<wchar_t>::length(lpsz);
    if (n < 2 || lpsz[0] != L'"' || lpsz[n - 1] != L'"') return FALSE;
    std::char_traits<wchar_t>::move(lpsz, lpsz + 1, n - 2);
    lpsz[n - 2] = L'\0';
    return TRUE;
}
