// AcadDb: moving, rotating, scaling and mirroring entities in place, or
// making transformed copies of them. Every transform command of the engine
// comes through here, so the side data travels along: hatch boundaries,
// exact block transforms, the sense of polyline arcs, groups and the created
// list, the work list and its highlighting.
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/CvIdList.h"
#include "cvacaddb/DocumentData.h"
#include "cvacaddb/GroupManager.h"
#include "cvacaddb/SessionModes.h"
#include "db/AcDb2dPolyline.h"
#include "db/AcDbAttribute.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbMText.h"
#include "db/AcDbText.h"
#include "db/AcDbIdMapping.h"
#include "db/AcDbObjectIterator.h"
#include "db/AcDbSymbolTable.h"
#include "ed/aced.h"

namespace {

// The bulges of a 2D polyline's vertices in order (open for read or write).
std::vector<double> VertexBulges(AcDb2dPolyline* pline) {
    std::vector<double> bulges;
    AcDbObjectIterator* it = pline->vertexIterator();
    if (!it) return bulges;
    for (it->start(); !it->done(); it->step()) {
        AcDb2dVertex* vertex = nullptr;
        if (pline->openVertex(vertex, it->objectId(), AcDb::kForRead) != Acad::eOk) {
            bulges.push_back(0.0);
            continue;
        }
        bulges.push_back(vertex->bulge());
        vertex->close();
    }
    delete it;
    return bulges;
}

// Every arc of the polyline turns the other way round than before the
// transform: each bulge other than 0 becomes the negative of its old value.
// The old values are the reference, so a transform that turned the arcs
// already is not undone.
void NegateBulges(AcDb2dPolyline* pline, const std::vector<double>& before) {
    AcDbObjectIterator* it = pline->vertexIterator();
    if (!it) return;
    size_t i = 0;
    for (it->start(); !it->done() && i < before.size(); it->step(), ++i) {
        if (before[i] == 0.0) continue;
        AcDb2dVertex* vertex = nullptr;
        if (pline->openVertex(vertex, it->objectId(), AcDb::kForWrite) != Acad::eOk) continue;
        vertex->setBulge(-before[i]);
        vertex->close();
    }
    delete it;
}

// What a text looked like before a mirroring with MIRRTEXT 0: its reading
// direction and up direction, its mirror flags, and where its second point
// lay from the point it hangs on, in its own axes.
struct ReadablePose {
    AcGeVector3d x, y;
    Adesk::Boolean mirroredX = false, mirroredY = false;
    double along = 0.0, across = 0.0;
};

AcGeVector3d TextDirection(double rotation, const AcGeVector3d& normal) {
    return AcGeMatrix3d::planeToWorld(normal) * AcGeVector3d(std::cos(rotation), std::sin(rotation), 0.0);
}

// A text with the default justification hangs on its position, one with two
// points (aligned, fitted) on both, every other on its alignment point.
bool HangsOnPosition(const AcDbText* text) {
    return text->horizontalMode() == AcDb::kTextLeft && text->verticalMode() == AcDb::kTextBase;
}

bool TwoPointText(const AcDbText* text) {
    return text->horizontalMode() == AcDb::kTextAlign || text->horizontalMode() == AcDb::kTextFit;
}

ReadablePose PoseOf(const AcDbText* text) {
    ReadablePose pose;
    pose.x = TextDirection(text->rotation(), text->normal());
    pose.y = text->normal().crossProduct(pose.x);
    pose.mirroredX = text->isMirroredInX();
    pose.mirroredY = text->isMirroredInY();
    const bool onPosition = HangsOnPosition(text);
    const AcGeVector3d other =
        onPosition ? text->alignmentPoint() - text->position() : text->position() - text->alignmentPoint();
    pose.along = other.dotProduct(pose.x);
    pose.across = other.dotProduct(pose.y);
    return pose;
}

// Of the mirrored reading direction and its reverse, the one nearer the
// text's old direction; across the mirror line, the one its top pointed to.
bool KeepsMirroredDirection(const AcGeVector3d& mirrored, const ReadablePose& pose) {
    const double along = mirrored.dotProduct(pose.x);
    if (std::fabs(along) > 1e-9) return along > 0.0;
    return mirrored.dotProduct(pose.y) >= 0.0;
}

// With MIRRTEXT 0 a mirrored text keeps its reading: only the point it hangs
// on is mirrored, the text is written forwards and upright from there, along
// the mirrored line of its baseline.
void KeepReadable(AcDbText* text, const ReadablePose& pose, const AcGeMatrix3d& xform) {
    const AcGeVector3d normal = text->normal();
    const AcGeVector3d mirrored = TextDirection(text->rotation(), normal);
    const bool keep = KeepsMirroredDirection(mirrored, pose);
    const double rotation = keep ? text->rotation() : std::fmod(text->rotation() + AcGe::kPi, AcGe::kTwoPi);
    text->setRotation(rotation);
    text->mirrorInX(pose.mirroredX);
    text->mirrorInY(pose.mirroredY);
    if (TwoPointText(text)) {
        // The baseline's ends change places when the text reads the other way.
        if (!keep) {
            const AcGePoint3d start = text->position();
            text->setPosition(text->alignmentPoint());
            text->setAlignmentPoint(start);
        }
        return;
    }
    const double scale = (xform * pose.x).length();
    const AcGeVector3d x = keep ? mirrored : -mirrored;
    const AcGeVector3d y = normal.crossProduct(x);
    const AcGeVector3d other = (x * pose.along + y * pose.across) * scale;
    if (HangsOnPosition(text))
        text->setAlignmentPoint(text->position() + other);
    else
        text->setPosition(text->alignmentPoint() + other);
}

// A multiline text has no mirror flags: it reads along the mirrored line of
// its direction, the way nearer its old one.
void KeepReadable(AcDbMText* mtext, const AcGeVector3d& oldDirection, const AcGeVector3d& oldUp) {
    ReadablePose pose;
    pose.x = oldDirection;
    pose.y = oldUp;
    const AcGeVector3d mirrored = mtext->direction();
    if (!KeepsMirroredDirection(mirrored, pose)) mtext->setDirection(-mirrored);
}

// The attributes of a reference about to be mirrored, by id.
std::unordered_map<AcDbObjectId, ReadablePose> AttributePoses(AcDbBlockReference* ref) {
    std::unordered_map<AcDbObjectId, ReadablePose> poses;
    AcDbObjectIterator* it = ref->attributeIterator();
    if (!it) return poses;
    for (it->start(); !it->done(); it->step()) {
        AcDbAttribute* att = nullptr;
        if (acdbOpenObject(att, it->objectId(), AcDb::kForRead) != Acad::eOk) continue;
        poses.emplace(it->objectId(), PoseOf(att));
        att->close();
    }
    delete it;
    return poses;
}

void KeepAttributesReadable(const std::unordered_map<AcDbObjectId, ReadablePose>& poses,
                            const AcGeMatrix3d& xform) {
    for (const auto& [id, pose] : poses) {
        AcDbAttribute* att = nullptr;
        if (acdbOpenObject(att, id, AcDb::kForWrite, true) != Acad::eOk) continue;
        KeepReadable(att, pose, xform);
        att->close();
    }
}

// The shared step of both modes on an entity open for write. A block
// reference keeps the exact product of the matrix and its block transform
// (the reference's own transform may round it); everything else goes
// through the protocol. A mirror keeps texts and attributes readable unless
// MIRRTEXT asks for them mirrored (`keepTexts`).
void TransformOne(AcDbEntity* ent, const AcGeMatrix3d& xform, bool mirror, bool keepTexts) {
    // A repeated mirror's even steps are no mirroring: they leave texts as they are.
    const bool readable = mirror && keepTexts && xform.det() < 0.0;
    if (auto* ref = AcDbBlockReference::cast(ent)) {
        const auto poses = readable ? AttributePoses(ref) : std::unordered_map<AcDbObjectId, ReadablePose>();
        const AcGeMatrix3d kept = xform * ref->blockTransform();
        ref->transformBy(xform);
        ref->setBlockTransform(kept);
        KeepAttributesReadable(poses, xform);
        return;
    }
    auto* pline = mirror ? AcDb2dPolyline::cast(ent) : nullptr;
    const std::vector<double> before = pline ? VertexBulges(pline) : std::vector<double>();
    auto* text = readable ? AcDbText::cast(ent) : nullptr;
    const ReadablePose pose = text ? PoseOf(text) : ReadablePose();
    auto* mtext = readable ? AcDbMText::cast(ent) : nullptr;
    const AcGeVector3d mdir = mtext ? mtext->direction() : AcGeVector3d();
    const AcGeVector3d mup = mtext ? mtext->normal().crossProduct(mdir) : AcGeVector3d();
    if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(ent))
        proto->TransformEntity(ent, xform);
    else
        ent->transformBy(xform);
    if (pline) NegateBulges(pline, before);
    if (text) KeepReadable(text, pose, xform);
    if (mtext) KeepReadable(mtext, mdir, mup);
}

