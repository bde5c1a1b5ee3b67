/*
 * Implements three custom drawing entities: a mark for a part, a numbered balloon pointing at such
 * a mark, and a table of parts. Each keeps plain values that the commands set, and draws itself
 * from them in subWorldDraw. Item numbers and rows are stored copies, so they change only when a
 * command sets them again. The classes must be registered before an object is made or read. Saving
 * and loading run through paired field methods, where the base class goes first, then a version
 * byte, then the members in one fixed order.
 */
#include "AcmObjects.h"

#include <cmath>

#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"
#include "db/AcDbExtents.h"
#include "db/AcGi.h"
#include "ge/AcGeMatrix3d.h"

// The sixth argument of each macro is the DXF name that drawings store and that selection filters
// compare. Changing it breaks the link to saved drawings and to the filter in AMBALLOON.
ACRX_DXF_DEFINE_MEMBERS(AcmPartRef, AcDbEntity, AcDb::kDHL_CURRENT, AcDb::kMReleaseCurrent, 0, ACMPARTREF,
                        ACADM)
ACRX_DXF_DEFINE_MEMBERS(AcmBalloon, AcDbEntity, AcDb::kDHL_CURRENT, AcDb::kMReleaseCurrent, 0, ACMBALLOON,
                        ACADM)
ACRX_DXF_DEFINE_MEMBERS(AcmPartList, AcDbEntity, AcDb::kDHL_CURRENT, AcDb::kMReleaseCurrent, 0, ACMPARTLIST,
                        ACADM)

namespace {

// Shared by all three classes. A change to the stored fields of one of them needs a new number and
// a reader that still knows the old layout.
constexpr Adesk::UInt8 kVersion = 1;

// Takes exactly the current version. The value starts at 0, which is no valid version, so a read
// that delivers nothing is refused too.
bool versionOk(AcDbDwgFiler* filer) {
    Adesk::UInt8 v = 0;
    filer->readUInt8(&v);
    return v == kVersion;
}

// The text lies flat in the XY plane and runs along X, with normal width and no slant; at is the
// start of its baseline.
void drawText(AcGiWorldDraw* draw, const AcGePoint3d& at, double height, const std::wstring& text) {
    draw->geometry().text(at, AcGeVector3d::kZAxis, AcGeVector3d::kXAxis, height, 1.0, 0.0, text.c_str());
}

void drawLine(AcGiWorldDraw* draw, const AcGePoint3d& a, const AcGePoint3d& b) {
    const AcGePoint3d pts[2] = {a, b};
    draw->geometry().polyline(2, pts);
}

} // namespace

// The hierarchy is built last, because it links the classes that the rxInit calls have added.
// Without it, isDerivedFrom and casts do not work for them.
void AcmRegisterClasses() {
    AcmPartRef::rxInit();
    AcmBalloon::rxInit();
    AcmPartList::rxInit();
    acrxBuildClassHierarchy();
}

// Works through pointers to the descriptors so that each can be set to null after deletion. A
// second call then finds nothing to delete.
void AcmRemoveClasses() {
    for (AcRxClass** desc : {&AcmPartRef::gpDesc, &AcmBalloon::gpDesc, &AcmPartList::gpDesc}) {
        if (*desc) deleteAcRxClass(*desc);
        *desc = nullptr;
    }
}

// --- part reference ----------------------------------------------------------------------------------

AcmPartRef::AcmPartRef() = default;
AcmPartRef::~AcmPartRef() = default;

// Getters check first that the object is open for reading, and this pattern repeats in all three
// classes.
AcGePoint3d AcmPartRef::position() const {
    assertReadEnabled();
    return m_position;
}
// The write check must come before the change: it also records the old state for undo, which would
// otherwise hold the new value.
Acad::ErrorStatus AcmPartRef::setPosition(const AcGePoint3d& position) {
    assertWriteEnabled();
    m_position = position;
    return Acad::eOk;
}
std::wstring AcmPartRef::name() const {
    assertReadEnabled();
    return m_name;
}
Acad::ErrorStatus AcmPartRef::setName(const std::wstring& name) {
    assertWriteEnabled();
    m_name = name;
    return Acad::eOk;
}
AcDbObjectId AcmPartRef::master() const {
    assertReadEnabled();
    return m_master;
}
Acad::ErrorStatus AcmPartRef::setMaster(const AcDbObjectId& master) {
    assertWriteEnabled();
    m_master = master;
    return Acad::eOk;
}

