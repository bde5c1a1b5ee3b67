// The element rules of the conversion for the kinds that become one host
// entity or a few: lines and tangents (or multilines), arcs, fillets and
// circles, cross-marked arcs, ellipses, splines, markers, construction lines;
// and the map of element to entity that they fill.
#include <algorithm>
#include <cmath>
#include <functional>

#include "cvacaddb/AcadDb.h"
#include "engine/tvxconv/GeomArxView.h"
#include "db/AcDbArc.h"
#include "db/AcDbCircle.h"
#include "db/AcDbEllipse.h"
#include "db/AcDbLine.h"
#include "db/AcDbMline.h"
#include "db/AcDbPoint.h"
#include "db/AcDbSpline.h"
#include "db/AcDbXline.h"
#include "ge/AcGeTol.h"
#include "tvx/ISElements.h"

namespace {

using AcGe::kPi;

AcGePoint3d P3(const ISPoint& p) {
    return AcGePoint3d(p.x, p.y, 0.0);
}

// The host arc of an arc element: host arcs run counter-clockwise, so a
// clockwise sweep starts at its other end.
AcDbArc* NewArc(const ISArcGeom& arc) {
    // A sweep of -90 degrees from 90 becomes a host arc from 0 to 90, covering the same curve.
    const double start = arc.sweep >= 0 ? arc.startAngle : arc.startAngle + arc.sweep;
    const double end = arc.sweep >= 0 ? arc.startAngle + arc.sweep : arc.startAngle;
    return new AcDbArc(P3(arc.center), arc.radius, start, end);
}

} // namespace

void GeomArxView::ElementMap::Set(const ISGeom* element, AcDbObjectId id) {
    // Appends without looking for an earlier entry, which keeps filling cheap; Get settles
    // duplicates. The element's address is the key and is not owned.
    m_entries.push_back({element, id});
}

AcDbObjectId GeomArxView::ElementMap::Get(const ISGeom* element) const {
    // Sorting is put off until the first lookup after new entries. Entries are only ever added, so
    // a count that differs from the one at the last sort shows that the order is stale.
    if (m_sorted != m_entries.size()) {
        // Stable: of several entries for one element the last set stays last.
        std::stable_sort(m_entries.begin(), m_entries.end(),
                         [](const Entry& a, const Entry& b) { return std::less<>()(a.element, b.element); });
        m_sorted = m_entries.size();
    }
    // The search stops just past the last entry for the element, so one step back gives the id set
    // last. At the beginning there is nothing to step back to: the map is empty or holds only
    // greater keys.
    auto it = std::upper_bound(m_entries.begin(), m_entries.end(), element,
                               [](const ISGeom* e, const Entry& x) { return std::less<>()(e, x.element); });
    if (it == m_entries.begin() || (it - 1)->element != element) return AcDbObjectId::kNull;
    return (it - 1)->id;
}

// Takes over the entity. If the drawing refuses it, it is deleted here and the given counter is
// raised, so callers must not touch it after this call. On success the element is mapped to the
// new id.
int GeomArxView::Append(AcDbEntity* entity, const ISGeom& element, AcDbBlockTableRecord* block,
                        ElementMap& map, int& errorCounter) {
    AcDbObjectId id;
    if (Db()->FastAppendEntity(id, entity, block, false) != Acad::eOk) {
        delete entity;
        ++errorCounter;
        return 1;
    }
    map.Set(&element, id);
    return 0;
}

