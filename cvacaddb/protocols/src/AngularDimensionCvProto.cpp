#include "cvacaddb/AngularDimensionCvProto.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "cvacaddb/CvMessages.h"
#include "DimGeometry.h"
#include "cvacaddb/DimensionReactors.h"
#include "DimensionText.h"
#include "db/AcDbArc.h"
#include "db/AcDbCurve.h"
#include "db/AcDbDimension.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"
#include "ed/aced.h"
#include "ge/AcGeLine3d.h"
#include "ge/AcGePlane.h"
#include "ProtocolCommon.h"

using namespace cvdimgeo;

namespace {

using AcGe::kPi;
using AcGe::kTwoPi;

double Tol() {
    return AcGeContext::gTol.equalPoint();
}

// Two-line kind: the vertex, the legs and the arc point's vector.
struct TwoLine {
    bool valid = false;
    AcGePoint3d v;
    AcGeVector3d u1, u2, a, normal;
    double t1 = 0.0;
    // The sector [b, b') that holds the angle theta from u1, and its number.
    void Sector(double theta, double& b, double& e, int& k) const {
        const double bounds[5] = {0.0, t1, kPi, t1 + kPi, kTwoPi};
        for (k = 0; k < 4; ++k)
            if (theta >= bounds[k] && theta < bounds[k + 1]) break;
        if (k == 4) k = 3;
        b = bounds[k];
        e = bounds[k + 1];
    }
    void SectorByNumber(int k, double& b, double& e) const {
        const double bounds[5] = {0.0, t1, kPi, t1 + kPi, kTwoPi};
        b = bounds[k];
        e = bounds[k + 1];
    }
};

AcGeVector3d Leg(const AcGePoint3d& start, const AcGePoint3d& end, const AcGePoint3d& v) {
    return end.distanceTo(v) <= Tol() ? start - v : end - v;
}

TwoLine TwoLineOf(const AcDb2LineAngularDimension* dim) {
    TwoLine g;
    g.normal = dim->normal();
    AcGeLine3d l1(dim->xLine1Start(), dim->xLine1End()), l2(dim->xLine2Start(), dim->xLine2End());
    if (dim->xLine1Start().isEqualTo(dim->xLine1End()) || dim->xLine2Start().isEqualTo(dim->xLine2End()))
        return g;
    if (!l1.intersectWith(l2, g.v)) return g;
    g.valid = true;
    g.a = dim->arcPoint() - g.v;
    g.u1 = Leg(dim->xLine1Start(), dim->xLine1End(), g.v);
    g.u2 = Leg(dim->xLine2Start(), dim->xLine2End(), g.v);
    const double theta2 = Angle(g.u1, g.u2, g.normal);
    g.t1 = theta2 < kPi ? theta2 : theta2 - kPi;
    return g;
}

// Three-point kind: the arc point in the plane through the centre.
AcGePoint3d ArcPointInPlane(const AcDb3PointAngularDimension* dim) {
    return OntoPlane(dim->arcPoint(), dim->centerPoint(), dim->normal());
}

} // namespace

// ================================================================ two lines

int Angular2LineDimensionCvProto::HasLengthUnits(AcDbEntity*) {
    return 0;
}

double Angular2LineDimensionCvProto::GetMeasuredValue(AcDbEntity* ent) {
    auto* dim = AcDb2LineAngularDimension::cast(ent);
    if (!dim) return 0.0;
    const TwoLine g = TwoLineOf(dim);
    if (!g.valid) return 0.0;
    auto reduced = [](double t) { return t > kPi ? t - kPi : t; };
    const double ta = reduced(Angle(g.u1, g.a, g.normal));
    double t2 = reduced(Angle(g.u1, g.u2, g.normal));
    if (t2 < ta) t2 = reduced(Angle(g.u2, g.u1, g.normal));
    return t2 * 180.0 / kPi;
}

AcGePoint3d Angular2LineDimensionCvProto::GetDimLinePoint(AcDbEntity* ent) {
    auto* dim = AcDb2LineAngularDimension::cast(ent);
    return dim ? dim->arcPoint() : AcGePoint3d::kOrigin;
}

