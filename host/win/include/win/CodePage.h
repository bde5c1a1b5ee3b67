// The platform's code page conversions. Code page 1252 is the Windows "ANSI"
// code page of files and the A interfaces: CP_ACP, CP_OEMCP, CP_THREAD_ACP and
// 1252 are code page 1252 on this machine; CP_UTF8 is UTF-8.
#pragma once

#include "win/WinTypes.h"

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_OEMCP = 1;
inline constexpr UINT CP_THREAD_ACP = 3;
inline constexpr UINT CP_UTF8 = 65001;

UINT GetACP();
// cbMultiByte / cchWideChar of -1 means "terminated input, terminator included
// in the result"; an empty input (0) fails with ERROR_INVALID_PARAMETER. A zero
// output size asks for the needed size. Too small an output: 0 and
// ERROR_INSUFFICIENT_BUFFER. Characters without a code page 1252 byte become
// '?' (or lpDefaultChar), and *lpUsedDefaultChar tells whether that happened.
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar);
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                        LPBOOL lpUsedDefaultChar);

// Compares code unit by code unit, as the platform compares names of files,
// registry keys and environment variables; with bIgnoreCase both texts are
// upper-cased first (ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic
// letters). A count of -1 means a terminated text. Returns CSTR_LESS_THAN,
// CSTR_EQUAL or CSTR_GREATER_THAN; 0 and ERROR_INVALID_PARAMETER for a null
// text, a count below -1 or a bIgnoreCase other than TRUE or FALSE.
inline constexpr int CSTR_LESS_THAN = 1;
inline constexpr int CSTR_EQUAL = 2;
inline constexpr int CSTR_GREATER_THAN = 3;
int CompareStringOrdinal(LPCWSTR lpString1, int cchCount1, LPCWSTR lpString2, int cchCount2,
                         BOOL bIgnoreCase);
