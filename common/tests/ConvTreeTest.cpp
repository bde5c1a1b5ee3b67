/*
 * Tests the conversion settings, which are kept as a registry tree under HKEY_LOCAL_MACHINE.
 * WriteConversionDefaults fills in what is missing, for one of two writers, and returns 0 when
 * nothing was; the pen lookups read the tree back. The fixture's helpers use plain registry calls,
 * so a test can plant odd values, such as a text without a terminator, and see exactly what is
 * stored. The tests without the fixture check the number and text rules and the bytes of the
 * access list for new keys.
 */
#include "common/ConvKeySecurity.h"
#include "common/ConvTreeKey.h"
#include "common/ConversionTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/TempRoot.h"
#include "win/CodePage.h"
#include "win/Registry.h"
#include "win/WinPath.h"
#include "win/TextCodec.h"
#include "win/RegistryStore.h"

using namespace convtree;

namespace {

const std::wstring kRoot(kRootW);

// A fresh stand-in machine for each test.
class ConvTree : public cvtest::RootTest {
protected:
    // The caller closes the key. An empty sub means the root of the tree; null means that the key
    // could not be opened.
    static HKEY Open(const std::wstring& sub) {
        HKEY key = nullptr;
        const std::wstring path = sub.empty() ? kRoot : kRoot + L"\\" + sub;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
            return nullptr;
        return key;
    }

    struct Value {
        std::wstring name;
        DWORD type;
        std::vector<BYTE> data;
        // The stored characters, the terminating null included when stored.
        std::wstring Raw() const {
            std::wstring t(data.size() / sizeof(WCHAR), L'\0');
            if (!t.empty()) std::memcpy(t.data(), data.data(), t.size() * sizeof(WCHAR));
            return t;
        }
        std::wstring Text() const {
            const std::wstring t = Raw();
            return t.substr(0, t.find(L'\0'));
        }
    };

    // A key that does not exist looks the same as one without values. The order is that of the
    // registry, which the arrow checks rely on.
    static std::vector<Value> Values(const std::wstring& sub) {
        std::vector<Value> out;
        HKEY key = Open(sub);
        if (!key) return out;
        for (DWORD i = 0;; ++i) {
            wchar_t name[512];
            // Both sizes are in and out parameters and have to be set again for each value; on
            // return cch is the length of the name without its null.
            DWORD cch = 512, type = 0, cb = 4096;
            std::vector<BYTE> data(cb);
            if (RegEnumValueW(key, i, name, &cch, nullptr, &type, data.data(), &cb) != ERROR_SUCCESS) break;
            data.resize(cb);
            out.push_back({std::wstring(name, cch), type, data});
        }
        RegCloseKey(key);
        return out;
    }

    static std::wstring Text(const std::wstring& sub, const std::wstring& name) {
        for (const Value& v : Values(sub))
            if (v.name == name) return v.Text();
        return L"<missing>";
    }

    // Creates the key if it is missing. Without withNul the text is stored unterminated: "3" takes
    // one character, or two with the flag.
    static void SetText(const std::wstring& sub, const std::wstring& name, const std::wstring& text,
                        bool withNul = false) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (kRoot + L"\\" + sub).c_str(), 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>((text.size() + (withNul ? 1 : 0)) * sizeof(WCHAR))),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    static void SetDword(const std::wstring& sub, const std::wstring& name, DWORD value) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (kRoot + L"\\" + sub).c_str(), 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // Lowest byte first, the order of REG_DWORD: 12 is stored as 12, 0, 0, 0.
        const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                               static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
        ASSERT_EQ(RegSetValueExW(key, name.c_str(), 0, REG_DWORD, bytes, 4), ERROR_SUCCESS);
        RegCloseKey(key);
    }
};

} // namespace

