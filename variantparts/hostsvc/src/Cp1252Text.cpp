/*
 * Converts between code page 1252 bytes and wide text with two calls of the Windows function each
 * way, one to measure and one to fill.
 */
#include "Cp1252Text.h"

#include "win/CodePage.h"

std::wstring WideOfCp1252(std::string_view bytes) {
    if (bytes.empty()) return std::wstring();
    const int n = MultiByteToWideChar(1252, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    // A failed measuring call gives 0; the result is then an empty string and the second call is
    // skipped.
    std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(1252, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
    return out;
}

std::string Cp1252OfWide(std::wstring_view text) {
    if (text.empty()) return std::string();
    const int n = WideCharToMultiByte(1252, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(1252, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                            nullptr);
    return out;
}
