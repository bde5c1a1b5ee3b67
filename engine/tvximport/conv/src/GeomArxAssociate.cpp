// The dimension links made after a conversion pass: continued chains, running
// (NC) chains with their links to the measured entities and an optional
// zero-point ordinate dimension.
#include <memory>
#include <vector>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/DimReactorPasses.h"
#include "cvacaddb/GroupManager.h"
#include "engine/tvxconv/GeomArxView.h"
#include "engine/tvxconv/TvxConvSettings.h"
#include "db/AcDb2LineAngularDimension.h"
#include "db/AcDb3PointAngularDimension.h"
#include "db/AcDbAlignedDimension.h"
#include "db/AcDbArc.h"
#include "db/AcDbLine.h"
#include "db/AcDbOrdinateDimension.h"
#include "db/AcDbRotatedDimension.h"
#include "ed/aced.h"
#include "ge/AcGeTol.h"
#include "tvx/ISElements.h"

namespace {

// Reference key naming another dimension of the same chain.
constexpr int kChainKey = 2;

// An object opened for write or read and closed when the holder goes.
template <typename T> class OpenedAs {
public:
    // Two pointers are kept because the cast can fail after the open succeeded. The object must
    // still be closed then, while the holder tests false for the caller.
    OpenedAs(AcDbObjectId id, AcDb::OpenMode mode) {
        if (id.isNull()) return;
        AcDbObject* object = nullptr;
        if (acdbOpenObject(object, id, mode, false) != Acad::eOk || !object) return;
        m_object = object;
        m_typed = T::cast(object);
    }
    ~OpenedAs() { Close(); }
    OpenedAs(const OpenedAs&) = delete;
    OpenedAs& operator=(const OpenedAs&) = delete;
    T* get() const { return m_typed; }
    T* operator->() const { return m_typed; }
    explicit operator bool() const { return m_typed != nullptr; }
    void Close() {
        // Clearing both pointers lets the destructor follow an explicit Close without closing the
        // object twice.
        if (m_object) m_object->close();
        m_object = nullptr;
        m_typed = nullptr;
    }

private:
    AcDbObject* m_object = nullptr;
    T* m_typed = nullptr;
};

} // namespace

// Runs after the elements were converted and walks down through groups (code 15) to the dimensions
// (code 7). It needs the filled map, which turns an element into the id of its host entity.
void GeomArxView::AssociateDimensions(ISGeom* element, AcDbBlockTableRecord* block, ElementMap& map) {
    if (!element) return;
    const int code = element->TypeCode();
    if (code == 15) {
        ISDListIterator it(static_cast<ISGroupGeom*>(element)->members);
        while (ISDNode* node = it.Next())
            AssociateDimensions(static_cast<ISGeom*>(node), block, map);
        return;
    }
    if (code != 7) return;
    auto& dim = static_cast<ISDimensionGeom&>(*element);
    const AcDbObjectId id = map.Get(&dim);
    // An element that produced no entity, for example one rejected by the scale filter, has no id
    // and gets no links.
    if (id.isNull()) return;
    // A running dimension is linked unless bit 0x01 is set. Another one needs exactly the value 2
    // in its low two bits: flags 0x06 give 2 and link, flags 0x03 give 3 and do not.
    if (dim.IsRunning()) {
        if ((dim.layoutFlags & 0x01) == 0) LinkNCChain(dim, block, map, id);
    } else if ((dim.layoutFlags & 0x03) == 2) {
        LinkContinuedChain(dim, map, id);
    }
}

// Makes the dimension the head of a continued chain and joins the dimensions it refers to.
// References of another key, without a target or without a converted entity are passed over.
void GeomArxView::LinkContinuedChain(ISDimensionGeom& element, ElementMap& map, AcDbObjectId dimId) {
    std::vector<AcDbObjectId> members;
    for (const ISGeomRef& ref : element.references) {
        if (ref.key != kChainKey || !ref.target) continue;
        const AcDbObjectId id = map.Get(ref.target);
        if (!id.isNull()) members.push_back(id);
    }
    OpenedAs<AcDbDimension> head(dimId, AcDb::kForWrite);
    if (!head) return;
    CorvaneEntityProtocols* proto = CvEntityProtocolsOf(head.get());
    if (!proto) return;
    // The chain has to exist before members can join it, and the head stays open for write through
    // the loop. Each member is closed at the end of its own turn.
    proto->CreateContDimChain(head.get());
    for (const AcDbObjectId& id : members) {
        OpenedAs<AcDbDimension> member(id, AcDb::kForWrite);
        if (member) proto->JoinContDimChain(member.get(), head.get());
    }
}

