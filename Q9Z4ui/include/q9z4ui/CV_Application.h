// CV_Application: the one application object of the panel plug-in. It owns
// the profile and up to four floating panels (main, second main below it,
// sub, second sub below that), loads menu files into them, lets the user
// choose menu files, and gives the Forth start files the host words that
// drive the panels. The menu readers and the start-file loaders are its
// static members: tools use them without an application object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class ButtonComp;
class CVApplicationManager;
class CWnd;
class MFCButtonPanelView;
class MFCButtonView;
class MenuPanel;
class MenuText;

class CV_Application {
public:
    CV_Application();
    virtual ~CV_Application();
    CV_Application(const CV_Application&) = delete;
    CV_Application& operator=(const CV_Application&) = delete;

    // Forwards to the panel component when it exists.
    virtual void UpdateButtons(int exeId, int subId, int familyId, const wchar_t* argument);

    // The host's main window; the profile from "/CRVN" of the command line.
    void Init(CWnd* parent);
    void InitInterface();
    void RegisterHostWords();

    // Each panel is made on first use; null when it cannot be made.
    MFCButtonPanelView* GetMainPanel();
    MFCButtonPanelView* GetSubPanel();
    MFCButtonPanelView* GetSecondMainPanel();
    MFCButtonPanelView* GetSecondSubPanel();
    // The panels that exist (null for those not made yet).
    MFCButtonPanelView* ExistingPanel(int which) const;

    int LoadMainMenu(const wchar_t* fileName);
    int LoadSubMenu(const wchar_t* fileName);
    int LoadSecondMainMenu(const wchar_t* fileName);
    int LoadSecondSubMenu(const wchar_t* fileName);
    int SelectMainMenu(int newMenu);
    int SelectSubMenu(int newMenu);
    int SelectSecondMainMenu(int newMenu);
    int SelectSecondSubMenu(int newMenu);
    int NewMenu(MFCButtonPanelView* panel, const wchar_t* fileName);
    void ReloadMenu(MFCButtonPanelView* panel);
    // Brings the button states in line with the drawing: the system
    // variables of the current drawing, then its settings object.
    void SynchronizeAll();

    void SetEditMode(int on);
    int GetEditMode() const { return m_editMode; }
    void RefreshAllButtons();
    MFCButtonPanelView* FindPanelOf(MFCButtonView* button) const;
    void RemoveButtonView(MFCButtonView* button);
    void DestroyPanels();
    void DestroySecondPanels();
    // A panel object that goes away (its window destroyed by the panel's
    // own cancel command too): forgotten, so the next use makes a new one.
    void ForgetPanel(MFCButtonPanelView* panel);

    void GetPanelGeometry(int& x, int& y, int& width, int& height, int which);
    std::wstring GetAppName() const;
    CVApplicationManager* GetProfile() const { return m_profile; }
    CWnd* GetParent() const { return m_parent; }
    ButtonComp* AddTouchButton(int exeId, int subId, const wchar_t* args, const wchar_t* comment);

    ButtonComp* GetCurrentButton() const { return m_currentButton; }
    void SetCurrentButton(ButtonComp* button) { m_currentButton = button; }
    MFCButtonView* GetCopiedButton() const { return m_copiedButton; }
    // Replacing the copy deletes the old one when both are set.
    void SetCopiedButton(MFCButtonView* button);
    MFCButtonView* GetSelectedButton() const { return m_selectedButton; }
    void SetSelectedButton(MFCButtonView* button) { m_selectedButton = button; }

    // The name after "/CRVN" in a command line: quoted (to the next quote or
    // the end) or up to the next blank; false without the option.
    static bool AppNameFromCommandLine(const std::wstring& commandLine, std::wstring& name);

    // --- menu files (no application object needed) ---------------------------------
    // Resolves the name along the menu path, recognises the file and reads it into the panel.
    static int LoadMenuFile(MenuPanel* panel, const wchar_t* fileName);
    // The same on the bytes of a file already resolved.
    static int LoadMenuBytes(MenuPanel* panel, const wchar_t* resolvedName, const std::uint8_t* data,
                             std::size_t size);
    static int ReadMenu(MenuPanel* panel, const wchar_t* resolvedName, MenuText& text);
    static int ReadTvxMenu(MenuPanel* panel, const wchar_t* fileName, MenuText& text);
    // Lines 1 to 6 of an own menu file.
    static void WriteMenuHeader(FILE* file, int buttonCount, int x, int width, int height);
    // The installed start files in loading order (those that exist).
    static std::vector<std::wstring> InstalledStartFiles();
    // Loads each file into the interpreter; a file that does not exist is skipped.
    static void LoadStartFiles(const std::vector<std::wstring>& files);

private:
    enum Which { kMain = 0, kSub = 1, kSecondMain = 2, kSecondSub = 3 };
    MFCButtonPanelView* GetPanel(int which);
    int CreatePanel(MFCButtonPanelView*& panel);
    int LoadInto(int which, const wchar_t* fileName);
    int SelectInto(int which, int newMenu);
    void DestroyPanel(int which);

    CVApplicationManager* m_profile = nullptr;
    CWnd* m_parent = nullptr;
    MFCButtonPanelView* m_panels[4] = {};
    int m_editMode = 0;
    ButtonComp* m_currentButton = nullptr;
    MFCButtonView* m_copiedButton = nullptr;
    MFCButtonView* m_selectedButton = nullptr;
};

// The process's application object (null before it is made).
CV_Application* CV_App();
// The exported loaders: into the main and the sub panel of the application.
int LoadMainMenu(const wchar_t* fileName);
int LoadSubMenu(const wchar_t* fileName);
