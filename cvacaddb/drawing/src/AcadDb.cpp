/*
 * Keeps the working state of one open drawing: short histories of the entities made and erased,
 * the records of erased groups, the last point, limits and current properties, and an invisible
 * helper line. Open has to come first, since it sets the database and makes the lists that Close
 * frees; outside that span the history getters give an empty array. Appending puts the new id in
 * the created history, and erasing takes it out and puts it in the erased one. When the erased
 * history is full its oldest id leaves, and if that id is a group its record of members leaves
 * too.
 */
#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CvXData.h"
#include "cvacaddb/CvIdList.h"

#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvAccessors.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbEntity.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcApDocManager.h"
#include "ed/aced.h"

namespace {

// Both the room the erased-group list starts with and the floor that TrimErasedGroupArray does not
// go below.
constexpr int kGroupListRoom = 100;
constexpr int kListRoom = 100;
constexpr int kGroupListGrowth = 1000;

// Point display of every drawing: a circle around an X, 2 % of the viewport.
constexpr int kPdMode = 35;
constexpr double kPdSize = -2.0;

// Property mask bits of GetDatabaseProperties / SetDatabaseProperties.
constexpr int kPropColor = 1;
// Each value is a bit of its own, so they add up: a mask of 5 takes colour and linetype and leaves
// the rest alone.
constexpr int kPropLayer = 2;
constexpr int kPropLinetype = 4;
constexpr int kPropLineweight = 8;
constexpr int kPropScale = 16;

// The empty array members see before Open and after Close.
const AcDbObjectIdArray& NoIds() {
    // Static, so that the reference handed out stays valid after the AcadDb object is gone.
    static const AcDbObjectIdArray empty;
    return empty;
}

// Tells a group from an entity in the erased history; the cast gives null for an object of another
// class.
bool IsDictionary(AcDbObject* obj) {
    return AcDbDictionary::cast(obj) != nullptr;
}

} // namespace

AcadDb::AcadDb() = default;

AcadDb::~AcadDb() {
    // Harmless after an explicit Close, which leaves null list pointers behind.
    Close();
}

// ---------------------------------------------------------------- life cycle

Acad::ErrorStatus AcadDb::Open(AcApDocument* doc) {
    m_document = doc;
    // A null document is not replaced by the current one here: it ends in kNoDatabase, before the
    // lists are made.
    m_database = doc ? doc->database() : nullptr;
    if (!m_database) return kNoDatabase;

    // The suite's extended data needs its application in the drawing.
    AcDbRegAppTable* regApps = nullptr;
    // Opened for read and upgraded only when the name is missing, so a drawing that has it is not
    // written to. A failure here does not stop Open.
    if (m_database->getRegAppTable(regApps, AcDb::kForRead) == Acad::eOk) {
        if (!regApps->has(kAppName) && regApps->upgradeOpen() == Acad::eOk) {
            auto* rec = new AcDbRegAppTableRecord;
            rec->setName(kAppName);
            // Once added, the record belongs to the drawing and is only closed; a refused one
            // still belongs to this code and is deleted.
            if (regApps->add(rec) == Acad::eOk)
                rec->close();
            else
                delete rec;
        }
        regApps->close();
    }

    Acad::ErrorStatus es = Acad::eOk;
    AcDbBlockTable* blocks = nullptr;
    // The status of this look-up is what Open returns at its end. The steps after it run even when
    // it fails, and GetModelBlockId then asks the database again.
    es = m_database->getBlockTable(blocks, AcDb::kForRead);
    if (es == Acad::eOk) {
        AcDbBlockTableRecord* ms = nullptr;
        es = blocks->getAt(L"*Model_Space", ms, AcDb::kForRead);
        if (es == Acad::eOk) {
            m_modelSpaceId = ms->objectId();
            ms->close();
        }
        blocks->close();
    }

    // m_created stands for all seven lists, which are made and freed together. A second Open
    // without a Close therefore keeps them with their contents.
    if (!m_created) {
        // The whole room is taken at once: the register functions drop old ids before they append,
        // so these two lists do not outgrow it.
        m_created = new AcDbObjectIdArray(kHistoryLength);
        m_erased = new AcDbObjectIdArray(kHistoryLength);
        m_erasedGroups = new AcDbObjectIdArray(kGroupListRoom, kGroupListGrowth);
        m_hidden = new AcDbObjectIdArray(kListRoom);
        m_shownGroup = new AcDbObjectIdArray(kListRoom);
        m_workList = new AcDbObjectIdArray(kListRoom);
        m_tmpEntities = new AcDbObjectIdArray;
    }

    // The suite's dimension styles; the current style stays as it is.
    CreateCorvaneDimStyles();
    // Reactors whose watched objects are gone are dropped with each open
    // (this also makes their dictionary when the drawing lacks it).
    PurgeDimReactorDict();

    // The group markers' blocks of an older drawing cannot be exploded.
    KeepDummyBlocksWhole();
    // Markers are points: show them the suite's way on every open.
    m_database->setPdmode(kPdMode);
    m_database->setPdsize(kPdSize);
    return es;
}

