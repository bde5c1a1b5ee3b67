#include "cvacaddb/LinearDimensionCvProto.h"

#include <algorithm>
#include <cmath>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CvAccessors.h"
#include "DimGeometry.h"
#include "cvacaddb/DimensionReactors.h"
#include "db/AcDbCircle.h"
#include "db/AcDbDimension.h"
#include "db/AcDbSymbolTable.h"
#include "ge/AcGeMatrix3d.h"
#include "ProtocolCommon.h"

using namespace cvdimgeo;

namespace {

using AcGe::kPi;

// The reference direction of a dimension's plane.
AcGeVector3d RefDir(const AcDbDimension* dim) {
    return dim->normal().perpVector();
}

// Rotated kind: the measuring direction and the extension direction.
AcGeVector3d MeasureDir(const AcDbRotatedDimension* dim) {
    return Turned(RefDir(dim), dim->rotation(), dim->normal());
}
AcGeVector3d ExtensionDir(const AcDbRotatedDimension* dim) {
    return Turned(RefDir(dim), dim->rotation() + kPi / 2, dim->normal());
}

// Rotated kind: the second measured point, p2 brought onto the measuring line through p1.
AcGePoint3d MeasuredSecond(const AcDbRotatedDimension* dim) {
    return OntoSpan(dim->xLine2Point(), dim->xLine1Point(), dim->normal(), MeasureDir(dim));
}

// Ordinate kind: the measuring axis. The horizontal rotation turns it
// clockwise (2pi - rotation), in every operation alike.
AcGeVector3d OrdinateAxis(const AcDbOrdinateDimension* dim, bool measuresY) {
    double angle = 2 * kPi - dim->horizontalRotation();
    if (measuresY) angle += kPi / 2;
    return Turned(RefDir(dim), angle, dim->normal());
}

AcGePoint3d OrdinateMeasured(const AcDbOrdinateDimension* dim) {
    return OntoSpan(dim->definingPoint(), dim->origin(), dim->normal(),
                    OrdinateAxis(dim, dim->isUsingYAxis()));
}

bool Inside(const AcGePoint3dArray& polygon, const AcGePoint3d& p) {
    if (!DoesAcadDbExist(nullptr)) return false;
    return TheAcadDb(nullptr)->IsInside(polygon, p);
}

// The displacement that brings the measured point m to the distance
// value / DIMLFAC from f along the line f -> m; false when that line or the
// factor is degenerate (the offset stays as it was).
bool StretchTo(const AcGePoint3d& m, const AcGePoint3d& f, double value, double lfac, AcGeVector3d& offset) {
    const AcGeVector3d v = m - f;
    const double len = v.length();
    if (len == 0.0 || lfac == 0.0 || !std::isfinite(lfac) || !std::isfinite(value)) return false;
    offset = (f + v * (value / lfac / len)) - m;
    return true;
}

// The middle of a linear dimension line: p1 + v/2 on the dimension line.
AcGePoint3d LineCenter(const AcGePoint3d& p1, const AcGeVector3d& v, const AcGePoint3d& dimLine,
                       const AcGeVector3d& normal) {
    if (v.isZeroLength()) return dimLine;
    const AcGeVector3d n = Unit(normal.crossProduct(v));
    return p1 + v / 2 + n * SideDistance(v, dimLine - p1, normal);
}

// Where an extension line origin goes for a linked dimension: twice DIMEXO
// from the dimension line, or DIMEXO beyond a geometry point nearer to it.
AcGePoint3d NearOrigin(const AcGePoint3d& point, const AcGePoint3d& foot, double exo) {
    const AcGeVector3d u = point - foot;
    const double r = u.length();
    if (r == 0.0) return foot;
    if (r > exo) return foot + u * (2 * exo / r);
    return foot + u * ((r + exo) / r);
}

// Where a point lies beside a measured line p1 -> p1 + v: its share of the
// way along (inside the line as a fraction, beyond its ends as a distance)
// and its distance to the side.
struct Along {
    double f = 1.0, h = 0.0;
    // What share and side leave over: the point's height above the plane of
    // a measured line whose ends lie at different heights (a part's member
    // above another's), so that the point comes back where it was.
    AcGeVector3d rest;
};

AcGePoint3d PointAt(const Along& place, const AcGePoint3d& p1, const AcGeVector3d& v,
                    const AcGeVector3d& normal);

Along PlaceOf(const AcGePoint3d& p1, const AcGeVector3d& v, const AcGePoint3d& point,
              const AcGeVector3d& normal) {
    Along place;
    const AcGeVector3d t = point - p1;
    const double len = v.length();
    // A measured line of no length (its two points one, up to the rounding
    // of a turned UCS) has no direction to measure a place along.
    if (v.isZeroLength()) {
        place.h = t.length();
        return place;
    }
    double f = t.dotProduct(v) / (len * len);
    if (f < 0.0)
        f *= len;
    else if (f > 1.0)
        f = (f - 1.0) * len + 1.0;
    place.f = f;
    place.h = SideDistance(v, t, normal);
    place.rest = point - PointAt(place, p1, v, normal);
    return place;
}

AcGePoint3d PointAt(const Along& place, const AcGePoint3d& p1, const AcGeVector3d& v,
                    const AcGeVector3d& normal) {
    const double len = v.length();
    AcGePoint3d base;
    if (place.f > 1.0)
        base = p1 + v * ((place.f - 1.0) / len + 1.0);
    else if (place.f < 0.0)
        base = p1 + v * (place.f / len);
    else
        base = p1 + v * place.f;
    return base + Unit(normal.crossProduct(v)) * place.h + place.rest;
}

// The relative place of text and dimension line, recorded before the origins
// move; each keeps its own place along the line, so that a dimension whose
// geometry did not change stays exactly as it was.
struct TextPlace {
    Along text, line;
};

TextPlace RecordPlace(const AcGePoint3d& p1, const AcGeVector3d& v, const AcGePoint3d& text,
                      const AcGePoint3d& dimLine, const AcGeVector3d& normal) {
    return {PlaceOf(p1, v, text, normal), PlaceOf(p1, v, dimLine, normal)};
}

// Puts text and dimension line back at their recorded place along the new
// measured line. Text and dimension line keep their side of it.
void RestorePlace(AcDbDimension* dim, const TextPlace& place, const AcGePoint3d& p1, const AcGeVector3d& v,
                  const AcGeVector3d& normal, void (*setDimLine)(AcDbDimension*, const AcGePoint3d&)) {
    if (v.isZeroLength()) return;
    if (!dim->isUsingDefaultTextPosition()) dim->setTextPosition(PointAt(place.text, p1, v, normal));
    setDimLine(dim, PointAt(place.line, p1, v, normal));
}

// The points that the changed entity gives through its own implementation.
void DefPointsOf(AcDbEntity* entity, AcGePoint3d& first, AcGePoint3d& second, int kind, int index) {
    if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(entity))
        proto->GetDefPoint(entity, first, second, kind, index);
}

