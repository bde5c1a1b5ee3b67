/*
 * Declares callbacks that pass the changed object as a const pointer, except objectClosed, which
 * passes an id. Pointers and references are enough here, so both types are just forward-declared.
 */
#pragma once

#include "db/AcRxObject.h"

class AcDbObject;
class AcDbObjectId;

// Transient reactor on one object: told of changes synchronously. All
// notifications default to nothing.
class AcDbObjectReactor : public AcRxObject {
public:
    virtual void cancelled(const AcDbObject*) {}
    virtual void copied(const AcDbObject*, const AcDbObject*) {}
    // A default argument follows the static type of the call, not the override that runs.
    virtual void erased(const AcDbObject*, Adesk::Boolean /*erasing*/ = true) {}
    virtual void goodbye(const AcDbObject*) {}
    virtual void openedForModify(const AcDbObject*) {}
    virtual void modified(const AcDbObject*) {}
    virtual void subObjModified(const AcDbObject*, const AcDbObject*) {}
    virtual void modifyUndone(const AcDbObject*) {}
    virtual void modifiedXData(const AcDbObject*) {}
    virtual void unappended(const AcDbObject*) {}
    virtual void reappended(const AcDbObject*) {}
    virtual void objectClosed(const AcDbObjectId&) {}
};
