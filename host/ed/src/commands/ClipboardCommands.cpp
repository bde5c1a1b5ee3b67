// COPYCLIP, CUTCLIP and PASTECLIP on the stand-in's clipboard. The copied
// objects are written out as a drawing (wblock) in the UCS's frame, with the
// lower-left corner of their extents in the UCS as base point; pasting
// inserts that drawing at the point given in the current UCS, so the insert
// events reach the reactors as on the host.
#include <memory>
#include <unordered_set>

#include "db/AcDbDatabase.h"
#include "db/AcDbEntity.h"
#include "db/AcDbExtents.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcEdCommandStack.h"
#include "ed/Clipboard.h"
#include "ed/CommandBase.h"
#include "ed/EdText.h"
#include "ed/HostCommandKit.h"
#include "ed/SelectionSets.h"
#include "ed/Ucs.h"

namespace ed {

namespace {

using Step = HostCommand::Step;

std::unique_ptr<AcDbDatabase>& clip() {
    static std::unique_ptr<AcDbDatabase> db;
    return db;
}

class CopyClipCommand : public CommandBase {
public:
    explicit CopyClipCommand(bool cut) : m_cut(cut) {}
    Step start() override { return takePickfirst(m_sel) ? copy() : Step::More; }
    std::wstring prompt() const override { return m_sel.prompt(); }
    Step feed(const Token& t) override {
        if (Step s; !selectionDone(m_sel, t, s)) return s;
        return copy();
    }

private:
    Step copy() {
        // A cut takes nothing from a locked layer: what lies there stays and
        // is not copied either. A copy leaves out what a paste would add to
        // a locked layer.
        if (m_cut)
            leaveLocked(m_sel);
        else
            leaveLockedForCopy(m_sel);
        if (m_sel.ids().empty()) return Step::Done;
        AcDbObjectIdArray ids;
        for (const AcDbObjectId& id : m_sel.ids())
            ids.append(id);
        AcDbDatabase* out = nullptr;
        const Acad::ErrorStatus es = wblockInUcs(workingDb(), ids, AcGePoint3d::kOrigin, out);
        if (es != Acad::eOk) {
            invalid(L"Unable to copy to the clipboard: " + std::wstring(acadErrorStatusText(es)));
            return Step::Failed;
        }
        // The base point: the lower-left corner of what was written, in its frame.
        AcDbExtents extents;
        bool any = false;
        AcDbBlockTableRecord* space = nullptr;
        if (acdbOpenObject(space, out->modelSpaceId(), AcDb::kForRead) == Acad::eOk) {
            for (const AcDbObjectId& id : space->entityIds()) {
                AcDbEntity* e = nullptr;
                if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) continue;
                AcDbExtents one;
                if (e->getGeomExtents(one) == Acad::eOk) {
                    extents.addExt(one);
                    any = true;
                }
                e->close();
            }
            space->close();
        }
        out->setInsbase(any ? extents.minPoint() : AcGePoint3d::kOrigin);
        setClipboardDrawing(out);
        if (m_cut)
            for (const AcDbObjectId& id : m_sel.ids())
                eraseEntity(id);
        return Step::Done;
    }

    bool m_cut;
    SelectionCollector m_sel;
};

class PasteClipCommand : public CommandBase {
public:
    Step start() override {
        if (clip()) return Step::More;
        invalid(L"The clipboard holds no drawing objects.");
        return Step::Failed;
    }
    bool wantsPoint() const override { return true; }
    std::wstring prompt() const override { return L"\nSpecify insertion point: "; }
    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
        AcGePoint3d ucs;
        if (!answerPoint(t, ucs)) {
            invalid(L"Invalid point.");
            return Step::More;
        }
        // The clipboard's world is laid on the current UCS.
        AcDbDatabase* source = clip().get();
        const AcGeMatrix3d xform =
            currentUcs().toWcsMatrix() * AcGeMatrix3d::translation(ucs - source->insbase());
        const std::unordered_set<AcDbObjectId> before = spaceEntities();
        const Acad::ErrorStatus es = workingDb()->insert(xform, source, true);
        if (es != Acad::eOk) {
            invalid(L"Unable to paste: " + std::wstring(acadErrorStatusText(es)));
            return Step::Failed;
        }
        // Nothing is added to a locked layer that is not the current one
        // (the clipboard may hold what was copied before the layer was
        // locked): such pieces leave again, and the line says how many.
        std::size_t locked = 0;
        for (const AcDbObjectId& id : spaceEntities())
            if (!before.count(id) && lockedForCopy(id) && erasePasted(id)) ++locked;
        sayLocked(locked);
        return Step::Done;
    }

private:
    // A pasted piece on a locked layer is erased past the lock: it is what
    // the command made, no object of the layer's.
    static bool erasePasted(const AcDbObjectId& id) {
        AcDbEntity* ent = nullptr;
        if (openMadeForWrite(ent, id) != Acad::eOk) return false;
        const bool erased = ent->erase() == Acad::eOk;
        ent->close();
        return erased;
    }
    static std::unordered_set<AcDbObjectId> spaceEntities() {
        std::unordered_set<AcDbObjectId> ids;
        AcDbBlockTableRecord* space = nullptr;
        if (acdbOpenObject(space, workingDb()->currentSpaceId(), AcDb::kForRead) != Acad::eOk) return ids;
        for (const AcDbObjectId& id : space->entityIds())
            ids.insert(id);
        space->close();
        return ids;
    }
};

} // namespace

AcDbDatabase* clipboardDrawing() {
    return clip().get();
}

void setClipboardDrawing(AcDbDatabase* db) {
    clip().reset(db);
}

void registerClipboardCommands() {
    registerHostCommand({.name = L"COPYCLIP",
                         .make = factory<CopyClipCommand>(false),
                         .undoStep = false,
                         .flags = ACRX_CMD_USEPICKSET});
    registerHostCommand(
        {.name = L"CUTCLIP", .make = factory<CopyClipCommand>(true), .flags = ACRX_CMD_USEPICKSET});
    registerHostCommand(L"PASTECLIP", factory<PasteClipCommand>());
}

} // namespace ed