// Moves the listed points of a dimension, each by the offset.
template <class Get, class Set>
void MoveListed(const AcDbIntArray& indices, const AcGeVector3d& offset, Get get, Set set) {
    for (int index : indices)
        if (index >= 0 && index <= 2) set(index, get(index) + offset);
}

} // namespace

// ================================================================ aligned and rotated

namespace {

constexpr bool IsRotated(const AcDbAlignedDimension*) {
    return false;
}
constexpr bool IsRotated(const AcDbRotatedDimension*) {
    return true;
}

// The second measured point: the aligned kind measures to its second
// extension line point, the rotated kind to that point brought onto its
// measuring line.
AcGePoint3d SecondMeasured(const AcDbAlignedDimension* dim) {
    return dim->xLine2Point();
}
AcGePoint3d SecondMeasured(const AcDbRotatedDimension* dim) {
    return MeasuredSecond(dim);
}

// The direction of the extension lines through the given origins: square to
// the line through them for the aligned kind, square to the rotation for the
// rotated kind.
AcGeVector3d ExtensionDirFor(const AcDbAlignedDimension* dim, const AcGePoint3d& first,
                             const AcGePoint3d& second) {
    return Turned(second - first, kPi / 2, dim->normal());
}
AcGeVector3d ExtensionDirFor(const AcDbRotatedDimension* dim, const AcGePoint3d&, const AcGePoint3d&) {
    return ExtensionDir(dim);
}

} // namespace

