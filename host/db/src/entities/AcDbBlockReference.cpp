/*
 * Places a block in a drawing, once or as a grid, and works out its matrix, its extents and its
 * exploded parts. Position, rotation, scale and normal are stored separately; blockTransform joins
 * them and setBlockTransform splits a matrix back into them. Extents come from a cache of block
 * boxes kept per database, or entity by entity when the insert is turned, with thread-local state
 * that stops endless recursion and repeated work. Attributes belong to the insert: those added
 * outside a database wait as pointers in m_pending, the others are held as ids in m_attrIds, so
 * code that handles attributes often has to visit both lists.
 */
#include "db/AcDbBlockReference.h"

#include <cmath>
#include <memory>
#include <vector>

#include "DbImpl.h"
#include "EntityGeometry.h"
#include "OwnedSubEntities.h"
#include "RxClassRegistry.h"
#include "db/AcDbAttribute.h"
#include "db/AcDbAttributeDefinition.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"
#include "db/AcDbExtents.h"
#include "db/AcDbSymbolTable.h"
#include "db/FrameChange.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbBlockReference, AcDbEntity, ACDB_MAKE_FN(AcDbBlockReference), L"INSERT")
ACDB_BUILTIN_DEFINE_MEMBERS(AcDbMInsertBlock, AcDbBlockReference, ACDB_MAKE_FN(AcDbMInsertBlock), L"INSERT")