void Angular2LineDimensionCvProto::SetDimLinePoint(AcDbEntity* ent, const AcGePoint3d& point) {
    if (auto* dim = AcDb2LineAngularDimension::cast(ent)) dim->setArcPoint(point);
}

AcGePoint3d Angular2LineDimensionCvProto::GetDimLineCenter(AcDbEntity* ent) {
    auto* dim = AcDb2LineAngularDimension::cast(ent);
    if (!dim) return AcGePoint3d::kOrigin;
    const TwoLine g = TwoLineOf(dim);
    if (!g.valid) return dim->arcPoint();
    double b = 0, e = 0;
    int k = 0;
    g.Sector(Angle(g.u1, g.a, g.normal), b, e, k);
    return g.v + Unit(Turned(g.u1, (b + e) / 2, g.normal)) * g.a.length();
}

void Angular2LineDimensionCvProto::UpdateDimFromEntity(AcDbEntity* ent, AcDbEntity* entity, int, int index) {
    auto* dim = AcDb2LineAngularDimension::cast(ent);
    if (!dim || !entity) return;
    SetDimScaleKeepFactor(dim, FollowedScaleOf(entity));
    auto* line = AcDbLine::cast(entity);
    const TwoLine old = TwoLineOf(dim);
    if (!line || !old.valid) return;

    const double r = old.a.length();
    const AcGeVector3d toText = dim->textPosition() - old.v;
    const double textAngle = Angle(old.a, toText, old.normal);
    const double textDistance = toText.length();
    double b = 0, e = 0;
    int k = 0;
    const double ta = Angle(old.u1, old.a, old.normal);
    old.Sector(ta, b, e, k);
    const double q = e > b ? (ta - b) / (e - b) : 0.0;

    // The line takes the place of one extension line; it must still meet the other.
    const AcGePoint3d s = line->startPoint(), en = line->endPoint();
    AcGeLine3d other = index == 1 ? AcGeLine3d(dim->xLine2Start(), dim->xLine2End())
                                  : AcGeLine3d(dim->xLine1Start(), dim->xLine1End());
    AcGePoint3d meet;
    if (s.isEqualTo(en) || !AcGeLine3d(s, en).intersectWith(other, meet)) {
        acedAlert(CvMessageText(87).c_str());
        return;
    }
    if (index == 1) {
        dim->setXLine1Start(s);
        dim->setXLine1End(en);
    } else {
        dim->setXLine2Start(s);
        dim->setXLine2End(en);
    }
    const TwoLine now = TwoLineOf(dim);
    if (!now.valid) return;
    now.SectorByNumber(k, b, e);
    const AcGeVector3d dir = Unit(Turned(now.u1, b + (e - b) * q, now.normal));
    dim->setArcPoint(now.v + dir * r);
    dim->setTextPosition(now.v + Unit(Turned(dir, textAngle, now.normal)) * textDistance);
}

