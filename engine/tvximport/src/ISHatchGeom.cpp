/*
 * Reads hatch records and turns a hatch into separate line pieces. The group's members serve as
 * the boundary: parallel lines are stepped across the extents, cut against the members, and every
 * second stretch between sorted crossings is kept. The pattern variant stores one extra geometry,
 * read from a nested list that precedes its rectangle and members. Fields must be read in stream
 * order.
 */
#include "tvx/ISHatchGeom.h"

#include "tvx/ISGeomStream.h"
#include "tvx/ISLineGeom.h"

#include <algorithm>
#include <cmath>

using AcGe::kPi;

void ISHatchGeom::ReadRecord(ISGeomStream& stream, ISGeomIdHash& hash) {
    families.clear();
    ReadBase(stream, hash);
    solid = 0;
    // Streams before version 689 have no such byte, so solid keeps the 0 set above.
    if (stream.Version() >= 689) stream.ReadByte(solid);
    std::uint32_t count = 0;
    // A family takes 20 bytes: more than remain means the record is cut short.
    if (stream.ReadUInt32(count) && count > 0 && stream.CheckCount(count, 20)) {
        families.resize(count);
        for (ISHatchFamily& f : families) {
            stream.ReadByte(f.fillColor);
            stream.ReadByte(f.linetype);
            stream.ReadByte(f.pen);
            stream.ReadByte(f.layer);
            stream.ReadDouble(f.spacing);
            stream.ReadDouble(f.angle);
        }
    }
    ReadRect(stream);
    ReadMembers(stream, hash);
}

void ISHatchGeom::CopyHatchTo(ISHatchGeom& copy) const {
    CopyGroupTo(copy);
    copy.families = families;
    copy.solid = solid;
}

std::unique_ptr<ISGeom> ISHatchGeom::Clone() const {
    auto copy = std::make_unique<ISHatchGeom>();
    CopyHatchTo(*copy);
    return copy;
}

// Uses only the first family and appends to target. Missing or unusable spacing or angle also
// returns kHatchOk, with nothing added.
int ISHatchGeom::GenerateHatchLines(ISGroupGeom& target) const {
    if (families.empty()) return kHatchOk;
    const ISHatchFamily& family = families.front();
    const double spacing = family.spacing;
    if (!std::isfinite(spacing) || !(spacing > 0.0) || !std::isfinite(family.angle)) return kHatchOk;

    ISPoint offset;
    // A step of one spacing at right angles to the hatch direction.
    offset.Polar(spacing, family.angle + kPi / 2.0);

    ISLineGeom line;
    line.fillColor = family.fillColor;
    line.linetype = family.linetype;
    line.pen = family.pen;
    line.layer = family.layer;
    line.scale = 1.0;

    // The extents seen in the frame of the hatch lines.
    ISMatrix m;
    // Turning by the negative angle makes the hatch lines horizontal, so the height of r divided
    // by the spacing gives their number.
    m.Translate(-extents.xmin, -extents.ymin).Rotate(-family.angle);
    const ISPoint c0 = m.Apply({extents.xmin, extents.ymin});
    const ISPoint c1 = m.Apply({extents.xmin, extents.ymax});
    const ISPoint c2 = m.Apply({extents.xmax, extents.ymax});
    const ISPoint c3 = m.Apply({extents.xmax, extents.ymin});
    // Both diagonals are needed to cover the turned corners. Extents of 10 by 10 at 45 degrees
    // reach from about -7.07 to 7.07 in y, so spacing 2 gives floor(14.14 / 2) = 7 lines.
    ISRect r = ISRect::FromPoints(c0, c2);
    r.Union(ISRect::FromPoints(c1, c3));

    const double lines = std::floor((r.ymax - r.ymin) / spacing);
    if (!std::isfinite(lines)) return kHatchOk; // empty or unbounded extents: nothing to lay lines over
    // Compared as a double, before the cast to int could overflow and before anything is added to
    // target.
    if (lines > kMaxHatchLines) return kHatchTooDense;
    const int n = static_cast<int>(lines);

    line.start = {r.xmin, r.ymin};
    line.end = {r.xmax, r.ymin};
    m.Invert();
    // The inverted matrix takes the base line back to drawing coordinates, where the members lie.
    line.Transform(m);
    // Crossings on a vertical line share their x, so they have to be ordered by y.
    const bool sortByY = std::fabs(line.start.x - line.end.x) < 1e-8;

    ISMatrix step;
    step.Translate(offset.x, offset.y);
    ISIntersectionLists lists;
    for (int i = 0; i < n; ++i) {
        line.Transform(step);
        // Intersect only appends, so crossings of the previous line must go first.
        lists.onBoth.clear();
        lists.other.clear();
        Intersect(lists, line);
        std::vector<ISPoint>& points = lists.onBoth;
        std::sort(points.begin(), points.end(),
                  [sortByY](const ISPoint& a, const ISPoint& b) { return sortByY ? a.y < b.y : a.x < b.x; });
        // Crossings pair up as entry and exit: x = 0, 3, 6, 10 gives pieces 0 to 3 and 6 to 10. An
        // unpaired last crossing is ignored.
        for (std::size_t k = 0; k + 1 < points.size(); k += 2) {
            const ISPoint& p = points[k];
            const ISPoint& q = points[k + 1];
            if (std::fabs(p.x - q.x) < 1e-5 && std::fabs(p.y - q.y) < 1e-5) continue;
            std::unique_ptr<ISGeom> copy = line.Clone();
            auto* piece = static_cast<ISLineGeom*>(copy.get());
            piece->start = p;
            piece->end = q;
            // AddMember merges the piece's extents, which still describe the full line until this
            // call.
            piece->UpdateExtents();
            target.AddMember(std::move(copy));
        }
    }
    return kHatchOk;
}

void ISHatchPatGeom::ReadRecord(ISGeomStream& stream, ISGeomIdHash& hash) {
    ClearMembers();
    pattern.reset();
    ReadBase(stream, hash);
    stream.ReadInt16(patternKind);

    ISGroupGeom list;
    list.ReadMembers(stream, hash);
    if (ISDNode* head = list.members.Head()) {
        // Unlinked first, so that the list and pattern never both hold the node.
        list.members.Remove(head);
        pattern.reset(static_cast<ISGeom*>(head));
    }
    // Elements after the first are moved to m_discarded and so outlast the temporary list.
    while (ISDNode* rest = list.members.Head()) {
        list.members.Remove(rest);
        m_discarded.Append(rest);
    }

    ReadRect(stream);
    ReadMembers(stream, hash);
}

std::unique_ptr<ISGeom> ISHatchPatGeom::Clone() const {
    auto copy = std::make_unique<ISHatchPatGeom>();
    CopyHatchTo(*copy);
    copy->patternKind = patternKind;
    if (pattern) copy->pattern = pattern->Clone();
    return copy;
}
