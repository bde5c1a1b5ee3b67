// Acting on all members of a group at once without changing the tree:
// highlighting and marking, redrawing in member order, extents and zoom,
// draw order, and the group's origin.
#include <cwchar>
#include <string>
#include <unordered_set>

#include "cvacaddb/AcadDb.h"
#include "Conversions.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/CvFormat.h"
#include "cvacaddb/CvGroup.h"
#include "CvOpen.h"
#include "cvacaddb/GroupManager.h"
#include "GroupTrans.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbCircle.h"
#include "db/AcDbCurve.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbEntity.h"
#include "db/AcDbExtents.h"
#include "db/AcDbSortentsTable.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcApDocManager.h"
#include "ed/aced.h"

namespace {

// Reaches a group's entities through its dictionary, where the group's record and its child
// dictionaries are entries, and acts on them without moving any to another group. Highlighting,
// extents and draw order first gather a flat list of ids; the redraw and the search for a first
// curve recurse through the tree themselves. Zoom builds on the extents, and draw order on the
// sort table of the block that owns the entities. Setting an origin writes the group's record
// first and only then may turn the marker. Objects fetched through a GroupTrans are not closed by
// hand; the others are.
constexpr const ACHAR* kSortentsKey = L"ACAD_SORTENTS";
// Extents that no member widened stay this far apart.
constexpr double kNoExtents = 1e10;

// The first curve among the group's own members, then its children's in key
// order, depth first; its start point.
bool FirstCurveStart(GroupManager& gm, AcDbDictionary* dict, AcGePoint3d& start, AcDbObjectId& curve,
                     int depth) {
    // Bounds the recursion, so a dictionary tree that loops back on itself ends the search instead
    // of exhausting the stack.
    if (depth > 10000) return false;
    CvGroup* record = nullptr;
    AcDbObjectIdArray members;
    if (gm.GetGroupRecord(dict, record, AcDb::kForRead) == Acad::eOk && record) {
        // Without the origin marker. The ids are copied out, so the record can be closed before
        // the members are opened.
        record->GetMembers(members, false);
        record->close();
    }
    for (const AcDbObjectId& id : members) {
        AcDbObject* obj = nullptr;
        bool viaTrans = false;
        if (CvOpen(obj, id, AcDb::kForRead, viaTrans) != Acad::eOk) continue;
        bool found = false;
        // A curve that yields no start point does not end the search; the next member is tried.
        if (auto* c = AcDbCurve::cast(obj)) found = c->getStartPoint(start) == Acad::eOk;
        CvClose(obj, viaTrans);
        if (found) {
            curve = id;
            return true;
        }
    }
    AcDbDictionaryIterator* it = dict->newIterator();
    bool found = false;
    for (; !found && !it->done(); it->next()) {
        AcDbObject* obj = nullptr;
        bool viaTrans = false;
        if (CvOpen(obj, it->objectId(), AcDb::kForRead, viaTrans) != Acad::eOk) continue;
        // The group's own record is an entry here too, but it is no dictionary, so the cast passes
        // over it.
        if (auto* child = AcDbDictionary::cast(obj))
            found = FirstCurveStart(gm, child, start, curve, depth + 1);
        CvClose(obj, viaTrans);
    }
    delete it;
    return found;
}

// The start point of a circle whose plane is the UCS's, measured from the
// UCS's x axis as the world's from the world's; any other curve, or a circle
// out of that plane, keeps its own start point.
void CircleStartInUcs(AcDbObjectId curve, AcGePoint3d& start) {
    AcDbObject* obj = nullptr;
    bool viaTrans = false;
    if (CvOpen(obj, curve, AcDb::kForRead, viaTrans) != Acad::eOk) return;
    AcDbDatabase* db = obj->database();
    if (auto* circle = AcDbCircle::cast(obj); circle && db) {
        // Unit vectors, so that the axis times the radius below lands on the circle.
        const AcGeVector3d ux = db->ucsxdir().normal(), uy = db->ucsydir().normal();
        const AcGeVector3d uz = ux.crossProduct(uy);
        // Facing away, the circle's axis runs against the UCS's x, as the
        // world's arbitrary axis does for a circle facing down.
        const AcGeVector3d n = circle->normal();
        // Parallel admits both directions, and the codirectional test then picks the sign. With
        // the UCS turned 90 degrees about the world's z, a circle at (10,0,0) of radius 5 facing
        // up starts at (10,5,0) instead of (15,0,0); facing down, it starts at (10,-5,0).
        if (!uz.isZeroLength() && n.isParallelTo(uz))
            start = circle->center() + (n.isCodirectionalTo(uz) ? ux : -ux) * circle->radius();
    }
    CvClose(obj, viaTrans);
}

// The sort table of the block, made when it has none.
AcDbSortentsTable* OpenSortTable(AcDbObjectId blockId) {
    AcDbObject* blockObj = nullptr;
    bool blockTrans = false;
    if (CvOpen(blockObj, blockId, AcDb::kForRead, blockTrans) != Acad::eOk) return nullptr;
    auto* block = AcDbBlockTableRecord::cast(blockObj);
    AcDbObjectId extId = block ? block->extensionDictionary() : AcDbObjectId();
    // The extension dictionary is created only on demand, and its id is read again afterwards, so
    // a failed creation shows up as a null id below.
    if (block && extId.isNull()) {
        if (blockTrans || block->upgradeOpen() == Acad::eOk) block->createExtensionDictionary();
        extId = block->extensionDictionary();
    }
    CvClose(blockObj, blockTrans);
    if (extId.isNull()) return nullptr;
    AcDbDictionary* ext = nullptr;
    if (acdbOpenObject(ext, extId, AcDb::kForRead) != Acad::eOk) return nullptr;
    AcDbObjectId tableId;
    AcDbSortentsTable* table = nullptr;
    if (ext->getAt(kSortentsKey, tableId) == Acad::eOk &&
        acdbOpenObject(table, tableId, AcDb::kForWrite) == Acad::eOk) {
        // Only the extension dictionary is closed; the table goes back open for write, and the
        // caller has to close it.
        ext->close();
        return table;
    }
    if (ext->upgradeOpen() == Acad::eOk) {
        table = new AcDbSortentsTable;
        table->setBlockId(blockId);
        // Until setAt succeeds the table belongs to nobody and has to be deleted. Afterwards the
        // dictionary owns it, and it may only be closed.
        if (ext->setAt(kSortentsKey, table, tableId) != Acad::eOk) {
            delete table;
            table = nullptr;
        }
    }
    ext->close();
    return table;
}

} // namespace

