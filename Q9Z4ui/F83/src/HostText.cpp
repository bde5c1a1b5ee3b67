#include "HostText.h"

#include <sys/stat.h>

#include "win/CodePage.h"
#include "win/WinFile.h"

namespace f83 {

std::string WideToNarrow(const wchar_t* text, std::size_t maxBytes) {
    if (!text) return {};
    std::wstring_view view(text);
    if (view.size() > maxBytes) view = view.substr(0, maxBytes); // one byte per character
    return win::WideToCp1252(view);
}

void NarrowToWide(std::string_view text, wchar_t* out, std::size_t cap) {
    if (cap == 0) return;
    const std::wstring wide = win::Cp1252ToWide(text.substr(0, std::min(text.size(), cap - 1)));
    const std::size_t n = std::min(wide.size(), cap - 1);
    wide.copy(out, n);
    out[n] = 0;
}

// Windows-style paths, as the panel plug-in gives them, are mapped by the
// platform layer; the file is read as bytes and the line reader takes every
// kind of line end.
std::FILE* OpenForReading(const wchar_t* path) {
    if (!path || !*path) return nullptr;
    std::FILE* f = _wfopen(path, L"rb");
    struct stat info {};
    if (f && (fstat(fileno(f), &info) != 0 || S_ISDIR(info.st_mode))) {
        std::fclose(f);
        return nullptr;
    }
    return f;
}

} // namespace f83
