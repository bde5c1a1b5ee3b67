// The shell link object over the stand-in's shell-link files.
#include "com/ShlObj.h"

#include <cwchar>
#include <string>

#include "RuntimeState.h"
#include "com/ComObject.h"
#include "com/ComRuntime.h"
#include "win/ShellState.h"

// Implements a shell link object whose properties are edited in memory and moved to or from a file
// as one record. Setters change m_link and Load replaces it, while Save writes it out through
// win::SaveShellLink. m_file remembers the current file and m_dirty tells whether changes await
// saving. Clients obtain objects through the class factory from ShellLinkClassObject and switch
// between IShellLinkW and IPersistFile through FindInterface.
const CLSID CLSID_ShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IShellLinkW = {0x000214F9, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace com {
namespace {

// Copies text into a caller's buffer of cch characters, cut to fit.
HRESULT CopyOut(const std::wstring& text, LPWSTR buffer, int cch) {
    if (!buffer || cch <= 0) {
        return E_INVALIDARG;
    }
    // One place is reserved for the terminator: ten characters into a buffer of 4 copy three.
    // Cutting is not reported; the result is still S_OK.
    const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(cch) - 1);
    std::wmemcpy(buffer, text.c_str(), n);
    buffer[n] = L'\0';
    return S_OK;
}

// Link texts are single lines of the link file: line breaks become blanks.
std::wstring OneLine(LPCWSTR text) {
    // A null text becomes an empty one, so passing null to a setter built on this clears the
    // field.
    std::wstring line = text ? text : L"";
    for (auto& c : line) {
        if (c == L'\r' || c == L'\n') {
            c = L' ';
        }
    }
    return line;
}

class ShellLinkObject final : public ComObject<IShellLinkW, IPersistFile> {
public:
    HRESULT GetPath(LPWSTR pszFile, int cch, WIN32_FIND_DATAW* pfd, DWORD) override {
        if (pfd) {
            *pfd = WIN32_FIND_DATAW{};
            // Without a separator find_last_of returns npos, and adding 1 wraps to 0, so the whole
            // path serves as the name. Otherwise C:\a\b.exe gives b.exe.
            CopyOut(m_link.path.substr(m_link.path.find_last_of(L"\\/") + 1), pfd->cFileName, MAX_PATH);
        }
        const HRESULT hr = CopyOut(m_link.path, pszFile, cch);
        // An empty path is still copied out, but S_FALSE tells the caller that the link has no
        // target.
        return FAILED(hr) ? hr : m_link.path.empty() ? S_FALSE : S_OK;
    }
    // Links here carry no item list, so the answer is null with S_FALSE, which SUCCEEDED does not
    // tell apart from S_OK.
    HRESULT GetIDList(PIDLIST_ABSOLUTE* ppidl) override {
        if (!ppidl) {
            return E_INVALIDARG;
        }
        *ppidl = nullptr;
        return S_FALSE;
    }
    HRESULT SetIDList(PCIDLIST_ABSOLUTE) override { return E_NOTIMPL; }
    HRESULT GetDescription(LPWSTR pszName, int cch) override {
        return CopyOut(m_link.description, pszName, cch);
    }
    HRESULT SetDescription(LPCWSTR pszName) override { return Set(m_link.description, pszName); }
    HRESULT GetWorkingDirectory(LPWSTR pszDir, int cch) override {
        return CopyOut(m_link.workingDirectory, pszDir, cch);
    }
    HRESULT SetWorkingDirectory(LPCWSTR pszDir) override { return Set(m_link.workingDirectory, pszDir); }
    HRESULT GetArguments(LPWSTR pszArgs, int cch) override { return CopyOut(m_link.arguments, pszArgs, cch); }
    HRESULT SetArguments(LPCWSTR pszArgs) override { return Set(m_link.arguments, pszArgs); }
    HRESULT GetHotkey(WORD* pwHotkey) override {
        return pwHotkey ? (*pwHotkey = m_hotkey, S_OK) : E_INVALIDARG;
    }
    HRESULT SetHotkey(WORD wHotkey) override { return m_hotkey = wHotkey, S_OK; }
    HRESULT GetShowCmd(int* piShowCmd) override {
        return piShowCmd ? (*piShowCmd = m_link.showCmd, S_OK) : E_INVALIDARG;
    }
    HRESULT SetShowCmd(int iShowCmd) override {
        m_link.showCmd = iShowCmd;
        m_dirty = true;
        return S_OK;
    }
    HRESULT GetIconLocation(LPWSTR pszIconPath, int cch, int* piIcon) override {
        if (!piIcon) {
            return E_INVALIDARG;
        }
        *piIcon = m_link.iconIndex;
        return CopyOut(m_link.iconLocation, pszIconPath, cch);
    }
    HRESULT SetIconLocation(LPCWSTR pszIconPath, int iIcon) override {
        m_link.iconIndex = iIcon;
        return Set(m_link.iconLocation, pszIconPath);
    }
    HRESULT SetRelativePath(LPCWSTR, DWORD) override { return S_OK; }
    // Reports success without searching for the target; the stored path stays as it is.
    HRESULT Resolve(HWND, DWORD) override { return S_OK; }
    HRESULT SetPath(LPCWSTR pszFile) override {
        // Unlike the other text setters, this one refuses null instead of clearing the field.
        if (!pszFile) {
            return E_INVALIDARG;
        }
        return Set(m_link.path, pszFile);
    }

    HRESULT GetClassID(CLSID* pClassID) override {
        return pClassID ? (*pClassID = CLSID_ShellLink, S_OK) : E_INVALIDARG;
    }
    // Both answers are success codes, so callers must compare with S_OK rather than use SUCCEEDED.
    HRESULT IsDirty() override { return m_dirty ? S_OK : S_FALSE; }
    HRESULT Load(LPCOLESTR pszFileName, DWORD) override {
        if (!pszFileName) {
            return E_INVALIDARG;
        }
        auto link = win::LoadShellLink(pszFileName);
        // The state is replaced only after a successful read, so a failed Load keeps the previous
        // link, file name and dirty flag.
        if (!link) {
            return STG_E_FILENOTFOUND;
        }
        m_link = *link;
        m_file = pszFileName;
        m_dirty = false;
        return S_OK;
    }
    HRESULT Save(LPCOLESTR pszFileName, BOOL fRemember) override {
        // A null name means the current file, which exists only after a Load or a remembered Save;
        // without one the call fails.
        const std::wstring file = pszFileName ? pszFileName : m_file;
        if (file.empty()) {
            return E_INVALIDARG;
        }
        if (!win::SaveShellLink(file, m_link)) {
            return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
        }
        // Saving under another name without fRemember writes just a copy: the current file stays
        // the same and pending changes still count as unsaved.
        if (!pszFileName || fRemember) {
            m_file = file;
            m_dirty = false;
        }
        return S_OK;
    }
    HRESULT SaveCompleted(LPCOLESTR) override { return S_OK; }
    // Before a file is known the result is the pattern *.lnk with S_FALSE, so callers must check
    // the code before using the text as a path.
    HRESULT GetCurFile(LPOLESTR* ppszFileName) override {
        if (!ppszFileName) {
            return E_INVALIDARG;
        }
        *ppszFileName = TaskString(m_file.empty() ? L"*.lnk" : m_file);
        if (!*ppszFileName) {
            return E_OUTOFMEMORY;
        }
        return m_file.empty() ? S_FALSE : S_OK;
    }

protected:
    // The two interfaces are separate bases at different addresses, so the cast has to pick the
    // right one before the pointer turns into void*. IPersist is answered through IPersistFile,
    // which derives from it.
    void* FindInterface(REFIID riid) override {
        if (riid == IID_IShellLinkW) {
            return static_cast<IShellLinkW*>(this);
        }
        if (riid == IID_IPersistFile || riid == IID_IPersist) {
            return static_cast<IPersistFile*>(this);
        }
        return ComObject::FindInterface(riid);
    }

private:
    // Shared path of the text setters; it keeps a field on one line and marks the link as changed.
    HRESULT Set(std::wstring& field, LPCWSTR text) {
        field = OneLine(text);
        m_dirty = true;
        return S_OK;
    }

    win::ShellLink m_link;
    std::wstring m_file;
    WORD m_hotkey = 0;
    bool m_dirty = false;
};

} // namespace

HRESULT ShellLinkClassObject(REFIID riid, void** ppv) {
    // A fresh factory is made for each request, and HandOut answers for the requested interface.
    return HandOut(new ClassFactory<ShellLinkObject>, riid, ppv);
}

} // namespace com