template <class Dim>
Acad::ErrorStatus LinearDimensionCvProto<Dim>::GetDefiningPoints(AcDbEntity* ent, AcGePoint3dArray& points) {
    auto* dim = Dim::cast(ent);
    if (!dim) return Acad::eNullEntityPointer;
    points.append(dim->xLine1Point());
    points.append(dim->xLine2Point());
    points.append(dim->textPosition());
    return Acad::eOk;
}

template <class Dim>
Acad::ErrorStatus LinearDimensionCvProto<Dim>::MoveDefiningPoints(AcDbEntity* ent,
                                                                  const AcDbIntArray& indices,
                                                                  const AcGeVector3d& offset) {
    auto* dim = Dim::cast(ent);
    if (!dim) return Acad::eNullEntityPointer;
    MoveListed(
        indices, offset,
        [&](int i) {
            return i == 0 ? dim->xLine1Point() : i == 1 ? dim->xLine2Point() : dim->textPosition();
        },
        [&](int i, const AcGePoint3d& p) {
            if (i == 0)
                dim->setXLine1Point(p);
            else if (i == 1)
                dim->setXLine2Point(p);
            // The rotated kind leaves a text at its default place there.
            else if (!IsRotated(dim) || !dim->isUsingDefaultTextPosition())
                dim->setTextPosition(p);
        });
    return Acad::eOk;
}

template <class Dim>
Acad::ErrorStatus LinearDimensionCvProto<Dim>::StretchDefiningPoints(AcDbEntity* ent,
                                                                     const AcDbIntArray& indices,
                                                                     const AcGeVector3d& offset) {
    auto* dim = Dim::cast(ent);
    if (!dim) return Acad::eNullEntityPointer;
    if (indices.isEmpty() || offset.isZeroLength()) return Acad::eOk;
    if (indices.length() < 3) return MoveDefiningPoints(ent, indices, offset);
    // The rotated kind moves through its own transformation and reports it.
    if (IsRotated(dim)) return TransformEntity(ent, AcGeMatrix3d::translation(offset));
    dim->transformBy(AcGeMatrix3d::translation(offset));
    return Acad::eOk;
}

template <class Dim>
int LinearDimensionCvProto<Dim>::GetStretchVectorForValue(AcDbEntity* ent, const AcGePoint3dArray& polygon,
                                                          double value, AcGeVector3d& offset) {
    auto* dim = Dim::cast(ent);
    if (!dim) return 0;
    const AcGePoint3d p1 = dim->xLine1Point(), p2 = dim->xLine2Point(), p2m = SecondMeasured(dim);
    const bool in1 = Inside(polygon, p1), in2 = Inside(polygon, p2);
    if (in1 == in2) return 0;
    AcGeVector3d found = offset;
    if (!StretchTo(in1 ? p1 : p2m, in1 ? p2m : p1, value, GetDimLfac(dim), found)) return 0;

    // A rotated dimension across a whole circle grows on both sides: half on each.
    AcDbObjectIdArray linked;
    if (IsRotated(dim)) GetDimEntReactorEntities(dim, linked);
    if (linked.length() == 2 && linked[1].isNull()) {
        AcDbCircle* circle = nullptr;
        if (acdbOpenObject(circle, linked[0], AcDb::kForRead) == Acad::eOk) {
            AcDbVoidPtrArray reactors;
            if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(circle))
                proto->GetDimReactorObjects(circle, reactors);
            for (void* p : reactors) {
                auto* r = static_cast<AcDbObject*>(p);
                EntDimReactor* edr = EntDimReactor::cast(r);
                if (edr && edr->GetDimensionId() == dim->objectId() && edr->GetKind() == kCvDefWhole)
                    found = found / 2;
                r->close();
            }
            circle->close();
        }
    }
    offset = found;
    return 1;
}

template <class Dim> double LinearDimensionCvProto<Dim>::GetMeasuredValue(AcDbEntity* ent) {
    auto* dim = Dim::cast(ent);
    if (!dim) return 0.0;
    return dim->xLine1Point().distanceTo(SecondMeasured(dim)) * GetDimLfac(dim);
}