void GroupManager::HighlightGroup(AcDbObjectId group, bool on) {
    if (group.isNull() || EnsureRootGroup() != Acad::eOk) return;
    GroupTrans tr(m_document);
    if (!tr) return;
    AcDbObject* obj = nullptr;
    tr.get(obj, group, AcDb::kForRead);
    auto* dict = AcDbDictionary::cast(obj);
    if (!dict) return;
    AcDbObjectIdArray members;
    // Takes in the subgroups and the origin markers, so the whole group lights up, nested parts
    // included.
    CollectGroupMembers(dict, members, true);
    for (const AcDbObjectId& id : members) {
        AcDbObject* m = nullptr;
        if (tr.get(m, id, AcDb::kForRead) != Acad::eOk) continue;
        if (auto* ent = AcDbEntity::cast(m)) on ? ent->highlight() : ent->unhighlight();
    }
}

// Puts the marking on or takes it off in one pass and does not wait in between, so a blink takes a
// pair of calls. The result is the status of the last entity opened, or eOk for an empty list.
Acad::ErrorStatus GroupManager::BlinkEntities(AcDbObjectIdArray* entities, bool markOn) {
    if (!entities) return Acad::eNullObjectPointer;
    AcDbDatabase* db = m_document ? m_document->database() : nullptr;
    // Keeps the marking out of the undo record. Every path from here has to reach the call that
    // turns recording on again, so the loop must not return early.
    if (db) db->disableUndoRecording(true);
    CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead, m_document);
    const int groupColor = vars ? vars->GetGroupColor(true) : 0;
    Acad::ErrorStatus es = Acad::eOk;
    for (const AcDbObjectId& id : *entities) {
        AcDbObject* obj = nullptr;
        bool viaTrans = false;
        es = CvOpen(obj, id, AcDb::kForWrite, viaTrans);
        if (es != Acad::eOk) continue;
        // Marking sets display mode 3; unmarking sets the mode from the GroupColor setting, or 0
        // without settings.
        if (auto* ent = AcDbEntity::cast(obj))
            if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(ent))
                proto->SetDisplayMode(ent, markOn ? 3 : groupColor, true);
        CvClose(obj, viaTrans);
    }
    if (db) db->disableUndoRecording(false);
    return es;
}

