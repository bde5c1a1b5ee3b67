// kmdmake DESCRIPTION OUTPUT
//   writes a part library from a readable description (UTF-8):
//     # a comment line
//     variant NAME                  starts a variant
//     section NAME                  varlist, valnames, values, codes, extents,
//                                   preview or matrices (the last two may be left out)
//     row ENTITY ...                one line of the section's table
//   An entity is a word, a "quoted text" or ~ (no text), optionally followed
//   directly by ( ENTITY ... ), its sub-list.
//   Prints "error <line>: <reason>" and ends with 1 on a bad description;
//   a file that cannot be read or written ends with 1 and a message on stderr.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LibraryFixture.h"
#include "ToolInput.h"

namespace {

using namespace kmdtest;

// Turns a line-based text description into the bytes of a part library. The main loop reads one
// line at a time and keeps the current section index, so what a row means depends on the variant
// and section lines before it. Parser cuts each row into nested entities, and Widen turns their
// UTF-8 text into wide characters. The variants gather in memory and go to BuildLibrary only after
// the last line has parsed, so a faulty description leaves an existing output file as it was.
constexpr const char* kUsage = "usage: kmdmake DESCRIPTION OUTPUT\n"
                               "writes the part library OUTPUT from the readable DESCRIPTION\n";

// Decodes by lead byte without checking the bytes that follow it: C3 A9 gives (3 << 6) | 29h =
// E9h. A byte that starts no complete sequence is taken as a character of its own value, so the
// loop moves on at least one byte each turn.
std::wstring Widen(const std::string& utf8) {
    std::wstring out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        unsigned cp = c;
        std::size_t n = 1;
        // The longest form is tested first because a lead byte of F0h or more would also pass the
        // two lower tests.
        if (c >= 0xF0 && i + 3 < utf8.size()) {
            cp = ((c & 0x07u) << 18) | ((utf8[i + 1] & 0x3Fu) << 12) | ((utf8[i + 2] & 0x3Fu) << 6) |
                 (utf8[i + 3] & 0x3Fu);
            n = 4;
        } else if (c >= 0xE0 && i + 2 < utf8.size()) {
            cp = ((c & 0x0Fu) << 12) | ((utf8[i + 1] & 0x3Fu) << 6) | (utf8[i + 2] & 0x3Fu);
            n = 3;
        } else if (c >= 0xC0 && i + 1 < utf8.size()) {
            cp = ((c & 0x1Fu) << 6) | (utf8[i + 1] & 0x3Fu);
            n = 2;
        }
        // Library texts are 16-bit units: characters beyond are not taken.
        out += static_cast<wchar_t>(cp <= 0xFFFF ? cp : L'?');
        i += n;
    }
    return out;
}

// Recursive descent over one row, with m_at as the shared read position. It keeps a reference to
// the text, so the string must outlive the parser.
class Parser {
public:
    explicit Parser(const std::string& text) : m_text(text) {}
    // The entities of a row; false with the reason.
    bool Row(std::vector<Ent>& out, std::string& error) {
        for (;;) {
            SkipBlanks();
            if (m_at >= m_text.size()) return true;
            Ent e;
            if (!Entity(e, error, 0)) return false;
            out.push_back(std::move(e));
        }
    }

private:
    void SkipBlanks() {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\r'))
            ++m_at;
    }
    // Expects m_at on a character that is not a blank; both callers skip blanks and test for the
    // end first. On success m_at stands just behind the entity and its sub-list.
    bool Entity(Ent& e, std::string& error, int depth) {
        // Bounds the recursion: entities of a row have depth 0, so 32 levels of sub-lists pass and
        // an entity in a 33rd is refused.
        if (depth > 32) {
            error = "sub-lists nested too deep";
            return false;
        }
        const char c = m_text[m_at];
        // A parenthesis cannot start an entity. This also refuses "A (B)", where the blank cuts
        // the sub-list off from its owner.
        if (c == '(' || c == ')') {
            error = std::string("unexpected '") + c + "'";
            return false;
        }
        if (c == '~') {
            ++m_at;
        } else if (c == '"') {
            // There is no escape: the next quote ends the text, so a text cannot contain one,
            // while blanks and parentheses may stand in it.
            const std::size_t close = m_text.find('"', m_at + 1);
            if (close == std::string::npos) {
                error = "a quoted text is not closed";
                return false;
            }
            e.text = Widen(m_text.substr(m_at + 1, close - m_at - 1));
            m_at = close + 1;
        } else {
            // A word also ends at a parenthesis, so in A(B C) the text is "A" and the sub-list
            // holds B and C.
            const std::size_t end = m_text.find_first_of(" \t\r()", m_at);
            const std::size_t stop = end == std::string::npos ? m_text.size() : end;
            e.text = Widen(m_text.substr(m_at, stop - m_at));
            m_at = stop;
        }
        if (m_at < m_text.size() && m_text[m_at] == '(') {
            ++m_at;
            for (;;) {
                SkipBlanks();
                if (m_at >= m_text.size()) {
                    error = "a sub-list is not closed";
                    return false;
                }
                if (m_text[m_at] == ')') {
                    ++m_at;
                    break;
                }
                Ent child;
                if (!Entity(child, error, depth + 1)) return false;
                e.list.push_back(std::move(child));
            }
        }
        return true;
    }

