// Test fixture writer: builds variant libraries word by word from a small
// description, with switches to damage single parts of the layout.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kmdtest {

// An entity: optional text and optional sub-list.
struct Ent {
    std::optional<std::wstring> text;
    std::vector<Ent> list;

    Ent() = default;
    Ent(const wchar_t* t) : text(t) {} // NOLINT: a text entity reads best as a literal
    Ent(std::wstring t) : text(std::move(t)) {}
    Ent(std::optional<std::wstring> t, std::vector<Ent> l) : text(std::move(t)), list(std::move(l)) {}
};
using Line = std::vector<Ent>;
using Table = std::vector<Line>;

// Entity with a sub-list (a choice, a code line, a matrix).
Ent List(std::optional<std::wstring> text, std::vector<Ent> children);

enum SectionId { kVarlist, kValnames, kValues, kCodes, kCodesExtra, kPreview, kMatrices, kSectionIds };

struct SectionDesc {
    Table table;
    bool present = true;
    bool endTag = true;
    long lengthDelta = 0;       // added to the correct length
    std::optional<long> length; // replaces the length
};

struct VariantDesc {
    std::wstring name;
    std::array<SectionDesc, kSectionIds> sections;
    long lengthDelta = 0;
    std::optional<long> length;
    bool lengthRecord = true;
};

class WordWriter {
public:
    void word(int value) { stored(value + 700); }
    void stored(int storedWord);
    // Record: tag, two numbers, text, terminator.
    void record(int tag, int first, int second, const std::wstring& text);
    // A length record whose 8-character text is filled in by patchLength.
    std::size_t lengthRecord();
    void patchLength(std::size_t at, long value);
    std::size_t size() const { return m_bytes.size(); }
    std::vector<std::uint8_t>& bytes() { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

// Writes the signature (13 words).
void WriteSignature(WordWriter& w);
void WriteTable(WordWriter& w, const Table& table);
void WriteEntity(WordWriter& w, const Ent& e);
void WriteVariant(WordWriter& w, const VariantDesc& v);

std::vector<std::uint8_t> BuildLibrary(const std::vector<VariantDesc>& variants);

// A complete small variant (two values, two variables, codes for view 0).
VariantDesc SampleVariant(const std::wstring& name);

// Byte offset of the n-th (0-based) word with `value`, scanning word-aligned
// from `from`; npos when none.
std::size_t FindWord(const std::vector<std::uint8_t>& bytes, int value, std::size_t nth = 0,
                     std::size_t from = 0);
// Writes the word at a byte offset; std::out_of_range for an offset past the end (npos).
void SetWord(std::vector<std::uint8_t>& bytes, std::size_t at, int value);
void SetStored(std::vector<std::uint8_t>& bytes, std::size_t at, int stored);

} // namespace kmdtest