void Angular2LineDimensionCvProto::UpdateDimFromLinkedEntities(AcDbEntity* ent, AcGePoint3d&,
                                                               AcDbEntity* first, AcDbEntity* second) {
    auto* dim = AcDb2LineAngularDimension::cast(ent);
    if (!dim || first || second) return;
    // A dimension moved, turned or scaled on its own goes back onto the
    // lines it is linked to, its arc and text keeping their place relative
    // to them, as when one of the lines moves: it measures the angle it was
    // made for, and a reopened drawing, which fits every linked dimension to
    // its lines, shows it where it was left.
    struct Link {
        AcDbObjectId line;
        int kind, index;
    };
    std::vector<Link> links;
    bool off = false;
    AcDbObjectIdArray ids;
    GetDimEntReactorEntities(dim, ids);
    for (const AcDbObjectId& id : ids) {
        AcDbLine* line = nullptr;
        if (id.isNull() || acdbOpenObject(line, id, AcDb::kForRead) != Acad::eOk) continue;
        if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(line)) {
            AcDbVoidPtrArray reactors;
            proto->GetDimReactorObjects(line, reactors);
            for (void* p : reactors) {
                auto* reactor = static_cast<AcDbObject*>(p);
                if (EntDimReactor* edr = EntDimReactor::cast(reactor))
                    if (edr->GetDimensionId() == dim->objectId()) {
                        links.push_back({id, edr->GetKind(), edr->GetIndex()});
                        // The extension line is the line itself, as
                        // following the line makes it (one turned, moved or
                        // scaled along it is off).
                        const bool firstLeg = edr->GetIndex() == 1;
                        const AcGePoint3d s = firstLeg ? dim->xLine1Start() : dim->xLine2Start();
                        const AcGePoint3d e = firstLeg ? dim->xLine1End() : dim->xLine2End();
                        const AcGePoint3d ls = line->startPoint(), le = line->endPoint();
                        if (!(s.isEqualTo(ls) && e.isEqualTo(le)) && !(s.isEqualTo(le) && e.isEqualTo(ls)))
                            off = true;
                    }
                reactor->close();
            }
        }
        line->close();
    }
    if (!off) return;
    for (const Link& link : links) {
        AcDbLine* line = nullptr;
        if (acdbOpenObject(line, link.line, AcDb::kForRead) != Acad::eOk) continue;
        UpdateDimFromEntity(dim, line, link.kind, link.index);
        line->close();
    }
}

// ================================================================ three points

int Angular3PointDimensionCvProto::HasLengthUnits(AcDbEntity* ent) {
    auto* dim = AcDb3PointAngularDimension::cast(ent);
    return dim && GetDimAunit(dim) == 3 ? 1 : 0;
}

double Angular3PointDimensionCvProto::GetMeasuredValue(AcDbEntity* ent) {
    auto* dim = AcDb3PointAngularDimension::cast(ent);
    if (!dim) return 0.0;
    const AcGePoint3d c = dim->centerPoint();
    const AcGeVector3d v1 = dim->xLine1Point() - c;
    const double theta = Angle(v1, dim->xLine2Point() - c, dim->normal());
    if (GetDimAunit(dim) == 3) return v1.length() * GetDimLfac(dim) * theta;
    return theta * 180.0 / kPi;
}

void Angular3PointDimensionCvProto::ApplyArcLengthText(AcDbDimension* dim) {
    if (GetDimAunit(dim) != 3) return;
    std::wstring text;
    if (!cvdimtext::ArcLengthText(dim->dimensionTextConst(), GetMeasuredValue(dim), GetDimDec(dim),
                                  GetDimPost(dim), text))
        return;
    dim->setDimensionText(text.c_str());
}

void Angular3PointDimensionCvProto::UpdateDimUnitSuffix(AcDbEntity* ent, double factor) {
    auto* dim = AcDb3PointAngularDimension::cast(ent);
    if (!dim) return;
    DimensionCvProto::UpdateDimUnitSuffix(dim, factor);
    if (GetDimAunit(dim) == 3) dim->setDimensionText(L"<>");
    ApplyArcLengthText(dim);
}

void Angular3PointDimensionCvProto::ApplyDimTextMode(AcDbEntity* ent) {
    auto* dim = AcDb3PointAngularDimension::cast(ent);
    if (!dim) return;
    DimensionCvProto::ApplyDimTextMode(dim);
    ApplyArcLengthText(dim);
}

AcGePoint3d Angular3PointDimensionCvProto::GetDimLinePoint(AcDbEntity* ent) {
    auto* dim = AcDb3PointAngularDimension::cast(ent);
    return dim ? ArcPointInPlane(dim) : AcGePoint3d::kOrigin;
}

void Angular3PointDimensionCvProto::SetDimLinePoint(AcDbEntity* ent, const AcGePoint3d& point) {
    if (auto* dim = AcDb3PointAngularDimension::cast(ent)) dim->setArcPoint(point);
}