int GeomArxView::ConvertLine(ISLineGeom& line, AcDbBlockTableRecord* block, ElementMap& map) {
    // Counted before the validity test, so an invalid line shows in both the total and the error
    // column.
    ++m_stats.lines;
    if (line.TypeCode() == 31) ++m_stats.tangents;
    if (!line.IsValid()) {
        ++m_stats.lineErrors;
        return 1;
    }
    AcDbEntity* entity = nullptr;
    const AcDbObjectId style = MlineStyleByNumber(line.linetype);
    if (style.isNull()) {
        entity = new AcDbLine(P3(line.start), P3(line.end));
    } else {
        auto* mline = new AcDbMline;
        mline->setStyle(style);
        mline->setNormal(AcGeVector3d::kZAxis);
        mline->setScale(1.0);
        mline->setClosedMline(false);
        mline->setJustification(Mline::kZero);
        mline->setSupressStartCaps(true);
        mline->setSupressEndCaps(true);
        // The vertices go in from end to start, against the line's own direction. The order
        // decides on which side the elements of an asymmetric style lie.
        mline->appendSeg(P3(line.end));
        mline->appendSeg(P3(line.start));
        entity = mline;
    }
    ApplyPenProperties(entity, line);
    return Append(entity, line, block, map, m_stats.lineErrors);
}

// Draws the full circle from centre and radius and ignores the sweep; ConvertArc and
// ConvertArcCross call it once they have found a full turn.
int GeomArxView::ConvertCircle(const ISArcGeom& arc, AcDbBlockTableRecord* block, ElementMap& map,
                               bool& appended) {
    ++m_stats.circles;
    auto* circle = new AcDbCircle(P3(arc.center), AcGeVector3d::kZAxis, arc.radius);
    ApplyPenProperties(circle, arc);
    const int result = Append(circle, arc, block, map, m_stats.circleErrors);
    appended = result == 0;
    return result;
}

int GeomArxView::ConvertArc(ISArcGeom& arc, AcDbBlockTableRecord* block, ElementMap& map) {
    if (arc.TypeCode() == 26) ++m_stats.fillets;
    // At this point it is not yet settled whether the element is an arc or a circle; an invalid
    // one is booked as a circle in both columns.
    if (!arc.IsValid()) {
        ++m_stats.circles;
        ++m_stats.circleErrors;
        return 1;
    }
    // The absolute value makes a full clockwise turn a circle too.
    if (std::fabs(arc.sweep) >= 2 * kPi) {
        bool appended = false;
        return ConvertCircle(arc, block, map, appended);
    }
    ++m_stats.arcs;
    auto* hostArc = NewArc(arc);
    ApplyPenProperties(hostArc, arc);
    return Append(hostArc, arc, block, map, m_stats.arcErrors);
}

int GeomArxView::ConvertArcCross(ISArcCrossGeom& arc, AcDbBlockTableRecord* block, ElementMap& map) {
    // A partial arc is drawn without its cross; only a full circle gets the two lines.
    if (std::fabs(arc.sweep) < 2 * kPi) {
        ++m_stats.arcs;
        auto* hostArc = NewArc(arc);
        ApplyPenProperties(hostArc, arc);
        return Append(hostArc, arc, block, map, m_stats.arcErrors);
    }
    bool appended = false;
    if (ConvertCircle(arc, block, map, appended) != 0) return 1;
    // Half the length of a cross line. A radius of 30 gives 40, so each end stands 10 outside the
    // circle.
    const double length = arc.radius * 4 / 3;
    double a = arc.crossAngle;
    // A bounded number of steps: a huge or non-finite angle must not hang.
    if (!std::isfinite(a)) a = 0;
    // A line through the centre looks the same after half a turn, so the angle is reduced by
    // multiples of pi: 5/2 pi becomes pi/2 and -pi/4 becomes 3/4 pi. A positive multiple of pi
    // stays pi.
    if (a > kPi) {
        a = std::fmod(a, kPi);
        if (a == 0) a = kPi;
    } else if (a < 0) {
        a = std::fmod(a, kPi);
        if (a < 0) a += kPi;
    }
    const double c = std::cos(a) * length;
    const double s = std::sin(a) * length;
    const double cx = arc.center.x;
    const double cy = arc.center.y;
    // The second line is the first turned by a right angle. With angle 0 and length 40 they run
    // from -40 to 40 in x and from 40 to -40 in y about the centre.
    const AcGePoint3d ends[2][2] = {{{cx - c, cy - s, 0}, {cx + c, cy + s, 0}},
                                    {{cx - s, cy + c, 0}, {cx + s, cy - c, 0}}};
    for (int i = 0; i < 2; ++i) {
        auto* line = new AcDbLine(ends[i][0], ends[i][1]);
        // Supplies layer and scale; linetype, colour and weight are then replaced, so the cross
        // looks the same whatever the element's pen. The lines are not entered in the map, which
        // leads from the element to the circle alone.
        ApplyPenProperties(line, arc);
        const AcDbObjectId linetype = LinetypeByNumber(2);
        if (!linetype.isNull()) line->setLinetype(linetype);
        line->setColorIndex(static_cast<Adesk::UInt16>(PenColor(1)));
        line->setLineWeight(AcDb::kLnWt025);
        AcDbObjectId id;
        if (Db()->FastAppendEntity(id, line, block, false) != Acad::eOk) {
            delete line;
            if (i == 0) return 1;
        }
    }
    return 0;
}

