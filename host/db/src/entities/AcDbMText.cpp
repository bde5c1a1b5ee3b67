/*
 * Implements a block of wrapped text, held as a contents string, an insertion point, a normal, a
 * direction in the text plane, a height, a width and layout codes. buildOutline lays the text out
 * as a four-sided box, and the bounding points and extents are taken from that box. Rotation is
 * not stored but converted to and from the direction. Flags record whether style and height were
 * chosen, so that database defaults leave chosen values alone. The DWG reader and writer must keep
 * the same field order.
 */
#include "db/AcDbMText.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "EntityGeometry.h"
#include "RxClassRegistry.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"
#include "win/TextFont.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbMText, AcDbEntity, ACDB_MAKE_FN(AcDbMText), L"MTEXT")

namespace {
constexpr Adesk::UInt8 kMTextVersion = 1;
}

AcDbMText::AcDbMText() = default;
AcDbMText::~AcDbMText() = default;

AcGePoint3d AcDbMText::location() const {
    assertReadEnabled();
    return m_location;
}

Acad::ErrorStatus AcDbMText::setLocation(const AcGePoint3d& point) {
    assertWriteEnabled();
    m_location = point;
    return Acad::eOk;
}

AcGeVector3d AcDbMText::normal() const {
    assertReadEnabled();
    return m_normal;
}

Acad::ErrorStatus AcDbMText::setNormal(const AcGeVector3d& normal) {
    if (normal.isZeroLength()) return Acad::eInvalidInput;
    assertWriteEnabled();
    // The angle has to be taken before m_normal changes, because it is measured against the old
    // normal. Rebuilding the direction from it keeps the rotation and puts the direction into the
    // new text plane.
    const double rot = cvdb::ocsAngle(m_direction, m_normal);
    m_normal = normal.normal();
    m_direction = cvdb::ocsDirection(rot, m_normal);
    return Acad::eOk;
}

AcGeVector3d AcDbMText::direction() const {
    assertReadEnabled();
    return m_direction;
}

Acad::ErrorStatus AcDbMText::setDirection(const AcGeVector3d& direction) {
    // Removes the part along the normal so that the direction stays in the text plane. With normal
    // (0,0,1), the input (3,0,4) becomes (3,0,0) and is stored as (1,0,0). Input parallel to the
    // normal leaves nothing and is refused.
    const AcGeVector3d d = direction - m_normal * direction.dotProduct(m_normal);
    if (d.isZeroLength()) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_direction = d.normal();
    return Acad::eOk;
}

double AcDbMText::rotation() const {
    assertReadEnabled();
    return cvdb::ocsAngle(m_direction, m_normal);
}

Acad::ErrorStatus AcDbMText::setRotation(double angle) {
    if (!std::isfinite(angle)) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_direction = cvdb::ocsDirection(angle, m_normal);
    return Acad::eOk;
}

double AcDbMText::width() const {
    assertReadEnabled();
    return m_width;
}

Acad::ErrorStatus AcDbMText::setWidth(double width) {
    // Zero is accepted and means no set width: buildOutline then uses the longest line. NaN passes
    // the first comparison, so isfinite is needed to catch it.
    if (width < 0.0 || !std::isfinite(width)) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_width = width;
    return Acad::eOk;
}

double AcDbMText::textHeight() const {
    assertReadEnabled();
    return m_height;
}

Acad::ErrorStatus AcDbMText::setTextHeight(double height) {
    if (!(height > 0.0) || !std::isfinite(height)) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_height = height;
    // Keeps subSetDatabaseDefaults from replacing this height with the drawing's text size.
    m_heightSet = true;
    return Acad::eOk;
}

AcDbMText::AttachmentPoint AcDbMText::attachment() const {
    assertReadEnabled();
    return static_cast<AttachmentPoint>(m_attachment);
}

Acad::ErrorStatus AcDbMText::setAttachment(AttachmentPoint attachment) {
    // The range test relies on the enumerators being consecutive; buildOutline later splits the
    // stored number into a column and a row.
    if (attachment < kTopLeft || attachment > kBottomRight) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_attachment = static_cast<Adesk::Int16>(attachment);
    return Acad::eOk;
}

AcDbMText::FlowDirection AcDbMText::flowDirection() const {
    assertReadEnabled();
    return static_cast<FlowDirection>(m_flow);
}

Acad::ErrorStatus AcDbMText::setFlowDirection(FlowDirection direction) {
    if (direction < kLtoR || direction > kByStyle) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_flow = static_cast<Adesk::Int16>(direction);
    return Acad::eOk;
}

AcDbObjectId AcDbMText::textStyle() const {
    assertReadEnabled();
    return m_style;
}

Acad::ErrorStatus AcDbMText::setTextStyle(AcDbObjectId style) {
    assertWriteEnabled();
    m_style = style;
    // Passing a null id clears the flag, so the next defaults pass fills in the drawing's current
    // text style.
    m_styleSet = !style.isNull();
    return Acad::eOk;
}

