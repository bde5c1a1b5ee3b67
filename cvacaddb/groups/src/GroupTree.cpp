// The group tree of a drawing: the root, the keys of group dictionaries,
// display names and the walks up and down the tree.
#include "cvacaddb/GroupManager.h"

#include <cwchar>
#include <string>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/CvGroup.h"
#include "CvOpen.h"
#include "GroupTrans.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbEntity.h"
#include "ed/AcApDocManager.h"

namespace {

// Owner chains come from drawings: a damaged one must not loop for ever.
constexpr int kMaxDepth = 100000;
constexpr int kCounterSpace = 26 * 26 * 26 * 26;

bool BeginsWithMarker(const std::wstring& key) {
    return key.size() >= 4 && key.compare(0, 4, GroupManager::kKeyMarker) == 0;
}

// The owner of the object, and whether the object is a dictionary.
AcDbObjectId OwnerOf(AcDbObjectId id, bool& isDictionary) {
    isDictionary = false;
    AcDbObject* obj = nullptr;
    bool viaTrans = false;
    if (id.isNull() || CvOpen(obj, id, AcDb::kForRead, viaTrans) != Acad::eOk) return AcDbObjectId();
    isDictionary = AcDbDictionary::cast(obj) != nullptr;
    const AcDbObjectId owner = obj->ownerId();
    CvClose(obj, viaTrans);
    return owner;
}

// One step of the counter: from the last letter to the first, a letter
// below Z goes up by one and counting stops, any other becomes A and the
// count goes on to the letter before.
void CountUp(std::wstring& prefix) {
    for (int i = GroupManager::kPrefixLength - 1; i >= 4; --i) {
        if (prefix[static_cast<size_t>(i)] < L'Z') {
            ++prefix[static_cast<size_t>(i)];
            return;
        }
        prefix[static_cast<size_t>(i)] = L'A';
    }
}

std::wstring AsciiUpper(std::wstring s) {
    for (wchar_t& c : s)
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    return s;
}

} // namespace

// ---------------------------------------------------------------- root

Acad::ErrorStatus GroupManager::EnsureRootGroup() {
    if (!m_rootGroup.isNull()) {
        if (m_actualGroup.isNull()) m_actualGroup = m_rootGroup;
        return Acad::eOk;
    }
    AcDbDatabase* db = m_document ? m_document->database() : nullptr;
    if (!db) return Acad::eNoDatabase;
    AcDbObject* obj = nullptr;
    bool viaTrans = false;
    Acad::ErrorStatus es = CvOpen(obj, db->namedObjectsDictionaryId(), AcDb::kForRead, viaTrans);
    if (es != Acad::eOk) return es;
    auto* nod = AcDbDictionary::cast(obj);
    if (!nod) {
        CvClose(obj, viaTrans);
        return Acad::eNotThatKindOfClass;
    }
    AcDbObjectId root;
    if (nod->getAt(kRootKey, root) == Acad::eOk) {
        CvClose(obj, viaTrans);
        m_rootGroup = root;
        m_actualGroup = root;
        // A drawing left with another group actual may still carry that
        // group's display marking: every entity gets its own display back.
        // (The settings of this document, which need not be the current one.)
        CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead, m_document);
        const AcDbObjectId saved = vars ? vars->GetActGroupDictId(false) : AcDbObjectId();
        CloseTheCorvaneVars(m_document);
        if (!saved.isNull() && saved != root && DoesAcadDbExist(m_document))
            TheAcadDb(m_document)->SetEntityColor(-1);
        return Acad::eOk;
    }
    if (!nod->isWriteEnabled()) {
        es = nod->upgradeOpen();
        if (es != Acad::eOk) {
            CvClose(obj, viaTrans);
            return es;
        }
    }
    auto* dict = new AcDbDictionary;
    es = nod->setAt(kRootKey, dict, root);
    if (es == Acad::eOk)
        dict->close();
    else
        delete dict;
    CvClose(obj, viaTrans);
    m_rootGroup = es == Acad::eOk ? root : AcDbObjectId();
    m_actualGroup = m_rootGroup;
    return es;
}

