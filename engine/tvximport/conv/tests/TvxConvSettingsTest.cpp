// The conversion settings: the built-in answers without a tree, the default
// tree the engine writes, the reader's rules and the character maps.
#include <gtest/gtest.h>

#include <string>

#include "CTVX2DWGSettings.h"
#include "common/ConversionTree.h"
#include "ConvFixture.h"
#include "engine/tvxconv/TvxConvSettings.h"
#include "testsupport/ResetHooks.h"
#include "testsupport/TempRoot.h"
#include "win/Registry.h"
#include "win/RegistryStore.h"

namespace {

// The settings are one object for the whole process. The last test expects none to exist when it
// begins, so an instance left by an earlier test has to be dropped between tests.
const cvtest::Reset kSettings([] { TvxConvSettings::ResetForTests(); });

using convtest::CreateKey;
using convtest::SetDword;
using convtest::SetText;

const std::wstring kRoot(convtree::kRootW);

void DeleteValue(const std::wstring& sub, const std::wstring& name) {
    HKEY key = CreateKey(sub);
    RegDeleteValueW(key, name.c_str());
    RegCloseKey(key);
}

// Deletes a key with everything below it.
LONG DeleteTree(const std::wstring& path) {
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS, &key);
    // A key that cannot be opened ends the call with its error code, which lets the tests assert
    // that the tree was really there.
    if (rc != ERROR_SUCCESS) return rc;
    for (;;) {
        wchar_t name[256];
        // RegEnumKeyExW overwrites the length with that of the name found, so it is set afresh in
        // each pass. Key names have at most 255 characters, which leaves room for the null.
        DWORD length = 256;
        // The index stays 0 because each deleted subkey moves the next one to the front; counting
        // up would skip keys.
        if (RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        // Without this exit a subkey that cannot be deleted would be found at index 0 again and
        // again.
        if (DeleteTree(path + L"\\" + name) != ERROR_SUCCESS) break;
    }
    RegCloseKey(key);
    // RegDeleteKeyW refuses a key that still has subkeys, so the children go first, and a failure
    // below shows up in this result too.
    return RegDeleteKeyW(HKEY_LOCAL_MACHINE, path.c_str());
}

std::wstring Text(const wchar_t* text) {
    return text ? std::wstring(text) : std::wstring(L"<null>");
}

class TvxSettingsTest : public cvtest::RootTest {};

TEST_F(TvxSettingsTest, WithoutTreeTheBuiltInAnswersHold) {
    TvxConvSettings settings;
    // The constructor wrote the defaults; take the tree away again.
    ASSERT_EQ(DeleteTree(kRoot.c_str()), ERROR_SUCCESS);
    EXPECT_EQ(settings.GetTemplate(), nullptr);
    // Before the first load the tables are empty.
    EXPECT_EQ(settings.GetPenColor(5), 0);
    // The expected value is a float widened to double; the double 0.9 is a slightly different
    // number and would fail the exact comparison.
    EXPECT_DOUBLE_EQ(settings.GetParagraphFactor(), 0.9f);
    // The load reports failure yet still fills the tables: pen 5 answered 0 before it and answers
    // its own number, 5, after it.
    EXPECT_EQ(settings.Load(), 0);
    EXPECT_EQ(settings.IsLoaded(), 0);
    EXPECT_EQ(settings.GetPenColor(5), 5);
    EXPECT_EQ(settings.GetFillColor(9), 9);
    // -3 is the host's line weight "by default", -2 is "by block", and positive values are
    // hundredths of a millimetre.
    EXPECT_EQ(settings.GetPenLineWeight(5), -3);
    EXPECT_EQ(settings.GetLayerInfo(), 1);
    EXPECT_EQ(settings.GetTextMode(), 1);
    EXPECT_EQ(settings.GetHatchInteractive(), 1);
    EXPECT_EQ(settings.GetHatchColor(), 1);
    EXPECT_DOUBLE_EQ(settings.GetHatchSpacing(), 10.0);
    EXPECT_DOUBLE_EQ(settings.GetSingleLineFactor(), 0.88f);
    EXPECT_EQ(Text(settings.GetTemplate()), L"corvane2007.dwt");
    EXPECT_EQ(settings.GetArrow(2), nullptr);
    // With no character maps loaded the text comes back unchanged; the default tree turns the same
    // brackets into umlauts.
    EXPECT_EQ(settings.MapText(L"[50]", L"DIN1", L"std"), L"[50]");
}

TEST_F(TvxSettingsTest, DefaultTreeAnswers) {
    TvxConvSettings& settings = TvxConvSettings::Instance();
    EXPECT_EQ(settings.Load(), 1);
    EXPECT_EQ(settings.GetPenColor(2), 5);
    EXPECT_EQ(settings.GetFillColor(0), 9);
    EXPECT_EQ(settings.GetPenLineWeight(1), 25);
    EXPECT_EQ(settings.GetPenLineWeight(5), -3);
    EXPECT_EQ(Text(settings.GetArrow(2)), L"_Open30");
    // The arrow table ends before 16, and an index beyond it answers null.
    EXPECT_EQ(settings.GetArrow(16), nullptr);
    EXPECT_EQ(Text(settings.GetLinestyleFile(3)), L"corvane.lin");
    EXPECT_EQ(Text(settings.GetLinestyleName(3)), L"CV_FREIHAND");
    EXPECT_EQ(Text(settings.GetLinestyleName(5)), L"N5|2");
    EXPECT_EQ(Text(settings.GetLinestyleFile(10)), L"cvmline.mln");
    EXPECT_EQ(settings.GetLinestyleName(36), nullptr);
    EXPECT_EQ(Text(settings.GetTemplate()), L"corvane2007.dwt");
    EXPECT_EQ(Text(settings.GetTextStyle(L"mass")), L"STANDARD");
    EXPECT_EQ(Text(settings.GetFontFile(L"mass")), L"isocp.shx");
    EXPECT_EQ(settings.GetTextMode(), 1);
    EXPECT_NEAR(settings.GetParagraphFactor(), 0.9, 1e-6);
    EXPECT_NEAR(settings.GetSingleLineFactor(), 0.88, 1e-6);
    EXPECT_EQ(settings.GetGroupMode(), 0);
    EXPECT_EQ(settings.GetHatchPattern(), nullptr);
}

TEST_F(TvxSettingsTest, MapTextByFontSetAndFallback) {
    TvxConvSettings& settings = TvxConvSettings::Instance();
    settings.Load();
    EXPECT_EQ(settings.MapText(L"[50]", L"DIN1", L"std"), L"\u00C450\u00DC");
    // Only the "{" is replaced, by a piece of formatted text that switches the font for one
    // letter; its own braces and the digits after it are left as they are.
    EXPECT_EQ(settings.MapText(L"{10", L"ISO3098-1", L"std"), L"{\\Fcvdim;O} 10");
    // No set of that name: the fallback's map; replacements are not mapped again.
    EXPECT_EQ(settings.MapText(L"a%[\x7F", L"nosuchset", L"std"), L"a%%%[?");
    // With neither a font set nor a fallback there is no map to apply.
    EXPECT_EQ(settings.MapText(L"[x]", nullptr, nullptr), L"[x]");
    // Names are compared with their case.
    EXPECT_EQ(settings.MapText(L"[", L"din1", L"nothing"), L"[");
}

TEST_F(TvxSettingsTest, ReaderRules) {
    // Creating the instance writes the default tree first, so the values set below change a
    // complete tree.
    TvxConvSettings::Instance();
    SetText(L"Color\\LineWeight", L"6", L"ByLwDefault");
    SetText(L"Color\\LineWeight", L"7", L"bylayer");
    SetText(L"Color\\LineWeight", L"8", L"ByBlock");
    SetText(L"Dimension\\Arrows", L"16", L"_Big");
    SetText(L"Dimension\\Arrows", L"x", L"_Big");
    SetText(L"Dimension\\Arrows", L"3", L"_VeryLongArrowName20");
    // Only the lowest byte is kept: 300 - 256 = 44.
    SetDword(L"Dimension", L"TolDezimal", 300);
    SetDword(L"Dimension", L"ACADKoord", 0x200); // lowest byte 0
    SetDword(L"Text", L"Absatz", 7);
    // A missing factor reads as 0.0 in a tree that exists; the built-in 0.9 holds only without a
    // tree.
    DeleteValue(L"Text", L"Absatzfaktor");
    SetText(L"Linestyle", L"40", L"NOFILE");
    SetText(L"Group", L"Typ", L"ANSI31");
    // Leading blanks are skipped and the number ends at the first character that does not belong
    // to it, giving 2.5.
    SetText(L"Group", L"Abstand", L"  2.5mm");
    // A text of 256 characters is too long for the template and leaves the default name in force.
    SetText(L"", L"Template", std::wstring(256, L't'));
    TvxConvSettings& settings = TvxConvSettings::Instance();
    EXPECT_EQ(settings.Load(), 1);
    EXPECT_EQ(settings.GetPenLineWeight(6), -3);
    // The keywords are compared with their case: "bylayer" is not recognised and gives 0.
    EXPECT_EQ(settings.GetPenLineWeight(7), 0);
    EXPECT_EQ(settings.GetPenLineWeight(8), -2);
    // Neither the index 16 nor the name "x" may end up in another slot; arrow 0 keeps its default.
    EXPECT_EQ(Text(settings.GetArrow(0)), L"_Open");
    EXPECT_EQ(Text(settings.GetArrow(3)), L"_VeryLongArrowName20");
    EXPECT_EQ(settings.GetTolDecimals(), 44);
    EXPECT_EQ(settings.GetDimOrdinate(), 0);
    EXPECT_EQ(settings.GetTextMode(), 2);
    EXPECT_DOUBLE_EQ(settings.GetParagraphFactor(), 0.0);
    EXPECT_EQ(Text(settings.GetLinestyleName(40)), L"NOFILE");
    EXPECT_EQ(settings.GetLinestyleFile(40), nullptr);
    EXPECT_EQ(Text(settings.GetHatchPattern()), L"ANSI31");
    EXPECT_DOUBLE_EQ(settings.GetHatchSpacing(), 2.5);
    EXPECT_EQ(Text(settings.GetTemplate()), L"corvane2007.dwt");
    SetText(L"", L"Template", L"mine.dwt");
    settings.Load();
    EXPECT_EQ(Text(settings.GetTemplate()), L"mine.dwt");
}

TEST_F(TvxSettingsTest, MissingSubkeyFailsItsReaderOnly) {
    TvxConvSettings& settings = TvxConvSettings::Instance();
    ASSERT_EQ(DeleteTree((kRoot + L"\\Color\\Fill").c_str()), ERROR_SUCCESS);
    EXPECT_EQ(settings.Load(), 0);
    // A result of 0 from Load() therefore does not mean that nothing was loaded: without any tree
    // IsLoaded() is 0 as well, while here the tree was found and one reader failed.
    EXPECT_EQ(settings.IsLoaded(), 1);
    // The pens were read before the missing key; the lineweights after it not.
    EXPECT_EQ(settings.GetPenColor(2), 5);
    // The default tree has 25 for this pen, so -3 is the answer of a table that was not filled.
    EXPECT_EQ(settings.GetPenLineWeight(1), -3);
    // Later readers ran.
    EXPECT_EQ(settings.MapText(L"[", L"DIN1", nullptr), L"\u00C4");
}

TEST_F(TvxSettingsTest, DefaultsAreAddedNeverOverwrittenWithTheExplicitAccessList) {
    SetText(L"Color\\Pen", L"2", L"3");
    // Written as text on purpose, to show that an existing value keeps its type as well as its
    // content; the type is checked below.
    SetText(L"Text", L"Absatz", L"2");
    const std::wstring longText(200, L'z');
    SetText(L"Group", L"Typ", longText);
    CTVX2DWGSettings writer;
    writer.WriteDefaults(kRoot.c_str());
    TvxConvSettings& settings = TvxConvSettings::Instance();
    settings.Load();
    EXPECT_EQ(settings.GetPenColor(2), 3);
    EXPECT_EQ(Text(settings.GetHatchPattern()), longText);
    // This value was not set above, so it shows that the missing defaults were filled in around
    // the existing ones.
    EXPECT_EQ(Text(settings.GetLinestyleName(3)), L"CV_FREIHAND");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, (kRoot + L"\\Linestyle").c_str(), 0, KEY_READ, &key),
              ERROR_SUCCESS);
    EXPECT_EQ(win::RegistryKeySecurity(key), L"DACL, inherit");
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueExW(key, L"36", nullptr, &type, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, (kRoot + L"\\Text").c_str(), 0, KEY_READ, &key),
              ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(key, L"Absatz", nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    RegCloseKey(key);

    // An empty root writes nothing.
    ASSERT_EQ(DeleteTree(kRoot.c_str()), ERROR_SUCCESS);
    writer.WriteDefaults(L"");
    // RegOpenKeyExW never creates a key, so the check cannot itself bring the tree back.
    EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRoot.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
}

TEST_F(TvxSettingsTest, InstanceIsMadeOnceAndWritesTheDefaults) {
    EXPECT_FALSE(TvxConvSettings::Exists());
    TvxConvSettings& first = TvxConvSettings::Instance();
    EXPECT_EQ(&first, &TvxConvSettings::Instance());
    HKEY key = nullptr;
    // No Load() has run here, so the key can only come from creating the instance.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, (kRoot + L"\\Layer\\Pen2Layer").c_str(), 0, KEY_READ, &key),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // The reference taken above refers to a destroyed object from here on and must not be used
    // again.
    TvxConvSettings::DeleteInstance();
    EXPECT_FALSE(TvxConvSettings::Exists());
}

} // namespace
