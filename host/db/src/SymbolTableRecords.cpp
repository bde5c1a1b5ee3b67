/*
 * Stores the properties of symbol table records (layers, linetypes, text styles, UCSs, views,
 * viewports and dimension styles) and files them, together with the header variables. In the
 * binary form dwgOutFields and dwgInFields mirror each other field by field with no tags, so the
 * order and width of the calls are the format. The DXF writers emit tagged groups after a common
 * record head. Dimension and header variables come from macro lists, expanded once for each job,
 * so that accessors, code look-up and filing follow the same list.
 */
#include <algorithm>
#include <cmath>

#include "ColorFiling.h"
#include "DbImpl.h"
#include "DimVarValue.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbSymbolTable.h"

namespace {
// Writes the groups the DXF entries share: both subclass markers, the name and the flags in group
// 70. Callers run AcDbObject::dxfOutFields first and add their own groups afterwards, so the order
// within an entry is fixed here.
void writeRecordHead(AcDbDxfFiler* f, const ACHAR* subclass, const std::wstring& name, int flags = 0) {
    f->writeString(100, L"AcDbSymbolTableRecord");
    f->writeString(100, subclass);
    f->writeString(2, name);
    f->writeInt16(70, static_cast<Adesk::Int16>(flags));
}
// Checks a count read from the file before memory is allocated for it: 1000 items of 8 bytes need
// 8000 bytes still unread. On failure it also sets the filer's status, so a caller that returns
// filerStatus() reports the error.
Acad::ErrorStatus checkCount(AcDbDwgFiler* f, Adesk::UInt32 n, size_t itemSize) {
    if (static_cast<size_t>(n) * itemSize > f->bytesLeft()) {
        f->setFilerStatus(Acad::eEndOfFile);
        return Acad::eEndOfFile;
    }
    return Acad::eOk;
}
} // namespace

void applyCurDwgLayerTableChanges() {}

// ---------------------------------------------------------------- layer

AcDbLayerTableRecord::AcDbLayerTableRecord() {
    // A new layer starts with colour index 7, the same index dxfOutFields falls back to when the
    // colour has no usable one.
    m_color.setColorIndex(7);
}