namespace {
// Both classes use this number, and a grid record holds it twice: once in the base part and once
// before the grid fields.
constexpr Adesk::UInt8 kBlockReferenceVersion = 1;

const AcDbAttribute* peekAttribute(const AcDbObjectId& id) {
    return cvdb::peekOwned<AcDbAttribute>(id);
}

// A copy of an entity under a matrix, carried into the reference's frame;
// curves that refuse the matrix (a circle under a non-uniform scale) are
// rebuilt from their transformed geometry.
AcDbEntity* transformedCopy(const AcDbEntity* e, const AcGeMatrix3d& m) {
    AcDbEntity* copy = nullptr;
    if (e->getTransformedCopy(m, copy) == Acad::eOk && copy != nullptr) {
        // The caller owns the returned copy. Null means that neither way worked, and callers then
        // leave the entity out.
        cvdb::carryIntoFrame(e, copy, m);
        return copy;
    }
    // A failed call may still have set the pointer; deleting null does nothing.
    delete copy;
    if (const AcDbCurve* c = AcDbCurve::cast(e)) {
        AcDbEntity* made = nullptr;
        cvdb::transformedCurveCopy(c, m, made);
        return made;
    }
    return nullptr;
}

// An attribute shown as a plain text (explosion).
AcDbText* attributeAsText(const AcDbAttribute& a) {
    // The new text belongs to the caller: explode passes it on, while addAttributeExtents frees it
    // after measuring.
    AcDbText* t =
        new AcDbText(a.position(), a.textStringConst().c_str(), a.textStyle(), a.height(), a.rotation());
    t->setAlignmentPoint(a.alignmentPoint());
    t->setNormal(a.normal());
    t->setWidthFactor(a.widthFactor());
    t->setOblique(a.oblique());
    t->setThickness(a.thickness());
    t->setHorizontalMode(a.horizontalMode());
    t->setVerticalMode(a.verticalMode());
    t->mirrorInX(a.isMirroredInX());
    t->mirrorInY(a.isMirroredInY());
    t->setPropertiesFrom(&a);
    return t;
}
// Deeper nesting than any drawing needs is taken for damage rather than
// risking the stack.
constexpr std::size_t kMaxBlockNesting = 256;

// Blocks being walked on this thread, innermost last.
thread_local std::vector<const AcDbStub*> t_blockPath;
// Inserts whose extents are being taken entity by entity (see below).
thread_local int t_exactInserts = 0;

// True when the matrix maps the axes onto the axes (moves, scales, quarter
// turns, mirrors): the box of a transformed box is then exact.
bool keepsAxes(const AcGeMatrix3d& m) {
    // Each column is the image of one axis and may have only one entry that counts. The limit is
    // relative to the column's largest entry, so the 6e-17 that cos gives for a quarter turn is
    // ignored, while a 30 degree turn has 0.866 and 0.5 in one column and fails.
    for (int c = 0; c < 3; ++c) {
        int nonZero = 0;
        double big = 0;
        for (int r = 0; r < 3; ++r)
            big = std::max(big, std::fabs(m.entry[r][c]));
        for (int r = 0; r < 3; ++r)
            if (std::fabs(m.entry[r][c]) > big * 1e-12) ++nonZero;
        if (nonZero > 1) return false;
    }
    return true;
}

// Extents of a block's entities under `xform`: the block's cached extents
// transformed, exact when the matrix keeps the axes. Under a rotation the
// outermost insert takes its own entities one by one (so that a turned
// circle stays tight), and the inserts below it their blocks' boxes, so
// that nesting costs one pass per level, never a pass per path.
void blockExtentsUnder(const AcDbObjectId& block, const AcGeMatrix3d& xform, AcDbExtents& all) {
    // The cached box is enough in two cases: the matrix keeps the axes, or an insert further out
    // is already going entity by entity. The cost of the box under a turn: a unit circle has a box
    // of ±1, which becomes about ±1.414 when turned by 45 degrees, though the circle itself still
    // fits ±1.
    if (keepsAxes(xform) || t_exactInserts > 0) {
        AcDbExtents box;
        // An empty or unreadable block adds nothing and leaves the collected box as it was.
        if (cvdb::blockExtents(block, box) != Acad::eOk) return;
        box.transformBy(xform);
        all.addExt(box);
        return;
    }
    cvdb::BlockWalk walk(block);
    if (!walk.entered()) return;
    AcDbBlockTableRecord* rec = nullptr;
    if (acdbOpenObject(rec, block, AcDb::kForRead) != Acad::eOk) return;
    // The ids are copied and the record closed before the loop, so the block is not held open
    // while its entities, which may be inserts themselves, are measured.
    const std::vector<AcDbObjectId> ids = rec->entityIds();
    rec->close();
    // Raised for the whole loop: an insert among the copies calls back into this function, finds
    // the count above zero and takes the cached box.
    ++t_exactInserts;
    for (const AcDbObjectId& id : ids) {
        if (id.isErased()) continue;
        AcDbEntity* e = nullptr;
        if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) continue;
        // Attribute definitions are only patterns for attributes; the values an insert really
        // shows are added by addAttributeExtents.
        if (!AcDbAttributeDefinition::cast(e)) {
            std::unique_ptr<AcDbEntity> copy(transformedCopy(e, xform));
            AcDbExtents x;
            if (copy && copy->getGeomExtents(x) == Acad::eOk) all.addExt(x);
        }
        e->close();
    }
    --t_exactInserts;
}
} // namespace

// Callers must ask entered() before they go on. It stays false for a null id, at the nesting
// limit, and for a block already on the path: if A holds B and B holds A, the path is A, B and the
// second visit to A is turned away.
cvdb::BlockWalk::BlockWalk(const AcDbObjectId& block) {
    const AcDbStub* stub = block.stub();
    if (stub == nullptr || t_blockPath.size() >= kMaxBlockNesting) return;
    for (const AcDbStub* s : t_blockPath)
        if (s == stub) return;
    t_blockPath.push_back(stub);
    m_entered = true;
}

cvdb::BlockWalk::~BlockWalk() {
    // Only a walk that pushed may pop. The path is a stack, so walks must end in the reverse order
    // of their start, which local objects ensure.
    if (m_entered) t_blockPath.pop_back();
}

