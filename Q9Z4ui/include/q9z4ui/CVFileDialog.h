// The file dialogs of the panels: the folder to start in from a search list
// (MENU_PATH, SYMBOL_PATH, TARVIX_SYMBOL_PATH), the proposed name, the
// working directory kept across the dialog, the chosen path returned.
#pragma once

#include <string>

class CWnd;

class CVFileDialog {
public:
    explicit CVFileDialog(CWnd* parent = nullptr) : m_parent(parent) {}
    virtual ~CVFileDialog() = default;

    // Each returns the chosen path (valid while the object lives) or null when cancelled.
    const wchar_t* OpenMenuFile(const wchar_t* proposedName = nullptr);
    const wchar_t* SaveMenuFileAs(const wchar_t* proposedPath = nullptr);
    const wchar_t* OpenFromSearchList(const wchar_t* searchList, const wchar_t* name);
    const wchar_t* BrowseDrawingSymbol(const wchar_t* parameter);
    const wchar_t* BrowseTarvixSymbol(const wchar_t* parameter);

    static void SlashesToBackslashes(std::wstring& text);
    static void CollapseBackslashes(std::wstring& text);
    // The first existing, readable folder of the list; ".\" when none.
    static std::wstring FirstReadableFolder(const wchar_t* searchList);
    void SaveWorkingDirectory();
    void RestoreWorkingDirectory();
    const std::wstring& Path() const { return m_path; }

private:
    const wchar_t* Run(bool open, const wchar_t* defExt, const wchar_t* filter, unsigned long flags);

    CWnd* m_parent;
    std::wstring m_path;
    std::wstring m_savedDirectory;
};
