#include "ProfileDoc.h"

#include "ProfileArchive.h"
#include "win/WinFile.h"
#include "win/WinPath.h"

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
    if (path.empty() || win::ReadFileBytes(win::MapPath(path), bytes)) return false;
    return LoadProfile(std::as_bytes(std::span<const char>(bytes)));
}

bool CProfileDoc::OnSaveDocument(std::wstring_view path) {
    if (path.empty()) return false;
    return !win::WriteFileAtomic(win::MapPath(path), SaveProfile());
}