Acad::ErrorStatus cvdb::blockExtents(const AcDbObjectId& block, AcDbExtents& extents) {
    AcDbStub* stub = block.stub();
    if (stub == nullptr || stub->obj == nullptr) return Acad::eInvalidExtents;
    AcDbImpl* impl = AcDbImpl::of(stub->db);
    if (impl == nullptr) return Acad::eInvalidExtents;
    // Boxes are valid for one generation of the database. When the number has moved on, all of
    // them are dropped, because a change in one block can alter the box of those that insert it.
    if (impl->extentsGeneration != impl->generation) {
        impl->blockExtents.clear();
        impl->extentsGeneration = impl->generation;
    }
    if (auto it = impl->blockExtents.find(stub); it != impl->blockExtents.end()) {
        // An empty box is cached too, so a block without extents is not walked again; it is
        // reported as a failure and the caller's box is left alone.
        if (it->second.isEmpty()) return Acad::eInvalidExtents;
        extents = it->second;
        return Acad::eOk;
    }
    BlockWalk walk(block);
    if (!walk.entered()) return Acad::eInvalidExtents;
    AcDbBlockTableRecord* rec = nullptr;
    if (acdbOpenObject(rec, block, AcDb::kForRead) != Acad::eOk) return Acad::eInvalidExtents;
    const std::vector<AcDbObjectId> ids = rec->entityIds();
    rec->close();
    // Remembered so that the result can be checked against it after the loop.
    const Adesk::UInt64 generation = impl->generation;
    // The block's own entities are taken as they are, whatever insert asked.
    const int exact = std::exchange(t_exactInserts, 0);
    AcDbExtents all;
    for (const AcDbObjectId& id : ids) {
        if (id.isErased()) continue;
        AcDbEntity* e = nullptr;
        if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) continue;
        AcDbExtents x;
        if (!AcDbAttributeDefinition::cast(e) && e->getGeomExtents(x) == Acad::eOk) all.addExt(x);
        e->close();
    }
    // Puts back the count set aside above. With it at zero, a turned insert inside this block is
    // measured exactly, so the cached box does not depend on which insert asked first.
    t_exactInserts = exact;
    // Kept only when nothing changed while it was taken.
    if (impl->generation == generation && impl->extentsGeneration == generation)
        impl->blockExtents[stub] = all;
    if (all.isEmpty()) return Acad::eInvalidExtents;
    extents = all;
    return Acad::eOk;
}

AcDbBlockReference::AcDbBlockReference() = default;
AcDbBlockReference::AcDbBlockReference(const AcGePoint3d& position, AcDbObjectId blockTableRecord)
    : m_block(blockTableRecord), m_position(position) {}

// Attributes still waiting outside a database belong to this object and go with it; those listed
// by id are the database's and are not deleted here.
AcDbBlockReference::~AcDbBlockReference() {
    for (AcDbAttribute* a : m_pending)
        delete a;
}

AcDbObjectId AcDbBlockReference::blockTableRecord() const {
    assertReadEnabled();
    return m_block;
}

Acad::ErrorStatus AcDbBlockReference::setBlockTableRecord(AcDbObjectId blockId) {
    assertWriteEnabled();
    m_block = blockId;
    return Acad::eOk;
}

AcGePoint3d AcDbBlockReference::position() const {
    assertReadEnabled();
    return m_position;
}

Acad::ErrorStatus AcDbBlockReference::setPosition(const AcGePoint3d& position) {
    assertWriteEnabled();
    m_position = position;
    return Acad::eOk;
}

AcGeScale3d AcDbBlockReference::scaleFactors() const {
    assertReadEnabled();
    return m_scale;
}

Acad::ErrorStatus AcDbBlockReference::setScaleFactors(const AcGeScale3d& scale) {
    // A zero factor would flatten the block and leave a matrix that cannot be inverted. Negative
    // factors pass, since they express mirroring.
    if (scale.sx == 0.0 || scale.sy == 0.0 || scale.sz == 0.0 || !std::isfinite(scale.sx) ||
        !std::isfinite(scale.sy) || !std::isfinite(scale.sz))
        return Acad::eInvalidInput;
    assertWriteEnabled();
    m_scale = scale;
    return Acad::eOk;
}

double AcDbBlockReference::rotation() const {
    assertReadEnabled();
    return m_rotation;
}

Acad::ErrorStatus AcDbBlockReference::setRotation(double angle) {
    if (!std::isfinite(angle)) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_rotation = cvdb::normAngle(angle);
    return Acad::eOk;
}

AcGeVector3d AcDbBlockReference::normal() const {
    assertReadEnabled();
    return m_normal;
}

