// Changing the shape of the group tree: renaming, dissolving a group into the
// actual group, moving groups under another one and erasing the root.
#include <cwchar>
#include <cwctype>
#include <set>
#include <string>

#include "cvacaddb/CvGroup.h"
#include "cvacaddb/CvMessages.h"
#include "CvOpen.h"
#include "GroupKeys.h"
#include "cvacaddb/GroupManager.h"
#include "GroupTrans.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbEntity.h"
#include "ed/aced.h"

namespace {

constexpr int kMsgNewName = 130;
constexpr int kMsgInvalidName = 128;
constexpr int kAnswerLength = 256;

bool KeyHasMarker(const std::wstring& key) {
    return key.size() >= 4 && key.compare(0, 4, GroupManager::kKeyMarker) == 0;
}

// Erases a group dictionary that has left the tree, with what it still owns.
void EraseDetachedGroup(AcDbObjectId group) {
    AcDbObject* obj = nullptr;
    bool viaTrans = false;
    if (CvOpen(obj, group, AcDb::kForWrite, viaTrans) != Acad::eOk) return;
    if (AcDbDictionary::cast(obj) && !obj->isErased()) obj->erase();
    CvClose(obj, viaTrans);
}

} // namespace

Acad::ErrorStatus GroupManager::SetNewGroupName(AcDbObjectId group, const ACHAR* name) {
    AcDbObject* obj = nullptr;
    bool viaTrans = false;
    Acad::ErrorStatus es = CvOpen(obj, group, AcDb::kForRead, viaTrans);
    if (es == Acad::eOk) {
        HighlightGroup(group, true);
        AcDbObject* ownerObj = nullptr;
        bool ownerTrans = false;
        es = CvOpen(ownerObj, obj->ownerId(), AcDb::kForWrite, ownerTrans);
        auto* owner = es == Acad::eOk ? AcDbDictionary::cast(ownerObj) : nullptr;
        std::wstring oldKey;
        if (owner && owner->nameAt(group, oldKey) == Acad::eOk) {
            ACHAR answer[kAnswerLength] = {};
            bool rename = true;
            std::wstring newName;
            if (name) {
                newName = name;
            } else {
                const std::wstring shown = KeyHasMarker(oldKey) && oldKey.size() >= kPrefixLength
                                               ? oldKey.substr(kPrefixLength)
                                               : oldKey;
                const std::wstring prompt = CvMessageText(kMsgNewName) + L"[" + shown + L"]: ";
                // A longer name is cut to the key's length below in any case.
                const int rc = acedGetString(0, prompt.c_str(), answer, kAnswerLength);
                rename = (rc == RTNORM || rc == RTINPUTTRUNCATED) && answer[0] != L'\0';
                newName = answer;
            }
            if (rename) {
                ACHAR key[kKeyBufferLength] = {};
                const std::wstring text = oldKey.substr(0, kPrefixLength) + newName;
                // A key that keeps its prefix holds the new name alone; a
                // legacy key's first characters become part of the name.
                const bool keepsPrefix = KeyHasMarker(oldKey) && oldKey.size() >= kPrefixLength;
                if ((keepsPrefix ? newName.size() : text.size()) > static_cast<size_t>(kMaxDisplayName))
                    ReportGroupNameCut();
                text.copy(key, std::min(text.size(), static_cast<size_t>(kKeyBufferLength - 1)));
                GetValidGroupDictName(owner, key, true);
                if (std::wstring(key) != oldKey && !owner->setName(oldKey.c_str(), key)) {
                    const std::wstring message = CvMessageText(kMsgInvalidName) + (name ? L"" : answer);
                    acedAlert(message.c_str());
                }
            }
        }
        CvClose(ownerObj, ownerTrans);
        HighlightGroup(group, false);
        CvClose(obj, viaTrans);
    }
    SetGroupChanged(group, kGroupRenamed);
    return es;
}

