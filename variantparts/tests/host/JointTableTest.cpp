// The joint component table: the reader's reports (on standard output and on
// the command line), field text rules, case lists, availability after
// selections and the change check of the dialog's lists.
#include <string>
#include <vector>

#include "KmdHostFixture.h"
#include "kmdhost/JointTable.h"

namespace {

class JointTableTest : public EdTest {
protected:
    void TearDown() override {
        JointTableFree();
        EdTest::TearDown();
    }
    // Loads the bytes; the standard output of the load in `out`.
    int Load(const std::string& bytes, std::string* out = nullptr) {
        testing::internal::CaptureStdout();
        const int ok = JointTableLoadBytes(bytes, L"C:\\lib\\JOINT.KML");
        const std::string printed = testing::internal::GetCapturedStdout();
        if (out) *out = printed;
        return ok;
    }
    static std::vector<std::wstring> Names(int component) {
        std::vector<std::wstring> names;
        for (const wchar_t* n = JointTableEntryName(component, 1); n; n = JointTableEntryName(component, 0))
            names.emplace_back(n);
        return names;
    }
};

// An entry line: tag, name, variant, rotation and the nine case fields.
std::string TableLine(const std::string& tag, const std::string& name, const std::string& variant,
                      const std::vector<std::string>& cases = {}, const std::string& rotation = "0") {
    std::string line = "[" + tag + "] [" + name + "] [" + variant + "] [" + rotation + "]";
    for (std::size_t k = 0; k < 9; ++k)
        line += " [" + (k < cases.size() ? cases[k] : std::string()) + "]";
    return line + "\n";
}

TEST_F(JointTableTest, RejectedLinesAreReportedWithTheirLineAndTheFile) {
    const std::string twelve = "[a] [b] [c] [0] [] [] [] [] [] [] [] []\n";
    struct Case {
        std::string bytes;
        std::string report;
    } cases[] = {
        {"\\1\n\\10\n", "Error in line 2: <field id greater 9>!"},
        {"\\0\n", "Error in line 1: <field id lower zero>!"},
        {"\\\n", "Error in line 1: <field id lower zero>!"},
        {"\\-3\n", "Error in line 1: <field id lower zero>!"},
        {twelve, "Error in line 1: <missing one cases field, searched for 9 ones>!"},
        {TableLine("S", "n", "v") + "\n", "Error in line 2: <no tag field found, missing <[]>>!"},
        {"[S] [name\n", "Error in line 1: <no name field found, missing <[]>>!"},
        {"[S] [n] [v\n", "Error in line 1: <no variant field found, missing <[]>>!"},
        {"[S] [n] [v] [0\n", "Error in line 1: <no rotation field found, missing <[]>>!"},
        {"just text\n", "Error in line 1: <no tag field found, missing <[]>>!"},
        // A case naming a tag that only the screw list holds, in the nut's field.
        {TableLine("S1", "screw", "V") + "\\2\n" +
             TableLine("D1", "disk", "V", {"", "", "", "", "", "", "", "S1"}),
         "Error in list 2, line 1, case 8: <case <S1> not found!>!"},
    };
    for (const Case& c : cases) {
        ed::session().clearTranscript();
        std::string out;
        EXPECT_EQ(Load(c.bytes, &out), 0) << c.report;
        const std::string expected =
            "\nError: " + c.report + "\nError: \n<corrupted data found in C:\\lib\\JOINT.KML>!";
        EXPECT_EQ(out, expected);
        // The same texts on the command line, where the user sees them.
        EXPECT_NE(transcript().find(std::wstring(expected.begin(), expected.end())), std::wstring::npos)
            << c.report;
        EXPECT_EQ(JointTableAvailableCount(0), 0);
    }
}

TEST_F(JointTableTest, AMissingFileIsReportedWithItsPath) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(JointTableLoad(L"C:\\nowhere\\NONE.KML"), 0);
    EXPECT_EQ(JointTableLoad(nullptr), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nError: \n<failed to open C:\\nowhere\\NONE.KML for reading>!"
              "\nError: \n<failed to open <empty string> for reading>!");
}