AcGePoint3d Angular3PointDimensionCvProto::GetDimLineCenter(AcDbEntity* ent) {
    auto* dim = AcDb3PointAngularDimension::cast(ent);
    if (!dim) return AcGePoint3d::kOrigin;
    const AcGePoint3d c = dim->centerPoint();
    const AcGeVector3d v1 = dim->xLine1Point() - c;
    const double half = Angle(v1, dim->xLine2Point() - c, dim->normal()) / 2;
    const AcGeVector3d dir = Unit(Turned(v1, half, dim->normal()));
    if (dir.isZeroLength()) return ArcPointInPlane(dim);
    return c + dir * ArcPointInPlane(dim).distanceTo(c);
}

void Angular3PointDimensionCvProto::UpdateDimFromLinkedEntities(AcDbEntity* ent, AcGePoint3d&,
                                                                AcDbEntity* first, AcDbEntity* second) {
    auto* dim = AcDb3PointAngularDimension::cast(ent);
    if (!dim) return;
    if (!first && !second && FollowLinksWhenOff(dim)) return;
    FitToLinks(dim, first, second);
}

bool Angular3PointDimensionCvProto::FollowLinksWhenOff(AcDb3PointAngularDimension* dim) {
    // A dimension turned or mirrored on its own has its legs off the lines
    // (or the arc's ends) it is linked to: it goes back onto them, its arc
    // point and text keeping their place relative to its legs, as when one
    // of them moves. It then measures the angle it was made for, and a
    // reopened drawing, which fits every linked dimension to its geometry
    // that way, shows it where it was left.
    struct Link {
        AcDbObjectId entity;
        int kind, index;
    };
    std::vector<Link> links;
    bool off = false;
    const AcGePoint3d p1 = dim->xLine1Point(), p2 = dim->xLine2Point();
    AcDbObjectIdArray ids;
    GetDimEntReactorEntities(dim, ids);
    for (const AcDbObjectId& id : ids) {
        AcDbCurve* curve = nullptr;
        if (id.isNull() || acdbOpenObject(curve, id, AcDb::kForRead) != Acad::eOk) continue;
        const auto* arc = AcDbArc::cast(curve);
        const auto* line = AcDbLine::cast(curve);
        CorvaneEntityProtocols* proto = CvEntityProtocolsOf(curve);
        if (proto && (arc || line)) {
            AcDbVoidPtrArray reactors;
            proto->GetDimReactorObjects(curve, reactors);
            for (void* p : reactors) {
                auto* reactor = static_cast<AcDbObject*>(p);
                if (EntDimReactor* edr = EntDimReactor::cast(reactor))
                    if (edr->GetDimensionId() == dim->objectId()) {
                        links.push_back({id, edr->GetKind(), edr->GetIndex()});
                        if (arc) {
                            AcGePoint3d s, e;
                            arc->getStartPoint(s);
                            arc->getEndPoint(e);
                            const auto atEnd = [&](const AcGePoint3d& leg) {
                                return leg.isEqualTo(s) || leg.isEqualTo(e);
                            };
                            if (!dim->centerPoint().isEqualTo(arc->center()) || !atEnd(p1) || !atEnd(p2) ||
                                !dim->normal().isParallelTo(arc->normal()))
                                off = true;
                        } else {
                            // Each leg ends at the point of its line the link
                            // names (a leg scaled along its line is off too).
                            const int index = edr->GetIndex();
                            AcGePoint3d q1 = p1, q2 = p2;
                            if (index == 1 || index == 2)
                                proto->GetDefPoint(curve, q1, q2, edr->GetKind(), index);
                            const auto onLine = [&](const AcGePoint3d& leg) {
                                AcGePoint3d q;
                                return line->getClosestPointTo(leg, q) == Acad::eOk && q.isEqualTo(leg);
                            };
                            if (index == 1   ? !q1.isEqualTo(p1)
                                : index == 2 ? !q2.isEqualTo(p2)
                                             : !onLine(p1) && !onLine(p2))
                                off = true;
                        }
                    }
                reactor->close();
            }
        }
        curve->close();
    }
    if (!off) return false;
    PutBackOntoLines(dim, links.size() == 2 ? links[0].entity : AcDbObjectId(),
                     links.size() == 2 ? links[1].entity : AcDbObjectId());
    for (const Link& link : links) {
        AcDbEntity* entity = nullptr;
        if (acdbOpenObject(entity, link.entity, AcDb::kForRead) != Acad::eOk) continue;
        UpdateDimFromEntity(dim, entity, link.kind, link.index);
        entity->close();
    }
    return true;
}