AcDbMText::LineSpacingStyle AcDbMText::lineSpacingStyle() const {
    assertReadEnabled();
    return static_cast<LineSpacingStyle>(m_spacingStyle);
}

Acad::ErrorStatus AcDbMText::setLineSpacingStyle(LineSpacingStyle style) {
    if (style != kAtLeast && style != kExactly) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_spacingStyle = static_cast<Adesk::Int16>(style);
    return Acad::eOk;
}

double AcDbMText::lineSpacingFactor() const {
    assertReadEnabled();
    return m_spacingFactor;
}

Acad::ErrorStatus AcDbMText::setLineSpacingFactor(double factor) {
    // The host's range for the factor.
    if (!(factor >= 0.25 && factor <= 4.0)) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_spacingFactor = factor;
    return Acad::eOk;
}

ACHAR* AcDbMText::contents() const {
    assertReadEnabled();
    return cvdb::dupString(m_contents);
}

// Returns a reference to the member itself, so it must not outlive this object, and setContents
// changes what it shows.
const std::wstring& AcDbMText::contentsConst() const {
    assertReadEnabled();
    return m_contents;
}

Acad::ErrorStatus AcDbMText::setContents(const ACHAR* text) {
    // Assigning a null pointer to a std::wstring is undefined, so it is turned away first.
    if (text == nullptr) return Acad::eNullObjectPointer;
    assertWriteEnabled();
    m_contents = text;
    return Acad::eOk;
}

// Fills in style and height separately, each only if it has not been set. A text read by
// dwgInFields counts as having both.
void AcDbMText::subSetDatabaseDefaults(AcDbDatabase* pDb) {
    if (pDb == nullptr) return;
    if (!m_styleSet) m_style = pDb->textstyle();
    if (!m_heightSet) m_height = pDb->textsize();
}

Acad::ErrorStatus AcDbMText::transformBy(const AcGeMatrix3d& xform) {
    // One height and one width cannot express different scales along different axes, so such a
    // matrix is refused before anything changes.
    if (!cvdb::isUniform(xform)) return cvdb::kErrNonUniform;
    assertWriteEnabled();
    const double s = cvdb::uniformScale(xform);
    m_location = xform * m_location;
    // The matrix also scales vectors, so direction and normal are brought back to unit length; the
    // scale goes into height and width instead. A width of zero stays zero, which keeps the text
    // unwrapped.
    m_direction = cvdb::unitNormal(xform * m_direction);
    m_normal = cvdb::unitNormal(xform * m_normal);
    m_height *= s;
    m_width *= s;
    xDataTransformBy(xform);
    return Acad::eOk;
}

bool AcDbMText::buildOutline(cvdb::CurvePath& path) const {
    assertReadEnabled();
    // Written as a negated comparison so that a NaN height is turned away too.
    if (!(m_height > 0.0) || m_contents.empty()) return false;
    // Lines by paragraph breaks, wrapped at the text's width when it has
    // one, each as wide as the screen's font shows it; a line 5/3 of the
    // height high times the spacing factor (the pictures lay them out alike).
    const std::vector<std::wstring> shown =
        win::WrappedMTextLines(m_contents, m_height * win::kTextEm, m_width);
    const int lines = static_cast<int>(shown.size());
    double longest = 0;
    if (!(m_width > 0.0))
        for (const std::wstring& line : shown)
            longest = std::max(longest, win::MeasureText(line, m_height * win::kTextEm).advance);
    // A set width is the box width even when each line is shorter; otherwise the longest measured
    // line decides.
    const double w = m_width > 0.0 ? m_width : longest;
    const double h = m_height * (1.0 + (lines - 1) * 5.0 / 3.0 * m_spacingFactor);
    const AcGeVector3d x = m_direction;
    const AcGeVector3d y = m_normal.crossProduct(m_direction);
    // Attachment codes run row by row from 1 to 9. Code 8 gives 7 % 3 = 1 and 7 / 3 = 2, the
    // middle column of the bottom row, so the top left corner lies half a width to the left of the
    // insertion point and a full height above it.
    const int col = (m_attachment - 1) % 3, row = (m_attachment - 1) / 3;
    const AcGePoint3d topLeft = m_location - x * (w * 0.5 * col) + y * (h * 0.5 * row);
    const AcGePoint3d c[4] = {topLeft, topLeft + x * w, topLeft + x * w - y * h, topLeft - y * h};
    // Side i covers parameters i to i + 1, so the box runs from 0 to 4; the modulo leads the last
    // side back to the first corner.
    for (int i = 0; i < 4; ++i)
        path.add(cvdb::CurvePiece::seg(c[i], c[(i + 1) % 4], i, i + 1));
    path.closed = true;
    return true;
}

