// Linetype definitions from .lin files: "*NAME,description" followed by
// "A,dash,dash,..." (positive: line, negative: gap, 0: dot). Complex parts in
// brackets are skipped; their dash length counts.

#include <cwchar>
#include <string>

#include "DbImpl.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbSymbolTable.h"
#include "win/CodePage.h"
#include "win/WinFile.h"
#include "win/WinPath.h"
#include "win/TextCodec.h"
#include "win/FileBytes.h"

Acad::ErrorStatus acdbLoadLineTypeFile(const ACHAR* ltname, const ACHAR* fname, AcDbDatabase* pDb) {
    if (!ltname || !*ltname) return Acad::eInvalidInput;
    if (!pDb) pDb = acdbHostApplicationServices()->workingDatabase();
    if (!pDb) return Acad::eNoDatabase;
    std::wstring found;
    // A null or empty file name falls back to acad.lin. The host's search fills found with the
    // path that is read below.
    if (acdbHostApplicationServices()->findFile(found, fname && *fname ? fname : L"acad.lin", pDb) !=
        Acad::eOk)
        return Acad::eFileNotFound;
    std::string raw;
    if (win::ReadFileBytes(win::MapPath(found), raw)) return Acad::eFileAccessErr;
    std::wstring text = win::Cp1252ToWide(raw);
    // Both sides of the name comparison go through dbFold, so the wanted name is folded once here
    // and each name in the file as it is met. A lone "*" asks for every definition.
    std::wstring want = dbFold(ltname);
    const bool all = want == L"*";
    int loaded = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find(L'\n', pos);
        std::wstring line = text.substr(pos, eol == std::wstring::npos ? std::wstring::npos : eol - pos);
        pos = eol == std::wstring::npos ? text.size() : eol + 1;
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        if (line.empty() || line[0] != L'*') continue;
        size_t comma = line.find(L',');
        std::wstring name = line.substr(1, comma == std::wstring::npos ? std::wstring::npos : comma - 1);
        std::wstring desc = comma == std::wstring::npos ? L"" : line.substr(comma + 1);
        // The pattern line of a skipped definition needs no handling: it does not begin with "*",
        // so the next turn of the loop passes over it.
        if (!all && dbFold(name) != want) continue;
        // The pattern line follows.
        size_t eol2 = text.find(L'\n', pos);
        std::wstring pat = text.substr(pos, eol2 == std::wstring::npos ? std::wstring::npos : eol2 - pos);
        // Moves past the pattern line too, so the loop resumes at the line after the definition.
        pos = eol2 == std::wstring::npos ? text.size() : eol2 + 1;
        auto* rec = new AcDbLinetypeTableRecord;
        rec->setName(name.c_str());
        rec->setAsciiDescription(desc.c_str());
        std::vector<double> dashes;
        int depth = 0;
        std::wstring item;
        // Starts after the comma that ends the alignment field; without a comma the list stays
        // empty. The loop runs one step past the end, where a made-up comma closes the last item.
        // For A,.5,-.2,[X,Y],-.25 the comma inside the brackets does not split, the bracketed part
        // leaves an empty item that is dropped, and the dashes are .5, -.2 and -.25.
        for (size_t i = pat.find(L',') == std::wstring::npos ? pat.size() : pat.find(L',') + 1;
             i <= pat.size(); ++i) {
            wchar_t c = i < pat.size() ? pat[i] : L',';
            if (c == L'[')
                ++depth;
            else if (c == L']')
                --depth;
            else if (c == L',' && depth == 0) {
                if (!item.empty() && item.find(L'[') == std::wstring::npos)
                    dashes.push_back(std::wcstod(item.c_str(), nullptr));
                item.clear();
                continue;
            }
            if (depth == 0 && c != L']' && c != L'\r') item += c;
        }
        // Gaps count by their absolute size: .5, -.2 and -.25 give a length of .95.
        double length = 0;
        for (double d : dashes)
            length += d < 0 ? -d : d;
        // The count must be set first, because setDashLengthAt refuses an index beyond it. Both
        // stop at 12 dashes.
        rec->setNumDashes(static_cast<int>(dashes.size()));
        for (size_t k = 0; k < dashes.size() && k < 12; ++k)
            rec->setDashLengthAt(static_cast<int>(k), dashes[k]);
        rec->setPatternLength(length);
        AcDbLinetypeTable* table = nullptr;
        // The table is open for write just around the add. Until the add succeeds the record
        // belongs to this function, so each failure path deletes it.
        if (pDb->getLinetypeTable(table, AcDb::kForWrite) != Acad::eOk) {
            delete rec;
            return Acad::eInvalidOpenState;
        }
        Acad::ErrorStatus es = table->add(rec);
        table->close();
        // A refused record ends the call when one name was asked for; with "*" it is dropped and
        // loading goes on.
        if (es != Acad::eOk) {
            delete rec;
            if (!all) return es;
            continue;
        }
        rec->close();
        ++loaded;
        // The first definition with the wanted name wins; later ones are not read.
        if (!all) return Acad::eOk;
    }
    // With "*" the result is eOk even if nothing was added. A single name gets here only when no
    // definition matched.
    return loaded || all ? Acad::eOk : Acad::eUndefinedLineType;
}
