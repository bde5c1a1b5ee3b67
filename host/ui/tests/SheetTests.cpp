// Property sheets, the Options dialog's extension tabs, dock bars, popup
// menus and file dialogs, each driven from a queue of user actions.
#include "UiFixture.h"

#include "com/ShlObj.h"
#include "ed/AcApDocManager.h"
#include "ed/AcRxApp.h"
#include "ui/AdUi.h"
#include "ui/DialogDriver.h"
#include "ui/FileDialog.h"
#include "ui/Menu.h"
#include "ui/OptionsDialog.h"
#include "ui/PropertySheet.h"
#include "ui/ResourceTable.h"
#include "ui/UiHostCommands.h"
#include "win/CodePage.h"
#include "win/WinFile.h"
#include "win/GuidText.h"
#include "win/WindowRecords.h"
#include "win/WinShell.h"

namespace {

// The smallest useful page: a child dialog with a single edit field. Tests that need another size
// or a top-level window change the copy they get back.
ui::DialogTemplate PageTemplate(const wchar_t* caption, int editId) {
    ui::DialogTemplate t;
    t.caption = caption;
    t.cx = 200;
    t.cy = 100;
    t.child = true;
    ui::ControlTemplate e;
    e.id = editId;
    e.kind = ui::ControlKind::Edit;
    t.controls.push_back(e);
    return t;
}

// A page with one whole number checked against limits given by the test. It counts how often the
// sheet tells it to apply or to reset, which shows which pages were reached.
class CountPage : public CPropertyPage {
public:
    CountPage(UINT tmpl, int id, int lo, int hi) : CPropertyPage(tmpl), m_id(id), m_lo(lo), m_hi(hi) {}
    int value = 1;
    int applied = 0;
    int resets = 0;
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Text(dx, m_id, value);
        // Must follow the DDX_Text of the same field: it checks the value just read, and on
        // failure the input goes back to the field exchanged last.
        DDV_MinMaxInt(dx, value, m_lo, m_hi);
    }
    BOOL OnCommand(WPARAM wp, LPARAM lp) override {
        // The notification code is in the high word of wParam. An edit marks the page as changed;
        // other commands go on to the base class.
        if (HIWORD(wp) == EN_CHANGE) {
            SetModified();
            return TRUE;
        }
        return CPropertyPage::OnCommand(wp, lp);
    }
    void OnOK() override { ++applied; }
    void OnReset() override { ++resets; }

private:
    int m_id, m_lo, m_hi;
};

} // namespace

TEST_F(UiTest, PropertySheetWithTwoPagesAndApply) {
    ui::RegisterDialog(ui::HostInstance(), 7101, PageTemplate(L"Gruppen", 1101));
    ui::RegisterDialog(ui::HostInstance(), 7102, PageTemplate(L"Dateien", 1201));
    CountPage groups(7101, 1101, 0, 10);
    CountPage files(7102, 1201, 0, 5);
    CPropertySheet sheet(L"GroupSheet");
    sheet.AddPage(&groups);
    sheet.AddPage(&files);
    // Trace: 7 is applied, then 70 blocks "tab 1" because the limit is 10, and the empty line
    // answers the message. With 8 the same "tab 1" succeeds, the second page gets 3, and "ok" ends
    // the sheet.
    for (const wchar_t* l : {L"set 1101 7", L"apply", L"set 1101 70", L"tab 1", L"", L"set 1101 8", L"tab 1",
                             L"set 1201 3", L"ok"}) {
        m_input.push(l);
    }
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(groups.value, 8);
    EXPECT_EQ(files.value, 3);
    // Apply once, then OK: both pages made so far get OnOK at OK.
    EXPECT_EQ(groups.applied, 2);
    // The second page had not been shown when "apply" ran, so OK is its only call.
    EXPECT_EQ(files.applied, 1);
    // Leaving the page with 70 failed validation: the message was answered and the page stayed.
    ASSERT_EQ(ui::MessageBoxLog().size(), 1u);
    EXPECT_EQ(ui::MessageBoxLog()[0].text, L"Bitte eine ganze Zahl zwischen 0 und 10 eingeben.");
    EXPECT_EQ(inputErrors(), 1); // "tab 1" refused once
}

