#include "db/HatchPatternFile.h"

#include "DbImpl.h"
#include "db/AcDbHostApplicationServices.h"
#include "win/CodePage.h"
#include "win/FileBytes.h"
#include "win/TextCodec.h"
#include "win/WinPath.h"

namespace cvdb {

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
            size_t stop = comma < end ? comma : end;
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
    if (want.empty()) return false;
    for (const std::wstring& n : hatchPatternNames(file, db))
        if (dbFold(n) == want) return true;
    return false;
}

} // namespace cvdb
