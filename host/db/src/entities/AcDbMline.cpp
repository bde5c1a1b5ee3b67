/*
 * Implements a multiline: one vertex path from which a parallel line is derived for each element
 * of a style. The parallel geometry is not stored. elements() turns the style, justification and
 * scale into offsets, elementChain() runs the path at one such offset, and explode() turns the
 * chains into separate AcDbLine objects. Extents come from the exploded lines, so a change to
 * explode() shows there as well. DXF output takes its offsets from elements() too but works out
 * the corner miters itself.
 */
#include "db/AcDbMline.h"

#include <cmath>

#include "EntityGeometry.h"
#include "PolylineOffset.h"
#include "RxClassRegistry.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"
#include "db/AcDbExtents.h"
#include "db/AcDbLine.h"
#include "db/AcDbMlineStyle.h"
#include "db/AcDbSymbolTable.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbMline, AcDbEntity, ACDB_MAKE_FN(AcDbMline), L"MLINE")

namespace {
constexpr Adesk::UInt8 kMlineVersion = 1;
}

AcDbMline::AcDbMline() = default;
AcDbMline::~AcDbMline() = default;

AcDbObjectId AcDbMline::style() const {
    assertReadEnabled();
    return m_style;
}

// A null id is accepted; styleToUse then looks up the drawing's "Standard" style when one is
// needed.
Acad::ErrorStatus AcDbMline::setStyle(const AcDbObjectId& style) {
    assertWriteEnabled();
    m_style = style;
    return Acad::eOk;
}

AcGeVector3d AcDbMline::normal() const {
    assertReadEnabled();
    return m_normal;
}

Acad::ErrorStatus AcDbMline::setNormal(const AcGeVector3d& normal) {
    if (normal.isZeroLength()) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_normal = normal.normal();
    return Acad::eOk;
}

double AcDbMline::scale() const {
    assertReadEnabled();
    return m_scale;
}

Acad::ErrorStatus AcDbMline::setScale(double scale) {
    // Zero and negative scales pass. A negative one mirrors the elements to the other side of the
    // path, because elements() multiplies each offset by it.
    if (!std::isfinite(scale)) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_scale = scale;
    return Acad::eOk;
}

Mline::MlineJustification AcDbMline::justification() const {
    assertReadEnabled();
    return static_cast<Mline::MlineJustification>(m_just);
}

Acad::ErrorStatus AcDbMline::setJustification(Mline::MlineJustification justification) {
    if (justification < Mline::kTop || justification > Mline::kBottom) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_just = static_cast<Adesk::Int16>(justification);
    return Acad::eOk;
}

bool AcDbMline::closedMline() const {
    assertReadEnabled();
    return m_closed;
}

Acad::ErrorStatus AcDbMline::setClosedMline(bool closed) {
    assertWriteEnabled();
    // Only the flag changes: the first vertex is not repeated in m_verts, and the closing segment
    // is derived when the geometry is built.
    m_closed = closed;
    return Acad::eOk;
}

bool AcDbMline::supressStartCaps() const {
    assertReadEnabled();
    return m_suppressStart;
}

Acad::ErrorStatus AcDbMline::setSupressStartCaps(bool suppress) {
    assertWriteEnabled();
    m_suppressStart = suppress;
    return Acad::eOk;
}

bool AcDbMline::supressEndCaps() const {
    assertReadEnabled();
    return m_suppressEnd;
}

Acad::ErrorStatus AcDbMline::setSupressEndCaps(bool suppress) {
    assertWriteEnabled();
    m_suppressEnd = suppress;
    return Acad::eOk;
}

