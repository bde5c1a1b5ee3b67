// The purge of the group tree: every record repaired, keys re-checked,
// group objects of the older layout converted, empty groups removed, with a
// report on the command line and, at a higher error-log level, a listing of
// the tree in the log.
#include "cvacaddb/GroupManager.h"

#include <memory>
#include <string>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/CvErrorLog.h"
#include "cvacaddb/CvGroup.h"
#include "cvacaddb/CvMessages.h"
#include "cvacaddb/DimensionReactors.h"
#include "CvOpen.h"
#include "GroupTrans.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbGroup.h"
#include "ed/aced.h"

namespace {

// Erases an ownerless group dictionary with its record (and any other entry).
void EraseDetachedGroup(GroupTrans& tr, AcDbObjectId id) {
    AcDbObject* obj = nullptr;
    if (tr.get(obj, id, AcDb::kForWrite) == Acad::eOk) obj->erase();
}

// A group's origin marker whose block is gone (a drawing saved after the
// block of a copied marker was erased with the copy's) points at a new
// attribute block of its own again, so that it keeps its attributes and
// can be edited, copied and listed.
void MendMarkerBlock(GroupTrans& tr, AcApDocument* doc, AcDbObjectId origin, unsigned& repairs) {
    AcDbObject* obj = nullptr;
    if (origin.isNull() || tr.get(obj, origin, AcDb::kForRead) != Acad::eOk) return;
    auto* marker = AcDbBlockReference::cast(obj);
    if (!marker) return;
    const AcDbObjectId block = marker->blockTableRecord();
    AcDbObject* record = nullptr;
    if (!block.isNull() && !block.isErased() && tr.get(record, block, AcDb::kForRead) == Acad::eOk) return;
    if (!DoesAcadDbExist(doc)) return;
    AcadDb* adb = TheAcadDb(doc);
    const AcDbObjectId made = adb->GetDummyBlockId(adb->GetDummyBlockId(AcDbObjectId(), false), true);
    if (made.isNull() || tr.get(obj, origin, AcDb::kForWrite) != Acad::eOk) return;
    LogCvError(1, L"PurgeEmptyGroups(): origin block ref %x without its block\n", CvLogId(origin));
    AcDbBlockReference::cast(obj)->setBlockTableRecord(made);
    ++repairs;
}

// An entity of model space that carries a group record which does not list
// it (a copy made without the suite keeps its original's reactors) leaves
// that record: it belongs to no group, and each such entity is a repair.
void DropUnlistedGroupReactors(GroupTrans& tr, AcApDocument* doc, unsigned& repairs) {
    if (!DoesAcadDbExist(doc)) return;
    AcDbObject* obj = nullptr;
    if (tr.get(obj, TheAcadDb(doc)->GetModelBlockId(), AcDb::kForRead) != Acad::eOk) return;
    auto* model = AcDbBlockTableRecord::cast(obj);
    if (!model) return;
    std::unique_ptr<AcDbBlockTableRecordIterator> it;
    {
        AcDbBlockTableRecordIterator* made = nullptr;
        if (model->newIterator(made) != Acad::eOk) return;
        it.reset(made);
    }
    AcRxClass* recordClass = CvGroup::desc();
    for (; !it->done(); it->step()) {
        AcDbObjectId id;
        if (it->getEntityId(id) != Acad::eOk) continue;
        AcDbObject* entObj = nullptr;
        if (tr.get(entObj, id, AcDb::kForRead) != Acad::eOk) continue;
        AcDbObjectIdArray stale;
        for (const AcDbObjectId& reactor : entObj->getPersistentReactors()) {
            AcRxClass* c = reactor.isNull() || reactor.isErased() ? nullptr : reactor.objectClass();
            if (!c || !recordClass || !c->isDerivedFrom(recordClass)) continue;
            AcDbObject* recObj = nullptr;
            if (tr.get(recObj, reactor, AcDb::kForRead) != Acad::eOk) continue;
            if (auto* rec = CvGroup::cast(recObj); rec && !rec->HasMember(id)) stale.append(reactor);
        }
        if (stale.isEmpty() || tr.get(entObj, id, AcDb::kForWrite) != Acad::eOk) continue;
        for (const AcDbObjectId& reactor : stale) {
            LogCvError(1, L"PurgeEmptyGroups(): entity %x is no member of group %x\n", CvLogId(id),
                       CvLogId(reactor));
            entObj->removePersistentReactor(reactor);
        }
        ++repairs;
    }
}

} // namespace