void AcadDb::Close() {
    // The loop runs over the addresses of the members, so that each pointer itself becomes null
    // and a second Close deletes nothing.
    for (AcDbObjectIdArray** list :
         {&m_created, &m_erased, &m_erasedGroups, &m_tmpEntities, &m_hidden, &m_shownGroup, &m_workList}) {
        delete *list;
        *list = nullptr;
    }
    ClearListIndex();
    // From here on the methods that need a database return kNoDatabase or do nothing. The ids
    // below belong to the drawing just left and must not be used with the next one.
    m_database = nullptr;
    m_modelSpaceId.setNull();
    m_constructionLayerId.setNull();
    m_previousLayerId.setNull();
    m_dimReactorDictId.setNull();
    m_dummyLineId.setNull();
    m_dummyGroupBlockId.setNull();
}

AcDbObjectId AcadDb::GetModelBlockId() {
    if (m_modelSpaceId.isNull() && m_database) m_modelSpaceId = m_database->modelSpaceId();
    return m_modelSpaceId;
}

Acad::ErrorStatus AcadDb::OpenModelBlock(AcDbBlockTableRecord*& block) {
    // On success the caller has the block open for write and must close it. It can be passed to
    // FastAppendEntity for a run of entities.
    block = nullptr;
    if (!m_database) return kNoDatabase;
    return acdbOpenObject(block, GetModelBlockId(), AcDb::kForWrite);
}

// ---------------------------------------------------------------- append

Acad::ErrorStatus AcadDb::AppendEntity(AcDbObjectId& newId, AcDbEntity* ent, AcDbObjectId owner,
                                       bool registerIt) {
    newId.setNull();
    if (!ent) return Acad::eNullEntityPointer;
    if (!m_database) return kNoDatabase;
    if (owner.isNull()) owner = GetModelBlockId();
    AcDbBlockTableRecord* block = nullptr;
    Acad::ErrorStatus es = acdbOpenObject(block, owner, AcDb::kForWrite);
    // A block that does not open leaves the entity unappended: the caller deletes it.
    if (es != Acad::eOk) return es;
    // A successful append gives the entity to the drawing and closes it here, so the caller goes
    // on with newId and not with the pointer. On failure newId is of no use and the caller still
    // owns the entity.
    es = block->appendAcDbEntity(newId, ent);
    if (es == Acad::eOk) {
        if (registerIt) RegisterCreatedEntity(newId);
        ent->close();
    }
    block->close();
    return es;
}

Acad::ErrorStatus AcadDb::AppendEntity(AcDbObjectId& newId, AcDbEntity* ent, bool registerIt) {
    return AppendEntity(newId, ent, AcDbObjectId(), registerIt);
}

Acad::ErrorStatus AcadDb::FastAppendEntity(AcDbObjectId& newId, AcDbEntity* ent, AcDbBlockTableRecord* block,
                                           bool registerIt) {
    // With a block given, the caller has it open for write and it stays open, which saves opening
    // it for each entity. Without one the entity goes to model space.
    if (!block) return AppendEntity(newId, ent, registerIt);
    newId.setNull();
    if (!ent) return Acad::eNullEntityPointer;
    Acad::ErrorStatus es = block->appendAcDbEntity(newId, ent);
    if (es == Acad::eOk) {
        if (registerIt) RegisterCreatedEntity(newId);
        ent->close();
    }
    return es;
}

