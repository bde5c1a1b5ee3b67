/*
 * Keeps the links between dimensions and the geometry they measure, as reactor objects filed in
 * the drawing. When a watched object changes, modified() looks up the record of the document that
 * holds it and queues the changed object's id there; no dimension is updated in this code. Each
 * reactor files its links after the version and erased flag that DimensionReactor writes, and
 * reads them back in the same order. The maintenance operations then narrow, translate or null the
 * links, and PurgeNullIds tells whether a reactor has any left to serve. The classes must be
 * registered through InitCvDimensionReactors before their descriptors can be found.
 */
#include "cvacaddb/DimensionReactors.h"

#include <unordered_set>

#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/CvErrorLog.h"
#include "cvacaddb/CvIdList.h"
#include "cvacaddb/DimReactorInternal.h"
#include "cvacaddb/DocumentData.h"
#include "db/AcDbDimension.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbIdMapping.h"

namespace {

// Passed as the application name for every class registered below.
constexpr const ACHAR* kApp = L"CORVANEQ9Z4";
// The host's enumeration values of the release the classes were made with;
// kept so that files stay readable by it.
constexpr int kDwgVersion = 19;
constexpr int kMaintVersion = 6;
// Growth step of the id arrays, which start with no storage because many lists stay short or
// empty.
constexpr int kIdGrowLength = 8;

// The remembered class, or the one registered under the name.
AcRxClass* Remembered(AcRxClass*& remembered, const ACHAR* name) {
    // A failed look-up leaves the pointer null, so a call made before registration does no lasting
    // harm: the next call searches again.
    if (!remembered) remembered = acrxFindAcRxClass(name);
    return remembered;
}

// Safe to call again for the same name: a class already in the dictionary is adopted instead of
// being created twice. The parent is given by name only and is tied up when the class hierarchy is
// built.
void Register(AcRxClass*& remembered, const ACHAR* name, const ACHAR* parent, AcRxPseudoConstructor make,
              const ACHAR* dxfName) {
    AcRxClass* known = acrxFindAcRxClass(name);
    if (known) {
        // Two different descriptors for one name would make isA() and the dictionary disagree
        // about the same object, so loading stops here.
        if (remembered && known != remembered) acrx_abort(L"Class mismatch");
        remembered = known;
        return;
    }
    remembered = newAcRxClass(name, parent, kDwgVersion, kMaintVersion, 0, make, dxfName, kApp);
}

// The record whose queue a notification of a change of `obj` feeds: that of
// the document whose drawing holds it, which need not be current (a drawing
// whose group check changes a linked entity while it opens); null while the
// reactors are switched off or when there is no record, as for a drawing no
// document holds (one WBLOCK or the clipboard writes). A change queued
// nowhere is caught up when the drawing becomes current, where every linked
// dimension follows its geometry.
DocumentData* RecordIfOn(const AcDbObject* obj) {
    DocumentData* data = CvDocumentDataOfDatabase(obj ? obj->database() : nullptr);
    return data && data->GetDimReactorsOn() ? data : nullptr;
}

// The count comes first, as ReadCountedLinks expects. Null ids are written too and take up a place
// in the count.
void WriteCountedIds(AcDbDwgFiler* filer, const AcDbObjectIdArray& ids) {
    filer->writeInt16(static_cast<Adesk::Int16>(ids.length()));
    for (const AcDbObjectId& id : ids)
        filer->writeSoftPointerId(id);
}

// Id look-ups for the maintenance operations: a set, so that a large copy
// is not quadratic.
std::unordered_set<AcDbObjectId> SetOf(const AcDbObjectIdArray& ids) {
    return std::unordered_set<AcDbObjectId>(ids.begin(), ids.end());
}

// Whether a stored link may stay: none, or an object of the class (an
// object the drawing has lost counts as none: the open drops those).
bool IsOfKind(AcDbObjectId id, AcRxClass* cls) {
    // Without a class to compare with, the link stays; otherwise a class that is not registered
    // would cost every reactor its links.
    if (id.isNull() || !cls) return true;
    AcRxClass* c = id.objectClass();
    return !c || c->isDerivedFrom(cls);
}

// An id as the error log prints it: its handle.
unsigned LogId(AcDbObjectId id) {
    // Only the low half of the handle is printed, and a null id shows as 0.
    return id.isNull() ? 0u : static_cast<unsigned>(id.handle().low());
}

// Keeps the order of the list, and repeated ids too. A null id goes as well unless the set holds
// one.
void RetainIn(AcDbObjectIdArray& list, const std::unordered_set<AcDbObjectId>& keep) {
    AcDbObjectIdArray kept(0, kIdGrowLength);
    for (const AcDbObjectId& id : list)
        if (keep.count(id)) kept.append(id);
    list = kept;
}

// Replaces each id by its partner in the map and drops those without one. Two ids that lead to the
// same partner leave a single entry at the place of the first: with A to X, B unmapped and C to X,
// the list A, B, C becomes X.
void TranslateIn(AcDbObjectIdArray& list, const AcDbIdMapping& idMap) {
    AcDbObjectIdArray translated(0, kIdGrowLength);
    std::unordered_set<AcDbObjectId> present;
    for (const AcDbObjectId& id : list) {
        // The pair goes in with only its key set; compute fills in the value when it finds the
        // key.
        AcDbIdPair pair(id, AcDbObjectId(), false);
        if (!idMap.compute(pair) || pair.value().isNull()) continue;
        // The second half of insert's result is true only for an id not met before, which is what
        // keeps duplicates out.
        if (present.insert(pair.value()).second) translated.append(pair.value());
    }
    list = translated;
}

// For lists whose ids were redirected rather than mapped: each id is first swapped for the one it
// now stands for, and stays only if that is among the clones. Links to objects outside the copy
// are thereby dropped, and duplicates with them.
void KeepClonesIn(AcDbObjectIdArray& list, const std::unordered_set<AcDbObjectId>& clones) {
    AcDbObjectIdArray kept(0, kIdGrowLength);
    std::unordered_set<AcDbObjectId> present;
    // Taken by value, since the conversion changes the id in place and the old list should stay as
    // it is until it is replaced.
    for (AcDbObjectId id : list) {
        id.convertToRedirectedId();
        if (clones.count(id) && present.insert(id).second) kept.append(id);
    }
    list = kept;
}

void DropNull(AcDbObjectIdArray& list) {
    AcDbObjectIdArray kept(0, kIdGrowLength);
    for (const AcDbObjectId& id : list)
        if (!id.isNull()) kept.append(id);
    // The list is assigned only when something was dropped; equal lengths mean there was no null
    // id.
    if (kept.length() != list.length()) list = kept;
}

AcRxObject* MakeDimensionReactor() {
    return new DimensionReactor;
}
AcRxObject* MakeEntDimReactor() {
    return new EntDimReactor;
}
AcRxObject* MakeDimEntReactor() {
    return new DimEntReactor;
}
AcRxObject* MakeContDimReactor() {
    return new ContDimReactor;
}
AcRxObject* MakeNCDimReactor() {
    return new NCDimReactor;
}

} // namespace

