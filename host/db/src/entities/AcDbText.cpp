/*
 * Keeps a single line of text with its placement, style, size and mirroring, and derives a box
 * from the measured font. Two points are stored: m_position places default left, base line text,
 * while the alignment point is used for centred, middle and right justification. buildOutline
 * builds the box in world space, and getBoundingPoints and getGeomExtents both rest on it. Angles
 * are kept in radians relative to the normal and become degrees only in DXF. Flags remember
 * whether style and height were set explicitly, so database defaults do not replace them.
 */
#include "db/AcDbText.h"

#include <algorithm>
#include <cmath>

#include "EntityGeometry.h"
#include "RxClassRegistry.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"
#include "win/TextFont.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbText, AcDbEntity, ACDB_MAKE_FN(AcDbText), L"TEXT")

namespace {
// Has to change along with the fields written by dwgOutFields, because the reader relies on it to
// recognise the layout.
constexpr Adesk::UInt8 kTextVersion = 1;
}

AcDbText::AcDbText() = default;

// Both points start at the given position. Null text becomes an empty string, and a height of zero
// or less keeps the initial height and leaves it open to the database default.
AcDbText::AcDbText(const AcGePoint3d& position, const ACHAR* text, AcDbObjectId style, double height,
                   double rotation)
    : m_position(position), m_alignment(position), m_text(text ? text : L""), m_style(style),
      m_rotation(rotation) {
    m_styleSet = !style.isNull();
    if (height > 0.0) {
        m_height = height;
        m_heightSet = true;
    }
}

AcDbText::~AcDbText() = default;

AcGePoint3d AcDbText::position() const {
    assertReadEnabled();
    return m_position;
}

Acad::ErrorStatus AcDbText::setPosition(const AcGePoint3d& position) {
    assertWriteEnabled();
    m_position = position;
    return Acad::eOk;
}

AcGePoint3d AcDbText::alignmentPoint() const {
    assertReadEnabled();
    return m_alignment;
}

Acad::ErrorStatus AcDbText::setAlignmentPoint(const AcGePoint3d& point) {
    assertWriteEnabled();
    m_alignment = point;
    return Acad::eOk;
}

// Left and base line together mean m_position alone places the text; stretch points and DXF output
// use this to decide whether the alignment point counts.
Adesk::Boolean AcDbText::isDefaultAlignment() const {
    assertReadEnabled();
    return m_horz == AcDb::kTextLeft && m_vert == AcDb::kTextBase;
}

AcGeVector3d AcDbText::normal() const {
    assertReadEnabled();
    return m_normal;
}

Acad::ErrorStatus AcDbText::setNormal(const AcGeVector3d& normal) {
    if (normal.isZeroLength()) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_normal = normal.normal();
    return Acad::eOk;
}

double AcDbText::thickness() const {
    assertReadEnabled();
    return m_thickness;
}

Acad::ErrorStatus AcDbText::setThickness(double thickness) {
    assertWriteEnabled();
    m_thickness = thickness;
    return Acad::eOk;
}

double AcDbText::oblique() const {
    assertReadEnabled();
    return m_oblique;
}

Acad::ErrorStatus AcDbText::setOblique(double angle) {
    if (!std::isfinite(angle)) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_oblique = angle;
    return Acad::eOk;
}

double AcDbText::rotation() const {
    assertReadEnabled();
    return m_rotation;
}

Acad::ErrorStatus AcDbText::setRotation(double angle) {
    if (!std::isfinite(angle)) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_rotation = angle;
    return Acad::eOk;
}

double AcDbText::height() const {
    assertReadEnabled();
    return m_height;
}

// The negated comparison refuses NaN as well as zero and negative heights, and isfinite refuses
// infinity. A valid height is marked as set, so subSetDatabaseDefaults will keep it.
Acad::ErrorStatus AcDbText::setHeight(double height) {
    if (!(height > 0.0) || !std::isfinite(height)) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_height = height;
    m_heightSet = true;
    return Acad::eOk;
}

double AcDbText::widthFactor() const {
    assertReadEnabled();
    return m_widthFactor;
}

Acad::ErrorStatus AcDbText::setWidthFactor(double factor) {
    if (!(factor > 0.0) || !std::isfinite(factor)) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_widthFactor = factor;
    return Acad::eOk;
}

Adesk::Boolean AcDbText::isMirroredInX() const {
    assertReadEnabled();
    return (m_generation & 2) != 0;
}

