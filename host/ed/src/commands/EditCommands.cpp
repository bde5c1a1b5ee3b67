// Editing commands on a selection: MOVE, COPY (a deep clone, so that the
// clone notices reach the reactors) and WBLOCK (objects or a block to a
// drawing file).
#include <cmath>
#include <filesystem>

#include "db/AcDbDatabase.h"
#include "db/AcDbEntity.h"
#include "db/AcDbExtents.h"
#include "db/AcDbIdMapping.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcEdCommandStack.h"
#include "ed/CommandBase.h"
#include "ed/DocFiles.h"
#include "ed/EdSession.h"
#include "ed/EdText.h"
#include "ed/SelectionSets.h"
#include "ed/Ucs.h"
#include "win/CodePage.h"
#include "win/WinPath.h"
#include "win/TextCodec.h"

namespace ed {

namespace {

using Step = HostCommand::Step;

// Selection (or the pick-first set), a base point and a second point.
class DisplaceCommand : public CommandBase {
public:
    // The flag makes the same dialogue a MOVE or a COPY. Stage 0 selects, stage 1 takes the base
    // point, stage 2 the second point.
    explicit DisplaceCommand(bool copy) : m_copy(copy) {}
    Step start() override {
        if (takePickfirst(m_sel)) {
            if (m_copy)
                leaveLockedForCopy(m_sel);
            else
                leaveLocked(m_sel);
            // When each picked object was on a locked layer nothing is left to displace, and the
            // command ends without asking for points.
            m_stage = m_sel.ids().empty() ? 0 : 1;
            if (m_stage == 0) return Step::Done;
        }
        return Step::More;
    }
    bool wantsPoint() const override { return m_stage > 0; }
    std::wstring prompt() const override {
        if (m_stage == 0) return m_sel.prompt();
        if (m_stage == 1) return L"\nSpecify base point or [Displacement] <Displacement>: ";
        if (m_copy && m_copies > 0) return L"\nSpecify second point or [Exit/Undo] <Exit>: ";
        return L"\nSpecify second point or <use first point as displacement>: ";
    }
    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
        if (m_stage == 0) {
            if (Step s; !selectionDone(m_sel, t, s)) return s;
            if (m_copy)
                leaveLockedForCopy(m_sel);
            else
                leaveLocked(m_sel);
            if (m_sel.ids().empty()) return Step::Done;
            // Stored after the locked objects are sorted out and before the first point, so the
            // selection is remembered even if the command is cancelled later.
            previousSelection() = m_sel.ids();
            m_stage = 1;
            return Step::More;
        }
        if (m_stage == 1) {
            if (t.kind == Token::Kind::Enter) {
                // With the origin as base, the next answer is itself the displacement: 5,2 moves
                // by 5,2.
                m_base = AcGePoint3d::kOrigin;
                m_stage = 2;
                return Step::More;
            }
            if (!answerPoint(t, m_base)) {
                invalid(L"Point or option keyword required.");
                return Step::More;
            }
            m_stage = 2;
            return Step::More;
        }
        std::wstring w = answerWord(t);
        // After the first copy Enter means Exit. This has to be tested before Enter is read as
        // "use the base point as displacement" below.
        if (m_copy && m_copies > 0 && (t.kind == Token::Kind::Enter || isKeyword(w, L"E", L"EXIT")))
            return Step::Done;
        Ucs u = currentUcs();
        AcGeVector3d d;
        if (t.kind == Token::Kind::Enter) {
            // The base point itself is the displacement.
            d = u.toWcs(m_base.asVector());
        } else {
            AcGePoint3d to;
            if (!answerPoint(t, to)) {
                invalid(L"Invalid point.");
                return Step::More;
            }
            // Both points are converted before they are subtracted, so the UCS origin cancels out
            // and its rotation stays. In a UCS turned 90 degrees about Z, going from 1,1 to 4,1 is
            // a world displacement of 0,3.
            d = u.toWcs(to) - u.toWcs(m_base);
        }
        // Tested for the whole selection before the first entity is touched, so a refusal leaves
        // them all where they were.
        if (!movesWithinRange(d)) {
            invalid(L"Value out of range.");
            return Step::More;
        }
        AcGeMatrix3d m = AcGeMatrix3d::translation(d);
        if (!m_copy) {
            for (const auto& id : m_sel.ids())
                transform(id, m);
            return Step::Done;
        }
        // Each copy is made from the original selection and measured from the same base: second
        // points 5,0 and 10,0 put copies at 5 and 10, not at 5 and 15.
        if (!cloneAndMove(m)) return Step::Failed;
        ++m_copies;
        // Enter used the base point as displacement and ends the command after this copy; a given
        // point keeps it open for more.
        return t.kind == Token::Kind::Enter ? Step::Done : Step::More;
    }

private:
    // Whether every selected entity stays within the range of numbers when
    // moved by `d` (a huge displacement of far entities overflows).
    bool movesWithinRange(const AcGeVector3d& d) const {
        for (double v : {d.x, d.y, d.z})
            if (!std::isfinite(v)) return false;
        for (const auto& id : m_sel.ids()) {
            AcDbEntity* ent = nullptr;
            // An entity that cannot be opened is passed over and does not hold up the others.
            if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) continue;
            AcDbExtents e;
            const bool has = ent->getGeomExtents(e) == Acad::eOk && !e.isEmpty();
            ent->close();
            // Without extents there is nothing to measure, so the entity does not count against
            // the move.
            if (!has) continue;
            // Two finite numbers can still overflow: a corner at 1e308 moved by another 1e308 is
            // infinite.
            for (const AcGePoint3d& p : {e.minPoint() + d, e.maxPoint() + d})
                if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
        }
        return true;
    }
    static void transform(const AcDbObjectId& id, const AcGeMatrix3d& m) {
        AcDbEntity* ent = nullptr;
        // An entity that cannot be opened for writing stays in place, and the loop in feed() goes
        // on with the next.
        if (acdbOpenObject(ent, id, AcDb::kForWrite) != Acad::eOk) return;
        ent->transformBy(m);
        ent->close();
    }
    bool cloneAndMove(const AcGeMatrix3d& m) {
        AcDbDatabase* db = workingDb();
        AcDbObjectIdArray ids;
        for (const auto& id : m_sel.ids())
            ids.append(id);
        AcDbIdMapping map;
        // All objects are cloned in one call with one map, so references among them can be carried
        // over to the copies. The copies go to the current space and lie on their originals until
        // they are moved below.
        Acad::ErrorStatus es = db->deepCloneObjects(ids, db->currentSpaceId(), map);
        if (es != Acad::eOk) {
            invalid(L"Unable to copy: " + std::wstring(acadErrorStatusText(es)));
            return false;
        }
        // A copy of an object on a locked layer goes where the user said too.
        for (const auto& id : m_sel.ids()) {
            // The pair goes in with the original as key, and compute() fills in its copy. Entries
            // that were not cloned are left alone.
            AcDbIdPair pair(id, AcDbObjectId(), false);
            AcDbEntity* copy = nullptr;
            if (!map.compute(pair) || !pair.isCloned() || openMadeForWrite(copy, pair.value()) != Acad::eOk)
                continue;
            copy->transformBy(m);
            copy->close();
        }
        return true;
    }
    bool m_copy;
    int m_stage = 0;
    // Copies made so far; from the first on, the prompt and the meaning of Enter change.
    int m_copies = 0;
    SelectionCollector m_sel;
    AcGePoint3d m_base;
};

