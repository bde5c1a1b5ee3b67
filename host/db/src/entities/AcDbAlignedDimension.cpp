#include "db/AcDbAlignedDimension.h"

#include <cmath>

#include "DimensionParts.h"
#include "EntityGeometry.h"
#include "RxClassRegistry.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"
#include "win/TextFont.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbAlignedDimension, AcDbDimension, ACDB_MAKE_FN(AcDbAlignedDimension),
                            L"DIMENSION")

AcDbAlignedDimension::AcDbAlignedDimension() = default;
AcDbAlignedDimension::AcDbAlignedDimension(const AcGePoint3d& xLine1Point, const AcGePoint3d& xLine2Point,
                                           const AcGePoint3d& dimLinePoint, const ACHAR* dimText,
                                           AcDbObjectId dimStyle)
    : m_x1(xLine1Point), m_x2(xLine2Point), m_dimLine(dimLinePoint) {
    setDimensionText(dimText);
    setDimensionStyle(dimStyle);
}
AcDbAlignedDimension::~AcDbAlignedDimension() = default;

AcGePoint3d AcDbAlignedDimension::xLine1Point() const {
    assertReadEnabled();
    return m_x1;
}
Acad::ErrorStatus AcDbAlignedDimension::setXLine1Point(const AcGePoint3d& point) {
    assertWriteEnabled();
    m_x1 = point;
    changed();
    return Acad::eOk;
}
AcGePoint3d AcDbAlignedDimension::xLine2Point() const {
    assertReadEnabled();
    return m_x2;
}
Acad::ErrorStatus AcDbAlignedDimension::setXLine2Point(const AcGePoint3d& point) {
    assertWriteEnabled();
    m_x2 = point;
    changed();
    return Acad::eOk;
}
AcGePoint3d AcDbAlignedDimension::dimLinePoint() const {
    assertReadEnabled();
    return m_dimLine;
}
Acad::ErrorStatus AcDbAlignedDimension::setDimLinePoint(const AcGePoint3d& point) {
    assertWriteEnabled();
    m_dimLine = point;
    changed();
    return Acad::eOk;
}
double AcDbAlignedDimension::oblique() const {
    assertReadEnabled();
    return m_oblique;
}
Acad::ErrorStatus AcDbAlignedDimension::setOblique(double angle) {
    assertWriteEnabled();
    m_oblique = angle;
    changed();
    return Acad::eOk;
}

AcGeVector3d AcDbAlignedDimension::lineDirection() const {
    const AcGeVector3d n = normal();
    const AcGeVector3d d = (m_x2 - m_x1) - n * (m_x2 - m_x1).dotProduct(n);
    // Points that are one give no direction: the dimension lies along its
    // horizontal direction (the X axis of the UCS it was made in), so that it
    // looks alike whichever UCS was current, not along its plane's arbitrary
    // axis.
    return d.isZeroLength() ? cvdb::ocsDirection(-horizontalRotation(), n) : d.normal();
}

Acad::ErrorStatus AcDbAlignedDimension::measurement(double& value) const {
    assertReadEnabled();
    value = std::fabs((m_x2 - m_x1).dotProduct(lineDirection()));
    return Acad::eOk;
}

