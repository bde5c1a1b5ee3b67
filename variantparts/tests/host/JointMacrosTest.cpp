// Joint macros: the file beside the library (groups of ten lines), the list
// operations and the macro dialog, of which only what OK saved survives.
#include <cstdio>
#include <string>

#include "KmdHostFixture.h"
#include "kmdhost/JointMacros.h"
#include "win/WinFile.h"

namespace {

// Files go in and out as raw bytes, so a test can check the exact layout on disk as well as the
// list that the macro functions hold in memory.
class JointMacrosTest : public KmdHostTest {
protected:
    void SetUp() override {
        KmdHostTest::SetUp();
        _wmkdir(L"C:\\lib");
    }
    void TearDown() override {
        // The attached list belongs to the macro functions and not to this object, so it has to be
        // let go here or it would outlive the test.
        MacrosDetach();
        KmdHostTest::TearDown();
    }
    static void Write(const std::string& bytes) {
        FILE* f = _wfopen(L"C:\\lib\\JOINT.MAC", L"wb");
        // A failed assertion leaves only this helper; the calling test carries on.
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    // Gives an empty string when the file cannot be opened, so a missing file and an empty one
    // look alike to the caller.
    static std::string Read() {
        std::string bytes;
        if (FILE* f = _wfopen(L"C:\\lib\\JOINT.MAC", L"rb")) {
            char b[512];
            std::size_t n = 0;
            while ((n = std::fread(b, 1, sizeof b, f)) > 0)
                bytes.append(b, n);
            std::fclose(f);
        }
        return bytes;
    }
    static std::wstring Name(int position) {
        const wchar_t* name = nullptr;
        return MacroGet(position, &name, nullptr) ? name : L"(none)";
    }
};

TEST_F(JointMacrosTest, FileOfTwentyFiveLinesGivesThreeMacros) {
    std::string bytes;
    for (int line = 0; line < 25; ++line)
        bytes += line % 10 == 0 ? "   Macro " + std::to_string(line / 10) + "\n"
                                : "  t" + std::to_string(line) + "\n";
    Write(bytes);
    ASSERT_EQ(MacrosAttach(L"C:\\lib\\JOINT.KMD"), 1);
    EXPECT_EQ(MacrosPath(), L"C:\\lib\\JOINT.MAC");
    ASSERT_EQ(MacroCount(), 3);
    const wchar_t* name = nullptr;
    const wchar_t* texts[kMacroTexts] = {};
    ASSERT_EQ(MacroGet(2, &name, texts), 1);
    EXPECT_STREQ(name, L"Macro 2");
    EXPECT_STREQ(texts[0], L"t21");
    EXPECT_STREQ(texts[3], L"t24");
    // Texts the short group lacks come back as empty strings, not as null.
    for (int i = 4; i < kMacroTexts; ++i)
        EXPECT_STREQ(texts[i], L"");
    EXPECT_EQ(MacroGet(3, &name, texts), 0);

    // Saved and read again: the same list, in the written layout.
    ASSERT_EQ(MacrosSave(), 1);
    const std::string saved = Read();
    // 8 + 5 + 5 + 4 = 22 characters: the name has lost its three leading blanks, while each text
    // is written with two.
    EXPECT_EQ(saved.substr(0, 22), "Macro 0\n  t1\n  t2\n  t3");
    MacrosReload();
    EXPECT_EQ(MacroCount(), 3);
    EXPECT_EQ(MacrosText(), saved);
}

TEST_F(JointMacrosTest, JunkFarBeyondAnyRealSizeIsRefusedByName) {
    const std::string junk(9 << 20, 'x');
    Write(junk);
    ed::session().clearTranscript();
    // Attaching still succeeds when the file is refused; the list is just empty.
    ASSERT_EQ(MacrosAttach(L"C:\\lib\\JOINT.KMD"), 1);
    EXPECT_NE(transcript().find(L"\nError: <macro file C:\\lib\\JOINT.MAC too large, not read>!"),
              std::wstring::npos)
        << transcript().substr(0, 200);
    EXPECT_EQ(MacroCount(), 0);
    EXPECT_EQ(MacrosSave(), 0) << "the refused file is not overwritten";
    EXPECT_EQ(Read().size(), junk.size());
}

TEST_F(JointMacrosTest, ListOperations) {
    EXPECT_EQ(MacrosAttach(L"C:\\x"), 0);
    EXPECT_EQ(MacroCreate(L"a", nullptr), 0);
    ASSERT_EQ(MacrosAttach(L"C:\\lib\\NEW.KMD"), 1);
    // Empty list: deleting and renaming change nothing.
    EXPECT_EQ(MacroDelete(0), 0);
    EXPECT_EQ(MacroRename(0, L"x"), 0);
    EXPECT_EQ(MacroCount(), 0);

    // The null in the middle leaves a gap between two texts.
    const wchar_t* texts[kMacroTexts] = {L"Screw", nullptr, L"Disk"};
    ASSERT_EQ(MacroCreate(L"first", texts), 1);
    ASSERT_EQ(MacroCreate(L"second", texts), 1);
    ASSERT_EQ(MacroCreate(L"third", texts), 1);
    // New macros go to the front, so "first" is now at position 2 and is the one renamed next.
    EXPECT_EQ(Name(0), L"third");
    EXPECT_EQ(MacroRename(2, L"renamed"), 1);
    EXPECT_EQ(MacroDelete(5), 0);
    // A negative position deletes the front macro, here "third", whereas 5, beyond the end, was
    // refused.
    EXPECT_EQ(MacroDelete(-3), 1);
    EXPECT_EQ(Name(0), L"second");
    EXPECT_EQ(Name(1), L"renamed");
    // An entry name too long for one read is cut so that the file keeps its groups.
    const std::wstring longName(800, L'n');
    const wchar_t* longTexts[kMacroTexts] = {longName.c_str()};
    ASSERT_EQ(MacroCreate(longName.c_str(), longTexts), 1);
    ASSERT_EQ(MacrosSave(), 1);
    MacrosReload();
    // Had either 800-character line spilled into a second one, the groups of ten would have
    // shifted and the names below would be wrong.
    ASSERT_EQ(MacroCount(), 3);
    EXPECT_EQ(Name(0), std::wstring(548, L'n'));
    EXPECT_EQ(Name(1), L"second");
    EXPECT_EQ(Name(2), L"renamed");
}

TEST_F(JointMacrosTest, DialogKeepsOnlyWhatOkSaved) {
    Write("Kept\n  S\n");
    ASSERT_EQ(MacrosAttach(L"C:\\lib\\JOINT.KMD"), 1);
    const wchar_t* texts[kMacroTexts] = {L"Screw M10"};
    // A macro made and the dialog cancelled: file and list as they were.
    ASSERT_EQ(MacroCreate(L"<NoName>", texts), 1);
    // Input is queued before the call because the dialog takes its actions from there while it
    // runs.
    m_input.push(L"press cancel");
    EXPECT_EQ(MacroDialog(), -1);
    EXPECT_EQ(MacroCount(), 1);
    // Still two lines: a save would have filled the group up to ten.
    EXPECT_EQ(Read(), "Kept\n  S\n");

    // Renamed, the second erased, saved with OK: the current macro's position.
    ASSERT_EQ(MacroCreate(L"<NoName>", texts), 1);
    // The new macro is at position 0 and gets the name; position 1 is "Kept", which is erased.
    m_input.push(L"set naming Short").push(L"press setname").push(L"select macrolist 1").push(L"press erase");
    m_input.push(L"press ok");
    EXPECT_EQ(MacroDialog(), 0);
    EXPECT_EQ(Read(), "Short\n  Screw M10\n  \n  \n  \n  \n  \n  \n  \n  \n");
    EXPECT_EQ(Name(0), L"Short");
}

} // namespace