// A sheet is as large as its largest page, and its buttons sit side by
// side below the page.
TEST_F(UiTest, PropertySheetHoldsItsLargestPageWithItsButtonsBelow) {
    // Larger than the usual 200 by 100, so a sheet of a fixed small size would cut it off.
    ui::DialogTemplate big = PageTemplate(L"Gross", 1301);
    big.cx = 320;
    big.cy = 200;
    ui::RegisterDialog(ui::HostInstance(), 7103, big);
    struct Page : CPropertyPage {
        using CPropertyPage::CPropertyPage;
        std::vector<RECT> seen; // the sheet's client area, the page, OK, Cancel, Apply
        BOOL OnSetActive() override {
            // The windows exist only while DoModal runs, so the page measures the sheet when it is
            // activated and the test checks the rectangles afterwards.
            const HWND sheet = Sheet()->m_hWnd;
            auto in = [&](HWND h) {
                RECT r{};
                ::GetWindowRect(h, &r);
                // GetWindowRect answers in screen coordinates. Both corners are converted to the
                // sheet's client area so that page and buttons can be compared.
                POINT a{r.left, r.top}, b{r.right, r.bottom};
                ::ScreenToClient(sheet, &a);
                ::ScreenToClient(sheet, &b);
                return RECT{a.x, a.y, b.x, b.y};
            };
            RECT client{};
            ::GetClientRect(sheet, &client);
            // The order is fixed, as the checks use index 0 for the client area, 1 for the page
            // and 2 to 4 for the buttons. Assigning anew keeps the count at five even if the page
            // is activated again.
            seen = {client, in(m_hWnd)};
            for (int id : {IDOK, IDCANCEL, ID_APPLY_NOW})
                seen.push_back(in(::GetDlgItem(sheet, id)));
            return CPropertyPage::OnSetActive();
        }
    };
    Page page(7103);
    CPropertySheet sheet(L"Big");
    sheet.AddPage(&page);
    m_input.push(L"cancel");
    sheet.DoModal();
    ASSERT_EQ(page.seen.size(), 5u);
    const RECT client = page.seen[0], shown = page.seen[1];
    EXPECT_LE(shown.right, client.right);
    EXPECT_LE(shown.bottom, client.bottom);
    for (std::size_t i = 2; i < 5; ++i) {
        const RECT& b = page.seen[i];
        EXPECT_GE(b.top, shown.bottom) << i;
        EXPECT_LE(b.bottom, client.bottom) << i;
        EXPECT_LE(b.right, client.right) << i;
        // The first button has no left neighbour: the entry before it is the page.
        if (i > 2) {
            EXPECT_LE(page.seen[i - 1].right, b.left) << i;
        }
    }
}

TEST_F(UiTest, PagesAndSheetMayGoInEitherOrder) {
    // Pages as members of a derived sheet go before the sheet's own destructor runs.
    struct MemberSheet : CPropertySheet {
        MemberSheet() : CPropertySheet(L"Members") {
            AddPage(&first);
            AddPage(&second);
        }
        // Members are constructed before the constructor's body runs, so AddPage gets finished
        // pages. They are also destroyed before the base class, which leaves the sheet holding
        // pointers to pages that are gone.
        CPropertyPage first{7101};
        CPropertyPage second{7102};
    };
    { MemberSheet sheet; }
    // A page that outlives its sheet no longer points at it.
    CPropertyPage page(7101);
    {
        CPropertySheet sheet(L"Short");
        sheet.AddPage(&page);
        EXPECT_EQ(page.Sheet(), &sheet);
    }
    // The sheet's destructor must clear the page's back pointer, or the page would go on pointing
    // at a dead sheet.
    EXPECT_EQ(page.Sheet(), nullptr);
}