// Takes over the open dictionary it is given and closes it at the end, so the caller must not
// close it again. A null argument stands for the whole tree from the root.
Acad::ErrorStatus GroupManager::RedrawGroups(AcDbDictionary* dict) {
    bool wholeTree = false;
    Acad::ErrorStatus es = Acad::eOk;
    if (!dict) {
        // A request for the whole tree that arrives while one is running is dropped. Calls with a
        // dictionary, the recursion among them, are not held back.
        if (m_redrawBusy) return Acad::eOk;
        es = EnsureRootGroup();
        if (es != Acad::eOk) return es;
        es = acdbOpenObject(dict, m_rootGroup, AcDb::kForRead);
        if (es != Acad::eOk) return es;
        // Set only once the root is open, so the early returns above cannot leave the flag
        // standing and block later redraws.
        m_redrawBusy = 1;
        wholeTree = true;
    }
    AcDbDictionaryIterator* it = dict->newIterator();
    for (; !it->done(); it->next()) {
        AcDbObject* obj = nullptr;
        es = acdbOpenObject(obj, it->objectId(), AcDb::kForRead);
        if (es != Acad::eOk) continue;
        if (auto* rec = CvGroup::cast(obj)) {
            AcDbObjectIdArray members;
            rec->GetMembers(members, true);
            // Closed before the members are touched; the loop needs only the copied ids.
            rec->close();
            for (const AcDbObjectId& id : members) {
                AcDbObject* m = nullptr;
                bool viaTrans = false;
                es = CvOpen(m, id, AcDb::kForWrite, viaTrans);
                if (es != Acad::eOk) continue;
                if (auto* ent = AcDbEntity::cast(m)) {
                    // Modified without an undo record: the host renews its
                    // graphics, and it is drawn at once.
                    ent->assertWriteEnabled(false, true);
                    // An entity opened directly goes down to read before it draws; one held by a
                    // transaction is drawn as it is.
                    if (viaTrans || ent->downgradeOpen() == Acad::eOk) ent->draw();
                }
                CvClose(m, viaTrans);
            }
        } else if (auto* child = AcDbDictionary::cast(obj)) {
            // No close follows, because the nested call has already closed the child.
            es = RedrawGroups(child);
        } else {
            acutPrintf(L"------ GROUP ERROR --------\n");
            obj->close();
        }
    }
    // The iterator goes before the dictionary it walks is closed.
    delete it;
    dict->close();
    if (wholeTree) m_redrawBusy = 0;
    return es;
}