// ---------------------------------------------------------------- classes

AcRxClass* DimensionReactor::gpDesc = nullptr;
AcRxClass* DimensionReactor::desc() {
    return Remembered(gpDesc, L"DimensionReactor");
}
AcRxClass* DimensionReactor::isA() const {
    return desc();
}
void DimensionReactor::rxInit() {
    Register(gpDesc, L"DimensionReactor", L"AcDbObject", MakeDimensionReactor, L"CV_DIMREACTOR");
}

AcRxClass* EntDimReactor::gpDesc = nullptr;
AcRxClass* EntDimReactor::desc() {
    return Remembered(gpDesc, L"EntDimReactor");
}
AcRxClass* EntDimReactor::isA() const {
    return desc();
}
void EntDimReactor::rxInit() {
    Register(gpDesc, L"EntDimReactor", L"DimensionReactor", MakeEntDimReactor, L"CV_ENTDIMREACTOR");
}

AcRxClass* DimEntReactor::gpDesc = nullptr;
AcRxClass* DimEntReactor::desc() {
    return Remembered(gpDesc, L"DimEntReactor");
}
AcRxClass* DimEntReactor::isA() const {
    return desc();
}
void DimEntReactor::rxInit() {
    Register(gpDesc, L"DimEntReactor", L"DimensionReactor", MakeDimEntReactor, L"CV_DIMENTREACTOR");
}

AcRxClass* ContDimReactor::gpDesc = nullptr;
AcRxClass* ContDimReactor::desc() {
    return Remembered(gpDesc, L"ContDimReactor");
}
AcRxClass* ContDimReactor::isA() const {
    return desc();
}
void ContDimReactor::rxInit() {
    Register(gpDesc, L"ContDimReactor", L"DimensionReactor", MakeContDimReactor, L"CV_CONTDIMREACTOR");
}

