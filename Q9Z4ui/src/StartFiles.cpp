/*
 * Finds the start files that can be opened and runs a list of them through one Forth interpreter.
 * Files of the product folder are listed before the user's own file in the home folder, and
 * loading keeps the order of the list it is given.
 */
#include "q9z4ui/StartFiles.h"

#include <cstdio>

#include "cvacaddb/CvAcadDbConfig.h"
#include "f83/F83.h"
#include "q9z4ui/UIConfiguration.h"
#include "win/WinFile.h"

namespace {

// Opening for reading is the test, so a file that is present but unreadable counts as missing.
bool Exists(const std::wstring& path) {
    FILE* f = _wfopen(path.c_str(), L"r");
    if (!f) return false;
    fclose(f);
    return true;
}

} // namespace

std::vector<std::wstring> CV_Application::InstalledStartFiles() {
    std::vector<std::wstring> files;
    CvAcadDbConfig* config = TheConfigMgr();
    for (const wchar_t* name : {L"Q9Z4ui-x64.f83", L"Q9Z4uint.f83"}) {
        const std::wstring path = config->ProductLibPath() + name;
        if (Exists(path)) files.push_back(path);
    }
    // Without a home folder the user's start file has no name.
    if (const wchar_t* home = config->GetHomePath()) {
        const std::wstring user = std::wstring(home) + L"/.Q9Z4ui-x64.f83";
        if (Exists(user)) files.push_back(user);
    }
    return files;
}

void CV_Application::LoadStartFiles(const std::vector<std::wstring>& files) {
    UIConfiguration::Instance(); // its variables must exist before any start file runs
    F83 forth;
    for (const std::wstring& file : files)
        if (Exists(file)) forth.LoadFile(file.c_str());
}