TEST_F(UiTest, PropertySheetCancelResetsAndModelessSheetInABar) {
    ui::RegisterDialog(ui::HostInstance(), 7101, PageTemplate(L"Gruppen", 1101));
    ui::RegisterDialog(ui::HostInstance(), 7102, PageTemplate(L"Dateien", 1201));
    {
        CountPage a(7101, 1101, 0, 10);
        CountPage b(7102, 1201, 0, 5);
        CPropertySheet sheet(L"S");
        sheet.AddPage(&a);
        sheet.AddPage(&b);
        m_input.push(L"set 1101 4");
        // Follows an edit that was neither applied nor checked, so the 4 must not reach the
        // member, which stays at 1.
        m_input.cancel();
        EXPECT_EQ(sheet.DoModal(), IDCANCEL);
        EXPECT_EQ(a.value, 1);
        EXPECT_EQ(a.resets, 1);
        EXPECT_EQ(b.resets, 0); // never shown
    }
    // A sheet inside a dock bar, driven action by action.
    CAdUiDockControlBar bar;
    ASSERT_TRUE(bar.Create(nullptr, L"GED", 0, WS_CHILD | WS_VISIBLE, RECT{0, 0, 250, 200}));
    CountPage a(7101, 1101, 0, 10);
    CountPage b(7102, 1201, 0, 5);
    CPropertySheet sheet(L"GroupSheet");
    sheet.AddPage(&a);
    sheet.AddPage(&b);
    // Create returns at once and no modal loop reads the queue. The test therefore hands each
    // action to Perform, which reports success or a reason directly.
    ASSERT_TRUE(sheet.Create(&bar, WS_CHILD | WS_VISIBLE));
    std::wstring err;
    EXPECT_TRUE(ui::Perform(sheet.m_hWnd, L"set 1101 9", &err)) << err;
    EXPECT_TRUE(ui::Perform(sheet.m_hWnd, L"tab 1", &err)) << err;
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    // Changing the tab ran the data exchange of the page being left, so the 9 is in the member
    // without an apply.
    EXPECT_EQ(a.value, 9);
    EXPECT_TRUE(ui::Perform(bar.m_hWnd, L"set 1201 2", &err))
        << err; // reaches the sheet's page through the bar
    EXPECT_TRUE(ui::Perform(sheet.m_hWnd, L"apply", &err)) << err;
    EXPECT_EQ(b.value, 2);
    EXPECT_EQ(b.applied, 1);
    EXPECT_NE(sheet.Form().find(L"1* \"Dateien\""), std::wstring::npos);
}

TEST_F(UiTest, DockBarStateIsSavedAndRestored) {
    const CLSID tool = *win::ParseGuid(L"{BFFE8E98-C51F-11D4-B0A1-0010B5418255}");
    {
        CAdUiDockControlBar bar;
        ASSERT_TRUE(bar.Create(nullptr, L"Corvane GED", 100, WS_CHILD | WS_VISIBLE, RECT{0, 0, 250, 200}));
        bar.SetToolID(&tool);
        // Only the left and right sides are allowed, which is why "dock top" is refused further
        // down while "dock right" works.
        bar.EnableDocking(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT);
        // Nothing has been saved for this bar yet. The call says so with FALSE and docks on the
        // side passed as the default.
        EXPECT_FALSE(bar.RestoreControlBar(AFX_IDW_DOCKBAR_LEFT));
        EXPECT_EQ(bar.DockSide(), AFX_IDW_DOCKBAR_LEFT);
        std::wstring err;
        EXPECT_FALSE(ui::Perform(bar.m_hWnd, L"dock top", &err));
        EXPECT_TRUE(ui::Perform(bar.m_hWnd, L"dock right", &err)) << err;
        EXPECT_EQ(win::WindowText(bar.m_hWnd), L"Corvane GED");
    }
    // The first bar is already destroyed. This one gets the same title, window id and tool id, so
    // it stands for the same bar in a later session. No save is called for, so docking or the
    // bar's end must have kept the state.
    CAdUiDockControlBar again;
    ASSERT_TRUE(again.Create(nullptr, L"Corvane GED", 100, WS_CHILD | WS_VISIBLE, RECT{0, 0, 250, 200}));
    again.SetToolID(&tool);
    again.EnableDocking(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT);
    EXPECT_TRUE(again.RestoreControlBar(AFX_IDW_DOCKBAR_LEFT));
    // The saved right side wins over the left side passed as the default.
    EXPECT_EQ(again.DockSide(), AFX_IDW_DOCKBAR_RIGHT);
    RECT r{};
    again.GetWindowRect(&r);
    // The bar's right edge lies on the right edge of the screen, so the side is not just
    // remembered but used to place the window.
    EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
}

namespace {

// An extension tab with one number from 0 to 5. The counters show whether the main dialog passed
// its OK or Cancel on to the tab.
class ProductTab : public CAcUiTabChildDialog {
public:
    int patterns = 2;
    int okCalls = 0;
    int cancelCalls = 0;
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Text(dx, 1043, patterns);
        DDV_MinMaxInt(dx, patterns, 0, 5);
    }
    void OnMainDialogOK() override { ++okCalls; }
    void OnMainDialogCancel() override { ++cancelCalls; }
    BOOL OnMainDialogHelp() override { return TRUE; }
};

// TabApp is a plain function and gets nothing from the test, so the tab and the choice of start
// page reach it through these globals. gTab points at a local of the test, must be set before the
// dialog opens, and is cleared at the end.
ProductTab* gTab = nullptr;
bool gShowFirst = false;

