/*
 * Keeps the record of one group of drawing entities: an ordered list of member ids, two optional
 * markers that are listed among them (an origin block reference and a part reference), and a place
 * number per member. The record makes itself a persistent reactor of its members, so that their
 * erasures and unerasures reach it through erased(). An erasure is only noted in m_gone and leaves
 * m_members at the next call of Members(), which is why the code here reads the list through that
 * method, while m_counts is current at once. CleanMemberIds repairs the list, lightly on a read
 * and thoroughly on a check. dwgOutFields and dwgInFields file the state and have to agree field
 * by field.
 */
#include "cvacaddb/CvGroup.h"

#include <algorithm>
#include <climits>
#include <unordered_set>
#include <utility>

#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CvErrorLog.h"
#include "CvOpen.h"
#include "db/AcDbAttributeDefinition.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbEntity.h"
#include "db/AcDbPolyFaceMesh.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcRxClass.h"

namespace {

// What dwgInFields answers when the version byte cannot be read or is zero.
constexpr Acad::ErrorStatus kUnreadable = Acad::eInvalidDwgVersion; // 37
// A member without a place of the block, as filed.
constexpr Adesk::Int32 kNoPlace = INT32_MIN;

// The class registration below hands this to the host, which calls it to create an empty record
// before dwgInFields fills it.
AcRxObject* MakeCvGroup() {
    return new CvGroup();
}

// Opens for write, erases and closes; false when it does not open.
bool EraseGroupObject(AcDbObjectId id) {
    // The result tells only whether the object opened: the status of erase() is not passed on, so
    // callers look at the list afterwards instead of relying on true.
    AcDbObject* obj = nullptr;
    bool viaTrans = false;
    if (CvOpen(obj, id, AcDb::kForWrite, viaTrans) != Acad::eOk) return false;
    obj->erase();
    CvClose(obj, viaTrans);
    return true;
}

} // namespace

// ---------------------------------------------------------------- class

AcRxClass* CvGroup::gpDesc = nullptr;

// Looks the class up by name once and keeps the pointer. While the class is not registered the
// look-up yields null, which is not kept as final: the next call tries again.
AcRxClass* CvGroup::desc() {
    if (!gpDesc) gpDesc = acrxFindAcRxClass(L"CvGroup");
    return gpDesc;
}

AcRxClass* CvGroup::isA() const {
    return desc();
}

void CvGroup::rxInit() {
    InitCvGroups();
}

// Can be called repeatedly: when the cached descriptor is the registered one, only the hierarchy
// is rebuilt. A different class registered under the same name stops the host, because casts
// through gpDesc would then test against the wrong descriptor.
void InitCvGroups() {
    AcRxClass* registered = acrxFindAcRxClass(L"CvGroup");
    if (CvGroup::gpDesc && registered) {
        if (registered != CvGroup::gpDesc) acrx_abort(L"Class mismatch");
        acrxBuildClassHierarchy();
        return;
    }
    CvGroup::gpDesc =
        newAcRxClass(L"CvGroup", L"AcDbObject", 21, 0, 0, MakeCvGroup, L"CV_GROUP", L"CORVANEQ9Z4");
    // A new class takes part in isKindOf() and cast() only after the hierarchy has been rebuilt.
    acrxBuildClassHierarchy();
}

// The cached pointer goes together with the class: desc() would otherwise keep returning a deleted
// descriptor, and InitCvGroups would compare against it.
void CvGroup::ResetForTests() {
    deleteAcRxClass(acrxFindAcRxClass(L"CvGroup"));
    gpDesc = nullptr;
}

CvGroup::CvGroup() = default;
CvGroup::~CvGroup() = default;

// ---------------------------------------------------------------- list

// Appending leaves pending removals pending: they take the first
// occurrences, which were there before.
void CvGroup::Append(AcDbObjectId id) {
    // List and count change together. For each id, its entries in m_members equal its count in
    // m_counts plus its pending removals in m_gone; whatever touches one of the three has to keep
    // that sum.
    m_members.append(id);
    ++m_counts[id];
}

// The index counts in the list without pending removals. The first call of Members() settles them,
// so the second one works on the same positions.
void CvGroup::RemoveAt(int index) {
    const AcDbObjectId id = Members()[index];
    Members().removeAt(index);
    auto it = m_counts.find(id);
    if (it != m_counts.end() && --it->second == 0) m_counts.erase(it);
}

// Const for its callers, yet it rewrites m_members when removals are pending. With A B A C and one
// removal of A pending, the pass skips the first A and yields B A C. m_counts is left alone
// because erased() has lowered it already. Positions and references taken before an erasure do not
// hold after the next call.
AcDbObjectIdArray& CvGroup::Members() const {
    if (m_gone.empty()) return m_members;
    // One pass takes out the first occurrences that erasures left pending.
    AcDbObjectIdArray kept(m_members.length());
    for (const AcDbObjectId& id : m_members) {
        auto it = m_gone.find(id);
        if (it == m_gone.end()) {
            kept.append(id);
        } else if (--it->second == 0) {
            // Once the pending removals of an id are used up, its later occurrences are kept.
            m_gone.erase(it);
        }
    }
    m_gone.clear();
    m_members = kept;
    return m_members;
}