// As in the other layer setters, the write check comes before the assignment, so that it runs
// while the field still holds its old value.
Acad::ErrorStatus AcDbLayerTableRecord::setIsFrozen(bool frozen) {
    assertWriteEnabled();
    m_frozen = frozen;
    return Acad::eOk;
}
// The off state is a flag of its own and leaves the colour untouched. The two are merged only in
// DXF, where a layer that is off has a negative colour number.
void AcDbLayerTableRecord::setIsOff(bool off) {
    assertWriteEnabled();
    m_off = off;
}
void AcDbLayerTableRecord::setIsLocked(bool locked) {
    assertWriteEnabled();
    m_locked = locked;
}
Acad::ErrorStatus AcDbLayerTableRecord::setIsHidden(bool hidden) {
    assertWriteEnabled();
    m_hidden = hidden;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbLayerTableRecord::setIsPlottable(bool plot) {
    assertWriteEnabled();
    m_plottable = plot;
    return Acad::eOk;
}
void AcDbLayerTableRecord::setColor(const AcCmColor& color) {
    assertWriteEnabled();
    m_color = color;
}
// The id is stored without a check that it names a live linetype. dxfOutFields copes with one that
// does not.
Acad::ErrorStatus AcDbLayerTableRecord::setLinetypeObjectId(AcDbObjectId id) {
    assertWriteEnabled();
    m_linetype = id;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbLayerTableRecord::setLineWeight(AcDb::LineWeight weight) {
    assertWriteEnabled();
    m_lineweight = weight;
    return Acad::eOk;
}
// A null text clears the description.
Acad::ErrorStatus AcDbLayerTableRecord::setDescription(const ACHAR* text) {
    assertWriteEnabled();
    m_description = text ? text : L"";
    return Acad::eOk;
}

// Packs the five switches into one byte, then writes colour, linetype, line weight and
// description. A frozen, plottable layer gives 1 + 16 = 17. dwgInFields must take the same bits
// and the same order.
Acad::ErrorStatus AcDbLayerTableRecord::dwgOutFields(AcDbDwgFiler* f) const {
    if (Acad::ErrorStatus es = AcDbSymbolTableRecord::dwgOutFields(f); es != Acad::eOk) return es;
    f->writeUInt8(static_cast<Adesk::UInt8>((m_frozen ? 1 : 0) | (m_off ? 2 : 0) | (m_locked ? 4 : 0) |
                                            (m_hidden ? 8 : 0) | (m_plottable ? 16 : 0)));
    cvdb::writeColor(f, m_color);
    f->writeHardPointerId(m_linetype);
    f->writeInt16(static_cast<Adesk::Int16>(m_lineweight));
    f->writeString(m_description);
    return f->filerStatus();
}

// Reads the layer's own fields into locals and assigns them only once the filer reports no error,
// so a truncated record does not leave them half replaced. The base class part has been read by
// then.
Acad::ErrorStatus AcDbLayerTableRecord::dwgInFields(AcDbDwgFiler* f) {
    if (Acad::ErrorStatus es = AcDbSymbolTableRecord::dwgInFields(f); es != Acad::eOk) return es;
    Adesk::UInt8 flags = 0;
    f->readUInt8(&flags);
    AcCmColor c = cvdb::readColor(f);
    AcDbObjectId lt;
    f->readHardPointerId(&lt);
    Adesk::Int16 lw = -3;
    f->readInt16(&lw);
    std::wstring desc;
    f->readString(desc);
    if (f->filerStatus() != Acad::eOk) return f->filerStatus();
    // Each test turns one bit into a bool: 17 sets frozen and plottable and clears the other
    // three.
    m_frozen = flags & 1;
    m_off = flags & 2;
    m_locked = flags & 4;
    m_hidden = flags & 8;
    m_plottable = flags & 16;
    m_color = c;
    m_linetype = lt;
    // The file holds a plain 16-bit number; dbLineWeight turns it into the enum value.
    m_lineweight = dbLineWeight(lw);
    m_description = desc;
    return Acad::eOk;
}

// Frozen and locked go into the flags of the record head with the same bit values, 1 and 4, as in
// the binary form. The off state travels in the sign of group 62 and plottable in group 290.
Acad::ErrorStatus AcDbLayerTableRecord::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbObject::dxfOutFields(f);
    writeRecordHead(f, L"AcDbLayerTableRecord", name(), (m_frozen ? 1 : 0) | (m_locked ? 4 : 0));
    int ci = m_color.colorIndex();
    // The index must lie in 1 to 255, because its sign carries the off state and a 0 could not
    // show it. Index 3 on a layer that is off is written as -3; an index outside the range becomes
    // 7.
    if (ci < 1 || ci > 255) ci = 7;
    f->writeInt16(62, static_cast<Adesk::Int16>(m_off ? -ci : ci));
    // A true colour is added next to the index, not instead of it.
    if (m_color.isByColor()) f->writeInt32(420, static_cast<Adesk::Int32>(m_color.rgb()));
    // DXF refers to the linetype by name, so the id is resolved here. A null id, an object that is
    // not loaded or an erased one gives Continuous.
    std::wstring lt = L"Continuous";
    if (AcDbStub* s = m_linetype.stub(); s && s->obj && !s->erased)
        if (auto* rec = AcDbSymbolTableRecord::cast(s->obj)) lt = rec->name();
    f->writeString(6, lt);
    f->writeInt16(290, m_plottable ? 1 : 0);
    f->writeInt16(370, static_cast<Adesk::Int16>(m_lineweight));
    return f->filerStatus();
}

// ---------------------------------------------------------------- linetype

AcDbLinetypeTableRecord::AcDbLinetypeTableRecord() = default;
Acad::ErrorStatus AcDbLinetypeTableRecord::setAsciiDescription(const ACHAR* text) {
    assertWriteEnabled();
    m_description = text ? text : L"";
    return Acad::eOk;
}
// The length is stored as given and is not recomputed when dashes change. A caller that edits
// dashes has to pass the new sum of their absolute sizes: 0.5 and -0.25 make 0.75.
void AcDbLinetypeTableRecord::setPatternLength(double length) {
    assertWriteEnabled();
    m_patternLength = length;
}
// Limits the count to 0 to 12, so 15 becomes 12 and -1 becomes 0. Growing adds dashes of length
// 0.0 and keeps the present ones; shrinking drops those at the end.
void AcDbLinetypeTableRecord::setNumDashes(int count) {
    assertWriteEnabled();
    m_dashes.resize(static_cast<size_t>(std::clamp(count, 0, 12)), 0.0);
}
// An index out of range gives 0.0, which is also the length of a dot, so callers should go by
// numDashes() rather than by the value.
double AcDbLinetypeTableRecord::dashLengthAt(int index) const {
    assertReadEnabled();
    return index >= 0 && index < numDashes() ? m_dashes[static_cast<size_t>(index)] : 0.0;
}
// Only changes dashes that exist, so setNumDashes has to come first. The index is checked before
// the write check, so a refused call does not reach assertWriteEnabled().
Acad::ErrorStatus AcDbLinetypeTableRecord::setDashLengthAt(int index, double value) {
    if (index < 0 || index >= static_cast<int>(m_dashes.size())) return Acad::eInvalidIndex;
    assertWriteEnabled();
    m_dashes[static_cast<size_t>(index)] = value;
    return Acad::eOk;
}

// The dash count comes before the dashes, since the reader needs it to know how many doubles
// follow.
Acad::ErrorStatus AcDbLinetypeTableRecord::dwgOutFields(AcDbDwgFiler* f) const {
    if (Acad::ErrorStatus es = AcDbSymbolTableRecord::dwgOutFields(f); es != Acad::eOk) return es;
    f->writeString(m_description);
    f->writeDouble(m_patternLength);
    f->writeBool(m_scaledToFit);
    f->writeUInt32(static_cast<Adesk::UInt32>(m_dashes.size()));
    for (double d : m_dashes)
        f->writeDouble(d);
    return f->filerStatus();
}

// Fills locals first, like the layer, and replaces the linetype's own fields together at the end.
Acad::ErrorStatus AcDbLinetypeTableRecord::dwgInFields(AcDbDwgFiler* f) {
    if (Acad::ErrorStatus es = AcDbSymbolTableRecord::dwgInFields(f); es != Acad::eOk) return es;
    std::wstring desc;
    double len = 0;
    bool fit = false;
    Adesk::UInt32 n = 0;
    f->readString(desc);
    f->readDouble(&len);
    f->readBool(&fit);
    // The count is compared with the bytes left, at 8 bytes a dash, before the vector is sized. A
    // damaged count thus ends in eEndOfFile instead of a huge allocation.
    if (f->readUInt32(&n) != Acad::eOk || checkCount(f, n, 8) != Acad::eOk) return f->filerStatus();
    std::vector<double> dashes(n);
    for (double& d : dashes)
        f->readDouble(&d);
    if (f->filerStatus() != Acad::eOk) return f->filerStatus();
    m_description = desc;
    m_patternLength = len;
    m_scaledToFit = fit;
    m_dashes = std::move(dashes);
    return Acad::eOk;
}

// Group 73 announces the number of dashes and group 40 the pattern length; both precede the dashes
// they describe.
Acad::ErrorStatus AcDbLinetypeTableRecord::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbObject::dxfOutFields(f);
    writeRecordHead(f, L"AcDbLinetypeTableRecord", name());
    f->writeString(3, m_description);
    f->writeInt16(72, 65);
    f->writeInt16(73, static_cast<Adesk::Int16>(m_dashes.size()));
    f->writeDouble(40, m_patternLength);
    // Each dash is a pair of groups, 49 and 74. The record keeps only lengths, so 74 is constant.
    for (double d : m_dashes) {
        f->writeDouble(49, d);
        f->writeInt16(74, 0);
    }
    return f->filerStatus();
}

