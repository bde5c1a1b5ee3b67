#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "db/AcDbObject.h"

class AcDbDictionaryIterator;

// A dictionary: objects by key. Keys compare without regard to case and are
// kept sorted; iteration follows key order. The dictionary owns its entries
// (hard ownership when treatElementsAsHard is set, soft otherwise).
class AcDbDictionary : public AcDbObject {
public:
    ACRX_DECLARE_MEMBERS(AcDbDictionary);

    AcDbDictionary();
    ~AcDbDictionary() override;

    // Look-ups: eKeyNotFound when the key is missing; eWasErased when the entry is erased.
    Acad::ErrorStatus getAt(const ACHAR* entryName, AcDbObjectId& entryObj) const;
    Acad::ErrorStatus getAt(const ACHAR* entryName, AcDbObject*& entryObj, AcDb::OpenMode mode) const;
    // The key of an entry (eKeyNotFound when the id is no entry).
    Acad::ErrorStatus nameAt(AcDbObjectId objId, ACHAR*& name) const; // name: new[], caller deletes[]
    Acad::ErrorStatus nameAt(AcDbObjectId objId, std::wstring& name) const;
    bool has(const ACHAR* entryName) const;
    bool has(AcDbObjectId objId) const;
    Adesk::UInt32 numEntries() const;

    // Adds an entry (the dictionary must be open for write). Key "*": the
    // host makes a unique key "*A<n>". An existing key gets the new object
    // (the old one is erased). A new object is added to the database and its
    // owner set. eInvalidKey for keys the host does not accept.
    Acad::ErrorStatus setAt(const ACHAR* srchKey, AcDbObject* newValue, AcDbObjectId& retObjId);
    // Removes an entry (the object is not erased; its owner becomes null).
    Acad::ErrorStatus remove(const ACHAR* key);
    Acad::ErrorStatus remove(const ACHAR* key, AcDbObjectId& returnId);
    Acad::ErrorStatus remove(AcDbObjectId objId);
    // Renames an entry: eKeyNotFound, eInvalidKey, eDuplicateKey.
    bool setName(const ACHAR* oldName, const ACHAR* newName);
    Acad::ErrorStatus setNameStatus(const ACHAR* oldName, const ACHAR* newName);

    bool isTreatElementsAsHard() const { return m_hard; }
    void setTreatElementsAsHard(bool doIt);
    AcDb::DuplicateRecordCloning mergeStyle() const override { return m_merge; }
    virtual void setMergeStyle(AcDb::DuplicateRecordCloning style);

    // Iterator in key order (caller deletes).
    AcDbDictionaryIterator* newIterator() const;

    // Key check as setAt applies it.
    static bool isValidKey(const ACHAR* key);

    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
    Acad::ErrorStatus subErase(Adesk::Boolean erasing) override;

    struct Entry {
        std::wstring key;
        AcDbObjectId id;
    };
    // Entries by folded key.
    using Map = std::map<std::wstring, Entry>;
    const Map& entries() const { return m_entries; }

private:
    friend class AcDbImpl; // undo puts single entries back
    // Opens the change of the entries under these folded keys: each is
    // recorded for undo on its own, so that a large dictionary is not copied
    // whole for each change.
    void willChangeEntries(std::initializer_list<const std::wstring*> folded);

    Map m_entries;
    std::unordered_map<AcDbObjectId, std::wstring> m_byId; // id -> folded key
    Adesk::UInt32 m_anonCounter = 0;
    bool m_hard = false;
    AcDb::DuplicateRecordCloning m_merge = AcDb::kDrcIgnore;
};

class AcDbDictionaryIterator : public AcRxObject {
public:
    explicit AcDbDictionaryIterator(const AcDbDictionary* dict);
    const ACHAR* name() const;
    AcDbObjectId objectId() const;
    Acad::ErrorStatus getObject(AcDbObject*& pObject, AcDb::OpenMode mode);
    bool done() const;
    bool next();
    bool setPosition(AcDbObjectId objId);

private:
    std::vector<AcDbDictionary::Entry> m_snapshot; // taken at creation: safe while entries change
    size_t m_i = 0;
};