template <class Dim> AcGePoint3d LinearDimensionCvProto<Dim>::GetDimLinePoint(AcDbEntity* ent) {
    auto* dim = Dim::cast(ent);
    return dim ? dim->dimLinePoint() : AcGePoint3d::kOrigin;
}

template <class Dim>
void LinearDimensionCvProto<Dim>::SetDimLinePoint(AcDbEntity* ent, const AcGePoint3d& point) {
    if (auto* dim = Dim::cast(ent)) dim->setDimLinePoint(point);
}

template <class Dim> AcGePoint3d LinearDimensionCvProto<Dim>::GetDimLineCenter(AcDbEntity* ent) {
    auto* dim = Dim::cast(ent);
    if (!dim) return AcGePoint3d::kOrigin;
    const AcGePoint3d p1 = dim->xLine1Point();
    return LineCenter(p1, SecondMeasured(dim) - p1, dim->dimLinePoint(), dim->normal());
}

template <class Dim>
void LinearDimensionCvProto<Dim>::SetExtLineOrigins(AcDbEntity* ent, const AcGePoint3d& first,
                                                    const AcGePoint3d& second, bool placeNear, bool setFlag) {
    auto* dim = Dim::cast(ent);
    if (!dim) return;
    if (!placeNear) {
        dim->setXLine1Point(first);
        dim->setXLine2Point(second);
        if (setFlag) SetDimLinkFlag(dim, false);
        return;
    }
    if (setFlag) SetDimLinkFlag(dim, true);
    const double exo = GetDimExo(dim);
    const AcGeVector3d x = ExtensionDirFor(dim, first, second);
    AcGePoint3d foot = OntoSpan(dim->dimLinePoint(), first, dim->normal(), x);
    dim->setXLine1Point(NearOrigin(first, foot, exo));
    foot = OntoSpan(foot, second, dim->normal(), x);
    dim->setXLine2Point(NearOrigin(second, foot, exo));
}

template <class Dim>
void LinearDimensionCvProto<Dim>::UpdateDimFromEntity(AcDbEntity* ent, AcDbEntity* entity, int kind,
                                                      int index) {
    auto* dim = Dim::cast(ent);
    if (!dim || !entity) return;
    SetDimScaleKeepFactor(dim, FollowedScaleOf(entity));
    const AcGeVector3d normal = dim->normal();
    const AcGePoint3d p1 = dim->xLine1Point();
    const TextPlace place =
        RecordPlace(p1, SecondMeasured(dim) - p1, dim->textPosition(), dim->dimLinePoint(), normal);
    if (IsRotated(dim)) {
        // The changed entity gives the new origins.
        AcGePoint3d q1 = dim->xLine1Point(), q2 = dim->xLine2Point();
        DefPointsOf(entity, q1, q2, kind, index);
        SetExtLineOrigins(dim, q1, q2, IsDimLinked(dim), false);
    } else {
        // The linked entities give them, the text position standing for the line.
        AcGePoint3d text = dim->textPosition();
        UpdateDimFromLinkedEntities(dim, text, nullptr, nullptr);
    }
    const AcGePoint3d n1 = dim->xLine1Point();
    RestorePlace(dim, place, n1, SecondMeasured(dim) - n1, normal,
                 [](AcDbDimension* d, const AcGePoint3d& p) { static_cast<Dim*>(d)->setDimLinePoint(p); });
}

template class LinearDimensionCvProto<AcDbAlignedDimension>;
template class LinearDimensionCvProto<AcDbRotatedDimension>;

void AlignedDimensionCvProto::UpdateDimFromLinkedEntities(AcDbEntity* ent, AcGePoint3d&, AcDbEntity*,
                                                          AcDbEntity*) {
    auto* dim = AcDbAlignedDimension::cast(ent);
    if (!dim) return;
    const AcGePoint3d old1 = dim->xLine1Point(), old2 = dim->xLine2Point();
    AcGePoint3d q1 = old1, q2 = old2;
    int linked1 = 0, linked2 = 0;
    GetLinkedEntityPoints(dim, linked1, linked2, q1, q2);
    if (!linked1)
        q1 += q2 - old2;
    else if (!linked2)
        q2 += q1 - old1;
    SetExtLineOrigins(dim, q1, q2, IsDimLinked(dim), false);
}