// Replaces the list and rebuilds the counts from it; removals pending for the old list are
// forgotten, as they would otherwise hit the new entries. Reactors, markers and places are not
// touched.
void CvGroup::Assign(const AcDbObjectIdArray& ids) {
    m_gone.clear();
    m_members = ids;
    m_counts.clear();
    for (const AcDbObjectId& id : ids)
        ++m_counts[id];
}

// Even this read may rewrite the list: the cleaning in mode 0 takes out null ids and duplicates,
// and the number of problems it finds is dropped here. For a group outside model space out is not
// filled, and the result is the length it came in with.
int CvGroup::GetMembers(AcDbObjectIdArray& out, bool withMarkers) {
    assertReadEnabled();
    unsigned problems = 0;
    CleanMemberIds(0, problems);
    if (m_modelSpace) {
        out = Members();
        if (!withMarkers) {
            if (!m_originId.isNull()) {
                // One look per marker is enough, since the cleaning above has left no duplicates.
                const int at = out.find(m_originId);
                if (at >= 0) out.removeAt(at);
            }
            if (!m_partRefId.isNull()) {
                const int at = out.find(m_partRefId);
                if (at >= 0) out.removeAt(at);
            }
        }
    }
    return out.length();
}

// Counts the markers too, and duplicates not yet cleaned, so the number can be higher than what
// GetMembers returns.
int CvGroup::GetMemberCount() const {
    assertReadEnabled();
    return Members().length();
}

bool CvGroup::IsModelSpaceGroup() const {
    assertReadEnabled();
    return m_modelSpace;
}

bool CvGroup::HasMember(AcDbObjectId id) const {
    assertReadEnabled();
    return Has(id);
}

// Gives the position of the first occurrence, markers counted in. For an id that is no member,
// index stays as the caller set it.
Acad::ErrorStatus CvGroup::IndexOfMember(AcDbObjectId id, unsigned& index) const {
    assertReadEnabled();
    if (!Has(id)) return Acad::eNotAMember;
    index = static_cast<unsigned>(Members().find(id));
    return Acad::eOk;
}

// The order and any duplicates of ids are taken over as they are. An id that does not open stays
// in the list but gets no reactor, and the result is still eOk.
Acad::ErrorStatus CvGroup::SetMembers(const AcDbObjectIdArray& ids) {
    assertWriteEnabled();
    // Outside a database the record has no object id, and that id is what gets attached to the
    // members as reactor.
    if (!database()) return Acad::eNotInDatabase;
    Assign(ids);
    const AcDbObjectId self = objectId();
    for (const AcDbObjectId& id : ids) {
        AcDbObject* obj = nullptr;
        bool viaTrans = false;
        if (CvOpen(obj, id, AcDb::kForWrite, viaTrans) != Acad::eOk) continue;
        if (!obj->hasPersistentReactor(self)) obj->addPersistentReactor(self);
        CvClose(obj, viaTrans);
    }
    return Acad::eOk;
}

// Adds to the list rather than replacing it, and does not look for duplicates. The entities come
// in open for write, as attaching a reactor needs, and are closed here; the caller must not use
// them afterwards. Objects that are no entities are skipped and stay open.
Acad::ErrorStatus CvGroup::SetMembersFromEntities(const AcArray<AcDbObject*>& objects) {
    assertWriteEnabled();
    if (!database()) return Acad::eNotInDatabase;
    // Room for the whole batch at once, so that the appends below do not regrow the array.
    Members().setPhysicalLength(Members().length() + objects.length());
    const AcDbObjectId self = objectId();
    for (AcDbObject* obj : objects) {
        auto* ent = AcDbEntity::cast(obj);
        if (!ent) continue;
        Append(ent->objectId());
        if (!ent->hasPersistentReactor(self)) ent->addPersistentReactor(self);
        ent->close();
    }
    return Acad::eOk;
}

// The id is listed only after its object has opened and carries the reactor: a failed open leaves
// the record as it was. A member already listed is refused before its object is touched.
Acad::ErrorStatus CvGroup::AddMember(AcDbObjectId id) {
    assertWriteEnabled();
    if (!database()) return Acad::eNotInDatabase;
    if (Has(id)) return Acad::eAlreadyPresent;
    AcDbObject* obj = nullptr;
    bool viaTrans = false;
    Acad::ErrorStatus es = CvOpen(obj, id, AcDb::kForWrite, viaTrans);
    if (es != Acad::eOk) return es;
    const AcDbObjectId self = objectId();
    if (!obj->hasPersistentReactor(self)) obj->addPersistentReactor(self);
    CvClose(obj, viaTrans);
    Append(id);
    return Acad::eOk;
}

// The list and the markers change before the object is opened, so an error status speaks of the
// reactor only; the id is out of the record either way. A stored place stays in m_places.
Acad::ErrorStatus CvGroup::RemoveMember(AcDbObjectId id) {
    assertWriteEnabled();
    if (!database()) return Acad::eNotInDatabase;
    const int at = Has(id) ? Members().find(id) : -1;
    if (at >= 0) RemoveAt(at);
    if (m_originId == id) m_originId.setNull();
    if (m_partRefId == id) m_partRefId.setNull();
    AcDbObject* obj = nullptr;
    bool viaTrans = false;
    Acad::ErrorStatus es = CvOpen(obj, id, AcDb::kForWrite, viaTrans);
    if (es != Acad::eOk) return es;
    es = obj->removePersistentReactor(objectId());
    CvClose(obj, viaTrans);
    return es;
}

