/*
 * Joins the palette to the host: reactors and a callback from the group manager keep the group
 * tree in step with the drawings, and the action methods carry out what the user picks. An action
 * checks the group and usually that its drawing is active. It then either changes the database
 * directly under a GedLock or types a request for the engine's command, which runs later.
 * MoveCopyGroup lends the work list to such a command, and the command reactors take its entities
 * out again through m_handed. One manager exists at a time, and callers must expect null from
 * TheGedManager.
 */
#include "GedManager.h"

#include <cwchar>
#include <memory>
#include <utility>

#include "FilePage.h"
#include "GedBar.h"
#include "GedCommon.h"
#include "GedDialogs.h"
#include "GedNodes.h"
#include "GroupPage.h"
#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/DimReactorPasses.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDictionary.h"
#include "ed/aced.h"
#include "resource.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/Resources.h"
#include "ui/WinApp.h"
#include "win/WinCrt.h"

namespace {

// Made when the module is attached and destroyed when it is detached; a process that ends
// without unloading the module leaves it alone (the host's services are gone by then).
GedManager* s_manager = nullptr;

// A document lock for write, released on every way out. What the palette
// changes under it is one undo step, which U names by `command`. The
// dimensions linked to what changed follow before the lock goes, so that
// they are part of that step and not of the next command's. The passes work
// on the current document's record: a document that is not current, or has
// no record, keeps its queue for the end of its next command.
class GedLock {
public:
    // A null document or a refused lock leaves ok() false, and callers must test it before they
    // change anything. The command name is passed twice, as global and as local name.
    GedLock(AcApDocument* doc, const wchar_t* command)
        : m_doc(doc),
          m_ok(doc && acDocManager->lockDocument(doc, AcAp::kWrite, command, command, true) == Acad::eOk) {}
    // The four passes run while the lock is still held. Without a lock neither the passes nor the
    // unlock happen.
    ~GedLock() {
        if (m_ok) {
            if (m_doc == acDocManager->curDocument() && DoesAcadDbExist(m_doc)) {
                ExecuteEntDimReactors();
                ExecuteDimEntReactors();
                ExecuteContDimReactors();
                ExecuteNCDimReactors();
            }
            acDocManager->unlockDocument(m_doc);
        }
    }
    // A copy would unlock the same document twice.
    GedLock(const GedLock&) = delete;
    GedLock& operator=(const GedLock&) = delete;
    bool ok() const { return m_ok; }

private:
    AcApDocument* m_doc;
    bool m_ok;
};

// The parent of a group, or the root group when it has none that is a group.
AcDbObjectId ParentOrRoot(CRVNGroup& group, GroupManager* mgr) {
    // Used to pick the group that is made actual while the given one is dissolved or stored. The
    // parent's dictionary is opened only to test it and closed on both outcomes. Without a group
    // manager the result is a null id.
    const AcDbObjectId parent = group.GetParentId();
    AcDbDictionary* dict = nullptr;
    if (!parent.isNull() && mgr && acdbOpenObject(dict, parent, AcDb::kForRead) == Acad::eOk) {
        // The root is compared by id as well, so it is accepted whatever IsAGroupDict says of it.
        const bool isGroup = mgr->IsAGroupDict(dict) != 0 || parent == mgr->GetRootGroupDictId();
        dict->close();
        if (isGroup) {
            return parent;
        }
    }
    return mgr ? mgr->GetRootGroupDictId() : AcDbObjectId();
}

} // namespace

GedManager* TheGedManager() {
    return s_manager;
}

void CreateGedManager() {
    // A second call keeps the existing manager.
    if (!s_manager) {
        s_manager = new GedManager;
    }
}

void DestroyGedManager() {
    GedManager* manager = s_manager;
    // Cleared before the delete, so that reactors and the group callback fired during the
    // destruction find no manager instead of a half destroyed one.
    s_manager = nullptr;
    delete manager;
}

// A plain function, as it is registered by address; it looks up the manager at each call and so
// holds no pointer that could go stale.
long GedGroupChanged(AcApDocument* doc, AcDbObjectId* group, GroupManager::ChangeReason reason) {
    GedManager* ged = TheGedManager();
    return ged ? ged->OnGroupChanged(doc, group, reason) : kGedFail;
}

// ------------------------------------------------------------------ reactor

CRVNGedReactor::CRVNGedReactor(bool autoAttach) : m_autoAttach(autoAttach) {
    // m_autoAttach ends up telling whether the document reactor was really added, and the
    // destructor removes it on that word. The editor reactor is added in either case.
    if (m_autoAttach && acDocManager) {
        acDocManager->addReactor(this);
    } else {
        m_autoAttach = false;
    }
    acedEditor->addReactor(this);
}

CRVNGedReactor::~CRVNGedReactor() {
    if (m_autoAttach && acDocManager) {
        acDocManager->removeReactor(this);
    }
    acedEditor->removeReactor(this);
}

void CRVNGedReactor::documentCreated(AcApDocument* doc) {
    if (GedManager* ged = TheGedManager()) {
        ged->AddDocument(doc, false);
        // The host loads modules before its first drawing: the callback is registered now then.
        ged->RegisterCallback(doc);
    }
}

void CRVNGedReactor::documentToBeDestroyed(AcApDocument* doc) {
    if (GedManager* ged = TheGedManager()) {
        ged->RemoveDocument(doc);
    }
}

void CRVNGedReactor::documentActivated(AcApDocument* doc) {
    if (GedManager* ged = TheGedManager()) {
        ged->MarkActual(doc);
    }
}