// Builds two parallel lists, the host ids and their Tarvix elements, in chain order: the optional
// zero-point copy, this dimension, then the referenced ones. The loop at the end links each entry
// to its measured entities and joins it to the chain headed by entry 0. Entries must be pushed to
// both lists together, since the same index reads both.
void GeomArxView::LinkNCChain(ISDimensionGeom& element, AcDbBlockTableRecord* block, ElementMap& map,
                              AcDbObjectId dimId) {
    std::vector<AcDbObjectId> chain;
    std::vector<ISDimensionGeom*> elements;
    bool zeroPoint = false;
    if (TvxConvSettings::Instance().GetDimOrdinate() == 1) {
        // This holder lives only inside the block, so the dimension is closed again before the
        // loop below opens it by id.
        OpenedAs<AcDbOrdinateDimension> dim(dimId, AcDb::kForWrite);
        CorvaneEntityProtocols* proto = dim ? CvEntityProtocolsOf(dim.get()) : nullptr;
        if (proto) {
            const AcDbObjectId group = proto->GetEntityGroup(dim.get());
            AcDbOrdinateDimension* copy = AcDbOrdinateDimension::cast(dim->clone());
            if (copy) {
                const AcGeVector3d axis = dim->isUsingXAxis() ? AcGeVector3d::kXAxis : AcGeVector3d::kYAxis;
                // The component of origin - defining point along the axis.
                const AcGeVector3d v = dim->origin() - dim->definingPoint();
                // Moves the copy onto the origin along the measured axis. With origin (10,5),
                // defining point (30,5) and the X axis, v is (-20,0) and along is -20, so a leader
                // end at (30,20) moves to (10,20).
                const double along = v.dotProduct(axis);
                copy->setLeaderEndPoint(dim->leaderEndPoint() + axis * along);
                copy->setDefiningPoint(dim->origin());
                AcadDb* db = Db();
                AcDbObjectId copyId;
                // Convert passes a null block here because it has already closed model space,
                // while InsertAsGroup passes the open model space record.
                if (db && db->FastAppendEntity(copyId, copy, block, false) == Acad::eOk) {
                    chain.push_back(copyId);
                    // The copy shares the element of the dimension it came from, so elements[0] is
                    // this element with or without a zero point.
                    elements.push_back(&element);
                    zeroPoint = true;
                    // The copy is made after the conversion pass handed over its entities, so it
                    // is put into the original dimension's group here.
                    if (GroupManager* groups = TheGroupMgr()) {
                        groups->AddToNewEntities(copyId);
                        groups->AddNewEntitiesToGroup(group);
                    }
                } else {
                    // A clone that was not appended belongs to no database and is still owned
                    // here.
                    delete copy;
                }
            }
        }
    }
    chain.push_back(dimId);
    elements.push_back(&element);
    for (const ISGeomRef& ref : element.references) {
        if (ref.key != kChainKey || !ref.target) continue;
        const AcDbObjectId id = map.Get(ref.target);
        if (id.isNull()) continue;
        // The cast to a dimension is unchecked, so the type code must be tested first. Other
        // targets are reported and left out of the chain.
        if (ref.target->TypeCode() == 7) {
            chain.push_back(id);
            elements.push_back(static_cast<ISDimensionGeom*>(ref.target));
        } else {
            acutPrintf(L"\nTarvix NC-Dimension: CORRUPT ASSOCIATION\n");
        }
    }

    // All members measure from the same base entity, the first reference of the head element. Only
    // the second entity changes from member to member.
    const AcDbObjectId first = map.Get(elements[0]->refElem1);
    // Both bits are tested together: 0x10 sets the flag, 0x30 does not.
    const bool linkFlag = (element.extFlags & 0x30) == 0x10;
    // The chain's head stays open while the members join it. When it cannot
    // be opened the members join no chain, but keep their entity links.
    std::unique_ptr<OpenedAs<AcDbDimension>> head;
    for (std::size_t j = 0; j < chain.size(); ++j) {
        AppendNCDimReactorId(chain[j]);
        AcDbObjectId second;
        // The zero-point copy has its defining point on the origin, so both its ends refer to the
        // base entity. The real dimension then comes at index 1 and uses its own second reference.
        if (j == 0)
            second = zeroPoint ? first : map.Get(elements[0]->refElem2);
        else
            second = map.Get(elements[j]->refElem2);
        // Both calls open the dimension for read, which fails while it is open for write. They
        // must therefore stay before the member is opened below.
        LinkDimensionPoint(first, chain[j], 1);
        LinkDimensionPoint(second, chain[j], 2);
        auto member = std::make_unique<OpenedAs<AcDbDimension>>(chain[j], AcDb::kForWrite);
        if (!*member) continue;
        AcDbDimension* dim = member->get();
        CorvaneEntityProtocols* proto = CvEntityProtocolsOf(dim);
        if (!proto) continue;
        proto->AttachDimEntReactor(dim, first, second);
        if (linkFlag && (AcDbRotatedDimension::cast(dim) || AcDbAlignedDimension::cast(dim))) {
            proto->SetDimLinkFlag(dim, true);
            AcGePoint3d textPoint = dim->textPosition();
            proto->UpdateDimFromLinkedEntities(dim, textPoint, nullptr, nullptr);
        }
        if (j == 0) {
            proto->CreateNCDimChain(dim);
            // Moving the holder keeps the head open after this turn; otherwise it would be closed
            // at the end of the loop body.
            head = std::move(member);
        } else if (head) {
            proto->JoinNCDimChain(dim, head->get());
        }
    }
}

