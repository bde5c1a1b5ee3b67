#include "ed/DocFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "db/AcDbDatabase.h"
#include "db/AcDbSymbolTable.h"
#include "db/DbDatabase.h"
#include "ed/AcApDocManager.h"
#include "ed/AcEditorReactor.h"
#include "ed/DocState.h"
#include "ed/DrawingLocks.h"
#include "ed/EdSession.h"
#include "ed/EdText.h"
#include "ed/HostCommandKit.h"
#include "ed/InputSource.h"
#include "ed/SysVars.h"
#include "win/CodePage.h"
#include "win/FileBytes.h"
#include "win/WinPath.h"
#include "win/TextCodec.h"

namespace ed {

namespace {
constexpr int kMaxScriptDepth = 8;
int gScriptDepth = 0;
} // namespace

std::wstring fileErrorText(Acad::ErrorStatus es, const std::wstring& path) {
    std::wstring words;
    switch (es) {
    case Acad::eNotADrawingFile:
        words = L"not a drawing file";
        break;
    case Acad::eDwgCRCDoesNotMatch:
        words = L"the file is damaged (checksum)";
        break;
    case Acad::eDwgObjectImproperlyRead:
    case Acad::eEndOfFile:
        words = L"the file is damaged";
        break;
    case Acad::eInvalidDwgVersion:
        words = L"the drawing was written by an unknown version";
        break;
    case Acad::eFileNotFound:
        words = L"file not found";
        break;
    case Acad::eFileAccessErr:
    case Acad::eFileSystemErr: {
        // The cause, found by trying what the write tried (the file, or a new
        // file in its folder), is named as every writer of the host names it.
        std::filesystem::path p = path.empty() ? std::filesystem::path() : win::MapPath(path);
        struct stat st {};
        int fd = -1;
        std::filesystem::path probe;
        if (!path.empty() && ::stat(p.c_str(), &st) == 0) {
            if (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR))
                return L"access denied, the file is read-only";
            fd = ::open(p.c_str(), O_WRONLY | O_CLOEXEC);
        } else if (!path.empty()) {
            probe =
                p.parent_path().empty() ? std::filesystem::path(".cvprobe") : p.parent_path() / ".cvprobe";
            fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        }
        const int err = fd < 0 ? errno : 0;
        if (fd >= 0) {
            ::close(fd);
            if (!probe.empty()) ::unlink(probe.c_str());
        }
        if (path.empty() || err == 0 || err == EEXIST)
            return L"the file cannot be written [" + std::wstring(acadErrorStatusText(es)) + L"]";
        return win::WriteFailureText(std::error_code(err, std::generic_category()), p);
    }
    case Acad::eOutOfDisk:
        words = L"the disk is full, " + path + L" was left as it was";
        break;
    case Acad::eHandleExists:
        words = L"the drawing has more handles than a drawing file can hold";
        break;
    default:
        words = L"the operation failed";
        break;
    }
    return words + L" [" + acadErrorStatusText(es) + L"]";
}

AcApDocument* drawingHoldingFile(const std::wstring& path, const AcApDocument* except) {
    if (path.empty() || !acDocManager) return nullptr;
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::absolute(win::MapPath(path), ec).lexically_normal();
    for (AcApDocument* d : acDocManager->documents()) {
        if (d == except || !DocAccess::titled(*d)) continue;
        const std::filesystem::path held =
            std::filesystem::absolute(win::MapPath(d->fileName()), ec).lexically_normal();
        if (held == target || std::filesystem::equivalent(held, target, ec)) return d;
    }
    return nullptr;
}

std::wstring openDrawingRefusal(const std::wstring& path, const AcApDocument* except) {
    const AcApDocument* d = drawingHoldingFile(path, except);
    // Nor is a drawing that another program of the root has open.
    if (!d) {
        const std::wstring holder = drawingLockHolder(path);
        if (holder.empty()) return std::wstring();
        return L"** " + path + L" is open in another program (" + holder + L"): it is not replaced. **";
    }
    // The save of a drawing onto its own file is the save's to judge.
    if (except && DocAccess::titled(*except)) {
        std::error_code ec;
        const std::filesystem::path own = win::MapPath(except->fileName());
        if (std::filesystem::equivalent(win::MapPath(path), own, ec)) return std::wstring();
    }
    return L"** " + path + L" is the file of the drawing " + std::wstring(d->docTitle()) +
           L", which is open in this session: it is not replaced. **";
}

