#include "HostText.h"

#include <climits>

#include "win/CodePage.h"
#include "win/WinFile.h"

namespace f83 {

namespace {

constexpr UINT kAnsiCodePage = 1252;

} // namespace

std::string WideToNarrow(const wchar_t* text, std::size_t maxBytes) {
    if (!text) return {};
    std::wstring_view view(text);
    if (view.size() > maxBytes) view = view.substr(0, maxBytes); // one byte per character
    if (view.empty() || view.size() > INT_MAX) return {};
    std::string bytes(view.size(), '\0');
    const int n = static_cast<int>(view.size());
    const int got = WideCharToMultiByte(kAnsiCodePage, 0, view.data(), n, bytes.data(), n, nullptr, nullptr);
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return bytes;
}

void NarrowToWide(std::string_view text, wchar_t* out, std::size_t cap) {
    if (cap == 0) return;
    const std::size_t length = std::min({text.size(), cap - 1, static_cast<std::size_t>(INT_MAX)});
    const int n = static_cast<int>(length);
    const int got = n == 0 ? 0 : MultiByteToWideChar(kAnsiCodePage, 0, text.data(), n, out, n);
    out[got > 0 ? got : 0] = 0;
}

// Windows-style paths, as the panel plug-in gives them, are opened by the
// platform; the file is read as bytes and the line reader takes every kind of
// line end.
std::FILE* OpenForReading(const wchar_t* path) {
    if (!path || !*path) return nullptr;
    std::FILE* f = _wfopen(path, L"rb");
    struct _stat info {};
    if (f && (_fstat(_fileno(f), &info) != 0 || (info.st_mode & _S_IFMT) == _S_IFDIR)) {
        std::fclose(f);
        return nullptr;
    }
    return f;
}

} // namespace f83