// The first point appended only starts the path. An open multiline of n vertices has n - 1
// segments, a closed one n.
Acad::ErrorStatus AcDbMline::appendSeg(const AcGePoint3d& point) {
    assertWriteEnabled();
    m_verts.push_back(point);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbMline::removeLastSeg(AcGePoint3d& lastPoint) {
    // back() and pop_back() are undefined on an empty vector, so this test has to come first.
    if (m_verts.empty()) return Acad::eInvalidIndex;
    assertWriteEnabled();
    lastPoint = m_verts.back();
    m_verts.pop_back();
    return Acad::eOk;
}

int AcDbMline::numVertices() const {
    assertReadEnabled();
    return static_cast<int>(m_verts.size());
}

AcGePoint3d AcDbMline::vertexAt(int index) const {
    assertReadEnabled();
    // A bad index yields the origin, which looks like a real vertex there; callers should check
    // against numVertices().
    if (index < 0 || index >= static_cast<int>(m_verts.size())) return AcGePoint3d::kOrigin;
    return m_verts[index];
}

Acad::ErrorStatus AcDbMline::moveVertexAt(int index, const AcGePoint3d& point) {
    if (index < 0 || index >= static_cast<int>(m_verts.size())) return Acad::eInvalidIndex;
    assertWriteEnabled();
    m_verts[index] = point;
    return Acad::eOk;
}

AcDbObjectId AcDbMline::styleToUse() const {
    // A multiline outside a database has no dictionary to search, so its null id is returned as it
    // is. Callers test the result for null.
    if (!m_style.isNull() || !database()) return m_style;
    // Without a style of its own the multiline uses the drawing's "Standard".
    AcDbObjectId style;
    AcDbDictionary* styles = nullptr;
    if (database()->getMLStyleDictionary(styles) == Acad::eOk) {
        styles->getAt(L"Standard", style);
        // The dictionary was handed over open and must be closed again, whatever the lookup found.
        styles->close();
    }
    return style;
}

std::vector<AcDbMline::Element> AcDbMline::elements() const {
    std::vector<Element> out;
    AcDbMlineStyle* style = nullptr;
    const AcDbObjectId styleId = styleToUse();
    if (!styleId.isNull() && acdbOpenObject(style, styleId, AcDb::kForRead) == Acad::eOk) {
        for (int i = 0; i < style->numElements(); ++i) {
            Element e;
            style->getElementAt(i, e.offset, e.color, e.linetype);
            out.push_back(e);
        }
        style->close();
    }
    // Covers a style that cannot be opened as well as one with no elements. It also guarantees
    // that the list is not empty, which the front() and back() calls below rely on.
    if (out.empty()) {
        AcCmColor byLayer;
        byLayer.setByLayer();
        out = {{0.5, byLayer, AcDbObjectId()}, {-0.5, byLayer, AcDbObjectId()}};
    }
    // Top justification puts the uppermost element on the vertices, bottom
    // the lowest.
    double shift = 0.0;
    // The shift is in style units and is applied before scaling. Offsets 0.5 and -0.5 at scale 20
    // become 0 and -20 for top, 20 and 0 for bottom, and 10 and -10 otherwise. This takes the
    // style's elements to be ordered from the uppermost down.
    if (m_just == Mline::kTop)
        shift = -out.front().offset;
    else if (m_just == Mline::kBottom)
        shift = -out.back().offset;
    for (Element& e : out)
        e.offset = (e.offset + shift) * m_scale;
    return out;
}

bool AcDbMline::elementChain(double offset, std::vector<AcGePoint3d>& pts) const {
    pts.clear();
    if (m_verts.size() < 2) return false;
    std::vector<cvdb::OffsetVertex> in, out;
    double elev = 0.0;
    for (const AcGePoint3d& p : m_verts) {
        // The offset works in two dimensions, so vertices are moved into the plane of the normal.
        // The height of the last vertex is used for the whole chain, which presumes that the
        // vertices share one plane.
        const AcGePoint3d o = cvdb::wcsToOcs(p, m_normal);
        in.push_back({o.x, o.y, 0.0});
        elev = o.z;
    }
    // The polyline offset goes to the right: an element on the left is a
    // negative offset.
    if (!cvdb::offsetPolyline(in, m_closed, -offset, out)) return false;
    for (const cvdb::OffsetVertex& v : out)
        pts.push_back(cvdb::ocsToWcs(AcGePoint3d(v.x, v.y, elev), m_normal));
    // Repeating the first point lets explode() treat closed and open chains alike: three vertices
    // give four points and therefore three segments.
    if (m_closed && !pts.empty()) pts.push_back(pts.front());
    return pts.size() >= 2;
}

Acad::ErrorStatus AcDbMline::explode(AcDbVoidPtrArray& entitySet) const {
    assertReadEnabled();
    const std::vector<Element> elems = elements();
    std::vector<std::vector<AcGePoint3d>> chains(elems.size());
    // The chains are built before the first line is created, so a failure returns with entitySet
    // untouched and nothing to release.
    for (size_t i = 0; i < elems.size(); ++i)
        if (!elementChain(elems[i].offset, chains[i])) return Acad::eInvalidInput;
    // Makes one line and appends it as a raw pointer for the caller to take over. Coincident
    // points are skipped, so no zero-length lines appear. A null element means an end line, which
    // keeps the multiline's own colour and linetype.
    auto add = [&](const AcGePoint3d& p, const AcGePoint3d& q, const Element* e) {
        if (p.isEqualTo(q)) return;
        AcDbLine* l = new AcDbLine(p, q);
        l->setNormal(m_normal);
        // Must come before the element's colour and linetype, or it would overwrite them. An
        // element set to ByLayer keeps what is copied here.
        l->setPropertiesFrom(this);
        if (e && !e->color.isByLayer()) l->setColor(e->color);
        if (e && !e->linetype.isNull() && database() && e->linetype != database()->byLayerLinetype())
            l->setLinetype(e->linetype);
        entitySet.append(l);
    };
    for (size_t i = 0; i < chains.size(); ++i)
        for (size_t k = 0; k + 1 < chains[i].size(); ++k)
            add(chains[i][k], chains[i][k + 1], &elems[i]);
    // The end lines join the first and last elements straight across. A closed multiline has no
    // ends, and a single element has nothing to join.
    if (!m_closed && chains.size() > 1) {
        const std::vector<AcGePoint3d>&first = chains.front(), &last = chains.back();
        if (!m_suppressStart) add(first.front(), last.front(), nullptr);
        if (!m_suppressEnd) add(first.back(), last.back(), nullptr);
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcDbMline::transformBy(const AcGeMatrix3d& xform) {
    assertWriteEnabled();
    for (AcGePoint3d& p : m_verts)
        p = xform * p;
    const AcGeVector3d n = xform * m_normal;
    // If the matrix flattens the normal to zero, the old one stays, since a zero vector cannot be
    // normalized.
    if (!n.isZeroLength()) m_normal = n.normal();
    // Element offsets are multiplied by m_scale, so this makes the spacing grow along with the
    // vertices: doubling turns scale 20 into 40.
    m_scale *= cvdb::uniformScale(xform);
    xDataTransformBy(xform);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbMline::getGeomExtents(AcDbExtents& extents) const {
    AcDbVoidPtrArray parts;
    // Fewer than two vertices make explode() fail, and that is reported as invalid extents.
    if (explode(parts) != Acad::eOk) return Acad::eInvalidExtents;
    return cvdb::partsExtents(parts, extents);
}

Acad::ErrorStatus AcDbMline::intersectWith(const AcDbEntity* entity, AcDb::Intersect intType,
                                           AcGePoint3dArray& points, Adesk::GsMarker, Adesk::GsMarker) const {
    return cvdb::intersectEntities(this, entity, intType, nullptr, points);
}

Acad::ErrorStatus AcDbMline::intersectWith(const AcDbEntity* entity, AcDb::Intersect intType,
                                           const AcGePlane& projPlane, AcGePoint3dArray& points,
                                           Adesk::GsMarker, Adesk::GsMarker) const {
    return cvdb::intersectEntities(this, entity, intType, &projPlane, points);
}

Acad::ErrorStatus AcDbMline::getStretchPoints(AcGePoint3dArray& stretchPoints) const {
    assertReadEnabled();
    for (const AcGePoint3d& p : m_verts)
        stretchPoints.append(p);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbMline::moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    assertWriteEnabled();
    for (int i : indices)
        if (i >= 0 && static_cast<size_t>(i) < m_verts.size()) m_verts[i] += offset;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbMline::getGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray&, AcDbIntArray&) const {
    return getStretchPoints(gripPoints);
}

Acad::ErrorStatus AcDbMline::moveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    return moveStretchPointsAt(indices, offset);
}

Acad::ErrorStatus AcDbMline::dwgOutFields(AcDbDwgFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(kMlineVersion);
    filer->writeHardPointerId(m_style);
    filer->writeVector3d(m_normal);
    filer->writeDouble(m_scale);
    filer->writeInt16(m_just);
    filer->writeBool(m_closed);
    filer->writeBool(m_suppressStart);
    filer->writeBool(m_suppressEnd);
    // The count goes ahead of the points because the reader sizes its vector from it.
    filer->writeUInt32(static_cast<Adesk::UInt32>(m_verts.size()));
    for (const AcGePoint3d& p : m_verts)
        filer->writePoint3d(p);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbMline::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if (cvdb::isOtherVersion(filer, kMlineVersion)) return Acad::eInvalidDwgVersion;
    filer->readHardPointerId(&m_style);
    filer->readVector3d(&m_normal);
    filer->readDouble(&m_scale);
    filer->readInt16(&m_just);
    filer->readBool(&m_closed);
    filer->readBool(&m_suppressStart);
    filer->readBool(&m_suppressEnd);
    Adesk::UInt32 count = 0;
    filer->readUInt32(&count);
    // The count means nothing if a read has failed, so the status is checked before it is used.
    if (filer->filerStatus() != Acad::eOk) return filer->filerStatus();
    // A point takes three 8-byte doubles. With 100 bytes left, at most 100 / 24 = 4 points can
    // follow, so a larger count is refused before resize() allocates memory for it. Dividing
    // avoids the overflow that count * 24 could cause.
    if (count > filer->bytesLeft() / 24) return Acad::eFilerError;
    m_verts.resize(count);
    for (AcGePoint3d& p : m_verts)
        filer->readPoint3d(&p);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbMline::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeString(AcDb::kDxfSubclass, L"AcDbMline");
    const AcDbObjectId style = styleToUse();
    // This name remains if the style cannot be opened, so group 2 still has a value.
    std::wstring styleName = L"Standard";
    AcDbMlineStyle* styleObj = nullptr;
    if (!style.isNull() && acdbOpenObject(styleObj, style, AcDb::kForRead) == Acad::eOk) {
        styleName = styleObj->name();
        styleObj->close();
    }
    const std::vector<Element> elems = elements();
    filer->writeString(2, styleName);
    filer->writeObjectId(340, style);
    filer->writeDouble(40, m_scale);
    filer->writeInt16(70, m_just);
    // The bits add up: a closed multiline with vertices and suppressed start caps gives 1 + 2 + 4
    // = 7.
    int flags = m_verts.empty() ? 0 : 1;
    if (m_closed) flags |= 2;
    if (m_suppressStart) flags |= 4;
    if (m_suppressEnd) flags |= 8;
    filer->writeInt16(71, static_cast<Adesk::Int16>(flags));
    filer->writeInt16(72, static_cast<Adesk::Int16>(m_verts.size()));
    filer->writeInt16(73, static_cast<Adesk::Int16>(elems.size()));
    filer->writePoint3d(10, m_verts.empty() ? AcGePoint3d::kOrigin : m_verts.front());
    filer->writeVector3d(210, m_normal);
    const size_t n = m_verts.size();
    for (size_t i = 0; i < n; ++i) {
        // Segment direction and the miter (bisector of the corner, to the left).
        AcGeVector3d dir = (i + 1 < n)
                               ? m_verts[i + 1] - m_verts[i]
                               : (m_closed ? m_verts[0] - m_verts[i] : m_verts[i] - m_verts[i ? i - 1 : 0]);
        // Coincident neighbours have no direction, and neither does a lone vertex, which was
        // subtracted from itself. The x axis of the entity's plane is used instead.
        dir = dir.isZeroLength() ? cvdb::ocsDirection(0.0, m_normal) : dir.normal();
        // The first vertex of an open path has no incoming segment, so dir is used for both and
        // the miter is square to the path. At the last open vertex both are the final segment,
        // with the same result.
        AcGeVector3d prev =
            (i > 0) ? m_verts[i] - m_verts[i - 1] : (m_closed ? m_verts[i] - m_verts[n - 1] : dir);
        prev = prev.isZeroLength() ? dir : prev.normal();
        AcGeVector3d miter = m_normal.crossProduct(dir + prev);
        // When the path doubles back on itself, dir and prev cancel out; the perpendicular of the
        // outgoing segment is used then.
        if (miter.isZeroLength()) miter = m_normal.crossProduct(dir);
        miter = miter.normal();
        // This is the cosine of the angle between miter and segment perpendicular. For a
        // right-angle turn it is about 0.707, so an element at offset 10 lies 10 / 0.707 = 14.14
        // along the miter.
        const double across = miter.dotProduct(m_normal.crossProduct(dir));
        filer->writePoint3d(11, m_verts[i]);
        filer->writeVector3d(12, dir);
        filer->writeVector3d(13, miter);
        for (const Element& e : elems) {
            const double o = e.offset;
            // Group 74 announces how many 41 values follow, so the 2 must match the two writes
            // below; group 75 announces none.
            filer->writeInt16(74, 2);
            // The distance along the miter grows without limit as across nears zero, so the plain
            // offset is written there.
            filer->writeDouble(41, std::fabs(across) > 1e-12 ? o / across : o);
            filer->writeDouble(41, 0.0);
            filer->writeInt16(75, 0);
        }
    }
    return filer->filerStatus();
}
