/*
 * Holds the properties common to all drawing entities (colour, layer, linetype, linetype scale,
 * lineweight, visibility), changes them, and files them in binary and DXF form. Setters that
 * validate do so before assertWriteEnabled() and the store, so a refused value changes nothing.
 * Layers and linetypes are kept as object ids; the overloads taking a name look it up in the
 * drawing's table and pass the id on. The geometry operations answer eNotImplementedYet at this
 * level.
 */
#include "db/AcDbEntity.h"

#include <string>

#include "ColorFiling.h"
#include "DbImpl.h"
#include "RxClassRegistry.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbSymbolTable.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbEntity, AcDbObject, nullptr, L"")

const AcDbFullSubentPath kNullSubent;

AcDbEntity::AcDbEntity() = default;
AcDbEntity::~AcDbEntity() = default;

namespace {
// Returns an empty string when the id has no object behind it or the object is not a symbol table
// record, so callers cannot tell these cases from a record with no name.
std::wstring recordName(AcDbObjectId id) {
    AcDbStub* s = id.stub();
    if (!s || !s->obj) return std::wstring();
    auto* rec = AcDbSymbolTableRecord::cast(s->obj);
    return rec ? rec->name() : std::wstring();
}
AcDbObjectId lookUp(AcDbDatabase* db, AcDbObjectId tableId, const ACHAR* name) {
    (void)db;
    AcDbStub* s = tableId.stub();
    if (!s || !s->obj || !name) return AcDbObjectId();
    DbInternalAccess access;
    AcDbObjectId id;
    // The cast is unchecked, so tableId must belong to a symbol table. The id starts out null, and
    // callers test it instead of a status.
    static_cast<AcDbSymbolTable*>(s->obj)->getAt(name, id);
    return id;
}
} // namespace