void CRVNGedReactor::saveComplete(AcDbDatabase* db, const ACHAR* actualName) {
    GedManager* ged = TheGedManager();
    // A database that belongs to no open document has no node in the tree and is ignored.
    AcApDocument* doc = acDocManager->document(db);
    if (!ged || !doc) {
        return;
    }
    // The document takes its new title once the save is done: the node shows the saved file's name.
    std::wstring title = actualName ? actualName : L"";
    // Both separators count: D:\Work\Plan.dwg gives Plan.dwg, and a bare name is used whole. An
    // empty result is passed on as null.
    const std::size_t slash = title.find_last_of(L"\\/");
    title = slash == std::wstring::npos ? title : title.substr(slash + 1);
    ged->UpdateDocumentTitle(doc, title.empty() ? nullptr : title.c_str());
}

void CRVNGedReactor::commandWillStart(const ACHAR* cmdStr) {
    if (GedManager* ged = TheGedManager()) {
        ged->OnCommandStart(cmdStr);
    }
}

void CRVNGedReactor::commandEnded(const ACHAR* cmdStr) {
    if (GedManager* ged = TheGedManager()) {
        ged->OnCommandOver(cmdStr);
    }
}

// Cancel and failure end a command just as success does; if they were left out, a group lent to
// the work list would stay in it.
void CRVNGedReactor::commandCancelled(const ACHAR* cmdStr) {
    if (GedManager* ged = TheGedManager()) {
        ged->OnCommandOver(cmdStr);
    }
}

void CRVNGedReactor::commandFailed(const ACHAR* cmdStr) {
    if (GedManager* ged = TheGedManager()) {
        ged->OnCommandOver(cmdStr);
    }
}

// ------------------------------------------------------------------ frame

GedManager::GedManager() : m_reactor(true) {}

GedManager::~GedManager() {
    // The manager owns the bar and the blink list. Both are null until they are made, and deleting
    // null does nothing.
    delete m_bar;
    m_bar = nullptr;
    delete m_blinkList;
    m_blinkList = nullptr;
}

// Null until the bar and its sheet exist, so callers have to test the result.
CGroupPage* GedManager::GroupPage() const {
    return m_bar && m_bar->Sheet() ? m_bar->Sheet()->GroupPage() : nullptr;
}

CFilePage* GedManager::FilePage() const {
    return m_bar && m_bar->Sheet() ? m_bar->Sheet()->FilePage() : nullptr;
}

CCrvnGedConfiguration* GedManager::Settings() const {
    return m_bar ? &m_bar->Settings() : nullptr;
}

// Registration needs a document whose group manager can be had. Until then the flag stays false
// and the next document tries again.
void GedManager::RegisterCallback(AcApDocument* doc) {
    if (m_registered) {
        return;
    }
    if (GedGroupManager(doc ? doc : acDocManager->curDocument())) {
        GroupManager::RegisterGed(GedGroupChanged);
        m_registered = true;
    }
}

void GedManager::WithdrawCallback() {
    // Clears the registration only while it is this module's own, so that another function
    // registered since then stays in place.
    if (GroupManager::GetRegisteredGed() == GedGroupChanged) {
        GroupManager::RegisterGed(nullptr);
    }
}

// Needs to run before the pages can show anything: it makes the bar, then catches up on drawings
// that were open already. When the window cannot be created, m_bar goes back to null, and
// GroupPage and FilePage keep giving null.
long GedManager::CreateBar() {
    // Resources are looked up in this module instead of the host until the function returns.
    CAcModuleResourceOverride use(GedInstance());
    m_bar = new CGedBar;
    if (!m_bar->Create(acedGetAcadFrame(), GedString(IDS_BAR_TITLE).GetString())) {
        delete m_bar;
        m_bar = nullptr;
        return kGedFail;
    }
    m_bar->EnableDocking(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT);
    // The stored position comes first and ShowBar after it, since restoring would otherwise have
    // the last word on visibility.
    m_bar->RestoreControlBar(AFX_IDW_DOCKBAR_LEFT);
    // The bar's visibility at start is the stored setting, not its last state.
    m_bar->ShowBar(m_bar->Settings().m_visibleAtStart == 1);
    // Drawings opened before the reactor was attached sent it no event, so they are passed through
    // the same handler by hand. The iterator belongs to the caller and is deleted after the loop.
    AcApDocumentIterator* it = acDocManager->newAcApDocumentIterator();
    for (; !it->done(); it->step()) {
        m_reactor.documentCreated(it->document());
    }
    delete it;
    if (AcApDocument* active = acDocManager->mdiActiveDocument()) {
        m_reactor.documentActivated(active);
    }
    RefreshFileTree();
    // Registering the same name again gives the same number, so the drag source and the drop
    // target agree on it.
    m_groupFormat = RegisterClipboardFormatW(L"CRVNGroup");
    return 0;
}

long GedManager::ToggleBar() {
    if (!m_bar) {
        return 0;
    }
    // Goes through the frame rather than the window, so that the docked layout is adjusted along
    // with it; the last FALSE asks for that at once.
    acedGetAcadFrame()->ShowControlBar(m_bar, m_bar->IsWindowVisible() ? FALSE : TRUE, FALSE);
    return 0;
}

long GedManager::AddDocument(AcApDocument* doc, bool expand) {
    CGroupPage* page = GroupPage();
    if (!doc || !page) {
        return kGedFail;
    }
    CRVNDocument wrapper(doc);
    return page->InsertDocument(&wrapper, expand);
}

long GedManager::RemoveDocument(AcApDocument* doc) {
    // The record holds a plain document pointer that must not outlive the document. It is cleared
    // before the page is looked at, so this also happens without a palette.
    if (doc && m_handed.doc == doc) {
        m_handed = HandedWorkList();
    }
    CGroupPage* page = GroupPage();
    return doc && page ? page->RemoveDocument(doc) : kGedFail;
}

