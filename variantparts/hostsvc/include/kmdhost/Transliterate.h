// Umlauts in stored texts: written out as slash sequences ("/ae", "/SS") for
// storage and turned back for display.
#pragma once

#include <cstddef>
#include <string>

inline constexpr int kTranslitOut = 0; // for storage: umlauts to slash sequences
inline constexpr int kTranslitIn = 1;  // for display: slash sequences to umlauts
// At most this many characters are produced; a longer result is cut.
inline constexpr std::size_t kTranslitMaxChars = 5554;

std::wstring Transliterate(const wchar_t* text, int direction);
// In place on a caller's buffer of `length` characters (terminator included);
// 1, or 0 for a null buffer.
int TransliterateOut(wchar_t* buffer, std::size_t length);
int TransliterateIn(wchar_t* buffer, std::size_t length);