TEST_F(ConvTree, FreshRegistryGetsEveryDefaultFromEitherWriter) {
    for (DefaultsWriter writer : {DefaultsWriter::Configurator, DefaultsWriter::Engine}) {
        SCOPED_TRACE(writer == DefaultsWriter::Configurator ? "configurator" : "engine");
        // The second writer needs an empty registry too, or it would find the values of the first
        // in place. The files are removed before the reload, so that the reload finds none.
        win::ResetForTests(m_root);
        std::filesystem::remove_all(m_root / "registry");
        win::RegistryReload();
        EXPECT_GT(WriteConversionDefaults(kRootW, writer), 30);
        EXPECT_EQ(WriteConversionDefaults(kRootW, writer), 0); // nothing missing any more

        EXPECT_EQ(Text(L"", L"Template"),
                  writer == DefaultsWriter::Configurator ? L"corvane2006.dwt" : L"corvane2007.dwt");
        // Every text is stored with exactly one terminating null.
        for (const wchar_t* sub : {L"", L"Color\\Pen", L"Color\\LineWeight", L"Linestyle", L"Group"})
            for (const Value& v : Values(sub))
                if (v.type == REG_SZ) {
                    const std::wstring raw = v.Raw();
                    EXPECT_TRUE(!raw.empty() && raw.back() == L'\0' && raw.find(L'\0') == raw.size() - 1)
                        << sub << "\\" << v.name;
                }
        EXPECT_EQ(Values(L"Color\\Pen").size(), 8u);
        EXPECT_EQ(Values(L"Color\\LineWeight").size(), 8u);
        EXPECT_EQ(Values(L"Color\\Fill").size(), 9u);
        EXPECT_EQ(Text(L"Color\\Fill", L"0"), L"9");
        EXPECT_EQ(Text(L"Color\\LineWeight", L"5"), L"Default");

        const std::vector<Value> arrows = Values(L"Dimension\\Arrows");
        ASSERT_EQ(arrows.size(), 16u);
        for (int i = 0; i < kArrowCount; ++i) {
            // The values have to come back in the order 0, 1, 2 and so on; sorted as text, 10
            // would come before 2.
            EXPECT_EQ(arrows[i].name, DecimalNameW(i));
            EXPECT_EQ(arrows[i].Text(), win::Cp1252ToWide(DefaultArrows()[i]));
        }
        EXPECT_EQ(Text(L"Dimension\\Arrows", L"2"), L"_Open30");

        const std::vector<Value> linestyles = Values(L"Linestyle");
        EXPECT_EQ(linestyles.size(), 34u);
        EXPECT_EQ(Text(L"Linestyle", L"3"), L"corvane.lin@CV_FREIHAND");
        EXPECT_EQ(Text(L"Linestyle", L"5"), L"cvmline.mln@N5|2");
        EXPECT_EQ(Text(L"Linestyle", L"8"), L"cvmline.mln@N8|1");
        EXPECT_EQ(Text(L"Linestyle", L"10"), L"cvmline.mln@N10");
        EXPECT_EQ(Text(L"Linestyle", L"36"), L"<missing>");

        // Font sets: entries are every value but the style and the font file.
        const struct {
            const wchar_t* name;
            std::size_t entries;
            const wchar_t* style;
        } sets[] = {{L"DIN1", 9, L"DIN1"},
                    {L"ISO3098-1", 13, L"ISO3098-1"},
                    {L"mass", 7, L"STANDARD"},
                    {L"std", 2, L"std"}};
        for (const auto& set : sets) {
            // The style and the font file are added to the entries: DIN1 has 9 + 2 = 11 values.
            // The style need not be named like the set: mass uses STANDARD.
            EXPECT_EQ(Values(std::wstring(L"Text\\") + set.name).size(), set.entries + 2) << set.name;
            EXPECT_EQ(Text(std::wstring(L"Text\\") + set.name, L"AutoCADStil"), set.style);
        }
        EXPECT_EQ(Text(L"Text\\DIN1", L"["), L"\u00C4");
        // A backslash separates keys in a path but is allowed in the name of a value.
        EXPECT_EQ(Text(L"Text\\DIN1", L"\\"), L"\u00D6");
        EXPECT_EQ(Text(L"Text\\ISO3098-1", L"{"), L"{\\Fcvdim;O} ");
        EXPECT_EQ(Text(L"Text\\std", L"\x7F"), L"?");

        // Texts carry no terminator; numbers are DWORDs with the setting in the low byte.
        for (const Value& v : Values(L"Text")) {
            if (v.name == L"Absatz") {
                EXPECT_EQ(v.type, REG_DWORD);
                EXPECT_EQ(v.data, (std::vector<BYTE>{1, 0, 0, 0}));
            }
            if (v.name == L"Einzeilenfaktor") {
                EXPECT_EQ(v.type, REG_SZ);
                EXPECT_EQ(v.Text(), L"0.88");
            }
        }
        EXPECT_EQ(Values(L"Group").size(), 7u);
        EXPECT_EQ(Values(L"Layer").size(), 1u);

        // Empty keys exist too, each created with the explicit access list.
        for (const wchar_t* empty : {L"Color", L"Layer\\Pen2Layer", L"Layer\\Layer2Layer"}) {
            // The key has to be opened here, because Values returns an empty list for a missing
            // key as well.
            HKEY key = Open(empty);
            ASSERT_NE(key, nullptr) << empty;
            EXPECT_EQ(win::RegistryKeySecurity(key), L"DACL, inherit") << empty;
            RegCloseKey(key);
        }
    }
}

