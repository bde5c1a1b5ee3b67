// BLOCK (-BLOCK) and EXPLODE: a block definition made from selected
// entities (they leave the drawing, as on the host), and block references
// or other composite entities taken apart into their pieces.
#include <algorithm>

#include "db/AcDbAttribute.h"
#include "db/AcDbAttributeDefinition.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbEntity.h"
#include "db/AcDbIdMapping.h"
#include "db/AcDbObjectIterator.h"
#include "db/AcDbSymbolTable.h"
#include "db/FrameChange.h"
#include "ed/AcEdCommandStack.h"
#include "ed/CommandBase.h"
#include "ed/EdSession.h"
#include "ed/EdText.h"
#include "ed/SelectionSets.h"
#include "ed/Ucs.h"

namespace ed {

namespace {

using Step = HostCommand::Step;

// An entity taken into a block leaves the drawing also from a locked layer:
// the lock does not stop BLOCK, and one left behind would stand twice, in
// the drawing and in the definition. The layer is unlocked for the erase
// alone; neither toggle is an undo step.
void eraseIntoBlock(const AcDbObjectId& id) {
    if (eraseEntity(id)) return;
    AcDbEntity* ent = nullptr;
    if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return;
    const AcDbObjectId layerId = ent->layerId();
    ent->close();
    AcDbLayerTableRecord* layer = nullptr;
    if (acdbOpenObject(layer, layerId, AcDb::kForWrite) != Acad::eOk) return;
    if (!layer->isLocked()) {
        layer->close();
        return;
    }
    AcDbDatabase* db = layer->database();
    const bool recording = db && db->undoRecording();
    if (recording) db->disableUndoRecording(true);
    layer->setIsLocked(false);
    if (recording) db->disableUndoRecording(false);
    eraseEntity(id);
    if (recording) db->disableUndoRecording(true);
    layer->setIsLocked(true);
    layer->close();
    if (recording) db->disableUndoRecording(false);
}

// Whether any of the entities is a reference to `block`, directly or
// through the blocks it references.
bool referencesBlock(const std::vector<AcDbObjectId>& entities, const AcDbObjectId& block) {
    std::vector<AcDbObjectId> work(entities.begin(), entities.end());
    std::vector<AcDbObjectId> seen;
    while (!work.empty()) {
        const AcDbObjectId id = work.back();
        work.pop_back();
        AcDbBlockReference* ref = nullptr;
        if (id.isErased() || acdbOpenObject(ref, id, AcDb::kForRead) != Acad::eOk) continue;
        const AcDbObjectId target = ref->blockTableRecord();
        ref->close();
        if (target == block) return true;
        if (std::find(seen.begin(), seen.end(), target) != seen.end()) continue;
        seen.push_back(target);
        AcDbBlockTableRecord* def = nullptr;
        if (acdbOpenObject(def, target, AcDb::kForRead) != Acad::eOk) continue;
        for (const AcDbObjectId& inner : def->entityIds())
            work.push_back(inner);
        def->close();
    }
    return false;
}

// Carries the entities a clone made into the frame (not what they own: an
// entity carries its own).
void transformClones(AcDbIdMapping& map, const AcGeMatrix3d& xform) {
    for (int i = 0; i < map.numPairs(); ++i) {
        const AcDbIdPair& p = map.pairAt(i);
        AcDbEntity* clone = nullptr;
        if (!p.isCloned() || !p.isPrimary() || openMadeForWrite(clone, p.value()) != Acad::eOk) continue;
        cvdb::transformIntoFrame(clone, xform);
        clone->close();
    }
}

class BlockCommand : public CommandBase {
public:
    bool wantsPoint() const override { return m_stage == 1; }
    std::wstring prompt() const override {
        if (m_stage == 0) return L"\nEnter block name or [?]: ";
        if (m_stage == 1) return L"\nSpecify insertion base point: ";
        return m_sel.prompt();
    }
    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
        AcDbDatabase* db = workingDb();
        if (!db) return Step::Failed;
        if (m_stage == 0) {
            if (t.kind == Token::Kind::Enter) return Step::Cancelled;
            m_name = tokenText(t);
            if (m_name.empty() || m_name.find_first_of(L"<>/\\\":;?*|,=`") != std::wstring::npos) {
                invalid(L"Invalid block name.");
                return Step::Failed;
            }
            m_stage = 1;
            return Step::More;
        }
        if (m_stage == 1) {
            if (!answerPoint(t, m_base)) {
                invalid(L"Invalid point.");
                return Step::More;
            }
            m_stage = 2;
            return Step::More;
        }
        if (Step s; !selectionDone(m_sel, t, s)) return s;
        if (m_sel.ids().empty()) {
            invalid(L"No objects selected.");
            return Step::Failed;
        }
        return define(db);
    }

private:
    Step define(AcDbDatabase* db) {
        // An existing definition of the name is replaced (its entities erased).
        AcDbBlockTable* bt = nullptr;
        if (acdbOpenObject(bt, db->blockTableId(), AcDb::kForWrite) != Acad::eOk) return Step::Failed;
        AcDbObjectId blockId;
        AcDbBlockTableRecord* btr = nullptr;
        if (bt->getAt(m_name.c_str(), blockId) == Acad::eOk) {
            bt->close();
            // A definition may not contain itself, at any depth: refused, nothing changed.
            if (referencesBlock(m_sel.ids(), blockId)) {
                invalid(L"Block " + m_name + L" references itself.");
                return Step::Failed;
            }
            if (acdbOpenObject(btr, blockId, AcDb::kForWrite) != Acad::eOk) return Step::Failed;
            for (const AcDbObjectId& id : btr->entityIds())
                eraseEntity(id);
        } else {
            btr = new AcDbBlockTableRecord;
            btr->setName(m_name.c_str());
            if (bt->add(blockId, btr) != Acad::eOk) {
                bt->close();
                delete btr;
                invalid(L"Unable to add the block " + m_name);
                return Step::Failed;
            }
            bt->close();
        }
        // The definition is made in the UCS's frame: its base point and its
        // entities in UCS coordinates, so that a reference placed in the same
        // UCS (with its normal) at the base point lies where they lay.
        const Ucs ucs = currentUcs();
        btr->setOrigin(m_base);
        btr->close();
        AcDbObjectIdArray ids;
        for (const auto& id : m_sel.ids())
            ids.append(id);
        AcDbIdMapping map;
        map.setDeepCloneContext(AcDb::kDcBlock);
        Acad::ErrorStatus es = db->deepCloneObjects(ids, blockId, map);
        if (es != Acad::eOk) {
            invalid(L"Unable to define the block: " + std::wstring(acadErrorStatusText(es)));
            return Step::Failed;
        }
        if (!ucs.isWorld()) transformClones(map, ucs.toUcsMatrix());
        for (const auto& id : m_sel.ids())
            eraseIntoBlock(id);
        return Step::Done;
    }
    int m_stage = 0;
    std::wstring m_name;
    AcGePoint3d m_base;
    SelectionCollector m_sel;
};

class ExplodeCommand : public CommandBase {
public:
    Step start() override {
        if (!takePickfirst(m_sel)) return Step::More;
        leaveLocked(m_sel);
        explodeAll(m_sel.ids());
        return Step::Done;
    }
    std::wstring prompt() const override { return m_sel.prompt(); }
    Step feed(const Token& t) override {
        if (Step s; !selectionDone(m_sel, t, s)) return s;
        leaveLocked(m_sel);
        explodeAll(m_sel.ids());
        return Step::Done;
    }

private:
    static void explodeAll(const std::vector<AcDbObjectId>& ids) {
        int refused = 0;
        for (const auto& id : ids) {
            if (!mayExplode(id)) {
                ++refused;
                continue;
            }
            if (explodeReference(id)) {
                eraseEntity(id);
                continue;
            }
            AcDbEntity* ent = nullptr;
            if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) continue;
            AcDbVoidPtrArray pieces;
            Acad::ErrorStatus es = ent->explode(pieces);
            ent->close();
            if (es != Acad::eOk || pieces.isEmpty()) {
                for (int i = 0; i < pieces.length(); ++i)
                    delete static_cast<AcDbEntity*>(pieces[i]);
                ++refused;
                continue;
            }
            for (int i = 0; i < pieces.length(); ++i) {
                auto* piece = static_cast<AcDbEntity*>(pieces[i]);
                // The pieces keep their own layer and colour.
                AcDbDatabase* db = workingDb();
                AcDbBlockTableRecord* space = nullptr;
                if (acdbOpenObject(space, db->currentSpaceId(), AcDb::kForWrite) != Acad::eOk) {
                    delete piece;
                    continue;
                }
                if (space->appendAcDbEntity(piece) == Acad::eOk)
                    piece->close();
                else
                    delete piece;
                space->close();
            }
            eraseEntity(id);
        }
        if (refused > 0) session().output(std::to_wstring(refused) + L" could not be exploded.\n");
    }
    // A reference of a block that is not explodable stays as it is.
    static bool mayExplode(AcDbObjectId id) {
        AcDbBlockReference* ref = nullptr;
        if (acdbOpenObject(ref, id, AcDb::kForRead) != Acad::eOk) return true;
        const AcDbObjectId blockId = ref->blockTableRecord();
        ref->close();
        AcDbBlockTableRecord* block = nullptr;
        if (acdbOpenObject(block, blockId, AcDb::kForRead) != Acad::eOk) return true;
        const bool explodable = block->explodable();
        block->close();
        return explodable;
    }
    // A block reference placed without distortion is taken apart as the host
    // does: its block's entities deep cloned into the current space (context
    // explode, so that reactors see it) and moved into place; its visible
    // attributes become texts. False leaves it to the entity's own explode.
    static bool explodeReference(AcDbObjectId id) {
        AcDbBlockReference* ref = nullptr;
        if (acdbOpenObject(ref, id, AcDb::kForRead) != Acad::eOk) return false;
        const bool plain = ref->isA() == AcDbBlockReference::desc();
        const AcGeMatrix3d xform = ref->blockTransform();
        const AcDbObjectId blockId = ref->blockTableRecord();
        AcDbObjectIdArray attributes;
        if (AcDbObjectIterator* it = ref->attributeIterator()) {
            for (it->start(); !it->done(); it->step())
                attributes.append(it->objectId());
            delete it;
        }
        ref->close();
        if (!plain || !xform.isUniScaledOrtho()) return false;
        AcDbBlockTableRecord* block = nullptr;
        if (acdbOpenObject(block, blockId, AcDb::kForRead) != Acad::eOk) return false;
        AcDbObjectIdArray ids;
        for (const AcDbObjectId& e : block->entityIds()) {
            AcDbEntity* ent = nullptr;
            if (e.isErased() || acdbOpenObject(ent, e, AcDb::kForRead) != Acad::eOk) continue;
            if (!AcDbAttributeDefinition::cast(ent)) ids.append(e);
            ent->close();
        }
        block->close();
        AcDbDatabase* db = workingDb();
        AcDbIdMapping map;
        map.setDeepCloneContext(AcDb::kDcExplode);
        if (db->deepCloneObjects(ids, db->currentSpaceId(), map) != Acad::eOk) return false;
        transformClones(map, xform);
        for (const AcDbObjectId& a : attributes) {
            AcDbAttribute* att = nullptr;
            if (acdbOpenObject(att, a, AcDb::kForRead) != Acad::eOk) continue;
            AcDbText* text = nullptr;
            if (!att->isInvisible())
                text = new AcDbText(att->position(), att->textStringConst().c_str(), att->textStyle(),
                                    att->height(), att->rotation());
            if (text) {
                text->setAlignmentPoint(att->alignmentPoint());
                text->setNormal(att->normal());
                text->setWidthFactor(att->widthFactor());
                text->setOblique(att->oblique());
                text->setHorizontalMode(att->horizontalMode());
                text->setVerticalMode(att->verticalMode());
                text->mirrorInX(att->isMirroredInX());
                text->mirrorInY(att->isMirroredInY());
                text->setPropertiesFrom(att);
            }
            att->close();
            if (!text) continue;
            AcDbBlockTableRecord* space = nullptr;
            if (acdbOpenObject(space, db->currentSpaceId(), AcDb::kForWrite) != Acad::eOk) {
                delete text;
                continue;
            }
            if (space->appendAcDbEntity(text) == Acad::eOk)
                text->close();
            else
                delete text;
            space->close();
        }
        return true;
    }

    SelectionCollector m_sel;
};

} // namespace

void registerBlockCommands() {
    registerHostCommand(L"BLOCK", factory<BlockCommand>());
    registerHostCommand(L"-BLOCK", factory<BlockCommand>());
    registerHostCommand(
        {.name = L"EXPLODE", .make = factory<ExplodeCommand>(), .flags = ACRX_CMD_USEPICKSET});
}

} // namespace ed