// Only the point is transformed. The mark has a fixed size, so scaling or rotating moves it but
// leaves its shape alone.
Acad::ErrorStatus AcmPartRef::transformBy(const AcGeMatrix3d& xform) {
    assertWriteEnabled();
    m_position = xform * m_position;
    return Acad::eOk;
}

// Covers the arms of the cross drawn in subWorldDraw, which reach 1.5 from the centre; change both
// together. At (10, 5) the box runs from (8.5, 3.5) to (11.5, 6.5).
Acad::ErrorStatus AcmPartRef::getGeomExtents(AcDbExtents& extents) const {
    assertReadEnabled();
    extents = AcDbExtents();
    extents.addPoint(m_position - AcGeVector3d(1.5, 1.5, 0));
    extents.addPoint(m_position + AcGeVector3d(1.5, 1.5, 0));
    return Acad::eOk;
}

// One grip at the position; the snap mode and geometry id arrays stay untouched.
Acad::ErrorStatus AcmPartRef::getGripPoints(AcGePoint3dArray& points, AcDbIntArray&, AcDbIntArray&) const {
    assertReadEnabled();
    points.append(m_position);
    return Acad::eOk;
}

// The order of the writes is the file format, and dwgInFields must read in the same order. Undo
// and copying use the same pair, so a member left out here is lost there as well.
Acad::ErrorStatus AcmPartRef::dwgOutFields(AcDbDwgFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(kVersion);
    filer->writePoint3d(m_position);
    filer->writeString(m_name);
    // A hard pointer keeps the referenced object from being purged while this entity refers to it.
    filer->writeHardPointerId(m_master);
    return filer->filerStatus();
}

Acad::ErrorStatus AcmPartRef::dwgInFields(AcDbDwgFiler* filer) {
    assertWriteEnabled();
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    // The version is checked before any own field is read, so a foreign layout leaves the members
    // as they were.
    if (!versionOk(filer)) return Acad::eInvalidDwgVersion;
    filer->readPoint3d(&m_position);
    filer->readString(m_name);
    AcDbHardPointerId master;
    filer->readHardPointerId(&master);
    m_master = master;
    return filer->filerStatus();
}

Acad::ErrorStatus AcmPartRef::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    // The subclass marker separates these groups from those of AcDbEntity, which use some of the
    // same codes.
    filer->writeString(AcDb::kDxfSubclass, L"AcmPartRef");
    filer->writePoint3d(10, m_position);
    filer->writeString(1, m_name);
    filer->writeObjectId(340, m_master);
    return filer->filerStatus();
}

Adesk::Boolean AcmPartRef::subWorldDraw(AcGiWorldDraw* draw) {
    // A small circle with a cross: where the part is.
    draw->geometry().circle(m_position, 1.0, AcGeVector3d::kZAxis);
    // The arms reach 0.5 beyond the circle of radius 1.0 on each side.
    drawLine(draw, m_position - AcGeVector3d(1.5, 0, 0), m_position + AcGeVector3d(1.5, 0, 0));
    drawLine(draw, m_position - AcGeVector3d(0, 1.5, 0), m_position + AcGeVector3d(0, 1.5, 0));
    return true;
}

// --- balloon -----------------------------------------------------------------------------------------

AcmBalloon::AcmBalloon() = default;
AcmBalloon::~AcmBalloon() = default;

AcGePoint3d AcmBalloon::position() const {
    assertReadEnabled();
    return m_position;
}
Acad::ErrorStatus AcmBalloon::setPosition(const AcGePoint3d& position) {
    assertWriteEnabled();
    m_position = position;
    return Acad::eOk;
}
AcGePoint3d AcmBalloon::anchor() const {
    assertReadEnabled();
    return m_anchor;
}
Acad::ErrorStatus AcmBalloon::setAnchor(const AcGePoint3d& anchor) {
    assertWriteEnabled();
    m_anchor = anchor;
    return Acad::eOk;
}
AcDbObjectId AcmBalloon::partRef() const {
    assertReadEnabled();
    return m_partRef;
}
Acad::ErrorStatus AcmBalloon::setPartRef(const AcDbObjectId& ref) {
    assertWriteEnabled();
    m_partRef = ref;
    return Acad::eOk;
}
int AcmBalloon::item() const {
    assertReadEnabled();
    return m_item;
}
// The number is stored as given and does not follow the bill of materials; AMEDIT looks it up
// again.
Acad::ErrorStatus AcmBalloon::setItem(int item) {
    assertWriteEnabled();
    m_item = item;
    return Acad::eOk;
}