Acad::ErrorStatus AcDbMText::getBoundingPoints(AcGePoint3dArray& points) const {
    cvdb::CurvePath path;
    // The count is checked because the loop below indexes pieces up to 3. Its order 0, 1, 3, 2
    // swaps the last two, as the outline's third side starts at the bottom right and its fourth at
    // the bottom left.
    if (!buildOutline(path) || path.pieces.size() != 4) return Acad::eDegenerateGeometry;
    // The outline runs round the box from corner to corner.
    for (int corner : {0, 1, 3, 2})
        points.append(path.pieces[static_cast<size_t>(corner)].c);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbMText::getGeomExtents(AcDbExtents& extents) const {
    cvdb::CurvePath path;
    // Without an outline (no text, no height) the insertion point stands alone.
    if (!buildOutline(path)) return cvdb::extentsOf(&m_location, 1, extents);
    return cvdb::pathExtents(path, extents);
}

Acad::ErrorStatus AcDbMText::intersectWith(const AcDbEntity* entity, AcDb::Intersect intType,
                                           AcGePoint3dArray& points, Adesk::GsMarker, Adesk::GsMarker) const {
    // A null plane marks the overload without projection; the other one passes its plane to the
    // same helper.
    return cvdb::intersectEntities(this, entity, intType, nullptr, points);
}

Acad::ErrorStatus AcDbMText::intersectWith(const AcDbEntity* entity, AcDb::Intersect intType,
                                           const AcGePlane& projPlane, AcGePoint3dArray& points,
                                           Adesk::GsMarker, Adesk::GsMarker) const {
    return cvdb::intersectEntities(this, entity, intType, &projPlane, points);
}

Acad::ErrorStatus AcDbMText::getStretchPoints(AcGePoint3dArray& stretchPoints) const {
    assertReadEnabled();
    stretchPoints.append(m_location);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbMText::moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    assertWriteEnabled();
    // The insertion point is the one stretch point, so indices other than 0 have no effect. Grips
    // are forwarded to the same pair of methods.
    for (int i : indices)
        if (i == 0) m_location += offset;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbMText::getGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray&, AcDbIntArray&) const {
    return getStretchPoints(gripPoints);
}

Acad::ErrorStatus AcDbMText::moveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    return moveStretchPointsAt(indices, offset);
}

Acad::ErrorStatus AcDbMText::dwgOutFields(AcDbDwgFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(kMTextVersion);
    filer->writePoint3d(m_location);
    filer->writeVector3d(m_normal);
    filer->writeVector3d(m_direction);
    filer->writeString(m_contents);
    filer->writeHardPointerId(m_style);
    filer->writeDouble(m_width);
    filer->writeDouble(m_height);
    filer->writeDouble(m_spacingFactor);
    filer->writeInt16(m_attachment);
    filer->writeInt16(m_flow);
    filer->writeInt16(m_spacingStyle);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbMText::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if (cvdb::isOtherVersion(filer, kMTextVersion)) return Acad::eInvalidDwgVersion;
    filer->readPoint3d(&m_location);
    filer->readVector3d(&m_normal);
    filer->readVector3d(&m_direction);
    filer->readString(m_contents);
    filer->readHardPointerId(&m_style);
    filer->readDouble(&m_width);
    filer->readDouble(&m_height);
    filer->readDouble(&m_spacingFactor);
    filer->readInt16(&m_attachment);
    filer->readInt16(&m_flow);
    filer->readInt16(&m_spacingStyle);
    // Values from a file count as chosen. Without this, a later defaults pass would overwrite the
    // filed style and height.
    m_styleSet = m_heightSet = true;
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbMText::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeString(AcDb::kDxfSubclass, L"AcDbMText");
    filer->writePoint3d(10, m_location);
    filer->writeDouble(40, m_height);
    filer->writeDouble(41, m_width);
    filer->writeInt16(71, m_attachment);
    filer->writeInt16(72, m_flow);
    // Long contents go in pieces of 250 characters: all but the last as 3.
    size_t pos = 0;
    // With 600 characters, two pieces of 250 go out as group 3 and the last 100 as group 1.
    // Exactly 250 characters fit into group 1 alone. pos never passes the size, since it advances
    // only while more than 250 remain, so the unsigned subtraction cannot wrap.
    while (m_contents.size() - pos > 250) {
        filer->writeString(3, m_contents.substr(pos, 250));
        pos += 250;
    }
    // Written even for empty contents, so group 1 is present in each record.
    filer->writeString(1, m_contents.substr(pos));
    filer->writeString(7, cvdb::recordNameOr(m_style, L"Standard"));
    filer->writeVector3d(210, m_normal);
    // The rotation is exported as this direction vector, not as an angle.
    filer->writeVector3d(11, m_direction);
    filer->writeInt16(73, m_spacingStyle);
    filer->writeDouble(44, m_spacingFactor);
    return filer->filerStatus();
}