Acad::ErrorStatus acdbLoadLineTypeFile(const ACHAR* ltname, const ACHAR* fname, AcDbDatabase* pDb);

// ---------------------------------------------------------------- text style

AcDbTextStyleTableRecord::AcDbTextStyleTableRecord() = default;
// A null name is stored as an empty one; the same holds for the big font below.
Acad::ErrorStatus AcDbTextStyleTableRecord::setFileName(const ACHAR* name) {
    assertWriteEnabled();
    m_font = name ? name : L"";
    return Acad::eOk;
}
Acad::ErrorStatus AcDbTextStyleTableRecord::setBigFontFileName(const ACHAR* name) {
    assertWriteEnabled();
    m_bigFont = name ? name : L"";
    return Acad::eOk;
}
// Zero is accepted and only a negative size is refused. The check precedes the write check, so a
// refused size leaves the record alone.
Acad::ErrorStatus AcDbTextStyleTableRecord::setTextSize(double size) {
    if (size < 0) return Acad::eNegativeValueNotAllowed;
    assertWriteEnabled();
    m_textSize = size;
    return Acad::eOk;
}
// Written as a negated comparison so that a NaN, for which xScale > 0 is false, is refused along
// with zero and negative factors.
Acad::ErrorStatus AcDbTextStyleTableRecord::setXScale(double xScale) {
    if (!(xScale > 0)) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_xScale = xScale;
    return Acad::eOk;
}
// The angle is kept as given, without range reduction. In DXF it goes through writeAngle, unlike
// the sizes and factors, which use writeDouble.
Acad::ErrorStatus AcDbTextStyleTableRecord::setObliquingAngle(double angle) {
    assertWriteEnabled();
    m_oblique = angle;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbTextStyleTableRecord::setPriorSize(double size) {
    assertWriteEnabled();
    m_priorSize = size;
    return Acad::eOk;
}

// The shape and vertical switches share a byte with the values 1 and 4; m_flagBits follows in a
// byte of its own and is passed on unread.
Acad::ErrorStatus AcDbTextStyleTableRecord::dwgOutFields(AcDbDwgFiler* f) const {
    if (Acad::ErrorStatus es = AcDbSymbolTableRecord::dwgOutFields(f); es != Acad::eOk) return es;
    f->writeString(m_font);
    f->writeString(m_bigFont);
    f->writeDouble(m_textSize);
    f->writeDouble(m_xScale);
    f->writeDouble(m_oblique);
    f->writeDouble(m_priorSize);
    f->writeUInt8(static_cast<Adesk::UInt8>((m_isShape ? 1 : 0) | (m_vertical ? 4 : 0)));
    f->writeUInt8(m_flagBits);
    return f->filerStatus();
}

// The style's fields are assigned only after the whole record has been read without error. Reads
// have to stay in the order of dwgOutFields.
Acad::ErrorStatus AcDbTextStyleTableRecord::dwgInFields(AcDbDwgFiler* f) {
    if (Acad::ErrorStatus es = AcDbSymbolTableRecord::dwgInFields(f); es != Acad::eOk) return es;
    std::wstring font, big;
    double size = 0, xs = 1, obl = 0, prior = 0;
    Adesk::UInt8 flags = 0, gen = 0;
    f->readString(font);
    f->readString(big);
    f->readDouble(&size);
    f->readDouble(&xs);
    f->readDouble(&obl);
    f->readDouble(&prior);
    f->readUInt8(&flags);
    f->readUInt8(&gen);
    if (f->filerStatus() != Acad::eOk) return f->filerStatus();
    m_font = font;
    m_bigFont = big;
    m_textSize = size;
    m_xScale = xs;
    m_oblique = obl;
    m_priorSize = prior;
    // A flags byte of 5 sets both switches, 4 just the vertical one.
    m_isShape = flags & 1;
    m_vertical = flags & 4;
    m_flagBits = gen;
    return Acad::eOk;
}

// Shape and vertical reuse the bit values 1 and 4 in group 70, while m_flagBits goes out
// separately in group 71.
Acad::ErrorStatus AcDbTextStyleTableRecord::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbObject::dxfOutFields(f);
    writeRecordHead(f, L"AcDbTextStyleTableRecord", name(), (m_isShape ? 1 : 0) | (m_vertical ? 4 : 0));
    f->writeDouble(40, m_textSize);
    f->writeDouble(41, m_xScale);
    f->writeAngle(50, m_oblique);
    f->writeInt16(71, m_flagBits);
    f->writeDouble(42, m_priorSize);
    f->writeString(3, m_font);
    f->writeString(4, m_bigFont);
    return f->filerStatus();
}