int GeomArxView::ConvertEllipse(ISEllipsisGeom& ellipse, AcDbBlockTableRecord* block, ElementMap& map) {
    ++m_stats.ellipses;
    if (std::fabs(ellipse.sweep) < AcGeContext::gTol.equalPoint()) {
        ++m_stats.ellipseErrors;
        return 1;
    }
    const double rx = ellipse.radiusX;
    const double ry = ellipse.radiusY;
    AcGeVector3d major;
    double ratio = 0;
    // The host wants the longer radius as major axis and a ratio of at most 1. Radii of 10 in x
    // and 20 in y give an axis of length 20 turned by a further 90 degrees and a ratio of 0.5.
    if (rx >= ry) {
        major = AcGeVector3d(rx * std::cos(ellipse.rotation), rx * std::sin(ellipse.rotation), 0);
        ratio = ry / rx;
    } else {
        const double turn = ellipse.rotation + kPi / 2;
        major = AcGeVector3d(ry * std::cos(turn), ry * std::sin(turn), 0);
        ratio = rx / ry;
    }
    auto* entity = new AcDbEllipse;
    Acad::ErrorStatus status =
        entity->set(P3(ellipse.center), AcGeVector3d::kZAxis, major, ratio, 0, 2 * kPi);
    // A full ellipse keeps the range 0 to 2 pi given above.
    if (std::fabs(ellipse.sweep) < 2 * kPi) {
        const double a0 = ellipse.startAngle;
        const double a1 = ellipse.startAngle + ellipse.sweep;
        // The element's angles are parameters of the ellipse, while the host takes the true
        // direction from the centre. With radii 20 and 10, a parameter of 45 degrees becomes a
        // direction of about 26.6 degrees.
        double p = DirectionAngle(std::cos(a0) * rx, std::sin(a0) * ry);
        double q = DirectionAngle(std::cos(a1) * rx, std::sin(a1) * ry);
        // The host measures from the major axis, which here lies a quarter turn further on.
        if (ry > rx) {
            p -= kPi / 2;
            q -= kPi / 2;
        }
        // The ends are swapped for a clockwise sweep, as in NewArc.
        entity->setStartAngle(ellipse.sweep >= 0 ? p : q);
        status = entity->setEndAngle(ellipse.sweep >= 0 ? q : p);
    }
    ApplyPenProperties(entity, ellipse);
    if (status != Acad::eOk) {
        ++m_stats.ellipseErrors;
        delete entity;
        return 1;
    }
    return Append(entity, ellipse, block, map, m_stats.ellipseErrors);
}