// Whether the entity lies on a locked layer that is not the current one.
bool LockedForCopy(const AcDbObjectId& id, AcDbDatabase* db) {
    AcDbEntity* ent = nullptr;
    if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return false;
    const AcDbObjectId layerId = ent->layerId();
    ent->close();
    if (db && db->clayer() == layerId) return false;
    AcDbLayerTableRecord* layer = nullptr;
    if (acdbOpenObject(layer, layerId, AcDb::kForRead) != Acad::eOk) return false;
    const bool locked = layer->isLocked();
    layer->close();
    return locked;
}

Adesk::Int16 ReadSetting(AcApDocument* doc, Adesk::Int16 (CorvaneVars::*get)(bool)) {
    CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead, doc);
    return vars ? (vars->*get)(true) : 0;
}

} // namespace

Acad::ErrorStatus AcadDb::TransformEntities(AcDbObjectIdArray* ids, AcGeMatrix3d& xform, int copy,
                                            int mirror) {
    if (!m_database) return kNoDatabase;
    if (!ids) return Acad::eNullObjectId;
    return copy ? CopyTransformed(*ids, xform, mirror != 0) : MoveEntities(*ids, xform, mirror != 0);
}

Acad::ErrorStatus AcadDb::MoveEntities(AcDbObjectIdArray& ids, const AcGeMatrix3d& xform, bool mirror) {
    AppendAssocObjIds(ids);
    const bool keepTexts = !m_database->mirrtext();
    // Everything stays open until all are transformed, so that an entity
    // listed twice (a boundary picked with its hatch) moves once: its second
    // open fails and is skipped.
    Acad::ErrorStatus result = Acad::eOk;
    std::vector<AcDbEntity*> opened;
    opened.reserve(static_cast<size_t>(ids.length()));
    std::unordered_set<AcDbObjectId> seen;
    for (const AcDbObjectId& id : ids) {
        AcDbEntity* ent = nullptr;
        const Acad::ErrorStatus es = acdbOpenObject(ent, id, AcDb::kForWrite);
        if (es != Acad::eOk) {
            // A repeat of an id this call holds open is no failure.
            if (!seen.count(id)) result = es;
            continue;
        }
        seen.insert(id);
        TransformOne(ent, xform, mirror, keepTexts);
        RemoveFromTmpEntities(id);
        opened.push_back(ent);
    }
    for (AcDbEntity* ent : opened)
        ent->close();
    acedCommandS(RTSTR, L"_redraw", RTNONE);
    HighlightWorkList(true);
    return result;
}