// Attaches the dimension to an entity at one of its two points, index 1 or 2. The point is read
// from the host dimension and the entity's protocol tells which kind of definition point lies
// there. The result is false when something does not open, the dimension type is not handled or
// the point is no definition point of the entity.
bool GeomArxView::LinkDimensionPoint(AcDbObjectId entityId, AcDbObjectId dimId, int index) {
    OpenedAs<AcDbEntity> entity(entityId, AcDb::kForWrite);
    if (!entity) return false;
    OpenedAs<AcDbDimension> dim(dimId, AcDb::kForRead);
    if (!dim) return false;
    CorvaneEntityProtocols* proto = CvEntityProtocolsOf(entity.get());
    if (!proto) return false;
    AcGePoint3d point;
    bool hasPoint = true;
    if (auto* aligned = AcDbAlignedDimension::cast(dim.get())) {
        point = index == 1 ? aligned->xLine1Point() : aligned->xLine2Point();
    } else if (auto* rotated = AcDbRotatedDimension::cast(dim.get())) {
        point = index == 1 ? rotated->xLine1Point() : rotated->xLine2Point();
    } else if (auto* ordinate = AcDbOrdinateDimension::cast(dim.get())) {
        point = index == 1 ? ordinate->origin() : ordinate->definingPoint();
    } else if (auto* angular = AcDb3PointAngularDimension::cast(dim.get())) {
        // A three-point angular dimension is linked to lines only; an arc or another curve ends
        // here.
        if (!AcDbLine::cast(entity.get())) return false;
        point = index == 1 ? angular->xLine1Point() : angular->xLine2Point();
    } else if (AcDb2LineAngularDimension::cast(dim.get())) {
        // No single point is compared for this type, so the link is attached with kind 0. That
        // value means failure only in the branch that has a point.
        hasPoint = false;
    } else {
        return false;
    }
    int kind = 0;
    if (hasPoint) {
        kind = proto->GetDefPointKind(entity.get(), point);
        if (kind == 0) return false;
    }
    proto->AttachEntDimReactor(entity.get(), dimId, kind, index);
    return true;
}

// Links a whole curve to a dimension instead of one given point. Aligned and rotated dimensions
// are matched against the ends of a line or the definition points of an arc; other combinations
// are attached without a point, as kind 0 and index 0.
bool GeomArxView::LinkDimensionToCurve(AcDbObjectId entityId, AcDbObjectId dimId) {
    OpenedAs<AcDbEntity> entity(entityId, AcDb::kForWrite);
    if (!entity) return false;
    OpenedAs<AcDbDimension> dim(dimId, AcDb::kForRead);
    if (!dim) return false;
    CorvaneEntityProtocols* proto = CvEntityProtocolsOf(entity.get());
    if (!proto) return false;
    AcGePoint3d points[2];
    bool linear = false;
    if (auto* aligned = AcDbAlignedDimension::cast(dim.get())) {
        points[0] = aligned->xLine1Point();
        points[1] = aligned->xLine2Point();
        linear = true;
    } else if (auto* rotated = AcDbRotatedDimension::cast(dim.get())) {
        points[0] = rotated->xLine1Point();
        points[1] = rotated->xLine2Point();
        linear = true;
    }
    int index = 0;
    if (linear) {
        if (auto* line = AcDbLine::cast(entity.get())) {
            // Only the first extension line point decides for a line: on the start point the index
            // is 0, on the end point 2, elsewhere nothing is linked. The comparison uses the
            // geometry library's default tolerance, not exact equality.
            if (points[0].isEqualTo(line->startPoint()))
                index = 0;
            else if (points[0].isEqualTo(line->endPoint()))
                index = 2;
            else
                return false;
        } else if (AcDbArc::cast(entity.get())) {
            bool any = false;
            // Each of the two points is tried alone, so an arc can receive two links, with index 1
            // and 2. One hit is enough for a true result.
            for (int i = 0; i < 2; ++i) {
                const int kind = proto->GetDefPointKind(entity.get(), points[i]);
                if (kind == 0) continue;
                proto->AttachEntDimReactor(entity.get(), dimId, kind, i + 1);
                any = true;
            }
            return any;
        }
    }
    proto->AttachEntDimReactor(entity.get(), dimId, 0, index);
    return true;
}
