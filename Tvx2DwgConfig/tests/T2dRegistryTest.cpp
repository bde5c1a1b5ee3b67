/*
 * Checks how CTVX2DWG moves a conversion record between memory and the registry tree. Most tests
 * first write the default tree, change single values or the record, then run ReadAll or WriteAll
 * and inspect the record, the raw values and the collected messages. They cover the rules for odd
 * values, a full round trip and a write that fails halfway. The rest deal with font set names,
 * message texts and the program run as a separate process.
 */
#include "tvx2dwgconfig/ConversionSettings.h"
#include "tvx2dwgconfig/TVX2DWG.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "T2dTestRoot.h"
#include "win/WinFile.h"
#include "win/RegistryStore.h"
#include "win/FileBytes.h"
#include "win/WinPath.h"

using T2dRegistry = T2dTestRoot;

namespace {

// The length is given because a plain literal would end at its first null byte and leave one byte
// instead of four.
const std::string kDword1("\x01\x00\x00\x00", 4);
const std::string kDword0("\x00\x00\x00\x00", 4);

// Values that the tree lacks keep what Clear() gave them, so several expectations below really
// test cleared values. ReadAll must return 1 even when there is no tree at all.
CConversionSettings ReadTree(const MessageSink& sink = {}) {
    CConversionSettings record;
    record.Clear();
    EXPECT_EQ(CTVX2DWG(sink).ReadAll(&record), 1);
    return record;
}

std::vector<std::string> SetNames(const CConversionSettings& r) {
    std::vector<std::string> names;
    for (const FontSet& s : r.FontSets())
        names.push_back(s.Name());
    return names;
}

} // namespace

TEST_F(T2dRegistry, DefaultTreeReadsIntoTheWholeRecord) {
    convtree::WriteConversionDefaults(convtree::kRootW, convtree::DefaultsWriter::Configurator);
    const CConversionSettings r = ReadTree(Collect());

    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(r.Pen.size(), 8u);
    EXPECT_EQ(r.LineWeight.size(), 8u);
    EXPECT_EQ(r.Fill.size(), 9u);
    EXPECT_EQ(r.Pen[1], (SettingPair{"2", "5"}));
    ASSERT_EQ(r.Linestyle.size(), 34u);
    EXPECT_EQ(r.Linestyle[0], (LinestyleEntry{"3", "CV_FREIHAND", "corvane.lin"}));
    // The linetype text may itself contain a "|"; it must not be taken for the end of the
    // linetype.
    EXPECT_EQ(r.Linestyle[2], (LinestyleEntry{"5", "N5|2", "cvmline.mln"}));
    // Later tests rely on this order when they remove "mass" by its position 2.
    EXPECT_EQ(SetNames(r), (std::vector<std::string>{"DIN1", "ISO3098-1", "mass", "std"}));
    // Style and font file are not counted as entries: "mass" has 7 entries but 9 values in its
    // key.
    const int entries[] = {9, 13, 7, 2};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(r.FontSets()[i].EntryCount(), entries[i]) << i;
    const FontSet* din = r.FindFontSet("DIN1");
    ASSERT_NE(din, nullptr);
    EXPECT_EQ(din->style, "DIN1");
    EXPECT_EQ(din->fontFile, "isoct.shx");
    EXPECT_EQ(din->entries[1], (CharReplacement{"[", "\xC4"}));
    EXPECT_EQ(r.FindFontSet("mass")->style, "STANDARD");
    EXPECT_EQ(r.Template, "corvane2006.dwt");
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(r.Arrows[i], convtree::DefaultArrows()[i]) << i;
    EXPECT_EQ(r.Absatz, 1);
    EXPECT_FLOAT_EQ(r.Absatzfaktor, 0.9f);
    EXPECT_FLOAT_EQ(r.Einzeilenfaktor, 0.88f);
    EXPECT_FLOAT_EQ(r.Zeilenabstandsfaktor, 1.0f);
    EXPECT_EQ(r.Interaktiv, 1);
    EXPECT_EQ(r.Color, 1);
    EXPECT_FLOAT_EQ(r.Abstand, 10.0f);
    EXPECT_EQ(r.Info, 1);
    EXPECT_TRUE(r.Stil.empty());
    EXPECT_TRUE(r.Layer2Layer.empty());
}

