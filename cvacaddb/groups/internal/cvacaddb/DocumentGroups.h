// The group manager of a document's record: made, bound to the document
// and handed to the record, which frees it with the record's other objects.
#pragma once

class AcApDocument;
class DocumentData;
class GroupManager;

GroupManager* MakeDocumentGroupManager(DocumentData* rec, AcApDocument* doc);