void Angular3PointDimensionCvProto::PutBackOntoLines(AcDb3PointAngularDimension* dim, AcDbObjectId first,
                                                     AcDbObjectId second) {
    // The legs go back onto the two lines whole, as the dimension was moved:
    // each to the point of its line it names, the vertex to where the lines
    // meet, and arc point and text carried along the same turn (or mirror),
    // so that following each line afterwards finds nothing to turn.
    AcDbLine* lines[2] = {nullptr, nullptr};
    if (first.isNull() || second.isNull() || acdbOpenObject(lines[0], first, AcDb::kForRead) != Acad::eOk)
        return;
    if (acdbOpenObject(lines[1], second, AcDb::kForRead) != Acad::eOk) {
        lines[0]->close();
        return;
    }
    const AcGePoint3d c = dim->centerPoint(), p1 = dim->xLine1Point(), p2 = dim->xLine2Point();
    AcGePoint3d q1 = p1, q2 = p2, meet;
    bool placed = true;
    for (AcDbLine* line : lines) {
        CorvaneEntityProtocols* proto = CvEntityProtocolsOf(line);
        int kind = 0, index = 0;
        for (const AcDbObjectId& id : line->getPersistentReactors()) {
            EntDimReactor* r = nullptr;
            if (acdbOpenObject(r, id, AcDb::kForRead) != Acad::eOk) continue;
            if (r->GetDimensionId() == dim->objectId()) {
                kind = r->GetKind();
                index = r->GetIndex();
            }
            r->close();
        }
        if (!proto || (index != 1 && index != 2)) placed = false;
        if (placed) proto->GetDefPoint(line, q1, q2, kind, index);
    }
    const AcGePoint3d s0 = lines[0]->startPoint(), e0 = lines[0]->endPoint();
    const AcGePoint3d s1 = lines[1]->startPoint(), e1 = lines[1]->endPoint();
    lines[0]->close();
    lines[1]->close();
    if (!placed || s0.isEqualTo(e0) || s1.isEqualTo(e1) ||
        !AcGeLine3d(s0, e0).intersectWith(AcGeLine3d(s1, e1), meet))
        return;
    // The frames of the legs as they lie and as they go: a point keeps its
    // parts along them.
    const auto frame = [](const AcGeVector3d& a, const AcGeVector3d& b, AcGeVector3d(&f)[3]) {
        f[0] = Unit(a);
        f[1] = Unit(b - f[0] * b.dotProduct(f[0]));
        f[2] = f[0].crossProduct(f[1]);
        return !f[0].isZeroLength() && !f[1].isZeroLength();
    };
    AcGeVector3d from[3], to[3];
    if (!frame(p1 - c, p2 - c, from) || !frame(q1 - meet, q2 - meet, to)) return;
    const auto carried = [&](const AcGePoint3d& q) {
        const AcGeVector3d d = q - c;
        return meet + to[0] * d.dotProduct(from[0]) + to[1] * d.dotProduct(from[1]) +
               to[2] * d.dotProduct(from[2]);
    };
    const AcGePoint3d arc = carried(dim->arcPoint()), text = carried(dim->textPosition());
    AcGeVector3d normal = to[2];
    if (normal.dotProduct(dim->normal()) < 0.0) normal = -normal;
    dim->setNormal(normal);
    dim->setCenterPoint(meet);
    dim->setXLine1Point(q1);
    dim->setXLine2Point(q2);
    dim->setArcPoint(arc);
    dim->setTextPosition(text);
}

