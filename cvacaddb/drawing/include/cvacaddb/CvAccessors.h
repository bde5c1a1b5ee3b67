// The exported per-document accessors of cvacaddb24. A null document means
// the current one; the objects are made with the document's record (or on
// first access) and belong to the record: callers never delete them. The
// group manager's accessor TheGroupMgr is in cvacaddb/GroupManager.h.
#pragma once

class AcadDb;
class AcApDocument;

AcadDb* TheAcadDb(AcApDocument* doc = nullptr);
bool DoesAcadDbExist(AcApDocument* doc = nullptr);