TEST_F(JointTableTest, FieldTextsAndCaseLists) {
    // Field lines only: nine empty lists.
    EXPECT_EQ(Load("\\1\n\\2\n\\9\n\\ 3\n"), 1);
    for (int c = 0; c < kJointComponents; ++c)
        EXPECT_EQ(JointTableAvailableCount(c), 0);

    const std::string bytes =
        TableLine("S1", "  Screw a[b]c  ", "HEX", {}, " 90 ") + TableLine("S2", "Screw 2", "CYL") +
        TableLine("S3", "", "CYL") + "xx [S4] [Gr/oe/sse /SS /x] [] [] [] [] [] [] [] [] [] [] []\n" +
        "\\2\n" + TableLine("D1", "Disk 1", "D", {" S1 | S2 "}) + TableLine("D2", "Disk 2", "D", {"S3||S1"}) +
        TableLine("D3", "Disk 3", "D", {"|S1"});
    ASSERT_EQ(Load(bytes), 1);
    EXPECT_EQ(Names(0),
              (std::vector<std::wstring>{L"Screw a[b]c", L"Screw 2", L"  ", L"Gr\u201D\u00E1e \u00E1 /x"}));
    EXPECT_DOUBLE_EQ(JointTableRotationAt(0, 0), 90.0);
    EXPECT_DOUBLE_EQ(JointTableRotationAt(0, 3), 0.0);
    EXPECT_EQ(JointTableNameAt(0, 2), nullptr);
    EXPECT_STREQ(JointTableVariantAt(0, 1), L"CYL");
    EXPECT_EQ(JointTableVariantAt(0, 9), nullptr);

    // [ S1 | S2 ] names both screws; of S3||S1 only S3 counts; |S1 sets no condition.
    const std::vector<std::pair<int, std::vector<std::wstring>>> disksFor = {
        {0, {L"Disk 1", L"Disk 3"}}, {1, {L"Disk 1", L"Disk 3"}}, {2, {L"Disk 2", L"Disk 3"}}};
    for (const auto& [screw, disks] : disksFor) {
        JointTableSelect(0, screw);
        EXPECT_EQ(Names(1), disks) << screw;
    }
    // A screw without a variant text restricts nothing.
    JointTableSelect(0, 3);
    EXPECT_EQ(JointTableAvailableCount(1), 3);
}

TEST_F(JointTableTest, SelectionsFilterTheOtherListsOnly) {
    const std::string bytes =
        TableLine("S1", "S1", "V") + TableLine("S2", "S2", "V") + TableLine("S2", "S2 again", "V") + "\\2\n" +
        TableLine("D1", "D1", "V", {"S1"}) + TableLine("D2", "D2", "V", {"S2"}) +
        TableLine("D3", "D3", "V", {"S1"}) + "\\1\n" + TableLine("S4", "S4", "V", {"", "D2"});
    ASSERT_EQ(Load(bytes), 1);
    EXPECT_EQ(JointTableAvailableCount(0), 4);
    // The third disk selected, then the second screw: the disk is gone from the list.
    JointTableSelect(1, 2);
    EXPECT_EQ(JointTableSelectedPosition(1), 2);
    EXPECT_EQ(Names(0), (std::vector<std::wstring>{L"S1", L"S2", L"S2 again"}));
    JointTableSelect(1, -1);
    JointTableSelect(0, 1);
    EXPECT_EQ(Names(1), (std::vector<std::wstring>{L"D2"}));
    EXPECT_EQ(JointTableSelectedPosition(1), 0);
    // The selected entry is known again once it is available: its flag comes back.
    JointTableSelect(0, 0);
    EXPECT_EQ(JointTableSelectedPosition(1), 1);
    // A screw sharing its tag with an earlier entry never satisfies a case.
    JointTableSelect(0, 2);
    EXPECT_TRUE(Names(1).empty());
    // Selecting beyond the list leaves the flag cleared and restricts nothing.
    JointTableSelect(0, 7);
    EXPECT_EQ(JointTableAvailableCount(1), 3);
    EXPECT_EQ(JointTableNameAt(1, 3), nullptr);
}

TEST_F(JointTableTest, ListChangedSeesSelectionThenSequence) {
    const std::string bytes = TableLine("S1", "S1", "V") + TableLine("S2", "S2", "V") + "\\2\n" +
                              TableLine("D1", "D1", "V", {"S1"}) + TableLine("D2", "D2", "V");
    ASSERT_EQ(Load(bytes), 1);
    // First calls: nothing seen yet.
    EXPECT_EQ(JointTableListChanged(1), 0);
    EXPECT_EQ(JointTableListChanged(1), 0);
    EXPECT_EQ(JointTableListChanged(1), 1);
    // Another component's selection changes this list's entries.
    JointTableSelect(0, 1);
    EXPECT_EQ(JointTableListChanged(1), 0);
    EXPECT_EQ(JointTableListChanged(1), 1);
    // Its own selection: first the selection, then nothing else changed.
    JointTableSelect(1, 0);
    EXPECT_EQ(JointTableListChanged(1), 0);
    EXPECT_EQ(JointTableListChanged(1), 1);
}

} // namespace