// Does for a set what RemoveMember does for one id, with a single pass over the list instead of a
// search for each. From A B A C and the set of A and C it leaves B A, since only the first A goes.
// Every id of the set is tried even after a failure, and the last failure is the result.
Acad::ErrorStatus CvGroup::RemoveMembers(const std::unordered_set<AcDbObjectId>& ids) {
    assertWriteEnabled();
    if (!database()) return Acad::eNotInDatabase;
    AcDbObjectIdArray kept(Members().length());
    std::unordered_set<AcDbObjectId> removed;
    for (const AcDbObjectId& id : Members()) {
        // The first occurrence of each goes, as RemoveMember takes it.
        if (ids.count(id) && removed.insert(id).second) continue;
        kept.append(id);
    }
    Assign(kept);
    if (ids.count(m_originId)) m_originId.setNull();
    if (ids.count(m_partRefId)) m_partRefId.setNull();
    Acad::ErrorStatus result = Acad::eOk;
    const AcDbObjectId self = objectId();
    for (const AcDbObjectId& id : ids) {
        AcDbObject* obj = nullptr;
        bool viaTrans = false;
        Acad::ErrorStatus es = CvOpen(obj, id, AcDb::kForWrite, viaTrans);
        if (es == Acad::eOk) {
            es = obj->removePersistentReactor(self);
            CvClose(obj, viaTrans);
        }
        if (es != Acad::eOk) result = es;
    }
    return result;
}

// Both positions count in the list before the move. Moving down, the last entry of the run lands
// on to; moving up, the first one does. From A B C D E with from 0, to 3 and count 2, the run A B
// is taken out, to becomes 3 + 1 - 2 = 2, and the list ends as C D A B E, with B at 3.
Acad::ErrorStatus CvGroup::MoveMembers(unsigned from, unsigned to, unsigned count) {
    assertReadEnabled();
    const unsigned length = static_cast<unsigned>(Members().length());
    // from is tested first, so length - from cannot wrap below zero; a test of from + count
    // against length could overflow.
    if (from > length || count > length - from || from == to) return Acad::eInvalidInput;
    AcDbObjectIdArray run;
    for (unsigned i = 0; i < count; ++i)
        run.append(Members()[static_cast<int>(from + i)]);
    if (count > 0) Members().removeSubArray(static_cast<int>(from), static_cast<int>(from + count - 1));
    if (from < to) to = to + 1 - count;
    const unsigned rest = static_cast<unsigned>(Members().length());
    for (unsigned i = 0; i < count; ++i) {
        // The list grows by one entry per round, so both sides carry i. A target at or past the
        // end of the remaining list turns into appending, which keeps the order of the run.
        if (to + i >= rest + i)
            Members().append(run[static_cast<int>(i)]);
        else
            Members().insertAt(static_cast<int>(to + i), run[static_cast<int>(i)]);
    }
    return Acad::eOk;
}

// ---------------------------------------------------------------- places

bool CvGroup::HasPlaces() const {
    assertReadEnabled();
    return m_hasPlaces;
}

// Answers -1 for a null id, an id that is not listed and for both markers. A member's stored place
// comes first; without one its position among the members that are no markers is used.
int CvGroup::PlaceOfMember(AcDbObjectId id) const {
    assertReadEnabled();
    if (id.isNull() || !Has(id) || id == m_originId || id == m_partRefId) return -1;
    if (m_hasPlaces)
        if (auto it = m_places.find(id); it != m_places.end()) return it->second;
    int index = 0;
    for (const AcDbObjectId& member : Members()) {
        if (member == id) break;
        if (member != m_originId && member != m_partRefId) ++index;
    }
    // When the group has places, a member without one gets a negative number below -1, so it is
    // neither taken for a place from zero up nor for the -1 of a marker. The third such position,
    // index 2, gives -4.
    return m_hasPlaces ? -2 - index : index;
}

AcDbObjectId CvGroup::MemberAtPlace(int place) const {
    assertReadEnabled();
    // -1 is what PlaceOfMember answers for the markers; without this test the search would return
    // the first marker in the list.
    if (place == -1) return AcDbObjectId();
    // Goes through PlaceOfMember, so the negative numbers it gives to members without a place are
    // found here as well. If two members share a place, the first in list order wins.
    for (const AcDbObjectId& member : Members())
        if (PlaceOfMember(member) == place) return member;
    return AcDbObjectId();
}

// Adds to the places already stored and overwrites those of the same ids. Where the two arrays
// differ in length, the surplus of the longer one is ignored. From here on the group counts as
// having places, even if both are empty.
void CvGroup::SetPlaces(const AcDbObjectIdArray& ids, const std::vector<int>& places) {
    assertWriteEnabled();
    m_hasPlaces = true;
    for (int i = 0; i < ids.length() && static_cast<size_t>(i) < places.size(); ++i)
        m_places[ids[i]] = places[static_cast<size_t>(i)];
}

// Copies the place, so from keeps its own. Nothing happens when from has none, and to need not be
// a member yet.
void CvGroup::TakePlace(AcDbObjectId from, AcDbObjectId to) {
    assertWriteEnabled();
    if (!m_hasPlaces || from == to) return;
    if (auto it = m_places.find(from); it != m_places.end()) m_places[to] = it->second;
}

// ---------------------------------------------------------------- markers

const ACHAR* CvGroup::GetBlockName() const {
    // Null stands for no block name. The text belongs to the record, so the pointer holds only as
    // long as the record lives and its name is unchanged.
    return m_hasBlockName ? m_blockName.c_str() : nullptr;
}