int GeomArxView::ConvertSpline(ISSplineGeom& spline, AcDbBlockTableRecord* block, ElementMap& map) {
    ++m_stats.splines;
    const std::vector<ISPoint>& pts = spline.points;
    const std::size_t n = pts.size();
    // The list holds a point, two tangent vectors and the next point, with the joints shared
    // between pieces. Valid counts are therefore 4, 7, 10 and so on; 7 points make two pieces.
    if (n < 4 || (n - 1) % 3 != 0) {
        ++m_stats.splineErrors;
        return 1;
    }
    const std::size_t pieces = (n - 1) / 3;
    AcGePoint3dArray control;
    AcGeDoubleArray knots;
    control.append(P3(pts[0]));
    for (int i = 0; i < 4; ++i)
        knots.append(0.0);
    double sum = 0;
    for (std::size_t k = 0; k < pieces; ++k) {
        const ISPoint& a = pts[3 * k];
        const ISPoint& t1 = pts[3 * k + 1];
        const ISPoint& t2 = pts[3 * k + 2];
        const ISPoint& b = pts[3 * k + 3];
        // Each piece adds two inner control points, moved from its ends along the tangents by a
        // pi-th of their length. The joints themselves are not control points.
        control.append(AcGePoint3d(a.x + t1.x / kPi, a.y + t1.y / kPi, 0));
        control.append(AcGePoint3d(b.x - t2.x / kPi, b.y - t2.y / kPi, 0));
        sum += a.DistanceTo(b);
        // The parameter grows by the chord length of each piece, and each joint knot is entered
        // twice to match the two control points added per piece.
        knots.append(sum);
        knots.append(sum);
    }
    control.append(P3(pts[n - 1]));
    // Brings the last knot to four entries, so the curve ends on the last point. Chords of 3 and 5
    // give 0,0,0,0,3,3,8,8,8,8: ten knots for six control points, as a cubic needs.
    knots.append(sum);
    knots.append(sum);
    const bool closed = (spline.flags & 0x02) != 0;
    auto* entity = new AcDbSpline;
    // The weight array stays empty because the curve is not rational.
    if (entity->setNurbsData(3, false, closed, closed, control, knots, AcGeDoubleArray(), 0.0, 0.0) !=
        Acad::eOk) {
        delete entity;
        ++m_stats.splineErrors;
        return 1;
    }
    ApplyPenProperties(entity, spline);
    return Append(entity, spline, block, map, m_stats.splineErrors);
}

int GeomArxView::ConvertMarker(ISMarkerGeom& marker, AcDbBlockTableRecord* block, ElementMap& map) {
    ++m_stats.markers;
    auto* point = new AcDbPoint(P3(marker.position));
    // Changes the element itself, and the new pen remains after the conversion. It must come
    // before the pen properties are taken from it.
    marker.pen = 1;
    ApplyPenProperties(point, marker);
    return Append(point, marker, block, map, m_stats.markerErrors);
}

int GeomArxView::ConvertConstructionLine(ISLineGeom& line, AcDbBlockTableRecord* block, ElementMap& map) {
    ++m_stats.constructionLines;
    auto* xline = new AcDbXline;
    xline->setBasePoint(P3(line.start));
    // Only the direction between the two points is used; the host line runs without end both ways,
    // so their distance is lost.
    xline->setUnitDir(P3(line.end) - P3(line.start));
    ApplyPenProperties(xline, line);
    // Replaces the element's own linetype, which remains only if slot 63 could not be filled.
    if (!m_linetypes[63].isNull()) xline->setLinetype(m_linetypes[63]);
    return Append(xline, line, block, map, m_stats.constructionLineErrors);
}

double GeomArxView::DirectionAngle(double x, double y) {
    // The axes are handled first, which keeps a zero out of the division below. The result runs
    // from 0 up to 2 pi: (-1, 1) gives 3/4 pi and (0, -1) gives 3/2 pi.
    if (x == 0) return y > 0 ? kPi / 2 : 3 * kPi / 2;
    if (y == 0) return x > 0 ? 0.0 : kPi;
    const double t = std::atan(std::fabs(y) / std::fabs(x));
    if (x > 0 && y > 0) return t;
    if (x < 0 && y > 0) return kPi - t;
    if (x < 0 && y < 0) return kPi + t;
    return 2 * kPi - t;
}
