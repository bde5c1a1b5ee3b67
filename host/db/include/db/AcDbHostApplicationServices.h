#pragma once

#include <string>

#include "db/AcRxObject.h"

class AcDbDatabase;

// Services the host program gives the database: the working database, text
// output, file search. The editor may install its own (derived) instance.
class AcDbHostApplicationServices : public AcRxObject {
public:
    AcDbHostApplicationServices() = default;
    ~AcDbHostApplicationServices() override = default;

    AcDbDatabase* workingDatabase() const { return m_working; }
    virtual void setWorkingDatabase(AcDbDatabase* pDatabase) { m_working = pDatabase; }
    // Text the database prints (entity listings); default: standard output.
    virtual void displayText(const ACHAR* text);
    // A file by name as the host finds it; default: the name as given when it exists.
    virtual Acad::ErrorStatus findFile(std::wstring& fileFound, const ACHAR* fileName,
                                       AcDbDatabase* pDb = nullptr);
    virtual const ACHAR* program() { return L"cvhost"; }
    virtual const ACHAR* product() { return L"Corvane 2024 host"; }

private:
    AcDbDatabase* m_working = nullptr;
};

AcDbHostApplicationServices* acdbHostApplicationServices();
// Installs services (null: the built-in default). Keeps the working database.
Acad::ErrorStatus acdbSetHostApplicationServices(AcDbHostApplicationServices* pServices);