AcDbObjectId CvGroup::GetOriginId() const {
    return m_originId;
}

// The point is the WCS origin whenever the result is false: no marker, a marker that does not
// open, or one that is no block reference.
bool CvGroup::GetOrigin(AcGePoint3d& point) const {
    point = AcGePoint3d(0, 0, 0);
    AcDbBlockReference* ref = nullptr;
    bool viaTrans = false;
    AcDbObject* obj = nullptr;
    if (m_originId.isNull() || CvOpen(obj, m_originId, AcDb::kForRead, viaTrans) != Acad::eOk) return false;
    ref = AcDbBlockReference::cast(obj);
    if (ref) point = ref->position();
    CvClose(obj, viaTrans);
    // Only the pointer value is tested here; the position had to be read before the object was
    // closed.
    return ref != nullptr;
}

// Sets identity, no xdata and scale 1.0 first, so these outputs are defined even when the origin
// cannot be opened. blockName is left untouched when the group has no name. The xdata chain is
// allocated for the caller, who has to release it.
void CvGroup::GetOriginData(AcDbObjectId& origin, ACHAR* blockName, size_t blockNameLength,
                            AcGeMatrix3d& transform, resbuf*& xdata, double& scale) const {
    origin = m_originId;
    // The caller's buffer takes what fits of the name, always terminated.
    if (m_hasBlockName && blockName && blockNameLength > 0) {
        // One character is held back for the terminator: a name of 10 characters in a buffer of 8
        // is cut to 7.
        const size_t n = std::min(m_blockName.size(), blockNameLength - 1);
        m_blockName.copy(blockName, n);
        blockName[n] = L'\0';
    }
    transform = AcGeMatrix3d::kIdentity;
    xdata = nullptr;
    scale = 1.0;
    AcDbObject* obj = nullptr;
    bool viaTrans = false;
    if (m_originId.isNull() || CvOpen(obj, m_originId, AcDb::kForRead, viaTrans) != Acad::eOk) return;
    if (auto* ref = AcDbBlockReference::cast(obj)) {
        transform = ref->blockTransform();
        xdata = ref->xData();
        if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(ref)) scale = proto->GetEntityScale(ref);
    }
    CvClose(obj, viaTrans);
}

// Stops at the first definition found; members that do not open are passed over.
bool CvGroup::HasAttributeDefinitions() const {
    for (const AcDbObjectId& id : Members()) {
        AcDbObject* obj = nullptr;
        bool viaTrans = false;
        if (CvOpen(obj, id, AcDb::kForRead, viaTrans) != Acad::eOk) continue;
        const bool isDef = AcDbAttributeDefinition::cast(obj) != nullptr;
        CvClose(obj, viaTrans);
        if (isDef) return true;
    }
    return false;
}

// Counts the definitions that were set, including those that had this visibility before. The loop
// runs over a copy, so a change to the list meanwhile does not disturb it.
int CvGroup::SetAttributeDefinitionsVisible(bool visible) {
    int changed = 0;
    for (const AcDbObjectId& id : AcDbObjectIdArray(Members())) {
        AcDbObject* obj = nullptr;
        bool viaTrans = false;
        if (CvOpen(obj, id, AcDb::kForWrite, viaTrans) != Acad::eOk) continue;
        if (auto* def = AcDbAttributeDefinition::cast(obj)) {
            def->setInvisible(!visible);
            ++changed;
        }
        CvClose(obj, viaTrans);
    }
    return changed;
}

void CvGroup::EraseAttributeDefinitions() {
    // The erasure tells this record, which may drop the id: look at the same
    // index again after each one.
    int i = 0;
    while (i < Members().length()) {
        const AcDbObjectId id = Members()[i];
        AcDbObject* obj = nullptr;
        bool viaTrans = false;
        bool erased = false;
        if (CvOpen(obj, id, AcDb::kForWrite, viaTrans) == Acad::eOk) {
            if (AcDbAttributeDefinition::cast(obj)) erased = obj->erase() == Acad::eOk;
            CvClose(obj, viaTrans);
        }
        // With A d1 d2 B, erasing d1 at index 1 brings d2 to index 1, so the index stays. If the
        // id is still there after the erasure, the index has to move on, or the loop would take
        // the same entry forever.
        if (!erased || (i < Members().length() && Members()[i] == id)) ++i;
    }
}

// Leaves out as it is when there is no usable marker.
bool CvGroup::GetPartRef(AcDbObjectId& out) const {
    if (m_partRefId.isNull() || !m_partRefId.isValid()) return false;
    out = m_partRefId;
    return true;
}

// Replaces the part reference and erases the previous one, whose id leaves the list through its
// erasure notification. The marker is set before AddMember runs: for an id that is listed already
// the result is eAlreadyPresent, and the marker names it all the same.
Acad::ErrorStatus CvGroup::SetPartRef(const AcDbObjectId& id) {
    assertWriteEnabled();
    if (id.isNull() || !id.isValid() || id == m_partRefId) return Acad::eInvalidInput;
    if (!m_partRefId.isNull()) EraseGroupObject(m_partRefId);
    m_partRefId = id;
    return AddMember(id);
}