Acad::ErrorStatus GroupManager::GetGroupRecord(AcDbDictionary* group, CvGroup*& record, AcDb::OpenMode mode) {
    record = nullptr;
    if (!group) return Acad::eInvalidInput;
    AcDbObjectId id;
    Acad::ErrorStatus es = group->getAt(CvGroup::kRecordKey, id);
    if (es == Acad::eOk) {
        AcDbObject* obj = nullptr;
        bool viaTrans = false;
        es = CvOpen(obj, id, mode, viaTrans);
        if (es != Acad::eOk) return es;
        record = CvGroup::cast(obj);
        if (!record) {
            CvClose(obj, viaTrans);
            return Acad::eNotThatKindOfClass;
        }
        return Acad::eOk;
    }
    if (es != Acad::eKeyNotFound) return es;
    bool upgraded = false;
    if (!group->isWriteEnabled()) {
        es = group->upgradeOpen();
        if (es != Acad::eOk) return es;
        upgraded = true;
    }
    auto* rec = new CvGroup;
    es = group->setAt(CvGroup::kRecordKey, rec, id);
    if (es == Acad::eOk) {
        if (mode == AcDb::kForRead) rec->downgradeOpen();
        record = rec;
    } else {
        delete rec;
    }
    if (upgraded) group->downgradeOpen();
    return es;
}

AcDbObjectId GroupManager::GetGroupOfRecord(AcDbObjectId record) {
    if (record.isNull()) return m_rootGroup;
    AcDbObject* obj = nullptr;
    bool viaTrans = false;
    if (CvOpen(obj, record, AcDb::kForRead, viaTrans) != Acad::eOk) return m_rootGroup;
    const AcDbObjectId owner = CvGroup::cast(obj) ? obj->ownerId() : m_rootGroup;
    CvClose(obj, viaTrans);
    return owner;
}

AcDbObjectId GroupManager::GetTopGroupBelow(AcDbObjectId group, const AcDbObjectIdArray* stopList) {
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        if (group == m_actualGroup || group == m_rootGroup || group.isNull()) return group;
        bool isDict = false;
        AcDbObjectId parent = OwnerOf(group, isDict);
        if (!isDict) parent.setNull();
        if (parent == m_actualGroup || (stopList && stopList->contains(parent))) return group;
        if (parent == m_rootGroup || parent.isNull()) return group;
        group = parent;
        stopList = nullptr;
    }
    return group;
}

// ---------------------------------------------------------------- keys and names