// Bit 2 of m_generation is mirroring in X and bit 4 mirroring in Y; the other bits are preserved.
// Switching X on turns 4 into 6, and switching it off again gives 4.
Acad::ErrorStatus AcDbText::mirrorInX(Adesk::Boolean mirror) {
    assertWriteEnabled();
    m_generation = static_cast<Adesk::Int16>(mirror ? (m_generation | 2) : (m_generation & ~2));
    return Acad::eOk;
}

Adesk::Boolean AcDbText::isMirroredInY() const {
    assertReadEnabled();
    return (m_generation & 4) != 0;
}

Acad::ErrorStatus AcDbText::mirrorInY(Adesk::Boolean mirror) {
    assertWriteEnabled();
    m_generation = static_cast<Adesk::Int16>(mirror ? (m_generation | 4) : (m_generation & ~4));
    return Acad::eOk;
}

AcDb::TextHorzMode AcDbText::horizontalMode() const {
    assertReadEnabled();
    return static_cast<AcDb::TextHorzMode>(m_horz);
}

// Changes the mode only; neither stored point is moved, so the drawn text may shift until the
// alignment point is set to suit.
Acad::ErrorStatus AcDbText::setHorizontalMode(AcDb::TextHorzMode mode) {
    if (mode < AcDb::kTextLeft || mode > AcDb::kTextFit) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_horz = static_cast<Adesk::Int16>(mode);
    return Acad::eOk;
}

AcDb::TextVertMode AcDbText::verticalMode() const {
    assertReadEnabled();
    return static_cast<AcDb::TextVertMode>(m_vert);
}

Acad::ErrorStatus AcDbText::setVerticalMode(AcDb::TextVertMode mode) {
    if (mode < AcDb::kTextBase || mode > AcDb::kTextTop) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_vert = static_cast<Adesk::Int16>(mode);
    return Acad::eOk;
}

AcDbObjectId AcDbText::textStyle() const {
    assertReadEnabled();
    return m_style;
}

// A null id clears the flag, which lets subSetDatabaseDefaults fill in the style of the database
// again.
Acad::ErrorStatus AcDbText::setTextStyle(AcDbObjectId style) {
    assertWriteEnabled();
    m_style = style;
    m_styleSet = !style.isNull();
    return Acad::eOk;
}

ACHAR* AcDbText::textString() const {
    assertReadEnabled();
    return cvdb::dupString(m_text);
}

// Returns a reference to the member itself, so it is valid only while this object lives, and it
// shows later changes by setTextString.
const std::wstring& AcDbText::textStringConst() const {
    assertReadEnabled();
    return m_text;
}

Acad::ErrorStatus AcDbText::setTextString(const ACHAR* text) {
    if (text == nullptr) return Acad::eNullObjectPointer;
    assertWriteEnabled();
    m_text = text;
    return Acad::eOk;
}

// Fills in only what was not set explicitly, and leaves the flags alone, so a later call with
// another database takes that database's values.
void AcDbText::subSetDatabaseDefaults(AcDbDatabase* pDb) {
    if (pDb == nullptr) return;
    if (!m_styleSet) m_style = pDb->textstyle();
    if (!m_heightSet) m_height = pDb->textsize();
}

// Copies the text fields including the two flags, but not the properties held by the base class. A
// new member has to be added here as well as to the DWG methods.
void AcDbText::copyTextFrom(const AcDbText& o) {
    m_position = o.m_position;
    m_alignment = o.m_alignment;
    m_normal = o.m_normal;
    m_text = o.m_text;
    m_style = o.m_style;
    m_height = o.m_height;
    m_rotation = o.m_rotation;
    m_widthFactor = o.m_widthFactor;
    m_oblique = o.m_oblique;
    m_thickness = o.m_thickness;
    m_generation = o.m_generation;
    m_horz = o.m_horz;
    m_vert = o.m_vert;
    m_styleSet = o.m_styleSet;
    m_heightSet = o.m_heightSet;
}