Acad::ErrorStatus AcDbBlockReference::setNormal(const AcGeVector3d& normal) {
    if (normal.isZeroLength()) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_normal = normal.normal();
    return Acad::eOk;
}

AcGePoint3d AcDbBlockReference::blockBasePoint() const {
    // A missing block counts as having its base at the origin, so blockTransform gives a usable
    // matrix even then.
    if (m_block.isNull()) return AcGePoint3d::kOrigin;
    if (m_block.isValid()) {
        if (const AcDbBlockTableRecord* rec = AcDbBlockTableRecord::cast(m_block.stub()->obj))
            return rec->origin();
    }
    return AcGePoint3d::kOrigin;
}

AcGeMatrix3d AcDbBlockReference::blockTransform() const {
    assertReadEnabled();
    AcGeMatrix3d scale;
    m_scale.getMatrix(scale);
    // Read from right to left: base point to the origin, scale, turn about Z, tilt into the plane
    // of the normal, move to the position. With base (1,0,0), scale 2, a 90 degree turn, normal Z
    // and position (10,0,0), the block point (2,0,0) goes to (1,0,0), (2,0,0), (0,2,0) and ends at
    // (10,2,0).
    return AcGeMatrix3d::translation(m_position.asVector()) * AcGeMatrix3d::planeToWorld(m_normal) *
           AcGeMatrix3d::rotation(m_rotation, AcGeVector3d::kZAxis) * scale *
           AcGeMatrix3d::translation(-blockBasePoint().asVector());
}

