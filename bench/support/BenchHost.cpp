/*
 * Builds one host environment per process and fills fresh drawings for the benchmarks. A
 * function-local static sets everything up on the first readiness call and keeps the outcome as a
 * flag. Making a drawing does not look at that flag, so readiness has to be asked first.
 */
#include "BenchHost.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "install/CorvaneInstall.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbEntity.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcApDocManager.h"
#include "ed/AcRxApp.h"
#include "win/WinPath.h"

namespace benchhost {
namespace {

class Machine {
public:
    explicit Machine(Modules modules) {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-bench-XXXXXX").string();
        // mkdtemp writes the real name into pattern; on failure m_folder stays empty and the
        // destructor removes nothing.
        if (!::mkdtemp(pattern.data())) return;
        m_folder = pattern;
        win::ResetForTests(pattern);
        cvinstall::EnsureDefaultInstallation();
        acDocManager->newDocument();
        m_ready = acrxDynamicLinker->loadModule(L"cvacaddb24", false) &&
                  (modules != Modules::Engine || acrxDynamicLinker->loadModule(L"drafter24", false));
    }
    // Runs among the static destructors: only the folder goes.
    ~Machine() {
        std::error_code ec;
        if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ec);
    }

    bool m_ready = false;

private:
    std::string m_folder;
};

} // namespace

bool Ready(Modules modules) {
    static Machine machine(modules);
    return machine.m_ready;
}

AcDbObjectIdArray NewDrawing(int n, const std::function<AcDbEntity*(int)>& make) {
    acDocManager->closeAll();
    AcApDocument* doc = acDocManager->newDocument();
    // n only reserves room: the length starts at 0 and counts successful appends.
    AcDbObjectIdArray ids(n);
    AcDbBlockTableRecord* ms = nullptr;
    if (!doc || acdbOpenObject(ms, doc->database()->modelSpaceId(), AcDb::kForWrite) != Acad::eOk) return ids;
    for (int i = 0; i < n; ++i) {
        AcDbEntity* ent = make(i);
        AcDbObjectId id;
        // An appended entity belongs to the database and is only closed; a rejected one is still
        // owned here.
        if (ms->appendAcDbEntity(id, ent) == Acad::eOk) {
            ids.append(id);
            ent->close();
        } else {
            delete ent;
        }
    }
    ms->close();
    return ids;
}

} // namespace benchhost