Acad::ErrorStatus GroupManager::ExplodeGroup(AcDbObjectId group, bool recursive) {
    if (group.isNull()) return Acad::eOk;
    EnsureRootGroup();
    // The root and the groups above the actual group stay: dissolving one
    // would detach the actual group from the tree.
    if (group == m_rootGroup || IsAncestorOfActualGroup(group)) return Acad::eInvalidInput;
    AcDbObjectIdArray children;
    Acad::ErrorStatus es = Acad::eOk;
    // The actual group is only read until the group's members have moved:
    // held for write by the transaction, the whole group (the root of a large
    // tree) would be copied for each group dissolved; its entries change
    // after the transaction, each change recorded as the one entry it is.
    AcDbObjectId target;
    {
        AcDbObject* actualObj = nullptr;
        bool actualTrans = false;
        es = CvOpen(actualObj, m_actualGroup, AcDb::kForRead, actualTrans);
        auto* actual = es == Acad::eOk ? AcDbDictionary::cast(actualObj) : nullptr;
        if (!actual) {
            CvClose(actualObj, actualTrans);
            return es;
        }
        // Every child group must find a free key in the actual group before
        // anything moves: a child left behind would be erased with the group.
        AcDbObject* groupObj = nullptr;
        bool groupTrans = false;
        if (CvOpen(groupObj, group, AcDb::kForRead, groupTrans) != Acad::eOk) groupObj = nullptr;
        auto* dict = AcDbDictionary::cast(groupObj);
        // A group with members it would move, or an origin marker it would
        // erase, on a locked layer stays as it is, whole, and the user is told.
        if (dict && HeldByLockedLayers(dict, recursive)) {
            CvClose(groupObj, groupTrans);
            CvClose(actualObj, actualTrans);
            HighlightGroup(group, false);
            return Acad::eOnLockedLayer;
        }
        if (dict) {
            std::set<std::wstring> planned; // upper case, as the dictionary compares keys
            AcDbDictionaryIterator* it = dict->newIterator();
            bool free = true;
            for (; free && !it->done(); it->next()) {
                AcRxClass* cls = it->objectId().objectClass();
                if (!cls || !cls->isDerivedFrom(AcDbDictionary::desc())) continue;
                std::wstring key = MovedGroupKey(*this, actual, it->name());
                if (key.empty() || actual->has(key.c_str())) free = false;
                // A fresh prefix is free; a kept one may meet another child's.
                if (!free || !MovedKeyIsKept(it->name())) continue;
                for (wchar_t& c : key)
                    c = static_cast<wchar_t>(std::towupper(c));
                free = planned.insert(key).second;
            }
            delete it;
            if (!free) {
                CvClose(groupObj, groupTrans);
                CvClose(actualObj, actualTrans);
                return Acad::eInvalidKey;
            }
        }
        CvClose(groupObj, groupTrans);
        CvGroup* targetRecord = nullptr;
        if (GetGroupRecord(actual, targetRecord, AcDb::kForRead) == Acad::eOk && targetRecord) {
            target = targetRecord->objectId();
            targetRecord->close();
        }
        CvClose(actualObj, actualTrans);
    }
    {
        GroupTrans tr(m_document);
        if (!tr) return Acad::eOk;
        SetGroupChanged(group, kGroupToBeExploded);
        HighlightGroup(group, false);

        AcDbObject* groupObj = nullptr;
        es = tr.get(groupObj, group, AcDb::kForRead);
        if (auto* dict = AcDbDictionary::cast(groupObj)) {
            AcDbDictionaryIterator* it = dict->newIterator();
            for (; !it->done(); it->next()) {
                AcDbObject* entry = nullptr;
                if (tr.get(entry, it->objectId(), AcDb::kForRead) != Acad::eOk) continue;
                if (auto* rec = CvGroup::cast(entry)) {
                    AcDbObjectIdArray members;
                    rec->GetMembers(members, true);
                    const AcDbObjectId recordId = rec->objectId();
                    const AcDbObjectId origin = rec->GetOriginId();
                    for (const AcDbObjectId& id : members) {
                        if (id == origin) {
                            AcDbObject* marker = nullptr;
                            if (tr.get(marker, id, AcDb::kForWrite) == Acad::eOk) marker->erase();
                        } else {
                            MoveEntityBetweenRecords(id, recordId, target);
                        }
                    }
                } else if (AcDbDictionary::cast(entry)) {
                    children.append(it->objectId());
                }
            }
            delete it;
        }
    }
    for (const AcDbObjectId& child : children)
        MoveGroupDictionary(child, m_actualGroup);
    AcDbObject* actualObj = nullptr;
    bool actualTrans = false;
    es = CvOpen(actualObj, m_actualGroup, AcDb::kForWrite, actualTrans);
    if (auto* actual = es == Acad::eOk ? AcDbDictionary::cast(actualObj) : nullptr)
        es = actual->remove(group);
    CvClose(actualObj, actualTrans);
    SetGroupChanged(group, kGroupExploded);
    // Out of the tree, the group and its record would stay without owner.
    EraseDetachedGroup(group);
    if (!recursive) return es;
    for (const AcDbObjectId& child : children)
        es = ExplodeGroup(child, true);
    return es;
}

Acad::ErrorStatus GroupManager::MoveGroupDicts(AcDbObjectIdArray groups, AcDbObjectId target) {
    EnsureRootGroup();
    // Checked for all before any moves: a refused list changes nothing.
    for (const AcDbObjectId& group : groups)
        if (group == m_rootGroup || IsAncestorOfActualGroup(group) || IsAncestorOfGroup(group, target))
            return Acad::eInvalidInput;
    GroupTrans tr(m_document);
    if (!tr) return Acad::eOk;
    Acad::ErrorStatus es = Acad::eOk;
    for (const AcDbObjectId& group : groups)
        es = MoveGroupDictionary(group, target);
    return es;
}

Acad::ErrorStatus GroupManager::EraseRootGroup(bool erase) {
    Acad::ErrorStatus es = EnsureRootGroup();
    if (es != Acad::eOk) return es;
    AcDbObject* obj = nullptr;
    bool viaTrans = false;
    es = CvOpen(obj, m_rootGroup, AcDb::kForWrite, viaTrans, true);
    if (es != Acad::eOk) return es;
    if (obj->isErased() != erase) es = obj->erase(erase);
    CvClose(obj, viaTrans);
    return es;
}