// ================================================================ rotated only

Acad::ErrorStatus RotatedDimensionCvProto::TransformEntity(AcDbEntity* ent, const AcGeMatrix3d& xform) {
    if (!ent) return Acad::eNullEntityPointer;
    return ent->transformBy(xform);
}

void RotatedDimensionCvProto::ApplyContinuedDimStyle(AcDbEntity* ent, bool flag) {
    auto* dim = AcDbRotatedDimension::cast(ent);
    AcDbDimStyleTableRecord* style = nullptr;
    if (!dim || acdbOpenObject(style, dim->dimensionStyle(), AcDb::kForRead) != Acad::eOk) return;
    if (!flag) SetDimVarInt(dim, 75, style->dimse1(), 1);
    SetDimVarInt(dim, 279, style->dimtmove(), 1);
    style->close();
    if (dim->database() && dim->isWriteEnabled()) dim->recomputeDimBlock();
}

void RotatedDimensionCvProto::ApplyRunningDimStyle(AcDbEntity* ent, bool isFirst) {
    auto* dim = AcDbRotatedDimension::cast(ent);
    if (!dim) return;
    dim->useDefaultTextPosition();
    AcDbDimStyleTableRecord* style = nullptr;
    if (acdbOpenObject(style, dim->dimensionStyle(), AcDb::kForRead) != Acad::eOk) return;
    SetDimVarInt(dim, 75, style->dimse1(), isFirst ? 0 : 1);
    dim->setDimblk1(isFirst ? L"_ORIGIN" : L"_NONE");
    SetDimVarInt(dim, 280, style->dimjust(), 4);
    SetDimVarInt(dim, 77, style->dimtad(), 0);
    // Across the dimension line, reading from the right as seen along the
    // dimension's horizontal direction (the X axis of the UCS it was made in,
    // kept clockwise), so that a chain made in a turned UCS reads there as
    // one made in the world reads in the world.
    const double h = dim->horizontalRotation();
    double along = dim->rotation() + h;
    if (along >= 2 * kPi) along -= 2 * kPi;
    if (along < 0.0) along += 2 * kPi;
    if (along > 2 * kPi - 1e-9) along = 0.0;
    double textRotation = (along > 1e-9 && along <= kPi + 1e-9 ? along - kPi / 2 : along + kPi / 2) - h;
    // A full turn is none: the text lies along the line as at 0.
    if (std::fabs(textRotation - 2 * kPi) < 1e-9) textRotation = 0.0;
    // A text rotation of exactly 0 means "horizontal" to the host: keep the
    // text along the dimension line instead.
    if (textRotation == 0.0) textRotation = 1e-07;
    dim->setTextRotation(textRotation);
    SetDimVarInt(dim, 289, style->dimatfit(), 2);
    style->close();
    if (dim->database() && dim->isWriteEnabled()) dim->recomputeDimBlock();
}

void RotatedDimensionCvProto::UpdateDimFromLinkedEntities(AcDbEntity* ent, AcGePoint3d&, AcDbEntity*,
                                                          AcDbEntity*) {
    auto* dim = AcDbRotatedDimension::cast(ent);
    if (!dim) return;
    // Linked ends go back onto their geometry whether or not the extension
    // lines keep their length: a dimension moved with only some of its
    // entities (a crossing window) must not measure a point where nothing is.
    // Unlinked ends stay where they are.
    AcGePoint3d q1 = dim->xLine1Point(), q2 = dim->xLine2Point();
    int linked1 = 0, linked2 = 0;
    GetLinkedEntityPoints(dim, linked1, linked2, q1, q2);
    if (!linked1 && !linked2) return;
    SetExtLineOrigins(dim, q1, q2, IsDimLinked(dim), false);
}