long GedManager::UpdateDocumentTitle(AcApDocument* doc, const wchar_t* title) {
    CGroupPage* page = GroupPage();
    return doc && page ? page->UpdateDocumentTitle(doc, title) : kGedFail;
}

long GedManager::MarkActual(AcApDocument* doc) {
    CGroupPage* page = GroupPage();
    if (!doc || !page) {
        return kGedFail;
    }
    page->MarkActiveDocument(doc);
    // Without a group manager the drawing is still marked as active, and the page gets a null
    // group as the actual one.
    GroupManager* mgr = GedGroupManager(doc);
    CRVNGroup actual(mgr ? mgr->GetActualGroupDictId() : AcDbObjectId(), doc);
    return page->MarkActualGroup(&actual);
}

long GedManager::RefreshFileTree() {
    CFilePage* page = FilePage();
    return page ? page->FillRoot() : kGedFail;
}

// Receives the group manager's notices and turns each into one change of the tree. A null group
// pointer is refused, but a pointer to a null id can pass, as a removed group has no valid id
// left. A null document stands for the active one.
long GedManager::OnGroupChanged(AcApDocument* doc, AcDbObjectId* group, GroupManager::ChangeReason reason) {
    if (!group) {
        return kGedFail;
    }
    if (!doc) {
        doc = acDocManager->mdiActiveDocument();
    }
    // Done before the reason is looked at, so the marks follow whatever kind of change came in.
    MarkActual(doc);
    // Blinking is stopped because the kept list may name entities that the change has moved or
    // removed.
    if (m_blinkList) {
        BlinkGroup(nullptr, false);
    }
    CGroupPage* page = GroupPage();
    CRVNGroup node(*group, doc);
    const int r = static_cast<int>(reason);
    if (r < 1 || r > 9) {
        return 0;
    }
    if (!page) {
        return kGedFail;
    }
    // The whole branch of the drawing is dropped and read anew, collapsed. The new nodes carry no
    // marks, so they are set a second time.
    if (r == GroupManager::kTreeChanged) {
        RemoveDocument(doc);
        AddDocument(doc, false);
        MarkActual(doc);
        return 0;
    }
    // Every other reason needs the document of the group's database (a removed group has none left).
    if (r != GroupManager::kGroupChanged && (group->isNull() || !acDocManager->document(group->database()))) {
        return kGedFail;
    }
    switch (r) {
    case GroupManager::kGroupCreated: {
        GroupManager* mgr = GedGroupManager(doc);
        // With the root actual the new node goes in without a parent node; otherwise it goes below
        // the actual group.
        if (!mgr || mgr->RootGroupIsActual()) {
            return page->AddNewGroup(&node, nullptr);
        }
        CRVNGroup actual(mgr->GetActualGroupDictId(), doc);
        return page->AddNewGroup(&node, &actual);
    }
    case GroupManager::kGroupRenamed:
        return page->UpdateGroupText(&node);
    // Here kGroupChanged is the notice of a removal, which is why it alone is exempt from the
    // database test above.
    case GroupManager::kGroupChanged:
        return page->RemoveGroup(&node);
    case GroupManager::kActualGroupChanged:
    case GroupManager::kGroupPicked:
        return page->ShowGroup(&node, false);
    case GroupManager::kGroupExploded:
        return page->DissolveGroupNode(&node);
    case GroupManager::kGroupToBeExploded:
        return page->ExpandGroup(&node);
    case GroupManager::kGroupToFind:
        return page->ShowGroup(&node, true);
    default:
        return 0;
    }
}

// ------------------------------------------------------------------ shared steps

bool GedManager::CheckActive(AcApDocument* doc, UINT ownText) {
    // A null document counts as not active and also raises the alert, so callers need no message
    // of their own.
    if (doc && doc == acDocManager->mdiActiveDocument()) {
        return true;
    }
    GedAlert(ownText, IDS_NOT_ACTIVE, true);
    return false;
}

void GedManager::EnsureGroupMode() {
    AcApDocument* doc = acDocManager->curDocument();
    if (!doc || !DoesAcadDbExist(doc)) {
        return;
    }
    // Read first: when the mode is already on, no lock is taken and no undo step is made.
    CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead, doc);
    const bool on = vars && vars->GetGroupMode(true) == 1;
    if (on) {
        return;
    }
    GedLock lock(doc, L"CVGED_GROUPMODE");
    if (!lock.ok()) {
        return;
    }
    if (CorvaneVars* w = TheCorvaneVars(AcDb::kForWrite, doc)) {
        w->SetGroupMode(1, true);
    }
}

// An id that does not open, or a document without a group manager, leaves the view unchanged
// without a report. ZoomGroup calls this after its own test for that reason.
void GedManager::ZoomToGroup(AcDbObjectId id, AcApDocument* doc, int margin) {
    GroupManager* mgr = GedGroupManager(doc);
    AcDbDictionary* dict = nullptr;
    if (!mgr || acdbOpenObject(dict, id, AcDb::kForRead) != Acad::eOk) {
        return;
    }
    mgr->ZoomGroup(dict, margin);
    // Closed before the display is updated, so the dictionary is held open for the zoom alone.
    dict->close();
    acedUpdateDisplay();
    TheAcadDb(doc)->HighlightWorkList(true);
}

// ------------------------------------------------------------------ actions

long GedManager::SetActualGroup(CRVNGroup& group) {
    if (!group.IsValid() || !CheckActive(group.GetDocument(), IDS_NO_ACTUAL)) {
        return kGedFail;
    }
    // The escape ends a running command, which would otherwise take the typed request as its own
    // input. The other requests for the engine follow the same order.
    SendEscape(nullptr, true);
    SendRequest(IdRequest(L"cv 1003 20 ", group.GetId()), nullptr, true);
    // 0 means that the request was sent; whether the command succeeds is not known here.
    return 0;
}