void Angular3PointDimensionCvProto::FitToLinks(AcDb3PointAngularDimension* dim, AcDbEntity* first,
                                               AcDbEntity* second) {
    AcDbDimStyleTableRecord* style = nullptr;
    if (acdbOpenObject(style, dim->dimensionStyle(), AcDb::kForRead) != Acad::eOk) return;
    AcGePoint3d c = dim->centerPoint();
    const AcGeVector3d normal = dim->normal();
    const double tol = Tol();

    // The entities: the linked ones opened here, or projections of the given ones.
    AcDbEntity* ents[2] = {nullptr, nullptr};
    AcDbEntity* const given[2] = {first, second};
    bool openedHere = false;
    if (!first && !second) {
        AcDbObjectIdArray ids;
        GetDimEntReactorEntities(dim, ids);
        for (int i = 0; i < 2 && i < ids.length(); ++i)
            if (!ids[i].isNull() && acdbOpenObject(ents[i], ids[i], AcDb::kForRead) != Acad::eOk)
                ents[i] = nullptr;
        openedHere = true;
    } else {
        const AcGePlane plane(c, normal);
        for (int i = 0; i < 2; ++i) {
            AcDbCurve* curve = AcDbCurve::cast(given[i]);
            AcDbCurve* projected = nullptr;
            if (curve && curve->getOrthoProjectedCurve(plane, projected) == Acad::eOk) ents[i] = projected;
        }
    }

    // The vertex belongs to the linked geometry: a dimension moved on its
    // own goes back onto its lines' meeting point (or its arc's centre),
    // legs and arc point with it, so it measures the angle it was made for;
    // moved out of their plane (in a UCS of another plane) it comes back
    // into it, as following the lines puts it there. Lines that do not meet
    // in space meet where the dimension's plane shows them.
    AcGePoint3d vertex = c;
    bool haveVertex = false;
    {
        AcDbLine* lines[2] = {AcDbLine::cast(ents[0]), AcDbLine::cast(ents[1])};
        if (lines[0] && lines[1]) {
            AcGePoint3d s[2], e[2];
            for (int i = 0; i < 2; ++i) {
                s[i] = lines[i]->startPoint();
                e[i] = lines[i]->endPoint();
            }
            if (!s[0].isEqualTo(e[0]) && !s[1].isEqualTo(e[1]))
                haveVertex = AcGeLine3d(s[0], e[0]).intersectWith(AcGeLine3d(s[1], e[1]), vertex);
            if (!haveVertex) {
                for (int i = 0; i < 2; ++i) {
                    s[i] = OntoPlane(s[i], c, normal);
                    e[i] = OntoPlane(e[i], c, normal);
                }
                if (!s[0].isEqualTo(e[0]) && !s[1].isEqualTo(e[1]))
                    haveVertex = AcGeLine3d(s[0], e[0]).intersectWith(AcGeLine3d(s[1], e[1]), vertex);
            }
        } else if (auto* arc = AcDbArc::cast(ents[0] ? ents[0] : ents[1])) {
            vertex = arc->center();
            haveVertex = true;
        }
    }
    if (haveVertex && vertex.distanceTo(c) > tol) {
        const AcGeVector3d shift = vertex - c;
        dim->setXLine1Point(dim->xLine1Point() + shift);
        dim->setXLine2Point(dim->xLine2Point() + shift);
        dim->setArcPoint(dim->arcPoint() + shift);
        dim->setCenterPoint(vertex);
        c = vertex;
    }

    const AcGePoint3d p1 = dim->xLine1Point(), p2 = dim->xLine2Point();
    const AcGeVector3d a = ArcPointInPlane(dim) - c;
    AcGeVector3d cand[4] = {p1 - c, p1 - c, p2 - c, p2 - c};
    int flags[2] = {1, 1};
    for (AcDbEntity* e : ents) {
        auto* line = AcDbLine::cast(e);
        if (!line) continue;
        AcGeVector3d s = line->startPoint() - c, t = line->endPoint() - c;
        int g = 0;
        if (s.length() >= tol && t.length() >= tol && s.isCodirectionalTo(t)) {
            if (t.length() < s.length()) std::swap(s, t);
            if (s.length() > a.length()) {
                g = 1;
                t = s;
            } else {
                s = t;
            }
        }
        const bool atFirst =
            line->startPoint().distanceTo(p1) <= tol || line->endPoint().distanceTo(p1) <= tol;
        const int pair = atFirst ? 0 : 1;
        cand[2 * pair] = s;
        cand[2 * pair + 1] = t;
        flags[pair] = g;
    }
    // The turn from the arc point to a leg; a leg the arc point lies on
    // (within the point tolerance) is no turn away, whichever side of it
    // rounding put a point typed on the line in a UCS.
    const double alen = a.length();
    const double along = alen > 0.0 ? std::clamp(tol / alen, 1e-12, 1e-9) : 1e-12;
    const auto turn = [&](const AcGeVector3d& leg) {
        const double angle = Angle(a, leg, normal);
        return angle >= kTwoPi - along ? 0.0 : angle;
    };
    int i2 = 0;
    double best = 0.0;
    bool found = false;
    for (int i = 0; i < 4; ++i) {
        if (cand[i].length() < tol) continue;
        const double angle = turn(cand[i]);
        if (!found || angle < best) {
            best = angle;
            i2 = i;
            found = true;
        }
    }
    const int base = i2 <= 1 ? 2 : 0;
    int i1 = base;
    found = false;
    for (int i = base; i < base + 2; ++i) {
        if (cand[i].length() < tol) continue;
        const double angle = turn(cand[i]);
        if (!found || angle >= best) {
            best = angle;
            i1 = i;
            found = true;
        }
    }
    dim->setXLine1Point(c + cand[i1]);
    dim->setXLine2Point(c + cand[i2]);
    const int se1 = flags[i1 / 2] == 0 && cand[i1].length() >= a.length() ? 1 : 0;
    const int se2 = flags[i2 / 2] == 0 && cand[i2].length() >= a.length() ? 1 : 0;
    SetDimVarInt(dim, 75, style->dimse1(), se1);
    SetDimVarInt(dim, 76, style->dimse2(), se2);

    // Each linked line's reactor names the leg it gives now.
    const AcGePoint3d n1 = dim->xLine1Point();
    // The reactors sit on the drawing's lines, not on their projections.
    for (int i = 0; i < 2; ++i) {
        auto* line = AcDbLine::cast(openedHere ? ents[i] : given[i]);
        if (!line || !line->objectId().isValid()) continue;
        const bool atFirst =
            line->startPoint().distanceTo(n1) <= tol || line->endPoint().distanceTo(n1) <= tol;
        const AcGePoint3d at = atFirst ? dim->xLine1Point() : dim->xLine2Point();
        CorvaneEntityProtocols* proto = CvEntityProtocolsOf(line);
        for (const AcDbObjectId& id : line->getPersistentReactors()) {
            EntDimReactor* r = nullptr;
            if (acdbOpenObject(r, id, AcDb::kForWrite) != Acad::eOk) continue;
            if (r->GetDimensionId() == dim->objectId()) {
                r->SetIndex(atFirst ? 1 : 2);
                r->SetKind(proto ? proto->GetDefPointKind(line, at) : kCvDefWhole);
                r->close();
                break;
            }
            r->close();
        }
    }

    for (AcDbEntity* e : ents) {
        if (!e) continue;
        if (openedHere)
            e->close();
        else
            delete e;
    }
    style->close();
}