// The marker is cleared even when its object does not open, for instance because it is erased
// already; the status tells which case it was. With no marker set the answer is eNullObjectId.
Acad::ErrorStatus CvGroup::ErasePartRef() {
    assertWriteEnabled();
    AcDbObject* obj = nullptr;
    bool viaTrans = false;
    Acad::ErrorStatus es =
        m_partRefId.isNull() ? Acad::eNullObjectId : CvOpen(obj, m_partRefId, AcDb::kForWrite, viaTrans);
    if (es == Acad::eOk) {
        obj->erase();
        CvClose(obj, viaTrans);
    }
    m_partRefId.setNull();
    return es;
}

// Takes a group with nothing left but its markers as empty. Origin and part reference alone give 2
// markers for a length of 2 and are erased; origin and a line give 1 for 2 and stay. An empty list
// gives 0 for 0, so the markers are cleared and the result is true.
bool CvGroup::EraseMarkersIfEmpty() {
    const int length = Members().length();
    if (length >= 3) return false;
    int markers = 0;
    for (const AcDbObjectId& marker : {m_originId, m_partRefId})
        if (!marker.isNull()) markers += static_cast<int>(Members().contains(marker) ? 1 : 0);
    if (markers != length) return false;
    // Write access is asked for only now, so a record open for read can be tested as long as it
    // turns out not to be empty.
    assertWriteEnabled();
    while (!Members().isEmpty()) {
        const AcDbObjectId id = Members().first();
        // The erasure notification may take the id out already.
        EraseGroupObject(id);
        // An id that the notification did not take out is removed by hand; each round thus
        // shortens the list and the loop ends.
        if (!Members().isEmpty() && Members().first() == id) RemoveAt(0);
    }
    m_originId.setNull();
    m_partRefId.setNull();
    return true;
}

// ---------------------------------------------------------------- clones, repair

Acad::ErrorStatus CvGroup::KeepClonedMembers(const AcDbObjectIdArray& kept, AcDb::DeepCloneType type) {
    return KeepClonedMembersIn(std::unordered_set<AcDbObjectId>(kept.begin(), kept.end()), type);
}

// Runs on the clone's record. Member ids still naming the source are redirected to their clones,
// and those in keep stay, in their old order and once each. Places and markers are redirected the
// same way, and must come after the list because they test against it.
Acad::ErrorStatus CvGroup::KeepClonedMembersIn(const std::unordered_set<AcDbObjectId>& keep,
                                               AcDb::DeepCloneType type) {
    assertWriteEnabled();
    // A copy, since the next line empties the list that is walked below.
    const AcDbObjectIdArray old = Members();
    Assign(AcDbObjectIdArray());
    for (AcDbObjectId id : old) {
        id.convertToRedirectedId();
        if (keep.count(id) && !Has(id)) Append(id);
    }
    std::unordered_map<AcDbObjectId, int> places;
    for (const auto& [from, place] : m_places) {
        AcDbObjectId id = from;
        id.convertToRedirectedId();
        // A place survives only with its member. If two old ids lead to the same new one, the
        // first place met is kept.
        if (Has(id)) places.emplace(id, place);
    }
    m_places = std::move(places);
    // A marker left out of the clone still names the source's: the copy
    // would take the source group's marker over when the drawing is next
    // checked. The copy goes without it.
    for (AcDbObjectId* marker : {&m_originId, &m_partRefId}) {
        if (marker->isNull()) continue;
        AcDbObjectId id = *marker;
        id.convertToRedirectedId();
        *marker = Has(id) ? id : AcDbObjectId();
    }
    // Exploding or making a block can move the members to another owner, so the model space flag
    // is read again from the first member. If that one does not open, the flag stays as copied.
    if ((type == AcDb::kDcExplode || type == AcDb::kDcBlock) && !Members().isEmpty()) {
        AcDbObject* obj = nullptr;
        bool viaTrans = false;
        if (CvOpen(obj, Members().first(), AcDb::kForRead, viaTrans) == Acad::eOk) {
            AcDbDatabase* db = obj->database();
            m_modelSpace = db && obj->ownerId() == db->modelSpaceId();
            CvClose(obj, viaTrans);
        }
    }
    return Acad::eOk;
}