AcRxClass* NCDimReactor::gpDesc = nullptr;
AcRxClass* NCDimReactor::desc() {
    return Remembered(gpDesc, L"NCDimReactor");
}
AcRxClass* NCDimReactor::isA() const {
    return desc();
}
void NCDimReactor::rxInit() {
    Register(gpDesc, L"NCDimReactor", L"DimensionReactor", MakeNCDimReactor, L"CV_NCDIMREACTOR");
}

// DimensionReactor goes first because the other four name it as parent. The hierarchy is built
// once, after the last registration, since new classes take their place in the class tree only
// then. ChainDimReactor has no registration of its own, so at run time the two chain classes sit
// directly under DimensionReactor.
void InitCvDimensionReactors() {
    DimensionReactor::rxInit();
    EntDimReactor::rxInit();
    DimEntReactor::rxInit();
    ContDimReactor::rxInit();
    NCDimReactor::rxInit();
    acrxBuildClassHierarchy();
}

void ResetCvDimensionReactorsForTests() {
    // Derived classes first: a class leaves the dictionary before its parent.
    AcRxClass** remembered[] = {&NCDimReactor::gpDesc, &ContDimReactor::gpDesc, &DimEntReactor::gpDesc,
                                &EntDimReactor::gpDesc, &DimensionReactor::gpDesc};
    // Runs parallel to the array above: the same position must mean the same class in both, so a
    // new class is added to both and to the loop's bound.
    const ACHAR* names[] = {L"NCDimReactor", L"ContDimReactor", L"DimEntReactor", L"EntDimReactor",
                            L"DimensionReactor"};
    // The remembered pointer is cleared even when the class was not found, so that no descriptor
    // outlives its class and the next registration starts afresh.
    for (int i = 0; i < 5; ++i) {
        if (AcRxClass* cls = acrxFindAcRxClass(names[i])) deleteAcRxClass(cls);
        *remembered[i] = nullptr;
    }
}

// ---------------------------------------------------------------- DimensionReactor

DimensionReactor::DimensionReactor() = default;
DimensionReactor::~DimensionReactor() = default;

void DimensionReactor::SetErasedFlag(bool erased) {
    assertWriteEnabled();
    m_erased = erased;
}

// Writes the current kVersion, not the version the object was read with, so a derived class has to
// write its fields in the current layout.
Acad::ErrorStatus DimensionReactor::dwgOutFields(AcDbDwgFiler* filer) const {
    Acad::ErrorStatus es = AcDbObject::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(kVersion);
    filer->writeBoolean(m_erased);
    return filer->filerStatus();
}

// Reads one link and tells a lost target from a broken file. If the handle is unknown but the
// filer itself is still in order, the link becomes null, is counted in m_lostLinks, and reading
// goes on; any other status is passed to the caller.
Acad::ErrorStatus DimensionReactor::ReadLink(AcDbDwgFiler* filer, AcDbObjectId& id) {
    AcDbSoftPointerId read;
    const Acad::ErrorStatus es = filer->readSoftPointerId(&read);
    if (es == Acad::eUnknownHandle && filer->filerStatus() == Acad::eOk) {
        ++m_lostLinks;
        id.setNull();
        return Acad::eOk;
    }
    id = read;
    return es;
}

// Reads exactly `count` links but keeps only those that still have a target, so the result may be
// shorter: a count of 3 with one lost link gives two ids. `out` is replaced only after all were
// read, and keeps its old content on failure.
Acad::ErrorStatus DimensionReactor::ReadLinks(AcDbDwgFiler* filer, int count, AcDbObjectIdArray& out) {
    if (count < 0) {
        // The failure is put on the filer as well, so that callers that look only at the filer
        // status see it.
        filer->setFilerStatus(Acad::eInvalidInput);
        return Acad::eInvalidInput;
    }
    AcDbObjectIdArray ids(0, kIdGrowLength);
    for (int i = 0; i < count; ++i) {
        AcDbObjectId id;
        if (ReadLink(filer, id) != Acad::eOk)
            return filer->filerStatus() != Acad::eOk ? filer->filerStatus() : Acad::eInvalidInput;
        if (!id.isNull()) ids.append(id);
    }
    out = ids;
    return filer->filerStatus();
}