// Both ends move together, so the leader keeps pointing at the same spot relative to the balloon.
// The circle keeps its fixed radius.
Acad::ErrorStatus AcmBalloon::transformBy(const AcGeMatrix3d& xform) {
    assertWriteEnabled();
    m_position = xform * m_position;
    m_anchor = xform * m_anchor;
    return Acad::eOk;
}

Acad::ErrorStatus AcmBalloon::getGeomExtents(AcDbExtents& extents) const {
    assertReadEnabled();
    extents = AcDbExtents();
    extents.addPoint(m_position - AcGeVector3d(kRadius, kRadius, 0));
    extents.addPoint(m_position + AcGeVector3d(kRadius, kRadius, 0));
    // The anchor may lie far outside the circle, and without it the leader would stick out of the
    // extents.
    extents.addPoint(m_anchor);
    return Acad::eOk;
}

Acad::ErrorStatus AcmBalloon::dwgOutFields(AcDbDwgFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(kVersion);
    filer->writePoint3d(m_position);
    filer->writePoint3d(m_anchor);
    // A soft pointer does not hold the part reference, which may be erased while the balloon
    // stays. Users of partRef() must expect that it cannot be opened.
    filer->writeSoftPointerId(m_partRef);
    filer->writeInt32(m_item);
    return filer->filerStatus();
}

Acad::ErrorStatus AcmBalloon::dwgInFields(AcDbDwgFiler* filer) {
    assertWriteEnabled();
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if (!versionOk(filer)) return Acad::eInvalidDwgVersion;
    filer->readPoint3d(&m_position);
    filer->readPoint3d(&m_anchor);
    AcDbSoftPointerId ref;
    filer->readSoftPointerId(&ref);
    m_partRef = ref;
    // Read into a type of fixed width, as the filer expects, and then handed to the int member.
    Adesk::Int32 item = 0;
    filer->readInt32(&item);
    m_item = item;
    return filer->filerStatus();
}

Acad::ErrorStatus AcmBalloon::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeString(AcDb::kDxfSubclass, L"AcmBalloon");
    filer->writePoint3d(10, m_position);
    filer->writePoint3d(11, m_anchor);
    filer->writeInt32(90, m_item);
    filer->writeObjectId(330, m_partRef);
    return filer->filerStatus();
}

Adesk::Boolean AcmBalloon::subWorldDraw(AcGiWorldDraw* draw) {
    draw->geometry().circle(m_position, kRadius, AcGeVector3d::kZAxis);
    const AcGeVector3d toAnchor = m_anchor - m_position;
    // The leader starts on the edge of the circle. With the anchor 3 radii away it runs from 1 to
    // 3 radii. An anchor inside the circle or on it gets no leader, which also keeps normal() away
    // from a vector of length zero.
    if (toAnchor.length() > kRadius) drawLine(draw, m_position + toAnchor.normal() * kRadius, m_anchor);
    const std::wstring text = std::to_wstring(m_item);
    // Centres the number by estimate: half the text height of 3.5 is 1.75, and a character is
    // taken as 0.6 of the height wide. Each character thus shifts the start left by 1.05, so "12"
    // starts 2.1 left of the centre and 1.75 below it.
    drawText(draw, m_position - AcGeVector3d(1.75 * 0.6 * static_cast<double>(text.size()), 1.75, 0), 3.5,
             text);
    return true;
}

// --- parts list --------------------------------------------------------------------------------------

AcmPartList::AcmPartList() = default;
AcmPartList::~AcmPartList() = default;

AcGePoint3d AcmPartList::position() const {
    assertReadEnabled();
    return m_position;
}
Acad::ErrorStatus AcmPartList::setPosition(const AcGePoint3d& position) {
    assertWriteEnabled();
    m_position = position;
    return Acad::eOk;
}
std::vector<AcmPartRow> AcmPartList::rows() const {
    assertReadEnabled();
    return m_rows;
}
// Taken by value and moved in, so the entity owns its rows and the caller's vector stays
// independent.
Acad::ErrorStatus AcmPartList::setRows(std::vector<AcmPartRow> rows) {
    assertWriteEnabled();
    m_rows = std::move(rows);
    return Acad::eOk;
}

Acad::ErrorStatus AcmPartList::transformBy(const AcGeMatrix3d& xform) {
    assertWriteEnabled();
    m_position = xform * m_position;
    return Acad::eOk;
}