long GedManager::SwitchOffActualGroup(CRVNDocument& doc) {
    if (!CheckActive(doc.GetDocument(), IDS_NO_ACTUAL)) {
        return kGedFail;
    }
    SendEscape(nullptr, true);
    // The same request family as in SetActualGroup, but with no group id, since the group mode is
    // left rather than moved elsewhere.
    SendRequest(L"cv 1003 4 arg ", nullptr, true);
    return 0;
}

long GedManager::ChangeOrigin(CRVNGroup& group) {
    if (!group.IsValid() || !CheckActive(group.GetDocument(), IDS_NO_ORIGIN)) {
        return kGedFail;
    }
    SendEscape(nullptr, true);
    SendRequest(IdRequest(L"cv 1003 19 ", group.GetId()), nullptr, true);
    return 0;
}

// Collects the group's entities, puts them in the work list and types the command that moves or
// copies them. The command runs after this method has returned, so m_handed records what was lent.
// OnCommandStart and OnCommandOver then follow that record until ReleaseHandedWorkList takes the
// entities back out.
long GedManager::MoveCopyGroup(CRVNGroup& group, bool move) {
    if (!group.IsValid() || !CheckActive(group.GetDocument(), move ? IDS_NO_MOVE : IDS_NO_COPY)) {
        return kGedFail;
    }
    EnsureGroupMode();
    AcApDocument* doc = group.GetDocument();
    GroupManager* mgr = GedGroupManager(doc);
    if (!mgr) {
        return kGedFail;
    }
    if (!move) {
        // A copy lands in the actual group, so a group that contains the actual one would be
        // copied into itself.
        if (mgr->IsAncestorOfActualGroup(group.GetId())) {
            GedAlert(IDS_NO_COPY_INTO_ACTUAL, 0, true);
            return kGedFail;
        }
        mgr->SetEditorGroupDictId(group.GetId());
    }
    AcDbDictionary* dict = nullptr;
    if (acdbOpenObject(dict, group.GetId(), AcDb::kForRead) != Acad::eOk) {
        return kGedFail;
    }
    AcDbObjectIdArray entities;
    mgr->GetGroupEntities(dict, entities);
    AcGePoint3d origin;
    // Taken in the user coordinate system, because the command reads typed points in it.
    mgr->GetGroupOriginAsUCS(dict, origin);
    dict->close();
    AcadDb* db = TheAcadDb(doc);
    // The user's own work list is replaced: the command must find this group's entities and
    // nothing else.
    db->ClearWorkList(false);
    db->AddToWorkList(&entities);
    db->HighlightWorkList(true);
    // The work list only carries the group to the engine's command.
    m_handed.doc = doc;
    m_handed.ids = entities;
    m_handed.running = false;
    wchar_t text[256];
    // For a move from 1.5, 0, -2 the text is cv 16 0 arg 1.5000000000,0.0000000000,-2.0000000000,
    // followed by a line end that acts as Enter. A copy differs in the second number, 1 instead of
    // 0.
    std::swprintf(text, 256, move ? L"cv 16 0 arg %.10f,%.10f,%.10f\n" : L"cv 16 1 arg %.10f,%.10f,%.10f\n",
                  origin.x, origin.y, origin.z);
    SendEscape(nullptr, true);
    SendRequest(text, nullptr, true);
    return 0;
}

// Takes the record from waiting to running, or drops it. With no record, or with one already
// running, a further start changes nothing, so a command started inside CV does not disturb it.
void GedManager::OnCommandStart(const ACHAR* cmdStr) {
    if (!m_handed.doc || m_handed.running || !cmdStr) {
        return;
    }
    // The next command of the drawing is the one the palette typed; when
    // another comes first, the request did not run and the list is the user's.
    if (acDocManager->curDocument() == m_handed.doc && _wcsicmp(cmdStr, L"CV") == 0) {
        m_handed.running = true;
    } else {
        // Just the record is forgotten; the entities stay in the work list.
        m_handed = HandedWorkList();
    }
}

void GedManager::OnCommandOver(const ACHAR* cmdStr) {
    // The end of a command other than CV is ignored, so a nested one does not release the list too
    // early.
    if (!m_handed.doc || !m_handed.running || !cmdStr || _wcsicmp(cmdStr, L"CV") != 0) {
        return;
    }
    ReleaseHandedWorkList();
}

void GedManager::ReleaseHandedWorkList() {
    // The record is emptied before the work list is touched, so a notice arriving meanwhile finds
    // nothing left to release.
    HandedWorkList handed = std::move(m_handed);
    m_handed = HandedWorkList();
    if (!DoesAcadDbExist(handed.doc)) {
        return;
    }
    AcadDb* db = TheAcadDb(handed.doc);
    // Highlighting is switched off while the entities are still in the list; once removed, they
    // would no longer be reached. What remains in the list is highlighted again.
    db->HighlightWorkList(false);
    db->RemoveFromWorkList(&handed.ids);
    db->HighlightWorkList(true);
}