void AcadDb::RegisterCreatedEntity(AcDbObjectId id) {
    if (!m_created) return;
    // A rolling window: at kHistoryLength ids the oldest goes before the new one is added, so the
    // order is oldest first.
    while (m_created->length() >= kHistoryLength)
        m_created->removeFirst();
    m_created->append(id);
}

void AcadDb::RegisterCreatedEntity(AcDbEntity* ent) {
    if (ent) RegisterCreatedEntity(ent->objectId());
}

void AcadDb::RegisterErasedEntity(AcDbObjectId id) {
    if (!m_erased) return;
    while (m_erased->length() >= kHistoryLength) {
        const AcDbObjectId oldest = m_erased->first();
        // A group dropped from the history takes its record with it.
        AcDbObject* obj = nullptr;
        // The oldest object is normally erased, so it is opened with the erased flag set;
        // otherwise a group would not be recognised and its record would stay in m_erasedGroups.
        if (acdbOpenObject(obj, oldest, AcDb::kForRead, true) == Acad::eOk) {
            const bool group = IsDictionary(obj);
            obj->close();
            if (group) RemoveFromErasedGroupArray(oldest, nullptr);
        }
        m_erased->removeFirst();
    }
    m_erased->append(id);
}

// ---------------------------------------------------------------- erase

Acad::ErrorStatus AcadDb::EraseEntity(AcDbEntity* ent, bool registerIt) {
    if (!ent) return Acad::eOk;
    const AcDbObjectId id = ent->objectId();
    // Done whatever registerIt says: an erased entity must not stay in the created history. With
    // registerIt false it ends up in neither list.
    if (m_created) cvidlist::RemoveFirst(*m_created, id);
    if (registerIt) RegisterErasedEntity(id);
    // The entity must be open for write and stays open; closing it is the caller's task, as in the
    // overload below.
    ent->erase();
    return Acad::eOk;
}

Acad::ErrorStatus AcadDb::EraseEntity(AcDbObjectId id, bool registerIt) {
    AcDbEntity* ent = nullptr;
    // An entity that does not open for write, for instance on a locked layer, returns here with
    // both histories unchanged.
    Acad::ErrorStatus es = acdbOpenObject(ent, id, AcDb::kForWrite);
    if (es != Acad::eOk) return es;
    EraseEntity(ent, registerIt);
    ent->close();
    return Acad::eOk;
}

// ---------------------------------------------------------------- erased groups

void AcadDb::RemoveFromErasedGroupArray(AcDbObjectId group, AcDbObjectIdArray* members) {
    if (!m_erasedGroups) return;
    // A record starts with the group's id, so the first occurrence is its beginning. A group
    // without a record is no error and leaves members untouched.
    const int at = cvidlist::IndexOf(*m_erasedGroups, group);
    if (at < 0) return;
    DropErasedGroupRecord(at, members);
    TrimErasedGroupArray();
}

void AcadDb::DropErasedGroupRecord(int at, AcDbObjectIdArray* members) {
    // A record is the group id, its members and the group id again. With 7, 21, 22, 7, 9, 23, 9
    // and at 0, end becomes 3, members receives 21 and 22, and 9, 23, 9 remains.
    const AcDbObjectId group = (*m_erasedGroups)[at];
    // The record ends at the next copy of the group id; a record without its
    // closing copy (which only a fault could leave) runs to the end.
    int end = cvidlist::IndexOf(*m_erasedGroups, group, at + 1);
    if (end < 0) end = m_erasedGroups->length() - 1;
    if (members)
        for (int i = at + 1; i < end; ++i)
            members->append((*m_erasedGroups)[i]);
    m_erasedGroups->removeSubArray(at, end);
}

void AcadDb::TrimErasedGroupArray() {
    // The list only grows in steps; give back what a long record left.
    const int length = m_erasedGroups->length();
    // The larger of the length and 100. A list of 40 ids in a room of 1100 moves to a room of 100,
    // one of 250 ids to a room of 250.
    const int room = length > kGroupListRoom ? length : kGroupListRoom;
    if (m_erasedGroups->physicalLength() > room) {
        auto* trimmed = new AcDbObjectIdArray(room, kGroupListGrowth);
        trimmed->append(*m_erasedGroups);
        // The array object is replaced, so a reference taken earlier from GetErasedGroupArray does
        // not survive the removal of a record.
        delete m_erasedGroups;
        m_erasedGroups = trimmed;
    }
}

