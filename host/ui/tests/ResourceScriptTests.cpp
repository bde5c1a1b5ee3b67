// Resource scripts: dialogs, string tables and menus as a resource editor
// writes them, and the errors that stop a build.
#include "UiFixture.h"

#include "ui/CommCtrl.h"
#include "ui/UiGdi.h"
#include "ui/ResourceScript.h"
#include "ui/ResourceTable.h"
#include "ui/UiTypes.h"
#include "win/Dib.h"
#include "win/WinProcess.h"

namespace {

// The literal is raw, so the doubled quotes and the \t and \n inside it reach the script reader
// unchanged, and the reader has to translate them. The text mixes statements that are registered
// with ones that are only read past, such as the version block, so that a whole editor-written
// script is covered.
constexpr const char* kScript = R"(// Sample resources.
#define IDD_PAGE 130
#define IDC_PEN (1039)
#define IDC_COLOR 1028
#define IDR_MENU 136
#define ID_LOAD 32771
#include "afxres.h"
#if 0
#endif

LANGUAGE LANG_GERMAN, SUBLANG_GERMAN

IDD_PAGE DIALOGEX 0, 0, 300, 180
STYLE DS_SETFONT | WS_CHILD | WS_DISABLED | WS_CAPTION
CAPTION "Farben"
FONT 8, "MS Shell Dlg", 400, 0, 0x1
BEGIN
    AUTORADIOBUTTON "Tarvix Stifte",1065,7,7,80,10,WS_GROUP
    AUTORADIOBUTTON "Tarvix Flächenfarben",1045,100,7,90,10
    EDITTEXT        IDC_PEN,7,22,40,14,ES_AUTOHSCROLL | ES_NUMBER | NOT WS_VISIBLE
    CONTROL         "List1",1046,"SysListView32",LVS_REPORT | LVS_SINGLESEL | WS_BORDER | WS_TABSTOP,7,40,180,90
    CONTROL         "",IDC_COLOR,"{90EC9093-E3E2-11D0-8E1B-0020AF426078}",WS_TABSTOP,200,40,90,14
    CONTROL         "Doppelte Schraffur",1027,"Button",BS_AUTOCHECKBOX | WS_TABSTOP,200,60,90,10
    COMBOBOX        1005,200,80,90,60,CBS_DROPDOWNLIST | WS_VSCROLL | WS_DISABLED
    GROUPBOX        "Sonderschraffur",IDC_STATIC,195,30,100,70
    LTEXT           "Say ""hi""\tnow",IDC_STATIC,7,140,80,8
    DEFPUSHBUTTON   "OK",IDOK,190,160,50,14
    PUSHBUTTON      "Abbrechen",IDCANCEL,245,160,50,14
    LISTBOX         1001,7,150,60,20,LBS_SORT | LBS_NOINTEGRALHEIGHT
    ICON            "",1099,270,5,20,20
END

IDR_MENU MENU
BEGIN
    POPUP "&Profil"
    BEGIN
        MENUITEM "&Laden...",                   ID_LOAD
        MENUITEM SEPARATOR
        MENUITEM "&Speichern",                  32772, GRAYED
    END
END

STRINGTABLE DISCARDABLE
BEGIN
    101                     "Inf&o über CorvaneAppMgr..."
    102,                    "Zweite\nZeile"
END

1 VERSIONINFO
 FILEVERSION 1,0,0,1
BEGIN
    BLOCK "StringFileInfo"
    BEGIN
        VALUE "ProductName", "Corvane 2024"
    END
END
IDI_ICON1 ICON "res\\app.ico"
)";

using ResourceScripts = UiTest;