long GedManager::AddToWorkList(CRVNGroup& group, bool newList) {
    if (!group.IsValid() || !CheckActive(group.GetDocument(), IDS_NO_WORKLIST)) {
        return kGedFail;
    }
    AcApDocument* doc = group.GetDocument();
    GroupManager* mgr = GedGroupManager(doc);
    if (!mgr) {
        return kGedFail;
    }
    EnsureGroupMode();
    AcDbObjectIdArray entities;
    mgr->GetGroupEntities(group.GetId(), entities);
    // Reduces the array to what lies in the actual group; an empty rest means that the picked
    // group is outside it.
    mgr->IsInActualGroup(entities);
    if (entities.isEmpty()) {
        // Checked before the list is touched: a refusal leaves the work list as it was.
        GedAlert(IDS_ONLY_ACTUAL, 0, true);
        return 0;
    }
    AcadDb* db = TheAcadDb(doc);
    if (newList) {
        db->ClearWorkList(false);
    }
    AcDbObjectIdArray whole;
    // The list gets what GetGroupEntities returns for the first remaining id, not the reduced
    // array itself.
    mgr->GetGroupEntities(entities[0], whole);
    db->AddToWorkList(&whole);
    db->HighlightWorkList(true);
    return 0;
}

// Moves the entities of the work list into the group. An empty list is reported before a lock is
// taken, so no undo step is made for it.
long GedManager::AssignWorkList(CRVNGroup& group) {
    if (!group.IsValid() || !CheckActive(group.GetDocument(), IDS_NO_ASSIGN)) {
        return kGedFail;
    }
    AcApDocument* doc = group.GetDocument();
    AcadDb* db = TheAcadDb(doc);
    AcDbObjectIdArray* list = db->GetWorkListEntities();
    if (!list || list->isEmpty()) {
        GedAlert(IDS_WORKLIST_EMPTY, 0, true);
        return kGedFail;
    }
    GedLock lock(doc, L"CVGED_WORKLIST");
    if (!lock.ok()) {
        return kGedFail;
    }
    // A copy, so the assignment does not work on the array that belongs to the work list.
    AcDbObjectIdArray entities = *list;
    if (TheGroupMgr(doc)->AssignEntitiesToGroup(entities, group.GetId()) == Acad::eOk) {
        acutPrintf(L"\n%s: %d %s\n\n", group.GetName().c_str(), entities.length(),
                   GedString(IDS_ASSIGNED).GetString());
        // Emptied only after success; otherwise the user still has the list and can try again.
        db->ClearWorkList(false);
    }
    return 0;
}

// Stops the current blinking first, whatever was asked, so one group blinks at a time. With on
// false the group may be null, which is how OnGroupChanged calls it.
long GedManager::BlinkGroup(CRVNGroup* group, bool on) {
    if (m_blinkList) {
        // The drawing is not stored with the list, so it is found through the first entity. When
        // the list is empty or its drawing is gone, there is nothing to switch off and the list is
        // just deleted.
        AcApDocument* doc =
            m_blinkList->isEmpty() ? nullptr : acDocManager->document((*m_blinkList)[0].database());
        if (doc) {
            GedLock lock(doc, L"CVGED_BLINK");
            if (lock.ok()) {
                TheGroupMgr(doc)->BlinkEntities(m_blinkList, false);
            }
        }
        delete m_blinkList;
        m_blinkList = nullptr;
    }
    if (!on) {
        return 0;
    }
    if (!group || !group->IsValid() || !CheckActive(group->GetDocument(), IDS_NO_BLINK)) {
        return kGedFail;
    }
    AcApDocument* doc = group->GetDocument();
    SendEscape(doc, true);
    GedLock lock(doc, L"CVGED_BLINK");
    if (!lock.ok()) {
        return kGedFail;
    }
    GroupManager* mgr = TheGroupMgr(doc);
    AcDbDictionary* dict = nullptr;
    if (acdbOpenObject(dict, group->GetId(), AcDb::kForRead) == Acad::eOk) {
        // Kept in the member, since the same entities have to be named again to stop the blinking.
        // The array starts empty and grows by 100 at a time.
        m_blinkList = new AcDbObjectIdArray(0, 100);
        mgr->GetGroupEntities(dict, *m_blinkList);
        dict->close();
        mgr->BlinkEntities(m_blinkList, true);
    }
    return 0;
}

long GedManager::ZoomGroup(CRVNGroup& group, int margin) {
    if (!group.IsValid() || !CheckActive(group.GetDocument(), IDS_NO_ZOOM)) {
        return kGedFail;
    }
    AcDbDictionary* dict = nullptr;
    // Opened just to see whether it can be: ZoomToGroup returns nothing, so a failure has to be
    // found here.
    if (acdbOpenObject(dict, group.GetId(), AcDb::kForRead) != Acad::eOk) {
        return kGedFail;
    }
    dict->close();
    ZoomToGroup(group.GetId(), group.GetDocument(), margin);
    return 0;
}

// Zooms to the drawing limits by typing a zoom window. The request starts with an apostrophe and
// so runs inside another command, which is why no escape is sent first.
long GedManager::ZoomLimits(CRVNDocument& doc) {
    if (!CheckActive(doc.GetDocument(), IDS_NO_ZOOM)) {
        return kGedFail;
    }
    AcDbDatabase* db = doc.GetDocument()->database();
    const AcGePoint2d lo = db->limmin();
    const AcGePoint2d hi = db->limmax();
    ads_point wlo = {lo.x, lo.y, 0.0};
    ads_point whi = {hi.x, hi.y, 0.0};
    ads_point ulo;
    ads_point uhi;
    // The limits are world coordinates while typed points are read in the user system; false marks
    // them as points, not as directions.
    acdbWcs2Ucs(wlo, ulo, false);
    acdbWcs2Ucs(whi, uhi, false);
    wchar_t text[256];
    // Limits of 0,0 and 420,297 with both systems equal give a window from 0.000000,0.000000 to
    // 420.000000,297.000000; the final space acts as Enter.
    std::swprintf(text, 256, L"'_zoom _w %f,%f %f,%f ", ulo[0], ulo[1], uhi[0], uhi[1]);
    SendRequest(text, nullptr, true);
    return 0;
}