const AcDbObjectIdArray& AcadDb::GetCreatedEntities() const {
    // This is the live list, not a copy: it changes with the next append or erase and is gone
    // after Close. Copy it before erasing entities in a loop over it.
    return m_created ? *m_created : NoIds();
}

const AcDbObjectIdArray& AcadDb::GetErasedEntities() const {
    return m_erased ? *m_erased : NoIds();
}

const AcDbObjectIdArray& AcadDb::GetErasedGroupArray() const {
    return m_erasedGroups ? *m_erasedGroups : NoIds();
}

// ---------------------------------------------------------------- last point, limits, text size

AcGePoint3d AcadDb::GetLastPoint() const {
    resbuf rb{};
    // The variable holds user-system coordinates. If it cannot be read as a 3D point, the origin
    // is given.
    if (acedGetVar(L"LASTPOINT", &rb) == RTNORM && rb.restype == RT3DPOINT)
        return AcGePoint3d(rb.resval.rpoint[0], rb.resval.rpoint[1], rb.resval.rpoint[2]);
    return AcGePoint3d::kOrigin;
}

void AcadDb::SetLastPoint(const AcGePoint3d& ucsPoint) {
    resbuf rb{};
    rb.restype = RT3DPOINT;
    rb.resval.rpoint[0] = ucsPoint.x;
    rb.resval.rpoint[1] = ucsPoint.y;
    rb.resval.rpoint[2] = ucsPoint.z;
    acedSetVar(L"LASTPOINT", &rb);
    if (!DoesAcadDbExist(m_document)) return;
    // With this setting on, the origin of the user system moves to the point, so user coordinates
    // the caller worked out before the call no longer fit afterwards.
    if (TheCorvaneVars(AcDb::kForRead, m_document)->GetAutoUCSOrig(true) != 0) {
        const ads_real p[3] = {ucsPoint.x, ucsPoint.y, ucsPoint.z};
        acedCommandS(RTSTR, L"_ucs", RTSTR, L"_o", RT3DPOINT, p, RTNONE);
        resbuf icon{};
        icon.restype = RTSHORT;
        // UCSICON is a sum of bits: 1 shows the icon and 2 puts it at the origin, here the one
        // just moved.
        icon.resval.rint = 3;
        acedSetVar(L"UCSICON", &icon);
    }
}

AcGePoint3d AcadDb::GetWcsLastPoint() const {
    const AcGePoint3d p = GetLastPoint();
    // With the origin at (10,0,0), X along (0,1,0) and Y along (-1,0,0), the user point (2,3,0)
    // becomes (7,2,0) in the world.
    return UcsOrigin() + UcsXDir() * p.x + UcsYDir() * p.y + GetUcsNormal() * p.z;
}

void AcadDb::SetWcsLastPoint(const AcGePoint3d& wcsPoint) {
    // The reverse of GetWcsLastPoint, valid because the axes are perpendicular unit vectors:
    // (7,2,0) less the origin (10,0,0) is (-3,2,0), whose products with those axes give back 2 and
    // 3.
    const AcGeVector3d d = wcsPoint - UcsOrigin();
    SetLastPoint(AcGePoint3d(d.dotProduct(UcsXDir()), d.dotProduct(UcsYDir()), d.dotProduct(GetUcsNormal())));
}

void AcadDb::GetLimits(AcGePoint2d& min, AcGePoint2d& max) const {
    // Without a database both points keep what the caller put in them.
    if (!m_database) return;
    min = m_database->limmin();
    max = m_database->limmax();
}

void AcadDb::SetLimits(const AcGePoint2d& min, const AcGePoint2d& max) {
    if (!m_database) return;
    m_database->setLimmin(min);
    m_database->setLimmax(max);
    // The limits lie in the world; ZOOM takes its corners in the user system.
    const ads_point wlo = {min.x, min.y, 0.0};
    const ads_point whi = {max.x, max.y, 0.0};
    ads_point lo, hi;
    // False marks a point and not a direction, so the origin counts too: with the user origin at
    // (100,50) and unturned axes, the corner (0,0) becomes (-100,-50).
    acdbWcs2Ucs(wlo, lo, false);
    acdbWcs2Ucs(whi, hi, false);
    acedCommandS(RTSTR, L"_zoom", RTSTR, L"_w", RT3DPOINT, lo, RT3DPOINT, hi, RTNONE);
}