TEST_F(T2dRegistry, ReaderFollowsTheStorageRules) {
    convtree::WriteConversionDefaults(convtree::kRootW, convtree::DefaultsWriter::Configurator);
    Set("Color\\Pen", "9", REG_DWORD, kDword1);            // not text: skipped
    Set("Color\\Pen", "2", REG_SZ, std::string("3\0", 2)); // stored with its terminator
    // The stored 7 is expected to be read as 2.
    Set("Text", "Absatz", REG_DWORD, std::string("\x07\x00\x00\x00", 4));
    // Without a separator the whole text becomes the linetype and the file stays empty. The entry
    // is kept, and one LinestyleSeparator message is reported.
    Set("Linestyle", "40", REG_SZ, "only.lin");
    Set("Layer", "Zweiter", REG_SZ, "x");                // only the first value of "Layer" counts
    Set("Dimension\\Arrows", "07", REG_SZ, "_Closed07"); // read by its leading digits: arrow 7
    // A name without digits must not count as arrow 0, which has to stay "_Open". The 16 on the
    // next line is just past the last index, 15.
    Set("Dimension\\Arrows", "x", REG_SZ, "_Bad");
    Set("Dimension\\Arrows", "16", REG_SZ, "_Bad");
    Set("Dimension\\Arrows", "3", REG_DWORD, kDword1); // replaces "_Open90" by a number: ignored
    // Only the low byte is used: 300 is 0x12C, so TolDezimal becomes 0x2C = 44. By the same rule
    // the 256 stored in "Interaktiv" below reads as 0.
    Set("Dimension", "TolDezimal", REG_DWORD, std::string("\x2C\x01\x00\x00", 4)); // 300
    Set("Group", "Interaktiv", REG_DWORD, std::string("\x00\x01\x00\x00", 4));     // low byte 0
    HKEY group = Open("Group");
    // With "Abstand" gone and "abstand" not matching, the 10.0 expected below comes from the
    // cleared record and not from the tree.
    ASSERT_EQ(RegDeleteValueA(group, "Abstand"), ERROR_SUCCESS);
    RegCloseKey(group);
    Set("Group", "abstand", REG_SZ, "99"); // names compare exactly
    // The leading blank and the trailing letters are ignored, leaving 12.5.
    Set("Group", "Winkel", REG_SZ, " 12.5grad");

    const CConversionSettings r = ReadTree(Collect());
    EXPECT_EQ(r.Pen.size(), 8u);
    EXPECT_EQ(r.Pen[1].value, "3");
    EXPECT_EQ(r.Absatz, 2);
    ASSERT_EQ(r.Linestyle.size(), 35u);
    EXPECT_EQ(r.Linestyle.back(), (LinestyleEntry{"40", "only.lin", ""}));
    EXPECT_EQ(m_messages, (std::vector<RegistryMessage>{RegistryMessage::LinestyleSeparator}));
    EXPECT_EQ(r.Info, 1);
    EXPECT_EQ(r.Arrows[0], "_Open");
    // The cleared value, because the number that replaced "_Open90" is not text.
    EXPECT_EQ(r.Arrows[3], ".");
    EXPECT_EQ(r.Arrows[7], "_Closed07"); // after "7" in the key, so it wins
    EXPECT_EQ(r.TolDezimal, 44);
    EXPECT_EQ(r.Interaktiv, 0);
    EXPECT_FLOAT_EQ(r.Abstand, 10.0f);
    EXPECT_FLOAT_EQ(r.Winkel, 12.5f);

    // "Layer" whose first value is not "Info": the flag keeps what the record held.
    HKEY layer = Open("Layer");
    // Deleting "Info" and setting it again moves it behind "Zweiter", which is now the first value
    // of the key.
    ASSERT_EQ(RegDeleteValueA(layer, "Info"), ERROR_SUCCESS);
    RegCloseKey(layer);
    Set("Layer", "Info", REG_DWORD, kDword1);
    EXPECT_EQ(ReadTree().Info, 0); // the initial record's 0: "Info" is no longer the first value
}

TEST_F(T2dRegistry, MissingTreeLeavesTheClearedRecord) {
    const CConversionSettings r = ReadTree(Collect());
    CConversionSettings cleared;
    cleared.Clear();
    EXPECT_EQ(r, cleared);
    EXPECT_TRUE(m_messages.empty());
    CConversionSettings* none = nullptr;
    // A null record is refused with 0, while a missing tree still counts as a successful read.
    EXPECT_EQ(CTVX2DWG().ReadAll(none), 0);
    EXPECT_EQ(CTVX2DWG().WriteAll(none), 0);
}

