#include "KmdFile.h"

#include "win/WinFile.h"
#include "win/WinPath.h"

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
    if (!m_file || offset < 0 || offset > m_size || count < 0) return false;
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
    return !win::WriteFileAtomic(win::MapPath(path), bytes);
}

} // namespace kmd