// ---------------------------------------------------------------- regapp

Acad::ErrorStatus AcDbRegAppTableRecord::dxfOutFields(AcDbDxfFiler* f) const {
    // A registered application adds nothing to the shared groups, so the record head is its whole
    // entry.
    AcDbObject::dxfOutFields(f);
    writeRecordHead(f, L"AcDbRegAppTableRecord", name());
    return f->filerStatus();
}

// ---------------------------------------------------------------- UCS and views

Acad::ErrorStatus AcDbUCSTableRecord::dwgOutFields(AcDbDwgFiler* f) const {
    // Origin, then x axis, then y axis; the reader below relies on this order. No z axis is filed.
    if (Acad::ErrorStatus es = AcDbSymbolTableRecord::dwgOutFields(f); es != Acad::eOk) return es;
    f->writePoint3d(m_origin);
    f->writeVector3d(m_x);
    f->writeVector3d(m_y);
    return f->filerStatus();
}
// Reads straight into the fields, without locals. The returned filer status tells the caller
// whether they are complete.
Acad::ErrorStatus AcDbUCSTableRecord::dwgInFields(AcDbDwgFiler* f) {
    if (Acad::ErrorStatus es = AcDbSymbolTableRecord::dwgInFields(f); es != Acad::eOk) return es;
    f->readPoint3d(&m_origin);
    f->readVector3d(&m_x);
    f->readVector3d(&m_y);
    return f->filerStatus();
}
// Origin and axes come from the record; groups 79 and 146 are constants.
Acad::ErrorStatus AcDbUCSTableRecord::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbObject::dxfOutFields(f);
    writeRecordHead(f, L"AcDbUCSTableRecord", name());
    f->writePoint3d(10, m_origin);
    f->writeVector3d(11, m_x);
    f->writeVector3d(12, m_y);
    f->writeInt16(79, 0);
    f->writeDouble(146, 0.0);
    return f->filerStatus();
}

// The view fields that AcDbViewportTableRecord files ahead of its own corners. A field added here
// therefore shifts the viewport's data as well, and needs its counterpart at the same place in
// dwgInFields.
Acad::ErrorStatus AcDbAbstractViewTableRecord::dwgOutFields(AcDbDwgFiler* f) const {
    if (Acad::ErrorStatus es = AcDbSymbolTableRecord::dwgOutFields(f); es != Acad::eOk) return es;
    f->writePoint2d(m_center);
    f->writeDouble(m_height);
    f->writeDouble(m_width);
    f->writeDouble(m_twist);
    f->writeDouble(m_lens);
    f->writePoint3d(m_target);
    f->writeVector3d(m_viewDir);
    return f->filerStatus();
}
// Takes the fields in the order written above, directly into the members; failure shows only in
// the returned status.
Acad::ErrorStatus AcDbAbstractViewTableRecord::dwgInFields(AcDbDwgFiler* f) {
    if (Acad::ErrorStatus es = AcDbSymbolTableRecord::dwgInFields(f); es != Acad::eOk) return es;
    f->readPoint2d(&m_center);
    f->readDouble(&m_height);
    f->readDouble(&m_width);
    f->readDouble(&m_twist);
    f->readDouble(&m_lens);
    f->readPoint3d(&m_target);
    f->readVector3d(&m_viewDir);
    return f->filerStatus();
}