// Mode 0 takes out null ids and duplicates; mode 1 also settles which group the origin belongs to;
// mode 2 further opens each member and checks its type and its group reactors. problems is added
// to, never reset, so a caller can sum over many groups.
void CvGroup::CleanMemberIds(int mode, unsigned& problems) {
    const AcDbObjectId self = objectId();
    const unsigned selfLog = CvLogId(self);
    if (m_lostAtRead > 0) {
        LogCvError(1, L"CleanMemberIds(): %u members of group %x missing in the drawing\n", m_lostAtRead,
                   selfLog);
        // The counter is set to zero as it is added, so a loss found while reading is reported
        // once and not at every later look at the list.
        problems += std::exchange(m_lostAtRead, 0u);
    }
    if (m_lostMarkersAtRead > 0) {
        LogCvError(1, L"CleanMemberIds(): %u markers of group %x missing in the drawing\n",
                   m_lostMarkersAtRead, selfLog);
        problems += std::exchange(m_lostMarkersAtRead, 0u);
    }

    // The origin block reference belongs to this group and no other.
    if ((mode == 1 || mode == 2) && !m_originId.isNull()) {
        AcDbObject* origin = nullptr;
        bool viaTrans = false;
        if (CvOpen(origin, m_originId, AcDb::kForRead, viaTrans) == Acad::eOk) {
            const bool isEntity = AcDbEntity::cast(origin) != nullptr;
            AcDbObjectIdArray records;
            if (isEntity) CvGroupReactors(origin, records);
            // Closed before the other groups are treated: RemoveMember opens the origin for write,
            // which a pending open for read would hinder.
            CvClose(origin, viaTrans);
            if (isEntity) {
                for (int i = 0; i < records.length();) {
                    AcDbObject* other = nullptr;
                    bool otherTrans = false;
                    if (records[i] != self &&
                        CvOpen(other, records[i], AcDb::kForWrite, otherTrans) == Acad::eOk) {
                        if (auto* rec = CvGroup::cast(other)) {
                            LogCvError(1,
                                       L"CleanMemberIds(): remove origin block ref %x from wrong group %x\n",
                                       CvLogId(m_originId), CvLogId(records[i]));
                            ++problems;
                            rec->RemoveMember(m_originId);
                            CvClose(other, otherTrans);
                            records.removeAt(i);
                            // The next record has moved into this index, so it must not advance.
                            continue;
                        }
                        CvClose(other, otherTrans);
                    }
                    ++i;
                }
                if (records.isEmpty()) {
                    LogCvError(1, L"CleanMemberIds(): add origin block ref %x to group %x\n",
                               CvLogId(m_originId), selfLog);
                    ++problems;
                    // A record open for read only logs and counts the missing link; adding the
                    // member needs write access.
                    if (isWriteEnabled()) AddMember(m_originId);
                }
            }
        }
    }

    // Walk the list into a new one. Mode 0 runs on every read: while the list
    // has no duplicates and no null id it stays as it is.
    bool clean = mode == 0 && m_counts.size() == static_cast<size_t>(Members().length());
    // The comparison above finds duplicates without a search: A B A has 2 ids in m_counts but 3
    // entries. Null ids do not show in that comparison and need this walk.
    if (clean)
        for (const AcDbObjectId& id : Members())
            if (id.isNull() || !id.isValid()) {
                clean = false;
                break;
            }
    // Modes 1 and 2 never leave here, so their list is rebuilt each time.
    if (clean) return;

    AcDbObjectIdArray kept;
    kept.setPhysicalLength(Members().length());
    std::unordered_set<AcDbObjectId> seen;
    int polyfaces = 0;
    for (const AcDbObjectId& id : AcDbObjectIdArray(Members())) {
        if (id.isNull() || !id.isValid()) {
            LogCvError(1, L"CleanMemberIds(): object id 0 removed from group %x\n", selfLog);
            ++problems;
            continue;
        }
        if (seen.count(id)) {
            LogCvError(1, L"CleanMemberIds(): duplicate %x removed from group %x\n", CvLogId(id), selfLog);
            ++problems;
            continue;
        }
        // Without mode 2 no member is opened, which keeps the cleaning on each read cheap.
        if (mode != 2) {
            seen.insert(id);
            kept.append(id);
            continue;
        }
        AcDbObject* obj = nullptr;
        bool viaTrans = false;
        if (CvOpen(obj, id, AcDb::kForRead, viaTrans) != Acad::eOk) continue; // erased: dropped silently
        auto* ent = AcDbEntity::cast(obj);
        bool keep = false;
        if (!ent) {
            LogCvError(1, L"CleanMemberIds(): object %x of group %x is not an entity\n", CvLogId(id),
                       selfLog);
            ++problems;
            if (viaTrans || obj->upgradeOpen() == Acad::eOk) obj->removePersistentReactor(self);
        } else {
            AcDbObjectIdArray records;
            CvGroupReactors(ent, records);
            // The first group among the reactors owns the entity. If that is another group, this
            // one gives the entity up and detaches itself; if it is this one, the groups after it
            // are detached. Reactors of self, X, Y thus end as self alone, while X, self drops the
            // entity from this list.
            if (records.isEmpty() || records.first() != self) {
                LogCvError(1, L"CleanMemberIds(): object %x is not member of group %x\n", CvLogId(id),
                           selfLog);
                ++problems;
                if (viaTrans || ent->upgradeOpen() == Acad::eOk) ent->removePersistentReactor(self);
            } else {
                for (int i = 1; i < records.length(); ++i) {
                    if (!viaTrans && ent->upgradeOpen() != Acad::eOk) continue;
                    ent->removePersistentReactor(records[i]);
                    // Back to read, so that the upgrade for the next surplus group starts from the
                    // same state.
                    if (!viaTrans) ent->downgradeOpen();
                    LogCvError(1, L"CleanMemberIds(): remove object %x from additional group %x\n",
                               CvLogId(id), CvLogId(records[i]));
                    ++problems;
                }
                // The begin and end objects delimit a block and are not drawing content, so they
                // cannot be members even with a matching reactor.
                if (AcDbBlockBegin::cast(ent) || AcDbBlockEnd::cast(ent)) {
                    LogCvError(1, L"CleanMemberIds(): object %x of group %x is not a valid entity\n",
                               CvLogId(id), selfLog);
                    ++problems;
                    if (viaTrans || ent->upgradeOpen() == Acad::eOk) ent->removePersistentReactor(self);
                } else {
                    keep = true;
                    if (AcDbPolyFaceMesh::cast(ent)) ++polyfaces;
                }
            }
        }
        CvClose(obj, viaTrans);
        if (keep) {
            seen.insert(id);
            kept.append(id);
        }
    }

    // A group of nothing but polyface meshes (and its origin) is a leftover
    // of a failed import: its meshes go.
    if (mode == 2 && polyfaces > 0 && polyfaces == kept.length() - (m_originId.isNull() ? 0 : 1)) {
        // The test above leaves the origin out of the count: an origin and four meshes make 5 kept
        // entries, and 5 - 1 equals the 4 meshes. One further member of another type makes the
        // numbers differ, and nothing is erased.
        LogCvError(1,
                   L"CleanMemberIds(): group %x contains nothing else than AcDbPolyFaceMeshes; erase all\n",
                   selfLog);
        ++problems;
        for (int i = 0; i < kept.length();) {
            AcDbObject* obj = nullptr;
            bool viaTrans = false;
            if (CvOpen(obj, kept[i], AcDb::kForWrite, viaTrans) == Acad::eOk) {
                if (AcDbPolyFaceMesh::cast(obj)) {
                    obj->erase();
                    CvClose(obj, viaTrans);
                    // kept is a local list that no notification reaches, so the erased mesh is
                    // taken out by hand and the index stays for the entry that moved up.
                    kept.removeAt(i);
                    continue;
                }
                CvClose(obj, viaTrans);
            }
            ++i;
        }
    }
    // Also forgets the removals that the erasures above left pending; kept no longer holds those
    // ids.
    Assign(kept);
}