double AcadDb::GetActualTextSize() const {
    if (!m_database) return 0.0;
    AcDbTextStyleTableRecord* style = nullptr;
    if (acdbOpenObject(style, m_database->textstyle(), AcDb::kForRead) == Acad::eOk) {
        const double height = style->textSize();
        style->close();
        // A style height of 0 means the height is not fixed, and TEXTSIZE decides: 0 with TEXTSIZE
        // 2.5 gives 2.5, while a style height of 3.5 wins over it.
        if (height > 0.0) return height;
    }
    return m_database->textsize();
}

// ---------------------------------------------------------------- current properties

Acad::ErrorStatus AcadDb::GetDatabaseProperties(AcDbObjectId& id) {
    // The values go from the drawing to the entity: its current properties, as far as the mask
    // selects them, are written into the entity. SetDatabaseProperties goes the other way.
    if (!m_database) return kNoDatabase;
    const int mask = TheConfigMgr()->GetActPropsMask();
    AcDbEntity* ent = nullptr;
    Acad::ErrorStatus es = acdbOpenObject(ent, id, AcDb::kForWrite);
    if (es != Acad::eOk) return es;
    if (mask & kPropColor) ent->setColor(m_database->cecolor());
    if (mask & kPropLayer) ent->setLayer(m_database->clayer());
    if (mask & kPropLinetype) ent->setLinetype(m_database->celtype());
    if (mask & kPropLineweight) ent->setLineWeight(m_database->celweight());
    if (mask & kPropScale) {
        if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(ent))
            proto->SetEntityScale(ent, TheCorvaneVars(AcDb::kForRead, m_document)->GetScale(true));
    }
    ent->close();
    return Acad::eOk;
}

Acad::ErrorStatus AcadDb::SetDatabaseProperties(AcDbObjectId& id) {
    if (!m_database) return kNoDatabase;
    const int mask = TheConfigMgr()->GetActPropsMask();
    AcDbEntity* ent = nullptr;
    // The entity is only read here, so one on a locked layer can serve as the model too.
    Acad::ErrorStatus es = acdbOpenObject(ent, id, AcDb::kForRead);
    if (es != Acad::eOk) return es;
    if (mask & kPropColor) m_database->setCecolor(ent->color());
    if (mask & kPropLayer) m_database->setClayer(ent->layerId());
    if (mask & kPropLinetype) m_database->setCeltype(ent->linetypeId());
    if (mask & kPropLineweight) m_database->setCelweight(ent->lineWeight());
    double scale = 0.0;
    CorvaneEntityProtocols* proto = (mask & kPropScale) ? CvEntityProtocolsOf(ent) : nullptr;
    // An entity another program drew has no scale of the suite's to take.
    resbuf* stored = nullptr;
    // Only the presence of the stored scale matters; its value comes from the protocol below. The
    // returned chain is the caller's to free.
    if (proto && GetXDataPairValue(ent, kCvAppName, kCvTagScale, stored))
        acutRelRb(stored);
    else
        proto = nullptr;
    if (proto) scale = proto->GetEntityScale(ent);
    ent->close();
    // The scale waits in a local variable until the entity is closed; proto now only tells whether
    // there is one to store.
    if (proto) TheCorvaneVars(AcDb::kForWrite, m_document)->SetScale(scale, true);
    return Acad::eOk;
}

// ---------------------------------------------------------------- dummy line

bool AcadDb::IsModelSpaceEmpty() {
    AcDbBlockTableRecord* ms = nullptr;
    // A model space that cannot be opened counts as empty.
    if (!m_database || acdbOpenObject(ms, GetModelBlockId(), AcDb::kForRead) != Acad::eOk) return true;
    bool empty = true;
    AcDbBlockTableRecordIterator* it = nullptr;
    if (ms->newIterator(it) == Acad::eOk) {
        for (; !it->done(); it->step()) {
            AcDbObjectId id;
            // The helper line does not make a drawing non-empty. One other entity settles the
            // answer, so the loop stops there.
            if (it->getEntityId(id) != Acad::eOk || id == m_dummyLineId) continue;
            empty = false;
            break;
        }
        delete it;
    }
    ms->close();
    return empty;
}