// Size, centre, direction, target, lens and twist come from the record; the groups written with a
// literal 0 do not depend on it. Group 41 is the width itself here, whereas the viewport entry
// puts a ratio there.
Acad::ErrorStatus AcDbViewTableRecord::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbObject::dxfOutFields(f);
    writeRecordHead(f, L"AcDbViewTableRecord", name());
    f->writeDouble(40, height());
    f->writePoint2d(10, centerPoint());
    f->writeDouble(41, width());
    f->writeVector3d(11, viewDirection());
    f->writePoint3d(12, target());
    f->writeDouble(42, lensLength());
    f->writeDouble(43, 0.0);
    f->writeDouble(44, 0.0);
    f->writeAngle(50, viewTwist());
    f->writeInt16(71, 0);
    f->writeInt16(281, 0);
    f->writeInt16(72, 0);
    return f->filerStatus();
}

// The shared view fields come first and the two corners last. Both directions must call the base
// version before touching the corners.
Acad::ErrorStatus AcDbViewportTableRecord::dwgOutFields(AcDbDwgFiler* f) const {
    if (Acad::ErrorStatus es = AcDbAbstractViewTableRecord::dwgOutFields(f); es != Acad::eOk) return es;
    f->writePoint2d(m_ll);
    f->writePoint2d(m_ur);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbViewportTableRecord::dwgInFields(AcDbDwgFiler* f) {
    if (Acad::ErrorStatus es = AcDbAbstractViewTableRecord::dwgInFields(f); es != Acad::eOk) return es;
    f->readPoint2d(&m_ll);
    f->readPoint2d(&m_ur);
    return f->filerStatus();
}
// Group numbers differ from those of a view: the centre is in 12, because 10 and 11 hold the
// corners, and the twist is in 51, with 50 fixed at 0. Groups given literal values do not reflect
// anything stored in the record.
Acad::ErrorStatus AcDbViewportTableRecord::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbObject::dxfOutFields(f);
    writeRecordHead(f, L"AcDbViewportTableRecord", name());
    f->writePoint2d(10, m_ll);
    f->writePoint2d(11, m_ur);
    f->writePoint2d(12, centerPoint());
    f->writePoint2d(13, AcGePoint2d(0, 0));
    f->writePoint2d(14, AcGePoint2d(10, 10));
    f->writePoint2d(15, AcGePoint2d(10, 10));
    f->writeVector3d(16, viewDirection());
    f->writePoint3d(17, target());
    f->writeDouble(40, height());
    // The width is expressed as a ratio to the height: 20 wide and 10 high gives 2. A height of
    // zero or less gives 1.0, which avoids the division.
    f->writeDouble(41, height() > 0 ? width() / height() : 1.0);
    f->writeDouble(42, lensLength());
    f->writeDouble(43, 0.0);
    f->writeDouble(44, 0.0);
    f->writeAngle(50, 0.0);
    f->writeAngle(51, viewTwist());
    f->writeInt16(71, 0);
    f->writeInt16(72, 1000);
    f->writeInt16(73, 1);
    f->writeInt16(74, 3);
    f->writeInt16(75, 0);
    f->writeInt16(76, 0);
    f->writeInt16(77, 0);
    f->writeInt16(78, 0);
    return f->filerStatus();
}

// ---------------------------------------------------------------- dimension style

AcDbObjectId dbArrowBlock(AcDbDatabase* db, const ACHAR* name) {
    // Turns an arrow name into a block id, creating the block if need be. A null database, an
    // empty name or "." means no block and gives a null id.
    if (!db || !name || !*name || std::wstring_view(name) == L".") return AcDbObjectId();
    AcDbStub* s = db->blockTableId().stub();
    if (!s || !s->obj) return AcDbObjectId();
    auto* table = static_cast<AcDbBlockTable*>(s->obj);
    DbInternalAccess access;
    AcDbObjectId id;
    // Tries the name as given, then with a leading underscore. For DOT that is DOT, then _DOT; if
    // neither exists, an empty _DOT is created, which the next call finds at the second try.
    if (table->getAt(name, id) == Acad::eOk) return id;
    std::wstring underscored = std::wstring(L"_") + name;
    if (name[0] != L'_' && table->getAt(underscored.c_str(), id) == Acad::eOk) return id;
    // The host makes a missing arrow block from its own definitions; here it is empty.
    auto* rec = new AcDbBlockTableRecord;
    // The add runs only if the name was accepted. If either step fails the record is still owned
    // here and is deleted.
    if (rec->setName(name[0] == L'_' ? name : underscored.c_str()) != Acad::eOk ||
        table->add(id, rec) != Acad::eOk) {
        delete rec;
        return AcDbObjectId();
    }
    // Once added, the record belongs to the table, so it is closed and not deleted.
    rec->close();
    return id;
}

// The reverse of dbArrowBlock. A null, unloaded or erased block gives ".", which dbArrowBlock
// turns back into a null id. A name found or made with an underscore comes back with it.
std::wstring dbArrowName(AcDbObjectId id) {
    AcDbStub* s = id.stub();
    auto* rec = s && s->obj && !s->erased ? AcDbSymbolTableRecord::cast(s->obj) : nullptr;
    return rec ? rec->name() : std::wstring(L".");
}

// The values are allocated with the record, and the accessors below rely on that: they use
// m_values without a null test.
AcDbDimStyleTableRecord::AcDbDimStyleTableRecord() : m_values(std::make_unique<Values>()) {}
// The unique_ptr can only destroy Values where that type is complete, so this definition must stay
// in a source that sees it.
AcDbDimStyleTableRecord::~AcDbDimStyleTableRecord() = default;