// Writes the group to the log and repairs nothing. problems grows by one for each member that does
// not open or is no entity, and for wrong group reactors as marked below.
void CvGroup::LogMembers(const ACHAR* groupName, unsigned& problems) {
    const AcDbObjectId self = objectId();
    LogCvError(2, L"\nGroup %ls (%x):\n", groupName ? groupName : L"", CvLogId(self));
    LogCvError(2, L"Origin: %x\n", CvLogId(m_originId));
    LogCvError(2, L"PartRef: %x\nMembers:", CvLogId(m_partRefId));
    for (const AcDbObjectId& id : AcDbObjectIdArray(Members())) {
        AcDbObject* obj = nullptr;
        bool viaTrans = false;
        Acad::ErrorStatus es = CvOpen(obj, id, AcDb::kForRead, viaTrans);
        if (es != Acad::eOk) {
            LogCvError(2, L"\n!!!ERROR!!! Can't open object %x; es = %ls\n", CvLogId(id),
                       acadErrorStatusText(es));
            ++problems;
            continue;
        }
        LogCvError(2, L"\n%ls (%x): ", obj->isA() ? obj->isA()->name() : L"", CvLogId(id));
        if (auto* ent = AcDbEntity::cast(obj)) {
            AcDbObjectIdArray records;
            CvGroupReactors(ent, records);
            for (int i = 0; i < records.length(); ++i) {
                // A wrong first group and the second one are marked as errors; from the third on
                // they are just listed. Reactors of self, X, Y count one problem, and X, self
                // counts two.
                if ((i == 0 && records[i] != self) || i == 1) {
                    LogCvError(2, L"!!!ERROR!!! %x, ", CvLogId(records[i]));
                    ++problems;
                } else {
                    LogCvError(2, L"%x, ", CvLogId(records[i]));
                }
            }
        } else {
            LogCvError(2, L"!!!ERROR!!! not an entity");
            ++problems;
        }
        CvClose(obj, viaTrans);
    }
    LogCvError(2, L"\nEnd of Group %x\n", CvLogId(self));
}

// ---------------------------------------------------------------- host protocol