TEST_F(ResourceScripts, DialogsMenusAndStringsAreRegisteredAsWritten) {
    // An invented handle that serves only as the key for the registered resources. It refers to no
    // loaded module and must not be used as one.
    const HINSTANCE module = reinterpret_cast<HINSTANCE>(0x5151);
    // FindDialog, FindMenu and FindString are called below without a module, so this one has to be
    // the current one first.
    AfxSetResourceHandle(module);
    std::string error;
    // No file table is passed here, and the script's ICON statement must still be accepted. With a
    // table, as in the embedding test below, a file it lacks is an error.
    ASSERT_TRUE(ui::LoadResourceScript(module, kScript, error)) << error;

    const ui::DialogTemplate* d = ui::FindDialog(130);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->caption, L"Farben");
    EXPECT_TRUE(d->child);
    EXPECT_EQ(d->cx, 300);
    EXPECT_EQ(d->font, L"MS Shell Dlg");
    // Stops the test on a wrong count, since the loop and the checks after it index the controls
    // directly.
    ASSERT_EQ(d->controls.size(), 13u);
    // One row for each control, in script order. The flags come from the style words: hidden from
    // NOT WS_VISIBLE, disabled from WS_DISABLED, group from WS_GROUP. An id of -1 is IDC_STATIC,
    // and 1039 is IDC_PEN, whose definition stands in parentheses.
    struct Want {
        int id;
        ui::ControlKind kind;
        const wchar_t* text;
        bool hidden, disabled, group;
    } want[] = {
        {1065, ui::ControlKind::RadioButton, L"Tarvix Stifte", false, false, true},
        {1045, ui::ControlKind::RadioButton, L"Tarvix Flächenfarben", false, false, false},
        {1039, ui::ControlKind::Edit, L"", true, false, false},
        {1046, ui::ControlKind::ListView, L"List1", false, false, false},
        {1028, ui::ControlKind::ActiveX, L"", false, false, false},
        {1027, ui::ControlKind::CheckBox, L"Doppelte Schraffur", false, false, false},
        {1005, ui::ControlKind::ComboBox, L"", false, true, false},
        {-1, ui::ControlKind::GroupBox, L"Sonderschraffur", false, false, false},
        {-1, ui::ControlKind::Static, L"Say \"hi\"\tnow", false, false, false},
        {IDOK, ui::ControlKind::Button, L"OK", false, false, false},
        {IDCANCEL, ui::ControlKind::Button, L"Abbrechen", false, false, false},
        {1001, ui::ControlKind::ListBox, L"", false, false, false},
        {1099, ui::ControlKind::Picture, L"", false, false, false},
    };
    for (std::size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        const ui::ControlTemplate& c = d->controls[i];
        EXPECT_EQ(c.id, want[i].id);
        EXPECT_EQ(c.kind, want[i].kind);
        EXPECT_EQ(c.text, want[i].text);
        EXPECT_EQ(c.hidden, want[i].hidden);
        EXPECT_EQ(c.disabled, want[i].disabled);
        EXPECT_EQ(c.group, want[i].group);
    }
    // A CONTROL statement whose class is a GUID in braces becomes an ActiveX control, and the GUID
    // is kept as its class id.
    EXPECT_EQ(d->controls[4].classId, L"{90EC9093-E3E2-11D0-8E1B-0020AF426078}");
    EXPECT_EQ(d->controls[2].style & ES_NUMBER, static_cast<DWORD>(ES_NUMBER));
    EXPECT_EQ(d->controls[3].style & LVS_REPORT, static_cast<DWORD>(LVS_REPORT));
    // The button type is a number in the low style bits rather than a flag, so it is masked out
    // before the comparison. Entry 9 is the DEFPUSHBUTTON.
    EXPECT_EQ(d->controls[9].style & BS_TYPEMASK, static_cast<DWORD>(BS_DEFPUSHBUTTON));

    const std::vector<ui::MenuItem>* menu = ui::FindMenu(136);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->size(), 1u);
    EXPECT_EQ((*menu)[0].text, L"&Profil");
    // The entries sit inside the popup, and the separator counts as one of them, which puts the
    // grayed entry at index 2.
    ASSERT_EQ((*menu)[0].popup.size(), 3u);
    EXPECT_EQ((*menu)[0].popup[0].id, 32771u);
    EXPECT_EQ((*menu)[0].popup[1].id, 0u); // separator
    EXPECT_TRUE((*menu)[0].popup[2].grayed);

    ASSERT_NE(ui::FindString(101), nullptr);
    EXPECT_EQ(*ui::FindString(101), L"Inf&o über CorvaneAppMgr...");
    // The script has a comma after 102 and none after 101; both forms are accepted. The \n of the
    // script has become a real line break.
    EXPECT_EQ(*ui::FindString(102), L"Zweite\nZeile");
    // Registered resources and the current handle are global. Both are put back so that later
    // lookups do not find this script's ids.
    ui::UnregisterResources(module);
    AfxSetResourceHandle(nullptr);
}