// Widens the box passed in and does not reset it, so the caller starts with a fresh one, or with
// another group's box to get the union.
Acad::ErrorStatus GroupManager::GetGroupExtents(AcDbDictionary* group, AcDbExtents& extents) {
    GroupTrans tr(m_document);
    if (!tr) return Acad::eOk;
    AcDbObjectIdArray members;
    Acad::ErrorStatus es = CollectGroupMembers(group, members, true);
    for (const AcDbObjectId& id : members) {
        AcDbObject* obj = nullptr;
        es = tr.get(obj, id, AcDb::kForRead);
        auto* ent = AcDbEntity::cast(obj);
        if (!ent) continue;
        AcDbExtents box;
        // An entity that cannot give extents is left out and does not spoil the box.
        if (ent->getGeomExtents(box) == Acad::eOk) extents.addExt(box);
    }
    return es;
}

Acad::ErrorStatus GroupManager::ZoomGroup(AcDbDictionary* group, int margin) {
    AcDbExtents extents;
    Acad::ErrorStatus es = GetGroupExtents(group, extents);
    if (es != Acad::eOk) return es;
    // An untouched box is far wider than the limit, so an empty group leaves the view alone.
    // Written as a negated less-than, the test also stops on a distance that is not a number. A
    // group of a single point has distance 0 and goes on.
    if (!(extents.minPoint().distanceTo(extents.maxPoint()) < kNoExtents)) return Acad::eOk;
    AcGePoint3d lo = WcsToUcs(extents.minPoint());
    AcGePoint3d hi = WcsToUcs(extents.maxPoint());
    // Six decimals as "%f" gives them, in a text that grows with the numbers.
    auto f = [](double v) { return CvFormatFixed(v, 6); };
    // The margin is in drawing units. Corners (0,0) and (100,50) with margin 5 give "'_zoom _w
    // -5.000000,-5.000000 105.000000,55.000000 ". The apostrophe makes the command transparent,
    // the underscores select the language-independent names, and the closing space enters the
    // second corner.
    const std::wstring text = L"'_zoom _w " + f(lo.x - margin) + L"," + f(lo.y - margin) + L" " +
                              f(hi.x + margin) + L"," + f(hi.y + margin) + L" ";
    // The string is only queued here; the zoom runs once the host takes up input again, after this
    // method has returned.
    acDocManager->sendStringToExecute(acDocManager->curDocument(), text.c_str(), true, false, true);
    return Acad::eOk;
}

// Places the group against the other group when one is given, else against the rest of the actual
// group, else, with the root actual, against the whole block.
Acad::ErrorStatus GroupManager::ChangeDrawOrder(AcDbObjectId group, AcDbObjectId other, bool below) {
    AcDbObjectIdArray moved;
    Acad::ErrorStatus es = GetGroupEntities(group, moved);
    if (es != Acad::eOk) return es;
    AcDbObjectIdArray reference;
    if (!other.isNull()) {
        es = GetGroupEntities(other, reference);
        if (es != Acad::eOk) return es;
    } else if (!RootGroupIsActual()) {
        GetActualGroupEntities(reference);
    }
    if (moved.isEmpty()) return Acad::eOk;
    {
        // A group inside the actual group would otherwise be its own reference. With b and c moved
        // out of a, b, c, d, the reference is a and d. If nothing is left, the move goes to the
        // top or bottom of the block.
        const std::unordered_set<AcDbObjectId> inMoved(moved.begin(), moved.end());
        AcDbObjectIdArray kept;
        for (const AcDbObjectId& id : reference)
            if (!inMoved.count(id)) kept.append(id);
        reference = kept;
    }

    AcDbObject* first = nullptr;
    bool viaTrans = false;
    if (CvOpen(first, moved.first(), AcDb::kForRead, viaTrans) != Acad::eOk) return Acad::eOk;
    // The first entity's owner decides the block whose sort table is used for the whole list.
    const AcDbObjectId owner = first->ownerId();
    CvClose(first, viaTrans);
    if (owner.isNull() || !owner.objectClass() ||
        !owner.objectClass()->isDerivedFrom(AcDbBlockTableRecord::desc()))
        return Acad::eOk;
    AcDbSortentsTable* table = OpenSortTable(owner);
    if (!table) return Acad::eOk;
    if (reference.isEmpty()) {
        below ? table->moveToBottom(moved) : table->moveToTop(moved);
    } else {
        AcDbObjectId target;
        AcDbHandle best;
        // Finds the outermost reference: the lowest sort handle when moving below, the highest
        // when moving above. With handles 2A, 3F and 51, below aims at 2A and above at 51, so the
        // group clears all three.
        for (const AcDbObjectId& id : reference) {
            AcDbHandle h;
            if (table->getSortHandle(id, h) != Acad::eOk) continue;
            // The null target lets the first readable handle in; until then best holds nothing to
            // compare with.
            if (target.isNull() || (below ? h < best : best < h)) {
                best = h;
                target = id;
            }
        }
        if (!target.isNull()) below ? table->moveBelow(moved, target) : table->moveAbove(moved, target);
    }
    table->close();
    return Acad::eOk;
}

