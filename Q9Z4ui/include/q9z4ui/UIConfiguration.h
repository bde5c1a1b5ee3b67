// UIConfiguration: the panels' settings as the Forth start files give them
// (search paths, start menus, external programs, tooltip and click
// behaviour, the colour table of Tarvix button images, the synchronisation
// switch), and the resolution of menu and symbol file names.
//
// Texts are growable: long paths and names arrive whole.
#pragma once

#include <cstdint>
#include <string>

#include "f83/F83.h"
#include "win/WinTypes.h"

class UIConfiguration {
public:
    static UIConfiguration& Instance();
    // Drops the process's configuration (the next Instance makes it anew).
    static void ResetForTests();

    // Null when the word does not exist (asked again at the next call).
    const wchar_t* GetMenuPath();
    const wchar_t* GetSymbolPath();
    const wchar_t* GetTvxSymbolPath();
    const wchar_t* GetTvxPath();
    const wchar_t* GetAdminPath();
    const wchar_t* GetHelpViewer();
    const wchar_t* GetBitmapEditor();
    std::wstring GetStartMainMenu();
    std::wstring GetStartSubMenu();

    int GetShowTooltips() const;
    int GetTooltipDelay() const;
    int GetActionByPress() const;
    int GetAppendPathMenu() const;
    static int GetEditorButtonSize() { return 26; }

    // Entries 0 to 255; another index is ignored with a warning.
    void SetColor(int index, COLORREF value);
    COLORREF GetColor(int index) const;
    int IsSyncOn() const { return m_sync; }
    void SetSync(int on) { m_sync = on; }

    // 0 and the three numbers when the word exists, 1 when not.
    int LookupButtonWord(const wchar_t* name, int& exeId, int& subId, int& familyId);
    // Replaces every %NAME% of the text; an unclosed "%" gives an empty
    // target and the error alert naming the word.
    void ExpandPath(const wchar_t* text, std::wstring& target, const wchar_t* wordName);
    // Empty when the name does not resolve.
    std::wstring ResolveFile(const wchar_t* name, const wchar_t* searchPath);
    std::wstring ResolveMenuFile(const wchar_t* name);
    std::wstring ResolveSymbolFile(const wchar_t* name, int tarvix);

private:
    UIConfiguration();
    // Runs a text word; false when it does not exist.
    bool ReadTextWord(const char* name, std::wstring& text);
    const wchar_t* ExpandedWord(const char* name, std::wstring& cache, bool& read);
    std::wstring StartMenu(const char* word, const wchar_t* fallback);
    int Variable(const F83::Cell* cell) const;

    F83 m_forth;
    F83::Cell m_fetchWord = 0;
    COLORREF m_colours[256];
    int m_sync = 1;
    std::wstring m_tvxPath, m_adminPath, m_symbolPath, m_menuPath, m_bitmapEditor, m_tvxSymbolPath,
        m_helpViewer;
    bool m_tvxPathRead = false, m_adminPathRead = false, m_symbolPathRead = false, m_menuPathRead = false,
         m_bitmapEditorRead = false, m_tvxSymbolPathRead = false, m_helpViewerRead = false;
    F83::Cell* m_appendPathMenu = nullptr;
    F83::Cell* m_showTooltips = nullptr;
    F83::Cell* m_tooltipDelay = nullptr;
    F83::Cell* m_actionByPress = nullptr;
};

// A text of the panels' catalogue Q9Z4ui.txt (read from the product's
// library folder on first use).
const std::wstring& UIMessage(int number);
// Drops the loaded catalogue (tests).
void ResetUIMessagesForTests();