// Works in two steps: at load it registers for the Options dialog by name, and when that dialog is
// being set up it gets the tab manager as its packet and adds the tab.
AcRx::AppRetCode TabApp(AcRx::AppMsgCode msg, void* pkt) {
    if (msg == AcRx::kInitAppMsg) {
        acedRegisterExtendedTab(L"CVACADDB19.ARX", L"OptionsDialog");
    } else if (msg == AcRx::kInitDialogMsg) {
        auto* mgr = static_cast<CAdUiTabExtensionManager*>(pkt);
        mgr->AddTab(ui::HostInstance(), 2003, L"Corvane 2024", gTab);
        // The index is asked for after AddTab, because the tab has no place in the dialog before
        // that.
        const int index = mgr->GetMainDialog()->GetTabIndex(gTab);
        // The start tab is given as text. The temporary string behind c_str lives until the end of
        // this statement, which is long enough for the call.
        mgr->GetMainDialog()->SetStartTab(gShowFirst ? std::to_wstring(index).c_str() : L"0");
    }
    return AcRx::kRetOK;
}

} // namespace

TEST_F(UiTest, OptionsDialogExtensionTab) {
    ui::DialogTemplate t = PageTemplate(L"!Corvane", 1043);
    ui::RegisterDialog(ui::HostInstance(), 2003, t);
    ProductTab tab;
    gTab = &tab;
    // The application stays with the linker for the life of the process, so a repeated run of this
    // test must not add it a second time.
    static bool added = false;
    if (!added) {
        acrxDynamicLinker->addBuiltinApp(L"uitabapp", TabApp);
        added = true;
    }
    gShowFirst = true;
    // 9 is above the limit of 5, so "tab 0" is stopped by a message, which the empty line answers.
    // After the change to 4, "help" leaves the dialog open and "ok" closes it.
    for (const wchar_t* l : {L"set 1043 9", L"tab 0", L"", L"set 1043 4", L"help", L"ok"}) {
        m_input.push(l);
    }
    EXPECT_EQ(ui::RunOptionsDialog(), IDOK);
    EXPECT_EQ(tab.patterns, 4);
    EXPECT_EQ(tab.okCalls, 1);
    EXPECT_EQ(ui::MessageBoxLog().size(), 1u);

    // Started on the host's tab, the product tab is never shown: it gets no OK.
    gShowFirst = false;
    m_input.push(L"ok");
    EXPECT_EQ(ui::RunOptionsDialog(), IDOK);
    EXPECT_EQ(tab.okCalls, 1);

    // The OPTIONS command runs the same dialog; Esc cancels.
    ui::RegisterHostCommands();
    gShowFirst = true;
    // The command loop works on a document, so the test starts from a single fresh one and closes
    // it afterwards.
    acDocManager->closeAll();
    ASSERT_NE(acDocManager->newDocument(), nullptr);
    m_input.push(L"_options");
    // Queued behind the command name, so the cancel is read by the dialog the command opens.
    m_input.cancel();
    ed::session().runCommandLoop();
    EXPECT_EQ(tab.cancelCalls, 1);
    acDocManager->closeAll();

    // A failed check at OK is reported, and the dialog closes all the same.
    for (const wchar_t* l : {L"set 1043 9", L"ok", L""}) {
        m_input.push(l);
    }
    EXPECT_EQ(ui::RunOptionsDialog(), IDOK);
    // The count rises from 1 to 2: the tab gets its OK even though 9 failed the check.
    EXPECT_EQ(tab.okCalls, 2);
    // The log runs on through the test: one message from the first dialog and one from this one.
    EXPECT_EQ(ui::MessageBoxLog().size(), 2u);
    gTab = nullptr;
}

TEST_F(UiTest, PopupMenuChoice) {
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    // The ampersand only marks the access key. The user's answer "Löschen" matches the entry
    // without it.
    menu.AppendMenu(MF_STRING, 32771, L"&Löschen");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING | MF_GRAYED, 32772, L"Umbenennen");
    m_input.push(L"choose 32772"); // disabled: asked again
    m_input.push(L"Löschen");
    // TPM_RETURNCMD makes the call answer the chosen command id instead of a success flag; 0 then
    // means that nothing was chosen, as after the plain Enter below.
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, 10, 10, nullptr), 32771);
    m_input.enter();
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, nullptr), 0);
    EXPECT_EQ(inputErrors(), 1);
}

