// Text conversions of the stand-in: code page 1252 (files and the A
// interfaces), UTF-8 (terminal, Linux file names, environment) and UTF-16 (what
// the platform stores), and the platform's case folding of names. This is the
// only place that converts; MultiByteToWideChar and WideCharToMultiByte
// (CodePage.h) are built on it.
#pragma once

#include <string>
#include <string_view>

#include "win/CodePage.h"

namespace win {

inline constexpr UINT kAnsiCodePage = 1252;

// Every byte maps to one character, as the platform maps code page 1252 (the
// five unassigned bytes 0x81 0x8D 0x8F 0x90 0x9D become U+0081 ... U+009D).
std::wstring Cp1252ToWide(std::string_view bytes);
// Characters without a code page 1252 byte become '?'. usedDefault (optional)
// tells whether that happened.
std::string WideToCp1252(std::wstring_view text, bool* usedDefault = nullptr);

// Invalid UTF-8 sequences decode as U+FFFD each.
std::wstring Utf8ToWide(std::string_view bytes);
// Lone surrogates and values outside Unicode encode as U+FFFD.
std::string WideToUtf8(std::wstring_view text);

// wchar_t <-> UTF-16 code units (surrogate pairs for characters above U+FFFF;
// a lone surrogate unit is passed through as it is).
std::u16string WideToUtf16(std::wstring_view text);
std::wstring Utf16ToWide(std::u16string_view units);

// Case folding as the platform compares names (registry keys, file names,
// environment variable names): upper-case mapping of ASCII, Latin-1, Latin
// Extended-A, Greek and Cyrillic letters; other characters unchanged.
wchar_t FoldUpper(wchar_t c);
std::wstring FoldUpper(std::wstring_view text);
// <0, 0, >0 comparing the folded texts by code point.
int CompareNoCase(std::wstring_view a, std::wstring_view b);
bool EqualNoCase(std::wstring_view a, std::wstring_view b);

} // namespace win