Acad::ErrorStatus DimensionReactor::ReadCountedLinks(AcDbDwgFiler* filer, AcDbObjectIdArray& out) {
    Adesk::Int16 count = 0;
    if (filer->readInt16(&count) != Acad::eOk) return filer->filerStatus();
    return ReadLinks(filer, count, out);
}

// The version is stored before a derived class reads its own fields, since ContDimReactor picks
// its layout by it. Derived classes must therefore call this first.
Acad::ErrorStatus DimensionReactor::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbObject::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if ((es = filer->filerStatus()) != Acad::eOk) return es;
    Adesk::UInt8 version = 0;
    Adesk::Boolean erased = false;
    filer->readUInt8(&version);
    filer->readBoolean(&erased);
    // One check covers both reads; the members change only once both values have arrived.
    if ((es = filer->filerStatus()) != Acad::eOk) return es;
    m_filedVersion = version;
    m_erased = erased;
    return Acad::eOk;
}

// A plain DimensionReactor holds no links, so the maintenance operations have nothing to do here
// and it never reports itself as empty.
void DimensionReactor::RetainIds(const AcDbObjectIdArray&) {}
void DimensionReactor::TranslateIds(const AcDbIdMapping&) {}

void DimensionReactor::TranslateIds(const AcDbObjectIdArray&) {}
bool DimensionReactor::PurgeNullIds() {
    return false;
}
unsigned DimensionReactor::DropForeignLinks() {
    return 0;
}

// ---------------------------------------------------------------- EntDimReactor

EntDimReactor::EntDimReactor() = default;
EntDimReactor::EntDimReactor(AcDbObjectId dimension, int kind, int index)
    : m_dimension(dimension), m_kind(kind), m_index(index) {}
EntDimReactor::~EntDimReactor() = default;

void EntDimReactor::SetDimensionId(AcDbObjectId id) {
    assertWriteEnabled();
    m_dimension = id;
}
void EntDimReactor::SetKind(int kind) {
    assertWriteEnabled();
    m_kind = kind;
}
void EntDimReactor::SetIndex(int index) {
    assertWriteEnabled();
    m_index = index;
}

Acad::ErrorStatus EntDimReactor::dwgOutFields(AcDbDwgFiler* filer) const {
    Acad::ErrorStatus es = DimensionReactor::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeSoftPointerId(m_dimension);
    filer->writeInt16(static_cast<Adesk::Int16>(m_kind));
    filer->writeInt16(static_cast<Adesk::Int16>(m_index));
    return filer->filerStatus();
}

// Reads into locals and checks the filer once, so a failed read leaves the link, kind and index as
// they were. A lost dimension is no failure: the link is null afterwards and PurgeNullIds reports
// it.
Acad::ErrorStatus EntDimReactor::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = DimensionReactor::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    AcDbObjectId dimension;
    Adesk::Int16 kind = 0, index = 0;
    ReadLink(filer, dimension);
    filer->readInt16(&kind);
    filer->readInt16(&index);
    if ((es = filer->filerStatus()) != Acad::eOk) return es;
    m_dimension = dimension;
    // Only the known characteristic points; anything else is the whole curve.
    m_kind = kind >= 1 && kind <= 4 ? kind : 0;
    m_index = index;
    return Acad::eOk;
}

// Follows the watched object both ways: erasing it sets the flag, and bringing it back clears the
// flag, so the reactor serves again with its link intact.
void EntDimReactor::erased(const AcDbObject*, Adesk::Boolean erasing) {
    SetErasedFlag(erasing);
}

// What is queued is the id of the changed object, not that of this reactor. Nothing is queued when
// RecordIfOn finds no record or the reactors are off.
void EntDimReactor::modified(const AcDbObject* obj) {
    if (DocumentData* data = RecordIfOn(obj)) data->QueueEntDimReactor(obj->objectId());
}

// Writes only when the link really has to go, so a reactor that keeps its dimension need not be
// open for write.
void EntDimReactor::RetainIds(const AcDbObjectIdArray& ids) {
    if (!m_dimension.isNull() && !cvidlist::Contains(ids, m_dimension)) SetDimensionId(AcDbObjectId());
}

// Changes nothing itself; true means the reactor no longer serves a purpose, because its object is
// erased or its dimension is gone.
bool EntDimReactor::PurgeNullIds() {
    return GetErasedFlag() || m_dimension.isNull();
}

