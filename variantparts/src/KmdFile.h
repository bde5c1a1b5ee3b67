// File access of the engine, on Windows-style paths through the host's
// file functions.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace kmd {

// A library file opened for binary reading; each section read opens it anew.
class LibraryFile {
public:
    LibraryFile() = default;
    LibraryFile(const LibraryFile&) = delete;
    LibraryFile& operator=(const LibraryFile&) = delete;
    ~LibraryFile();

    // False when the path names no file that can be read (folders included).
    bool open(const std::wstring& path);
    std::int64_t size() const { return m_size; }
    // Reads up to `count` bytes from `offset` (fewer at the end of the file).
    bool read(std::int64_t offset, std::int64_t count, std::vector<std::uint8_t>& out);

private:
    std::FILE* m_file = nullptr;
    std::int64_t m_size = 0;
};

bool ReadWholeFile(const std::wstring& path, std::vector<std::uint8_t>& out);
bool FileReadable(const std::wstring& path);
// Replaces the file in one step; false when it cannot be written.
bool WriteWholeFile(const std::wstring& path, std::string_view bytes);

// The engine's files are single-byte texts in code page 1252.
std::wstring AnsiToWide(std::string_view bytes);

} // namespace kmd