Acad::ErrorStatus GroupManager::GetGroupOrigin(AcDbDictionary* group, AcGePoint3d& point) {
    // Set first, so that a group without a record, or a failure, still leaves a defined point.
    point = AcGePoint3d::kOrigin;
    CvGroup* record = nullptr;
    Acad::ErrorStatus es = GetGroupRecord(group, record, AcDb::kForRead);
    if (es != Acad::eOk) return es;
    if (record) {
        record->GetOrigin(point);
        record->close();
    }
    return Acad::eOk;
}

Acad::ErrorStatus GroupManager::GetGroupOrigin(AcDbObjectId group, AcGePoint3d& point) {
    AcDbObject* obj = nullptr;
    bool viaTrans = false;
    Acad::ErrorStatus es = CvOpen(obj, group, AcDb::kForRead, viaTrans);
    if (es != Acad::eOk) return es;
    es = GetGroupOrigin(AcDbDictionary::cast(obj), point);
    CvClose(obj, viaTrans);
    return es;
}

Acad::ErrorStatus GroupManager::GetGroupOriginAsUCS(AcDbDictionary* group, AcGePoint3d& point) {
    const Acad::ErrorStatus es = GetGroupOrigin(group, point);
    // Converted on failure too: the world origin then comes back in UCS coordinates, (-10,0,0) for
    // an unrotated UCS whose origin is at (10,0,0).
    point = WcsToUcs(point);
    return es;
}

// A null point means the start of the group's first curve, and a null block a group made in the
// drawing. Only when both are null is the marker turned into the UCS at the end.
Acad::ErrorStatus GroupManager::SetGroupOrigin(AcDbObjectId group, AcGePoint3d* point,
                                               AcDbBlockTableRecord* block) {
    if (group.isNull()) group = m_actualGroup;
    AcDbObject* obj = nullptr;
    bool viaTrans = false;
    if (CvOpen(obj, group, AcDb::kForRead, viaTrans) != Acad::eOk) return Acad::eOk;
    auto* dict = AcDbDictionary::cast(obj);
    if (!dict) {
        CvClose(obj, viaTrans);
        return Acad::eOk;
    }
    AcGePoint3d at;
    if (point) {
        at = *point;
    } else {
        AcDbObjectId curve;
        // Without a curve there is nothing to derive a point from, and the record stays untouched.
        if (!FirstCurveStart(*this, dict, at, curve, 0)) {
            CvClose(obj, viaTrans);
            return Acad::eNoCurveFound;
        }
        // A circle has no start of its own: its start point lies along its
        // plane's arbitrary axis, which turns otherwise than the UCS. A group
        // made in the drawing of a circle in the UCS's plane takes the point
        // at angle 0 of the UCS, as in the world.
        if (!block) CircleStartInUcs(curve, at);
        // The dummy line takes over the curve's properties.
        const AcDbObjectId dummy = TheAcadDb(m_document)->GetDummyLineId();
        AcDbObject* dummyObj = nullptr;
        bool dummyTrans = false;
        // Optional step: if the dummy line is missing or does not open, the origin is set all the
        // same.
        if (!dummy.isNull() && CvOpen(dummyObj, dummy, AcDb::kForWrite, dummyTrans) == Acad::eOk) {
            AcDbObject* curveObj = nullptr;
            bool curveTrans = false;
            if (CvOpen(curveObj, curve, AcDb::kForRead, curveTrans) == Acad::eOk) {
                AcDbEntity::cast(dummyObj)->setPropertiesFrom(AcDbEntity::cast(curveObj));
                CvClose(curveObj, curveTrans);
            }
            CvClose(dummyObj, dummyTrans);
        }
    }
    CvGroup* record = nullptr;
    Acad::ErrorStatus es = GetGroupRecord(dict, record, AcDb::kForWrite);
    if (es == Acad::eOk && record) {
        es = record->SetOriginPosition(at, block);
        // Closed before the marker is turned, since that step opens the group and its record again
        // to find the marker.
        record->close();
    }
    CvClose(obj, viaTrans);
    // A group made in the drawing at the start of its first curve gets its
    // marker in the UCS it was made in, as a group given its origin does.
    if (es == Acad::eOk && !point && !block) TurnGroupOriginIntoUcs(group);
    return es;
}

