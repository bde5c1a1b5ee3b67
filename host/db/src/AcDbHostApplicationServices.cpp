/*
 * Gives the rest of the library one current services object, through which it reaches the working
 * database, text output and file lookup. A host may install its own object; until then, or after
 * null is set, a built-in default answers.
 */
#include "db/AcDbHostApplicationServices.h"

#include <cstdio>
#include <filesystem>

#include "db/AcDbDatabase.h"
#include "db/AcDbTransactionManager.h"
#include "win/CodePage.h"
#include "win/WinPath.h"
#include "win/TextCodec.h"

namespace {
AcDbHostApplicationServices& defaultServices() {
    static AcDbHostApplicationServices s;
    return s;
}
AcDbHostApplicationServices* g_services = nullptr;
} // namespace

AcDbHostApplicationServices* acdbHostApplicationServices() {
    return g_services ? g_services : &defaultServices();
}

Acad::ErrorStatus acdbSetHostApplicationServices(AcDbHostApplicationServices* pServices) {
    // The working database is read from the outgoing services before the pointer changes and then
    // handed to the incoming ones, so a swap keeps the current drawing.
    AcDbDatabase* working = acdbHostApplicationServices()->workingDatabase();
    g_services = pServices;
    acdbHostApplicationServices()->setWorkingDatabase(working);
    return Acad::eOk;
}

void AcDbHostApplicationServices::displayText(const ACHAR* text) {
    std::string s = win::WideToUtf8(text ? text : L"");
    std::fwrite(s.data(), 1, s.size(), stdout);
}

Acad::ErrorStatus AcDbHostApplicationServices::findFile(std::wstring& fileFound, const ACHAR* fileName,
                                                        AcDbDatabase*) {
    fileFound.clear();
    if (!fileName || !*fileName) return Acad::eInvalidInput;
    std::error_code ec;
    if (std::filesystem::exists(win::MapPath(fileName), ec)) {
        // The name is returned as it was given, not in mapped form, so whoever opens the file maps
        // it again.
        fileFound = fileName;
        return Acad::eOk;
    }
    return Acad::eFileNotFound;
}

AcDbTransactionManager* acdbTransactionManagerPtr() {
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    return db ? db->transactionManager() : nullptr;
}
