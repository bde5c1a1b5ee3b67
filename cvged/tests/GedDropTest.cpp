// Dragging from the trees: what a drag offers, the effect over a drawing
// view or a tree, and what a drop does, driven as the user drags.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "FilePage.h"
#include "GedBar.h"
#include "GedCommon.h"
#include "GedDropTarget.h"
#include "GedFixture.h"
#include "GedNodes.h"
#include "ui/DialogDriver.h"
#include "ui/MessageBoxLog.h"
#include "win/WinFile.h"

namespace {

// GedDropEffect decides from three inputs alone, so the table needs no drawing. A file is moved,
// or copied with Ctrl, in both places; a folder has no effect over a view; a group in the tree is
// moved even with Ctrl.
TEST(GedDropKinds, EffectsFollowTheKindThePlaceAndTheControlKey) {
    struct Case {
        GedDataKind kind;
        bool view;
        bool ctrl;
        DROPEFFECT effect;
    };
    const Case cases[] = {
        {kDataNone, true, false, DROPEFFECT_NONE},    {kDataNone, false, true, DROPEFFECT_NONE},
        {kDataFile, true, false, DROPEFFECT_MOVE},    {kDataFile, true, true, DROPEFFECT_COPY},
        {kDataFile, false, false, DROPEFFECT_MOVE},   {kDataFile, false, true, DROPEFFECT_COPY},
        {kDataFolder, true, false, DROPEFFECT_NONE},  {kDataFolder, true, true, DROPEFFECT_NONE},
        {kDataFolder, false, false, DROPEFFECT_MOVE}, {kDataFolder, false, true, DROPEFFECT_COPY},
        {kDataGroup, true, false, DROPEFFECT_MOVE},   {kDataGroup, true, true, DROPEFFECT_COPY},
        {kDataGroup, false, false, DROPEFFECT_MOVE},  {kDataGroup, false, true, DROPEFFECT_MOVE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " view " << c.view << " ctrl " << c.ctrl);
        EXPECT_EQ(GedDropEffect(c.kind, c.view, c.ctrl), c.effect);
    }
}

// The size counts bytes and includes the closing zero. With two-byte characters the path takes 18
// bytes; at 16 the zero lies outside the block and the result is empty, although the zero is there
// in memory.
TEST(GedDropKinds, PathDataMustEndInsideItsBlock) {
    const wchar_t whole[] = L"C:\\a.dwg";
    EXPECT_EQ(ReadDropPath(whole, sizeof(whole)), std::optional<std::wstring>(L"C:\\a.dwg"));
    EXPECT_EQ(ReadDropPath(whole, sizeof(whole) - sizeof(wchar_t)), std::nullopt);
    EXPECT_EQ(ReadDropPath(whole, 3), std::nullopt);
    EXPECT_EQ(ReadDropPath(nullptr, 16), std::nullopt);
    EXPECT_EQ(ReadDropPath(whole, 0), std::nullopt);
}

class DropTest : public GedTest {
protected:
    // Takes the window as an argument because these tests drive the group page, the bar and the
    // file page.
    std::wstring Do(CWnd* window, const std::wstring& line) {
        std::wstring error;
        ui::Perform(window->m_hWnd, line, &error);
        return error;
    }
};

// The steps of a drag are queued before it starts, since the drag reads them while it runs. The
// request shows the outcome: 16 0 is a move, 16 1 a copy.
TEST_F(DropTest, AGroupDraggedOntoTheViewIsMovedOrWithCtrlCopied) {
    const AcDbObjectId motor = Group(L"Motor");
    Expand(L"0");
    m_input.push(L"over view 0 50 50");
    m_input.push(L"drop view 0 50 50");
    EXPECT_EQ(Do(Page(), L"drag 200 0/0"), L"");
    EXPECT_NE(Transcript().find(L"Dropped: move"), std::wstring::npos) << Transcript();
    // The drag first ended any running command (the host's CANCELCMD), then the drop typed its request.
    EXPECT_EQ(TakeSent(), L"\x1B\x1B\x1B\x1B"
                          L"cv 16 0 arg 0.0000000000,0.0000000000,0.0000000000\n");
    m_input.push(L"drop view 0 50 50 ctrl");
    EXPECT_EQ(Do(Page(), L"drag 200 0/0"), L"");
    EXPECT_EQ(TakeSent(), L"\x1B\x1B\x1B\x1B"
                          L"cv 16 1 arg 0.0000000000,0.0000000000,0.0000000000\n");
    // Cancelled, nothing happens; the override of the views ends with the drag.
    m_input.push(L"^C");
    EXPECT_EQ(Do(Page(), L"drag 200 0/0"), L"");
    // Two escapes are left, those from the start of the drag; the second pair above belongs to the
    // request, which a cancelled drag never types.
    EXPECT_EQ(TakeSent(), L"\x1B\x1B");
    (void)motor;
}

// Both groups start under the drawing, Motor at 0/0 and Pumpe at 0/1. Once Motor has gone under
// Pumpe, Pumpe moves up to 0/0 and Motor is found at 0/0/0, which is where the second drag picks
// it up.
TEST_F(DropTest, AGroupDraggedOntoAnotherGroupMovesUnderIt) {
    const AcDbObjectId motor = Group(L"Motor");
    const AcDbObjectId pumpe = Group(L"Pumpe");
    Expand(L"0");
    m_input.push(L"drop 200 0/1");
    EXPECT_EQ(Do(Page(), L"drag 200 0/0"), L"");
    EXPECT_EQ(CRVNGroup(motor, m_doc).GetParentId(), pumpe);
    m_input.push(L"drop 200 0 ctrl"); // a copy onto the drawing stays a move inside the editor
    EXPECT_EQ(Do(Page(), L"drag 200 0/0/0"), L"");
    EXPECT_EQ(CRVNGroup(motor, m_doc).GetParentId(), Gm()->GetRootGroupDictId());
}

TEST_F(DropTest, FilesDroppedOnTheViewAreInsertedOrOpenedAndInTheTreeMovedOrCopied) {
    CreateDirectoryW(L"C:\\Sym", nullptr);
    CreateDirectoryW(L"C:\\Sym\\Ziel", nullptr);
    // Ziel gets an a.dwg of its own, on which the later copy into that folder has to fail.
    for (const wchar_t* name : {L"C:\\Sym\\a.dwg", L"C:\\Sym\\b.tvx", L"C:\\Sym\\Ziel\\a.dwg"}) {
        FILE* f = _wfopen(name, L"wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    Ged()->Settings()->m_baseFolder = L"C:\\Sym";
    // The base folder must be set before FillRoot, as the root of the file tree comes from it.
    ASSERT_EQ(Do(Ged()->Bar(), L"tab 1"), L"");
    CFilePage* files = Ged()->FilePage();
    files->FillRoot();
    // Lines: 0 C:\Sym, 1 Ziel, 2 a.dwg, 3 b.tvx.
    m_input.push(L"drop view 0 50 50");
    EXPECT_EQ(Do(files, L"drag 201 0/1"), L"");
    EXPECT_EQ(TakeSent(), L"\x1B\x1B\x1B\x1B"
                          L"cv 1003 6 \"C:\\Sym\\a.dwg\"\n");
    m_input.push(L"drop view 0 50 50");
    EXPECT_EQ(Do(files, L"drag 201 0/2"), L"");
    EXPECT_EQ(TakeSent(), L"\x1B\x1B\x1B\x1B"
                          L"cv 1001 1 \"C:\\Sym\\b.tvx\"\n");
    // For this file type Ctrl turns inserting (1001 1) into opening (1001 0).
    m_input.push(L"drop view 0 50 50 ctrl");
    EXPECT_EQ(Do(files, L"drag 201 0/2"), L"");
    EXPECT_EQ(TakeSent(), L"\x1B\x1B\x1B\x1B"
                          L"cv 1001 0 \"C:\\Sym\\b.tvx\"\n");
    // Onto another file: only into folders; a copy onto a name the folder holds fails.
    ui::ClearMessageBoxLog();
    m_input.push(L"drop 201 0/2");
    EXPECT_EQ(Do(files, L"drag 201 0/1"), L"");
    // Fatal, because back() on an empty log is undefined. The driver's own result stays empty when
    // a drop is refused, so the message is what shows the refusal.
    ASSERT_FALSE(ui::MessageBoxLog().empty());
    EXPECT_EQ(ui::MessageBoxLog().back().text,
              L"Datei/Verzeichnis kann nur in ein Verzeichnis verschoben bzw. kopiert werden.");
    m_input.push(L"drop 201 0/0 ctrl");
    EXPECT_EQ(Do(files, L"drag 201 0/1"), L"");
    EXPECT_EQ(ui::MessageBoxLog().back().text,
              L"Datei/Verzeichnis kann nicht kopiert werden.\nC:\\Sym\\a.dwg");
    // Moved into the folder.
    m_input.push(L"drop 201 0/0");
    EXPECT_EQ(Do(files, L"drag 201 0/2"), L"");
    // Both ends are checked: a copy would leave the source in place.
    EXPECT_NE(GetFileAttributesW(L"C:\\Sym\\Ziel\\b.tvx"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW(L"C:\\Sym\\b.tvx"), INVALID_FILE_ATTRIBUTES);
    // Folders are not copied.
    m_input.push(L"drop 201 0 ctrl");
    // GedDropEffect does offer a copy for a folder over a tree, so the refusal comes from the drop
    // itself.
    EXPECT_EQ(Do(files, L"drag 201 0/0"), L"");
    EXPECT_EQ(ui::MessageBoxLog().back().text, L"Verzeichnisse können nicht kopiert werden.");
}

} // namespace