// Breaks up a group or turns it into a block reference, under one lock and so as one undo step.
// The group mode and the actual group are changed for the duration and put back before the lock
// goes, which keeps all of it in that step.
long GedManager::DissolveGroup(CRVNGroup& group, bool toBlockRef) {
    if (!group.IsValid() || !CheckActive(group.GetDocument(), toBlockRef ? IDS_NO_TOBLOCK : IDS_NO_EXPLODE)) {
        return kGedFail;
    }
    AcApDocument* doc = group.GetDocument();
    GroupManager* mgr = GedGroupManager(doc);
    if (!mgr) {
        return kGedFail;
    }
    // The actual group itself may go (its parent stands in), its ancestors may not.
    if (group.GetId() != mgr->GetActualGroupDictId() && mgr->IsAncestorOfActualGroup(group.GetId())) {
        GedAlert(toBlockRef ? IDS_NO_TOBLOCK_ANCESTOR : IDS_NO_EXPLODE_ANCESTOR, 0, true);
        return kGedFail;
    }
    // Each of the two is a step of its own name for U.
    GedLock lock(doc, toBlockRef ? L"CVGED_TOBLOCKREF" : L"CVGED_DISSOLVE");
    if (!lock.ok()) {
        return kGedFail;
    }
    CorvaneVars* vars = TheCorvaneVars(AcDb::kForWrite, doc);
    // The mode before the change, set again at the end; 1 when the variables cannot be had.
    const Adesk::Int16 mode = vars ? vars->GetGroupMode(false) : 1;
    if (vars) {
        vars->SetGroupMode(1, true);
    }
    const AcDbObjectId actual = mgr->GetActualGroupDictId();
    // The parent is made actual first, so the group is not the actual one while it is being taken
    // apart.
    mgr->SetNewActualGroup(ParentOrRoot(group, mgr), false);
    if (toBlockRef) {
        mgr->Group2BlockRef(group.GetId());
    } else {
        mgr->ExplodeGroup(group.GetId(), false);
    }
    // A dissolved actual group leaves its parent actual.
    if (actual.isValid() && !actual.isErased()) {
        mgr->SetNewActualGroup(actual, false);
    }
    if (CorvaneVars* w = TheCorvaneVars(AcDb::kForWrite, doc)) {
        w->SetGroupMode(mode, true);
    }
    return 0;
}

// The group's drawing need not be the active one: the lock is taken on that drawing itself, and
// CheckActive is not called. An empty name is refused before the lock.
long GedManager::RenameGroup(CRVNGroup& group, const std::wstring& text) {
    AcApDocument* doc = group.GetDocument();
    if (text.empty() || !doc) {
        return kGedFail;
    }
    GedLock lock(doc, L"CVGED_RENAME");
    if (!lock.ok()) {
        return kGedFail;
    }
    TheGroupMgr(doc)->SetNewGroupName(group.GetId(), text.c_str());
    return 0;
}

// Asks for a file name and stores the group there as a drawing. The dialog starts in the folder of
// the last symbol and proposes the group's name if it has one.
long GedManager::SaveAsSymbol(CRVNGroup& group) {
    if (!group.IsValid()) {
        return kGedFail;
    }
    AcApDocument* doc = group.GetDocument();
    GroupManager* mgr = GedGroupManager(doc);
    if (!mgr) {
        return kGedFail;
    }
    const std::wstring folder = GetSymbolPath();
    std::wstring name;
    if (ACHAR* stored = mgr->GetGroupName(group.GetId())) {
        name = stored;
        // The name comes as an array that the caller has to delete, so it is copied into the
        // string first.
        delete[] stored;
    }
    // The placeholder text for unnamed groups does not count as a name and is not proposed as a
    // file name.
    const bool named = !name.empty() && name != GedString(IDS_NO_NAME).GetString();
    const std::wstring start = named ? folder + name + L".dwg" : folder;
    resbuf* chosen = nullptr;
    // 17 is the 1 of the named case plus the bit 16, which tells the dialog that the start text is
    // a folder without a file name.
    const int rc = acedGetFileNavDialog(GedString(IDS_SAVE_SYMBOL_TITLE).GetString(), start.c_str(), L"dwg",
                                        L"CRVN:SaveSymbol", named ? 1 : 17, &chosen);
    if (rc == RTNORM && chosen && chosen->restype == RTSTR && chosen->resval.rstring) {
        const std::wstring file = chosen->resval.rstring;
        AcGePoint3d origin;
        mgr->GetGroupOrigin(group.GetId(), origin);
        {
            // The inner block ends the lock as soon as the symbol is stored and the former actual
            // group is back.
            GedLock lock(doc, L"CVGED_SYMBOL");
            if (lock.ok()) {
                const AcDbObjectId actual = mgr->GetActualGroupDictId();
                mgr->SetNewActualGroup(ParentOrRoot(group, mgr), false);
                mgr->StoreDWGSym(group.GetId(), origin, file.c_str());
                mgr->SetNewActualGroup(actual, false);
            }
        }
        // Remembered as the starting folder of the next call.
        SetSymbolPath(file);
    }
    // The result list belongs to the caller and is released for every outcome, also when it did
    // not hold a text.
    if (chosen) {
        acutRelRb(chosen);
    }
    return 0;
}

