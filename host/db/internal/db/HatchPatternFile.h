// The host's hatch pattern file: the names it defines, for the pattern
// system variable and the boundary hatch, which accept only known patterns.
#pragma once

#include <string>
#include <vector>

class AcDbDatabase;

namespace cvdb {

// The pattern names of a pattern file ("*NAME,description" lines), in file
// order, as written there. The file is found through the host's file search
// (null: "acad.pat"); empty when there is none.
std::vector<std::wstring> hatchPatternNames(const wchar_t* file = nullptr, AcDbDatabase* db = nullptr);

// Whether the pattern file defines the name, compared without regard to
// case; a leading "_" (the language-neutral form, "_ANSI31") is ignored.
bool isHatchPatternName(const std::wstring& name, const wchar_t* file = nullptr, AcDbDatabase* db = nullptr);

// One line family of a pattern as the file defines it: the angle in
// degrees, the origin, the offset from one line to the next (along and
// across the line) and the dashes (positive drawn, negative gaps).
struct PatternLine {
    double angle = 0.0;
    double baseX = 0.0, baseY = 0.0;
    double offsetAlong = 0.0, offsetAcross = 0.0;
    std::vector<double> dashes;
};

// The most line families and dashes per family a pattern may have.
inline constexpr size_t kMaxPatternFamilies = 1000;
inline constexpr size_t kMaxPatternDashes = 100;

// The line families of the pattern `name` in the text of a pattern file;
// false when it does not define it, a line does not read, or it has more
// families or dashes than the limits above.
bool parsePatternLines(const std::wstring& text, const std::wstring& name, std::vector<PatternLine>& lines);

// The line families of a pattern (name compared as above); false when the
// file does not define it or a line does not read.
bool hatchPatternLines(const std::wstring& name, std::vector<PatternLine>& lines,
                       const wchar_t* file = nullptr, AcDbDatabase* db = nullptr);

} // namespace cvdb