void Angular3PointDimensionCvProto::UpdateDimFromEntity(AcDbEntity* ent, AcDbEntity* entity, int kind,
                                                        int index) {
    auto* dim = AcDb3PointAngularDimension::cast(ent);
    if (!dim || !entity) return;
    if (GetDimAunit(dim) == 3) dim->setDimensionText(L"<>");
    SetDimScaleKeepFactor(dim, FollowedScaleOf(entity));
    // Where arc point and text lie against the legs, in the plane the
    // dimension lies in now.
    const AcGeVector3d was = dim->normal();
    AcGePoint3d c = dim->centerPoint(), p1 = dim->xLine1Point(), p2 = dim->xLine2Point();
    const AcGePoint3d arcPoint = ArcPointInPlane(dim);
    const double r = arcPoint.distanceTo(c);
    const double theta12 = Angle(p1 - c, p2 - c, was);
    const double alpha = Angle(p1 - c, arcPoint - c, was);
    const AcGeVector3d toText = dim->textPosition() - c;
    const double textAngle = Angle(arcPoint - c, toText, was);
    const double textDistance = toText.length();
    // The dimension lies in its arc's plane, facing the side it faced: an
    // arc turned out of it takes the dimension along, and a dimension turned
    // out of it on its own comes back.
    if (const auto* arc = AcDbArc::cast(entity); arc && !was.isParallelTo(arc->normal()))
        dim->setNormal(was.dotProduct(arc->normal()) < 0.0 ? -arc->normal() : arc->normal());
    const AcGeVector3d normal = dim->normal();

    AcDbLine* line = AcDbLine::cast(entity);
    AcDbLine* otherLine = nullptr;
    if (auto* arc = AcDbArc::cast(entity)) {
        // The dimension keeps the angle it shows: the arc's own, from its
        // start to its end, or with its ends the other way round the rest
        // of the full turn. Which one it shows its legs tell (the arc may
        // have been turned or trimmed); a half turn, where both are alike,
        // goes by which end its first leg lay nearer.
        const AcGePoint3d oldCentre = c, old1 = p1;
        c = arc->center();
        AcGePoint3d start, end;
        arc->getStartPoint(start);
        arc->getEndPoint(end);
        const double sweep = Angle(start - c, end - c, normal);
        const double own = std::fabs(theta12 - sweep), rest = std::fabs(theta12 - (2.0 * kPi - sweep));
        bool reversed = rest < own;
        if (std::fabs(rest - own) <= AcGeContext::gTol.equalVector()) {
            const AcGeVector3d leg = old1 - oldCentre;
            auto apart = [&](const AcGePoint3d& p) {
                const double a = Angle(leg, p - c, normal);
                return std::min(a, 2.0 * kPi - a);
            };
            reversed = apart(end) < apart(start);
        }
        p1 = reversed ? end : start;
        p2 = reversed ? start : end;
    } else if (line) {
        AcDbObjectIdArray ids;
        GetDimEntReactorEntities(dim, ids);
        AcDbObjectId otherId;
        if (!ids.isEmpty() && !ids[0].isNull() && ids[0] != line->objectId())
            otherId = ids[0];
        else if (ids.length() >= 2 && !ids[1].isNull() && ids[1] != line->objectId())
            otherId = ids[1];
        if (!otherId.isNull() && acdbOpenObject(otherLine, otherId, AcDb::kForRead) != Acad::eOk)
            otherLine = nullptr;
        if (!line->startPoint().isEqualTo(line->endPoint())) {
            const AcGeLine3d l(line->startPoint(), line->endPoint());
            AcGeLine3d k;
            bool haveK = true;
            if (otherLine && !otherLine->startPoint().isEqualTo(otherLine->endPoint()))
                k = AcGeLine3d(otherLine->startPoint(), otherLine->endPoint());
            else if (!c.isEqualTo(index == 1 ? p2 : p1))
                k = AcGeLine3d(c, index == 1 ? p2 : p1);
            else
                haveK = false;
            AcGePoint3d meet;
            if (haveK && l.intersectWith(k, meet)) c = meet;
        }
        if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(line))
            proto->GetDefPoint(line, p1, p2, kind, index);
    }
    dim->setCenterPoint(c);
    dim->setXLine1Point(p1);
    dim->setXLine2Point(p2);

    // The arc point keeps its relative place between the legs; with legs
    // that were one direction it keeps its angle from the first.
    const double theta12New = Angle(p1 - c, p2 - c, normal);
    const double turn = theta12 != 0.0 ? alpha / theta12 * theta12New : alpha;
    const AcGeVector3d dir = Unit(Turned(p1 - c, turn, normal));
    AcGePoint3d newArc = dim->arcPoint();
    if (!dir.isZeroLength()) {
        newArc = c + dir * r;
        dim->setArcPoint(newArc);
    }
    FitToLinks(dim, line, otherLine);
    const AcGeVector3d arcDir = Unit(dim->arcPoint() - c);
    if (!arcDir.isZeroLength())
        dim->setTextPosition(c + Unit(Turned(arcDir, textAngle, normal)) * textDistance);
    if (otherLine) otherLine->close();
    ApplyArcLengthText(dim);
}
