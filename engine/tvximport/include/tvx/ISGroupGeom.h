// The group family: groups, hatches, hatches with a pattern element,
// contours and coordinate marks. A group owns its members.
#pragma once

#include "tvx/ISGeom.h"

class ISGroupGeom : public ISGeom {
public:
    ISGroupGeom() = default;
    ~ISGroupGeom() override { ClearMembers(); }

    int TypeCode() const override { return 15; }
    bool IsEqual(const ISGeom& other) const override;
    void ReadRecord(ISGeomStream& stream, ISGeomIdHash& hash) override;
    void ResolveReferences(const ISGeomIdHash& hash) override;
    void Scale(double factor) override;
    void Transform(const ISMatrix& m) override;
    std::unique_ptr<ISGeom> Clone() const override;
    ISPoint ClosestPoint(const ISPoint& p) const override;
    ISPoint ClosestCarrierPoint(const ISPoint& p) const override;
    const ISGeom* FindNearest(const ISPoint& p, double& distance) const override;
    void Intersect(ISIntersectionLists& lists, const ISGeom& other) const override;
    void SetScale(double scale) override;
    bool GetReferenceSegment(ISPoint& p1, ISPoint& p2, int& tally, double& scale) const override;
    std::uint8_t GetLayer() const override;

    // Appends the element (null is ignored) and widens the extents by its.
    void AddMember(std::unique_ptr<ISGeom> element);
    // Appends a clone of every member to the other group; members that are
    // never copied are skipped. Returns the number of clones added.
    int CopyMembersTo(ISGroupGeom& group) const;
    // Reads a member list up to its end code (or the end of the file).
    void ReadMembers(ISGeomStream& stream, ISGeomIdHash& hash);
    void ClearMembers() { members.Clear(); }
    int MemberCount() const { return members.Count(); }

    // Calls f(const ISGeom&) for each member in order.
    template <typename F> void ForEachMember(F&& f) const {
        ISDListIterator it(members);
        while (ISDNode* node = it.Next())
            f(*static_cast<const ISGeom*>(static_cast<ISGeom*>(node)));
    }

    ISDList members;

protected:
    // The record's rectangle: the extents before the members widen them.
    void ReadRect(ISGeomStream& stream);
    void CopyGroupTo(ISGroupGeom& copy) const;
};