void GroupManager::GetValidGroupDictName(AcDbDictionary* parent, ACHAR* buffer, bool replaceInvalid) {
    if (!buffer) return;
    std::wstring text(buffer, wcsnlen(buffer, kKeyBufferLength - 1));
    // Legacy markers end the text.
    size_t cut = text.find(L"$CVG");
    if (cut == std::wstring::npos) cut = text.find(L"$$CV_GRP");
    if (cut != std::wstring::npos) {
        text.resize(cut);
        buffer[cut] = L'\0';
    }
    std::wstring prefix, name;
    if (BeginsWithMarker(text) && text.size() >= static_cast<size_t>(kPrefixLength)) {
        prefix = text.substr(0, kPrefixLength);
        name = text.substr(kPrefixLength);
    } else {
        name = text;
    }
    if (name.size() > static_cast<size_t>(kMaxDisplayName)) name.resize(kMaxDisplayName);
    if (replaceInvalid)
        for (wchar_t& c : name)
            if (std::wstring_view(L" \"*,/:;<=>?\\`|").find(c) != std::wstring_view::npos) c = L'_';

    if (prefix.empty()) {
        // Start from the highest counter among the siblings and count on past
        // every prefix a sibling already has; when all are taken the text
        // stays empty, so that adding fails instead of replacing a sibling.
        // Keys are kept in the order of their upper-case fold: those of the
        // marker lie together, so the highest prefix and a taken one are
        // found by looking there instead of collecting every sibling.
        std::wstring last = std::wstring(kKeyMarker) + L"AAA@";
        std::wstring folded = last; // the prefix as the dictionary folds it
        auto isPrefixed = [](const std::wstring& key) {
            return BeginsWithMarker(key) && key.size() >= static_cast<size_t>(kPrefixLength);
        };
        const std::wstring marker(kKeyMarker);
        const std::wstring pastMarker = marker.substr(0, 3) + static_cast<wchar_t>(marker[3] + 1);
        if (parent) {
            const auto& entries = parent->entries();
            const auto first = entries.lower_bound(marker);
            for (auto it = entries.lower_bound(pastMarker); it != first;) {
                --it;
                if (isPrefixed(it->second.key)) {
                    last = it->second.key.substr(0, kPrefixLength);
                    folded = it->first.substr(0, kPrefixLength);
                    break;
                }
            }
        }
        auto taken = [&]() {
            if (!parent) return false;
            const std::wstring upper = AsciiUpper(prefix);
            const auto& entries = parent->entries();
            for (auto it = entries.lower_bound(folded);
                 it != entries.end() && it->first.compare(0, folded.size(), folded) == 0; ++it)
                if (isPrefixed(it->second.key) &&
                    AsciiUpper(it->second.key.substr(0, kPrefixLength)) == upper)
                    return true;
            return false;
        };
        prefix = last;
        bool found = false;
        for (int step = 0; step <= kCounterSpace + 4 * 128; ++step) {
            const std::wstring before = prefix;
            CountUp(prefix);
            // Counting leaves letters up to Z, which fold to themselves.
            for (size_t i = 0; i < prefix.size(); ++i)
                if (prefix[i] != before[i]) folded[i] = prefix[i];
            if (!taken()) {
                found = true;
                break;
            }
        }
        if (!found) {
            buffer[0] = L'\0';
            return;
        }
    }
    const std::wstring key = prefix + name;
    const size_t n = std::min(key.size(), static_cast<size_t>(kKeyBufferLength - 1));
    key.copy(buffer, n);
    buffer[n] = L'\0';
}

ACHAR* GroupManager::GetGroupName(AcDbDictionary* group) {
    if (!group) return nullptr;
    AcDbObject* obj = nullptr;
    bool viaTrans = false;
    if (CvOpen(obj, group->ownerId(), AcDb::kForRead, viaTrans) != Acad::eOk) return nullptr;
    auto* owner = AcDbDictionary::cast(obj);
    if (!owner) {
        CvClose(obj, viaTrans);
        return nullptr;
    }
    std::wstring key;
    if (owner->nameAt(group->objectId(), key) != Acad::eOk) key.clear();
    CvClose(obj, viaTrans);
    // Keys of foreign or damaged drawings may be short or long: a short one
    // gives what follows the marker (or itself), a long one is cut.
    std::wstring name;
    if (key.size() >= static_cast<size_t>(kPrefixLength))
        name = key.substr(kPrefixLength);
    else if (BeginsWithMarker(key))
        name = key.substr(4);
    else
        name = key;
    if (name.size() > static_cast<size_t>(kNameBufferLength - 1)) name.resize(kNameBufferLength - 1);
    auto* out = new ACHAR[kNameBufferLength];
    name.copy(out, name.size());
    out[name.size()] = L'\0';
    return out;
}

ACHAR* GroupManager::GetGroupName(AcDbObjectId group) {
    AcDbObject* obj = nullptr;
    bool viaTrans = false;
    if (CvOpen(obj, group, AcDb::kForRead, viaTrans) != Acad::eOk) return nullptr;
    ACHAR* name = nullptr;
    if (auto* dict = AcDbDictionary::cast(obj)) name = GetGroupName(dict);
    CvClose(obj, viaTrans);
    return name;
}

// ---------------------------------------------------------------- walks

AcDbObjectId GroupManager::GetGroup(AcDbObjectId entity) {
    if (EnsureRootGroup() != Acad::eOk) return AcDbObjectId();
    GroupTrans tr(m_document);
    if (!tr) return AcDbObjectId();
    AcDbObject* obj = nullptr;
    if (tr.get(obj, entity, AcDb::kForRead) != Acad::eOk) return AcDbObjectId();
    auto* ent = AcDbEntity::cast(obj);
    return ent ? GetGroupOfRecord(CvFirstGroupReactor(ent)) : AcDbObjectId();
}