AcDbObjectId AcadDb::CreateDummyLine() {
    AcDbObject* obj = nullptr;
    // The open without the erased flag fails for a line that has been erased meanwhile, and a new
    // one is made in that case.
    if (!m_dummyLineId.isNull() && acdbOpenObject(obj, m_dummyLineId, AcDb::kForRead) == Acad::eOk) {
        obj->close();
        return m_dummyLineId;
    }
    m_dummyLineId.setNull();
    auto* line = new AcDbLine(AcGePoint3d::kOrigin, AcGePoint3d::kOrigin);
    line->setVisibility(AcDb::kInvisible);
    AcDbObjectId id;
    // The append sends its notifications before m_dummyLineId is known; until then IsDummyLine
    // recognises the line by this pointer.
    m_dummyLineBeingAppended = line;
    const Acad::ErrorStatus es = AppendEntity(id, line, false);
    // Cleared at once, in failure too: a later object could get the same address and be taken for
    // the helper line.
    m_dummyLineBeingAppended = nullptr;
    if (es == Acad::eOk)
        m_dummyLineId = id;
    else
        delete line;
    return m_dummyLineId;
}

bool AcadDb::IsDummyLine(const AcDbObject* obj) const {
    if (!obj) return false;
    if (obj == m_dummyLineBeingAppended) return true;
    // An object outside a drawing has a null id; without the null test it would match while there
    // is no helper line.
    return !m_dummyLineId.isNull() && obj->objectId() == m_dummyLineId;
}

void AcadDb::EraseDummyLine() {
    // Also on a locked layer: the helper line is no entity of the user's.
    if (!m_dummyLineId.isNull()) {
        EntityOpenedPastLock line(m_dummyLineId);
        if (line.get()) line.get()->erase();
    }
    // Cleared after the block above has closed the line, so that IsDummyLine still knows it in the
    // notifications of the erase and the close.
    m_dummyLineId.setNull();
}

// Opens an entity for write even if its layer is locked, by unlocking the layer for the moment of
// the open. On success the caller closes the entity. Errors other than the lock are returned as
// they are, and if the layer cannot be reached the result stays eOnLockedLayer.
Acad::ErrorStatus OpenEntityPastLock(AcDbEntity*& entity, AcDbObjectId id, bool openErased) {
    entity = nullptr;
    Acad::ErrorStatus es = acdbOpenObject(entity, id, AcDb::kForWrite, openErased);
    if (es != Acad::eOnLockedLayer) return es;
    // A locked layer still allows reading, which is enough to learn the layer. The entity must be
    // closed again before it can be opened for write.
    if (acdbOpenObject(entity, id, AcDb::kForRead, openErased) != Acad::eOk) return es;
    const AcDbObjectId layerId = entity->layerId();
    entity->close();
    entity = nullptr;
    AcDbLayerTableRecord* layer = nullptr;
    if (acdbOpenObject(layer, layerId, AcDb::kForWrite) != Acad::eOk) return es;
    AcDbDatabase* db = layer->database();
    // Neither the unlock nor the lock is the user's change: no undo step.
    // Recording is put back as it was (a drag may have turned it off).
    const bool recording = db && db->undoRecording();
    if (recording) db->disableUndoRecording(true);
    layer->setIsLocked(false);
    // The lock is tested when the entity is opened, so it stays writable after the layer is locked
    // again below. The layer is locked again whether or not this open succeeds.
    es = acdbOpenObject(entity, id, AcDb::kForWrite, openErased);
    if (es != Acad::eOk) entity = nullptr;
    layer->setIsLocked(true);
    layer->close();
    if (recording) db->disableUndoRecording(false);
    return es;
}

EntityOpenedPastLock::EntityOpenedPastLock(AcDbObjectId id) {
    // A failed open leaves null, which users of get must test for.
    if (OpenEntityPastLock(m_entity, id) != Acad::eOk) m_entity = nullptr;
}

EntityOpenedPastLock::~EntityOpenedPastLock() {
    // The entity stays open for write as long as this object lives, so keep its scope short.
    if (m_entity) m_entity->close();
}