void RotatedDimensionCvProto::ExtendExtLineToPoint(AcDbEntity* ent, const AcGePoint3d& point) {
    auto* dim = AcDbRotatedDimension::cast(ent);
    AcDbDimStyleTableRecord* style = nullptr;
    if (!dim || acdbOpenObject(style, dim->dimensionStyle(), AcDb::kForRead) != Acad::eOk) return;
    bool suppressed = style->dimse1();
    if (resbuf* o = GetDstyleOverride(dim, 75)) {
        suppressed = o->resval.rint != 0;
        acutRelRb(o);
    }
    const AcGeVector3d x = ExtensionDir(dim);
    const AcGePoint3d p2 = dim->xLine2Point();
    const AcGePoint3d d = OntoSpan(dim->dimLinePoint(), p2, dim->normal(), x);
    const AcGePoint3d p = OntoSpan(point, p2, dim->normal(), x);
    const double ext = std::max(0.0, p.distanceTo(p2) - d.distanceTo(p2));
    if (suppressed) SetDimVarReal(dim, 44, style->dimexe(), ext);
    style->close();
    if (dim->database() && dim->isWriteEnabled()) dim->recomputeDimBlock();
}

void RotatedDimensionCvProto::AlignContinuedDim(AcDbEntity* ent, AcDbDimension* changed) {
    auto* dim = AcDbRotatedDimension::cast(ent);
    auto* other = AcDbRotatedDimension::cast(changed);
    if (!dim || !other) return;
    const AcGeVector3d keep = dim->textPosition() - GetDimLineCenter(dim);
    AcGePoint3d d =
        OntoSpan(other->dimLinePoint(), other->xLine1Point(), other->normal(), ExtensionDir(other));
    dim->setDimLinePoint(d);
    if (!dim->isUsingDefaultTextPosition()) dim->setTextPosition(GetDimLineCenter(dim) + keep);
    UpdateDimFromLinkedEntities(dim, d, nullptr, nullptr);
}

void RotatedDimensionCvProto::AlignNCDim(AcDbEntity* ent, AcDbDimension* changed) {
    auto* dim = AcDbRotatedDimension::cast(ent);
    auto* other = AcDbRotatedDimension::cast(changed);
    if (!dim || !other) return;
    AcGePoint3d d =
        OntoSpan(other->dimLinePoint(), other->xLine1Point(), other->normal(), ExtensionDir(other));
    dim->setDimLinePoint(d);
    UpdateDimFromLinkedEntities(dim, d, nullptr, nullptr);
}

// ================================================================ ordinate

Acad::ErrorStatus OrdinateDimensionCvProto::TransformEntity(AcDbEntity* ent, const AcGeMatrix3d& xform) {
    if (!ent) return Acad::eNullEntityPointer;
    return ent->transformBy(xform);
}

Acad::ErrorStatus OrdinateDimensionCvProto::GetDefiningPoints(AcDbEntity* ent, AcGePoint3dArray& points) {
    auto* dim = AcDbOrdinateDimension::cast(ent);
    if (!dim) return Acad::eNullEntityPointer;
    points.append(dim->origin());
    points.append(dim->definingPoint());
    points.append(dim->leaderEndPoint());
    return Acad::eOk;
}

Acad::ErrorStatus OrdinateDimensionCvProto::MoveDefiningPoints(AcDbEntity* ent, const AcDbIntArray& indices,
                                                               const AcGeVector3d& offset) {
    auto* dim = AcDbOrdinateDimension::cast(ent);
    if (!dim) return Acad::eNullEntityPointer;
    MoveListed(
        indices, offset,
        [&](int i) { return i == 0   ? dim->origin()
                            : i == 1 ? dim->definingPoint()
                                     : dim->leaderEndPoint(); },
        [&](int i, const AcGePoint3d& p) {
            if (i == 0)
                dim->setOrigin(p);
            else if (i == 1)
                dim->setDefiningPoint(p);
            else
                dim->setLeaderEndPoint(p);
        });
    return Acad::eOk;
}

Acad::ErrorStatus OrdinateDimensionCvProto::StretchDefiningPoints(AcDbEntity* ent,
                                                                  const AcDbIntArray& indices,
                                                                  const AcGeVector3d& offset) {
    if (!AcDbOrdinateDimension::cast(ent)) return Acad::eNullEntityPointer;
    if (indices.isEmpty() || offset.isZeroLength()) return Acad::eOk;
    if (indices.length() < 3) return MoveDefiningPoints(ent, indices, offset);
    return TransformEntity(ent, AcGeMatrix3d::translation(offset));
}

