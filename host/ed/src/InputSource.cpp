#include "ed/InputSource.h"

#include <istream>

#include "win/CodePage.h"
#include "win/TextCodec.h"

namespace ed {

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
    m_prompts.push_back(prompt);
    if (m_items.empty()) return std::nullopt;
    InputLine l = std::move(m_items.front());
    m_items.pop_front();
    return l;
}

bool readInputStream(std::istream& in, std::string& bytes) {
    bytes.clear();
    char chunk[65536];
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

ScriptInput::ScriptInput(std::string_view bytes) {
    if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
        static_cast<unsigned char>(bytes[1]) == 0xBB && static_cast<unsigned char>(bytes[2]) == 0xBF)
        bytes.remove_prefix(3);
    size_t start = 0;
    while (start < bytes.size()) {
        size_t nl = bytes.find('\n', start);
        size_t end = nl == std::string_view::npos ? bytes.size() : nl;
        std::string_view line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        m_lines.push_back(win::Utf8ToWide(line));
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
}

std::optional<InputLine> ScriptInput::next(const std::wstring&) {
    if (m_pos >= m_lines.size()) return std::nullopt;
    m_line = static_cast<int>(m_pos) + 1;
    return classifyLine(m_lines[m_pos++]);
}

} // namespace ed