TEST_F(ConvTree, ExistingValuesAreNeverChangedAndMissingOnesComeBack) {
    WriteConversionDefaults(kRootW, DefaultsWriter::Engine);
    const std::wstring longText(300, L'x');
    SetText(L"Color\\Pen", L"2", L"3");
    SetText(L"Color\\LineWeight", L"1", longText);
    // Absatz is a DWORD by default; replacing it with a text shows that a value of another type is
    // kept too.
    SetText(L"Text", L"Absatz", L"7");
    HKEY pens = Open(L"Color\\Pen");
    ASSERT_EQ(RegDeleteValueW(pens, L"8"), ERROR_SUCCESS);
    RegCloseKey(pens);

    WriteConversionDefaults(kRootW, DefaultsWriter::Configurator);
    WriteConversionDefaults(kRootW, DefaultsWriter::Engine);

    EXPECT_EQ(Text(L"Color\\Pen", L"2"), L"3");
    EXPECT_EQ(Text(L"Color\\LineWeight", L"1"), longText);
    EXPECT_EQ(Text(L"Color\\Pen", L"8"), L"8");
    // The engine wrote first, so its template stays although the configurator ran after it.
    EXPECT_EQ(Text(L"", L"Template"), L"corvane2007.dwt");
    for (const Value& v : Values(L"Text")) {
        if (v.name == L"Absatz") {
            EXPECT_EQ(v.type, REG_SZ);
        }
    }
}

// 07 counts as 7 and 00 as 0, so the writers find nothing missing and return 0. Adding 7 beside 07
// would give one arrow two values.
TEST_F(ConvTree, AValueNamedWithLeadingZerosStandsForItsNumber) {
    WriteConversionDefaults(kRootW, DefaultsWriter::Engine);
    HKEY arrows = Open(L"Dimension\\Arrows");
    ASSERT_EQ(RegDeleteValueW(arrows, L"7"), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteValueW(arrows, L"0"), ERROR_SUCCESS);
    RegCloseKey(arrows);
    SetText(L"Dimension\\Arrows", L"07", L"_Open30");
    SetText(L"Dimension\\Arrows", L"00", L"_None");

    for (DefaultsWriter writer : {DefaultsWriter::Configurator, DefaultsWriter::Engine})
        EXPECT_EQ(WriteConversionDefaults(kRootW, writer), 0);
    std::vector<std::wstring> names;
    for (const Value& v : Values(L"Dimension\\Arrows"))
        names.push_back(v.name);
    EXPECT_EQ(std::count(names.begin(), names.end(), L"7"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), L"0"), 0);
}

TEST_F(ConvTree, EmptyRootWritesNothing) {
    EXPECT_EQ(WriteConversionDefaults(L"", DefaultsWriter::Configurator), 0);
    HKEY key = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software", 0, KEY_READ, &key), ERROR_SUCCESS);
}