namespace cvdb {

void linearGeometry(const AcDbDimension& dim, const TextBlock& text, double scale, const AcGePoint3d& x1,
                    const AcGePoint3d& x2, const AcGePoint3d& dimLine, const AcGeVector3d& u,
                    AcGePoint3d& textPos, double& textAngle,
                    const std::function<void(const AcGePoint3d&, const AcGePoint3d&)>& line,
                    const std::function<void(const AcGePoint3d&, const AcGeVector3d&)>& arrow) {
    const AcGeVector3d n = dim.normal();
    const double exo = dim.dimexo() * scale, exe = dim.dimexe() * scale, txt = dim.dimtxt() * scale,
                 gap = dim.dimgap() * scale;
    const AcGePoint3d base = onPlane(dimLine, x1, n);
    const AcGePoint3d p1 = base + u * (x1 - base).dotProduct(u);
    const AcGePoint3d p2 = base + u * (x2 - base).dotProduct(u);
    // Spans this short are none: the picture is that of the exact points.
    const double tol = negligibleLength(dim, scale);
    auto extLine = [&](const AcGePoint3d& from, const AcGePoint3d& to) {
        const AcGeVector3d e = to - from;
        if (e.length() <= tol) return;
        const AcGeVector3d d = e.normal();
        line(from + d * exo, to + d * exe);
    };
    if (!dim.dimse1()) extLine(x1, p1);
    if (!dim.dimse2()) extLine(x2, p2);
    const AcGePoint3d mid = p1 + (p2 - p1) * 0.5;
    const bool sd1 = dim.dimsd1(), sd2 = dim.dimsd2();
    if (!sd1 && !sd2) {
        line(p1, p2);
    } else {
        if (!sd1) line(p1, mid);
        if (!sd2) line(mid, p2);
    }
    if (p1.distanceTo(p2) > tol) {
        const AcGeVector3d d = (p1 - p2).normal();
        if (!sd1) arrow(p1, d);
        if (!sd2) arrow(p2, -d);
    }
    const int just = dim.dimjust();
    if (just == 3 || just == 4) {
        // Over the first (3) or second (4) extension line: the text runs
        // along that line beyond the dimension line, its near end a gap past
        // the line's end, centred on it (or beside it when the text goes
        // above the line), so that a chain's texts stay off each other's lines.
        const AcGePoint3d& from = just == 3 ? x1 : x2;
        const AcGePoint3d& to = just == 3 ? p1 : p2;
        AcGeVector3d e = to - from;
        e = e.length() <= tol ? n.crossProduct(u).normal() : e.normal();
        textAngle = readableAngle(dim, ocsAngle(e, n));
        const double length = textLength(dim, text, txt);
        textPos = to + e * (exe + gap + 0.5 * length);
        if (dim.dimtad() != 0) textPos += n.crossProduct(ocsDirection(textAngle, n)) * (text.below + gap);
        return;
    }
    // The text stands a gap above the dimension line, its lowest piece too.
    textAngle = readableAngle(dim, ocsAngle(u, n));
    const AcGeVector3d up = n.crossProduct(ocsDirection(textAngle, n));
    textPos = mid + up * (text.below + gap);
    if (just == 1 || just == 2) {
        // Next to the first (1) or second (2) extension line: along the
        // dimension line, its near end an arrow and a gap inside that line.
        // When the text does not fit between the arrows, it goes as far
        // outside, beyond that extension line: DIMATFIT 1 and 3 move the
        // arrows out first (the text needs room for the near arrow only),
        // 0 and 2 the text.
        const AcGePoint3d& nearEnd = just == 1 ? p1 : p2;
        const AcGePoint3d& farEnd = just == 1 ? p2 : p1;
        const double span = (farEnd - nearEnd).length();
        const AcGeVector3d in = span > tol ? (farEnd - nearEnd) / span : (just == 1 ? u : -u);
        const double asz = dim.dimasz() * scale;
        const double length = textLength(dim, text, txt);
        const int fit = dim.dimatfit();
        const double room = asz + gap + length + gap + (fit == 1 || fit == 3 ? 0.0 : asz);
        const double lead = asz + gap + 0.5 * length;
        textPos = nearEnd + in * (span >= room ? lead : -lead) + up * (text.below + gap);
    }
}

} // namespace cvdb

void AcDbAlignedDimension::kindGeometry(std::vector<AcDbEntity*>& out, AcGePoint3d& textPos,
                                        double& textAngle) const {
    cvdb::linearGeometry(
        *this, textBlock(), effectiveScale(), m_x1, m_x2, m_dimLine, lineDirection(), textPos, textAngle,
        [&](const AcGePoint3d& a, const AcGePoint3d& b) { addLine(out, a, b); },
        [&](const AcGePoint3d& tip, const AcGeVector3d& dir) { addArrow(out, tip, dir); });
}

void AcDbAlignedDimension::getDefPoints(std::vector<AcGePoint3d>& pts) const {
    pts = {m_x1, m_x2, m_dimLine};
}

void AcDbAlignedDimension::setDefPoint(int index, const AcGePoint3d& pt) {
    if (index == 0)
        m_x1 = pt;
    else if (index == 1)
        m_x2 = pt;
    else if (index == 2)
        m_dimLine = pt;
}

Acad::ErrorStatus AcDbAlignedDimension::transformBy(const AcGeMatrix3d& xform) {
    assertWriteEnabled();
    m_x1 = xform * m_x1;
    m_x2 = xform * m_x2;
    m_dimLine = xform * m_dimLine;
    return AcDbDimension::transformBy(xform);
}

void AcDbAlignedDimension::dxfOutKind(AcDbDxfFiler* filer) const {
    filer->writeString(AcDb::kDxfSubclass, L"AcDbAlignedDimension");
    filer->writePoint3d(13, m_x1);
    filer->writePoint3d(14, m_x2);
    if (m_oblique != 0.0) filer->writeDouble(52, cvdb::toDegrees(m_oblique));
}

Acad::ErrorStatus AcDbAlignedDimension::dwgOutFields(AcDbDwgFiler* filer) const {
    Acad::ErrorStatus es = AcDbDimension::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(cvdb::kDimensionVersion);
    filer->writePoint3d(m_x1);
    filer->writePoint3d(m_x2);
    filer->writePoint3d(m_dimLine);
    filer->writeDouble(m_oblique);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbAlignedDimension::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbDimension::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if ((es = checkVersion(filer)) != Acad::eOk) return es;
    filer->readPoint3d(&m_x1);
    filer->readPoint3d(&m_x2);
    filer->readPoint3d(&m_dimLine);
    filer->readDouble(&m_oblique);
    return filer->filerStatus();
}
