// Workbooks as the spreadsheet program keeps them, and their files: Office
// Open XML workbooks (.xlsx, templates .xltx; files named .xls or .xlt are
// read and written in the same form).
#pragma once

#include <filesystem>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace office {

// The text of a cell. Cells that show one shared string of a file refer to
// that one text instead of each holding a copy of it.
class CellText {
public:
    CellText() = default;
    CellText(std::wstring text) { *this = std::move(text); }
    CellText(const wchar_t* text) { *this = std::wstring(text ? text : L""); }
    CellText& operator=(std::wstring text) {
        m_text = text.empty() ? nullptr : std::make_shared<const std::wstring>(std::move(text));
        return *this;
    }
    CellText& operator=(const wchar_t* text) { return *this = std::wstring(text ? text : L""); }
    CellText& assign(const wchar_t* text, std::size_t length) { return *this = std::wstring(text, length); }

    const std::wstring& str() const { return m_text ? *m_text : Empty(); }
    operator const std::wstring&() const { return str(); }
    const wchar_t* c_str() const { return str().c_str(); }
    bool empty() const { return !m_text; }
    std::size_t size() const { return str().size(); }
    bool operator==(const CellText& other) const { return str() == other.str(); }
    bool operator==(const std::wstring& other) const { return str() == other; }
    bool operator==(const wchar_t* other) const { return str() == (other ? other : L""); }
    // Whether two cells refer to the same text (not merely equal ones).
    bool SharesWith(const CellText& other) const { return m_text && m_text == other.m_text; }

private:
    static const std::wstring& Empty() {
        static const std::wstring empty;
        return empty;
    }
    std::shared_ptr<const std::wstring> m_text;
};

// A cell: a text, or a number (kept as its written form) with an optional
// formula that came with a file.
struct Cell {
    CellText text;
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
// What one file may bring: cells with content in all its sheets, and XML
// tags in one part (a cell with a formula and a value takes six). A file
// beyond them is refused.
inline constexpr std::size_t kMaxFileCells = 250000;
inline constexpr std::size_t kMaxPartTags = 8 * kMaxFileCells;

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
