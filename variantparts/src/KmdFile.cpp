#include "KmdFile.h"

#include "win/WinFile.h"
#include "win/WinPath.h"

namespace kmd {

LibraryFile::~LibraryFile() {
  if (file_) std::fclose(file_);
}

bool LibraryFile::open(const std::wstring& path) {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (path.empty()) return false;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  file_ = _wfopen(path.c_str(), L"rb");
  if (!file_) return false;
  if (std::fseek(file_, 0, SEEK_END) != 0) return false;
  const long end = std::ftell(file_);
  size_ = end < 0 ? 0 : static_cast<std::int64_t>(end);
  return true;
}

bool LibraryFile::read(std::int64_t offset, std::int64_t count, std::vector<std::uint8_t>& out) {
  out.clear();
  if (!file_ || offset < 0 || offset > size_ || count < 0) return false;
  if (count > size_ - offset) count = size_ - offset;
  if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) return false;
  out.resize(static_cast<std::size_t>(count));
  const std::size_t got = count == 0 ? 0 : std::fread(out.data(), 1, out.size(), file_);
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

}  // namespace kmd