TEST(ConvTreeRules, NumbersAndTextsAsWrittenAndRead) {
    // Each text is read as an integer, narrow and wide, and as a real. Reading stops at the first
    // character that does not fit: 1.5e2x gives 1 and 150. Too large an integer is held at
    // 2147483647, while a real out of range, 1e999, gives 0.
    const struct {
        const char* text;
        int integer;
        float real;
    } numbers[] = {
        {"7", 7, 7.0f},        {"  -12abc", -12, -12.0f}, {"+3", 3, 3.0f}, {"0.88", 0, 0.88f},
        {"1.5e2x", 1, 150.0f}, {"abc", 0, 0.0f},          {"", 0, 0.0f},   {"99999999999", 2147483647, 1e11f},
        {"1e999", 1, 0.0f},    {".5", 0, 0.5f},           {"inf", 0, 0.0f}};
    for (const auto& n : numbers) {
        EXPECT_EQ(LeadingInt(std::string_view(n.text)), n.integer) << n.text;
        EXPECT_EQ(LeadingInt(win::Cp1252ToWide(n.text)), n.integer) << n.text;
        EXPECT_FLOAT_EQ(LeadingReal(std::string_view(n.text)), n.real) << n.text;
    }

    EXPECT_EQ(FormatReal(0.9f), "0.9");
    EXPECT_EQ(FormatReal(10.0f), "10");
    EXPECT_EQ(FormatReal(0.0f), "0");
    EXPECT_EQ(FormatReal(1.23456789f), "1.234568");
    EXPECT_EQ(FormatReal(-0.88f), "-0.88");

    unsigned n = 99;
    EXPECT_TRUE(ParseDecimalName(std::string_view("15"), n));
    EXPECT_EQ(n, 15u);
    EXPECT_TRUE(ParseDecimalName(std::wstring_view(L"0"), n));
    EXPECT_EQ(n, 0u);
    // A name is read by its leading digits; one without a leading digit names
    // no number and is ignored (not taken as 0).
    for (const auto& [name, value] : std::vector<std::pair<const char*, unsigned>>{
             {"07", 7u}, {"0015", 15u}, {"1a", 1u}, {"99999999999999999999", UINT_MAX}}) {
        EXPECT_TRUE(ParseDecimalName(std::string_view(name), n)) << name;
        EXPECT_EQ(n, value) << name;
    }
    for (const char* bad : {"", "x", "-1", " 1"})
        EXPECT_FALSE(ParseDecimalName(std::string_view(bad), n)) << bad;
    EXPECT_EQ(DecimalName(7), "7");

    EXPECT_EQ(LineWeightFromText(L"ByLayer"), -1);
    EXPECT_EQ(LineWeightFromText(L"ByBlock"), -2);
    EXPECT_EQ(LineWeightFromText(L"Default"), -3);
    EXPECT_EQ(LineWeightFromText(L"ByLwDefault"), -3);
    // The names are case-sensitive; a text that is no name is read as a number, and bylayer has no
    // leading digit, so it gives 0.
    EXPECT_EQ(LineWeightFromText(L"bylayer"), 0);
    EXPECT_EQ(LineWeightFromText(L"35"), 35);

    EXPECT_EQ(TextFromData(std::string_view("abc\0", 4)), "abc");
    // Only the low byte is kept: 300 - 256 = 44.
    EXPECT_EQ(DwordBytes(300), (std::array<BYTE, 4>{44, 0, 0, 0}));
}

