/*
 * Supplies input lines from two sources, a queue filled by the program and the bytes of a script,
 * which hand out one InputLine per call of next and answer nullopt once used up. Script bytes are
 * decoded, cut into lines and sorted by classifyLine, while queued lines carry the kind they were
 * added with. Text sent to the command line is measured against limits on its length, its lines
 * and its inputs, together with what already waits. A check answers with a message, and an empty
 * message means the text is accepted.
 */
#include "ed/InputSource.h"

#include <cstdio>
#include <istream>
#include <string>

#include "win/CodePage.h"
#include "win/TextCodec.h"

namespace ed {

// The cancel forms must be the whole line, so "^CLINE" stays text. A leading tilde marks a sample:
// "~10,20" gives the text "10,20". An empty line falls through and keeps the default kind.
InputLine classifyLine(std::wstring text) {
    InputLine line;
    if (text == L"^C" || text == L"\x1b") {
        line.kind = InputLine::Kind::Cancel;
        return line;
    }
    if (!text.empty() && text[0] == L'~') {
        line.kind = InputLine::Kind::Sample;
        line.text = text.substr(1);
        return line;
    }
    line.text = std::move(text);
    return line;
}

std::string sentTextProblem(std::wstring_view text, std::size_t& inputs) {
    inputs = 0;
    if (text.size() > kMaxSentText)
        return "the text is longer than " + std::to_string(kMaxSentText) + " characters";
    // Each line end and each cancel ends an input; what follows the last of
    // them is one more when it is not empty.
    std::size_t lineStart = 0;
    // Kept apart from lineStart because a cancel ends an input but not its line: the line's length
    // still counts from lineStart.
    std::size_t inputStart = 0;
    int number = 1;
    // The extra turn at i == text.size() closes a last line that has no line end; the tests on i
    // come first so that text[i] is not read there.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const bool lineEnd = i == text.size() || isEnterChar(text[i]);
        if (i < text.size() && isCancelChar(text[i])) {
            ++inputs;
            inputStart = i + 1;
        }
        if (!lineEnd) continue;
        if (i - lineStart > kMaxInputLine)
            return "line " + std::to_string(number) + " is longer than " + std::to_string(kMaxInputLine) +
                   " characters";
        // "A", a line end and "B" make 2 inputs; without the "B", i equals inputStart and the
        // count stays 1.
        if (i == text.size()) {
            if (i > inputStart) ++inputs;
            break;
        }
        ++inputs;
        ++number;
        // The loop's own ++i takes the last character of the line end, so one of two characters
        // moves i by 1 here and counts once.
        i += enterLength(text, i) - 1;
        lineStart = inputStart = i + 1;
    }
    if (inputs > kMaxSentLines) return "the text has more than " + std::to_string(kMaxSentLines) + " lines";
    return {};
}

// What waits is only added in when the text passes by itself, so a fault of the text is named
// first. Text that exactly fills the remaining room is accepted.
std::string sentTextRefusal(std::wstring_view text, WaitingText waiting, std::size_t& inputs) {
    std::string why = sentTextProblem(text, inputs);
    if (why.empty() &&
        (waiting.chars + text.size() > kMaxSentText || waiting.inputs + inputs > kMaxSentLines))
        why = "the command line has too much text waiting already";
    return why;
}

void reportRefusedSentText(const std::string& why) {
    std::fprintf(stderr, "cvhost: text sent to the command line: %s\n", why.c_str());
}

// Counts by the same rule as sentTextProblem, so the two results can be added: "A", cancel, "B",
// line end gives 2.
std::size_t queuedInputs(std::wstring_view text) {
    std::size_t inputs = 0;
    std::size_t inputStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isCancelChar(text[i])) {
            ++inputs;
            inputStart = i + 1;
        } else if (isEnterChar(text[i])) {
            ++inputs;
            i += enterLength(text, i) - 1;
            inputStart = i + 1;
        }
    }
    return inputs + (text.size() > inputStart ? 1 : 0);
}

QueueInput::QueueInput(std::initializer_list<std::wstring> lines) {
    for (const auto& l : lines)
        push(l);
}

