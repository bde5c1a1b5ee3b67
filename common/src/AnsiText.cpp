#include "common/AnsiText.h"

#include <algorithm>
#include <climits>

#include "win/CodePage.h"

namespace {

// The code page has one byte per character, so a text converts piece by piece
// and the result has as many characters as the input has bytes.
constexpr std::size_t kPiece = INT_MAX / 2;
constexpr UINT kAnsiCodePage = 1252;

} // namespace

std::wstring AnsiToWide(std::string_view bytes) {
    std::wstring text(bytes.size(), L'\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const int n = static_cast<int>(std::min(kPiece, bytes.size() - done));
        const int got = MultiByteToWideChar(kAnsiCodePage, 0, bytes.data() + done, n, text.data() + done, n);
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    text.resize(done);
    return text;
}

std::string WideToAnsi(std::wstring_view text) {
    std::string bytes(text.size(), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const int n = static_cast<int>(std::min(kPiece, text.size() - done));
        const int got = WideCharToMultiByte(kAnsiCodePage, 0, text.data() + done, n, bytes.data() + done, n,
                                            nullptr, nullptr);
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return bytes;
}
