/*
 * Turns drawing entities into CurvePath pieces and works on those pieces: crossings, transformed
 * copies, bulge loops, areas and extents. entityPath is the hub: it gets a path through the
 * AcDbImpl forwarders at the end, or explodes the entity and gathers the paths of its parts.
 * intersectEntities crosses two such paths, while transformedCurveCopy moves a curve's path and
 * has curveFromPath build a new entity from it. The coordinate helpers near the top carry points
 * between world and object coordinates for the others. Smaller helpers file normals and
 * thicknesses and look up record names.
 */
#include "EntityGeometry.h"

#include <cmath>
#include <cwchar>
#include <memory>
#include <optional>

#include "DbImpl.h"
#include "db/AcDbArc.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbCircle.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbEllipse.h"
#include "db/AcDbHatch.h"
#include "db/AcDbLine.h"
#include "db/AcDbMText.h"
#include "db/AcDbPoint.h"
#include "db/AcDbRegion.h"
#include "db/AcDbPolyFaceMesh.h"
#include "db/AcDbPolyline.h"
#include "db/AcDbSolid.h"
#include "db/AcDbSpline.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcDbText.h"

namespace cvdb {

bool isUniform(const AcGeMatrix3d& m) {
    return m.isUniScaledOrtho(AcGeTol(1e-9, 1e-9));
}

// Measures the X axis alone, so the result stands for the whole matrix just when isUniform holds.
// A length has no sign, so a mirroring has to be asked for through isMirroring.
double uniformScale(const AcGeMatrix3d& m) {
    return (m * AcGeVector3d::kXAxis).length();
}

bool isMirroring(const AcGeMatrix3d& m) {
    const AcGeVector3d x = m * AcGeVector3d::kXAxis, y = m * AcGeVector3d::kYAxis,
                       z = m * AcGeVector3d::kZAxis;
    // The triple product of the transformed axes has the sign of the determinant; a matrix that
    // flattens space gives about 0 and does not count as mirroring.
    return x.crossProduct(y).dotProduct(z) < 0.0;
}

AcGeVector3d unitNormal(const AcGeVector3d& n) {
    const double l = n.length();
    // Written as a negated comparison so that a NaN length also falls back to the Z axis.
    if (!(l > 1e-300) || !std::isfinite(l)) return AcGeVector3d::kZAxis;
    return n / l;
}

// Each coordinate is a dot product with a plane axis, so both systems share the world origin and z
// is the height along the normal. The normal may have any length, as it is made unit first.
AcGePoint3d wcsToOcs(const AcGePoint3d& p, const AcGeVector3d& normal) {
    AcGeVector3d x, y;
    const AcGeVector3d n = unitNormal(normal);
    planeAxes(n, x, y);
    const AcGeVector3d v = p.asVector();
    return {v.dotProduct(x), v.dotProduct(y), v.dotProduct(n)};
}

AcGePoint3d ocsToWcs(const AcGePoint3d& p, const AcGeVector3d& normal) {
    AcGeVector3d x, y;
    const AcGeVector3d n = unitNormal(normal);
    planeAxes(n, x, y);
    return AcGePoint3d::kOrigin + x * p.x + y * p.y + n * p.z;
}

AcGeVector3d wcsToOcs(const AcGeVector3d& v, const AcGeVector3d& normal) {
    AcGeVector3d x, y;
    const AcGeVector3d n = unitNormal(normal);
    planeAxes(n, x, y);
    return {v.dotProduct(x), v.dotProduct(y), v.dotProduct(n)};
}

AcGeVector3d ocsToWcs(const AcGeVector3d& v, const AcGeVector3d& normal) {
    AcGeVector3d x, y;
    const AcGeVector3d n = unitNormal(normal);
    planeAxes(n, x, y);
    return x * v.x + y * v.y + n * v.z;
}

AcGePoint3d transformOcsPoint(const AcGeMatrix3d& xform, const AcGePoint2d& p, double elevation,
                              const AcGeVector3d& normal, const AcGeVector3d& newNormal) {
    // Goes object to world, through xform, then into the new object system. The two normals have
    // different plane axes, so xform cannot be applied to the flat coordinates directly.
    return wcsToOcs(xform * ocsToWcs(AcGePoint3d(p.x, p.y, elevation), normal), newNormal);
}

void transformBulgeLoop(const AcGeMatrix3d& xform, const AcGeVector3d& normal, double oldElevation,
                        const AcGeVector3d& newNormal, std::vector<AcGePoint2d>& pts,
                        std::vector<double>& bulges, double& elevation) {
    // Reversing the bulges fits a newNormal that is the old one carried by xform. In a mirroring,
    // bulges needs an entry for each point; with no points, elevation keeps its old value.
    const bool mirror = isMirroring(xform);
    for (size_t i = 0; i < pts.size(); ++i) {
        const AcGePoint3d o = transformOcsPoint(xform, pts[i], oldElevation, normal, newNormal);
        pts[i] = AcGePoint2d(o.x, o.y);
        elevation = o.z;
        if (mirror) bulges[i] = -bulges[i];
    }
}

double ocsAngle(const AcGeVector3d& dir, const AcGeVector3d& normal) {
    const AcGeVector3d o = wcsToOcs(dir, normal);
    // The part of dir along the normal is ignored, so a direction out of the plane is measured by
    // its projection.
    return normAngle(std::atan2(o.y, o.x));
}

AcGeVector3d ocsDirection(double a, const AcGeVector3d& normal) {
    return ocsToWcs(AcGeVector3d(std::cos(a), std::sin(a), 0.0), normal);
}

bool entityPath(const AcDbEntity* entity, CurvePath& path, int depth) {
    // The depth limit ends the recursion through nested explodes, besides the check that BlockWalk
    // makes for block references.
    if (entity == nullptr || depth > 8) return false;
    if (const AcDbCurve* c = AcDbCurve::cast(entity)) return AcDbImpl::curvePath(c, path);
    if (const AcDbSolid* s = AcDbSolid::cast(entity)) return AcDbImpl::outline(s, path);
    if (const AcDbText* t = AcDbText::cast(entity)) return AcDbImpl::outline(t, path);
    if (const AcDbMText* t = AcDbMText::cast(entity)) return AcDbImpl::outline(t, path);
    if (const AcDbHatch* h = AcDbHatch::cast(entity)) return AcDbImpl::outline(h, path);
    if (const AcDbRegion* r = AcDbRegion::cast(entity)) return AcDbImpl::outline(r, path);
    // A point is refused here so that it does not fall through to the explode below.
    if (AcDbPoint::cast(entity)) return false;
    // Anything else: the outline of what it explodes into.
    bool any = false;
    forEachExplodedPart(entity, [&](const AcDbEntity* part) {
        CurvePath sub;
        // Each part fills its own path first, so pieces left by a part that fails never reach the
        // result.
        if (entityPath(part, sub, depth + 1)) {
            path.append(sub);
            any = true;
        }
    });
    return any;
}

bool forEachExplodedPart(const AcDbEntity* entity, const std::function<void(const AcDbEntity*)>& visit) {
    const AcDbBlockReference* ref = AcDbBlockReference::cast(entity);
    // The walk lives until this function returns, so the block stays marked while visit runs. A
    // visitor that comes back here for a nested reference to the same block is then turned away.
    std::optional<BlockWalk> walk;
    if (ref != nullptr && !walk.emplace(ref->blockTableRecord()).entered()) return false;
    AcDbVoidPtrArray parts;
    if (entity->explode(parts) != Acad::eOk) return false;
    for (int i = 0; i < parts.length(); ++i) {
        // Takes ownership of the exploded part, which is deleted at the end of each round; visit
        // must not keep the pointer.
        std::unique_ptr<AcDbEntity> part(static_cast<AcDbEntity*>(parts[i]));
        visit(part.get());
    }
    return true;
}

Acad::ErrorStatus intersectEntities(const AcDbEntity* self, const AcDbEntity* other, AcDb::Intersect intType,
                                    const AcGePlane* projPlane, AcGePoint3dArray& points) {
    if (other == nullptr) return Acad::eNullEntityPointer;
    CurvePath a, b;
    // An entity without an outline is no error: the result is eOk with no points added. Points are
    // appended, so whatever the array held before stays.
    if (!entityPath(self, a) || !entityPath(other, b)) return Acad::eOk; // nothing to cross
    const bool extA = intType == AcDb::kExtendThis || intType == AcDb::kExtendBoth;
    const bool extB = intType == AcDb::kExtendArg || intType == AcDb::kExtendBoth;
    std::vector<CurveHit> hits;
    if (projPlane != nullptr) {
        // Both are flattened onto the plane; the crossings are taken back onto
        // this entity (a piece keeps its parameters under the projection).
        const AcGeVector3d n = unitNormal(projPlane->normal());
        // The hits index the pieces of fa but are evaluated on a.pieces, so projected() must keep
        // the pieces in the same number and order.
        const CurvePath fa = a.projected(projPlane->pointOnPlane(), n, n);
        const CurvePath fb = b.projected(projPlane->pointOnPlane(), n, n);
        fa.intersect(fb, extA, extB, hits);
        for (const CurveHit& h : hits)
            points.append(a.pieces[h.piece].at(h.t));
        return Acad::eOk;
    }
    a.intersect(b, extA, extB, hits);
    // Splines take part through chords of their curve: the crossings are
    // moved onto the exact curves by projecting them onto each in turn.
    const AcDbSpline* sa = AcDbSpline::cast(self);
    const AcDbSpline* sb = AcDbSpline::cast(other);
    const AcDbCurve* ca = AcDbCurve::cast(self);
    const AcDbCurve* cb = AcDbCurve::cast(other);
    for (const CurveHit& h : hits) {
        AcGePoint3d p = h.point;
        // Without a spline the hit is used as it stands. The refinement also needs both entities
        // to be curves, since it relies on getClosestPointTo.
        if ((sa || sb) && ca && cb) {
            for (int i = 0; i < 50; ++i) {
                AcGePoint3d qa, qb;
                if (ca->getClosestPointTo(p, qa, extA) != Acad::eOk) break;
                if (cb->getClosestPointTo(qa, qb, extB) != Acad::eOk) break;
                // One round goes from p to self and on to other; the distance moved shows when the
                // two projections have settled. The loop gives up after 50 rounds and keeps the
                // last point.
                const double step = qb.distanceTo(p);
                p = qb;
                if (step < 1e-13) break;
            }
            // The loop ends on other, so a last projection puts the reported point on self.
            AcGePoint3d onA;
            if (ca->getClosestPointTo(p, onA, extA) == Acad::eOk) p = onA;
        }
        points.append(p);
    }
    return Acad::eOk;
}

namespace {

// Principal axes of an ellipse given by conjugate half axes u, v: the
// parameter shift s with u' = u cos s + v sin s perpendicular to v'.
void principalAxes(const AcGeVector3d& u, const AcGeVector3d& v, double& shift, AcGeVector3d& major,
                   AcGeVector3d& minor) {
    const double a = u.dotProduct(u) - v.dotProduct(v), b = 2.0 * u.dotProduct(v);
    // This angle makes major as long as possible and the two axes perpendicular. For u = (1,0,0)
    // and v = (0,2,0), a = -3 and b = 0, so shift = pi/2, major = (0,2,0) and minor = (-1,0,0).
    shift = 0.5 * std::atan2(b, a);
    major = u * std::cos(shift) + v * std::sin(shift);
    minor = v * std::cos(shift) - u * std::sin(shift);
    // Reached when rounding leaves nearly equal axes in the wrong order. A further quarter turn
    // swaps them, and the minus sign keeps the turning sense from major to minor.
    if (minor.length() > major.length()) {
        shift += 0.5 * AcGe::kPi;
        const AcGeVector3d m = major;
        major = minor;
        minor = -m;
    }
}

} // namespace

// The caller owns the returned entity and must expect null, which means an empty path, a path
// shrunk to a point or a refused ellipse. The normal matters just for several pieces; a single
// conic takes its own from u x v.
AcDbCurve* curveFromPath(const CurvePath& path, const AcGeVector3d& normal) {
    if (path.pieces.size() == 1) {
        const CurvePiece& p = path.pieces.front();
        if (p.kind == CurvePiece::kSeg) {
            if (p.u.isZeroLength()) return nullptr;
            return new AcDbLine(p.at(p.t0), p.at(p.t1));
        }
        AcGeVector3d n = p.u.crossProduct(p.v);
        if (n.length() <= 1e-12 * p.u.lengthSqrd()) {
            // Seen edge-on: a straight segment between the extreme points.
            CurvePath flat;
            double lo = 0.0, hi = 0.0;
            const AcGeVector3d dir = (p.u.length() >= p.v.length() ? p.u : p.v).normal();
            AcGePoint3d plo = p.at(p.t0), phi = plo;
            lo = hi = (plo - p.c).dotProduct(dir);
            // The extreme points may lie between the ends of the arc, so the whole range is
            // sampled at 257 parameters and the farthest points along dir are kept.
            for (int k = 0; k <= 256; ++k) {
                const AcGePoint3d q = p.at(p.t0 + (p.t1 - p.t0) * k / 256.0);
                const double d = (q - p.c).dotProduct(dir);
                if (d < lo) {
                    lo = d;
                    plo = q;
                }
                if (d > hi) {
                    hi = d;
                    phi = q;
                }
            }
            if (plo.isEqualTo(phi)) return nullptr;
            return new AcDbLine(plo, phi);
        }
        n = n.normal();
        double shift;
        AcGeVector3d major, minor;
        principalAxes(p.u, p.v, shift, major, minor);
        const double ratio = minor.length() / major.length();
        const bool circle = std::fabs(1.0 - ratio) <= 1e-9;
        if (circle) {
            const double r = major.length();
            if (p.isFullConic()) return new AcDbCircle(p.c, n, r);
            // The angles are measured again from the end points, because an arc counts from the
            // object X axis of n while the piece's parameter counts from u.
            const double a0 = ocsAngle(p.at(p.t0) - p.c, n), a1 = ocsAngle(p.at(p.t1) - p.c, n);
            return new AcDbArc(p.c, n, r, a0, a1);
        }
        // Ellipse parameters are measured from the new major axis.
        const double s0 = p.isFullConic() ? 0.0 : p.t0 - shift;
        // A full conic takes the whole turn whatever its start. Otherwise both ends move by the
        // same shift: with shift = pi/2, a piece from pi/2 to pi becomes 0 to pi/2.
        const double s1 = p.isFullConic() ? AcGe::kTwoPi : p.t1 - shift;
        AcDbEllipse* e = new AcDbEllipse();
        // The minor axis must be normal x major: flip the normal when not.
        AcGeVector3d en = n;
        if (en.crossProduct(major).dotProduct(minor) < 0.0) en = -en;
        if (e->setWithParams(p.c, en, major, ratio, s0, s1) != Acad::eOk) {
            delete e;
            return nullptr;
        }
        return e;
    }
    if (path.pieces.empty()) return nullptr;
    // Several pieces: a lightweight polyline when they are all in one plane
    // with the given normal, else a spline through points along the path.
    const AcGeVector3d n = unitNormal(normal);
    bool planar = true;
    const double elev = wcsToOcs(path.pieces.front().c, n).z;
    for (const CurvePiece& p : path.pieces) {
        if (std::fabs(wcsToOcs(p.at(p.t0), n).z - elev) > 1e-9 ||
            std::fabs(wcsToOcs(p.at(p.t1), n).z - elev) > 1e-9)
            planar = false;
        // Ends in the plane are not enough for a conic: a half circle standing upright on the
        // plane has both ends in it, so its own plane must match too.
        if (p.kind == CurvePiece::kConic &&
            !p.u.crossProduct(p.v).normal().isParallelTo(n, AcGeTol(1e-9, 1e-9)))
            planar = false;
    }
    if (planar) {
        AcDbPolyline* pl = new AcDbPolyline();
        pl->setNormal(n);
        pl->setElevation(elev);
        unsigned i = 0;
        for (const CurvePiece& p : path.pieces) {
            const AcGePoint3d a = wcsToOcs(p.at(p.t0), n);
            double bulge = 0.0;
            if (p.kind == CurvePiece::kConic) {
                const double sweep = p.t1 - p.t0;
                const double sign = p.u.crossProduct(p.v).dotProduct(n) >= 0.0 ? 1.0 : -1.0;
                // The bulge of a circular arc is the tangent of a quarter of its sweep, positive
                // when it runs counterclockwise about n. A quarter circle gives tan(pi/8), about
                // 0.414, and a half circle gives 1.
                bulge = sign * std::tan(sweep / 4.0);
            }
            // Each piece adds just its start vertex and relies on the next piece starting where it
            // ends, so the pieces must be joined in order.
            pl->addVertexAt(i++, AcGePoint2d(a.x, a.y), bulge);
        }
        // In a closed path the last edge runs back to the first vertex, so adding the end point
        // would double that vertex.
        if (path.closed) {
            pl->setClosed(true);
        } else {
            const CurvePiece& last = path.pieces.back();
            const AcGePoint3d e = wcsToOcs(last.at(last.t1), n);
            pl->addVertexAt(i, AcGePoint2d(e.x, e.y), 0.0);
        }
        return pl;
    }
    AcGePoint3dArray fit;
    for (const CurvePiece& p : path.pieces) {
        // A segment gives its start and a conic eight points; the end of the path is added after
        // the loop. Equal neighbours are dropped, since they add nothing to the fit.
        const int steps = p.kind == CurvePiece::kSeg ? 1 : 8;
        for (int k = 0; k < steps; ++k) {
            const AcGePoint3d q = p.at(p.t0 + (p.t1 - p.t0) * k / steps);
            if (fit.isEmpty() || !fit.last().isEqualTo(q)) fit.append(q);
        }
    }
    const CurvePiece& last = path.pieces.back();
    const AcGePoint3d e = last.at(last.t1);
    if (fit.isEmpty() || !fit.last().isEqualTo(e)) fit.append(e);
    if (fit.length() < 2) return nullptr;
    return new AcDbSpline(fit, 4, 0.0);
}

bool pathToBulgeLoop(const CurvePath& path, const AcGeVector3d& n, std::vector<AcGePoint2d>& pts,
                     std::vector<double>& bulges, AcGePoint2d& end) {
    auto flat = [&](const AcGePoint3d& p) {
        const AcGePoint3d o = wcsToOcs(p, n);
        return AcGePoint2d(o.x, o.y);
    };
    if (path.pieces.empty()) return false;
    for (const CurvePiece& p : path.pieces) {
        if (p.kind == CurvePiece::kSeg) {
            // Such a segment refuses the whole path. Vertices of earlier pieces are already in pts
            // and bulges by then, so a caller that gets false must discard them.
            if (p.extStart || p.extEnd) return false;
            pts.push_back(flat(p.at(p.t0)));
            bulges.push_back(0.0);
            continue;
        }
        const AcGeVector3d uv = p.u.crossProduct(p.v);
        const double lu = p.u.length(), lv = p.v.length();
        // A bulge can describe just a circular arc lying parallel to the plane: half axes equal,
        // perpendicular, and in a plane with normal n. Other conics go on to the chords below.
        const bool circle = std::fabs(lu - lv) <= 1e-9 * lu &&
                            std::fabs(p.u.dotProduct(p.v)) <= 1e-9 * lu * lv &&
                            uv.normal().isParallelTo(n, AcGeTol(1e-9, 1e-9));
        const double sweep = p.t1 - p.t0;
        if (circle) {
            const double sign = uv.dotProduct(n) > 0.0 ? 1.0 : -1.0;
            // One bulge cannot hold a full turn, as tan(2pi/4) has no finite value. Each half has
            // tan(pi/4) = 1, which leaves just the sign.
            if (sweep >= AcGe::kTwoPi - 1e-12) {
                // A full circle: two half circles.
                pts.push_back(flat(p.at(p.t0)));
                bulges.push_back(sign);
                pts.push_back(flat(p.at(p.t0 + AcGe::kPi)));
                bulges.push_back(sign);
            } else {
                pts.push_back(flat(p.at(p.t0)));
                bulges.push_back(sign * std::tan(sweep / 4.0));
            }
            continue;
        }
        constexpr int kSteps = 32;
        for (int k = 0; k < kSteps; ++k) {
            // Chords start at equal parameter steps, so a full ellipse gets a vertex every pi/16.
            // The last chord ends at the next piece's start or at the end point returned
            // separately.
            pts.push_back(flat(p.at(p.t0 + sweep * k / kSteps)));
            bulges.push_back(0.0);
        }
    }
    const CurvePiece& last = path.pieces.back();
    end = flat(last.at(last.t1));
    return true;
}

Acad::ErrorStatus transformedCurveCopy(const AcDbCurve* curve, const AcGeMatrix3d& xform, AcDbEntity*& copy) {
    copy = nullptr;
    CurvePath path;
    if (!AcDbImpl::curvePath(curve, path)) return Acad::eInvalidInput;
    path.transformBy(xform);
    // The entity is rebuilt from moved pieces, so its type may differ from the source. On failure
    // copy stays null; on success the caller owns it.
    AcDbCurve* made = curveFromPath(path, unitNormal(xform * AcGeVector3d::kZAxis));
    if (made == nullptr) return Acad::eNotApplicable;
    made->setPropertiesFrom(curve);
    copy = made;
    return Acad::eOk;
}

double pathArea(const CurvePath& path) {
    if (path.pieces.empty()) return 0.0;
    // Twice the vector area of the pieces, closed by the chord from the end
    // back to the start.
    AcGeVector3d sum = path.doubleAreaVector();
    const CurvePiece& f = path.pieces.front();
    const CurvePiece& l = path.pieces.back();
    // For a closed path this term is zero. Open path (0,0), (4,0), (4,3): the pieces sum to 12 and
    // the chord adds 0, giving an area of 6. Loops turning opposite ways cancel each other.
    sum += l.at(l.t1).asVector().crossProduct(f.at(f.t0).asVector());
    return 0.5 * sum.length();
}

Acad::ErrorStatus extentsOf(const AcGePoint3d* points, int count, AcDbExtents& extents) {
    if (count <= 0) return Acad::eInvalidExtents;
    // Collected in a local box, so earlier contents of extents are not mixed in and a failure
    // leaves them alone.
    AcDbExtents e;
    for (int i = 0; i < count; ++i)
        e.addPoint(points[i]);
    extents = e;
    return Acad::eOk;
}

bool isOtherVersion(AcDbDwgFiler* filer, Adesk::UInt8 expected) {
    Adesk::UInt8 version = 0;
    filer->readUInt8(&version);
    // A failed read also gives false, so the caller still has to check the filer's status. The
    // byte is consumed either way.
    return filer->filerStatus() == Acad::eOk && version != expected;
}

Adesk::UInt8 normalThicknessFlags(const AcGeVector3d& normal, double thickness) {
    // Compared exactly, so even a tiny tilt is filed. Normal (0,0,-1) with thickness 2.5 gives 1 |
    // 2 = 3; a plain Z normal with no thickness gives 0 and files nothing more.
    const bool other = normal.x != 0.0 || normal.y != 0.0 || normal.z != 1.0;
    return static_cast<Adesk::UInt8>((other ? 1 : 0) | (thickness != 0.0 ? 2 : 0));
}

void writeNormalThickness(AcDbDwgFiler* filer, Adesk::UInt8 flags, const AcGeVector3d& normal,
                          double thickness) {
    if (flags & 1) filer->writeVector3d(normal);
    if (flags & 2) filer->writeDouble(thickness);
}

void readNormalThickness(AcDbDwgFiler* filer, Adesk::UInt8 flags, AcGeVector3d& normal, double& thickness) {
    // The defaults are set first, because a cleared flag means that the value was left out of the
    // file. The order of the reads must match writeNormalThickness.
    normal = AcGeVector3d::kZAxis;
    thickness = 0.0;
    if (flags & 1) filer->readVector3d(&normal);
    if (flags & 2) filer->readDouble(&thickness);
}

Acad::ErrorStatus pathExtents(const CurvePath& path, AcDbExtents& extents) {
    AcGePoint3d lo, hi;
    if (!path.extents(lo, hi)) return Acad::eInvalidExtents;
    extents.set(lo, hi);
    return Acad::eOk;
}

std::wstring recordName(AcDbObjectId id) {
    if (id.isNull()) return std::wstring();
    AcDbObject* obj = nullptr;
    if (acdbOpenObject(obj, id, AcDb::kForRead, false) != Acad::eOk || obj == nullptr) return std::wstring();
    std::wstring name;
    if (AcDbSymbolTableRecord* rec = AcDbSymbolTableRecord::cast(obj)) rec->getName(name);
    // Closed whether or not the object was a symbol table record; left open, it would stay locked
    // against writing.
    obj->close();
    return name;
}

std::wstring recordNameOr(AcDbObjectId id, const wchar_t* fallback) {
    std::wstring name = recordName(id);
    // A record that opens but has an empty name gets the fallback too. The fallback must not be
    // null.
    return name.empty() ? std::wstring(fallback) : name;
}

wchar_t* dupString(const std::wstring& s) {
    wchar_t* p = new wchar_t[s.size() + 1];
    // The extra character copies the terminating null.
    std::wmemcpy(p, s.c_str(), s.size() + 1);
    return p;
}

void copyProperties(const AcDbEntity* from, AcDbEntity* to) {
    if (from != nullptr && to != nullptr) to->setPropertiesFrom(from);
}

} // namespace cvdb

// The forwarders here pass the call to the entity's own builder and return its answer. They do not
// test for null; entityPath calls them after a successful cast.
bool AcDbImpl::curvePath(const AcDbCurve* curve, cvdb::CurvePath& path) {
    return curve->buildPath(path);
}
bool AcDbImpl::outline(const AcDbSolid* solid, cvdb::CurvePath& path) {
    return solid->buildOutline(path);
}
bool AcDbImpl::outline(const AcDbText* text, cvdb::CurvePath& path) {
    return text->buildOutline(path);
}
bool AcDbImpl::outline(const AcDbMText* text, cvdb::CurvePath& path) {
    return text->buildOutline(path);
}
bool AcDbImpl::outline(const AcDbHatch* hatch, cvdb::CurvePath& path) {
    return hatch->buildOutline(path);
}
bool AcDbImpl::outline(const AcDbRegion* region, cvdb::CurvePath& path) {
    return region->buildOutline(path);
}
bool AcDbImpl::faceEdges(const AcDbPolyFaceMesh* mesh, cvdb::CurvePath& path, bool hidden) {
    return mesh->buildFaceEdges(path, hidden);
}
