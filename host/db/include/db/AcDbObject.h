#pragma once

#include <memory>
#include <string>

#include "db/AcDb.h"
#include "db/AcDbObjectId.h"
#include "db/AcDbObjectReactor.h"
#include "db/AcGiDrawable.h"
#include "db/AcRxClass.h"
#include "db/resbuf.h"

class AcDbDatabase;
class AcDbDwgFiler;
class AcDbDxfFiler;
class AcDbIdMapping;
class AcDbObjectExtras;
class AcGeMatrix3d;

// A persistent object of a drawing database. New objects are open for write
// until they are added to a database and closed; database-resident objects
// are reached by id through acdbOpenObject and closed again with close().
class AcDbObject : public AcRxObject {
public:
    ACRX_DECLARE_MEMBERS(AcDbObject);

    AcDbObject();
    ~AcDbObject() override;
    AcDbObject(const AcDbObject&) = delete;
    AcDbObject& operator=(const AcDbObject&) = delete;

    // Identity and ownership.
    AcDbObjectId objectId() const { return AcDbObjectId(m_stub); }
    AcDbObjectId ownerId() const { return m_ownerId; }
    virtual Acad::ErrorStatus setOwnerId(AcDbObjectId objId);
    void getAcDbHandle(AcDbHandle& handle) const { handle = objectId().handle(); }
    AcDbDatabase* database() const;
    // The database for defaults: the object's own, else the working database.
    AcDbDatabase* databaseToUse() const;
    AcDbDatabase* intendedDatabase() const { return databaseToUse(); }

    // Open state.
    Acad::ErrorStatus close();
    Acad::ErrorStatus cancel();
    Acad::ErrorStatus upgradeOpen();
    Acad::ErrorStatus downgradeOpen();
    Acad::ErrorStatus upgradeFromNotify(Adesk::Boolean& wasWritable);
    Acad::ErrorStatus downgradeToNotify(Adesk::Boolean wasWritable);
    AcDb::OpenMode openMode() const;
    bool isReadEnabled() const;
    bool isWriteEnabled() const;
    bool isNotifyEnabled() const;
    bool isModified() const { return m_modified; }
    bool isModifiedXData() const { return m_modified; }
    bool isModifiedGraphics() const { return m_graphicsModified; }
    bool isNewObject() const { return m_new; }
    bool isNotifying() const { return m_notifying > 0; }
    bool isUndoing() const { return m_undoing; }
    bool isCancelling() const { return false; }
    bool isReallyClosing() const { return true; }
    bool isTransactionResident() const { return m_transMode != AcDb::kNotOpen; }
    bool isPersistent() const { return m_stub != nullptr; }
    // A violation ends the running command, as on the host.
    void assertReadEnabled() const;
    // Marks the object modified; with autoUndo the state before the first
    // change of this open is recorded for undo.
    void assertWriteEnabled(Adesk::Boolean autoUndo = true, Adesk::Boolean recordModified = true);
    void assertNotifyEnabled() const;
    // Per object: changes of this object leave no undo records while set.
    void disableUndoRecording(Adesk::Boolean disable) { m_undoDisabled = disable; }
    bool isUndoRecordingDisabled() const { return m_undoDisabled; }

    // Erase and unerase (the object must be open for write).
    Acad::ErrorStatus erase(Adesk::Boolean erasing = true);
    bool isErased() const;
    bool isEraseStatusToggled() const { return false; }

    // This object gives its place in the database (id, handle, owner and,
    // as asked, extended data and extension dictionary) to newObject, which
    // must be open for write and not in a database. Returns
    // eObjectToBeDeleted: this object is out of the database and the caller
    // deletes it; newObject stays open for write.
    Acad::ErrorStatus handOverTo(AcDbObject* newObject, Adesk::Boolean keepXData = true,
                                 Adesk::Boolean keepExtDict = true);

