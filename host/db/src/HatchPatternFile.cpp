/*
 * Looks up hatch patterns in a pattern file located by the host's file search. One path finds a
 * named pattern and parses its definition lines into PatternLine entries, the other collects the
 * header names to list them or test for one. Nothing is cached, so each lookup through the host
 * reads the file again. Wanted names lose one leading underscore and are compared in dbFold form.
 */
#include "db/HatchPatternFile.h"

#include <cmath>
#include <cwchar>

#include "DbImpl.h"
#include "db/AcDbHostApplicationServices.h"
#include "win/CodePage.h"
#include "win/FileBytes.h"
#include "win/TextCodec.h"
#include "win/WinPath.h"

namespace cvdb {

namespace {
// The text of the pattern file found through the host's file search.
bool patternText(const wchar_t* file, AcDbDatabase* db, std::wstring& text) {
    std::wstring found;
    if (acdbHostApplicationServices()->findFile(found, file && *file ? file : L"acad.pat", db) != Acad::eOk)
        return false;
    std::string raw;
    // A nonzero result from ReadFileBytes counts as failure.
    if (win::ReadFileBytes(win::MapPath(found), raw)) return false;
    text = win::Cp1252ToWide(raw);
    return true;
}

// The numbers of a definition line ("45, 0, 0, 0, 3.175, ..."); false on anything else.
bool readNumbers(const std::wstring& line, std::vector<double>& out) {
    // Values are appended as they are read, so a failed line can leave some in out. An empty field
    // between commas fails, while a trailing comma is accepted.
    size_t pos = 0;
    while (pos < line.size()) {
        const size_t comma = line.find(L',', pos);
        const std::wstring field =
            line.substr(pos, comma == std::wstring::npos ? std::wstring::npos : comma - pos);
        wchar_t* end = nullptr;
        const double v = std::wcstod(field.c_str(), &end);
        if (end == field.c_str()) return false;
        for (const wchar_t* p = end; *p; ++p)
            if (*p != L' ' && *p != L'\t' && *p != L'\r') return false;
        // wcstod also accepts "inf" and "nan", which must not reach the geometry.
        if (!std::isfinite(v)) return false;
        out.push_back(v);
        if (comma == std::wstring::npos) break;
        pos = comma + 1;
    }
    return true;
}
} // namespace

// A header without definition lines still returns true, with lines empty. A malformed line inside
// the wanted pattern returns false and leaves the earlier ones in lines.
bool parsePatternLines(const std::wstring& text, const std::wstring& name, std::vector<PatternLine>& lines) {
    lines.clear();
    const std::wstring want = dbFold(!name.empty() && name[0] == L'_' ? name.substr(1) : name);
    if (want.empty()) return false;
    bool inside = false, found = false;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t eol = text.find(L'\n', pos);
        const size_t end = eol == std::wstring::npos ? text.size() : eol;
        std::wstring line = text.substr(pos, end - pos);
        pos = end + 1;
        while (!line.empty() && (line.back() == L'\r' || line.back() == L' '))
            line.pop_back();
        if (line.empty() || line[0] == L';') continue;
        if (line[0] == L'*') {
            // The next header ends the wanted pattern, so the first of several with the same name
            // wins.
            if (found) break;
            const size_t comma = line.find(L',');
            // In "*ANSI31, x" the comma is at 7, so 6 characters from index 1 give "ANSI31".
            std::wstring n = line.substr(1, comma == std::wstring::npos ? std::wstring::npos : comma - 1);
            while (!n.empty() && n.back() == L' ')
                n.pop_back();
            inside = dbFold(n) == want;
            found = inside;
            continue;
        }
        // Lines of other patterns are skipped unparsed, so errors there do no harm.
        if (!inside) continue;
        std::vector<double> v;
        // Five numbers are required; any further ones are dash lengths, so "45, 0, 0, 0, 3.175"
        // has none.
        if (!readNumbers(line, v) || v.size() < 5 || v.size() > 5 + kMaxPatternDashes ||
            lines.size() >= kMaxPatternFamilies)
            return false;
        PatternLine pl;
        pl.angle = v[0];
        pl.baseX = v[1];
        pl.baseY = v[2];
        pl.offsetAlong = v[3];
        pl.offsetAcross = v[4];
        pl.dashes.assign(v.begin() + 5, v.end());
        lines.push_back(std::move(pl));
    }
    return found;
}

bool hatchPatternLines(const std::wstring& name, std::vector<PatternLine>& lines, const wchar_t* file,
                       AcDbDatabase* db) {
    lines.clear();
    std::wstring text;
    return patternText(file, db, text) && parsePatternLines(text, name, lines);
}

// Returns names in file order with their original spelling, or an empty list if the file can't be
// found or read.
std::vector<std::wstring> hatchPatternNames(const wchar_t* file, AcDbDatabase* db) {
    std::vector<std::wstring> names;
    std::wstring found;
    if (acdbHostApplicationServices()->findFile(found, file && *file ? file : L"acad.pat", db) != Acad::eOk)
        return names;
    std::string raw;
    if (win::ReadFileBytes(win::MapPath(found), raw)) return names;
    const std::wstring text = win::Cp1252ToWide(raw);
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t eol = text.find(L'\n', pos);
        const size_t end = eol == std::wstring::npos ? text.size() : eol;
        if (text[pos] == L'*') {
            const size_t comma = text.find(L',', pos);
            // The comma search isn't bound to this line: the hit may lie further down or be npos,
            // the largest value, and then the line end applies.
            size_t stop = comma < end ? comma : end;
            // Stopping at pos + 1 keeps the asterisk out of the trimming; a bare "*" yields no
            // name.
            while (stop > pos + 1 && (text[stop - 1] == L'\r' || text[stop - 1] == L' '))
                --stop;
            if (stop > pos + 1) names.push_back(text.substr(pos + 1, stop - pos - 1));
        }
        pos = end + 1;
    }
    return names;
}

bool isHatchPatternName(const std::wstring& name, const wchar_t* file, AcDbDatabase* db) {
    std::wstring want = dbFold(!name.empty() && name[0] == L'_' ? name.substr(1) : name);
    // An empty name or a lone underscore matches nothing, and the file isn't read.
    if (want.empty()) return false;
    for (const std::wstring& n : hatchPatternNames(file, db))
        if (dbFold(n) == want) return true;
    return false;
}

} // namespace cvdb