TEST_F(T2dRegistry, WriteAllThenReadAllRoundTrips) {
    convtree::WriteConversionDefaults(convtree::kRootW, convtree::DefaultsWriter::Configurator);
    Set("Group", "Fremd", REG_SZ, "stale"); // not part of the record: goes
    Set("Dimension", "Stil", REG_SZ, "old");
    CConversionSettings r = ReadTree();

    r.Pen[1].value = "3";
    r.Pen.push_back({"9", "12"});
    std::reverse(r.Fill.begin(), r.Fill.end()); // the tree takes the record's order
    r.Fill.pop_back();
    // A layer pair with an empty text is not written, so "2" is missing when the tree is read
    // back. The single pair in Pen2Layer goes the same way and leaves that list empty.
    r.Layer2Layer = {{"1", "Kontur"}, {"2", ""}, {"3", "Mitte"}};
    r.Pen2Layer = {{"4", ""}};
    r.Linestyle.erase(r.Linestyle.begin() + 5);
    r.Linestyle.push_back({"36", "N36", "cvmline.mln"});
    // An empty Stil must remove the "old" set above, or the stale text would be read back.
    r.Stil.clear();
    r.Typ = "ANSI31";
    r.Abstand = 2.5f;
    // This float is stored as text with limited digits, so it returns as 0.3333333 and the
    // expected record is adjusted for that.
    r.Winkel = 1.0f / 3.0f;
    r.TolDezimal = 3;
    // Unlike an empty layer pair, an empty arrow must survive the round trip.
    r.Arrows[8] = "";
    r.Absatz = 0;
    r.Zeilenabstandsfaktor = 1.25f;
    r.Template = "eigene.dwt";
    r.RemoveFontSet(2); // "mass"
    FontSet* xyz = r.AddFontSet("XYZ");
    ASSERT_NE(xyz, nullptr);
    xyz->style = "XYZ";
    xyz->fontFile = "isoct.shx";
    // The empty replacement for "#" is a real entry and has to be written.
    xyz->entries = {{"@", "%%c"}, {"#", ""}};
    r.FindFontSet("std")->entries.erase(r.FindFontSet("std")->entries.begin());

    ASSERT_EQ(CTVX2DWG(Collect()).WriteAll(&r), 1);
    EXPECT_TRUE(m_messages.empty());

    // Starts from what was written and changes just the three fields that the registry cannot
    // return as they were.
    CConversionSettings expected = r;
    expected.Layer2Layer = {{"1", "Kontur"}, {"3", "Mitte"}};
    expected.Pen2Layer.clear();
    expected.Winkel = 0.3333333f;
    const CConversionSettings back = ReadTree();
    EXPECT_EQ(back.Pen, expected.Pen);
    EXPECT_EQ(back.Fill, expected.Fill);
    EXPECT_EQ(back.Linestyle, expected.Linestyle);
    EXPECT_EQ(back.FontSets(), expected.FontSets());
    EXPECT_EQ(back, expected);

    EXPECT_FALSE(Exists("Text\\mass"));
    EXPECT_TRUE(Names("Layer\\Pen2Layer").empty());
    EXPECT_EQ(Data("Group", "Fremd"), "<missing>");
    EXPECT_EQ(Data("Dimension", "Stil"), "<missing>");
    EXPECT_EQ(Data("Group", "Abstand"), "2.5");
    EXPECT_EQ(Data("Dimension", "TolDezimal"), std::string("\x03\x00\x00\x00", 4));
    for (const char* key : {"", "Group", "Color\\Pen", "Linestyle", "Text\\XYZ", "Layer\\Layer2Layer"})
        EXPECT_TRUE(TextsEndInOneNull(key)) << key;
    // Font-set values in writing order: replacements, then style and font file.
    EXPECT_EQ(Names("Text\\XYZ"), (std::vector<std::string>{"@", "#", "AutoCADStil", "FontDat"}));
    HKEY created = Open("Text\\XYZ");
    EXPECT_EQ(win::RegistryKeySecurity(created), L"DACL, inherit");
    RegCloseKey(created);

    // Writing the same record again changes nothing.
    const std::string hive = [] {
        std::string bytes;
        win::ReadFileBytes(win::RegistryHiveFile(HKEY_LOCAL_MACHINE), bytes);
        return bytes;
    }();
    ASSERT_EQ(CTVX2DWG().WriteAll(&back), 1);
    std::string again;
    win::ReadFileBytes(win::RegistryHiveFile(HKEY_LOCAL_MACHINE), again);
    EXPECT_EQ(again, hive);
}