TEST_F(UiTest, FileDialogsAndFolderBrowser) {
    ASSERT_TRUE(CreateDirectoryW(L"C:\\work", nullptr));
    // An empty file will do, since the steps below need only its existence.
    FILE* f = _wfopen(L"C:\\work\\old.dwg", L"wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);

    // Open: a missing file is refused, the default extension is added.
    m_input.push(L"C:\\work\\missing");
    // Answers the message about the file that was not found, after which the dialog asks for a
    // name again.
    m_input.push(L"");
    m_input.push(L"C:\\work\\old");
    resbuf rb{};
    EXPECT_EQ(acedGetFileD(L"Open", L"C:\\work\\x.dwg", L"dwg", 0, &rb), RTNORM);
    // Checked first, because the union's string member is valid only for a text result.
    ASSERT_EQ(rb.restype, RTSTR);
    EXPECT_STREQ(rb.resval.rstring, L"C:\\work\\old.dwg");
    // The string now belongs to the caller, who frees it as an array.
    delete[] rb.resval.rstring;

    // Save over an existing file asks first; "No" asks for another name.
    m_input.push(L"old.dwg");
    m_input.push(L"No");
    // The bare names are taken relative to the folder of the proposed file, and the extension is
    // added: "new" becomes C:\work\new.dwg.
    m_input.push(L"new");
    CFileDialog save(FALSE, L"dwg", L"C:\\work\\old.dwg", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     L"Drawing (*.dwg)|*.dwg||");
    EXPECT_EQ(save.DoModal(), IDOK);
    EXPECT_EQ(save.GetPathName(), L"C:\\work\\new.dwg");
    EXPECT_EQ(save.GetFileTitle(), L"new");

    resbuf* list = nullptr;
    m_input.cancel();
    EXPECT_EQ(acedGetFileNavDialog(L"Tarvix", L"C:\\work\\", L"*", L"CRVN:OpenTvxFile", 16, &list), RTCAN);
    EXPECT_EQ(list, nullptr);

    m_input.push(L"C:\\work");
    BROWSEINFOW bi{};
    // The caller supplies this buffer. The shell takes no length for it and expects room for
    // MAX_PATH characters.
    wchar_t display[MAX_PATH];
    bi.pszDisplayName = display;
    PIDLIST_ABSOLUTE pidl = SHBrowseForFolderW(&bi);
    ASSERT_NE(pidl, nullptr);
    wchar_t path[MAX_PATH];
    EXPECT_TRUE(SHGetPathFromIDListW(pidl, path));
    EXPECT_STREQ(path, L"C:\\work");
    EXPECT_STREQ(display, L"work");
    // The item list was allocated for the caller, who has to free it.
    ILFree(pidl);

    // The desktop as the browser's root, freed with the shell's allocator.
    IMalloc* allocator = nullptr;
    ASSERT_EQ(SHGetMalloc(&allocator), S_OK);
    PIDLIST_ABSOLUTE root = nullptr;
    ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &root), S_OK);
    EXPECT_TRUE(SHGetPathFromIDListW(root, path));
    wchar_t desktop[MAX_PATH];
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, desktop, CSIDL_DESKTOP, FALSE));
    EXPECT_STREQ(path, desktop);
    allocator->Free(root);
    // SHGetMalloc handed out a reference, which is given back once the last list has been freed
    // with it.
    allocator->Release();
    EXPECT_EQ(SHGetSpecialFolderLocation(nullptr, 0x7F, &root), E_INVALIDARG);
    // Until this call root still held the list freed above. The failing call must set it to null,
    // so that a caller cannot free it twice.
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, nullptr), E_INVALIDARG);
}

TEST_F(UiTest, UiActionCommandDrivesAModelessWindow) {
    ui::DialogTemplate t = PageTemplate(L"Panel", 1301);
    // Turns the page template into a visible top-level window, which the command can then find by
    // its title.
    t.child = false;
    t.style = WS_VISIBLE;
    ui::RegisterDialog(ui::HostInstance(), 7201, t);
    CDialog panel;
    // Modeless: Create returns at once, and the window stays open while the command loop runs.
    ASSERT_TRUE(panel.Create(7201));
    ui::RegisterHostCommands();
    acDocManager->closeAll();
    ASSERT_NE(acDocManager->newDocument(), nullptr);
    // The command asks first for the window and then for the action. The action takes the rest of
    // its line, so the blank in "hello world" stays in the text.
    m_input.push(L"UIACTION");
    m_input.push(L"Panel");
    m_input.push(L"set 1301 hello world");
    ed::session().runCommandLoop();
    EXPECT_EQ(panel.GetWindowTextString(), L"Panel");
    CString s;
    // A plain CDialog exchanges no data with members, so the text is read from the control itself.
    panel.GetDlgItemText(1301, s);
    EXPECT_EQ(s, L"hello world");
    EXPECT_EQ(inputErrors(), 0);
    acDocManager->closeAll();
}
