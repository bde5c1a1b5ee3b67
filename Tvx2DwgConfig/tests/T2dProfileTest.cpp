/*
 * Checks the binary profile format that CProfileDoc reads and writes, comparing it with bytes
 * built by hand. I32 and Str spell out the two encodings that the expected files are made of, and
 * Load feeds such bytes to a fresh document and hands back the record even when loading fails. The
 * tests go from the exact layout, through a save and load on disk, to truncated and malformed
 * input. The last one checks the archive's count rule on its own.
 */
#include "tvx2dwgconfig/ConversionSettings.h"
#include "tvx2dwgconfig/ProfileArchive.h"
#include "tvx2dwgconfig/ProfileDoc.h"
#include "tvx2dwgconfig/TVX2DWG.h"

#include <cstdint>
#include <string>

#include "T2dTestRoot.h"
#include "win/WinFile.h"

using T2dProfileFile = T2dTestRoot;

namespace {

// Low byte first: 300 gives 2C 01 00 00. The cast to unsigned keeps the shift well defined for
// negative numbers, so -1 gives four FF bytes.
std::string I32(std::int32_t v) {
    std::string out;
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((static_cast<std::uint32_t>(v) >> shift) & 0xFF);
    return out;
}

// A length prefix and no terminator: "7" becomes 01 00 00 00 37. An empty text is therefore just
// four zero bytes, the same as a zero integer or an empty list.
std::string Str(const std::string& s) {
    return I32(static_cast<std::int32_t>(s.size())) + s;
}

// The span only points into s, so the string must outlive whatever reads from it.
std::span<const std::byte> Bytes(const std::string& s) {
    return std::as_bytes(std::span<const char>(s));
}

// A record with every integer 0, every float 0.0 and every text empty.
CConversionSettings ZeroRecord() {
    CConversionSettings r;
    r.Clear();
    r.Interaktiv = 0;
    r.Color = 0;
    r.Abstand = 0.0f;
    r.Arrows.fill("");
    return r;
}

// The default configuration as the registry gives it.
CConversionSettings DefaultRecord() {
    convtree::WriteConversionDefaults(convtree::kRootW, convtree::DefaultsWriter::Configurator);
    CConversionSettings r;
    r.Clear();
    CTVX2DWG().ReadAll(&r);
    return r;
}

// The record is copied out on failure too, which lets the tests see what a partial load kept.
// Clearing first means that fields the load never reached hold their cleared values.
bool Load(const std::string& bytes, CConversionSettings* into = nullptr) {
    CProfileDoc doc;
    doc.Settings().Clear();
    const bool ok = doc.LoadProfile(Bytes(bytes));
    if (into) *into = doc.Settings();
    return ok;
}

} // namespace

TEST(T2dProfile, BytesOfTheExampleRecord) {
    CProfileDoc doc;
    doc.Settings() = ZeroRecord();
    doc.Settings().Pen = {{"1", "7"}};
    const std::string z = I32(0);
    std::string expected = I32(1) + Str("7") + Str("1"); // pen count, value, name
    // From here each field is four zero bytes, whatever its type. The pen list takes 4 + 5 + 5 =
    // 14 bytes and the 38 fields after it 152, so the whole profile is 166 bytes.
    expected += z + z + z;                               // lineweights, fills, linestyles
    expected += z + z + z;                               // Info, level layers, pen layers
    expected += z + z + z;                               // ACADKoord, TolDezimal, Stil
    for (int i = 0; i < 16; ++i)
        expected += z;                         // arrows
    expected += z + z + z + z + z + z + z + z; // group numbers and Typ
    expected += z + z + z + z + z;             // text factors, Absatz, no font sets
    EXPECT_EQ(doc.SaveProfile(), expected);

    // Value before name, file before linetype before number, name third in a font set.
    CConversionSettings& r = doc.Settings();
    r = ZeroRecord();
    r.Linestyle = {{"3", "CV", "a.lin"}};
    r.Abstand = 10.0f;
    FontSet* set = r.AddFontSet("std");
    set->style = "S";
    set->fontFile = "f.shx";
    set->entries = {{"%", "%%%"}};
    r.AddFontSet("leer");
    const std::string bytes = doc.SaveProfile();
    EXPECT_NE(bytes.find(I32(1) + Str("a.lin") + Str("CV") + Str("3")), std::string::npos);
    // 10.0f is 0x41200000, stored low byte first. The explicit length is needed because the
    // literal begins with null bytes.
    EXPECT_NE(bytes.find(std::string("\x00\x00\x20\x41", 4)), std::string::npos); // 10.0f
    // Font sets keep the order in which they were added, and each entry stores its replacement
    // before its character. "leer" shows a set without style, file or entries.
    const std::string sets = I32(2) + Str("S") + Str("f.shx") + Str("std") + I32(1) + Str("%%%") + Str("%") +
                             Str("") + Str("") + Str("leer") + I32(0);
    // Without this guard a shorter file would make the unsigned subtraction below wrap around.
    ASSERT_GE(bytes.size(), sets.size());
    EXPECT_EQ(bytes.substr(bytes.size() - sets.size()), sets); // the file ends after the last font set
}