    // Transient reactors (not filed, not cloned).
    void addReactor(AcDbObjectReactor* newObj) const;
    void removeReactor(AcDbObjectReactor* newObj) const;
    // Persistent reactors: ids of objects told of changes through the
    // notification members below.
    virtual void addPersistentReactor(AcDbObjectId objId);
    virtual Acad::ErrorStatus removePersistentReactor(AcDbObjectId objId);
    bool hasPersistentReactor(AcDbObjectId objId) const;
    AcDbObjectIdArray getPersistentReactors() const;
    Acad::ErrorStatus getPersistentReactors(AcDbObjectIdArray& ids) const;

    // Extension dictionary (hard-owned by the object).
    AcDbObjectId extensionDictionary() const;
    Acad::ErrorStatus createExtensionDictionary();
    // Erases the extension dictionary when it is empty (eContainerNotEmpty otherwise).
    Acad::ErrorStatus releaseExtensionDictionary();

    // Extended data. xData: a new chain (caller frees it with acutRelRb) of
    // every application's group, or of the named one only; null when none.
    // setXData: each group (from one 1001 item to before the next) replaces
    // that application's data; a group with the 1001 item alone removes it.
    // Applications must be in the RegApp table (eRegappIdNotFound).
    virtual resbuf* xData(const ACHAR* regappName = nullptr) const;
    virtual Acad::ErrorStatus setXData(const resbuf* xdata);
    // Moves/scales the position-kind xdata items (1011, 1041, 1042 ...).
    Acad::ErrorStatus xDataTransformBy(const AcGeMatrix3d& xform);

    // Filing. dwgOut/dwgIn file the whole object (dwgOutFields of the most
    // derived class); overrides call the base class first and return its
    // status when it fails.
    Acad::ErrorStatus dwgOut(AcDbDwgFiler* filer) const;
    Acad::ErrorStatus dwgIn(AcDbDwgFiler* filer);
    virtual Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer);
    virtual Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const;
    virtual Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer);
    virtual Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const;
    virtual AcDb::DuplicateRecordCloning mergeStyle() const { return AcDb::kDrcIgnore; }

    // Cloning. clone(): a copy outside any database (through the copy filer).
    AcRxObject* clone() const override;
    Acad::ErrorStatus copyFrom(const AcRxObject* other) override;
    // Deep clone into pOwner (same database) / wblock clone into another one;
    // the clone is recorded in idMap. Called by the database's deepCloneObjects,
    // wblock and insert; overrides call the base.
    virtual Acad::ErrorStatus deepClone(AcDbObject* pOwner, AcDbObject*& pClonedObject, AcDbIdMapping& idMap,
                                        Adesk::Boolean isPrimary = true) const;
    virtual Acad::ErrorStatus wblockClone(AcRxObject* pOwnerObject, AcDbObject*& pClonedObject,
                                          AcDbIdMapping& idMap, Adesk::Boolean isPrimary = true) const;

    // Notifications an object receives as a persistent reactor of another.
    virtual void cancelled(const AcDbObject*) {}
    virtual void copied(const AcDbObject*, const AcDbObject*) {}
    virtual void erased(const AcDbObject*, Adesk::Boolean /*erasing*/ = true) {}
    virtual void goodbye(const AcDbObject*) {}
    virtual void openedForModify(const AcDbObject*) {}
    virtual void modified(const AcDbObject*) {}
    virtual void subObjModified(const AcDbObject*, const AcDbObject*) {}
    virtual void modifyUndone(const AcDbObject*) {}
    virtual void modifiedXData(const AcDbObject*) {}
    virtual void unappended(const AcDbObject*) {}
    virtual void reappended(const AcDbObject*) {}
    virtual void objectClosed(const AcDbObjectId) {}

    // Graphics. The stand-in draws nothing; it counts the requests.
    Adesk::UInt32 setAttributes(AcGiDrawableTraits* traits) { return subSetAttributes(traits); }
    Adesk::Boolean worldDraw(AcGiWorldDraw* wd) { return subWorldDraw(wd); }
    void viewportDraw(AcGiViewportDraw* vd) { subViewportDraw(vd); }
    Adesk::UInt32 viewportDrawLogicalFlags(AcGiViewportDraw* vd) { return subViewportDrawLogicalFlags(vd); }
    // Marks the graphics out of date (regenerated at the end of the command).
    Acad::ErrorStatus recordGraphicsModified(Adesk::Boolean setModified = true);

    virtual bool isAProxy() const { return false; }

    // Hooks for derived classes.
    // Called after the object got its id through appendAcDbEntity or
    // addAcDbObject (after objectAppended): owners add pending sub-objects.
    virtual void subObjectAdded() {}
    // Called by erase() before the state changes; a failure refuses the erase.
    virtual Acad::ErrorStatus subErase(Adesk::Boolean /*erasing*/) { return Acad::eOk; }
    // Called by close() before the notifications.
    virtual Acad::ErrorStatus subClose() { return Acad::eOk; }

