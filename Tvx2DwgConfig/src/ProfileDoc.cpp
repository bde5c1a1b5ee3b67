/*
 * Loads and saves a profile document as a whole file. Opening reads all bytes into memory and runs
 * Serialize over a loading archive; saving runs the same Serialize into a storing archive and
 * swaps the result in for the old file. An empty path fails both ways.
 */
#include "tvx2dwgconfig/ProfileDoc.h"

#include <cstdio>
#include <string>

#include "tvx2dwgconfig/ProfileArchive.h"
#include "win/Environment.h"
#include "win/WinCrt.h"
#include "win/WinFile.h"

namespace {

bool ReadWholeFile(const std::wstring& path, std::string& bytes) {
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file) return false;
    const long length = _filelength(_fileno(file));
    bool ok = length >= 0;
    if (ok) {
        bytes.resize(static_cast<std::size_t>(length));
        // Cuts the buffer to the bytes really read; ferror then tells a read error from a file
        // that merely ended early.
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
        ok = std::ferror(file) == 0;
    }
    std::fclose(file);
    return ok;
}

// A temporary file beside the target, on the disk before it replaces the
// target: a reader sees the old profile or the new one, never a part.
bool ReplaceWholeFile(const std::wstring& path, const std::string& bytes) {
    // The process id keeps two processes that save the same profile from writing into one
    // temporary file.
    const std::wstring temp = path + L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    FILE* file = _wfopen(temp.c_str(), L"wb");
    if (!file) return false;
    // fflush must come before _commit, which only sees what has left the runtime's own buffer. The
    // file is closed even after a failure, so that it can be deleted.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() &&
                         std::fflush(file) == 0 && _commit(_fileno(file)) == 0;
    const bool closed = std::fclose(file) == 0;
    if (written && closed && MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    DeleteFileW(temp.c_str());
    return false;
}

} // namespace

bool CProfileDoc::LoadProfile(std::span<const std::byte> bytes) {
    CProfileArchive archive(bytes);
    return Serialize(archive);
}

std::string CProfileDoc::SaveProfile() {
    CProfileArchive archive;
    Serialize(archive);
    return archive.Bytes();
}

bool CProfileDoc::OnOpenDocument(std::wstring_view path) {
    std::string bytes;
    if (path.empty() || !ReadWholeFile(std::wstring(path), bytes)) return false;
    return LoadProfile(std::as_bytes(std::span<const char>(bytes)));
}

bool CProfileDoc::OnSaveDocument(std::wstring_view path) {
    if (path.empty()) return false;
    return ReplaceWholeFile(std::wstring(path), SaveProfile());
}
