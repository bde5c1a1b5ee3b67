// Reads the lines of a Forth file: a carriage return, a line feed or either
// pair of them ends a line; a last line without an end counts; characters
// beyond the line limit are dropped.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace f83 {

class LineReader {
public:
    LineReader(std::FILE* file, std::size_t maxChars) : m_file(file), m_max(maxChars) {}
    // False at the end of the file.
    bool Next(std::string& line);

private:
    int Get();
    void Unget() { --m_pos; }

    std::FILE* m_file;
    std::size_t m_max;
    unsigned char m_buf[4096];
    std::size_t m_pos = 0, m_len = 0;
};

} // namespace f83
