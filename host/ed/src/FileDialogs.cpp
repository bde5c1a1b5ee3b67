// acedGetFileD and acedGetFileNavDialog: the file dialog's choice comes from
// the input source as a typed file name.
#include <cwctype>
#include <string>
#include <filesystem>

#include "db/AcDbMText.h"
#include "ed/EdInput.h"
#include "ed/EdSession.h"
#include "ed/EdText.h"
#include "ed/RbUtil.h"
#include "ed/aced.h"
#include "win/WinPath.h"

namespace {

// Adds ext only when the last path component has no dot: with "dwg", "v1.2\plan" becomes
// "v1.2\plan.dwg" and "plan.bak" stays. ext comes without its dot.
std::wstring withExt(std::wstring name, const std::wstring& ext) {
    if (ext.empty()) return name;
    auto slash = name.find_last_of(L"/\\");
    auto dot = name.rfind(L'.');
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) name += L"." + ext;
    return name;
}

// One file choice; RTNORM with the path, RTCAN, RTERROR.
int chooseFile(const ACHAR* title, const ACHAR* defawlt, const ACHAR* ext, int flags, std::wstring& out) {
    std::wstring t = title ? title : L"Select file";
    std::wstring def = defawlt ? defawlt : L"";
    std::wstring e = ext ? ext : L"";
    // Extension lists ("dwg;dxf"): the first names the default.
    if (auto semi = e.find(L';'); semi != std::wstring::npos) e.resize(semi);
    // Bit 1 asks for a file to be written, so a missing file is accepted; without it the file must
    // exist.
    bool newFile = flags & 1;
    // Bit 16 lets a bare typed name be placed in the folder given as the default.
    bool folderDefault = flags & 16;
    ed::Session& s = ed::session();
    // Asks again after a missing file or a declined overwrite; the returns inside are the only way
    // out.
    while (true) {
        std::wstring prompt = L"\n" + t + (def.empty() ? L"" : L" <" + def + L">") + L": ";
        ed::Token tok = s.ask(prompt, true);
        if (tok.kind == ed::Token::Kind::Cancel) s.output(L"*Cancel*\n");
        if (tok.kind == ed::Token::Kind::End || tok.kind == ed::Token::Kind::Cancel) return RTCAN;
        std::wstring name = tok.kind == ed::Token::Kind::Enter ? def : ed::tokenText(tok);
        if (name.size() >= 2 && name.front() == L'"' && name.back() == L'"')
            name = name.substr(1, name.size() - 2);
        // Reached with an empty name when Enter is pressed and there is no default, which counts
        // as a cancel.
        if (name.empty()) return RTCAN;
        // Enter is excluded because name is then the default itself. With default "C:\jobs",
        // typing "a" gives "C:\jobs\a"; a name with a slash or colon is taken as typed.
        if (folderDefault && tok.kind != ed::Token::Kind::Enter &&
            name.find_first_of(L"\\/:") == std::wstring::npos && !def.empty()) {
            std::wstring folder = def;
            if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
            name = folder + name;
        }
        // The extension has to be added before the existence test, so that the test sees the same
        // name that is returned.
        name = withExt(name, e);
        std::error_code ec;
        bool exists = std::filesystem::is_regular_file(win::MapPath(name), ec);
        if (!newFile && !exists) {
            s.noteError(L"File not found: " + name + L"\n");
            continue;
        }
        // Bit 32 suppresses the overwrite question.
        if (newFile && exists && !(flags & 32)) {
            ACHAR yn[8];
            acedInitGet(0, L"Yes No");
            int rc =
                acedGetKword((L"\n" + name + L" already exists. Replace it? [Yes/No] <No>: ").c_str(), yn);
            if (rc == RTCAN) return RTCAN;
            // Anything but Yes, including a plain Enter, goes back to the file name prompt.
            if (rc != RTNORM || yn[0] != L'Y') continue;
        }
        out = name;
        return RTNORM;
    }
}

} // namespace

// Fills the caller's own resbuf, and only on success; after a cancel it is left untouched.
int acedGetFileD(const ACHAR* title, const ACHAR* defawlt, const ACHAR* ext, int flags, resbuf* result) {
    if (!result) return RTERROR;
    std::wstring path;
    int rc = chooseFile(title, defawlt, ext, flags, path);
    if (rc != RTNORM) return rc;
    result->restype = RTSTR;
    result->resval.rstring = ed::newRbString(path);
    return RTNORM;
}

// Unlike acedGetFileD, this allocates the resbuf. The caller's pointer is cleared first, so it is
// null after a cancel.
int acedGetFileNavDialog(const ACHAR* title, const ACHAR* defawlt, const ACHAR* ext, const ACHAR*, int flags,
                         resbuf** result) {
    if (!result) return RTERROR;
    *result = nullptr;
    std::wstring path;
    int rc = chooseFile(title, defawlt, ext, flags, path);
    if (rc != RTNORM) return rc;
    *result = acutNewRb(RTSTR);
    (*result)->resval.rstring = ed::newRbString(path);
    return RTNORM;
}

namespace {

// The format codes at the start of multiline contents ("\\Q12.00;\\W0.80;"):
// the editor keeps them in front of what is typed.
std::wstring LeadingFormatCodes(const std::wstring& contents) {
    // end always sits just past the last complete code. For "\Q12.00;\W0.80;Text" it goes from 0
    // to 8 to 15, and the first 15 characters are returned.
    std::size_t end = 0;
    while (end + 2 < contents.size() && contents[end] == L'\\' && std::iswalpha(contents[end + 1])) {
        const std::size_t semicolon = contents.find(L';', end + 2);
        // A code without its closing semicolon is not taken into the prefix.
        if (semicolon == std::wstring::npos) break;
        end = semicolon + 1;
    }
    return contents.substr(0, end);
}

} // namespace

int acedEditMTextInteractive(AcDbMText* mtext, bool, bool) {
    if (!mtext) return RTERROR;
    ed::Token t = ed::session().ask(L"\nMText <" + mtext->contentsConst() + L">: ", true);
    if (t.kind == ed::Token::Kind::Cancel) ed::session().output(L"*Cancel*\n");
    if (t.kind == ed::Token::Kind::Cancel || t.kind == ed::Token::Kind::End) return RTCAN;
    // Enter keeps the present contents, and the caller still gets RTNORM.
    if (t.kind == ed::Token::Kind::Enter) return RTNORM;
    // The typed text replaces everything after the leading codes, so formatting further inside the
    // old contents is dropped.
    const std::wstring typed = LeadingFormatCodes(mtext->contentsConst()) + ed::tokenText(t);
    return mtext->setContents(typed.c_str()) == Acad::eOk ? RTNORM : RTERROR;
}
