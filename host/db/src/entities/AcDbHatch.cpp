#include "db/AcDbHatch.h"

#include <cmath>

#include "EntityGeometry.h"
#include "RxClassRegistry.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbHatch, AcDbEntity, ACDB_MAKE_FN(AcDbHatch), L"HATCH")

namespace {
constexpr Adesk::UInt8 kVersion = 1;

struct Run {
    std::vector<AcGePoint2d> pts;
    std::vector<double> bulges;
    AcGePoint2d end;
};

double dist2d(const AcGePoint2d& a, const AcGePoint2d& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

bool pathToRun(const cvdb::CurvePath& path, const AcGeVector3d& n, Run& run) {
    return cvdb::pathToBulgeLoop(path, n, run.pts, run.bulges, run.end);
}

void reverseRun(Run& run) {
    Run r;
    r.pts.push_back(run.end);
    for (size_t i = run.pts.size(); i-- > 1;)
        r.pts.push_back(run.pts[i]);
    for (size_t i = run.bulges.size(); i-- > 0;)
        r.bulges.push_back(-run.bulges[i]);
    r.end = run.pts.front();
    run = r;
}
} // namespace

AcDbHatch::AcDbHatch() = default;
AcDbHatch::~AcDbHatch() = default;

double AcDbHatch::elevation() const {
    assertReadEnabled();
    return m_elevation;
}

Acad::ErrorStatus AcDbHatch::setElevation(double elevation) {
    assertWriteEnabled();
    m_elevation = elevation;
    return Acad::eOk;
}

AcGeVector3d AcDbHatch::normal() const {
    assertReadEnabled();
    return m_normal;
}

Acad::ErrorStatus AcDbHatch::setNormal(const AcGeVector3d& normal) {
    if (normal.isZeroLength()) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_normal = normal.normal();
    return Acad::eOk;
}

bool AcDbHatch::associative() const {
    assertReadEnabled();
    return m_associative;
}

Acad::ErrorStatus AcDbHatch::setAssociative(bool isAssociative) {
    assertWriteEnabled();
    m_associative = isAssociative;
    return Acad::eOk;
}

AcDbHatch::HatchStyle AcDbHatch::hatchStyle() const {
    assertReadEnabled();
    return static_cast<HatchStyle>(m_style);
}

Acad::ErrorStatus AcDbHatch::setHatchStyle(HatchStyle style) {
    if (style < kNormal || style > kIgnore) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_style = static_cast<Adesk::Int16>(style);
    return Acad::eOk;
}

AcDbHatch::HatchPatternType AcDbHatch::patternType() const {
    assertReadEnabled();
    return static_cast<HatchPatternType>(m_patternType);
}

ACHAR* AcDbHatch::patternName() const {
    assertReadEnabled();
    return cvdb::dupString(m_patternName);
}

const std::wstring& AcDbHatch::patternNameConst() const {
    assertReadEnabled();
    return m_patternName;
}

Acad::ErrorStatus AcDbHatch::setPattern(HatchPatternType type, const ACHAR* name) {
    if (type < kUserDefined || type > kCustomDefined || name == nullptr) return Acad::eInvalidInput;
    std::wstring n = name;
    if (!n.empty() && n[0] == L'_') n.erase(0, 1);
    if (n.empty() && type != kUserDefined) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_patternType = static_cast<Adesk::Int16>(type);
    m_patternName = n;
    return Acad::eOk;
}

double AcDbHatch::patternAngle() const {
    assertReadEnabled();
    return m_angle;
}

Acad::ErrorStatus AcDbHatch::setPatternAngle(double angle) {
    if (!std::isfinite(angle)) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_angle = cvdb::normAngle(angle);
    return Acad::eOk;
}

double AcDbHatch::patternScale() const {
    assertReadEnabled();
    return m_scale;
}

Acad::ErrorStatus AcDbHatch::setPatternScale(double scale) {
    if (!(scale > 0.0) || !std::isfinite(scale)) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_scale = scale;
    return Acad::eOk;
}

double AcDbHatch::patternSpace() const {
    assertReadEnabled();
    return m_space;
}

Acad::ErrorStatus AcDbHatch::setPatternSpace(double space) {
    if (!(space > 0.0) || !std::isfinite(space)) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_space = space;
    return Acad::eOk;
}

bool AcDbHatch::patternDouble() const {
    assertReadEnabled();
    return m_double;
}

Acad::ErrorStatus AcDbHatch::setPatternDouble(bool isDouble) {
    assertWriteEnabled();
    m_double = isDouble;
    return Acad::eOk;
}

bool AcDbHatch::isSolidFill() const {
    assertReadEnabled();
    return m_patternType == kPreDefined && m_patternName == L"SOLID";
}

int AcDbHatch::numLoops() const {
    assertReadEnabled();
    return static_cast<int>(m_loops.size());
}

Adesk::Int32 AcDbHatch::loopTypeAt(int loopIndex) const {
    assertReadEnabled();
    if (loopIndex < 0 || loopIndex >= static_cast<int>(m_loops.size())) return 0;
    return m_loops[loopIndex].type;
}

Acad::ErrorStatus AcDbHatch::appendLoop(Adesk::Int32 loopType, const AcDbObjectIdArray& dbObjIds) {
    if (dbObjIds.isEmpty()) return Acad::eInvalidInput;
    Loop loop;
    loop.type = loopType;
    bool have = false;
    AcGePoint2d endPt;
    for (const AcDbObjectId& id : dbObjIds) {
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return Acad::eInvalidInput;
        cvdb::CurvePath path;
        const bool ok = cvdb::entityPath(ent, path);
        ent->close();
        Run run;
        if (!ok || !pathToRun(path, m_normal, run)) return Acad::eInvalidInput;
        if (have && dist2d(run.end, endPt) < dist2d(run.pts.front(), endPt)) reverseRun(run);
        loop.pts.insert(loop.pts.end(), run.pts.begin(), run.pts.end());
        loop.bulges.insert(loop.bulges.end(), run.bulges.begin(), run.bulges.end());
        endPt = run.end;
        have = true;
    }
    const double tol = std::max(AcGeContext::gTol.equalPoint(), 1e-9) * 10.0;
    loop.closed = dist2d(endPt, loop.pts.front()) <= tol;
    if (!loop.closed) {
        // Keep the open end so that the loop can be seen and rejected later.
        loop.pts.push_back(endPt);
        loop.bulges.push_back(0.0);
    }
    loop.ids = dbObjIds;
    assertWriteEnabled();
    m_loops.push_back(loop);
    m_evaluated = false;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::appendLoop(Adesk::Int32 loopType, const AcGePoint2dArray& vertices,
                                        const AcGeDoubleArray& bulges) {
    if (vertices.length() < 2 || (!bulges.isEmpty() && bulges.length() != vertices.length()))
        return Acad::eInvalidInput;
    Loop loop;
    loop.type = loopType | kPolyline;
    for (int i = 0; i < vertices.length(); ++i) {
        loop.pts.push_back(vertices[i]);
        loop.bulges.push_back(bulges.isEmpty() ? 0.0 : bulges[i]);
    }
    if (loop.pts.size() > 2 && dist2d(loop.pts.front(), loop.pts.back()) <= 1e-12) {
        loop.pts.pop_back();
        loop.bulges.pop_back();
    }
    assertWriteEnabled();
    m_loops.push_back(loop);
    m_evaluated = false;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::getLoopAt(int loopIndex, Adesk::Int32& loopType, AcGePoint2dArray& vertices,
                                       AcGeDoubleArray& bulges) const {
    assertReadEnabled();
    if (loopIndex < 0 || loopIndex >= static_cast<int>(m_loops.size())) return Acad::eInvalidIndex;
    const Loop& l = m_loops[loopIndex];
    loopType = l.type;
    vertices.removeAll();
    bulges.removeAll();
    for (size_t i = 0; i < l.pts.size(); ++i) {
        vertices.append(l.pts[i]);
        bulges.append(l.bulges[i]);
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::removeLoopAt(int loopIndex) {
    if (loopIndex < 0 || loopIndex >= static_cast<int>(m_loops.size())) return Acad::eInvalidIndex;
    assertWriteEnabled();
    m_loops.erase(m_loops.begin() + loopIndex);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::getAssocObjIds(AcDbObjectIdArray& dbObjIds) const {
    assertReadEnabled();
    for (const Loop& l : m_loops)
        for (const AcDbObjectId& id : l.ids)
            dbObjIds.append(id);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::getAssocObjIdsAt(int loopIndex, AcDbObjectIdArray& dbObjIds) const {
    assertReadEnabled();
    if (loopIndex < 0 || loopIndex >= static_cast<int>(m_loops.size())) return Acad::eInvalidIndex;
    for (const AcDbObjectId& id : m_loops[loopIndex].ids)
        dbObjIds.append(id);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::removeAssocObjIds() {
    assertWriteEnabled();
    for (Loop& l : m_loops)
        l.ids.removeAll();
    return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::evaluateHatch(bool) {
    assertWriteEnabled();
    if (m_loops.empty()) return Acad::eInvalidInput;
    for (const Loop& l : m_loops)
        if (!l.closed || l.pts.size() < 2) return Acad::eInvalidInput;
    m_evaluated = true;
    return Acad::eOk;
}

bool AcDbHatch::loopPath(const Loop& loop, cvdb::CurvePath& path) const {
    const size_t n = loop.pts.size();
    if (n < 2) return false;
    const size_t segs = loop.closed ? n : n - 1;
    for (size_t i = 0; i < segs; ++i) {
        const AcGePoint2d& a = loop.pts[i];
        const AcGePoint2d& b = loop.pts[(i + 1) % n];
        const AcGePoint3d pa = cvdb::ocsToWcs(AcGePoint3d(a.x, a.y, m_elevation), m_normal);
        const AcGePoint3d pb = cvdb::ocsToWcs(AcGePoint3d(b.x, b.y, m_elevation), m_normal);
        path.add(cvdb::bulgePiece(pa, pb, loop.bulges[i], m_normal, static_cast<double>(i),
                                  static_cast<double>(i + 1)));
    }
    return true;
}

bool AcDbHatch::buildOutline(cvdb::CurvePath& path) const {
    assertReadEnabled();
    bool any = false;
    for (const Loop& l : m_loops)
        any = loopPath(l, path) || any;
    return any;
}

Acad::ErrorStatus AcDbHatch::getArea(double& area) const {
    assertReadEnabled();
    double a = 0.0;
    for (size_t i = 0; i < m_loops.size(); ++i) {
        cvdb::CurvePath p;
        if (!loopPath(m_loops[i], p)) continue;
        const double la = cvdb::pathArea(p);
        a += (i == 0) ? la : -la;
    }
    area = std::max(a, 0.0);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::transformBy(const AcGeMatrix3d& xform) {
    if (!cvdb::isUniform(xform)) return cvdb::kErrNonUniform;
    assertWriteEnabled();
    const double s = cvdb::uniformScale(xform);
    const AcGeVector3d n = cvdb::unitNormal(xform * m_normal);
    const AcGeVector3d patX = xform * cvdb::ocsDirection(m_angle, m_normal);
    double elev = cvdb::transformOcsPoint(xform, AcGePoint2d(0, 0), m_elevation, m_normal, n).z;
    for (Loop& l : m_loops)
        cvdb::transformBulgeLoop(xform, m_normal, m_elevation, n, l.pts, l.bulges, elev);
    m_normal = n;
    m_elevation = elev;
    m_angle = cvdb::ocsAngle(patX, n);
    if (!isSolidFill()) {
        m_scale *= s;
        m_space *= s;
    }
    xDataTransformBy(xform);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::getGeomExtents(AcDbExtents& extents) const {
    cvdb::CurvePath path;
    if (!buildOutline(path)) return Acad::eInvalidExtents;
    return cvdb::pathExtents(path, extents);
}

Acad::ErrorStatus AcDbHatch::intersectWith(const AcDbEntity* entity, AcDb::Intersect intType,
                                           AcGePoint3dArray& points, Adesk::GsMarker, Adesk::GsMarker) const {
    return cvdb::intersectEntities(this, entity, intType, nullptr, points);
}

Acad::ErrorStatus AcDbHatch::intersectWith(const AcDbEntity* entity, AcDb::Intersect intType,
                                           const AcGePlane& projPlane, AcGePoint3dArray& points,
                                           Adesk::GsMarker, Adesk::GsMarker) const {
    return cvdb::intersectEntities(this, entity, intType, &projPlane, points);
}

Acad::ErrorStatus AcDbHatch::getStretchPoints(AcGePoint3dArray& stretchPoints) const {
    assertReadEnabled();
    for (const Loop& l : m_loops)
        for (const AcGePoint2d& p : l.pts)
            stretchPoints.append(cvdb::ocsToWcs(AcGePoint3d(p.x, p.y, m_elevation), m_normal));
    return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    assertWriteEnabled();
    const AcGeVector3d o = cvdb::wcsToOcs(offset, m_normal);
    for (int idx : indices) {
        int i = idx;
        for (Loop& l : m_loops) {
            if (i >= 0 && i < static_cast<int>(l.pts.size())) {
                l.pts[i].x += o.x;
                l.pts[i].y += o.y;
                break;
            }
            i -= static_cast<int>(l.pts.size());
        }
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::getGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray&, AcDbIntArray&) const {
    return getStretchPoints(gripPoints);
}

Acad::ErrorStatus AcDbHatch::moveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    return moveStretchPointsAt(indices, offset);
}

Acad::ErrorStatus AcDbHatch::dwgOutFields(AcDbDwgFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(kVersion);
    filer->writeVector3d(m_normal);
    filer->writeDouble(m_elevation);
    filer->writeString(m_patternName);
    filer->writeInt16(m_patternType);
    filer->writeInt16(m_style);
    filer->writeDouble(m_angle);
    filer->writeDouble(m_scale);
    filer->writeDouble(m_space);
    filer->writeBool(m_associative);
    filer->writeBool(m_double);
    filer->writeBool(m_evaluated);
    filer->writeUInt32(static_cast<Adesk::UInt32>(m_loops.size()));
    for (const Loop& l : m_loops) {
        filer->writeInt32(l.type);
        filer->writeBool(l.closed);
        filer->writeUInt32(static_cast<Adesk::UInt32>(l.pts.size()));
        for (size_t i = 0; i < l.pts.size(); ++i) {
            filer->writePoint2d(l.pts[i]);
            filer->writeDouble(l.bulges[i]);
        }
        filer->writeUInt32(static_cast<Adesk::UInt32>(l.ids.length()));
        for (const AcDbObjectId& id : l.ids)
            filer->writeSoftPointerId(id);
    }
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbHatch::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if (cvdb::isOtherVersion(filer, kVersion)) return Acad::eInvalidDwgVersion;
    filer->readVector3d(&m_normal);
    filer->readDouble(&m_elevation);
    filer->readString(m_patternName);
    filer->readInt16(&m_patternType);
    filer->readInt16(&m_style);
    filer->readDouble(&m_angle);
    filer->readDouble(&m_scale);
    filer->readDouble(&m_space);
    filer->readBool(&m_associative);
    filer->readBool(&m_double);
    filer->readBool(&m_evaluated);
    Adesk::UInt32 count = 0;
    filer->readUInt32(&count);
    if (filer->filerStatus() != Acad::eOk) return filer->filerStatus();
    // A loop takes at least 13 bytes, a vertex 24: counts beyond the bytes
    // left are damage, not allocations to make.
    if (count > filer->bytesLeft() / 13) return Acad::eFilerError;
    m_loops.assign(count, Loop());
    for (Loop& l : m_loops) {
        filer->readInt32(&l.type);
        filer->readBool(&l.closed);
        Adesk::UInt32 n = 0;
        filer->readUInt32(&n);
        if (filer->filerStatus() != Acad::eOk) return filer->filerStatus();
        if (n > filer->bytesLeft() / 24) return Acad::eFilerError;
        l.pts.resize(n);
        l.bulges.resize(n);
        for (Adesk::UInt32 i = 0; i < n; ++i) {
            filer->readPoint2d(&l.pts[i]);
            filer->readDouble(&l.bulges[i]);
        }
        Adesk::UInt32 ni = 0;
        filer->readUInt32(&ni);
        if (filer->filerStatus() != Acad::eOk) return filer->filerStatus();
        if (ni > filer->bytesLeft()) return Acad::eFilerError;
        for (Adesk::UInt32 i = 0; i < ni; ++i) {
            AcDbObjectId id;
            // An id that no longer resolves is dropped (the filer stays good).
            if (filer->readSoftPointerId(&id) == Acad::eOk && !id.isNull()) l.ids.append(id);
            if (filer->filerStatus() != Acad::eOk) return filer->filerStatus();
        }
    }
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbHatch::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeString(AcDb::kDxfSubclass, L"AcDbHatch");
    filer->writePoint3d(10, AcGePoint3d(0.0, 0.0, m_elevation));
    filer->writeVector3d(210, m_normal);
    filer->writeString(2, m_patternName);
    filer->writeInt16(70, isSolidFill() ? 1 : 0);
    filer->writeInt16(71, m_associative ? 1 : 0);
    filer->writeInt32(91, static_cast<Adesk::Int32>(m_loops.size()));
    for (const Loop& l : m_loops) {
        bool hasBulge = false;
        for (double b : l.bulges)
            hasBulge = hasBulge || b != 0.0;
        filer->writeInt32(92, (l.type & ~kNotClosed) | kPolyline);
        filer->writeInt16(72, hasBulge ? 1 : 0);
        filer->writeInt16(73, l.closed ? 1 : 0);
        filer->writeInt32(93, static_cast<Adesk::Int32>(l.pts.size()));
        for (size_t i = 0; i < l.pts.size(); ++i) {
            filer->writePoint2d(10, l.pts[i]);
            if (hasBulge) filer->writeDouble(42, l.bulges[i]);
        }
        filer->writeInt32(97, static_cast<Adesk::Int32>(l.ids.length()));
        for (const AcDbObjectId& id : l.ids)
            filer->writeObjectId(330, id);
    }
    filer->writeInt16(75, m_style);
    filer->writeInt16(76, m_patternType);
    if (!isSolidFill()) {
        filer->writeDouble(52, cvdb::toDegrees(m_angle));
        filer->writeDouble(41, m_scale);
        filer->writeInt16(77, m_double ? 1 : 0);
        filer->writeInt16(78, 0);
    }
    filer->writeInt32(98, 0);
    return filer->filerStatus();
}
