#pragma once

#include "db/AcDbObjectId.h"
#include "db/AcRxObject.h"

class AcDbDatabase;
class AcDbObject;

// Database-wide notifications, delivered synchronously inside the call that
// causes them: objectAppended inside appendAcDbEntity/addAcDbObject (also for
// clones), objectErased inside erase(), objectModified when an object opened
// for write is closed after a change, headerSysVarWillChange/Changed around
// header setters (names in upper case, without "$").
class AcDbDatabaseReactor : public AcRxObject {
public:
    virtual void objectAppended(const AcDbDatabase*, const AcDbObject*) {}
    virtual void objectUnAppended(const AcDbDatabase*, const AcDbObject*) {}
    virtual void objectReAppended(const AcDbDatabase*, const AcDbObject*) {}
    virtual void objectOpenedForModify(const AcDbDatabase*, const AcDbObject*) {}
    virtual void objectModified(const AcDbDatabase*, const AcDbObject*) {}
    virtual void objectErased(const AcDbDatabase*, const AcDbObject*, Adesk::Boolean /*erased*/ = true) {}
    virtual void headerSysVarWillChange(const AcDbDatabase*, const ACHAR* /*name*/) {}
    virtual void headerSysVarChanged(const AcDbDatabase*, const ACHAR* /*name*/, Adesk::Boolean /*success*/) {
    }
    virtual void proxyResurrectionCompleted(const AcDbDatabase*, const ACHAR* /*appname*/,
                                            AcDbObjectIdArray& /*ids*/) {}
    virtual void goodbye(const AcDbDatabase*) {}
};