protected:
    virtual Adesk::UInt32 subSetAttributes(AcGiDrawableTraits*) { return 0; }
    virtual Adesk::Boolean subWorldDraw(AcGiWorldDraw*) { return true; }
    virtual void subViewportDraw(AcGiViewportDraw*) {}
    virtual Adesk::UInt32 subViewportDrawLogicalFlags(AcGiViewportDraw*) { return 0; }

private:
    friend class AcDbDatabase;
    friend class AcDbImpl;
    friend class AcTransaction;
    friend class AcDbTransactionManager;
    friend Acad::ErrorStatus acdbOpenObject(AcDbObject*&, AcDbObjectId, AcDb::OpenMode, bool,
                                            const AcRxClass*);
    AcDbObjectExtras& extras() const;

    AcDbStub* m_stub = nullptr;
    AcDbObjectId m_ownerId;
    AcDbObjectId m_extDict;
    mutable std::unique_ptr<AcDbObjectExtras> m_extras; // reactors, xdata: most objects have none
    Adesk::UInt8 m_readers = 0;
    Adesk::UInt8 m_notifying = 0;
    AcDb::OpenMode m_transMode = AcDb::kNotOpen; // how the transaction stack holds it
    bool m_writer = true;                        // a new object is open for write
    bool m_notifyOpen = false;
    bool m_modified = false;
    bool m_graphicsModified = false;
    bool m_new = true;
    bool m_undoTaken = false;
    bool m_undoDisabled = false;
    bool m_undoing = false;
    bool m_erasedNonResident = false;
};

// Open an object by id. Several readers may hold an object; a write open
// fails when it is open at all (eWasOpenedForRead/eWasOpenedForWrite), a read
// open when it is open for write; erased objects open only with openErased
// (else eWasErased); with a class, an object of another class gives
// eNotThatKindOfClass; a write open of an entity on a locked layer gives
// eOnLockedLayer.
Acad::ErrorStatus acdbOpenObject(AcDbObject*& pObj, AcDbObjectId id, AcDb::OpenMode mode,
                                 bool openErased = false);
Acad::ErrorStatus acdbOpenObject(AcDbObject*& pObj, AcDbObjectId id, AcDb::OpenMode mode, bool openErased,
                                 const AcRxClass* pClass);
inline Acad::ErrorStatus acdbOpenAcDbObject(AcDbObject*& pObj, AcDbObjectId id, AcDb::OpenMode mode,
                                            bool openErased = false) {
    return acdbOpenObject(pObj, id, mode, openErased);
}
template <class T>
Acad::ErrorStatus acdbOpenObject(T*& pObj, AcDbObjectId id, AcDb::OpenMode mode = AcDb::kForRead,
                                 bool openErased = false) {
    AcDbObject* p = nullptr;
    pObj = nullptr;
    Acad::ErrorStatus es = acdbOpenObject(p, id, mode, openErased, T::desc());
    if (es == Acad::eOk) pObj = static_cast<T*>(p);
    return es;
}
