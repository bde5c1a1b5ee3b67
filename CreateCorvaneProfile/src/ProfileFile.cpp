/*
 * Turns a profile template into a finished profile and saves shell links, using the C runtime's
 * text streams and the shell's COM objects. CopyProfileTemplate gathers whole lines and passes
 * each through ReplacePlaceholders before writing it. CreateShortcut needs COM initialised by its
 * caller on the same thread.
 */
#include "createprofile/ProfileFile.h"

#include <cstdio>
#include <cwchar>

#include "com/ObjBase.h"
#include "com/ShlObj.h"
#include "win/WinFile.h"

std::wstring ReplacePlaceholders(const std::wstring& line, const ProfileValues& values) {
    const std::wstring& out = line;
    // Each placeholder is replaced in the template's text only, never again in
    // what an earlier one put there.
    struct Item {
        const wchar_t* name;
        std::wstring value;
    } items[] = {{L"<ACAD_VER>", values.release.str()},
                 {L"<ACAD_CURVER>", values.curVer.str()},
                 {L"<CV_PROFILE>", values.profileName.str()},
                 {L"<CV_INSTPATH>", values.location.str()}};
    std::wstring result;
    // One pass from left to right: for "<CV_PROFILE>x" the match at 0 adds the value and moves i
    // by 12, then "x" is copied. Inserted text goes to result and is not scanned.
    for (std::size_t i = 0; i < out.size();) {
        bool replaced = false;
        for (const Item& item : items) {
            const std::size_t n = std::wcslen(item.name);
            if (out.compare(i, n, item.name) == 0) {
                result += item.value;
                i += n;
                replaced = true;
                break;
            }
        }
        if (!replaced) result += out[i++];
    }
    return result;
}

int CopyProfileTemplate(LPCTSTR templateFile, LPCTSTR output, const ProfileValues& values) {
    FILE* in = _wfopen(templateFile, L"rt");
    if (!in) return 2;
    FILE* out = _wfopen(output, L"wt");
    if (!out) {
        std::fclose(in);
        return 2;
    }
    bool failed = false;
    std::wstring line;
    wchar_t buffer[1024];
    while (std::fgetws(buffer, 1024, in)) {
        line += buffer;
        // A piece without a line end is kept and the next one appended, so a placeholder that
        // crosses the buffer's edge is still found whole.
        if (line.empty() || line.back() != L'\n') {
            if (!std::feof(in)) continue; // a long line goes on
        } else {
            line.pop_back();
        }
        const std::wstring replaced = ReplacePlaceholders(line, values) + L"\n";
        if (std::fputws(replaced.c_str(), out) < 0) failed = true;
        line.clear();
    }
    // Text is left over when the last line has no line end and just fills the buffer, for example
    // 1023 characters: the end of the file is noticed only by the next fgetws, which returns null.
    if (!line.empty() && std::fputws((ReplacePlaceholders(line, values) + L"\n").c_str(), out) < 0)
        failed = true;
    if (std::ferror(in)) failed = true;
    std::fclose(in);
    // Buffered text may reach the disk only now, so a write error can first show up here.
    if (std::fclose(out) != 0) failed = true;
    return failed ? 2 : 0;
}

bool CreateShortcut(LPCTSTR target, LPCTSTR arguments, LPCTSTR workingFolder, LPCTSTR iconFile, int iconIndex,
                    LPCTSTR linkFile) {
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))) ||
        !link)
        return false;
    link->SetPath(target);
    link->SetArguments(arguments);
    link->SetWorkingDirectory(workingFolder);
    link->SetIconLocation(iconFile, iconIndex);
    link->SetDescription(L"Corvane 2024 starten");
    bool saved = false;
    IPersistFile* file = nullptr;
    // The link is saved through a second interface of the same object, and each of the two
    // pointers needs its own Release.
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) && file) {
        saved = SUCCEEDED(file->Save(linkFile, TRUE));
        file->Release();
    }
    link->Release();
    return saved;
}

bool IsPlainFileName(const CString& name) {
    const std::wstring& s = name.str();
    if (s.empty() || s == L"." || s == L".." || s.back() == L' ' || s.back() == L'.') return false;
    for (wchar_t c : s)
        if (c < 0x20 || std::wcschr(L"<>:\"/\\|?*", c)) return false;
    return true;
}