Acad::ErrorStatus AcDbText::transformBy(const AcGeMatrix3d& xform) {
    // One height and one rotation cannot describe text that is stretched differently along its
    // axes, so such a matrix is refused before anything changes.
    if (!cvdb::isUniform(xform)) return cvdb::kErrNonUniform;
    assertWriteEnabled();
    const double s = cvdb::uniformScale(xform);
    // The base line direction must be taken in world space before normal and rotation change. It
    // is then measured against the new normal to give the new rotation.
    const AcGeVector3d xdir = xform * cvdb::ocsDirection(m_rotation, m_normal);
    m_position = xform * m_position;
    m_alignment = xform * m_alignment;
    m_normal = cvdb::unitNormal(xform * m_normal);
    m_rotation = cvdb::ocsAngle(xdir, m_normal);
    m_height *= s;
    m_thickness *= s;
    // A mirroring turns the text upside down about its base line.
    if (cvdb::isMirroring(xform)) m_generation = static_cast<Adesk::Int16>(m_generation ^ 4);
    xDataTransformBy(xform);
    return Acad::eOk;
}

// Builds the box in four sides, starting at the low left corner and running along the base line
// first. Returns false for text without advance or height, and callers then have no box to work
// with.
bool AcDbText::buildOutline(cvdb::CurvePath& path) const {
    assertReadEnabled();
    // The text as the screen shows it, in its font: the advance along the
    // baseline, and below and above the height what the letters' ink reaches.
    const win::TextMeasure m = win::MeasureText(win::ShownText(m_text), m_height * win::kTextEm);
    // A width factor that is not positive counts as 1, so the box neither collapses nor flips.
    const double stretch = m_widthFactor > 0.0 ? m_widthFactor : 1.0;
    const double w = m.advance * stretch;
    if (!(w > 0.0) || !(m_height > 0.0)) return false;
    // The box covers at least the advance and the nominal height, and grows where ink goes
    // further. With stretch 2, advance 10 and ink up to 10.4, w is 20 and right is 20.8.
    const double left = std::min(0.0, m.left * stretch), right = std::max(w, m.right * stretch);
    const double low = std::min(0.0, m.bottom), high = std::max(m_height, m.top);
    // Both axes start from the unmirrored base line direction, so flipping one does not flip the
    // other.
    const AcGeVector3d x = cvdb::ocsDirection(m_rotation, m_normal) * ((m_generation & 2) ? -1.0 : 1.0);
    const AcGeVector3d y =
        m_normal.crossProduct(cvdb::ocsDirection(m_rotation, m_normal)) * ((m_generation & 4) ? -1.0 : 1.0);
    AcGePoint3d origin = m_position;
    // Goes back from the alignment point along the reading direction: for width 10, centred text
    // starts 5 before it and right-aligned text 10 before it. Other modes start from m_position.
    if (m_horz == AcDb::kTextCenter || m_horz == AcDb::kTextMid)
        origin = m_alignment - x * (0.5 * w);
    else if (m_horz == AcDb::kTextRight)
        origin = m_alignment - x * w;
    // Lowers the base line by half or all of the height: 2 or 4 for height 4. kTextMid is centred
    // both ways, so it takes this step as well as the half width above.
    if (m_vert == AcDb::kTextVertMid || m_horz == AcDb::kTextMid)
        origin -= y * (0.5 * m_height);
    else if (m_vert == AcDb::kTextTop)
        origin -= y * m_height;
    const AcGePoint3d c[4] = {origin + x * left + y * low, origin + x * right + y * low,
                              origin + x * right + y * high, origin + x * left + y * high};
    for (int i = 0; i < 4; ++i)
        path.add(cvdb::CurvePiece::seg(c[i], c[(i + 1) % 4], i, i + 1));
    path.closed = true;
    return true;
}