// Produces the getter and setter of one dimension variable. The kind selects the C++ type, and
// dimVarOut and dimVarIn convert between it and the stored form. Block kinds also get a setter
// that takes a name and passes it through dbArrowBlock, so setting an arrow by name may add a
// block to the database.
#define RDIM_IMPL(getter, Setter, code, kind, dflt)                                                          \
    ACDB_DIMVAR_TYPE_##kind AcDbDimStyleTableRecord::getter() const {                                        \
        assertReadEnabled();                                                                                 \
        return cvdb::dimVarOut(m_values->getter);                                                            \
    }                                                                                                        \
    Acad::ErrorStatus AcDbDimStyleTableRecord::set##Setter(ACDB_DIMVAR_TYPE_##kind v) {                      \
        assertWriteEnabled();                                                                                \
        cvdb::dimVarIn(m_values->getter, v);                                                                 \
        return Acad::eOk;                                                                                    \
    }                                                                                                        \
    ACDB_DIMVAR_IF_BLK_##kind(Acad::ErrorStatus AcDbDimStyleTableRecord::set##Setter(                        \
        const ACHAR* blockName) { return set##Setter(dbArrowBlock(databaseToUse(), blockName)); })
// One expansion for each variable in the list; a variable added to the list gets its accessors
// here without further code.
ACDB_DIMVARS(RDIM_IMPL)
#undef RDIM_IMPL

std::wstring AcDbDimStyleTableRecord::dimblkName() const {
    // These three return the block's name as stored, or "." when no live block is set.
    return dbArrowName(m_values->dimblk);
}
std::wstring AcDbDimStyleTableRecord::dimblk1Name() const {
    return dbArrowName(m_values->dimblk1);
}
std::wstring AcDbDimStyleTableRecord::dimblk2Name() const {
    return dbArrowName(m_values->dimblk2);
}

// Copies the values themselves, so the two styles stay independent afterwards. The style's name is
// not part of them, and ids are taken over as they are, without translation to another database.
Acad::ErrorStatus AcDbDimStyleTableRecord::copyValuesFrom(const AcDbDimStyleTableRecord* other) {
    if (!other) return Acad::eNullObjectPointer;
    assertWriteEnabled();
    *m_values = *other->m_values;
    return Acad::eOk;
}

// One case for each variable, so two list entries with the same code would fail to compile.
#define GETBC(getter, Setter, code, kind, dflt)                                                              \
    case code:                                                                                               \
        value = cvdb::dimVarToRb(code, m_values->getter);                                                    \
        return Acad::eOk;

// The output is set to null first, so an unknown code returns eKeyNotFound with no stale pointer
// left in value.
Acad::ErrorStatus AcDbDimStyleTableRecord::getByCode(int code, resbuf*& value) const {
    value = nullptr;
    switch (code) {
        ACDB_DIMVARS(GETBC)
    default:
        return Acad::eKeyNotFound;
    }
}

// The write check sits inside the case, so it is reached only for a code the list knows.
#define SETBC(getter, Setter, code, kind, dflt)                                                              \
    case code:                                                                                               \
        assertWriteEnabled();                                                                                \
        cvdb::dimVarFromRb(v, m_values->getter);                                                             \
        return Acad::eOk;

// A null buffer is refused before the code is looked at; an unknown code changes nothing.
Acad::ErrorStatus AcDbDimStyleTableRecord::setByCode(int code, const resbuf* v) {
    if (!v) return Acad::eNullObjectPointer;
    switch (code) {
        ACDB_DIMVARS(SETBC)
    default:
        return Acad::eKeyNotFound;
    }
}

// One writer for each kind of variable. FOUT pastes the kind onto FOUT_ to pick it, and the macros
// use the names f and v of the function they expand in. A new kind needs an entry here, in the
// FIN_ set and in the accessor types.
#define FOUT_D(g) f->writeDouble(v.g);
#define FOUT_I(g) f->writeInt32(v.g);
#define FOUT_B(g) f->writeBool(v.g);
#define FOUT_S(g) f->writeString(v.g);
#define FOUT_C(g) cvdb::writeColor(f, v.g);
#define FOUT_W(g) f->writeInt16(static_cast<Adesk::Int16>(v.g));
#define FOUT_BLK(g) f->writeHardPointerId(v.g);
#define FOUT_TXS(g) f->writeHardPointerId(v.g);
#define FOUT_LT(g) f->writeHardPointerId(v.g);
#define FOUT(getter, Setter, code, kind, dflt) FOUT_##kind(getter)
// The order of ACDB_DIMVARS is the binary layout, for dimension styles as well as for the header.
// Inserting, moving or removing a list entry shifts everything after it in data already written.
Acad::ErrorStatus fileOutDimVars(AcDbDwgFiler* f, const DimVarValues& v) {
    ACDB_DIMVARS(FOUT)
    return f->filerStatus();
}

// The readers, matching FOUT_ kind by kind in width and type.
#define FIN_D(g) f->readDouble(&v.g);
// The braces give each expansion its own x, so the macro can be repeated in one function.
#define FIN_I(g)                                                                                             \
    {                                                                                                        \
        Adesk::Int32 x = 0;                                                                                  \
        f->readInt32(&x);                                                                                    \
        v.g = x;                                                                                             \
    }
#define FIN_B(g) f->readBool(&v.g);
#define FIN_S(g) f->readString(v.g);
#define FIN_C(g) v.g = cvdb::readColor(f);
// Line weights are stored in 16 bits and go through dbLineWeight to become the enum.
#define FIN_W(g)                                                                                             \
    {                                                                                                        \
        Adesk::Int16 x = 0;                                                                                  \
        f->readInt16(&x);                                                                                    \
        v.g = dbLineWeight(x);                                                                               \
    }
#define FIN_BLK(g) f->readHardPointerId(&v.g);
#define FIN_TXS(g) f->readHardPointerId(&v.g);
#define FIN_LT(g) f->readHardPointerId(&v.g);
#define FIN(getter, Setter, code, kind, dflt) FIN_##kind(getter)
// Writes into v as it reads, so v may be partly filled when the status is bad. A caller that must
// keep its old values passes a temporary, as the dimension style does.
Acad::ErrorStatus fileInDimVars(AcDbDwgFiler* f, DimVarValues& v) {
    ACDB_DIMVARS(FIN)
    return f->filerStatus();
}

Acad::ErrorStatus AcDbDimStyleTableRecord::dwgOutFields(AcDbDwgFiler* f) const {
    if (Acad::ErrorStatus es = AcDbSymbolTableRecord::dwgOutFields(f); es != Acad::eOk) return es;
    return fileOutDimVars(f, *m_values);
}

Acad::ErrorStatus AcDbDimStyleTableRecord::dwgInFields(AcDbDwgFiler* f) {
    if (Acad::ErrorStatus es = AcDbSymbolTableRecord::dwgInFields(f); es != Acad::eOk) return es;
    // The values are read into a temporary and copied over the style's own only if the whole list
    // was read.
    Values v;
    if (fileInDimVars(f, v) != Acad::eOk) return f->filerStatus();
    *m_values = v;
    return Acad::eOk;
}

// The DXF forms are narrower than the binary ones: integers are cast to 16 bits, switches become 1
// or 0, and a colour is reduced to its index.
#define DXF_D(g, code) f->writeDouble(code, v.g);
#define DXF_I(g, code) f->writeInt16(code, static_cast<Adesk::Int16>(v.g));
#define DXF_B(g, code) f->writeInt16(code, v.g ? 1 : 0);
#define DXF_S(g, code) f->writeString(code, v.g);
#define DXF_C(g, code) f->writeInt16(code, static_cast<Adesk::Int16>(v.g.colorIndex()));
#define DXF_W(g, code) f->writeInt16(code, static_cast<Adesk::Int16>(v.g));
// A reference is written only if it is valid, not erased and in this record's database. Otherwise
// the group is left out altogether, so no handle points to a missing or foreign object.
#define DXF_ID(g, code)                                                                                      \
    if (v.g.isValid() && !v.g.isErased() && v.g.database() == database()) f->writeObjectId(code, v.g);
#define DXF_BLK(g, code) DXF_ID(g, code)
#define DXF_TXS(g, code) DXF_ID(g, code)
#define DXF_LT(g, code) DXF_ID(g, code)
#define DXFW(getter, Setter, code, kind, dflt) DXF_##kind(getter, code)

// The variables are listed by hand, unlike in the binary form. One added to ACDB_DIMVARS is filed
// in DWG by itself but reaches DXF only with an entry here. The local v is the name the DXF_
// macros expect.
Acad::ErrorStatus AcDbDimStyleTableRecord::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbObject::dxfOutFields(f);
    writeRecordHead(f, L"AcDbDimStyleTableRecord", name());
    const Values& v = *m_values;
    // Only the codes every reader knows for DIMSTYLE entries.
    // clang-format off
    DXF_S(dimpost, 3) DXF_S(dimapost, 4) DXF_D(dimscale, 40) DXF_D(dimasz, 41)
    DXF_D(dimexo, 42) DXF_D(dimdli, 43) DXF_D(dimexe, 44) DXF_D(dimrnd, 45)
    DXF_D(dimdle, 46) DXF_D(dimtp, 47) DXF_D(dimtm, 48) DXF_D(dimtxt, 140)
    DXF_D(dimcen, 141) DXF_D(dimtsz, 142) DXF_D(dimaltf, 143) DXF_D(dimlfac, 144)
    DXF_D(dimtvp, 145) DXF_D(dimtfac, 146) DXF_D(dimgap, 147) DXF_D(dimaltrnd, 148)
    DXF_B(dimtol, 71) DXF_B(dimlim, 72) DXF_B(dimtih, 73) DXF_B(dimtoh, 74)
    DXF_B(dimse1, 75) DXF_B(dimse2, 76) DXF_I(dimtad, 77) DXF_I(dimzin, 78)
    DXF_I(dimazin, 79) DXF_B(dimalt, 170) DXF_I(dimaltd, 171) DXF_B(dimtofl, 172)
    DXF_B(dimsah, 173) DXF_B(dimtix, 174) DXF_B(dimsoxd, 175) DXF_C(dimclrd, 176)
    DXF_C(dimclre, 177) DXF_C(dimclrt, 178) DXF_I(dimadec, 179) DXF_I(dimdec, 271)
    DXF_I(dimtdec, 272) DXF_I(dimaltu, 273) DXF_I(dimalttd, 274) DXF_I(dimaunit, 275)
    DXF_I(dimfrac, 276) DXF_I(dimlunit, 277) DXF_I(dimdsep, 278) DXF_I(dimtmove, 279)
    DXF_I(dimjust, 280) DXF_B(dimsd1, 281) DXF_B(dimsd2, 282) DXF_I(dimtolj, 283)
    DXF_I(dimtzin, 284) DXF_I(dimaltz, 285) DXF_I(dimalttz, 286) DXF_B(dimupt, 288)
    DXF_I(dimatfit, 289) DXF_TXS(dimtxsty, 340) DXF_BLK(dimldrblk, 341) DXF_BLK(dimblk, 342)
    DXF_BLK(dimblk1, 343) DXF_BLK(dimblk2, 344) DXF_W(dimlwd, 371) DXF_W(dimlwe, 372)
    return f->filerStatus();
    // clang-format on
}

