/*
 * Turns a description of variants into the bytes of a library and changes single words in finished
 * bytes. BuildLibrary writes the signature and then the variants, each nested as sections, tables,
 * lines and entities, all through one WordWriter. A length is known only after its content is
 * written, so a record of fixed size is reserved first and patched afterwards. Words are 16 bits,
 * low byte first, and hold the value plus 700. FindWord searches for the plain value, and its
 * offset goes to SetWord, or to SetStored for a raw word without the 700.
 */
#include "LibraryFixture.h"

#include <cstdio>

namespace kmdtest {

Ent List(std::optional<std::wstring> text, std::vector<Ent> children) {
    return Ent(std::move(text), std::move(children));
}

// Keeps the low 16 bits, so a negative word is stored in two's complement: -5 becomes the bytes FB
// FF.
void WordWriter::stored(int storedWord) {
    const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(storedWord));
    m_bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
    m_bytes.push_back(static_cast<std::uint8_t>(u >> 8));
}

void WordWriter::record(int tag, int first, int second, const std::wstring& text) {
    word(tag);
    word(first);
    word(second);
    for (const wchar_t c : text) {
        // Units above 32000 are written as negative numbers: 65535 becomes -1 and is stored as
        // 699.
        const int unit = static_cast<int>(static_cast<std::uint32_t>(c) & 0xFFFF);
        word(unit <= 32000 ? unit : unit - 65536);
    }
    word(16666);
}

std::size_t WordWriter::lengthRecord() {
    // The offset returned is that of the record's tag, not of its text; patchLength relies on
    // this.
    const std::size_t at = m_bytes.size();
    record(15010, 0, 1, L"       0");
    return at;
}

void WordWriter::patchLength(std::size_t at, long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%8ld", value);
    for (std::size_t i = 0; i < 8; ++i) {
        // The 6 skips the tag and the two numbers, three words of two bytes. The text is padded to
        // eight characters, so patching never moves the bytes behind it.
        const std::size_t pos = at + 6 + 2 * i;
        const auto u = static_cast<std::uint16_t>(text[i] + 700);
        m_bytes[pos] = static_cast<std::uint8_t>(u & 0xFF);
        m_bytes[pos + 1] = static_cast<std::uint8_t>(u >> 8);
    }
}

// Thirteen words take 26 bytes, so the first variant starts at offset 26.
void WriteSignature(WordWriter& w) {
    for (const int v : {13678, 13236, 13458, 13008, 13703, 13404, 13008, 13238, 13568, 13348})
        w.word(v);
    w.word(1);
    w.word(2);
    w.word(3);
}

void WriteEntity(WordWriter& w, const Ent& e) {
    w.record(16020, 0, 1, L"");
    // An empty text still writes its record; only an entity without a text leaves it out. In the
    // same way, a list without children writes neither of its two list records.
    if (e.text) w.record(16030, 0, 0, *e.text);
    if (!e.list.empty()) {
        w.record(16040, static_cast<int>(e.list.size()), 1, L"");
        for (const Ent& child : e.list)
            WriteEntity(w, child);
        w.record(16041, 0, 1, L"");
    }
    w.record(16021, 0, 1, L"");
}

void WriteTable(WordWriter& w, const Table& table) {
    w.record(16000, static_cast<int>(table.size()), 1, L"");
    for (const Line& line : table) {
        w.record(16010, static_cast<int>(line.size()), 1, L"");
        for (const Ent& e : line)
            WriteEntity(w, e);
        w.record(16011, 0, 1, L"");
    }
}

namespace {
// The order must follow SectionId, which is the index. The word that closes a section is its tag
// plus one.
constexpr int kTags[kSectionIds] = {15020, 15030, 15040, 15050, 15060, 15070, 15100};
}

void WriteVariant(WordWriter& w, const VariantDesc& v) {
    const std::size_t start = w.size();
    w.record(15000, 0, 1, v.name);
    const std::size_t length = v.lengthRecord ? w.lengthRecord() : 0;
    for (int i = 0; i < kSectionIds; ++i) {
        const SectionDesc& s = v.sections[static_cast<std::size_t>(i)];
        if (!s.present) continue;
        const std::size_t sectionStart = w.size();
        w.record(kTags[i], 0, 1, L"");
        const std::size_t sectionLength = w.lengthRecord();
        WriteTable(w, s.table);
        if (s.endTag) w.word(kTags[i] + 1);
        // The length runs from the section's opening record to its end tag. With an empty table
        // that is 8 + 24 + 8 + 2 = 42 bytes. A given length replaces this sum, and lengthDelta is
        // then ignored.
        w.patchLength(sectionLength,
                      s.length ? *s.length : static_cast<long>(w.size() - sectionStart) + s.lengthDelta);
    }
    if (v.lengthRecord)
        w.patchLength(length, v.length ? *v.length : static_cast<long>(w.size() - start) + v.lengthDelta);
}

std::vector<std::uint8_t> BuildLibrary(const std::vector<VariantDesc>& variants) {
    WordWriter w;
    WriteSignature(w);
    for (const auto& v : variants)
        WriteVariant(w, v);
    return w.bytes();
}

VariantDesc SampleVariant(const std::wstring& name) {
    VariantDesc v;
    v.name = name;
    // The four lines have one column per variable, so the lines of the values table below need two
    // entries as well. Ent() writes an entity with neither text nor list.
    v.sections[kVarlist].table = {{L"d", L"l"}, {L"Diameter", L"Length"}, {L"0", L"0"}, {Ent(), Ent()}};
    v.sections[kValnames].table = {{L"M8"}, {L"M10"}};
    v.sections[kValues].table = {{L"8", L"40"}, {L"10", L"50"}};
    v.sections[kCodes].table = {{List(L"1", {L"d", L"0"})}, {List(L"3", {L"0", L"l"})}};
    v.sections[kCodesExtra].table = {{L"-5"}, {L"-1.5"}, {L"60"}, {L"7.25"}};
    v.sections[kPreview].present = false;
    v.sections[kMatrices].present = false;
    return v;
}

std::size_t FindWord(const std::vector<std::uint8_t>& bytes, int value, std::size_t nth, std::size_t from) {
    const int stored = value + 700;
    for (std::size_t at = from; at + 1 < bytes.size(); at += 2) {
        const int s = static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8)));
        // nth is counted down only on a match, because && stops before it otherwise; nth = 1
        // therefore returns the second match. Characters inside texts are words too and can match.
        if (s == stored && nth-- == 0) return at;
    }
    return static_cast<std::size_t>(-1);
}

void SetStored(std::vector<std::uint8_t>& bytes, std::size_t at, int stored) {
    const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(stored));
    // at(): an offset FindWord did not find (npos) throws, which fails the test.
    bytes.at(at) = static_cast<std::uint8_t>(u & 0xFF);
    bytes.at(at + 1) = static_cast<std::uint8_t>(u >> 8);
}

void SetWord(std::vector<std::uint8_t>& bytes, std::size_t at, int value) {
    SetStored(bytes, at, value + 700);
}

} // namespace kmdtest
