// Number formatting for user texts: std::to_chars, "." as decimal point,
// and copying into callers' fixed buffers without overrunning them.
#pragma once

#include <cstddef>
#include <string>

// "%.<precision>f"
std::wstring CvFormatFixed(double v, int precision);
// "%d"
std::wstring CvFormatInt(long long v);
// The shortest of "%.6g": for numbers too long for fixed notation.
std::wstring CvFormatShort(double v);
// Copies text with its terminator when it fits into len characters.
bool CvCopyText(wchar_t* buf, std::size_t len, const std::wstring& text);
