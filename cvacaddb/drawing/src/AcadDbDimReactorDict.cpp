// The drawing's dictionary of persistent dimension reactors: it owns every
// reactor object; the watched entities only list them as persistent reactors.
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/DimReactorInternal.h"
#include "cvacaddb/DimensionReactors.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDictionary.h"

namespace {
// Stored in the drawing's named objects dictionary. Under another key, the dictionaries of
// existing drawings would no longer be found.
constexpr const ACHAR* kDimReactorDictKey = L"CV_OBJREACTOR_DICT";
} // namespace

// Finds the dictionary or makes it, and remembers its id. Calling it again is harmless: an
// existing one is only looked up.
Acad::ErrorStatus AcadDb::CreateDimReactorDict() {
    if (!m_database) return kNoDatabase;
    AcDbDictionary* named = nullptr;
    Acad::ErrorStatus es = m_database->getNamedObjectsDictionary(named, AcDb::kForRead);
    if (es != Acad::eOk) return es;
    AcDbObjectId id;
    if (named->getAt(kDimReactorDictKey, id) == Acad::eOk) {
        m_dimReactorDictId = id;
        named->close();
        return Acad::eOk;
    }
    // Upgraded only when an entry must be added, so a drawing that has the dictionary is not
    // modified.
    if ((es = named->upgradeOpen()) != Acad::eOk) {
        named->close();
        return es;
    }
    auto* dict = new AcDbDictionary;
    es = named->setAt(kDimReactorDictKey, dict, id);
    if (es == Acad::eOk) {
        m_dimReactorDictId = id;
        dict->close();
    } else {
        // The named objects dictionary did not take it, so it is still ours to free.
        delete dict;
    }
    named->close();
    return es;
}

// On success the dictionary owns the reactor, which is closed here and must not be used through
// the old pointer. On failure it still belongs to the caller, open.
Acad::ErrorStatus AcadDb::AddDimReactorToDict(AcDbObject* reactor, AcDbObjectId& newId) {
    if (!reactor) return Acad::eNullObjectPointer;
    if (m_dimReactorDictId.isNull() || !m_dimReactorDictId.isValid()) {
        Acad::ErrorStatus es = CreateDimReactorDict();
        if (es != Acad::eOk) return es;
    }
    AcDbDictionary* dict = nullptr;
    Acad::ErrorStatus es = acdbOpenObject(dict, m_dimReactorDictId, AcDb::kForWrite);
    if (es != Acad::eOk) return es;
    // The name "*" makes the dictionary form a unique key of its own, so no earlier reactor is
    // replaced.
    es = dict->setAt(L"*", reactor, newId);
    if (es == Acad::eOk) reactor->close();
    dict->close();
    return es;
}

// Erases the dictionary or, with false, brings it back.
Acad::ErrorStatus AcadDb::EraseDimReactorDict(bool erase) {
    if (m_dimReactorDictId.isNull()) {
        Acad::ErrorStatus es = CreateDimReactorDict();
        if (es != Acad::eOk) return es;
    }
    AcDbDictionary* dict = nullptr;
    Acad::ErrorStatus es = acdbOpenObject(dict, m_dimReactorDictId, AcDb::kForWrite, true);
    // Erased objects are let through, or there would be no way to unerase it.
    if (es != Acad::eOk) return es;
    if (dict->isErased() != erase) dict->erase(erase);
    dict->close();
    return Acad::eOk;
}

namespace {

// Per drawing: links lost at its read, until the group check takes them.
std::map<AcDbDatabase*, unsigned>& LostDimLinks() {
    static std::map<AcDbDatabase*, unsigned> lost;
    return lost;
}

// Per drawing: the dimensions whose linked entity was erased while the suite
// was there (its link's reactor marked so), until the check at open takes them.
std::map<AcDbDatabase*, std::set<AcDbObjectId>>& DimsOfErasedLinks() {
    static std::map<AcDbDatabase*, std::set<AcDbObjectId>> dims;
    return dims;
}

} // namespace

std::set<AcDbObjectId> TakeDimsOfErasedLinks(AcDbDatabase* db) {
    // Taking empties the store: a second call for the same drawing returns an empty set until new
    // entries are gathered.
    const auto it = DimsOfErasedLinks().find(db);
    if (it == DimsOfErasedLinks().end()) return {};
    std::set<AcDbObjectId> dims = std::move(it->second);
    DimsOfErasedLinks().erase(it);
    return dims;
}

unsigned TakeLostDimLinks(AcDbDatabase* db) {
    const auto it = LostDimLinks().find(db);
    if (it == LostDimLinks().end()) return 0;
    // Copied before the entry is erased, which ends the iterator's validity.
    const unsigned lost = it->second;
    LostDimLinks().erase(it);
    return lost;
}

// Goes through the stored reactors once, notes what the two Take functions later hand out, and
// erases the reactors that PurgeNullIds reports as useless.
Acad::ErrorStatus AcadDb::PurgeDimReactorDict() {
    Acad::ErrorStatus es = CreateDimReactorDict();
    if (es != Acad::eOk) return es;
    AcDbDictionary* dict = nullptr;
    if ((es = acdbOpenObject(dict, m_dimReactorDictId, AcDb::kForRead)) != Acad::eOk) return es;
    AcRxClass* reactorClass = DimensionReactor::desc();
    std::vector<DimensionReactor*> useless;
    AcDbDictionaryIterator* it = dict->newIterator();
    for (; it && !it->done(); it->next()) {
        AcDbObject* obj = nullptr;
        if (acdbOpenObject(obj, it->objectId(), AcDb::kForWrite) != Acad::eOk) continue;
        auto* reactor =
            reactorClass && obj->isKindOf(reactorClass) ? static_cast<DimensionReactor*>(obj) : nullptr;
        // Added to what is there, so counts from several runs build up until they are taken.
        if (reactor) LostDimLinks()[m_database] += reactor->TakeLostLinks() + reactor->DropForeignLinks();
        // Noted before the purge below, which may lead to the link being erased.
        if (const EntDimReactor* link = EntDimReactor::cast(obj);
            link && link->GetErasedFlag() && !link->GetDimensionId().isNull())
            DimsOfErasedLinks()[m_database].insert(link->GetDimensionId());
        if (reactor && reactor->PurgeNullIds())
            useless.push_back(reactor);
        else
            obj->close();
    }
    delete it;
    dict->close();
    for (DimensionReactor* reactor : useless) {
        reactor->erase();
        reactor->close();
    }
    return Acad::eOk;
}

// Takes over the reactor in each case: it is stored in the dictionary or deleted, so the caller
// must not use the pointer afterwards. The watcher has to be open for write.
Acad::ErrorStatus StoreAndAttachDimReactor(AcDbObject* reactor, AcDbObject* watcher) {
    if (!reactor) return Acad::eNullObjectPointer;
    AcDbObjectId id;
    Acad::ErrorStatus es =
        DoesAcadDbExist(nullptr) ? TheAcadDb(nullptr)->AddDimReactorToDict(reactor, id) : AcadDb::kNoDatabase;
    if (es != Acad::eOk) {
        delete reactor;
        return es;
    }
    // Possible only now, since the reactor gets its id by being stored.
    if (watcher) watcher->addPersistentReactor(id);
    return Acad::eOk;
}