TEST_F(T2dProfileFile, SaveAndLoadGiveTheSameRecordExceptTemplate) {
    CProfileDoc doc;
    doc.Settings() = DefaultRecord();
    // Template must hold something here, or its absence after loading would prove nothing.
    ASSERT_EQ(doc.Settings().Template, "corvane2006.dwt");
    doc.Settings().Stil = "ISO-25";
    doc.Settings().Typ = "\xC4rger"; // code page 1252 bytes pass unchanged
    doc.Settings().Layer2Layer = {{"1", "Kontur"}};
    // A third has no exact decimal form; it must come back bit for bit because the profile stores
    // the float in binary.
    doc.Settings().Winkel = 1.0f / 3.0f;
    doc.Settings().Info = 0;

    ASSERT_EQ(_wmkdir(L"C:\\temp"), 0);
    ASSERT_TRUE(doc.OnSaveDocument(L"C:\\temp\\tvx2dwg.t2a"));
    CProfileDoc loaded;
    loaded.Settings().Clear();
    // Opened with different letter case, so the path lookup must ignore case.
    ASSERT_TRUE(loaded.OnOpenDocument(L"c:\\TEMP\\tvx2dwg.t2a"));

    CConversionSettings expected = doc.Settings();
    expected.Template.clear();
    EXPECT_EQ(loaded.Settings(), expected);
    EXPECT_FALSE(loaded.OnOpenDocument(L"C:\\temp\\missing.t2a"));
}

TEST_F(T2dProfileFile, DamagedAndHostileFilesAreRefused) {
    CProfileDoc doc;
    doc.Settings() = DefaultRecord();
    const std::string good = doc.SaveProfile();
    ASSERT_TRUE(Load(good));

    // Every truncation fails, and none reads past the end (the sanitizers watch).
    for (std::size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(Load(good.substr(0, n))) << n;

    const std::string z = I32(0);
    // All that follows the pen list, as 9 + 16 + 8 + 5 = 38 zero fields or 152 bytes. A pen needs
    // at least 8 bytes for its two length prefixes, so 19 pens could just fit, and the count of
    // 152 / 8 + 1 = 20 must be refused.
    const std::string rest = z + z + z + z + z + z + z + z + z + std::string(16 * 4, '\0') +
                             std::string(8 * 4, '\0') + std::string(5 * 4, '\0');
    ASSERT_TRUE(Load(I32(0) + rest));
    const struct {
        const char* what;
        std::string bytes;
    } hostile[] = {
        {"negative pen count", I32(-1) + rest},
        {"pen count past the end", I32(0x7FFFFFFF) + rest},
        {"pen count just past the end", I32(static_cast<std::int32_t>(rest.size() / 8 + 1)) + rest},
        {"negative string length", I32(1) + I32(-5) + rest},
        {"string length past the end", I32(1) + I32(1000000) + rest},
        {"font set count past the end", rest.substr(0, rest.size() - 4) + I32(100)},
        {"font set name with a backslash",
         rest.substr(0, rest.size() - 4) + I32(1) + Str("S") + Str("f") + Str("a\\b") + I32(0)},
        {"empty font set name",
         rest.substr(0, rest.size() - 4) + I32(1) + Str("S") + Str("f") + Str("") + I32(0)},
        {"negative entry count",
         rest.substr(0, rest.size() - 4) + I32(1) + Str("S") + Str("f") + Str("n") + I32(-1)},
    };
    for (const auto& h : hostile) {
        CConversionSettings r;
        EXPECT_FALSE(Load(h.bytes, &r)) << h.what;
    }

    // A file cut inside the group section keeps what was read before the cut.
    CConversionSettings partial;
    // The end of the last arrow text. find() takes the first match, so this holds only while no
    // earlier bytes equal that text with its prefix. Six bytes further on, one four-byte field is
    // whole and the next is cut in half.
    const std::size_t groupStart =
        good.find(Str(doc.Settings().Arrows[15])) + Str(doc.Settings().Arrows[15]).size();
    EXPECT_FALSE(Load(good.substr(0, groupStart + 6), &partial));
    EXPECT_EQ(partial.Pen, doc.Settings().Pen);
    EXPECT_EQ(partial.Arrows, doc.Settings().Arrows);
    EXPECT_TRUE(partial.FontSets().empty());

    // A list cut inside an element keeps the elements read whole, none
    // without its texts.
    ASSERT_GE(doc.Settings().Pen.size(), 2u);
    const SettingPair& first = doc.Settings().Pen[0];
    // Skips the pen count and the first pen. Six bytes more cover the second pen's value "5" with
    // its prefix and one byte of the name's length, so that pen has a value but no name and must
    // be dropped.
    const std::size_t secondPen = 4 + Str(first.value).size() + Str(first.name).size();
    CConversionSettings cutList;
    EXPECT_FALSE(Load(good.substr(0, secondPen + 6), &cutList));
    EXPECT_EQ(cutList.Pen, std::vector<SettingPair>{first});
    EXPECT_TRUE(cutList.LineWeight.empty());
}

TEST(T2dProfile, ArchiveChecksCountsAgainstTheRest) {
    const std::string bytes = I32(3) + std::string(23, 'x');
    CProfileArchive ar(Bytes(bytes));
    std::int32_t count = 7;
    // The count is compared with the bytes left after its own four, and only 23 remain. On failure
    // the caller's variable keeps its old 7.
    ar.Count(count, 8); // 3 elements of 8 bytes need 24
    EXPECT_TRUE(ar.Failed());
    EXPECT_EQ(count, 7);

    const std::string enough = I32(3) + std::string(24, 'x');
    CProfileArchive fits(Bytes(enough));
    // An exact fit is accepted: 3 * 8 = 24 bytes needed and 24 left.
    fits.Count(count, 8);
    EXPECT_FALSE(fits.Failed());
    EXPECT_EQ(count, 3);
}