// Finds a block reference with attributes for the group, offers to create one if there is none,
// and passes its id, not the group's, to the engine's command.
long GedManager::EditAttributes(CRVNGroup& group) {
    if (!group.IsValid() || !CheckActive(group.GetDocument(), IDS_NO_EDITATT)) {
        return kGedFail;
    }
    AcApDocument* doc = group.GetDocument();
    AcDbObjectId ref;
    {
        // Held in a block of its own, so that it is released before the request for the command is
        // sent.
        GedLock lock(doc, L"CVGED_ATTRIBUTES");
        if (!lock.ok()) {
            return kGedFail;
        }
        GroupManager* mgr = TheGroupMgr(doc);
        mgr->GetGroupBlockRef(group.GetId(), ref);
        if (ref.isNull() || !TheAcadDb(doc)->BlockRefHasAttributes(ref)) {
            AcDbObjectId made;
            // Without a palette there is no window to ask from, and nothing is created. A No or a
            // failed creation leaves ref null.
            if (m_bar &&
                m_bar->MessageBox(GedString(IDS_ASK_DEFAULT_ATT).GetString(), nullptr,
                                  MB_YESNO | MB_ICONQUESTION) == IDYES &&
                mgr->CreateDefaultAttributes(group.GetId(), made, true) == Acad::eOk) {
                ref = made;
            } else {
                ref = AcDbObjectId();
            }
        }
    }
    if (ref.isNull()) {
        // Nothing to edit is not an error: the user declined or no attributes could be made.
        return 0;
    }
    SendEscape(nullptr, true);
    SendRequest(IdRequest(L"cv 1003 21 ", ref), nullptr, true);
    return 0;
}

// The common start of the actions that take either a group or a whole drawing. It settles the
// document, checks that it is active, and asks the question of the given dialog class unless
// quiet. Null means that the action must not go on, and the callers return kGedFail for it.
template <class ConfirmDialog>
AcApDocument* GedManager::ConfirmedDocument(CRVNGroup* group, AcApDocument* doc, UINT ownText, bool quiet) {
    if (group) {
        if (!group->IsValid()) {
            return nullptr;
        }
        // A given group decides the document, and the one passed in is ignored.
        doc = group->GetDocument();
    }
    if (!CheckActive(doc, ownText)) {
        return nullptr;
    }
    // Asked after the active check, so no question is put for an action that would be refused
    // anyway. A quiet call leaves the switches in the configuration as they are.
    if (!quiet) {
        ConfirmDialog dlg(m_bar);
        if (dlg.DoModal() != IDOK) {
            return nullptr;
        }
    }
    return doc;
}

// The dialog's answers are stored in the configuration by now; the call below passes none of them.
// Without a group it gets a null id.
long GedManager::CreateDefaultAttributes(CRVNGroup* group, AcApDocument* doc, bool quiet) {
    doc = ConfirmedDocument<CCreateAttDlg>(group, doc, IDS_NO_CREATEATT, quiet);
    if (!doc) {
        return kGedFail;
    }
    GedLock lock(doc, L"CVGED_DEFAULTATTRIBUTES");
    if (!lock.ok()) {
        return kGedFail;
    }
    AcDbObjectId made;
    const Acad::ErrorStatus es =
        TheGroupMgr(doc)->CreateDefaultAttributes(group ? group->GetId() : AcDbObjectId(), made, false);
    // These two results get an alert of their own unless the call is quiet; any other status
    // returns without a message.
    if (!quiet && static_cast<int>(es) == 260) {
        GedAlert(IDS_HAS_ATT, 0, true);
    } else if (!quiet && static_cast<int>(es) == 256) {
        GedAlert(IDS_NO_DEFAULT_ATT, 0, true);
    }
    return 0;
}

long GedManager::RemoveAttributes(CRVNGroup* group, AcApDocument* doc, bool quiet) {
    doc = ConfirmedDocument<CRemoveAttDlg>(group, doc, IDS_NO_REMOVEATT, quiet);
    if (!doc) {
        return kGedFail;
    }
    GedLock lock(doc, L"CVGED_REMOVEATTRIBUTES");
    if (!lock.ok()) {
        return kGedFail;
    }
    // Without a group a null id goes to the group manager, as in CreateDefaultAttributes.
    TheGroupMgr(doc)->RemoveAttributes(group ? group->GetId() : AcDbObjectId());
    return 0;
}

long GedManager::EditPartRef(CRVNGroup& group, int margin) {
    if (!group.IsValid() || !CheckActive(group.GetDocument(), IDS_NO_EDITPARTREF)) {
        return kGedFail;
    }
    // The view is set first, so the group is in sight when the command starts.
    ZoomToGroup(group.GetId(), group.GetDocument(), margin);
    SendRequest(IdRequest(L"cv 1008 4 ", group.GetId()), nullptr, true);
    return 0;
}

long GedManager::CreatePartRefs(CRVNGroup* group, AcApDocument* doc, bool quiet) {
    if (group) {
        if (!group->IsValid()) {
            return kGedFail;
        }
        doc = group->GetDocument();
    }
    GroupManager* mgr = GedGroupManager(doc);
    if (!CheckActive(doc, IDS_NO_CREATEPARTREF) || !mgr) {
        return kGedFail;
    }
    // The request needs the id of a real group, so the root group stands for the whole drawing.
    // This is why the method does not use ConfirmedDocument, which gives no group manager.
    const AcDbObjectId id = group ? group->GetId() : mgr->GetRootGroupDictId();
    if (!quiet) {
        CCreatePartRefDlg dlg(m_bar);
        if (dlg.DoModal() != IDOK) {
            return kGedFail;
        }
    }
    SendEscape(nullptr, true);
    SendRequest(IdRequest(L"cv 1008 5 ", id), nullptr, true);
    return 0;
}

