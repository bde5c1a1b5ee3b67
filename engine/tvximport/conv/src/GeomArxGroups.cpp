// The element rules for groups and coordinate marks: dissolved, as groups of
// the system, or as block definitions (an equal one reused) placed by block
// references.
#include <cmath>
#include <cwctype>
#include <vector>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/GroupManager.h"
#include "engine/tvxconv/GeomArxView.h"
#include "engine/tvxconv/TvxConvSettings.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbDimension.h"
#include "db/AcDbSymbolTable.h"
#include "ge/AcGeMatrix3d.h"
#include "tvx/ISElements.h"

namespace {

// Longest block name a group gives.
constexpr std::size_t kGroupBlockNameLength = 20;

// A drawing scale that is zero or not finite counts as 1, so that no
// transform or entity gets an infinite or undefined one.
double UsableScale(double scale) {
    // NaN and both infinities fail isfinite; a negative scale passes unchanged.
    return std::isfinite(scale) && scale != 0 ? scale : 1.0;
}

// Puts every entity of the block back by the inverse of the reference's
// transform: the block then holds its content with the reference segment's
// start as origin, enlarged by the scale.
void MoveBlockContent(AcDbBlockTableRecord* block, const AcGeMatrix3d& xform, double scale) {
    // The ids are collected and the iterator is freed before an entity is opened for writing, so
    // the block is not being walked while its content changes.
    std::vector<AcDbObjectId> ids;
    AcDbBlockTableRecordIterator* it = nullptr;
    if (block->newIterator(it) != Acad::eOk || !it) return;
    for (; !it->done(); it->step()) {
        AcDbObjectId id;
        if (it->getEntityId(id) == Acad::eOk) ids.push_back(id);
    }
    delete it;
    // With the segment starting at (10,5) and a scale of 2, an entity point (12,5) goes to (2,0)
    // and then to (4,0); the reference's transform halves that and moves it back to (12,5).
    const AcGeMatrix3d inverse = xform.inverse();
    for (const AcDbObjectId& id : ids) {
        AcDbObject* object = nullptr;
        if (acdbOpenObject(object, id, AcDb::kForWrite, false) != Acad::eOk || !object) continue;
        if (AcDbEntity* entity = AcDbEntity::cast(object)) {
            if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(entity)) {
                proto->TransformEntity(entity, inverse);
                if (AcDbDimension* dim = AcDbDimension::cast(entity)) {
                    // Stays 1 when the dimension style cannot be opened, so the variable below is
                    // set in that case too.
                    double styleScale = 1.0;
                    AcDbObject* styleObject = nullptr;
                    if (acdbOpenObject(styleObject, dim->dimensionStyle(), AcDb::kForRead, false) ==
                            Acad::eOk &&
                        styleObject) {
                        if (auto* style = AcDbDimStyleTableRecord::cast(styleObject))
                            styleScale = style->dimscale();
                        styleObject->close();
                    }
                    proto->SetDimVarReal(dim, 40, styleScale, scale);
                }
                // The block reference carries the scale instead, set in
                // ConvertGroupAsBlockReference, so the content must not carry it a second time.
                proto->SetEntityScale(entity, 1.0);
            }
        }
        object->close();
    }
}

} // namespace

// Cuts first and then replaces, one character for one: "Roof plan/A" becomes "Roof_plan_A".
// Different group names can give the same block name, which ConvertGroupToBlock has to sort out.
// An empty name stays empty and leads to an unnamed block there.
std::wstring GeomArxView::BlockNameForGroup(const std::wstring& name) {
    std::wstring block = name.substr(0, kGroupBlockNameLength);
    for (wchar_t& c : block)
        if (!std::iswalnum(static_cast<wint_t>(c)) && c != L'$' && c != L'-' && c != L'_') c = L'_';
    return block;
}

int GeomArxView::ConvertGroupElement(ISGroupGeom& group, AcDbBlockTableRecord* block, int groupMode,
                                     ElementMap& map) {
    ++m_stats.groups;
    // Only type code 15 follows groupMode; an element with another code becomes a block reference
    // in every mode.
    const bool isGroup = group.TypeCode() == 15;
    if (isGroup && groupMode == 2) {
        // Dissolved: the members are converted one by one; the group makes
        // nothing of its own.
        ISDListIterator it(group.members);
        while (ISDNode* node = it.Next())
            ConvertElement(static_cast<ISGeom*>(node), block, groupMode, map);
        return 1;
    }
    if (isGroup && groupMode == 1) {
        // Entities still pending were made before this group. Handing them over now keeps them out
        // of the new group, which would otherwise collect them with its own members.
        if (GroupManager* groups = TheGroupMgr()) groups->AddNewEntitiesToActualGroup(false);
        const int result = ConvertGroupToGroup(block, group, map);
        if (result == 1) ++m_stats.groupErrors;
        if (result == 2) ++m_stats.emptyGroups;
        return result;
    }
    return ConvertGroupAsBlockReference(group, block, map);
}

int GeomArxView::ConvertGroupAsBlockReference(ISGroupGeom& group, AcDbBlockTableRecord* block,
                                              ElementMap& map) {
    AcDbObjectId blockId;
    AcGeMatrix3d xform;
    double scale = 1.0;
    // The block comes first because the reference needs its id, and because this call also works
    // out the transform and the scale.
    if (ConvertGroupToBlock(blockId, group, map, xform, scale) != 0) return 1;
    auto* reference = new AcDbBlockReference;
    reference->setBlockTransform(xform);
    if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(reference))
        proto->SetEntityScale(reference, scale);
    AcDbObjectId id;
    // Until the append succeeds the reference has no owner and must be deleted here. The block
    // definition stays in the drawing even then.
    if (reference->setBlockTableRecord(blockId) != Acad::eOk ||
        Db()->FastAppendEntity(id, reference, block, false) != Acad::eOk) {
        delete reference;
        return 1;
    }
    return 0;
}