TEST_F(ConvTree, PenLookupsOfTheConfigurationManager) {
    // No tree: the fallbacks.
    EXPECT_EQ(ConvPenColor(5), 1);
    EXPECT_EQ(ConvPenLineWeight(L"5"), 0);
    EXPECT_TRUE(ConvLineWeightMap().empty());

    WriteConversionDefaults(kRootW, DefaultsWriter::Configurator);
    EXPECT_EQ(ConvPenColor(2), 5);
    EXPECT_EQ(ConvPenColor(99), 1);
    EXPECT_EQ(ConvPenLineWeight(L"1"), 25);
    EXPECT_EQ(ConvPenLineWeight(L"5"), -3);

    // This sits beside the default 7. ConvPenColor looks for the exact name, so pen 7 keeps colour
    // 4, while ConvLineWeightMap goes through the values and meets 07 too.
    SetText(L"Color\\Pen", L"07", L"9");
    SetText(L"Color\\Pen", L"3", L"11", true); // stored with its terminator by another tool
    // Texts of 128 characters for a colour and 16 for a lineweight are too long and give the
    // fallbacks 1 and 0.
    SetText(L"Color\\Pen", L"4", std::wstring(128, L'1'));
    // 12 is stored as a number here, and only a text counts as a colour.
    SetDword(L"Color\\Pen", L"6", 12);
    SetText(L"Color\\LineWeight", L"2", std::wstring(16, L'2'));
    EXPECT_EQ(ConvPenColor(7), 4);
    EXPECT_EQ(ConvPenColor(3), 11);
    EXPECT_EQ(ConvPenColor(4), 1);
    EXPECT_EQ(ConvPenColor(6), 1);
    EXPECT_EQ(ConvPenLineWeight(L"2"), 0);

    // Pens 1..8 map to colours 1,5,11,(long),2,(DWORD),4,8 plus the stray "07" -> 9.
    SetText(L"Color\\Pen", L"8", L"1"); // same colour as pen 1, enumerated later
    SetText(L"Color\\LineWeight", L"07", L"0");
    // The map goes from colour to lineweight. Pens with the same colour share one entry, and the
    // pen enumerated last wins: pen 1 gives 25 for colour 1, then pen 8 makes it -3.
    const std::unordered_map<int, int> map = ConvLineWeightMap();
    EXPECT_EQ(map.at(1), -3);    // pen 8 replaced pen 1 (25)
    EXPECT_EQ(map.at(11), 50);   // pen 3
    EXPECT_EQ(map.at(2), -3);    // pen 5
    EXPECT_EQ(map.count(5), 0u); // pen 2's lineweight is too long
    EXPECT_EQ(map.count(9), 0u); // "07" has lineweight 0
    EXPECT_EQ(map.count(12), 0u);
}

TEST(ConvTreeSecurity, ExplicitAccessListForUsersAdministratorsAndSystem) {
    const ConvKeySecurity security;
    const std::span<const BYTE> acl = security.AclBytes();
    ASSERT_EQ(acl.size(), ConvKeySecurity::kAclSize);
    // Fields of several bytes have their low byte first.
    auto word = [&](std::size_t at) { return static_cast<unsigned>(acl[at] | acl[at + 1] << 8); };
    auto dword = [&](std::size_t at) { return word(at) | word(at + 2) << 16; };
    // The header holds the revision at 0, the total size at 2 and the number of entries at 4; the
    // first entry follows at 8.
    EXPECT_EQ(acl[0], 2);
    EXPECT_EQ(word(2), acl.size());
    ASSERT_EQ(word(4), 3u);

    // Walk the entries: type, flags, size, mask, then the SID S-1-5-<subs>.
    const struct {
        // 0x2001F is KEY_READ | KEY_WRITE and 0xF003F is KEY_ALL_ACCESS, so the users' entry
        // leaves out deleting a key and changing its access list.
        DWORD mask;
        std::vector<DWORD> subs;
    } expected[] = {{0x2001F, {32, 545}}, {0xF003F, {32, 544}}, {0xF003F, {18}}};
    std::size_t at = 8;
    for (const auto& e : expected) {
        ASSERT_LE(at + 16, acl.size());
        EXPECT_EQ(acl[at], 0);     // allowed
        EXPECT_EQ(acl[at + 1], 2); // inherited by subkeys
        EXPECT_EQ(dword(at + 4), e.mask);
        EXPECT_EQ(acl[at + 8], 1);
        ASSERT_EQ(acl[at + 9], e.subs.size());
        // The authority has six bytes with the highest first, so its value 5 is in the last one,
        // at 15.
        EXPECT_EQ(acl[at + 15], 5);
        for (std::size_t i = 0; i < e.subs.size(); ++i)
            EXPECT_EQ(dword(at + 16 + 4 * i), e.subs[i]);
        // Each entry gives its own size: 16 bytes plus 4 for each sub-authority, so 24, 24 and 20.
        // With the header of 8 the walk ends at 76.
        at += word(at + 2);
    }
    EXPECT_EQ(at, acl.size());

    const auto* sd = static_cast<const SECURITY_DESCRIPTOR*>(security.Attributes()->lpSecurityDescriptor);
    ASSERT_NE(sd, nullptr);
    // Both have to hold: a DACL that is marked present but is null would let everyone in.
    EXPECT_TRUE(sd->Control & SE_DACL_PRESENT);
    EXPECT_NE(sd->Dacl, nullptr);
    // This concerns passing the handle to child processes, not the inheritance of the access list
    // by subkeys.
    EXPECT_TRUE(security.Attributes()->bInheritHandle);
}