QueueInput& QueueInput::push(std::wstring text) {
    m_items.push_back(InputLine{InputLine::Kind::Text, std::move(text)});
    return *this;
}

QueueInput& QueueInput::cancel() {
    m_items.push_back(InputLine{InputLine::Kind::Cancel, {}});
    return *this;
}

QueueInput& QueueInput::sample(std::wstring point) {
    m_items.push_back(InputLine{InputLine::Kind::Sample, std::move(point)});
    return *this;
}

std::optional<InputLine> QueueInput::next(const std::wstring& prompt) {
    // Recorded before the queue is looked at, so a call that finds it empty leaves its prompt too.
    m_prompts.push_back(prompt);
    if (m_items.empty()) return std::nullopt;
    InputLine l = std::move(m_items.front());
    m_items.pop_front();
    return l;
}

bool readInputStream(std::istream& in, std::string& bytes) {
    bytes.clear();
    char chunk[65536];
    // A short last block makes read fail though bytes came, and gcount keeps it: 70000 bytes
    // arrive as 65536 and 4464.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        if (bytes.size() + static_cast<std::size_t>(in.gcount()) > kMaxInputBytes) {
            bytes.clear();
            bytes.shrink_to_fit();
            return false;
        }
        bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
    }
    return true;
}

namespace {

// UTF-16 text after its byte-order mark; false when it is none (an odd
// number of bytes, a surrogate without its partner).
bool decodeUtf16(std::string_view bytes, bool bigEndian, std::wstring& text) {
    if (bytes.size() % 2 != 0) return false;
    text.clear();
    text.reserve(bytes.size() / 2);
    auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char32_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 3 >= bytes.size()) return false;
            const char32_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) return false;
            // One wchar_t takes the whole code point, which needs 32 bits: D83D DE00 becomes
            // 0x10000 + 0xF400 + 0x200 = 0x1F600.
            text.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00)));
            i += 2;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return false;
        } else {
            text.push_back(static_cast<wchar_t>(u));
        }
    }
    return true;
}

// The script's text by the rule of single-byte files; false when it is none.
bool decodeScript(std::string_view bytes, std::wstring& text, std::string& error) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() >= 2 && ((at(0) == 0xFF && at(1) == 0xFE) || (at(0) == 0xFE && at(1) == 0xFF))) {
        if (!decodeUtf16(bytes.substr(2), at(0) == 0xFE, text)) {
            error = "not valid UTF-16 text";
            return false;
        }
        return true;
    }
    if (bytes.size() >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) bytes.remove_prefix(3);
    text = win::Utf8ToWide(bytes);
    // Bytes that do not survive the round trip are not taken as UTF-8, and the whole script is
    // read again as code page 1252.
    if (win::WideToUtf8(text) != bytes) text = win::Cp1252ToWide(bytes);
    return true;
}

} // namespace

// On failure m_error is set and no lines remain, so next ends at once. A final newline adds no
// line: "A\nB\n" gives two, "A\n\nB" three.
ScriptInput::ScriptInput(std::string_view bytes) {
    std::wstring text;
    if (!decodeScript(bytes, text, m_error)) return;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find(L'\n', start);
        size_t end = nl == std::wstring::npos ? text.size() : nl;
        std::wstring_view line = std::wstring_view(text).substr(start, end - start);
        if (!line.empty() && line.back() == L'\r') line.remove_suffix(1);
        if (line.size() > kMaxInputLine) {
            m_error = "line " + std::to_string(m_lines.size() + 1) + " is longer than " +
                      std::to_string(kMaxInputLine) + " characters";
            m_lines.clear();
            return;
        }
        m_lines.emplace_back(line);
        if (nl == std::wstring::npos) break;
        start = nl + 1;
    }
}

std::optional<InputLine> ScriptInput::next(const std::wstring&) {
    if (m_pos >= m_lines.size()) return std::nullopt;
    m_line = static_cast<int>(m_pos) + 1;
    return classifyLine(m_lines[m_pos++]);
}

} // namespace ed