int GeomArxView::ConvertGroupToGroup(AcDbBlockTableRecord* block, ISGroupGeom& group, ElementMap& map) {
    GroupManager* groups = TheGroupMgr();
    if (!groups) return 1;
    Acad::ErrorStatus status = groups->CreateNewGroup(group.name.c_str(), nullptr, false);
    // The group dictionary refused the name: the group is made without one.
    if (status == Acad::eInvalidKey) status = groups->CreateNewGroup(L"", nullptr, false);
    if (status != Acad::eOk) return 1;
    ISDListIterator it(group.members);
    // Mode 1 is passed on, so a group among the members becomes a system group as well.
    while (ISDNode* node = it.Next())
        ConvertElement(static_cast<ISGeom*>(node), block, 1, map);
    AcDbObjectIdArray made;
    // Read before the hand-over, because the result below depends on what was still pending at
    // this point.
    groups->GetNewEntities(made);
    groups->AddNewEntitiesToActualGroup(false);
    // Entities made before a nested group were handed over when it began:
    // the group is empty only when it holds nothing at all.
    AcDbObjectIdArray held;
    if (made.isEmpty()) groups->GetActualGroupEntities(held);
    groups->SetGroupOrigin(AcDbObjectId::kNull, nullptr, block);
    groups->ClearNewEntities();
    groups->SetGroupUp(false);
    return made.isEmpty() && held.isEmpty() ? 2 : 0;
}

// Works out the placement, then reuses an equal block or fills a new one. The caller passes an
// identity transform and a scale of 1, and both stay so when the group has no reference segment.
// Returns 0 with blockId set, or 1 when no block could be made.
int GeomArxView::ConvertGroupToBlock(AcDbObjectId& blockId, ISGroupGeom& group, ElementMap& map,
                                     AcGeMatrix3d& xform, double& scale) {
    AcadDb* db = Db();
    if (!db) return 1;
    ISPoint p1, p2;
    int tally = 0;
    double segmentScale = 1.0;
    AcGeVector3d direction;
    if (group.GetReferenceSegment(p1, p2, tally, segmentScale)) {
        direction = AcGeVector3d(p2.x - p1.x, p2.y - p1.y, 0);
        scale = UsableScale(m_scaleFactor * segmentScale);
        // The rightmost factor acts first: the content is divided by the scale, then moved to the
        // segment's start. A scale factor of 0.5 and a segment scale of 4 give a scale of 2, so
        // the content is halved.
        xform = xform * AcGeMatrix3d::translation(AcGeVector3d(p1.x, p1.y, 0)) *
                AcGeMatrix3d::scaling(1.0 / scale);
    }

    std::wstring name = BlockNameForGroup(group.name.str());
    AcDbObjectId existing;
    if (!name.empty() && db->BlockExists(name.c_str(), existing)) {
        // This tests the setting, not the group mode handed down by the callers. Reuse also needs
        // an equal tally; otherwise the group gets a new block under another name.
        if (TvxConvSettings::Instance().GetGroupMode() == 2 && name != L"CandP") {
            AcGeVector3d known;
            int knownTally = 0;
            if (db->GetBlockDirection(existing, known, knownTally) && knownTally == tally) {
                // The turn about Z from the block's direction to this one: (1,0) to (0,1) gives a
                // quarter turn. A direction without length has no angle, so the block is then
                // placed unturned.
                const double angle = direction.isZeroLength() || known.isZeroLength()
                                         ? 0.0
                                         : known.angleTo(direction, AcGeVector3d::kZAxis);
                // Multiplied on the right, the turn acts before the scaling and the move, so it
                // goes about the block's origin.
                xform = xform * AcGeMatrix3d::rotation(angle, AcGeVector3d::kZAxis);
                // Returning here skips the members: they are not converted again, and the map gets
                // no entries for them.
                blockId = existing;
                return 0;
            }
        }
        // The buffer starts as zeros and the copy stops short of its last place, so the name stays
        // terminated. GetValidBlockName works on it in place.
        std::vector<ACHAR> buffer(AcadDb::kBlockNameLength, L'\0');
        name.copy(buffer.data(), std::min(name.size(), buffer.size() - 1));
        db->GetValidBlockName(buffer.data(), true);
        name = buffer.data();
    }

    AcDbBlockTableRecord* record = nullptr;
    const Acad::ErrorStatus created = name.empty()
                                          ? db->CreateBlock(record, AcGePoint3d::kOrigin)
                                          : db->CreateBlock(record, AcGePoint3d::kOrigin, name.c_str());
    if (created != Acad::eOk || !record) return 1;
    blockId = record->objectId();
    ISDListIterator it(group.members);
    // With mode 0, groups among the members become block references inside this record, and
    // hatches among them switch on the database reactor for it.
    while (ISDNode* node = it.Next())
        ConvertElement(static_cast<ISGeom*>(node), record, 0, map);
    // Comes after the members, since it moves only what the record already holds. With an identity
    // transform there is nothing to move.
    if (!xform.isEqualTo(AcGeMatrix3d::kIdentity)) MoveBlockContent(record, xform, scale);
    record->close();
    return 0;
}