// WBLOCK: file name, then "=" (the block of the same name), a block name,
// "*" (the whole drawing) or Enter (objects with a base point). An existing
// file is replaced only when the user says so.
class WblockCommand : public CommandBase {
public:
    // A file name may hold blanks. The Yes/No question also runs in stage 0, so it has to be left
    // out here.
    bool blanksAllowed() const override { return m_stage == 0 && !m_confirm; }
    bool wantsPoint() const override { return m_stage == 2; }
    std::wstring prompt() const override {
        if (m_confirm)
            return L"\nA drawing with this name already exists.\nDo you want to replace it? [Yes/No] <N>: ";
        if (m_stage == 0) return L"\nEnter name of output file: ";
        if (m_stage == 1)
            return L"\nEnter name of existing block or\n[= (block=output file)/* (whole drawing)] <define "
                   L"new drawing>: ";
        if (m_stage == 2) return L"\nSpecify insertion base point: ";
        return m_sel.prompt();
    }
    // Stage 0 takes the file name, 1 the block, 2 the base point, 3 the objects. A block or the
    // whole drawing is written straight from stage 1.
    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
        AcDbDatabase* db = workingDb();
        // Looked at before the stage, which is still 0 while the question is open. That is why No
        // leads back to the file name without further ado.
        if (m_confirm) {
            // Yes replaces the file; No (or Enter) asks for another name.
            m_confirm = false;
            if (isKeyword(answerWord(t), L"Y", L"YES")) m_stage = 1;
            return Step::More;
        }
        if (m_stage == 0) {
            if (t.kind == Token::Kind::Enter) return Step::Cancelled;
            m_file = tokenText(t);
            if (m_file.size() >= 2 && m_file.front() == L'"' && m_file.back() == L'"')
                m_file = m_file.substr(1, m_file.size() - 2);
            auto slash = m_file.find_last_of(L"/\\");
            auto dot = m_file.rfind(L'.');
            // A dot counts as the start of an extension only after the last slash: in C:\a.b\part
            // it belongs to the folder, and .dwg is added.
            if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) m_file += L".dwg";
            // The file of an open drawing is never replaced: the name is asked again.
            if (const std::wstring held = openDrawingRefusal(m_file); !held.empty()) {
                invalid(held);
                return Step::More;
            }
            // With an error code the test does not throw; a path that cannot be examined counts as
            // no existing file.
            std::error_code ec;
            if (std::filesystem::is_regular_file(win::MapPath(m_file), ec))
                m_confirm = true;
            else
                m_stage = 1;
            return Step::More;
        }
        if (m_stage == 1) {
            if (t.kind == Token::Kind::Enter) {
                m_stage = 2;
                return Step::More;
            }
            std::wstring name = tokenText(t);
            AcDbDatabase* out = nullptr;
            Acad::ErrorStatus es;
            if (name == L"*") {
                es = db->wblock(out);
            } else {
                if (name == L"=") {
                    // The block is named like the file without folder and extension: door.dwg asks
                    // for the block door.
                    std::filesystem::path p(win::MapPath(m_file));
                    name = win::Utf8ToWide(p.stem().string());
                }
                AcDbBlockTable* bt = nullptr;
                AcDbObjectId block;
                if (acdbOpenObject(bt, db->blockTableId(), AcDb::kForRead) == Acad::eOk) {
                    bt->getAt(name.c_str(), block);
                    bt->close();
                }
                // The id stays null if the name is unknown or the table could not be opened, and
                // both end in the same message.
                if (block.isNull()) {
                    invalid(L"Block \"" + name + L"\" not found.");
                    return Step::Failed;
                }
                es = db->wblock(out, block);
            }
            return write(es, out);
        }
        if (m_stage == 2) {
            // Enter keeps m_base as it was constructed.
            if (t.kind != Token::Kind::Enter && !answerPoint(t, m_base)) {
                invalid(L"Invalid point.");
                return Step::More;
            }
            m_stage = 3;
            return Step::More;
        }
        if (Step s; !selectionDone(m_sel, t, s)) return s;
        AcDbObjectIdArray ids;
        for (const auto& id : m_sel.ids())
            ids.append(id);
        AcDbDatabase* out = nullptr;
        // The objects are written in the UCS's frame: inserted in the same
        // UCS at the base point, the drawing lies where they lay.
        Acad::ErrorStatus es = wblockInUcs(db, ids, m_base, out);
        return write(es, out);
    }

