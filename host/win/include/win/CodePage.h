// Text conversions: code page 1252 (the Windows "ANSI" code page of files and
// the A interfaces), UTF-8 (terminal, Linux file names, environment) and UTF-16
// (what the platform stores). This is the only place that converts.
#pragma once

#include <string>
#include <string_view>

#include "win/WinTypes.h"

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

// The platform's conversion functions. Code pages: CP_ACP, CP_OEMCP, CP_THREAD_ACP
// and 1252 are code page 1252; CP_UTF8 is UTF-8. cbMultiByte / cchWideChar of
// -1 means "terminated input, terminator included in the result". A zero output
// size asks for the needed size. Too small an output: 0 and ERROR_INSUFFICIENT_BUFFER.
inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_OEMCP = 1;
inline constexpr UINT CP_THREAD_ACP = 3;
inline constexpr UINT CP_UTF8 = 65001;

UINT GetACP();
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar);
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                        LPBOOL lpUsedDefaultChar);