TEST_F(T2dRegistry, FailureMidwayLeavesTheOldTreeIntact) {
    convtree::WriteConversionDefaults(convtree::kRootW, convtree::DefaultsWriter::Configurator);
    const CConversionSettings old = ReadTree();

    // A replacement whose character the registry cannot take as a value name:
    // the text section fails after colours, dimension, group, layers and
    // linestyles were written.
    CConversionSettings r = old;
    // Drops pen "8". Its absence from the tree afterwards proves that the colour section was
    // written before the failure.
    r.Pen.pop_back();
    r.RemoveFontSet(2); // "mass"
    FontSet* stdSet = r.FindFontSet("std");
    stdSet->entries = {{"\n", "x"}};
    ASSERT_EQ(CTVX2DWG(Collect()).WriteAll(&r), 0);
    EXPECT_EQ(m_messages, (std::vector<RegistryMessage>{RegistryMessage::WriteValueFailed}));
    // "mass" is gone from the record but must stay in the tree, and "std" keeps its old values:
    // the failed text section changes nothing. Sections finished earlier are not rolled back.
    EXPECT_TRUE(Exists("Text\\mass"));
    EXPECT_EQ(Values("Text\\mass").size(), 9u);
    EXPECT_EQ(Names("Text\\std"), (std::vector<std::string>{"AutoCADStil", "FontDat", "%", "\x7F"}));
    EXPECT_EQ(Data("Color\\Pen", "8"), "<missing>"); // sections before the failure are complete
    EXPECT_EQ(Data("", "Template"), "corvane2006.dwt");

    // A hive that cannot be written at the first value: that key keeps all it had.
    r = old;
    r.Pen = {{"1", "7"}};
    const std::vector<Value> pens = Values("Color\\Pen");
    // Seven and not eight, because the failed write above had already removed pen "8".
    ASSERT_EQ(pens.size(), 7u);
    win::FailNextAtomicWriteForTests(0);
    EXPECT_EQ(CTVX2DWG().WriteAll(&r), 0);
    const std::vector<Value> after = Values("Color\\Pen");
    // The loop below indexes both lists, so their sizes must match first.
    ASSERT_EQ(after.size(), pens.size());
    for (std::size_t i = 0; i < pens.size(); ++i)
        EXPECT_EQ(after[i].data, pens[i].data) << pens[i].name;
    EXPECT_EQ(ReadTree().FontSets().size(), 4u);
}

TEST_F(T2dRegistry, FontSetNamesMustBeOneKeyName) {
    CConversionSettings r;
    for (const char* bad : {"a\\b", "\\", "", "tab\tname"}) {
        EXPECT_EQ(r.AddFontSet(bad), nullptr) << bad;
    }
    // A registry key name can have at most 255 characters, so 256 is the first length to be
    // refused.
    EXPECT_EQ(r.AddFontSet(std::string(256, 'n')), nullptr);
    ASSERT_NE(r.AddFontSet("DIN1"), nullptr);
    // Renaming follows the same rule as adding. The backslash would make the name a path of two
    // keys.
    EXPECT_FALSE(r.RenameFontSet(0, "Text\\DIN1"));
    EXPECT_TRUE(r.RenameFontSet(0, "DIN 2"));
    EXPECT_EQ(r.FontSets()[0].Name(), "DIN 2");
    EXPECT_EQ(r.FontSetCount(), 1);
}

TEST(T2dMessages, TextsOfTheMessageBoxes) {
    // The code 87 appears in this text but the name "x" does not; the next message shows its path
    // and no code. Which arguments are used depends on the kind of message.
    const ConfigMessage create = MakeRegistryMessage(RegistryMessage::CreateKeyFailed, L"x", 87);
    EXPECT_EQ(create.text, L"Error: Unable to open key, RegOpenKeyEx = 87, Line = 293");
    EXPECT_EQ(create.caption, L"Registry Error");
    const ConfigMessage read = MakeRegistryMessage(RegistryMessage::NoReadAccess, L"Software\\K");
    EXPECT_EQ(read.text,
              L"Keine Leseberechtigung vorhanden für: Software\\K\nBitte beenden Sie den Konfigurator");
    const ConfigMessage text = MakeRegistryMessage(RegistryMessage::UpdateTextOpen);
    EXPECT_EQ(text.icon, MessageIcon::None);
    EXPECT_TRUE(text.caption.empty());
    EXPECT_EQ(MakeRegistryMessage(RegistryMessage::ValueBuffer).text,
              L"Nicht genügend Platz in den Variablen 'ValueName'\nund 'ValueData'");
}

TEST_F(T2dRegistry, ProgramWritesTheDefaultsAtEveryStart) {
    const std::string program = (win::ExecutableFolder() / "Tvx2DwgConfig").string();
    // The single quotes keep paths with blanks together in the shell; they work only while the
    // paths contain no single quote themselves.
    const std::string command = "'" + program + "' --root '" + m_root.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The program ran as its own process, so this process has to take in the registry again before
    // looking at the result.
    win::RegistryReload();
    EXPECT_EQ(Data("", "Template"), "corvane2006.dwt");
    EXPECT_EQ(Names("Linestyle").size(), 34u);

    Set("Color\\Pen", "2", REG_SZ, "3");
    ASSERT_EQ(std::system(command.c_str()), 0);
    win::RegistryReload();
    // A second start must keep the changed pen: the program does not overwrite a value that is
    // already there.
    EXPECT_EQ(Data("Color\\Pen", "2"), "3");
    // An unknown option must end the program with an error status. Its error output is discarded
    // to keep the test log readable.
    EXPECT_NE(std::system((command + " --bogus 2>/dev/null").c_str()), 0);
}
