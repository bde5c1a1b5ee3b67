/*
 * Keeps child geometries in an owned list and answers queries by asking the children and merging
 * their replies. Reading takes the base data, then the rectangle, then the nested records, and
 * children enter through AddMember, which widens the extents as they arrive. Scale and Transform
 * change the children first and rebuild the extents from them. Cloning is split so that derived
 * groups can create their own type and still reuse the copying steps.
 */
#include "tvx/ISGroupGeom.h"

#include "tvx/ISGeomStream.h"

#include <limits>

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
}

// Members are compared pairwise in list order, so the same members in another order are unequal.
// The count check ensures theirs.Next() has a node for each of ours.
bool ISGroupGeom::IsEqual(const ISGeom& other) const {
    if (other.TypeCode() != 15) return false;
    const auto& group = static_cast<const ISGroupGeom&>(other);
    if (group.MemberCount() != MemberCount()) return false;
    ISDListIterator mine(members);
    ISDListIterator theirs(group.members);
    while (ISDNode* a = mine.Next()) {
        ISDNode* b = theirs.Next();
        if (!static_cast<ISGeom*>(a)->IsEqual(*static_cast<ISGeom*>(b))) return false;
    }
    return true;
}

void ISGroupGeom::ReadRect(ISGeomStream& stream) {
    double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
    bool ok = stream.ReadDouble(x1);
    // The read stands left of &&, so it still runs after an earlier failure. The extents change
    // only if all four values arrived.
    ok = stream.ReadDouble(y1) && ok;
    ok = stream.ReadDouble(x2) && ok;
    ok = stream.ReadDouble(y2) && ok;
    if (ok) extents = ISRect::FromPoints(ISPoint{x1, y1}, ISPoint{x2, y2});
}

void ISGroupGeom::ReadRecord(ISGeomStream& stream, ISGeomIdHash& hash) {
    ReadBase(stream, hash);
    ReadRect(stream);
    ReadMembers(stream, hash);
}

void ISGroupGeom::ReadMembers(ISGeomStream& stream, ISGeomIdHash& hash) {
    if (!stream.EnterNesting()) return;
    for (;;) {
        int code = stream.NextRecordCode();
        // The 0xAA code closes the list; the other two tests end the loop on truncated or damaged
        // input.
        if (code == 0xAA || stream.AtEnd() || stream.HasError()) break;
        std::unique_ptr<ISGeom> element = stream.CreateElement(code);
        if (element) {
            // Must come before AddMember, which merges the element's extents as they are at that
            // moment.
            element->ReadRecord(stream, hash);
            AddMember(std::move(element));
        }
    }
    stream.LeaveNesting();
}

void ISGroupGeom::AddMember(std::unique_ptr<ISGeom> element) {
    if (!element) return;
    extents.Union(element->extents);
    // Ownership passes to the list here. The extents are merged first because release() leaves
    // element null.
    members.Append(element.release());
}

// Appends clones to whatever the target already holds. A member whose Clone gives null is skipped
// and not counted.
int ISGroupGeom::CopyMembersTo(ISGroupGeom& group) const {
    int added = 0;
    ForEachMember([&](const ISGeom& member) {
        std::unique_ptr<ISGeom> copy = member.Clone();
        if (copy) {
            group.AddMember(std::move(copy));
            ++added;
        }
    });
    return added;
}

void ISGroupGeom::ResolveReferences(const ISGeomIdHash& hash) {
    ISGeom::ResolveReferences(hash);
    ISDListIterator it(members);
    while (ISDNode* node = it.Next())
        static_cast<ISGeom*>(node)->ResolveReferences(hash);
}

// Extents are rebuilt from the scaled members, so a larger rectangle taken from the record is not
// kept, and an empty group ends with the empty rectangle.
void ISGroupGeom::Scale(double factor) {
    extents = ISRect::Empty();
    ISDListIterator it(members);
    while (ISDNode* node = it.Next()) {
        auto* member = static_cast<ISGeom*>(node);
        member->Scale(factor);
        extents.Union(member->extents);
    }
}

void ISGroupGeom::Transform(const ISMatrix& m) {
    extents = ISRect::Empty();
    ISDListIterator it(members);
    while (ISDNode* node = it.Next()) {
        auto* member = static_cast<ISGeom*>(node);
        member->Transform(m);
        extents.Union(member->extents);
    }
}

void ISGroupGeom::CopyGroupTo(ISGroupGeom& copy) const {
    CopyBaseTo(copy);
    CopyMembersTo(copy);
}

std::unique_ptr<ISGeom> ISGroupGeom::Clone() const {
    auto copy = std::make_unique<ISGroupGeom>();
    CopyGroupTo(*copy);
    return copy;
}

// An empty group returns a point at infinity. The found flag accepts the first candidate even at
// infinite distance, and a tie keeps the earlier member.
ISPoint ISGroupGeom::ClosestPoint(const ISPoint& p) const {
    ISPoint best{kInf, kInf};
    double bestDistance = kInf;
    bool found = false;
    ForEachMember([&](const ISGeom& member) {
        ISPoint q = member.ClosestPoint(p);
        double d = p.DistanceTo(q);
        if (!found || d < bestDistance) {
            found = true;
            bestDistance = d;
            best = q;
        }
    });
    return best;
}

// Same scan over the members' carriers; for a line that is its endless extension, so the result
// may lie on no member.
ISPoint ISGroupGeom::ClosestCarrierPoint(const ISPoint& p) const {
    ISPoint best{kInf, kInf};
    double bestDistance = kInf;
    bool found = false;
    ForEachMember([&](const ISGeom& member) {
        ISPoint q = member.ClosestCarrierPoint(p);
        double d = p.DistanceTo(q);
        if (!found || d < bestDistance) {
            found = true;
            bestDistance = d;
            best = q;
        }
    });
    return best;
}

// Returns null with an infinite distance when no member offers a result; otherwise distance
// belongs to the returned geometry.
const ISGeom* ISGroupGeom::FindNearest(const ISPoint& p, double& distance) const {
    const ISGeom* best = nullptr;
    distance = kInf;
    ForEachMember([&](const ISGeom& member) {
        double d = kInf;
        const ISGeom* found = member.FindNearest(p, d);
        if (found != nullptr && (best == nullptr || d < distance)) {
            best = found;
            distance = d;
        }
    });
    return best;
}

void ISGroupGeom::Intersect(ISIntersectionLists& lists, const ISGeom& other) const {
    ForEachMember([&](const ISGeom& member) { member.Intersect(lists, other); });
}

void ISGroupGeom::SetScale(double value) {
    ISDListIterator it(members);
    while (ISDNode* node = it.Next())
        static_cast<ISGeom*>(node)->SetScale(value);
}

// The first member to supply a segment ends the walk. Each group entered adds 1 to tally and a
// line adds 3, so a line inside two nested groups gives 1 + 1 + 3 = 5.
bool ISGroupGeom::GetReferenceSegment(ISPoint& p1, ISPoint& p2, int& tally, double& scale) const {
    tally += 1;
    ISDListIterator it(members);
    while (ISDNode* node = it.Next()) {
        if (static_cast<const ISGeom*>(static_cast<ISGeom*>(node))->GetReferenceSegment(p1, p2, tally, scale))
            return true;
    }
    return false;
}

std::uint8_t ISGroupGeom::GetLayer() const {
    ISDListIterator it(members);
    while (ISDNode* node = it.Next()) {
        std::uint8_t layer = static_cast<ISGeom*>(node)->GetLayer();
        // Layer 0 counts as unset: members on layers 0, 4, 7 give 4.
        if (layer != 0) return layer;
    }
    return 0;
}