AcDbObjectId GroupManager::GetTopGroup(AcDbObjectId entity) {
    if (EnsureRootGroup() != Acad::eOk) return AcDbObjectId();
    GroupTrans tr(m_document);
    if (!tr) return AcDbObjectId();
    AcDbObject* obj = nullptr;
    if (tr.get(obj, entity, AcDb::kForRead) != Acad::eOk) return AcDbObjectId();
    auto* ent = AcDbEntity::cast(obj);
    if (!ent) return AcDbObjectId();
    const AcDbObjectId g = GetGroupOfRecord(CvFirstGroupReactor(ent));
    // The root is an ancestor of every group: its entities lie above the
    // actual group as much as those of any other ancestor.
    if (g == m_actualGroup || g == m_rootGroup || IsAncestorOfGroup(g, m_actualGroup)) return AcDbObjectId();
    return GetTopGroupBelow(g);
}

AcDbObjectId GroupManager::GetPartGroupOf(AcDbObjectId group) {
    if (group.isNull() || group == m_actualGroup || group == m_rootGroup ||
        IsAncestorOfGroup(group, m_actualGroup))
        return AcDbObjectId();
    const AcDbObjectId top = GetTopGroupBelow(group);
    // A joint holds its screw, nut and washers as parts of their own: the
    // outermost part is the one the user placed.
    AcDbObjectId part;
    for (int depth = 0; depth < kMaxDepth && !group.isNull(); ++depth) {
        if (IsKMDGroup(group)) part = group;
        if (group == top) break;
        bool isDict = false;
        group = OwnerOf(group, isDict);
        if (!isDict) break;
    }
    return part;
}

AcDbObjectId GroupManager::GetPartGroup(AcDbObjectId entity) {
    if (GetTopGroup(entity).isNull()) return AcDbObjectId();
    return GetPartGroupOf(GetGroup(entity));
}

int GroupManager::IsAGroupDict(AcDbDictionary* dict) {
    if (!dict || EnsureRootGroup() != Acad::eOk) return 0;
    if (dict->objectId() == m_rootGroup) return 0;
    AcDbObjectId p = dict->ownerId();
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        if (p == m_rootGroup) return 1;
        if (p.isNull()) return 0;
        bool isDict = false;
        p = OwnerOf(p, isDict);
        if (!isDict) return 0;
    }
    return 0;
}

bool GroupManager::IsAncestorOfGroup(AcDbObjectId ancestor, AcDbObjectId group) {
    for (int depth = 0; depth < kMaxDepth && group != m_rootGroup; ++depth) {
        if (group.isNull()) return false;
        if (ancestor == group) return true;
        bool isDict = false;
        group = OwnerOf(group, isDict);
        if (!isDict) group.setNull();
    }
    return false;
}

bool GroupManager::IsAncestorOfActualGroup(AcDbObjectId group) {
    return IsAncestorOfGroup(group, m_actualGroup);
}

int GroupManager::GetChildGroups(AcDbDictionary* group, AcDbObjectIdArray& children, int& memberCount) {
    if (!group) return -1;
    AcDbDictionaryIterator* it = group->newIterator();
    if (!it) return -1;
    for (; !it->done(); it->next()) {
        AcRxClass* cls = it->objectId().objectClass();
        if (!cls || it->objectId().isErased()) continue;
        if (cls->isDerivedFrom(AcDbDictionary::desc())) {
            children.append(it->objectId());
        } else if (CvGroup::desc() && cls->isDerivedFrom(CvGroup::desc())) {
            AcDbObject* obj = nullptr;
            bool viaTrans = false;
            if (CvOpen(obj, it->objectId(), AcDb::kForRead, viaTrans) == Acad::eOk) {
                memberCount = CvGroup::cast(obj)->GetMemberCount();
                CvClose(obj, viaTrans);
            }
        }
    }
    delete it;
    return children.length();
}

bool GroupManager::IsModelBlockGroup(AcDbDictionary* group) {
    CvGroup* record = nullptr;
    if (GetGroupRecord(group, record, AcDb::kForRead) != Acad::eOk || !record) return true;
    const bool modelSpace = record->IsModelSpaceGroup();
    record->close();
    return modelSpace;
}