Acad::ErrorStatus AcDbBlockReference::setBlockTransform(const AcGeMatrix3d& xform) {
    // The images of the three axes hold scale and direction together: their lengths are the
    // factors, their directions the turn.
    const AcGeVector3d c0 = xform * AcGeVector3d::kXAxis, c1 = xform * AcGeVector3d::kYAxis,
                       c2 = xform * AcGeVector3d::kZAxis;
    const double l0 = c0.length(), l1 = c1.length(), l2 = c2.length();
    if (l0 <= 1e-300 || l1 <= 1e-300 || l2 <= 1e-300) return Acad::eInvalidInput;
    // Scale factors apply along the block's own axes: shear cannot be kept.
    constexpr double kTol = 1e-9;
    // The dot products are compared with the lengths, so the test for right angles works alike for
    // tiny and huge scales. Nothing has been stored yet, so a refusal leaves the insert unchanged.
    if (std::fabs(c0.dotProduct(c1)) > kTol * l0 * l1 || std::fabs(c0.dotProduct(c2)) > kTol * l0 * l2 ||
        std::fabs(c1.dotProduct(c2)) > kTol * l1 * l2)
        return cvdb::kErrNonUniform;
    assertWriteEnabled();
    // The normal follows the block's Z axis; X and Y scales take the signs
    // that a mirroring needs.
    const AcGeVector3d n = c2 / l2;
    const AcGeVector3d d0 = c0 / l0;
    m_normal = n;
    m_rotation = cvdb::ocsAngle(d0, n);
    // X and Z factors come out positive and Y carries the sign. Mirroring x to -x gives d0 =
    // (-1,0,0), a rotation of 180 degrees and n × d0 = (0,-1,0), so the Y factor is -1; flipping y
    // and turning by 180 degrees is the same mirror.
    m_scale.set(l0, c1.dotProduct(n.crossProduct(d0)), l2);
    // blockTransform sends the base point to the position, so the image of the base point is the
    // new position.
    m_position = xform * blockBasePoint();
    return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::appendAttribute(AcDbAttribute* attribute) {
    AcDbObjectId id;
    return appendAttribute(id, attribute);
}

Acad::ErrorStatus AcDbBlockReference::appendAttribute(AcDbObjectId& attributeId, AcDbAttribute* attribute) {
    // Cleared first so that the caller does not keep an old id when the call is refused.
    attributeId.setNull();
    if (attribute == nullptr) return Acad::eNullObjectPointer;
    // An attribute already in a database is refused, because this insert is about to become its
    // owner.
    if (attribute->database() != nullptr) return Acad::eAlreadyInDb;
    assertWriteEnabled();
    return cvdb::appendOwned(this, attribute, attributeId, m_attrIds, m_pending, m_seqEnd);
}

void AcDbBlockReference::subObjectAdded() {
    AcDbDatabase* db = database();
    if (db == nullptr || m_pending.empty()) return;
    // Attributes given while the reference was outside the database join it now.
    cvdb::addPendingOwned(this, db, m_pending, m_attrIds, m_seqEnd);
}

Acad::ErrorStatus AcDbBlockReference::subErase(Adesk::Boolean erasing) {
    // The flag is passed on, so the attributes and the sequence end follow the insert when it is
    // erased and when it is brought back.
    cvdb::eraseOwned(m_attrIds, m_seqEnd, erasing);
    return Acad::eOk;
}

void AcDbBlockReference::getDxfSubEntities(AcDbObjectIdArray& ids) const {
    // Only what really is an attribute (a damaged drawing may name anything).
    bool any = false;
    for (const AcDbObjectId& id : m_attrIds)
        if (peekAttribute(id) != nullptr) {
            ids.append(id);
            any = true;
        }
    // The sequence end closes a list of attributes in DXF, so it is written only when at least one
    // was listed.
    if (any && cvdb::isSequenceEnd(m_seqEnd)) ids.append(m_seqEnd);
}

AcDbObjectIterator* AcDbBlockReference::attributeIterator() const {
    assertReadEnabled();
    // Copies the pointers, not the attributes: the insert still owns them and must outlive the
    // iterator, which itself is the caller's to delete.
    std::vector<AcDbEntity*> pending(m_pending.begin(), m_pending.end());
    return new AcDbObjectIterator(m_attrIds, std::move(pending));
}

Acad::ErrorStatus AcDbBlockReference::openSequenceEnd(AcDbSequenceEnd*& seqEnd, AcDb::OpenMode mode) {
    return cvdb::openOwnedSequenceEnd(m_seqEnd, seqEnd, mode);
}

bool AcDbBlockReference::hasAttributes() const {
    assertReadEnabled();
    if (!m_pending.empty()) return true;
    // Erased ids stay in the list, so a list that is not empty proves nothing by itself.
    for (const AcDbObjectId& id : m_attrIds)
        if (!id.isErased()) return true;
    return false;
}

Acad::ErrorStatus AcDbBlockReference::transformBy(const AcGeMatrix3d& xform) {
    // The new matrix is applied after the present one and the product split again. Stretching X by
    // 2 works for an unturned insert, but one turned by 45 degrees would be sheared and is refused
    // before any attribute moves.
    const Acad::ErrorStatus es = setBlockTransform(xform * blockTransform());
    if (es != Acad::eOk) return es;
    // The attributes move along; one that cannot take the matrix (texts do
    // not scale non-uniformly) keeps its size and only moves.
    auto moveAttr = [&](AcDbAttribute* a) {
        if (a->transformBy(xform) != Acad::eOk) {
            a->setPosition(xform * a->position());
            a->setAlignmentPoint(xform * a->alignmentPoint());
        }
    };
    for (AcDbAttribute* a : m_pending)
        moveAttr(a);
    for (const AcDbObjectId& id : m_attrIds) {
        AcDbAttribute* a = nullptr;
        // The last argument opens erased attributes as well, so that one restored later sits in
        // the right place.
        if (acdbOpenObject(a, id, AcDb::kForWrite, true) != Acad::eOk) continue;
        moveAttr(a);
        a->close();
    }
    xDataTransformBy(xform);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::explodeWith(const AcGeMatrix3d& xform,
                                                  AcDbVoidPtrArray& entitySet) const {
    AcDbBlockTableRecord* rec = nullptr;
    // Both explode methods come through here with their own matrix. The copies appended belong to
    // the caller, and an entity that cannot be copied is skipped without failing the rest.
    if (acdbOpenObject(rec, m_block, AcDb::kForRead) != Acad::eOk) return Acad::eInvalidInput;
    const std::vector<AcDbObjectId> ids = rec->entityIds();
    rec->close();
    for (const AcDbObjectId& id : ids) {
        if (id.isErased()) continue;
        AcDbEntity* e = nullptr;
        if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) continue;
        if (!AcDbAttributeDefinition::cast(e)) {
            if (AcDbEntity* copy = transformedCopy(e, xform)) entitySet.append(copy);
        }
        e->close();
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::explode(AcDbVoidPtrArray& entitySet) const {
    assertReadEnabled();
    const Acad::ErrorStatus es = explodeWith(blockTransform(), entitySet);
    if (es != Acad::eOk) return es;
    for (const AcDbAttribute* a : m_pending)
        if (!a->isInvisible()) entitySet.append(attributeAsText(*a));
    for (const AcDbObjectId& id : m_attrIds) {
        AcDbAttribute* a = nullptr;
        if (acdbOpenObject(a, id, AcDb::kForRead) != Acad::eOk) continue;
        // The attribute leaves as a plain text because its tag and flags mean nothing without the
        // insert. Invisible ones are dropped, as they would otherwise appear in the drawing.
        if (!a->isInvisible()) entitySet.append(attributeAsText(*a));
        a->close();
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::getGeomExtents(AcDbExtents& extents) const {
    assertReadEnabled();
    AcDbExtents all;
    blockExtentsUnder(m_block, blockTransform(), all);
    addAttributeExtents(all);
    // The caller's box is written only on success.
    if (all.isEmpty()) return Acad::eInvalidExtents;
    extents = all;
    return Acad::eOk;
}

void AcDbBlockReference::addAttributeExtents(AcDbExtents& all) const {
    auto add = [&](const AcDbAttribute* a) {
        if (a->isInvisible()) return;
        // Measured through the same temporary text that explode would produce, so extents and
        // exploded result agree.
        std::unique_ptr<AcDbText> text(attributeAsText(*a));
        AcDbExtents x;
        if (text->getGeomExtents(x) == Acad::eOk) all.addExt(x);
    };
    for (const AcDbAttribute* a : m_pending)
        add(a);
    for (const AcDbObjectId& id : m_attrIds) {
        AcDbAttribute* a = nullptr;
        if (acdbOpenObject(a, id, AcDb::kForRead) != Acad::eOk) continue;
        add(a);
        a->close();
    }
}

Acad::ErrorStatus AcDbBlockReference::intersectWith(const AcDbEntity* entity, AcDb::Intersect intType,
                                                    AcGePoint3dArray& points, Adesk::GsMarker,
                                                    Adesk::GsMarker) const {
    return cvdb::intersectEntities(this, entity, intType, nullptr, points);
}

Acad::ErrorStatus AcDbBlockReference::intersectWith(const AcDbEntity* entity, AcDb::Intersect intType,
                                                    const AcGePlane& projPlane, AcGePoint3dArray& points,
                                                    Adesk::GsMarker, Adesk::GsMarker) const {
    return cvdb::intersectEntities(this, entity, intType, &projPlane, points);
}

Acad::ErrorStatus AcDbBlockReference::getStretchPoints(AcGePoint3dArray& stretchPoints) const {
    assertReadEnabled();
    stretchPoints.append(m_position);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::moveStretchPointsAt(const AcDbIntArray& indices,
                                                          const AcGeVector3d& offset) {
    for (int i : indices)
        if (i == 0) return transformBy(AcGeMatrix3d::translation(offset));
    return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::getGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray&,
                                                    AcDbIntArray&) const {
    return getStretchPoints(gripPoints);
}

Acad::ErrorStatus AcDbBlockReference::moveGripPointsAt(const AcDbIntArray& indices,
                                                       const AcGeVector3d& offset) {
    return moveStretchPointsAt(indices, offset);
}

AcRxObject* AcDbBlockReference::clone() const {
    AcRxObject* made = AcDbEntity::clone();
    AcDbBlockReference* copy = AcDbBlockReference::cast(made);
    // If the clone is not a block reference it is returned as it is, without touching attributes.
    if (copy == nullptr) return made;
    // The copy gets attributes of its own, outside the database.
    cvdb::cloneOwned(m_pending, m_attrIds, copy->m_pending, copy->m_attrIds, copy->m_seqEnd);
    return copy;
}

Acad::ErrorStatus AcDbBlockReference::dwgOutFields(AcDbDwgFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(kBlockReferenceVersion);
    filer->writeHardPointerId(m_block);
    filer->writePoint3d(m_position);
    filer->writeScale3d(m_scale);
    filer->writeDouble(m_rotation);
    filer->writeVector3d(m_normal);
    // Only ids are written; attributes still waiting in m_pending are not part of the record.
    cvdb::dwgOutOwnedIds(filer, m_attrIds, m_seqEnd);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbBlockReference::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if (cvdb::isOtherVersion(filer, kBlockReferenceVersion)) return Acad::eInvalidDwgVersion;
    filer->readHardPointerId(&m_block);
    filer->readPoint3d(&m_position);
    filer->readScale3d(&m_scale);
    filer->readDouble(&m_rotation);
    filer->readVector3d(&m_normal);
    return cvdb::dwgInOwnedIds(filer, m_attrIds, m_seqEnd);
}

void AcDbBlockReference::dxfOutInsertFields(AcDbDxfFiler* filer, const ACHAR* subclass) const {
    // Group 210 is left to the callers, because the grid puts its own groups between these and the
    // normal.
    filer->writeString(AcDb::kDxfSubclass, subclass);
    bool attrs = false;
    for (const AcDbObjectId& id : m_attrIds)
        attrs = attrs || !id.isErased();
    // Group 66 tells a DXF reader that attributes follow the insert. It is left out when there are
    // none or all are erased.
    if (attrs) filer->writeInt16(66, 1);
    filer->writeString(2, cvdb::recordName(m_block));
    filer->writePoint3d(10, cvdb::wcsToOcs(m_position, m_normal));
    filer->writeDouble(41, m_scale.sx);
    filer->writeDouble(42, m_scale.sy);
    filer->writeDouble(43, m_scale.sz);
    filer->writeDouble(50, cvdb::toDegrees(m_rotation));
}

Acad::ErrorStatus AcDbBlockReference::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    dxfOutInsertFields(filer, L"AcDbBlockReference");
    filer->writeVector3d(210, m_normal);
    return filer->filerStatus();
}

// ---------------------------------------------------------------- grid

AcDbMInsertBlock::AcDbMInsertBlock() = default;
// A zero count becomes 1 here, while setColumns and setRows refuse it, so the grid has at least
// one cell either way.
AcDbMInsertBlock::AcDbMInsertBlock(const AcGePoint3d& position, AcDbObjectId blockTableRecord,
                                   Adesk::UInt16 columns, Adesk::UInt16 rows, double columnSpacing,
                                   double rowSpacing)
    : AcDbBlockReference(position, blockTableRecord), m_columns(columns ? columns : 1),
      m_rows(rows ? rows : 1), m_columnSpacing(columnSpacing), m_rowSpacing(rowSpacing) {}
AcDbMInsertBlock::~AcDbMInsertBlock() = default;

Adesk::UInt16 AcDbMInsertBlock::columns() const {
    assertReadEnabled();
    return m_columns;
}

Acad::ErrorStatus AcDbMInsertBlock::setColumns(Adesk::UInt16 columns) {
    if (columns == 0) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_columns = columns;
    return Acad::eOk;
}

Adesk::UInt16 AcDbMInsertBlock::rows() const {
    assertReadEnabled();
    return m_rows;
}

Acad::ErrorStatus AcDbMInsertBlock::setRows(Adesk::UInt16 rows) {
    if (rows == 0) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_rows = rows;
    return Acad::eOk;
}

double AcDbMInsertBlock::columnSpacing() const {
    assertReadEnabled();
    return m_columnSpacing;
}

Acad::ErrorStatus AcDbMInsertBlock::setColumnSpacing(double spacing) {
    assertWriteEnabled();
    m_columnSpacing = spacing;
    return Acad::eOk;
}

double AcDbMInsertBlock::rowSpacing() const {
    assertReadEnabled();
    return m_rowSpacing;
}

Acad::ErrorStatus AcDbMInsertBlock::setRowSpacing(double spacing) {
    assertWriteEnabled();
    m_rowSpacing = spacing;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbMInsertBlock::explode(AcDbVoidPtrArray& entitySet) const {
    assertReadEnabled();
    const AcGeMatrix3d base = blockTransform();
    const AcGeVector3d n = normal();
    // Columns run along the turned X direction and rows at right angles to it in the same plane.
    // With normal Z and a 90 degree rotation, columns go along +Y and rows along -X.
    const AcGeVector3d colDir = cvdb::ocsDirection(rotation(), n);
    const AcGeVector3d rowDir = n.crossProduct(colDir);
    // A grid beyond a million insertions is damage, not a drawing.
    if (static_cast<long long>(m_rows) * m_columns > 1000000) return Acad::eInvalidInput;
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_columns; ++c) {
            // The shift stands to the left of the base matrix and so acts last, in world units:
            // spacing is not multiplied by the scale factors. A column spacing of 10 puts the cell
            // with c = 2 exactly 20 away even at scale 3.
            const AcGeVector3d shift = colDir * (c * m_columnSpacing) + rowDir * (r * m_rowSpacing);
            const Acad::ErrorStatus es = explodeWith(AcGeMatrix3d::translation(shift) * base, entitySet);
            if (es != Acad::eOk) return es;
        }
    return Acad::eOk;
}

Acad::ErrorStatus AcDbMInsertBlock::getGeomExtents(AcDbExtents& extents) const {
    assertReadEnabled();
    // Widened before multiplying, since 65535 × 65535 is 4294836225 and does not fit a 32-bit int.
    if (static_cast<long long>(m_rows) * m_columns > 1000000) return Acad::eInvalidExtents;
    const AcGeMatrix3d base = blockTransform();
    const AcGeVector3d n = normal();
    const AcGeVector3d colDir = cvdb::ocsDirection(rotation(), n);
    const AcGeVector3d rowDir = n.crossProduct(colDir);
    // The cells are the same box moved along a grid: the corner cells hold
    // the extremes of all of them.
    AcDbExtents all;
    // Four columns 10 apart need only c = 0 and c = 3, shifts of 0 and 30. Negative spacing works
    // as well, and a single row or column just adds the same box twice.
    const int lastRow = std::max(0, m_rows - 1), lastCol = std::max(0, m_columns - 1);
    for (int r : {0, lastRow})
        for (int c : {0, lastCol}) {
            const AcGeVector3d shift = colDir * (c * m_columnSpacing) + rowDir * (r * m_rowSpacing);
            blockExtentsUnder(blockTableRecord(), AcGeMatrix3d::translation(shift) * base, all);
        }
    if (all.isEmpty()) return Acad::eInvalidExtents;
    extents = all;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbMInsertBlock::dwgOutFields(AcDbDwgFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbBlockReference::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    // A second version number, after the complete base record, lets the grid fields change
    // independently of the insert's own.
    filer->writeUInt8(kBlockReferenceVersion);
    filer->writeUInt16(m_columns);
    filer->writeUInt16(m_rows);
    filer->writeDouble(m_columnSpacing);
    filer->writeDouble(m_rowSpacing);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbMInsertBlock::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbBlockReference::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if (cvdb::isOtherVersion(filer, kBlockReferenceVersion)) return Acad::eInvalidDwgVersion;
    filer->readUInt16(&m_columns);
    filer->readUInt16(&m_rows);
    filer->readDouble(&m_columnSpacing);
    filer->readDouble(&m_rowSpacing);
    // Keeps the rule of at least one cell for stored data; with a zero count, explode would loop
    // over nothing.
    if (m_columns == 0) m_columns = 1;
    if (m_rows == 0) m_rows = 1;
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbMInsertBlock::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    // Calls the entity level and not the base class, which would write its own subclass marker and
    // the normal ahead of the grid groups.
    Acad::ErrorStatus es = AcDbEntity::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    dxfOutInsertFields(filer, L"AcDbMInsertBlock");
    filer->writeInt16(70, static_cast<Adesk::Int16>(m_columns));
    filer->writeInt16(71, static_cast<Adesk::Int16>(m_rows));
    filer->writeDouble(44, m_columnSpacing);
    filer->writeDouble(45, m_rowSpacing);
    filer->writeVector3d(210, normal());
    return filer->filerStatus();
}
