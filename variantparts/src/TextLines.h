// Line splitting shared by the engine's text files: lines end at LF, a CR
// before it is dropped, and a line longer than the reader's buffer keeps its
// first characters only (the rest of that line is dropped, not read as a new
// line).
#pragma once

#include <cstddef>
#include <string_view>

namespace kmd {

template <typename Char> class LineReader {
public:
    LineReader(std::basic_string_view<Char> text, std::size_t maxChars) : m_text(text), m_max(maxChars) {}

    bool next(std::basic_string_view<Char>& line) {
        if (m_pos >= m_text.size()) return false;
        std::size_t end = m_text.find(Char('\n'), m_pos);
        if (end == std::basic_string_view<Char>::npos) end = m_text.size();
        line = m_text.substr(m_pos, end - m_pos);
        m_pos = end + 1;
        if (!line.empty() && line.back() == Char('\r')) line.remove_suffix(1);
        if (line.size() > m_max) line = line.substr(0, m_max);
        return true;
    }

private:
    std::basic_string_view<Char> m_text;
    std::size_t m_max;
    std::size_t m_pos = 0;
};

} // namespace kmd
