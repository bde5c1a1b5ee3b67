// The file browser: which files are drawing and Tarvix files, the listing
// and its order, the preview of Tarvix headers, renames, moves and copies,
// and folder links that lead back up.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "FilePage.h"
#include "GedBar.h"
#include "GedConfiguration.h"
#include "GedFixture.h"
#include "ui/DialogDriver.h"
#include "ui/MessageBoxLog.h"
#include "win/WinFile.h"
#include "win/WinPath.h"

namespace {

// Puts files and folders under C:\Sym, has the palette's file page read them, and compares what it
// shows with what the disk holds. The plain tests call the file-kind functions directly; those in
// FileTest drive the page with text commands. A test prepares the disk and the settings first,
// then calls FillRoot to have the tree filled from them. In the commands, 201 is the file tree and
// 0/1 is the second child of its root.
void PutFile(const std::wstring& path, const std::string& text) {
    FILE* f = _wfopen(path.c_str(), L"wb");
    ASSERT_NE(f, nullptr) << testing::PrintToString(path);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class FileTest : public GedTest {
protected:
    void SetUp() override {
        // The base must run first: Ged() has no palette to give until the modules are loaded.
        GedTest::SetUp();
        CreateDirectoryW(L"C:\\Sym", nullptr);
        Settings().m_baseFolder = L"C:\\Sym";
        ui::ClearMessageBoxLog();
        std::wstring error;
        ASSERT_TRUE(ui::Perform(Ged()->Bar()->m_hWnd, L"tab 1", &error)) << error;
    }
    CFilePage* Files() { return Ged()->FilePage(); }
    CCrvnGedConfiguration& Settings() { return *Ged()->Settings(); }
    // Each level adds two spaces, then come the item's text and image number, and + marks a closed
    // item that can open. A closed folder beta under the root gives "  beta 0 +"; opened, it gives
    // "  beta 0", followed by its children from the recursive call.
    std::vector<std::wstring> Lines(HTREEITEM parent = nullptr, int depth = 0) {
        std::vector<std::wstring> out;
        TTreeCtrl& tree = Files()->Tree();
        for (HTREEITEM h = parent ? tree.GetChildItem(parent) : tree.GetRootItem(); h;
             h = tree.GetNextSiblingItem(h)) {
            int image = 0;
            int sel = 0;
            tree.GetItemImage(h, image, sel);
            std::wstring line(static_cast<std::size_t>(depth) * 2, L' ');
            line += tree.GetItemText(h).GetString() + std::wstring(L" ") + std::to_wstring(image);
            if (!(tree.GetItemState(h, TVIS_EXPANDED) & TVIS_EXPANDED) && tree.ItemHasChildren(h)) {
                line += L" +";
            }
            out.push_back(line);
            if (tree.GetItemState(h, TVIS_EXPANDED) & TVIS_EXPANDED) {
                for (const std::wstring& l : Lines(h, depth + 1)) {
                    out.push_back(l);
                }
            }
        }
        return out;
    }
    // Returns the driver's error text, so comparing it with an empty string checks that the
    // command was carried out, not that the page agreed to the change.
    std::wstring Do(const std::wstring& line) {
        std::wstring error;
        ui::Perform(Files()->m_hWnd, line, &error);
        return error;
    }
    std::wstring LastBox() {
        const auto& log = ui::MessageBoxLog();
        return log.empty() ? std::wstring() : log.back().text;
    }
};

TEST(GedFileKinds, DrawingAndTarvixFilesAreKnownByTheirEndingOrTheirFirstLine) {
    EXPECT_TRUE(IsDwgFile(L"C:\\a\\Motor.DWG"));
    EXPECT_TRUE(IsDwgFile(L"motor.dwg"));
    EXPECT_FALSE(IsDwgFile(L"C:\\plan.dwg\\motor.bak"));
    EXPECT_TRUE(IsTvxFile(L"a.Tvx", true));
    EXPECT_TRUE(IsTvxFile(L"a.trv", true));
    EXPECT_FALSE(IsTvxFile(L"a.txt", true));
    struct Header {
        const char* text;
        bool tarvix;
    };
    // The text must begin with Tarvix in exactly this case, and anything may follow; a line end
    // inside the word breaks the match.
    const Header headers[] = {
        {"Tarvix Drawing\n", true}, {"Tarvix", true}, {"Tarvi\nx", false},
        {"tarvix", false},          {"", false},      {"TarvixXYZ", true},
    };
    for (const Header& h : headers) {
        SCOPED_TRACE(h.text);
        EXPECT_EQ(IsTvxHeader(h.text, std::strlen(h.text)), h.tarvix);
    }
}

TEST(GedFileKinds, TheVersionRuleJudgesThreeDigitsAndLeavesShortLinesAlone) {
    struct Case {
        const char* line;
        bool old;
    };
    // 3.9 is not called old although 3.9.9 is: without the third digit no judgement is made.
    const Case cases[] = {{"3.9.9", true}, {"4.0.0", false}, {"4.1.2", false}, {"0.0.1", true},
                          {"4.0", false},  {"", false},      {"3.9", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(TvxVersionTooOld(c.line), c.old);
    }
}

TEST(GedFileKinds, TheHeaderIsReadAsAtMostSevenBoundedLines) {
    const std::string crlf = "Tarvix Drawing\r\n4.0.0\r\nA4";
    EXPECT_EQ(TvxHeaderLines(crlf.data(), crlf.size()),
              (std::vector<std::string>{"Tarvix Drawing", "4.0.0", "A4"}));
    const std::string many = "1\n2\n3\n4\n5\n6\n7\n8\n9\n";
    EXPECT_EQ(TvxHeaderLines(many.data(), many.size()).size(), 7u);
    // A line longer than the reading buffer comes in pieces, as the buffered read gives it.
    std::string longLine(600, 'x');
    // The 600 characters come as 511 and 600 - 511 = 89, and the line end closes the second piece
    // without adding an empty one.
    longLine += "\nB";
    const auto pieces = TvxHeaderLines(longLine.data(), longLine.size());
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].size(), 511u);
    EXPECT_EQ(pieces[1].size(), 89u);
    EXPECT_EQ(pieces[2], "B");
    EXPECT_TRUE(TvxHeaderLines(nullptr, 0).empty());
}

TEST_F(FileTest, ATarvixHeaderIsPreviewedAsItsFacts) {
    // The position of a line decides its meaning: after the signature come version, format, scale,
    // a free text, the change date and the creation date. The free text is shown without a label.
    const std::wstring text =
        TvxPreviewText({"Tarvix Drawing V4", "3.9.9", "A3", "1:2", "Projekt", "01.02.2020", "03.04.2019"});
    EXPECT_EQ(text, L"Tarvix-Zeichnung\nVersion: 3.9.9(Version wird nicht unterstützt)\nFormat: A3\n"
                    L"Maßstab: 1:2\nProjekt\nGeändert: 01.02.2020\nErstellt: 03.04.2019");
    // Missing lines leave their labels with nothing behind them, and 4.0 has too few digits to be
    // marked as unsupported.
    EXPECT_EQ(TvxPreviewText({"Tarvix Drawing", "4.0"}),
              L"Tarvix-Zeichnung\nVersion: 4.0\nFormat: \nMaßstab: \n\nGeändert: \nErstellt: ");
    EXPECT_EQ(TvxPreviewText({"Drawing"}), L"Keine gültige Tarvix-Datei.");
    EXPECT_EQ(TvxPreviewText({}), L"Keine gültige Tarvix-Datei.");
    // The page shows it for the selected file.
    PutFile(L"C:\\Sym\\alt.tvx", "Tarvix Drawing\n3.9.9\nA4\n");
    Files()->FillRoot();
    EXPECT_EQ(Do(L"select 201 0/0"), L"");
    EXPECT_NE(Files()->PreviewText().find(L"(Version wird nicht unterstützt)"), std::wstring::npos);
}

TEST_F(FileTest, FoldersComeFirstAndFilesFollowSortedWithoutRegardToCase) {
    CreateDirectoryW(L"C:\\Sym\\beta", nullptr);
    CreateDirectoryW(L"C:\\Sym\\Alpha", nullptr);
    CreateDirectoryW(L"C:\\Sym\\leer", nullptr);
    PutFile(L"C:\\Sym\\beta\\x.dwg", "");
    PutFile(L"C:\\Sym\\b.DWG", "");
    PutFile(L"C:\\Sym\\A.tvx", "");
    PutFile(L"C:\\Sym\\c.dwg", "");
    // Its first line is a Tarvix one but its ending is not, so it stays out of the list until the
    // check by ending is switched off.
    PutFile(L"C:\\Sym\\notes.txt", "Tarvix Drawing\n");
    Files()->FillRoot();
    EXPECT_EQ(Lines(), (std::vector<std::wstring>{L"C:\\Sym 0", L"  Alpha 0", L"  beta 0 +", L"  leer 0",
                                                  L"  A.tvx 2", L"  b.DWG 1", L"  c.dwg 1"}));
    // Only folders with listed files; Tarvix files by their first line.
    Settings().m_onlyFoldersWithFiles = 1;
    Settings().m_checkTvxExtension = 0;
    Files()->FillRoot();
    // Alpha and leer hold no listed file and go. A.tvx goes too, because it is empty and so has no
    // Tarvix first line, while notes.txt now counts. This moves beta from 0/1 to 0/0.
    EXPECT_EQ(Lines(), (std::vector<std::wstring>{L"C:\\Sym 0", L"  beta 0 +", L"  b.DWG 1", L"  c.dwg 1",
                                                  L"  notes.txt 2"}));
    // Opened twice, a folder lists its entries once.
    EXPECT_EQ(Do(L"expand 201 0/0"), L"");
    EXPECT_EQ(Do(L"collapse 201 0/0"), L"");
    EXPECT_EQ(Do(L"expand 201 0/0"), L"");
    EXPECT_EQ(Lines(), (std::vector<std::wstring>{L"C:\\Sym 0", L"  beta 0", L"    x.dwg 1", L"  b.DWG 1",
                                                  L"  c.dwg 1", L"  notes.txt 2"}));
}

TEST_F(FileTest, AFolderLinkBackUpIsNotFollowed) {
    CreateDirectoryW(L"C:\\Sym\\a", nullptr);
    CreateDirectoryW(L"C:\\Sym\\a\\b", nullptr);
    std::error_code ec;
    std::filesystem::create_directory_symlink(win::MapPath(L"C:\\Sym"), win::MapPath(L"C:\\Sym\\a\\b\\up"),
                                              ec);
    ASSERT_FALSE(ec) << ec.message();
    Settings().m_onlyFoldersWithFiles = 1;
    // With no listed file anywhere the search cannot stop early, so it comes to the link;
    // following that would lead through a and b again without end.
    EXPECT_FALSE(Files()->FolderHasContent(L"C:\\Sym"));
    PutFile(L"C:\\Sym\\a\\b\\s.dwg", "");
    EXPECT_TRUE(Files()->FolderHasContent(L"C:\\Sym"));
}

TEST_F(FileTest, ALabelThatIsNoPlainNameRenamesNothing) {
    PutFile(L"C:\\Sym\\s.dwg", "x");
    CreateDirectoryW(L"C:\\Sym\\sub", nullptr);
    // The first two labels would put the file into another folder. The folder sub exists, so a
    // missing target cannot be what stops the second one.
    for (const wchar_t* label : {L"..\\s.dwg", L"sub/s.dwg", L".", L"..", L"a:b.dwg", L"x?.dwg"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(label)));
        Files()->FillRoot();
        ui::ClearMessageBoxLog();
        // The command itself succeeds; the refusal shows in the message box, on the disk and in
        // the label, which reads s.dwg again.
        EXPECT_EQ(Do(std::wstring(L"rename 201 0/1 ") + label), L"");
        EXPECT_EQ(LastBox(), L"Datei/Verzeichnis kann nicht umbenannt werden\nC:\\Sym\\s.dwg");
        EXPECT_TRUE(Exists(L"C:\\Sym\\s.dwg"));
        EXPECT_EQ(Files()->Tree().GetItemText(Files()->Tree().GetNextSiblingItem(
                      Files()->Tree().GetChildItem(Files()->Tree().GetRootItem()))),
                  CString(L"s.dwg"));
    }
    EXPECT_EQ(Do(L"rename 201 0/1 Motor.dwg"), L"");
    EXPECT_TRUE(Exists(L"C:\\Sym\\Motor.dwg"));
    EXPECT_FALSE(Exists(L"C:\\Sym\\s.dwg"));
}

} // namespace