void installHeldFileCheck() {
    cvdb::setHeldFileCheck([](const AcDbDatabase* db, const wchar_t* fileName) {
        if (!acDocManager) return false;
        const std::wstring held = openDrawingRefusal(fileName, acDocManager->document(db));
        if (held.empty()) return false;
        print(L"\n" + held + L"\n");
        return true;
    });
}

void storeViewInDrawing(AcApDocument* doc) {
    if (!doc || doc != acDocManager->curDocument() || !doc->database()) return;
    AcDbDatabase* db = doc->database();
    // Kept out of the undo steps: a U after a save takes back a command.
    const bool recording = db->undoRecording();
    db->disableUndoRecording(true);
    SysVars& sv = SysVars::instance();
    const AcGePoint3d ctr = sv.point(L"VIEWCTR");
    const double h = sv.real(L"VIEWSIZE");
    const AcGeVector3d dir = sv.point(L"VIEWDIR").asVector();
    AcDbViewportTable* table = nullptr;
    if (acdbOpenObject(table, db->viewportTableId(), AcDb::kForRead) == Acad::eOk) {
        AcDbObjectId id;
        const bool found = table->getAt(L"*Active", id) == Acad::eOk;
        table->close();
        AcDbViewportTableRecord* vp = nullptr;
        if (found && acdbOpenObject(vp, id, AcDb::kForWrite) == Acad::eOk) {
            if (vp->centerPoint() != AcGePoint2d(ctr.x, ctr.y)) vp->setCenterPoint(AcGePoint2d(ctr.x, ctr.y));
            if (vp->height() != h) vp->setHeight(h);
            if (vp->width() != h * 1.5) vp->setWidth(h * 1.5);
            // The direction the view looks from: a drawing opened again
            // shows its model as it was left, and picks take what it shows.
            if (!dir.isZeroLength() && vp->viewDirection() != dir) vp->setViewDirection(dir);
            vp->close();
        }
    }
    // The extents of what is drawn, as the file's readers expect them.
    AcGePoint3d mn(1e20, 1e20, 1e20), mx(-1e20, -1e20, -1e20);
    drawingExtents(mn, mx);
    if (db->extmin() != mn) db->setExtmin(mn);
    if (db->extmax() != mx) db->setExtmax(mx);
    db->disableUndoRecording(!recording);
}

void restoreViewFromDrawing(AcApDocument* doc) {
    if (!doc || doc != acDocManager->curDocument() || !doc->database()) return;
    AcDbViewportTable* table = nullptr;
    if (acdbOpenObject(table, doc->database()->viewportTableId(), AcDb::kForRead) != Acad::eOk) return;
    AcDbViewportTableRecord* vp = nullptr;
    if (table->getAt(L"*Active", vp, AcDb::kForRead) == Acad::eOk) {
        const double h = vp->height();
        if (h > 0 && std::isfinite(h) && std::isfinite(vp->centerPoint().x) &&
            std::isfinite(vp->centerPoint().y)) {
            SysVars& sv = SysVars::instance();
            sv.setPoint(L"VIEWCTR", AcGePoint3d(vp->centerPoint().x, vp->centerPoint().y, 0));
            sv.setReal(L"VIEWSIZE", h);
        }
        const AcGeVector3d dir = vp->viewDirection();
        if (std::isfinite(dir.x) && std::isfinite(dir.y) && std::isfinite(dir.z) && !dir.isZeroLength())
            SysVars::instance().setPoint(L"VIEWDIR", dir.asPoint());
        vp->close();
    }
    table->close();
}

bool saveDocument(AcApDocument* doc, const std::wstring& path, std::wstring& error) {
    if (!doc || !doc->database()) {
        error = L"no drawing";
        return false;
    }
    std::filesystem::path target = win::MapPath(path);
    std::error_code ec;
    if (std::wstring why = win::RefusalOf(target); !why.empty()) {
        error = std::move(why);
        return false;
    }
    if (target.has_parent_path() && !std::filesystem::is_directory(target.parent_path(), ec)) {
        error = L"the folder does not exist";
        return false;
    }
    // Nor onto a drawing that another program has open (a drawing opened
    // read-only for that reason learns why it cannot be saved).
    if (const std::wstring holder = drawingLockHolder(path); !holder.empty()) {
        error = L"another program has the file open (" + holder + L")";
        return false;
    }
    // A drawing opened read-only is never written over its own file.
    if (doc->isReadOnly() && DocAccess::titled(*doc) &&
        (std::filesystem::equivalent(target, win::MapPath(doc->fileName()), ec) ||
         target == win::MapPath(doc->fileName()))) {
        error = L"the drawing was opened read-only";
        return false;
    }
    if (drawingHoldingFile(path, doc)) {
        error = L"another drawing of this session has the file open";
        return false;
    }
    std::wstring wide = win::Utf8ToWide(std::filesystem::absolute(target, ec).string());
    storeViewInDrawing(doc);
    Acad::ErrorStatus es = doc->database()->saveAs(wide.c_str());
    if (es != Acad::eOk) {
        error = fileErrorText(es, path);
        acedEditor->fire([&](AcEditorReactor* r) { r->abortSave(doc->database()); });
        return false;
    }
    ed::DocAccess::setFileName(*doc, wide);
    ed::DocAccess::setReadOnly(*doc, false);
    ed::docState(doc).modified = false;
    // The document now has its new file open (and lets go of the old one).
    std::wstring holder;
    takeDrawingLock(doc, wide, holder);
    return true;
}

