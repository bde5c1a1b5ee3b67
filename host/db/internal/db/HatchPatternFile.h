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

} // namespace cvdb
