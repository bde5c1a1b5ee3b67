// C runtime functions of the platform that the Linux C library lacks.
// Case-insensitive comparisons compare lower-case forms, as the platform's C
// runtime does ('_' sorts before letters); the wide forms fold ASCII, Latin-1,
// Latin Extended-A, Greek and Cyrillic letters, the narrow forms ASCII only.
#pragma once

#include <cstdarg>
#include <cstddef>

// Decimal number after optional white space and sign; stops at the first
// other character; no digits -> 0; out of range -> INT_MIN / INT_MAX.
int _wtoi(const wchar_t* str);
long _wtol(const wchar_t* str);
int _wcsicmp(const wchar_t* a, const wchar_t* b);
int _wcsnicmp(const wchar_t* a, const wchar_t* b, std::size_t count);
int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, std::size_t count);

// Wide formatting as the platform formats. Every wide formatting function of
// the process (swprintf, vswprintf, fwprintf, swscanf ... of <cwchar> too)
// reads its format by the platform's rule: %s and %c take wide arguments,
// %S, %C, %hs and %hc narrow ones, %ls and %lc wide ones; I64, I32 and I are
// size prefixes.
//
// _snwprintf: the whole text when it fits (terminated only when there is room
// for the terminator) and its length; else `count` characters, no terminator,
// and -1. _scwprintf: the length of the text. swprintf_s: the text, or an empty
// buffer and -1 when it does not fit.
int _snwprintf(wchar_t* buffer, std::size_t count, const wchar_t* format, ...);
int _vsnwprintf(wchar_t* buffer, std::size_t count, const wchar_t* format, va_list args);
int _scwprintf(const wchar_t* format, ...);
int _vscwprintf(const wchar_t* format, va_list args);
int swprintf_s(wchar_t* buffer, std::size_t count, const wchar_t* format, ...);
int vswprintf_s(wchar_t* buffer, std::size_t count, const wchar_t* format, va_list args);