Acad::ErrorStatus GroupManager::TurnGroupOriginIntoUcs(AcDbObjectId group) {
    AcDbObjectId marker;
    Acad::ErrorStatus es = GetGroupBlockRef(group, marker);
    // A group without a marker is no error: the status is eOk and nothing is turned.
    if (es != Acad::eOk || marker.isNull()) return es;
    AcDbObject* obj = nullptr;
    bool viaTrans = false;
    es = CvOpen(obj, marker, AcDb::kForWrite, viaTrans);
    if (es != Acad::eOk) return es;
    auto* ref = AcDbBlockReference::cast(obj);
    AcDbDatabase* db = obj->database();
    if (ref && db) {
        AcGePoint3d at;
        AcGeVector3d x, y, z;
        ref->blockTransform().getCoordSystem(at, x, y, z);
        const AcGeVector3d ux = db->ucsxdir().normal(), uy = db->ucsydir().normal();
        // Serves as both the source and the target origin of the alignment, so the marker turns in
        // place.
        const AcGePoint3d origin = ref->position();
        if (!x.isZeroLength() && !y.isZeroLength() && !z.isZeroLength()) {
            // The block's axes carry its scale. Reduced to unit length they describe a rotation
            // only, so a marker scaled by 2 keeps that scale when its x axis goes from (1,0,0) to
            // (0,1,0).
            x.normalize();
            y.normalize();
            z.normalize();
            // Turned about its own point: its attributes turn with it.
            if (!x.isEqualTo(ux) || !y.isEqualTo(uy))
                ref->transformBy(
                    AcGeMatrix3d::alignCoordSys(origin, x, y, z, origin, ux, uy, ux.crossProduct(uy)));
        }
    }
    CvClose(obj, viaTrans);
    return Acad::eOk;
}

Acad::ErrorStatus GroupManager::GetGroupBlockRef(AcDbObjectId group, AcDbObjectId& out) {
    // Nulled first, so a group whose record cannot be had yields a null id with eOk; only a failed
    // open of the group itself is reported as an error.
    out.setNull();
    AcDbObject* obj = nullptr;
    bool viaTrans = false;
    Acad::ErrorStatus es = CvOpen(obj, group, AcDb::kForRead, viaTrans);
    if (es != Acad::eOk) return es;
    CvGroup* record = nullptr;
    if (auto* dict = AcDbDictionary::cast(obj);
        dict && GetGroupRecord(dict, record, AcDb::kForRead) == Acad::eOk) {
        out = record->GetOriginId();
        record->close();
    }
    CvClose(obj, viaTrans);
    return Acad::eOk;
}