unsigned EntDimReactor::DropForeignLinks() {
    if (IsOfKind(m_dimension, AcDbDimension::desc())) return 0;
    // Logged before the link is cleared, while the handle of the wrong object is still known.
    LogCvError(1, L"EntDimReactor %x: linked dimension %x is no dimension\n", LogId(objectId()),
               LogId(m_dimension));
    SetDimensionId(AcDbObjectId());
    return 1;
}

// ---------------------------------------------------------------- DimEntReactor

DimEntReactor::DimEntReactor() = default;
DimEntReactor::DimEntReactor(AcDbObjectId first, AcDbObjectId second) : m_first(first), m_second(second) {}
DimEntReactor::~DimEntReactor() = default;

void DimEntReactor::SetIds(AcDbObjectId first, AcDbObjectId second) {
    assertWriteEnabled();
    m_first = first;
    m_second = second;
}

Acad::ErrorStatus DimEntReactor::dwgOutFields(AcDbDwgFiler* filer) const {
    Acad::ErrorStatus es = DimensionReactor::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeSoftPointerId(m_first);
    filer->writeSoftPointerId(m_second);
    return filer->filerStatus();
}

Acad::ErrorStatus DimEntReactor::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = DimensionReactor::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    AcDbObjectId first, second;
    ReadLink(filer, first);
    ReadLink(filer, second);
    if ((es = filer->filerStatus()) != Acad::eOk) return es;
    m_first = first;
    m_second = second;
    return Acad::eOk;
}

void DimEntReactor::erased(const AcDbObject*, Adesk::Boolean erasing) {
    SetErasedFlag(erasing);
}

void DimEntReactor::modified(const AcDbObject* obj) {
    if (DocumentData* data = RecordIfOn(obj)) data->QueueDimEntReactor(obj->objectId());
}

// The two links are judged separately, and one may go while the other stays. Working on copies
// means that SetIds, and with it the need for write access, comes only if one of them changed.
void DimEntReactor::RetainIds(const AcDbObjectIdArray& ids) {
    AcDbObjectId first = m_first, second = m_second;
    if (!cvidlist::Contains(ids, first)) first.setNull();
    if (!cvidlist::Contains(ids, second)) second.setNull();
    if (first != m_first || second != m_second) SetIds(first, second);
}

// One remaining link is enough to keep the reactor, unless its object is erased.
bool DimEntReactor::PurgeNullIds() {
    return GetErasedFlag() || (m_first.isNull() && m_second.isNull());
}

unsigned DimEntReactor::DropForeignLinks() {
    AcDbObjectId first = m_first, second = m_second;
    unsigned dropped = 0;
    // Goes over the local copies by pointer, so both links pass the same test and are stored
    // together afterwards. A null link passes IsOfKind and is not counted: with one wrong and one
    // null link the result is 1.
    for (AcDbObjectId* link : {&first, &second}) {
        if (IsOfKind(*link, AcDbEntity::desc())) continue;
        LogCvError(1, L"DimEntReactor %x: linked object %x is no entity\n", LogId(objectId()), LogId(*link));
        link->setNull();
        ++dropped;
    }
    if (dropped > 0) SetIds(first, second);
    return dropped;
}

// ---------------------------------------------------------------- the chains

ChainDimReactor::ChainDimReactor() : m_first(0, kIdGrowLength), m_second(0, kIdGrowLength) {}
ChainDimReactor::~ChainDimReactor() = default;

void ChainDimReactor::AppendId(AcDbObjectId id) {
    assertWriteEnabled();
    m_first.append(id);
}

// Sets no flag, unlike the reactors with single links: a chain outlives the erasing of one member,
// and PurgeNullIds accordingly looks at the lists alone.
void ChainDimReactor::erased(const AcDbObject*, Adesk::Boolean) {}

void ChainDimReactor::RetainIds(const AcDbObjectIdArray& ids) {
    assertWriteEnabled();
    const auto keep = SetOf(ids);
    RetainIn(m_first, keep);
    RetainIn(m_second, keep);
}

void ChainDimReactor::TranslateIds(const AcDbIdMapping& idMap) {
    assertWriteEnabled();
    TranslateIn(m_first, idMap);
    TranslateIn(m_second, idMap);
}

void ChainDimReactor::TranslateIds(const AcDbObjectIdArray& cloneIds) {
    assertWriteEnabled();
    const std::unordered_set<AcDbObjectId> clones = SetOf(cloneIds);
    KeepClonesIn(m_first, clones);
    KeepClonesIn(m_second, clones);
}