Acad::ErrorStatus CvGroup::dwgInFields(AcDbDwgFiler* filer) {
    // Reads in the order dwgOutFields writes: version, count and ids, model space flag, block
    // name, origin, then the part reference from version 2 and the places from version 3. Undo
    // data carries one more block at the end.
    assertWriteEnabled();
    Acad::ErrorStatus es = AcDbObject::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    Adesk::UInt8 version = 0;
    if (filer->readUInt8(&version) != Acad::eOk || version == 0) return kUnreadable;
    // Undo and copies restore the whole state; a drawing read appends to
    // what the record holds (the next read of the list drops duplicates).
    if (filer->filerType() == AcDb::kUndoFiler || filer->filerType() == AcDb::kCopyFiler) {
        // The lists are emptied first because the loop below appends; restoring on top of the
        // present members would double them.
        Assign(AcDbObjectIdArray());
        m_places.clear();
        m_hasPlaces = false;
    }
    Adesk::UInt32 count = 0;
    if (filer->readUInt32(&count) != Acad::eOk) return filer->filerStatus();
    // The ids as read, a lost one as null: the places follow in that order.
    std::vector<AcDbObjectId> read;
    // The count comes from the file: nothing is reserved for it, and reading
    // stops at the first failure of the filer.
    for (Adesk::UInt32 i = 0; i < count; ++i) {
        AcDbObjectId id;
        es = filer->readSoftPointerId(&id);
        if (es == Acad::eOk) {
            Append(id);
            read.push_back(id);
        } else if (es == Acad::eUnknownHandle && filer->filerStatus() == Acad::eOk) {
            // A handle the drawing does not know is no failure of the filer: the loss is counted
            // for CleanMemberIds to report, and reading goes on.
            ++m_lostAtRead;
            read.emplace_back();
            continue;
        } else {
            return filer->filerStatus() != Acad::eOk ? filer->filerStatus() : es;
        }
    }
    Adesk::Boolean modelSpace = true;
    filer->readBoolean(&modelSpace);
    m_modelSpace = modelSpace;
    std::wstring name;
    filer->readString(name);
    m_blockName = name;
    // An empty text is how dwgOutFields files a group without a block name.
    m_hasBlockName = !name.empty();
    // A marker the drawing lacks reads as none and is counted, as a lost
    // member is.
    const auto readMarker = [this, filer](AcDbObjectId& marker) {
        AcDbSoftPointerId read;
        const Acad::ErrorStatus markerEs = filer->readSoftPointerId(&read);
        marker = read;
        if (markerEs == Acad::eUnknownHandle && filer->filerStatus() == Acad::eOk) {
            marker.setNull();
            ++m_lostMarkersAtRead;
        }
    };
    readMarker(m_originId);
    // Version 1 has no part reference; trying to read one would take the bytes of whatever
    // follows.
    if (version >= 2)
        readMarker(m_partRefId);
    else
        m_partRefId.setNull();
    Adesk::Boolean hasPlaces = false;
    if (version >= 3 && filer->readBoolean(&hasPlaces) == Acad::eOk && hasPlaces) {
        m_hasPlaces = true;
        for (const AcDbObjectId& id : read) {
            Adesk::Int32 place = kNoPlace;
            if (filer->readInt32(&place) != Acad::eOk) break;
            // A place is read for lost members too, to stay in step. With ids A, lost, C and
            // places 0, 1, 2, the 1 is read and dropped, and C rightly gets 2.
            if (!id.isNull() && place != kNoPlace) m_places[id] = place;
        }
    }
    // The same condition as in dwgOutFields. It works on m_hasPlaces because the flag was reset
    // above for undo and so now equals the filed one.
    if (filer->filerType() == AcDb::kUndoFiler && m_hasPlaces) {
        // The places of members erased meanwhile (see dwgOutFields).
        Adesk::UInt32 kept = 0;
        if (filer->readUInt32(&kept) != Acad::eOk) return filer->filerStatus();
        for (Adesk::UInt32 i = 0; i < kept; ++i) {
            AcDbObjectId id;
            Adesk::Int32 place = kNoPlace;
            const Acad::ErrorStatus idEs = filer->readSoftPointerId(&id);
            if (filer->readInt32(&place) != Acad::eOk) break;
            // The place is read before the id is judged, so that a bad id does not shift the pairs
            // after it. A listed member already has its place from the block above and keeps it.
            if (idEs == Acad::eOk && !id.isNull() && !Has(id)) m_places[id] = place;
        }
    }
    return filer->filerStatus();
}

Acad::ErrorStatus CvGroup::dwgOutFields(AcDbDwgFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbObject::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(kVersion);
    // Members() settles pending removals before the count is written, so the count and the ids
    // that follow agree.
    filer->writeUInt32(static_cast<Adesk::UInt32>(Members().length()));
    for (const AcDbObjectId& id : Members())
        filer->writeSoftPointerId(id);
    filer->writeBoolean(m_modelSpace);
    filer->writeString(m_hasBlockName ? m_blockName.c_str() : L"");
    filer->writeSoftPointerId(m_originId);
    filer->writeSoftPointerId(m_partRefId);
    filer->writeBoolean(m_hasPlaces);
    if (m_hasPlaces)
        for (const AcDbObjectId& id : Members()) {
            auto it = m_places.find(id);
            // One number per listed id, in list order and without the id itself; a member lacking
            // a place files the reserved lowest value.
            filer->writeInt32(it == m_places.end() ? kNoPlace : it->second);
        }
    if (filer->filerType() == AcDb::kUndoFiler && m_hasPlaces) {
        // An erased member keeps its place for its unerasure, also through
        // a U that restores the record as a later change of the same step
        // found it: the unerasure that U then sends gives the place back.
        // In handle order, so that equal states file equal bytes.
        std::vector<std::pair<AcDbObjectId, int>> kept;
        for (const auto& [id, place] : m_places)
            if (!Has(id)) kept.emplace_back(id, place);
        std::sort(kept.begin(), kept.end(),
                  [](const auto& a, const auto& b) { return a.first.handle() < b.first.handle(); });
        filer->writeUInt32(static_cast<Adesk::UInt32>(kept.size()));
        for (const auto& [id, place] : kept) {
            filer->writeSoftPointerId(id);
            filer->writeInt32(place);
        }
    }
    return filer->filerStatus();
}

// Called by the host when a member is erased or unerased, as this record is its persistent
// reactor. A stored place is not removed here, so an unerased member finds it again.
void CvGroup::erased(const AcDbObject* obj, Adesk::Boolean erasing) {
    if (!obj) return;
    assertWriteEnabled();
    const AcDbObjectId id = obj->objectId();
    if (erasing) {
        // The first occurrence goes at the next look at the list: erasing
        // every member of a large group one by one does not search and
        // shift the list each time.
        auto it = m_counts.find(id);
        // An id with no live entry left is ignored; a removal noted for it would later take out an
        // entry appended since.
        if (it == m_counts.end()) return;
        ++m_gone[id];
        if (--it->second == 0) m_counts.erase(it);
    } else {
        // The member comes back at the end of the list, not at its old index. With A B, erasing
        // and unerasing A before the list is read gives A B A with one removal of A pending, and
        // the next look yields B A.
        Append(id);
    }
}
