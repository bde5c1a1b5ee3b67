// C runtime functions of the platform that the Linux C library lacks.
// Case-insensitive comparisons compare lower-case forms, as the platform's C
// runtime does ('_' sorts before letters); the wide forms fold ASCII, Latin-1,
// Latin Extended-A, Greek and Cyrillic letters, the narrow forms ASCII only.
#pragma once

#include <cstddef>

// Decimal number after optional white space and sign; stops at the first
// other character; no digits -> 0; out of range -> INT_MIN / INT_MAX.
int _wtoi(const wchar_t* str);
long _wtol(const wchar_t* str);
int _wcsicmp(const wchar_t* a, const wchar_t* b);
int _wcsnicmp(const wchar_t* a, const wchar_t* b, std::size_t count);
int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, std::size_t count);