Acad::ErrorStatus AcDbEntity::setColor(const AcCmColor& color, Adesk::Boolean) {
    assertWriteEnabled();
    m_color = color;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setColorIndex(Adesk::UInt16 color, Adesk::Boolean) {
    // Valid indexes run from 0 to 256, where 256 means the colour of the layer.
    if (color > 256) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_color.setColorIndex(color);
    return Acad::eOk;
}

ACHAR* AcDbEntity::layer() const {
    return dbDupString(layerName());
}
std::wstring AcDbEntity::layerName() const {
    return recordName(m_layerId);
}

Acad::ErrorStatus AcDbEntity::setLayer(const ACHAR* newVal, Adesk::Boolean doSubents, bool allowHiddenLayer) {
    AcDbDatabase* db = databaseToUse();
    if (!db) return Acad::eNoDatabase;
    AcDbObjectId id = lookUp(db, db->layerTableId(), newVal);
    // A name that still leads to an erased record is treated as not found.
    if (id.isNull() || id.isErased()) return Acad::eKeyNotFound;
    return setLayer(id, doSubents, allowHiddenLayer);
}

Acad::ErrorStatus AcDbEntity::setLayer(AcDbObjectId newVal, Adesk::Boolean, bool allowHiddenLayer) {
    // The cast turns away ids of other kinds of object, such as a linetype, before one can be
    // stored as a layer.
    if (!newVal.isValid() || !AcDbLayerTableRecord::cast(newVal.stub()->obj)) return Acad::eInvalidLayer;
    // An id has meaning only within its own drawing. An entity that is in no database yet skips
    // this test and accepts a layer from any drawing.
    if (database() && newVal.database() != database()) return Acad::eWrongDatabase;
    if (!allowHiddenLayer && AcDbImpl::layerHidden(newVal)) return Acad::eHiddenLayerNotAllowed;
    assertWriteEnabled();
    m_layerId = newVal;
    return Acad::eOk;
}

ACHAR* AcDbEntity::linetype() const {
    return dbDupString(linetypeName());
}
std::wstring AcDbEntity::linetypeName() const {
    return recordName(m_linetypeId);
}

Acad::ErrorStatus AcDbEntity::setLinetype(const ACHAR* newVal, Adesk::Boolean doSubents) {
    AcDbDatabase* db = databaseToUse();
    if (!db) return Acad::eNoDatabase;
    AcDbObjectId id = lookUp(db, db->linetypeTableId(), newVal);
    if (id.isNull() || id.isErased()) return Acad::eKeyNotFound;
    return setLinetype(id, doSubents);
}

Acad::ErrorStatus AcDbEntity::setLinetype(AcDbObjectId newVal, Adesk::Boolean) {
    // Follows the same order as setLayer: the kind of record, then the drawing, and only then the
    // write.
    if (!newVal.isValid() || !AcDbLinetypeTableRecord::cast(newVal.stub()->obj))
        return Acad::eInvalidLinetype;
    if (database() && newVal.database() != database()) return Acad::eWrongDatabase;
    assertWriteEnabled();
    m_linetypeId = newVal;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setLinetypeScale(double newval, Adesk::Boolean) {
    // Written as a negation so that NaN is refused too; newval <= 0.0 would be false for NaN and
    // let it through.
    if (!(newval > 0.0)) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_ltscale = newval;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setLineWeight(AcDb::LineWeight newVal, Adesk::Boolean) {
    assertWriteEnabled();
    m_lineweight = newVal;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setVisibility(AcDb::Visibility newVal, Adesk::Boolean) {
    assertWriteEnabled();
    m_visibility = newVal;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setPropertiesFrom(const AcDbEntity* pEntity, Adesk::Boolean doSubents) {
    if (!pEntity) return Acad::eNullEntityPointer;
    assertWriteEnabled();
    m_color = pEntity->m_color;
    // Ids can be copied as they are within one drawing, and also when this entity is in no
    // database, where there are no tables to search.
    if (!database() || pEntity->database() == database()) {
        m_layerId = pEntity->m_layerId;
        m_linetypeId = pEntity->m_linetypeId;
    } else {
        // Another drawing: the same names here, when they exist.
        AcDbDatabase* db = database();
        AcDbObjectId l = lookUp(db, db->layerTableId(), pEntity->layerName().c_str());
        // When the drawing has no layer of that name, the present layer is kept. The linetype is
        // treated the same way below.
        if (!l.isNull()) m_layerId = l;
        AcDbObjectId t = lookUp(db, db->linetypeTableId(), pEntity->linetypeName().c_str());
        if (!t.isNull()) m_linetypeId = t;
    }
    m_ltscale = pEntity->m_ltscale;
    m_lineweight = pEntity->m_lineweight;
    m_visibility = pEntity->m_visibility;
    (void)doSubents;
    return Acad::eOk;
}

void AcDbEntity::setDatabaseDefaults() {
    setDatabaseDefaults(nullptr);
}

void AcDbEntity::setDatabaseDefaults(AcDbDatabase* pDb) {
    AcDbDatabase* db =
        database() ? database() : (pDb ? pDb : acdbHostApplicationServices()->workingDatabase());
    if (!db) return;
    assertWriteEnabled();
    m_layerId = db->clayer();
    m_color = db->cecolor();
    m_linetypeId = db->celtype();
    m_ltscale = db->celtscale();
    m_lineweight = db->celweight();
    // Runs last, when the common properties already hold the drawing's current settings.
    // Visibility is not among them and keeps its value.
    subSetDatabaseDefaults(db);
}

Acad::ErrorStatus AcDbEntity::highlight(const AcDbFullSubentPath&, const Adesk::Boolean) const {
    // Marks the entity as a whole, since the subentity path is not used. The method is const and
    // asks for no write access, so an entity open for reading can be highlighted.
    m_highlighted = true;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::unhighlight(const AcDbFullSubentPath&, const Adesk::Boolean) const {
    m_highlighted = false;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::draw() {
    // No drawing happens here; the request is only counted on the database. Without one to count
    // on, the call still succeeds.
    if (AcDbImpl* impl = AcDbImpl::of(database())) ++impl->graphicsRequests;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::transformBy(const AcGeMatrix3d&) {
    // getTransformedCopy depends on this call, so it fails for a class that does not supply its
    // own transformation.
    return Acad::eNotImplementedYet;
}

// Transforms a clone and leaves this entity as it is. On success the caller owns the copy; on
// failure pEnt is null.
Acad::ErrorStatus AcDbEntity::getTransformedCopy(const AcGeMatrix3d& xform, AcDbEntity*& pEnt) const {
    pEnt = nullptr;
    AcDbEntity* copy = AcDbEntity::cast(clone());
    if (!copy) return Acad::eNotApplicable;
    Acad::ErrorStatus es = copy->transformBy(xform);
    if (es != Acad::eOk) {
        // The clone has not been handed out yet, so it must be freed here.
        delete copy;
        return es;
    }
    pEnt = copy;
    return Acad::eOk;
}

// This and the geometry methods down to explode leave their output arguments untouched, so callers
// must check the status before using them.
Acad::ErrorStatus AcDbEntity::getGeomExtents(AcDbExtents&) const {
    return Acad::eNotImplementedYet;
}
Acad::ErrorStatus AcDbEntity::intersectWith(const AcDbEntity*, AcDb::Intersect, AcGePoint3dArray&,
                                            Adesk::GsMarker, Adesk::GsMarker) const {
    return Acad::eNotImplementedYet;
}
Acad::ErrorStatus AcDbEntity::intersectWith(const AcDbEntity*, AcDb::Intersect, const AcGePlane&,
                                            AcGePoint3dArray&, Adesk::GsMarker, Adesk::GsMarker) const {
    return Acad::eNotImplementedYet;
}
Acad::ErrorStatus AcDbEntity::getStretchPoints(AcGePoint3dArray&) const {
    return Acad::eNotImplementedYet;
}
Acad::ErrorStatus AcDbEntity::moveStretchPointsAt(const AcDbIntArray&, const AcGeVector3d&) {
    return Acad::eNotImplementedYet;
}
Acad::ErrorStatus AcDbEntity::getGripPoints(AcGePoint3dArray&, AcDbIntArray&, AcDbIntArray&) const {
    return Acad::eNotImplementedYet;
}
Acad::ErrorStatus AcDbEntity::moveGripPointsAt(const AcDbIntArray&, const AcGeVector3d&) {
    return Acad::eNotImplementedYet;
}
Acad::ErrorStatus AcDbEntity::explode(AcDbVoidPtrArray&) const {
    return Acad::eNotImplementedYet;
}

void AcDbEntity::listCommon() const {
    std::wstring s = L"                  ";
    s += isA() ? isA()->dxfName() : L"";
    s += L"  Layer: \"" + layerName() + L"\"\n";
    s += L"                  Space: ";
    s += L"Model space\n";
    s += L"                  Handle = " + objectId().handle().text() + L"\n";
    // The text is collected first and shown in one call.
    acdbHostApplicationServices()->displayText(s.c_str());
}

void AcDbEntity::list() const {
    listCommon();
}

// The order of these writes is the file format, so a field added, moved or resized here needs the
// same change in dwgInFields. Single results are not checked; the filer's status at the end
// reports the outcome.
Acad::ErrorStatus AcDbEntity::dwgOutFields(AcDbDwgFiler* filer) const {
    if (Acad::ErrorStatus es = AcDbObject::dwgOutFields(filer); es != Acad::eOk) return es;
    cvdb::writeColor(filer, m_color);
    filer->writeHardPointerId(m_layerId);
    filer->writeHardPointerId(m_linetypeId);
    filer->writeDouble(m_ltscale);
    // Signed, because special lineweights such as by-layer are negative numbers.
    filer->writeInt16(static_cast<Adesk::Int16>(m_lineweight));
    filer->writeUInt8(static_cast<Adesk::UInt8>(m_visibility));
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbEntity::dwgInFields(AcDbDwgFiler* filer) {
    if (Acad::ErrorStatus es = AcDbObject::dwgInFields(filer); es != Acad::eOk) return es;
    // The values are read into locals and copied to the members only after the filer's status has
    // been checked. A stream that breaks off halfway thus cannot leave a mix of old and new
    // properties in this class, though the base class fields have been read by then.
    Adesk::UInt8 vis = 0;
    Adesk::Int16 lw = -1;
    double ltscale = 1.0;
    AcDbObjectId layer, ltype;
    const AcCmColor c = cvdb::readColor(filer);
    filer->readHardPointerId(&layer);
    filer->readHardPointerId(&ltype);
    filer->readDouble(&ltscale);
    filer->readInt16(&lw);
    filer->readUInt8(&vis);
    if (filer->filerStatus() != Acad::eOk) return filer->filerStatus();
    m_color = c;
    m_layerId = layer;
    m_linetypeId = ltype;
    m_ltscale = ltscale;
    // The stored number goes through dbLineWeight instead of being cast straight to the
    // enumeration.
    m_lineweight = dbLineWeight(lw);
    // Any non-zero byte counts as invisible.
    m_visibility = vis ? AcDb::kInvisible : AcDb::kVisible;
    return Acad::eOk;
}

namespace {
// Names of records compared without case, ASCII only (the standard names), without allocating.
bool nameIs(const AcDbObjectId& id, std::wstring_view name) {
    AcDbStub* s = id.stub();
    auto* rec = s && s->obj ? AcDbSymbolTableRecord::cast(s->obj) : nullptr;
    // Lengths are compared first, so "*Paper_Space0" does not match "*Paper_Space", and the loop
    // can index both names without a bounds test.
    if (!rec || rec->name().size() != name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        wchar_t a = rec->name()[i], b = name[i];
        // Small ASCII letters lie 32 above their capitals: a is 97 and A is 65. "ByLayer"
        // therefore matches "BYLAYER", while letters outside a to z must be identical.
        if (a >= L'a' && a <= L'z') a -= 32;
        if (b >= L'a' && b <= L'z') b -= 32;
        if (a != b) return false;
    }
    return true;
}
} // namespace

Acad::ErrorStatus AcDbEntity::dxfOutFields(AcDbDxfFiler* filer) const {
    if (Acad::ErrorStatus es = AcDbObject::dxfOutFields(filer); es != Acad::eOk) return es;
    filer->writeString(100, L"AcDbEntity");
    // Decided by the name of the owning record; entities owned by any other record write no 67.
    if (nameIs(ownerId(), L"*Paper_Space")) filer->writeInt16(67, 1);
    auto* layer = m_layerId.stub() && m_layerId.stub()->obj
                      ? AcDbSymbolTableRecord::cast(m_layerId.stub()->obj)
                      : nullptr;
    // The layer is written every time, and "0" stands in when the record is missing or has no
    // name.
    filer->writeString(8, layer && !layer->name().empty() ? layer->name().c_str() : L"0");
    auto* ltype = m_linetypeId.stub() && m_linetypeId.stub()->obj
                      ? AcDbSymbolTableRecord::cast(m_linetypeId.stub()->obj)
                      : nullptr;
    // By-layer is the default meaning of an absent linetype, so it is left out, as is a linetype
    // without a usable record.
    if (ltype && !ltype->name().empty() && !nameIs(m_linetypeId, L"BYLAYER"))
        filer->writeString(6, ltype->name());
    if (m_color.isByColor()) {
        // A true colour also carries an index for readers that know only indexes. 256 would tell
        // them "by layer", so 7 is written in its place.
        filer->writeInt16(62,
                          static_cast<Adesk::Int16>(m_color.colorIndex() == 256 ? 7 : m_color.colorIndex()));
        filer->writeInt32(420, static_cast<Adesk::Int32>(m_color.rgb()));
    } else if (m_color.colorIndex() != 256) {
        filer->writeInt16(62, static_cast<Adesk::Int16>(m_color.colorIndex()));
    }
    // From here on a property is written only when it differs from its default: by-layer
    // lineweight, scale 1.0, visible. Changing one of these defaults would change the meaning of
    // files that leave the code out.
    if (m_lineweight != AcDb::kLnWtByLayer) filer->writeInt16(370, static_cast<Adesk::Int16>(m_lineweight));
    if (m_ltscale != 1.0) filer->writeDouble(48, m_ltscale);
    if (m_visibility == AcDb::kInvisible) filer->writeInt16(60, 1);
    return filer->filerStatus();
}

Acad::ErrorStatus acdbOpenAcDbEntity(AcDbEntity*& pEnt, AcDbObjectId id, AcDb::OpenMode mode,
                                     bool openErased) {
    return acdbOpenObject(pEnt, id, mode, openErased);
}
