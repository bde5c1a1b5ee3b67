/*
 * Reads files in bounded pieces or whole, replaces files through a temporary one, and widens
 * single-byte text. LibraryFile owns one C stream: open() measures the size that read() later uses
 * as its limit, and the destructor closes the stream. ReadWholeFile and FileReadable use a
 * short-lived LibraryFile, so their handle is closed on return.
 */
#include "KmdFile.h"

#include <algorithm>
#include <climits>

#include "win/CodePage.h"
#include "win/Environment.h"
#include "win/WinCrt.h"
#include "win/WinFile.h"

namespace kmd {

LibraryFile::~LibraryFile() {
    if (m_file) std::fclose(m_file);
}

bool LibraryFile::open(const std::wstring& path) {
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (path.empty()) return false;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
    m_file = _wfopen(path.c_str(), L"rb");
    if (!m_file) return false;
    if (std::fseek(m_file, 0, SEEK_END) != 0) return false;
    const long end = std::ftell(m_file);
    m_size = end < 0 ? 0 : static_cast<std::int64_t>(end);
    return true;
}

bool LibraryFile::read(std::int64_t offset, std::int64_t count, std::vector<std::uint8_t>& out) {
    out.clear();
    // An offset equal to the size is valid and yields an empty result with true.
    if (!m_file || offset < 0 || offset > m_size || count < 0) return false;
    // Comparing with the remaining bytes avoids an overflow in offset + count. With size 100,
    // offset 90 and count 20, ten bytes are read.
    if (count > m_size - offset) count = m_size - offset;
    if (std::fseek(m_file, static_cast<long>(offset), SEEK_SET) != 0) return false;
    out.resize(static_cast<std::size_t>(count));
    const std::size_t got = count == 0 ? 0 : std::fread(out.data(), 1, out.size(), m_file);
    out.resize(got);
    return true;
}

bool ReadWholeFile(const std::wstring& path, std::vector<std::uint8_t>& out) {
    LibraryFile file;
    return file.open(path) && file.read(0, file.size(), out);
}

bool FileReadable(const std::wstring& path) {
    LibraryFile file;
    return file.open(path);
}

bool WriteWholeFile(const std::wstring& path, std::string_view bytes) {
    if (path.empty()) return false;
    // A temporary file beside the target, on the disk before it replaces the
    // target: a reader sees the old file or the new one, never a part.
    const std::wstring temp = path + L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    FILE* file = _wfopen(temp.c_str(), L"wb");
    if (!file) return false;
    // fflush hands the C buffer to the system and _commit then forces it to disk, so the order
    // matters.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() &&
                         std::fflush(file) == 0 && _commit(_fileno(file)) == 0;
    // Closed even after a failed write, and before the move, which needs the file released. If a
    // step fails, only the temporary file is deleted and the target stays as it was.
    const bool closed = std::fclose(file) == 0;
    if (written && closed && MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    DeleteFileW(temp.c_str());
    return false;
}

std::wstring AnsiToWide(std::string_view bytes) {
    // One character per byte in code page 1252.
    std::wstring text(bytes.size(), L'\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        // The conversion takes int lengths, so long input goes through in chunks. One byte gives
        // one wide character here, so n is also enough output room and done serves both buffers.
        const int n = static_cast<int>(std::min<std::size_t>(INT_MAX / 2, bytes.size() - done));
        const int got = MultiByteToWideChar(1252, 0, bytes.data() + done, n, text.data() + done, n);
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    text.resize(done);
    return text;
}

} // namespace kmd
