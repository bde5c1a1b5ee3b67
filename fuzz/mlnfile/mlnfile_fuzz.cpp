// Arbitrary bytes as a multiline style file: the first style it names (and
// STANDARD) is loaded into a fresh drawing on a stand-in machine in a
// temporary folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "db/AcDbDatabase.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbMlineStyle.h"
#include "win/TextCodec.h"
#include "win/WinPath.h"

// Prepares a fresh root folder once per process; each input then overwrites one file on its drive
// C, and two style names are looked up in it through the working database.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-fuzz-mln-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    win::ResetForTests(pattern);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(win::Root() / "drives" / "c" / "fuzz.mln", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::wstring text = win::Cp1252ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
    std::wstring first = L"STANDARD";
    // "*AB,text" gives star 0 and comma 3, so 2 characters: "AB". With no delimiter the count is
    // huge and substr stops at the end of the text; a final star gives an empty name.
    if (const std::size_t star = text.find(L'*'); star != std::wstring::npos)
        first = text.substr(star + 1, text.find_first_of(L",\r\n", star) - star - 1);
    AcDbDatabase db(true);
    AcDbDatabase* previous = acdbHostApplicationServices()->workingDatabase();
    acdbHostApplicationServices()->setWorkingDatabase(&db);
    // Without a star both names are STANDARD, so the second load meets the outcome of the first.
    for (const std::wstring& name : {first, std::wstring(L"STANDARD")})
        acdbLoadMlineStyleFile(name.c_str(), L"C:\\fuzz.mln");
    // db is local, so the earlier pointer goes back before it is destroyed.
    acdbHostApplicationServices()->setWorkingDatabase(previous);
    return 0;
}