TEST_F(ResourceScripts, UnsoundScriptsNameTheirLine) {
    struct Case {
        const char* script;
        const char* error;
    } cases[] = {
        {"100 DIALOG 0,0,10,10\nBEGIN\n  LTEXT \"x\",IDC_NOPE,0,0,1,1\nEND\n",
         "line 3: unknown name IDC_NOPE"},
        {"100 DIALOG 0,0,10,10\nBEGIN\n  LTEXT \"open,1,0,0,1,1\nEND\n",
         "line 3: a text without its closing quote"},
        {"100 DIALOG 0,0,10,10\nBEGIN\n  SLIDER 1,0,0,1,1\nEND\n",
         "line 3: unknown control statement SLIDER"},
        {"100 DIALOG 0,0,10,10\nBEGIN\n  EDITTEXT 1 0,0,1,1\nEND\n", "line 3: expected \",\""},
        {"100 DIALOG 0,0,10,10\nBEGIN\n  EDITTEXT 1,0,0,1,1\n", "line 4: expected END"},
        {"100 DIALOG 0,0,10,10\nSTYLE WS_NONSENSE\nBEGIN\nEND\n", "line 2: unknown name WS_NONSENSE"},
        {"IDD_X DIALOG 0,0,10,10\nBEGIN\nEND\n", "line 1: unknown resource id IDD_X"},
        {"100 MENU\nBEGIN\n  MENUITEM \"a\", 1, SHINY\nEND\n", "line 3: unknown menu option SHINY"},
        {"1 VERSIONINFO\nBEGIN\n  BLOCK \"x\"\n  BEGIN\n", "line 5: a block without its END"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // A fresh string for each case, so a message from the previous script cannot satisfy the
        // comparison.
        std::string error;
        EXPECT_FALSE(ui::LoadResourceScript(reinterpret_cast<HINSTANCE>(0x5252), c.script, error));
        EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(ui::FindDialog(100), nullptr) << "nothing of a failed script is registered";
}

// BITMAP and ICON statements: the files the compiler embeds are registered
// by id or name; a missing or unsound file stops the build with its line.
TEST_F(ResourceScripts, BitmapAndIconFilesAreEmbedded) {
    win::Dib picture(3, 2, 24);
    picture.setPixel(0, 0, RGB(255, 0, 0));
    const std::string bmp = win::WriteBmp(picture);
    // An icon: its directory, then the picture's information header (height
    // doubled for the mask) and pixels.
    std::string ico("\0\0\1\0\1\0", 6);
    std::string entry(16, '\0');
    // Skips the 14-byte file header of the BMP, because an icon stores its picture from the
    // information header on.
    const std::string dib = bmp.substr(14);
    // Offset 8 of the directory entry holds the picture's length in four bytes. Writing only the
    // lowest one is enough for a picture this small.
    entry[8] = static_cast<char>(dib.size());
    // The picture starts right after the 6-byte header and this one 16-byte entry: 6 + 16 = 22.
    entry[12] = 22;
    std::string icoDib = dib;
    // The height follows the header's size and width, four bytes each, so its low byte is at
    // offset 8.
    icoDib[8] = 4; // height 2, counted twice
    // The mask has one bit per pixel and rows padded to four bytes: two rows of 3 pixels take 2 *
    // 4 = 8 bytes.
    ico += entry + icoDib + std::string(8, '\0');
    // Gives a pointer into the string's own buffer, so bmp and ico must stay alive and unchanged
    // while the file tables are in use.
    const auto bytes = [](const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); };
    const ui::ResourceFile files[] = {{"pic.bmp", bytes(bmp), bmp.size()},
                                      {"app.ico", bytes(ico), ico.size()}};
    // Uses one bitmap file twice, once under a number and once under a name, so both kinds of
    // lookup are tested.
    const char* script =
        "#define IDB_PIC 143\nIDB_PIC BITMAP \"pic.bmp\"\nLOGO BITMAP DISCARDABLE \"pic.bmp\"\n"
        "7 ICON \"app.ico\"\n";
    const HINSTANCE module = reinterpret_cast<HINSTANCE>(0x5353);
    std::string error;
    ASSERT_TRUE(ui::LoadResourceScript(module, script, error, files, 2)) << error;
    std::vector<std::string> names;
    ASSERT_TRUE(ui::ResourceScriptFiles(script, names, error));
    // pic.bmp is named by two statements but listed once, in order of first use.
    EXPECT_EQ(names, (std::vector<std::string>{"pic.bmp", "app.ico"}));
    {
        // LoadBitmap takes no module, so the module is made current for this block only. The
        // override ends with the block.
        CAcModuleResourceOverride use(module);
        CBitmap byId, byName;
        ASSERT_TRUE(byId.LoadBitmap(143));
        // The script says LOGO; resource names are found without regard to case.
        ASSERT_TRUE(byName.LoadBitmap(L"logo"));
        BITMAP bm{};
        byId.GetBitmap(&bm);
        EXPECT_EQ(std::vector<int>({bm.bmWidth, bm.bmHeight}), std::vector<int>({3, 2}));
    }
    // LoadIconW gets the module as an argument and so works after the override has ended.
    HICON icon = LoadIconW(module, MAKEINTRESOURCEW(7));
    ASSERT_NE(icon, nullptr);
    const win::Dib* iconPicture = ui::FindIcon(module, MAKEINTRESOURCEW(7));
    ASSERT_NE(iconPicture, nullptr);
    // The height is 2 again: the reader halves the stored 4, which counts picture and mask
    // together.
    EXPECT_EQ(std::vector<int>({iconPicture->width(), iconPicture->height()}), std::vector<int>({3, 2}));
    EXPECT_EQ(iconPicture->pixel(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(LoadIconW(module, MAKEINTRESOURCEW(8)), nullptr);
    ui::UnregisterResources(module);

    const ui::ResourceFile broken[] = {{"pic.bmp", bytes(ico), ico.size()},
                                       {"app.ico", bytes(ico), ico.size()}};
    EXPECT_FALSE(ui::LoadResourceScript(module, script, error, broken, 2));
    EXPECT_EQ(error, "line 2: pic.bmp: " + std::string(win::BmpErrorText(win::BmpError::BadSignature)));
    EXPECT_FALSE(ui::LoadResourceScript(module, script, error, files, 1));
    EXPECT_EQ(error, "line 4: no file app.ico");
    EXPECT_FALSE(ui::LoadResourceScript(module, "1 BITMAP\n", error, files, 2));
    EXPECT_EQ(error, "line 2: expected the file name of BITMAP 1");
}

// A module passes the loader's handle of itself (GetModuleHandleExW from one
// of its addresses) where its resources are registered under its load address.
TEST_F(ResourceScripts, TheLoadersModuleHandleFindsTheModulesResources) {
    const void* address = reinterpret_cast<const void*>(&AfxGetResourceHandle); // in host_ui
    const HINSTANCE key = ui::ModuleInstance(address);
    ASSERT_NE(key, ui::HostInstance());
    HMODULE handle = nullptr;
    // With the FROM_ADDRESS flag the second argument is an address and not a name, hence the cast.
    // UNCHANGED_REFCOUNT takes no reference, so no FreeLibrary is owed.
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                       GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   static_cast<LPCWSTR>(address), &handle));
    std::string error;
    ASSERT_TRUE(ui::LoadResourceScript(key, "7301 DIALOG 0,0,10,10\nCAPTION \"Keyed\"\nBEGIN\nEND\n", error))
        << error;
    EXPECT_EQ(ui::FindDialog(7301), nullptr) << "not current, not in the chain";
    {
        CAcModuleResourceOverride use(handle);
        // The override was given the loader's handle, yet the current handle reads as the key. The
        // translation happens on setting, and the lookups below depend on it.
        EXPECT_EQ(AfxGetResourceHandle(), key);
        ASSERT_NE(ui::FindDialog(7301), nullptr);
        EXPECT_EQ(ui::FindDialog(7301)->caption, L"Keyed");
    }
    {
        // A library in the chain is searched without being the current module. It leaves the chain
        // at the end of this block, so the lookup after it finds nothing.
        CDynLinkLibrary chain(handle);
        EXPECT_EQ(chain.m_hResource, key);
        EXPECT_NE(ui::FindDialog(7301), nullptr);
    }
    EXPECT_EQ(ui::FindDialog(7301), nullptr);
    // Other handles stay as they are.
    AfxSetResourceHandle(reinterpret_cast<HINSTANCE>(0x5252));
    EXPECT_EQ(AfxGetResourceHandle(), reinterpret_cast<HINSTANCE>(0x5252));
    AfxSetResourceHandle(nullptr);
    ui::UnregisterResources(key);
}

} // namespace