Acad::ErrorStatus AcadDb::CopyTransformed(AcDbObjectIdArray& ids, const AcGeMatrix3d& xform, bool mirror) {
    // The boundaries of associative hatches and of hatch blocks go along.
    AppendAssocObjIds(ids);
    std::unordered_set<AcDbObjectId> listed(ids.begin(), ids.end());
    for (int i = 0; i < ids.length(); ++i) {
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, ids[i], AcDb::kForRead) != Acad::eOk) continue;
        AcDbObjectIdArray boundary;
        int patternFlag = 0;
        CorvaneEntityProtocols* proto = CvEntityProtocolsOf(ent);
        const bool isHatchBlock = proto && proto->GetHatchBlockData(ent, boundary, patternFlag);
        ent->close();
        if (!isHatchBlock) continue;
        for (const AcDbObjectId& b : boundary)
            if (listed.insert(b).second) ids.append(b);
    }

    // Nothing is copied onto a locked layer other than the current one (the
    // charts have told the user what they left).
    AcDbObjectIdArray copied;
    for (const AcDbObjectId& id : ids)
        if (!LockedForCopy(id, m_database)) copied.append(id);
    ids = copied;

    GroupManager* groups = TheGroupMgr(m_document);
    // A copy asked for by the group editor never becomes the selection.
    if (!groups->GetEditorGroupDictId().isNull()) {
        if (CorvaneVars* vars = TheCorvaneVars(AcDb::kForWrite, m_document)) vars->SetCopyMode(0, true);
    }

    // The editor reactor copies the groups of the entities along.
    EditorModes& modes = TheSessionModes().editor;
    modes.deepCloneGroups = true;
    AcDbIdMapping map;
    const Acad::ErrorStatus cloned = m_database->deepCloneObjects(ids, m_modelSpaceId, map);
    modes.deepCloneGroups = false;

    const bool select = ReadSetting(m_document, &CorvaneVars::GetCopyMode) != 0;
    // The work list is fetched only for a copy that becomes the selection
    // (with SelectMode 0 the fetch takes the pickfirst set in).
    AcDbObjectIdArray* workList = select ? GetWorkListEntities() : nullptr;
    const bool replaceWorkList = workList && !workList->isEmpty() && workList != &ids;
    if (select) {
        if (!replaceWorkList) {
            // The sources leave the selection. An entry that does not open
            // leaves it too: the array then holds only the copies.
            for (const AcDbObjectId& id : ids) {
                AcDbEntity* ent = nullptr;
                if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) continue;
                ent->unhighlight();
                ent->close();
            }
        }
        ids.setLogicalLength(0);
    }

    DocumentData* data = CvDocumentDataOrAbort(m_document);
    const bool dimReactorsWereOn = data->GetDimReactorsOn();
    data->SetDimReactorsOn(false);

    const bool byGroups = ReadSetting(m_document, &CorvaneVars::GetGroupMode) != 0;
    const bool keepTexts = !m_database->mirrtext();
    AcDbObjectIdArray leaveNewEntities;
    AcDbIdMappingIter iter(map);
    for (iter.start(); !iter.done(); iter.next()) {
        AcDbIdPair pair;
        if (!iter.getMap(pair) || !pair.isCloned()) continue;
        const AcDbObjectId cloneId = pair.value();
        // The group is asked before the clone is opened: the group manager
        // reads the clone itself.
        const AcDbObjectId top = byGroups ? groups->GetTopGroup(cloneId) : AcDbObjectId();
        // A copy of an entity on a locked layer is placed too: placing what
        // the copy made is no edit of the layer's objects.
        AcDbEntity* clone = nullptr;
        if (OpenEntityPastLock(clone, cloneId) != Acad::eOk) continue;
        if (clone->ownerId() != m_modelSpaceId) {
            clone->close();
            continue;
        }
        TransformOne(clone, xform, mirror, keepTexts);
        if (AcDbBlockReference::cast(clone) && clone->downgradeOpen() == Acad::eOk) {
            clone->draw();
            clone->upgradeOpen();
        }
        if (!byGroups) {
            RegisterCreatedEntity(cloneId);
        } else {
            if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(clone))
                proto->SetDisplayMode(clone, 0, true);
            if (top.isNull()) {
                RegisterCreatedEntity(cloneId);
            } else {
                // The copied group is taken back as a whole, not entity by entity.
                leaveNewEntities.append(cloneId);
                if (!m_created || !cvidlist::Contains(*m_created, top)) RegisterCreatedEntity(top);
            }
        }
        if (select) {
            ids.append(cloneId);
            if (clone->downgradeOpen() == Acad::eOk) clone->highlight();
        }
        clone->close();
    }
    groups->RemoveFromNewEntities(leaveNewEntities);

    data->SetDimReactorsOn(dimReactorsWereOn);

    if (replaceWorkList) {
        ClearWorkList(false);
        AddToWorkList(&ids);
    }
    return cloned;
}
