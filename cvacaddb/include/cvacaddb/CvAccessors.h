// The exported per-document accessors of cvacaddb24. A null document means
// the current one; the objects are made with the document's record (or on
// first access) and belong to the record: callers never delete them.
#pragma once

class AcadDb;
class AcApDocument;
class DatabaseReactor;
class DocumentData;
class GroupManager;

// The document's record, made on demand; stops the host with
// "Corvane 2024 Error" when there is no reactor or no record can be made.
DocumentData* CvDocumentDataOrAbort(AcApDocument* doc);

// Exported accessors (null document: the current one).
AcadDb* TheAcadDb(AcApDocument* doc = nullptr);
bool DoesAcadDbExist(AcApDocument* doc = nullptr);
DatabaseReactor* TheDatabaseReactor();
GroupManager* TheGroupMgr(AcApDocument* doc = nullptr);