// Works in two passes: the first only counts, so a chain without foreign members is never asked
// for write access. The second logs and nulls them in place. The null entries stay in the lists
// until PurgeNullIds removes them, and a second call returns 0 because null ids pass the test.
unsigned ChainDimReactor::DropForeignLinks() {
    unsigned dropped = 0;
    for (AcDbObjectIdArray* list : {&m_first, &m_second})
        for (const AcDbObjectId& id : *list)
            if (!IsOfKind(id, AcDbEntity::desc())) ++dropped;
    if (dropped == 0) return 0;
    assertWriteEnabled();
    for (AcDbObjectIdArray* list : {&m_first, &m_second})
        for (AcDbObjectId& id : *list)
            if (!IsOfKind(id, AcDbEntity::desc())) {
                LogCvError(1, L"ChainDimReactor %x: member %x is no entity\n", LogId(objectId()), LogId(id));
                id.setNull();
            }
    return dropped;
}

// Unlike the versions for single links, this one also tidies up: null entries are removed first,
// and the chain counts as empty only if both lists are. Write access is needed only when there is
// a null to remove.
bool ChainDimReactor::PurgeNullIds() {
    if (cvidlist::Contains(m_first, AcDbObjectId()) || cvidlist::Contains(m_second, AcDbObjectId())) {
        assertWriteEnabled();
        DropNull(m_first);
        DropNull(m_second);
    }
    return m_first.isEmpty() && m_second.isEmpty();
}

// ---------------------------------------------------------------- ContDimReactor

ContDimReactor::ContDimReactor() = default;
ContDimReactor::~ContDimReactor() = default;

void ContDimReactor::SetIds(const AcDbObjectIdArray& ids) {
    assertWriteEnabled();
    m_first = ids;
}

// Only m_first is filed for this class; dwgInFields likewise fills that list alone.
Acad::ErrorStatus ContDimReactor::dwgOutFields(AcDbDwgFiler* filer) const {
    Acad::ErrorStatus es = DimensionReactor::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    WriteCountedIds(filer, m_first);
    return filer->filerStatus();
}

Acad::ErrorStatus ContDimReactor::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = DimensionReactor::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    AcDbObjectIdArray ids;
    // The first version kept exactly two members and no count.
    es = FiledVersion() < 2 ? ReadLinks(filer, 2, ids) : ReadCountedLinks(filer, ids);
    if (es != Acad::eOk) return es;
    // Reached only after a complete read, so a damaged record leaves the old members in place.
    m_first = ids;
    return filer->filerStatus();
}

void ContDimReactor::modified(const AcDbObject* obj) {
    if (DocumentData* data = RecordIfOn(obj)) data->QueueContDimReactor(obj->objectId());
}

// ---------------------------------------------------------------- NCDimReactor

NCDimReactor::NCDimReactor() = default;
NCDimReactor::~NCDimReactor() = default;

void NCDimReactor::SetFirstIds(const AcDbObjectIdArray& ids) {
    assertWriteEnabled();
    m_first = ids;
}
void NCDimReactor::SetSecondIds(const AcDbObjectIdArray& ids) {
    assertWriteEnabled();
    m_second = ids;
}

// An id may stand in both lists, so both are searched.
void NCDimReactor::RemoveId(AcDbObjectId id) {
    assertWriteEnabled();
    cvidlist::RemoveFirst(m_first, id);
    cvidlist::RemoveFirst(m_second, id);
}

Acad::ErrorStatus NCDimReactor::dwgOutFields(AcDbDwgFiler* filer) const {
    Acad::ErrorStatus es = DimensionReactor::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    WriteCountedIds(filer, m_first);
    WriteCountedIds(filer, m_second);
    return filer->filerStatus();
}

// Both lists are read before either is stored, so a failure in the second does not leave a new
// first list beside an old second one. The order must stay that of dwgOutFields, as nothing in the
// record marks which list is which.
Acad::ErrorStatus NCDimReactor::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = DimensionReactor::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    AcDbObjectIdArray first, second;
    if ((es = ReadCountedLinks(filer, first)) != Acad::eOk) return es;
    if ((es = ReadCountedLinks(filer, second)) != Acad::eOk) return es;
    m_first = first;
    m_second = second;
    return filer->filerStatus();
}

void NCDimReactor::modified(const AcDbObject* obj) {
    if (DocumentData* data = RecordIfOn(obj)) data->QueueNCDimReactor(obj->objectId());
}
