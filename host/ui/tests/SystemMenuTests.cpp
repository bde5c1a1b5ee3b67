// A dialog's system menu: entries added at start, chosen by the user.
#include "UiFixture.h"

#include "ui/Dialog.h"
#include "ui/Menu.h"
#include "ui/ResourceTable.h"

namespace {

// Ties the dialog to its layout: UiSystemMenu::SetUp must register a template under this id before
// DoModal looks for it.
constexpr UINT kAboutTemplate = 7401;
// Must be a multiple of 16, because OnSysCommand clears the low four bits before comparing; an id
// such as 18 would be reduced to 16 and never match itself.
constexpr UINT kIdmAbout = 16;

class AboutMenuDialog : public CDialog {
public:
    AboutMenuDialog() : CDialog(kAboutTemplate) {}
    int abouts = 0;
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        CMenu* system = GetSystemMenu(FALSE);
        EXPECT_NE(system, nullptr);
        system->AppendMenu(MF_SEPARATOR);
        system->AppendMenu(MF_STRING, kIdmAbout, L"Inf&o über CorvaneAppMgr...");
        return TRUE;
    }
    void OnSysCommand(UINT id, LPARAM lp) override {
        // Ids 16 to 31 all count as this entry after masking. The rest must reach the base class,
        // or Close would no longer end the dialog.
        if ((id & 0xFFF0) == kIdmAbout)
            ++abouts;
        else
            CDialog::OnSysCommand(id, lp);
    }
};

class UiSystemMenu : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ui::DialogTemplate t;
        t.caption = L"Applikations-Manager";
        ui::ControlTemplate ok;
        ok.id = IDOK;
        ok.kind = ui::ControlKind::Button;
        ok.text = L"OK";
        t.controls = {ok};
        ui::RegisterDialog(ui::HostInstance(), kAboutTemplate, t);
    }
};

TEST_F(UiSystemMenu, EntriesAddedAtStartAreChosenByIdOrText) {
    // DoModal reads these lines in order. The entry is chosen once by id and once by text without
    // the ampersand, so abouts ends at 2; Close has to come last because it ends the loop.
    for (const wchar_t* line :
         {L"?", L"sysmenu 16", L"sysmenu Info über CorvaneAppMgr...", L"sysmenu nope", L"sysmenu Close"})
        m_input.push(line);
    AboutMenuDialog dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL) << "Close from the system menu cancels";
    EXPECT_EQ(dlg.abouts, 2);
    EXPECT_NE(
        transcript().find(L"system menu: 61456 \"Move\" 61536 \"Close\" 16 \"Info über CorvaneAppMgr...\""),
        std::wstring::npos)
        << transcript();
    EXPECT_NE(transcript().find(L"No system menu entry nope"), std::wstring::npos);
    EXPECT_EQ(GetSystemMenu(nullptr, FALSE), nullptr);
}

} // namespace