// ---------------------------------------------------------------- header filing

#define HOUT(getter, Setter, NAME, TYPE, DFLT, CODE) hout(f, v.getter);
// HIN and its counterpart HOUT leave the choice of format to overloading on the field's type, so
// the header list needs no kind column as the dimension list does.
#define HIN(getter, Setter, NAME, TYPE, DFLT, CODE) hin(f, v.getter);
namespace {
// One overload for each type a header variable can have. A variable of a new type needs both a
// hout and a hin, and the two must agree on the stored width.
void hout(AcDbDwgFiler* f, double x) {
    f->writeDouble(x);
}
void hout(AcDbDwgFiler* f, int x) {
    f->writeInt32(x);
}
void hout(AcDbDwgFiler* f, bool x) {
    f->writeBool(x);
}
void hout(AcDbDwgFiler* f, const AcGePoint2d& x) {
    f->writePoint2d(x);
}
void hout(AcDbDwgFiler* f, const AcGePoint3d& x) {
    f->writePoint3d(x);
}
void hout(AcDbDwgFiler* f, const AcGeVector3d& x) {
    f->writeVector3d(x);
}
void hout(AcDbDwgFiler* f, const AcCmColor& x) {
    cvdb::writeColor(f, x);
}
// Stored in 16 bits, not the 32 of an int; the matching hin reads the same width.
void hout(AcDbDwgFiler* f, AcDb::LineWeight x) {
    f->writeInt16(static_cast<Adesk::Int16>(x));
}
void hout(AcDbDwgFiler* f, const AcDbObjectId& x) {
    f->writeHardPointerId(x);
}
void hin(AcDbDwgFiler* f, double& x) {
    f->readDouble(&x);
}
// Reads through a local of the filer's own integer type, which starts at 0.
void hin(AcDbDwgFiler* f, int& x) {
    Adesk::Int32 v = 0;
    f->readInt32(&v);
    x = v;
}
void hin(AcDbDwgFiler* f, bool& x) {
    f->readBool(&x);
}
void hin(AcDbDwgFiler* f, AcGePoint2d& x) {
    f->readPoint2d(&x);
}
void hin(AcDbDwgFiler* f, AcGePoint3d& x) {
    f->readPoint3d(&x);
}
void hin(AcDbDwgFiler* f, AcGeVector3d& x) {
    f->readVector3d(&x);
}
void hin(AcDbDwgFiler* f, AcCmColor& x) {
    x = cvdb::readColor(f);
}
// Goes through dbLineWeight, as for layers and dimension variables, so the raw number is not cast
// to the enum here.
void hin(AcDbDwgFiler* f, AcDb::LineWeight& x) {
    Adesk::Int16 v = 0;
    f->readInt16(&v);
    x = dbLineWeight(v);
}
void hin(AcDbDwgFiler* f, AcDbObjectId& x) {
    f->readHardPointerId(&x);
}
} // namespace

// General variables in list order, then the current dimension values in the same layout as a
// dimension style's. As there, the list order is the file layout.
Acad::ErrorStatus fileOutHeader(AcDbDwgFiler* f, const HeaderValues& v) {
    ACDB_HEADERVARS(HOUT)
    return fileOutDimVars(f, v.dim);
}

// Reads in the order fileOutHeader writes, directly into v. The hin calls drop the results of
// single reads, so the filer status returned at the end is the only report of a failure.
Acad::ErrorStatus fileInHeader(AcDbDwgFiler* f, HeaderValues& v) {
    ACDB_HEADERVARS(HIN)
    // A text height the host refuses (a drawing written before it refused
    // 0) is read as the default, so the text commands can take it.
    if (!cvdb::isTextHeight(v.textsize)) v.textsize = HeaderValues().textsize;
    return fileInDimVars(f, v.dim);
}
