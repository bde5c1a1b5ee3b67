// The menu files of the panels: the own format ("Corvane Q9Z4 Menu", read
// and written) and the Tarvix format ("Tarvix Menu", read only). Both are
// single-byte text; the readers work on the file's bytes and check every
// read against the bytes that remain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "q9z4ui/CV_Application.h"
#include "q9z4ui/MenuPanel.h"

// The shape token of a Tarvix button.
struct TvxButtonType {
    wchar_t type = L'T';
    wchar_t sign = L'+';
    int familyId = 0;
    int colours[4] = {1, 0, 0, 1};
};

// Flags of ParseGeometry.
enum : int {
    kGeoX = 0x01,
    kGeoY = 0x02,
    kGeoWidth = 0x04,
    kGeoHeight = 0x08,
    kGeoXNegative = 0x10,
    kGeoYNegative = 0x20,
};

TvxButtonType ParseTvxButtonType(const std::wstring& token);
// The flags of what was given; 0 (and nothing taken) when the text does not parse.
int ParseGeometry(const std::wstring& text, int& x, int& y, int& width, int& height);

// The Args field of an own menu line: a line end, a line feed and a TAB
// written in caret form as the menu editor shows them (^M, ^J, ^I) and a
// caret doubled, so that the line stays one line of its format; read back
// into the argument as it was.
std::wstring EscapeMenuArgs(const std::wstring& args);
std::wstring UnescapeMenuArgs(const std::wstring& field);

// A cursor over a menu file's characters (bytes taken as code page 1252).
class MenuText {
public:
    explicit MenuText(std::wstring text) : m_text(std::move(text)) {}
    bool AtEnd() const { return m_pos >= m_text.size(); }
    // The next line without its end (CR LF or LF); false at the end.
    bool ReadLine(std::wstring& line);
    // Characters up to the terminator or the end (terminator not stored).
    std::size_t ReadFieldUntil(std::wstring& field, wchar_t terminator);
    bool ReadWord(std::wstring& word);
    bool ReadInt(int& value);
    bool ReadHexWord(unsigned short& value);
    void SkipSpace();
    // Past the next occurrence of the character; false when there is none.
    bool SkipPast(wchar_t c);

private:
    std::wstring m_text;
    std::size_t m_pos = 0;
};

// Width and height of a Tarvix button image that the reader accepts.
inline constexpr int kMaxTvxImageSide = 1024;