// Picks the sides that begin at high left, high right, low left and low right, in that order and
// seen along the text's own axes. The points are appended, so earlier contents of the array
// remain.
Acad::ErrorStatus AcDbText::getBoundingPoints(AcGePoint3dArray& points) const {
    cvdb::CurvePath path;
    if (!buildOutline(path) || path.pieces.size() != 4) return Acad::eDegenerateGeometry;
    // The outline runs round the box from corner to corner.
    for (int corner : {3, 2, 0, 1})
        points.append(path.pieces[static_cast<size_t>(corner)].c);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbText::getGeomExtents(AcDbExtents& extents) const {
    cvdb::CurvePath path;
    // Without an outline (no text, no height) the insertion point stands alone.
    if (!buildOutline(path)) return cvdb::extentsOf(&m_position, 1, extents);
    return cvdb::pathExtents(path, extents);
}

Acad::ErrorStatus AcDbText::intersectWith(const AcDbEntity* entity, AcDb::Intersect intType,
                                          AcGePoint3dArray& points, Adesk::GsMarker, Adesk::GsMarker) const {
    return cvdb::intersectEntities(this, entity, intType, nullptr, points);
}

Acad::ErrorStatus AcDbText::intersectWith(const AcDbEntity* entity, AcDb::Intersect intType,
                                          const AcGePlane& projPlane, AcGePoint3dArray& points,
                                          Adesk::GsMarker, Adesk::GsMarker) const {
    return cvdb::intersectEntities(this, entity, intType, &projPlane, points);
}

// Text has a single stretch point, the one that places it under the current justification.
Acad::ErrorStatus AcDbText::getStretchPoints(AcGePoint3dArray& stretchPoints) const {
    assertReadEnabled();
    stretchPoints.append(isDefaultAlignment() ? m_position : m_alignment);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbText::moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    assertWriteEnabled();
    for (int i : indices) {
        if (i == 0) {
            // Both points move together, whichever one is in use, so their distance is kept if the
            // justification changes later. Indices other than 0 are ignored.
            m_position += offset;
            m_alignment += offset;
        }
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcDbText::getGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray&, AcDbIntArray&) const {
    return getStretchPoints(gripPoints);
}

Acad::ErrorStatus AcDbText::moveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    return moveStretchPointsAt(indices, offset);
}

// The order of fields must match dwgInFields exactly. The flags for style and height are not
// written, since reading sets them both.
Acad::ErrorStatus AcDbText::dwgOutFields(AcDbDwgFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(kTextVersion);
    filer->writePoint3d(m_position);
    filer->writePoint3d(m_alignment);
    filer->writeVector3d(m_normal);
    filer->writeString(m_text);
    filer->writeHardPointerId(m_style);
    filer->writeDouble(m_height);
    filer->writeDouble(m_rotation);
    filer->writeDouble(m_widthFactor);
    filer->writeDouble(m_oblique);
    filer->writeDouble(m_thickness);
    filer->writeInt16(m_generation);
    filer->writeInt16(m_horz);
    filer->writeInt16(m_vert);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbText::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if (cvdb::isOtherVersion(filer, kTextVersion)) return Acad::eInvalidDwgVersion;
    filer->readPoint3d(&m_position);
    filer->readPoint3d(&m_alignment);
    filer->readVector3d(&m_normal);
    filer->readString(m_text);
    filer->readHardPointerId(&m_style);
    filer->readDouble(&m_height);
    filer->readDouble(&m_rotation);
    filer->readDouble(&m_widthFactor);
    filer->readDouble(&m_oblique);
    filer->readDouble(&m_thickness);
    filer->readInt16(&m_generation);
    filer->readInt16(&m_horz);
    filer->readInt16(&m_vert);
    // Values from a drawing count as chosen, so database defaults must not replace them
    // afterwards.
    m_styleSet = m_heightSet = true;
    return filer->filerStatus();
}

// Writes the groups of the text part; the caller has already written the base class data. Points
// are converted to the coordinate system of the normal, and a rotation of pi / 2 goes out as 90.
void AcDbText::dxfOutTextFields(AcDbDxfFiler* filer, bool verticalModeHere) const {
    filer->writeString(AcDb::kDxfSubclass, L"AcDbText");
    filer->writePoint3d(10, cvdb::wcsToOcs(m_position, m_normal));
    filer->writeDouble(40, m_height);
    filer->writeString(1, m_text);
    if (m_thickness != 0.0) filer->writeDouble(39, m_thickness);
    filer->writeDouble(50, cvdb::toDegrees(m_rotation));
    filer->writeDouble(51, cvdb::toDegrees(m_oblique));
    filer->writeString(7, cvdb::recordNameOr(m_style, L"Standard"));
    filer->writeDouble(41, m_widthFactor);
    filer->writeInt16(71, m_generation);
    filer->writeInt16(72, m_horz);
    // The second point has a meaning only for justified text, so it is left out for the default
    // alignment.
    if (!isDefaultAlignment()) filer->writePoint3d(11, cvdb::wcsToOcs(m_alignment, m_normal));
    filer->writeVector3d(210, m_normal);
    // DXF puts the vertical mode of TEXT behind a second AcDbText marker. Passing false leaves out
    // both, for callers that place the mode elsewhere.
    if (verticalModeHere) {
        filer->writeString(AcDb::kDxfSubclass, L"AcDbText");
        filer->writeInt16(73, m_vert);
    }
}

Acad::ErrorStatus AcDbText::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    dxfOutTextFields(filer, true);
    return filer->filerStatus();
}
