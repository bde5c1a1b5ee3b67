#pragma once

#include "db/AcDbObjectId.h"
#include "db/AcRxObject.h"

class AcDbDatabase;
class AcDbIdMapping;
class AcGePoint3d;

// Process-wide notifications of clone, wblock and insert operations (the
// editor's reactor is one of these). Delivered in the order the database
// performs the steps: beginDeepClone, beginDeepCloneXlation (after cloning,
// before translation), endDeepClone (or abortDeepClone).
class AcRxEventReactor : public AcRxObject {
public:
    virtual void databaseConstructed(AcDbDatabase*) {}
    virtual void databaseToBeDestroyed(AcDbDatabase*) {}
    virtual void beginDeepClone(AcDbDatabase* /*pTo*/, AcDbIdMapping&) {}
    virtual void beginDeepCloneXlation(AcDbIdMapping&, Acad::ErrorStatus*) {}
    virtual void abortDeepClone(AcDbIdMapping&) {}
    virtual void endDeepClone(AcDbIdMapping&) {}
    virtual void beginWblock(AcDbDatabase* /*pTo*/, AcDbDatabase* /*pFrom*/,
                             const AcGePoint3d*& /*insertionPoint*/) {}
    virtual void otherWblock(AcDbDatabase* /*pTo*/, AcDbIdMapping&, AcDbDatabase* /*pFrom*/) {}
    virtual void abortWblock(AcDbDatabase* /*pTo*/) {}
    virtual void endWblock(AcDbDatabase* /*pTo*/) {}
    virtual void wblockNotice(AcDbDatabase* /*pDb*/) {}
    virtual void beginInsert(AcDbDatabase* /*pTo*/, const ACHAR* /*pBlockName*/, AcDbDatabase* /*pFrom*/) {}
    virtual void otherInsert(AcDbDatabase* /*pTo*/, AcDbIdMapping&, AcDbDatabase* /*pFrom*/) {}
    virtual void abortInsert(AcDbDatabase* /*pTo*/) {}
    virtual void endInsert(AcDbDatabase* /*pTo*/) {}
    virtual void beginSave(AcDbDatabase*, const ACHAR* /*pIntendedName*/) {}
    virtual void saveComplete(AcDbDatabase*, const ACHAR* /*pActualName*/) {}
    virtual void dwgFileOpened(AcDbDatabase*, const ACHAR* /*fileName*/) {}
};

class AcRxEvent : public AcRxObject {
public:
    void addReactor(AcRxEventReactor* newObj);
    void removeReactor(AcRxEventReactor* delObj);
};
AcRxEvent* acrxEvent();
