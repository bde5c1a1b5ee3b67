// Workbooks as the spreadsheet program keeps them, and their files: Office
// Open XML workbooks (.xlsx, templates .xltx; files named .xls or .xlt are
// read and written in the same form).
#pragma once

#include <filesystem>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace office {

// A cell: a text, or a number (kept as its written form) with an optional
// formula that came with a file.
struct Cell {
    std::wstring text;
    bool number = false;
    std::wstring formula;
};

struct Sheet {
    std::wstring name;
    std::map<std::pair<long, long>, Cell> cells; // (row, column), both from 1
};

// The sheet's limits; a row or column outside them is refused.
inline constexpr long kMaxRow = 1048576;
inline constexpr long kMaxColumn = 16384;

// Column letters ("A", "xfd") -> 1..kMaxColumn; 0 when not a column.
long ColumnNumber(std::wstring_view letters);
std::wstring ColumnLetters(long column);

// Reads a workbook; false with the reason when the file is none.
bool LoadWorkbook(const std::filesystem::path& file, std::vector<Sheet>& sheets, std::wstring& error);
// The same for the bytes of a file.
bool LoadWorkbookBytes(std::span<const std::uint8_t> bytes, std::vector<Sheet>& sheets, std::wstring& error);
// Writes it (to a temporary file, then renamed over the target).
bool SaveWorkbook(const std::filesystem::path& file, const std::vector<Sheet>& sheets, std::wstring& error);

} // namespace office
