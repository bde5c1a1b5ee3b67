// The application environment: the product installation read from the
// machine's registry, the library and help folders derived from it, and the
// name of the temporary dialog file. One per process, made on first use.
#pragma once

#include <string>
#include <vector>

#include "ui/adsdlg.h"

class AppEnv {
public:
    // The constructor's failure, carrying the text for the user.
    struct Error {
        std::wstring text;
    };

    AppEnv();
    ~AppEnv();
    AppEnv(const AppEnv&) = delete;
    AppEnv& operator=(const AppEnv&) = delete;

    const std::wstring& Maker() const { return m_maker; }
    const std::wstring& Product() const { return m_product; }
    const std::wstring& Version() const { return m_version; }
    const std::wstring& KeyPath() const { return m_keyPath; }
    const std::wstring& Location() const { return m_location; }
    const std::wstring& ProductName() const { return m_productName; }
    const std::wstring& AcadVer() const { return m_acadVer; }
    const std::wstring& AcadProfileTemplate() const { return m_acadProfileTemplate; }
    const std::wstring& LibraryFolder() const { return m_libraryFolder; }
    const std::wstring& HelpFolder() const { return m_helpFolder; }
    const std::wstring& DialogFile() const { return m_dialogFile; }
    // A dialog file this process made that stayed after a failed load (its
    // name may differ from DialogFile() when that was taken); deleted with
    // the environment.
    void KeepDialogFile(const std::wstring& path);

private:
    std::wstring m_maker = L"Wexmoor Software Entwicklungs GmbH";
    std::wstring m_product = L"Q9Z4";
    std::wstring m_version = L"5.30";
    std::wstring m_keyPath;
    std::wstring m_location;
    std::wstring m_productName;
    std::wstring m_acadVer;
    std::wstring m_acadProfileTemplate;
    std::wstring m_libraryFolder;
    std::wstring m_helpFolder;
    std::wstring m_dialogFile;
    std::vector<std::wstring> m_keptFiles;
};

// The environment of the process: made on the first call, which also appends
// its installation folder and "Kelmonda\" to the register base folder. When it
// cannot be made, its text is alerted (once) and the result is null; a later
// call tries again.
AppEnv* TheAppEnv();

// Shows the engine's error (the library error's text, else the formula
// error's) in the dialog's "messages" tile, else empties the tile; 1 when an
// error is shown.
int ShowEngineError(ads_hdlg dialog);

// Brings every piece of module state of these services back to its start
// (tests only).
void KmdHostResetForTests();