    const std::string& m_text;
    std::size_t m_at = 0;
};

// The position in the list is the section's index in VariantDesc::sections, so the order must
// agree with the fixture's section ids.
int SectionOf(const std::string& name) {
    const char* names[] = {"varlist", "valnames", "values", "codes", "extents", "preview", "matrices"};
    for (int i = 0; i < kSectionIds; ++i)
        if (name == names[i]) return i;
    return -1;
}

// Goes to standard output, unlike file errors; the result is the exit status, so callers return it
// directly.
int Fail(int line, const std::string& reason) {
    std::printf("error %d: %s\n", line, reason.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (tools::AnswerHelp(argc, argv, kUsage)) return 0;
    for (int i = 1; i < argc; ++i)
        if (tools::IsOption(argv[i])) return tools::UnknownOption("kmdmake", argv[i], kUsage);
    if (argc != 3) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    std::string description, why;
    if (!tools::ReadWholeFile(argv[1], description, why)) {
        std::fprintf(stderr, "kmdmake: cannot read %s: %s\n", argv[1], why.c_str());
        return 1;
    }
    std::istringstream in(description);
    std::vector<VariantDesc> variants;
    // -1 means that no section is open, and a row is then refused.
    int section = -1;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t first = line.find_first_not_of(" \t");
        // Skipped lines still count, because the loop header advances the number; errors thus name
        // the line of the file.
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream words(line.substr(first));
        std::string keyword;
        words >> keyword;
        std::string rest;
        std::getline(words, rest);
        const std::size_t restStart = rest.find_first_not_of(" \t");
        // Only leading blanks go; trailing ones stay part of a variant or section name.
        rest = restStart == std::string::npos ? std::string() : rest.substr(restStart);
        if (keyword == "variant") {
            if (rest.empty()) return Fail(number, "a variant needs a name");
            VariantDesc v;
            v.name = Widen(rest);
            // Sections that the description leaves out: the optional ones absent.
            v.sections[kPreview].present = false;
            v.sections[kMatrices].present = false;
            variants.push_back(std::move(v));
            // Without this, a row right after the variant line would land in the new variant under
            // the previous one's section.
            section = -1;
        } else if (keyword == "section") {
            if (variants.empty()) return Fail(number, "a section outside a variant");
            section = SectionOf(rest);
            if (section < 0) return Fail(number, "unknown section " + rest);
            // Naming a section makes it present even without rows; naming it again adds further
            // rows to the same table.
            variants.back().sections[static_cast<std::size_t>(section)].present = true;
        } else if (keyword == "row") {
            if (section < 0) return Fail(number, "a row outside a section");
            Line row;
            std::string error;
            if (!Parser(rest).Row(row, error)) return Fail(number, error);
            variants.back().sections[static_cast<std::size_t>(section)].table.push_back(std::move(row));
        } else {
            return Fail(number, "unknown keyword " + keyword);
        }
    }
    if (variants.empty()) return Fail(0, "no variant");
    const std::vector<std::uint8_t> bytes = BuildLibrary(variants);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the one test below covers a failed open, write or flush.
    out.close();
    if (!out) {
        std::fprintf(stderr, "kmdmake: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