bool exportDxf(AcApDocument* doc, const std::wstring& path, std::wstring& error) {
    if (!doc || !doc->database()) {
        error = L"no drawing";
        return false;
    }
    std::filesystem::path target = win::MapPath(path);
    std::error_code ec;
    if (std::wstring why = win::RefusalOf(target); !why.empty()) {
        error = std::move(why);
        return false;
    }
    if (target.has_parent_path() && !std::filesystem::is_directory(target.parent_path(), ec)) {
        error = L"the folder does not exist";
        return false;
    }
    if (drawingHoldingFile(path)) {
        error = L"a drawing of this session has the file open";
        return false;
    }
    std::wstring wide = win::Utf8ToWide(std::filesystem::absolute(target, ec).string());
    // The view and extents go into the export; an export alone leaves the
    // drawing as unchanged as it was.
    const bool modified = docState(doc).modified;
    storeViewInDrawing(doc);
    docState(doc).modified = modified;
    acedEditor->fire([&](AcEditorReactor* r) { r->beginDxfOut(doc->database()); });
    Acad::ErrorStatus es = doc->database()->dxfOut(wide.c_str());
    if (es != Acad::eOk) {
        error = fileErrorText(es, path);
        return false;
    }
    acedEditor->fire([&](AcEditorReactor* r) { r->dxfOutComplete(doc->database()); });
    return true;
}

std::string readRefusalText(const std::error_code& read, const std::filesystem::path& file) {
    if (read == std::errc::file_too_large) return "the file is too large";
    if (read == std::errc::is_a_directory) return "it is a folder";
    if (read == std::errc::no_such_file_or_directory) return "file not found";
    if (read == std::errc::permission_denied) {
        // The reader refuses what is no regular file with EACCES; a file that
        // may be read now was something else when it was opened.
        struct stat st {};
        if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), R_OK) != 0)
            return "permission denied";
        return "not a regular file";
    }
    return read.message();
}

bool runScriptFile(const std::wstring& path, std::string& error) {
    if (gScriptDepth >= kMaxScriptDepth) {
        error = "scripts nested too deeply";
        return false;
    }
    std::filesystem::path file = win::MapPath(path);
    // Opened once and judged on what was opened, never looked up by name
    // first: the name may change meanwhile. What is no regular file or too
    // large is refused with its reason, without reading it.
    std::string bytes;
    if (const std::error_code read = win::ReadFileBounded(file, kMaxInputBytes, bytes)) {
        error = read == std::errc::file_too_large ? "file too large"
                : read == std::errc::no_such_file_or_directory
                    ? "file not found"
                    : "cannot read the file: " + readRefusalText(read, file);
        return false;
    }
    ScriptInput script(bytes);
    if (!script.error().empty()) {
        error = script.error();
        return false;
    }
    Session& s = session();
    // A SCRIPT run from code (acedCommandS) is itself the document's pending
    // command while its lines run: it waits aside, so that the lines start
    // commands of their own instead of answering it. The document stays
    // while a command runs (closing waits), so its state is there after.
    DocState& ds = s.doc();
    std::unique_ptr<HostCommand> waiting = std::move(ds.pendingHost);
    std::wstring waitingName = std::move(ds.pendingHostName);
    ds.pendingHostName.clear();
    s.pushInput(&script);
    s.setScriptRunning(true);
    ++gScriptDepth;
    s.runCommandLoop();
    --gScriptDepth;
    s.setScriptRunning(false);
    s.popInput(&script);
    if (waiting) {
        ds.pendingHost = std::move(waiting);
        ds.pendingHostName = std::move(waitingName);
    }
    return true;
}

} // namespace ed