// Erases directly under the lock, where CreatePartRefs goes through the engine's command; a null
// id stands for a missing group.
long GedManager::RemovePartRefs(CRVNGroup* group, AcApDocument* doc, bool quiet) {
    doc = ConfirmedDocument<CRemovePartRefDlg>(group, doc, IDS_NO_REMOVEPARTREF, quiet);
    if (!doc) {
        return kGedFail;
    }
    GedLock lock(doc, L"CVGED_PARTREFS");
    if (!lock.ok()) {
        return kGedFail;
    }
    AcDbObjectId id = group ? group->GetId() : AcDbObjectId();
    TheGroupMgr(doc)->ErasePartRefs(id);
    return 0;
}

long GedManager::CreateBalloons(CRVNGroup& group, int margin, bool quiet) {
    if (!group.IsValid() || !CheckActive(group.GetDocument(), IDS_NO_BALLOONS)) {
        return kGedFail;
    }
    if (!quiet) {
        CCreateBalloonDlg dlg(m_bar);
        if (dlg.DoModal() != IDOK) {
            return kGedFail;
        }
    }
    // Zooms after the question, so a No leaves the view as it was.
    ZoomToGroup(group.GetId(), group.GetDocument(), margin);
    SendEscape(nullptr, true);
    SendRequest(IdRequest(L"cv 1008 3 ", group.GetId()), nullptr, true);
    return 0;
}

long GedManager::ActivateDocument(AcApDocument* doc) {
    AcApDocument* cur = acDocManager->curDocument();
    if (!doc) {
        return kGedFail;
    }
    // A drawing can be left only when no command runs in it. Otherwise the command is cancelled
    // and the call fails, so the caller has to ask again for the switch to happen.
    if (!cur || cur->isQuiescent()) {
        return acDocManager->activateDocument(doc, false) == Acad::eOk ? 0 : kGedFail;
    }
    SendEscape(cur, true);
    return kGedFail;
}

// Types the insert command that fits the kind into the current document. A caller that means
// another drawing must activate it first, as the drop target does.
long GedManager::InsertFile(const std::wstring& path, GedInsertKind kind) {
    AcApDocument* doc = acDocManager->curDocument();
    if (!doc) {
        return kGedFail;
    }
    const wchar_t* prefix = kind == kInsertTvxSymbol   ? L"cv 1001 1 "
                            : kind == kInsertDwgSymbol ? L"cv 1003 6 "
                                                       : L"._-insert ";
    // The last argument is false for the plain block insert, which goes to the host's own command
    // and not to the engine. An empty text means that no request could be built from the path.
    const std::wstring text = FileRequest(prefix, path, kind != kInsertDwgBlock);
    if (text.empty()) {
        return kGedFail;
    }
    GedLock lock(doc, L"CVGED_INSERT");
    if (!lock.ok()) {
        return kGedFail;
    }
    // The flags activate the document, skip wrapping up an inactive one and echo the text. The
    // string is queued, so the command runs after this method has returned.
    acDocManager->sendStringToExecute(doc, text.c_str(), true, false, true);
    return 0;
}

long GedManager::OpenFile(const std::wstring& path, bool drawing) {
    AcApDocument* doc = acDocManager->curDocument();
    // A file that is no drawing is opened by a command in the current document and so needs one; a
    // drawing file can be opened without.
    if (!drawing) {
        const std::wstring text = FileRequest(L"cv 1001 0 ", path, true);
        if (!doc || text.empty()) {
            return kGedFail;
        }
        GedLock lock(doc, L"CVGED_OPEN");
        if (!lock.ok()) {
            return kGedFail;
        }
        acDocManager->sendStringToExecute(doc, text.c_str(), true, false, true);
        return 0;
    }
    if (doc) {
        SendEscape(doc, true);
    }
    // The call below is allowed only in the application context, so the context is tested first.
    if (acDocManager->isApplicationContext()) {
        return acDocManager->appContextOpenDocument(path.c_str()) == Acad::eOk ? 0 : kGedFail;
    }
    return 0;
}

long GedManager::MoveGroupInTree(CRVNGroup& group, CRVNGroup* target) {
    if (!group.IsValid()) {
        return kGedFail;
    }
    AcApDocument* doc = group.GetDocument();
    GroupManager* mgr = GedGroupManager(doc);
    // Fails without an alert when the drawing is not the active one, unlike the actions that use
    // CheckActive.
    if (!mgr || doc != acDocManager->mdiActiveDocument()) {
        return kGedFail;
    }
    // No target means the top level, which is the root group.
    const AcDbObjectId to = target ? target->GetId() : mgr->GetRootGroupDictId();
    GedLock lock(doc, L"CVGED_MOVE");
    if (!lock.ok()) {
        return kGedFail;
    }
    AcDbObjectIdArray groups;
    // The group manager moves a list of groups, so the single one is wrapped in an array.
    groups.append(group.GetId());
    return mgr->MoveGroupDicts(groups, to) == Acad::eOk ? 0 : kGedFail;
}

long GedManager::DropGroupOnTree(CRVNGroup& group, DROPEFFECT effect, CPoint point) {
    if (!group.GetDocument()) {
        return kGedFail;
    }
    // Groups can be moved inside the tree but not copied there; the user is told so and the tree
    // stays unchanged.
    if (effect == DROPEFFECT_COPY) {
        GedAlert(IDS_NO_COPY_IN_EDITOR, 0, true);
        return kGedFail;
    }
    CGroupPage* page = GroupPage();
    // The page gets the drop point and works out the target node from it.
    return page ? page->MoveGroupNode(&group, point) : kGedFail;
}

long GedManager::MoveCopyFile(bool copy, bool folder) {
    CFilePage* page = FilePage();
    // Neither path nor target is passed: the file page has to know the dragged item and the marked
    // folder itself.
    return page ? page->MoveCopyItem(copy, folder) : kGedFail;
}
