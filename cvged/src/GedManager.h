// The group editor's owner object: the palette, the tracking of the host's
// documents, the change reports of the group manager and every action that
// the pages offer.
#pragma once

#include <string>

#include "cvacaddb/GroupManager.h"
#include "db/AcArray.h"
#include "db/AcDbObjectId.h"
#include "ed/AcApDocManager.h"
#include "ed/AcEditorReactor.h"
#include "ge/AcGePoint3d.h"
#include "ui/UiTypes.h"
#include "win/WinShell.h"

class CGedBar;
class CGroupPage;
class CFilePage;
class CRVNGroup;
class CRVNDocument;
class CCrvnGedConfiguration;

class CRVNGedReactor : public AcApDocManagerReactor, public AcEditorReactor {
public:
    explicit CRVNGedReactor(bool autoAttach);
    ~CRVNGedReactor() override;
    CRVNGedReactor(const CRVNGedReactor&) = delete;
    CRVNGedReactor& operator=(const CRVNGedReactor&) = delete;

    void documentCreated(AcApDocument* doc) override;
    void documentToBeDestroyed(AcApDocument* doc) override;
    void documentActivated(AcApDocument* doc) override;
    void saveComplete(AcDbDatabase* db, const ACHAR* actualName) override;
    void commandWillStart(const ACHAR* cmdStr) override;
    void commandEnded(const ACHAR* cmdStr) override;
    void commandCancelled(const ACHAR* cmdStr) override;
    void commandFailed(const ACHAR* cmdStr) override;

private:
    bool m_autoAttach;
};

// The kinds of InsertFile.
enum GedInsertKind { kInsertTvxSymbol = 0, kInsertDwgSymbol = 1, kInsertDwgBlock = 2 };

class GedManager {
public:
    GedManager();
    ~GedManager();
    GedManager(const GedManager&) = delete;
    GedManager& operator=(const GedManager&) = delete;

    // --- frame ---
    long CreateBar();
    long ToggleBar();
    long AddDocument(AcApDocument* doc, bool expand);
    long RemoveDocument(AcApDocument* doc);
    // The node's text follows the title (given: that text, else the document's title).
    long UpdateDocumentTitle(AcApDocument* doc, const wchar_t* title = nullptr);
    long MarkActual(AcApDocument* doc);
    long RefreshFileTree();
    long OnGroupChanged(AcApDocument* doc, AcDbObjectId* group, GroupManager::ChangeReason reason);
    // Registers the change callback once a group manager can be had (of the
    // document, none: the current one); one registration serves the process.
    void RegisterCallback(AcApDocument* doc = nullptr);
    // Withdraws the change callback while it is ours.
    void WithdrawCallback();

    CGedBar* Bar() const { return m_bar; }
    CGroupPage* GroupPage() const;
    CFilePage* FilePage() const;
    CCrvnGedConfiguration* Settings() const;
    UINT GroupFormat() const { return m_groupFormat; }

    // --- actions: 0 for done, else E_FAIL ---
    long SetActualGroup(CRVNGroup& group);
    long SwitchOffActualGroup(CRVNDocument& doc);
    long ChangeOrigin(CRVNGroup& group);
    long MoveCopyGroup(CRVNGroup& group, bool move);
    long AddToWorkList(CRVNGroup& group, bool newList);
    long AssignWorkList(CRVNGroup& group);
    // Without a group only the stop form runs.
    long BlinkGroup(CRVNGroup* group, bool on);
    long ZoomGroup(CRVNGroup& group, int margin);
    long ZoomLimits(CRVNDocument& doc);
    long DissolveGroup(CRVNGroup& group, bool toBlockRef);
    long RenameGroup(CRVNGroup& group, const std::wstring& text);
    long SaveAsSymbol(CRVNGroup& group);
    long EditAttributes(CRVNGroup& group);
    long CreateDefaultAttributes(CRVNGroup* group, AcApDocument* doc, bool quiet);
    long RemoveAttributes(CRVNGroup* group, AcApDocument* doc, bool quiet);
    long EditPartRef(CRVNGroup& group, int margin);
    long CreatePartRefs(CRVNGroup* group, AcApDocument* doc, bool quiet);
    long RemovePartRefs(CRVNGroup* group, AcApDocument* doc, bool quiet);
    long CreateBalloons(CRVNGroup& group, int margin, bool quiet);
    long ActivateDocument(AcApDocument* doc);
    long InsertFile(const std::wstring& path, GedInsertKind kind);
    long OpenFile(const std::wstring& path, bool drawing);
    long MoveGroupInTree(CRVNGroup& group, CRVNGroup* target);
    long DropGroupOnTree(CRVNGroup& group, DROPEFFECT effect, CPoint point);
    long MoveCopyFile(bool copy, bool folder);

    bool IsBlinking() const { return m_blinkList != nullptr; }

    // The command the palette's move or copy typed starts, and is over.
    void OnCommandStart(const ACHAR* cmdStr);
    void OnCommandOver(const ACHAR* cmdStr);

private:
    // The document must be the MDI-active one, else the alert (own text and 124).
    bool CheckActive(AcApDocument* doc, UINT ownText);
    // The document a command on a group (or, without one, on the whole
    // drawing) works in: null where the group is gone, the document is not
    // the active one (alert with own text), or the user cancels the command's
    // dialog, which is shown unless quiet.
    template <class ConfirmDialog>
    AcApDocument* ConfirmedDocument(CRVNGroup* group, AcApDocument* doc, UINT ownText, bool quiet);
    // Makes sure the current drawing's group mode is 1.
    void EnsureGroupMode();
    // Zooms to the group with the margin and highlights the work list again.
    void ZoomToGroup(AcDbObjectId id, AcApDocument* doc, int margin);

    // The entities a move or copy of the palette put into the work list only
    // to hand them to the engine: taken out again, and no longer highlighted,
    // when the command it typed is over, finished or cancelled.
    struct HandedWorkList {
        AcApDocument* doc = nullptr;
        AcDbObjectIdArray ids;
        bool running = false;
    };
    void ReleaseHandedWorkList();

    CGedBar* m_bar = nullptr;
    CRVNGedReactor m_reactor;
    HandedWorkList m_handed;
    AcDbObjectIdArray* m_blinkList = nullptr;
    UINT m_groupFormat = 0;
    bool m_registered = false;
};

// The module's manager (null before the module is attached or after it left).
GedManager* TheGedManager();
void CreateGedManager();
void DestroyGedManager();

// The function the group manager calls with every change.
long GedGroupChanged(AcApDocument* doc, AcDbObjectId* group, GroupManager::ChangeReason reason);