private:
    // Takes over `out`: it is deleted on every way through, so callers must not touch it
    // afterwards. Deleting a null pointer does nothing, which covers a failed wblock.
    Step write(Acad::ErrorStatus es, AcDbDatabase* out) {
        if (es != Acad::eOk || !out) {
            delete out;
            invalid(L"Unable to write the block: " + std::wstring(acadErrorStatusText(es)));
            return Step::Failed;
        }
        std::filesystem::path target = win::MapPath(m_file);
        std::error_code ec;
        // A name the platform refuses (a device, a name no drive holds) and a
        // missing folder are said in words, as the other writes say them.
        std::wstring why = win::RefusalOf(target);
        if (why.empty() && target.has_parent_path() &&
            !std::filesystem::is_directory(target.parent_path(), ec))
            why = L"the folder does not exist";
        if (!why.empty()) {
            delete out;
            invalid(L"Unable to write " + m_file + L": " + why);
            return Step::Failed;
        }
        // The path is made absolute first, so the save does not depend on how a relative name
        // would be resolved later.
        es = out->saveAs(win::Utf8ToWide(std::filesystem::absolute(target, ec).string()).c_str());
        // Deleted before the result is looked at, so success and failure both free it.
        delete out;
        if (es != Acad::eOk) {
            invalid(L"Unable to write " + m_file + L": " + acadErrorStatusText(es));
            return Step::Failed;
        }
        return Step::Done;
    }
    // Moves forward only; a refused answer leaves it where it is.
    int m_stage = 0;
    bool m_confirm = false;
    std::wstring m_file;
    AcGePoint3d m_base;
    SelectionCollector m_sel;
};

} // namespace

// MOVE and COPY carry the pick-set flag because their start() takes the pick-first set. WBLOCK has
// no start() of its own and asks for its objects last.
void registerEditCommands() {
    registerHostCommand(
        {.name = L"MOVE", .make = factory<DisplaceCommand>(false), .flags = ACRX_CMD_USEPICKSET});
    registerHostCommand(
        {.name = L"COPY", .make = factory<DisplaceCommand>(true), .flags = ACRX_CMD_USEPICKSET});
    registerHostCommand({.name = L"WBLOCK", .make = factory<WblockCommand>(), .undoStep = false});
    registerHostCommand({.name = L"-WBLOCK", .make = factory<WblockCommand>(), .undoStep = false});
}

} // namespace ed