// The position is the lower left corner and the table grows upwards. The extra row is the heading:
// three parts give four row heights, and an empty list still has one.
Acad::ErrorStatus AcmPartList::getGeomExtents(AcDbExtents& extents) const {
    assertReadEnabled();
    extents = AcDbExtents();
    extents.addPoint(m_position);
    extents.addPoint(m_position +
                     AcGeVector3d(kWidth, kRowHeight * static_cast<double>(m_rows.size() + 1), 0));
    return Acad::eOk;
}

Acad::ErrorStatus AcmPartList::dwgOutFields(AcDbDwgFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(kVersion);
    filer->writePoint3d(m_position);
    // The count goes before the rows because the reader needs it to know when to stop.
    filer->writeUInt32(static_cast<Adesk::UInt32>(m_rows.size()));
    for (const AcmPartRow& r : m_rows) {
        filer->writeInt32(r.item);
        filer->writeInt32(r.quantity);
        filer->writeString(r.name);
    }
    return filer->filerStatus();
}

Acad::ErrorStatus AcmPartList::dwgInFields(AcDbDwgFiler* filer) {
    assertWriteEnabled();
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if (!versionOk(filer)) return Acad::eInvalidDwgVersion;
    filer->readPoint3d(&m_position);
    Adesk::UInt32 count = 0;
    filer->readUInt32(&count);
    // The object may already hold rows, for example when undo reads an old state back into it.
    m_rows.clear();
    // Every row takes at least twelve bytes: a broken count ends at the
    // filer's first failed read.
    for (Adesk::UInt32 i = 0; i < count && filer->filerStatus() == Acad::eOk; ++i) {
        AcmPartRow r;
        Adesk::Int32 item = 0;
        Adesk::Int32 quantity = 0;
        filer->readInt32(&item);
        filer->readInt32(&quantity);
        filer->readString(r.name);
        r.item = item;
        r.quantity = quantity;
        // A row that was cut off in the middle is not kept; the rows before it stay, and the error
        // goes back to the caller.
        if (filer->filerStatus() == Acad::eOk) m_rows.push_back(std::move(r));
    }
    return filer->filerStatus();
}

Acad::ErrorStatus AcmPartList::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeString(AcDb::kDxfSubclass, L"AcmPartList");
    filer->writePoint3d(10, m_position);
    // The count is followed by 91, 92 and 1 for each row. These codes repeat, so only their order
    // tells which values belong together.
    filer->writeInt32(90, static_cast<Adesk::Int32>(m_rows.size()));
    for (const AcmPartRow& r : m_rows) {
        filer->writeInt32(91, r.item);
        filer->writeInt32(92, r.quantity);
        filer->writeString(1, r.name);
    }
    return filer->filerStatus();
}

Adesk::Boolean AcmPartList::subWorldDraw(AcGiWorldDraw* draw) {
    // Columns: item, quantity, name; the heading on top.
    const double columns[] = {0.0, 15.0, 30.0, kWidth};
    const std::size_t rows = m_rows.size() + 1;
    // One more line than rows, to close the table at the top: three parts make four rows with the
    // heading and five lines.
    for (std::size_t i = 0; i <= rows; ++i) {
        const AcGePoint3d y = m_position + AcGeVector3d(0, kRowHeight * static_cast<double>(i), 0);
        drawLine(draw, y, y + AcGeVector3d(kWidth, 0, 0));
    }
    for (double x : columns)
        drawLine(draw, m_position + AcGeVector3d(x, 0, 0),
                 m_position + AcGeVector3d(x, kRowHeight * static_cast<double>(rows), 0));
    // Writes one row, with i counted from the bottom. The text starts 1.5 right of each column
    // line and 2.0 above the row's lower line.
    auto row = [&](std::size_t i, const std::wstring& a, const std::wstring& b, const std::wstring& c) {
        const AcGePoint3d base = m_position + AcGeVector3d(1.5, kRowHeight * static_cast<double>(i) + 2.0, 0);
        drawText(draw, base, 2.5, a);
        drawText(draw, base + AcGeVector3d(columns[1], 0, 0), 2.5, b);
        drawText(draw, base + AcGeVector3d(columns[2], 0, 0), 2.5, c);
    };
    // Item 1 at the bottom, as parts lists on drawings are read upwards.
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        row(i, std::to_wstring(m_rows[i].item), std::to_wstring(m_rows[i].quantity), m_rows[i].name);
    // Index m_rows.size() is the row above the last part, the extra one counted in rows.
    row(m_rows.size(), L"Pos.", L"Menge", L"Benennung");
    return true;
}
