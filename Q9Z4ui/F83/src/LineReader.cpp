#include "LineReader.h"

namespace f83 {

int LineReader::Get() {
    if (m_pos == m_len) {
        m_len = std::fread(m_buf, 1, sizeof m_buf, m_file);
        m_pos = 0;
        if (m_len == 0) return EOF;
    }
    return m_buf[m_pos++];
}

bool LineReader::Next(std::string& line) {
    line.clear();
    int c = Get();
    if (c == EOF) return false;
    while (c != EOF && c != '\r' && c != '\n') {
        if (line.size() < m_max) line.push_back(static_cast<char>(c));
        c = Get();
    }
    if (c != EOF) {
        const int other = c == '\r' ? '\n' : '\r';
        const int next = Get();
        // The other half of a pair belongs to this line end; anything else to the next line.
        if (next != other && next != EOF) Unget();
    }
    return true;
}

} // namespace f83