int OrdinateDimensionCvProto::GetStretchVectorForValue(AcDbEntity* ent, const AcGePoint3dArray& polygon,
                                                       double value, AcGeVector3d& offset) {
    auto* dim = AcDbOrdinateDimension::cast(ent);
    if (!dim) return 0;
    const AcGePoint3d o = dim->origin(), d = dim->definingPoint(), dm = OrdinateMeasured(dim);
    const bool in1 = Inside(polygon, o), in2 = Inside(polygon, d);
    if (in1 == in2) return 0;
    return StretchTo(in1 ? o : dm, in1 ? dm : o, value, GetDimLfac(dim), offset) ? 1 : 0;
}

double OrdinateDimensionCvProto::GetMeasuredValue(AcDbEntity* ent) {
    auto* dim = AcDbOrdinateDimension::cast(ent);
    if (!dim) return 0.0;
    return dim->origin().distanceTo(OrdinateMeasured(dim)) * GetDimLfac(dim);
}

void OrdinateDimensionCvProto::ApplyRunningDimStyle(AcDbEntity* ent, bool) {
    if (auto* dim = AcDbOrdinateDimension::cast(ent)) dim->useDefaultTextPosition();
}

AcGePoint3d OrdinateDimensionCvProto::GetDimLinePoint(AcDbEntity* ent) {
    auto* dim = AcDbOrdinateDimension::cast(ent);
    return dim ? dim->leaderEndPoint() : AcGePoint3d::kOrigin;
}

void OrdinateDimensionCvProto::SetDimLinePoint(AcDbEntity* ent, const AcGePoint3d& point) {
    if (auto* dim = AcDbOrdinateDimension::cast(ent)) dim->setLeaderEndPoint(point);
}

AcGePoint3d OrdinateDimensionCvProto::GetDimLineCenter(AcDbEntity* ent) {
    return GetDimLinePoint(ent);
}

void OrdinateDimensionCvProto::UpdateDimFromEntity(AcDbEntity* ent, AcDbEntity* entity, int kind, int index) {
    auto* dim = AcDbOrdinateDimension::cast(ent);
    if (!dim || !entity) return;
    SetDimScaleKeepFactor(dim, FollowedScaleOf(entity));
    const AcGePoint3d oldDefining = dim->definingPoint();
    AcGePoint3d o = dim->origin(), d = oldDefining;
    DefPointsOf(entity, o, d, kind, index);
    dim->setOrigin(o);
    dim->setDefiningPoint(d);
    const AcGeVector3d delta = d - oldDefining;
    if (delta.isZeroLength()) return;
    const AcGeVector3d a = Unit(OrdinateAxis(dim, dim->isUsingYAxis()));
    dim->setLeaderEndPoint(dim->leaderEndPoint() + a * delta.dotProduct(a));
}

void OrdinateDimensionCvProto::UpdateDimFromLinkedEntities(AcDbEntity* ent, AcGePoint3d&, AcDbEntity*,
                                                           AcDbEntity*) {
    auto* dim = AcDbOrdinateDimension::cast(ent);
    if (!dim) return;
    // As for the rotated kind: a linked origin or feature point goes back
    // onto its geometry when the dimension moved on its own, the leader end
    // keeps the place it was moved to; unlinked points stay where they are.
    AcGePoint3d o = dim->origin(), d = dim->definingPoint();
    int linked1 = 0, linked2 = 0;
    GetLinkedEntityPoints(dim, linked1, linked2, o, d);
    if (linked1 && !o.isEqualTo(dim->origin())) dim->setOrigin(o);
    if (linked2 && !d.isEqualTo(dim->definingPoint())) dim->setDefiningPoint(d);
}

void OrdinateDimensionCvProto::AlignNCDim(AcDbEntity* ent, AcDbDimension* changed) {
    auto* dim = AcDbOrdinateDimension::cast(ent);
    auto* other = AcDbOrdinateDimension::cast(changed);
    if (!dim || !other) return;
    const AcGeVector3d a = OrdinateAxis(other, dim->isUsingYAxis());
    dim->setLeaderEndPoint(OntoSpan(dim->leaderEndPoint(), other->leaderEndPoint(), other->normal(), a));
}