Acad::ErrorStatus GroupManager::PurgeEmptyGroups(int mode) {
    if (EnsureRootGroup() != Acad::eOk || m_rootGroup.isNull()) return Acad::eOk;
    GroupTrans tr(m_document);
    if (!tr) return Acad::eOk;
    AcDbObject* obj = nullptr;
    Acad::ErrorStatus es = tr.get(obj, m_rootGroup, AcDb::kForWrite);
    auto* root = AcDbDictionary::cast(obj);
    if (!root) return es;

    if (GetCvErrorLogLevel() > 1) {
        unsigned problems = 0;
        OpenCvErrorLogFile();
        LogTree(root, L"Root", problems);
        CloseCvErrorLogFile();
        if (problems > 0)
            acutPrintf(L"\nThe Corvane group structure is corrupt (%d Errors). Please check log file",
                       static_cast<int>(problems));
    }

    acutPrintf(L"\n%ls", CvMessageText(250).c_str());
    unsigned repairs = 0;
    int removed = 0;
    OpenCvErrorLogFile();
    PurgeWalk(root, mode, repairs, removed);
    if (mode >= 1) DropUnlistedGroupReactors(tr, m_document, repairs);
    CloseCvErrorLogFile();
    // Links of dimensions to objects the drawing lacks (or to objects that
    // cannot be linked), dropped at its read; settings that were no numbers.
    if (m_document) {
        repairs += TakeLostDimLinks(m_document->database());
        repairs += TakeCorvaneVarsRepairs(m_document);
    }
    // Each repair counted once; no errors only when there were none.
    if (repairs > 0) acutPrintf(L"\n%d %ls", static_cast<int>(repairs), CvMessageText(251).c_str());
    if (removed > 0) acutPrintf(L"\n%d %ls", removed, CvMessageText(253).c_str());
    if (repairs == 0 && removed == 0) acutPrintf(L"\n%ls", CvMessageText(252).c_str());
    if (removed > 0) acutPrintf(L"\n");
    return es;
}

void GroupManager::LogTree(AcDbDictionary* dict, const std::wstring& path, unsigned& problems) {
    GroupTrans tr(m_document, false);
    std::unique_ptr<AcDbDictionaryIterator> it(dict->newIterator());
    for (; !it->done(); it->next()) {
        AcDbObject* obj = nullptr;
        if (tr.get(obj, it->objectId(), AcDb::kForRead) != Acad::eOk) continue;
        if (auto* rec = CvGroup::cast(obj)) {
            rec->LogMembers(path.c_str(), problems);
        } else if (auto* child = AcDbDictionary::cast(obj)) {
            std::unique_ptr<ACHAR[]> name(GetGroupName(child));
            LogTree(child, path + L", " + (name ? name.get() : L""), problems);
        }
    }
}

bool GroupManager::PurgeWalk(AcDbDictionary* dict, int mode, unsigned& repairs, int& removed) {
    GroupTrans tr(m_document, false);
    AcDbObjectIdArray emptyChildren;
    AcDbObjectId legacyId;
    AcDbObjectIdArray legacyMembers;
    {
        std::unique_ptr<AcDbDictionaryIterator> it(dict->newIterator());
        for (; !it->done(); it->next()) {
            AcDbObject* obj = nullptr;
            const AcDbObjectId id = it->objectId();
            if (tr.get(obj, id, AcDb::kForWrite) != Acad::eOk) continue;
            if (auto* rec = CvGroup::cast(obj)) {
                rec->CleanMemberIds(mode, repairs);
                if (mode >= 1) MendMarkerBlock(tr, m_document, rec->GetOriginId(), repairs);
            } else if (auto* group = AcDbGroup::cast(obj)) {
                legacyId = id;
                legacyMembers.removeAll();
                group->allEntityIds(legacyMembers);
            } else if (auto* child = AcDbDictionary::cast(obj)) {
                // The key again through the key rules: the prefix stays,
                // legacy markers and overlong names are cut.
                const std::wstring key = it->name();
                ACHAR buffer[kKeyBufferLength] = {};
                key.copy(buffer, std::min(key.size(), static_cast<size_t>(kKeyBufferLength - 1)));
                GetValidGroupDictName(dict, buffer, false);
                if (buffer[0] && key != buffer) dict->setName(key.c_str(), buffer);
                if (PurgeWalk(child, mode, repairs, removed)) emptyChildren.append(id);
            }
        }
    }

    // A group object of the older layout becomes a member record; the
    // cleared object goes with it instead of staying without owner.
    if (!legacyId.isNull()) {
        AcDbObject* obj = nullptr;
        if (dict->remove(legacyId) == Acad::eOk && tr.get(obj, legacyId, AcDb::kForWrite) == Acad::eOk) {
            auto* rec = new CvGroup;
            AcDbObjectId recId;
            if (dict->setAt(CvGroup::kRecordKey, rec, recId) == Acad::eOk) {
                rec->SetMembers(legacyMembers);
                rec->close();
            } else {
                delete rec;
            }
            if (auto* group = AcDbGroup::cast(obj)) group->clear();
            obj->erase();
        }
    }

    // Empty children leave the tree and the drawing.
    for (const AcDbObjectId& child : emptyChildren) {
        if (dict->remove(child) != Acad::eOk) continue;
        EraseDetachedGroup(tr, child);
        ++removed;
    }

    const Adesk::UInt32 entries = dict->numEntries();
    if (entries == 0) return true;
    if (entries != 1) return false;
    std::unique_ptr<AcDbDictionaryIterator> it(dict->newIterator());
    AcDbObject* obj = nullptr;
    if (it->done() || tr.get(obj, it->objectId(), AcDb::kForWrite) != Acad::eOk) return false;
    if (auto* rec = CvGroup::cast(obj)) {
        if (rec->GetMemberCount() == 0) return true;
        return mode >= 1 && rec->EraseMarkersIfEmpty();
    }
    if (auto* group = AcDbGroup::cast(obj)) return group->numEntities() == 0;
    return false;
}
