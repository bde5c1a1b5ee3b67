// ISGeom: base of every element of the foreign drawing model. An element is
// a component (it can carry views and answers its record code as type code)
// and a node of its group's owning member list.
#pragma once

#include "common/ISComponent.h"
#include "tvx/ISDList.h"
#include "tvx/ISMatrix.h"
#include "tvx/ISPoint.h"
#include "tvx/ISRect.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ISGeomStream;
class ISGeomIdHash;
class ISLineGeom;
class ISArcGeom;
class ISEllipsisGeom;

// A reference from an element to another by the other's id; the target is
// found when the model resolves its references after the load.
struct ISGeomRef {
    std::int16_t key = 0;
    std::int64_t targetId = 0; // the 32-bit id of the file, widened with its sign
    class ISGeom* target = nullptr;
};

// Results of an intersection: the points on both elements, and candidates
// that failed the segment (or, for ellipses, the angle) test.
struct ISIntersectionLists {
    std::vector<ISPoint> onBoth;
    std::vector<ISPoint> other;
};

class ISGeom : public ISDNode, public ISComponent {
public:
    static constexpr std::uint8_t kAuxiliaryFlag = 0x10;

    ~ISGeom() override = default;

    // From the current load's arena when there is one (see ISGeomArena).
    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;

    virtual bool IsEqual(const ISGeom& other) const;
    // Reads the record body that follows the record code.
    virtual void ReadRecord(ISGeomStream& stream, ISGeomIdHash& hash);
    virtual void ResolveReferences(const ISGeomIdHash& hash);
    virtual void Scale(double factor) = 0;
    virtual void Transform(const ISMatrix& m) = 0;
    // A copy with the same fields, empty references, unlinked; null for
    // elements that are never copied.
    virtual std::unique_ptr<ISGeom> Clone() const = 0;
    virtual ISPoint ClosestPoint(const ISPoint& p) const = 0;
    virtual ISPoint ClosestCarrierPoint(const ISPoint& p) const = 0;
    virtual const ISGeom* FindNearest(const ISPoint& p, double& distance) const;
    virtual void Intersect(ISIntersectionLists& lists, const ISGeom& other) const;
    virtual void IntersectLine(ISIntersectionLists& lists, const ISLineGeom& line) const;
    virtual void IntersectArc(ISIntersectionLists& lists, const ISArcGeom& arc) const;
    virtual void IntersectEllipse(ISIntersectionLists& lists, const ISEllipsisGeom& ellipse) const;
    virtual void SetScale(double scale);
    // Finds the first line or arc of the element tree; tally sums the
    // elements passed on the way.
    virtual bool GetReferenceSegment(ISPoint& p1, ISPoint& p2, int& tally, double& scale) const;
    virtual std::uint8_t GetLayer() const;
    virtual bool IsValid() const { return true; }

    bool IsAuxiliary() const { return (flags & kAuxiliaryFlag) != 0; }

    // In reverse file order, as the reader puts each at the front.
    std::vector<ISGeomRef> references;
    std::uint8_t flags = 0;
    std::wstring name; // empty when the file gives none
    ISRect extents;

protected:
    ISGeom() = default;
    // Copies the fields a clone keeps (not references, not links).
    void CopyBaseTo(ISGeom& copy) const;
    void ReadBase(ISGeomStream& stream, ISGeomIdHash& hash);
};
