/*
 * Brings the process to a known state before each test and takes it down again in an order that
 * keeps documents, modules and scripted input valid while they are in use. The helpers change
 * groups through the GroupManager and read the palette through its tree control, so a test can
 * compare the two sides. Trees are addressed by paths of sibling indexes and compared as lines of
 * text.
 */
#include "GedFixture.h"

#include "cvacaddb/CvAccessors.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcRxAbortException.h"
#include "ed/AcRxApp.h"
#include "ed/DocState.h"
#include "install/CorvaneInstall.h"
#include "ui/DialogDriver.h"

void GedTest::SetUp() {
    RootTest::SetUp();
    // The default installation, made once in the process and copied.
    ASSERT_TRUE(cvtest::CopyPreparedRoot("installation", [] {
        return cvinstall::EnsureDefaultInstallation().outcome != cvinstall::InstallOutcome::Failed;
    }));
    acrxSetAbortTrap(true);
    acDocManager->closeAll();
    ed::session().clearTranscript();
    // The session is given the address of a member of this fixture, so TearDown has to pop it
    // before the fixture is destroyed.
    ed::session().pushInput(&m_input);
    ASSERT_TRUE(acrxDynamicLinker->loadModule(L"cvacaddb24", false)) << acrxDynamicLinker->lastError();
    ASSERT_TRUE(acrxDynamicLinker->loadModule(L"CRVNcvged18", false)) << acrxDynamicLinker->lastError();
    m_doc = acDocManager->newDocument();
    ASSERT_NE(m_doc, nullptr);
    ASSERT_NE(Page(), nullptr);
    // Throws away whatever start-up queued, so that a test's first TakeSent returns only text sent
    // by its own steps.
    TakeSent();
}

void GedTest::TearDown() {
    ed::session().popInput(&m_input);
    // Documents close while the modules are still loaded, and the group manager is reset only
    // after the modules are gone.
    acDocManager->closeAll();
    acrxDynamicLinker->unloadAll();
    GroupManager::ResetForTests();
    RootTest::TearDown();
}

AcDbObjectId GedTest::Line(double y) {
    AcDbDatabase* db = acDocManager->curDocument()->database();
    AcDbBlockTableRecord* ms = nullptr;
    EXPECT_EQ(acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForWrite), Acad::eOk);
    AcDbObjectId id;
    // EXPECT_EQ does not leave the function, so a failed open has to be caught here; the caller
    // then gets a null id.
    if (!ms) {
        return id;
    }
    auto* line = new AcDbLine(AcGePoint3d(0, y, 0), AcGePoint3d(10, y, 0));
    EXPECT_EQ(ms->appendAcDbEntity(id, line), Acad::eOk);
    // The database owns the line once it is appended, so it is closed and not deleted.
    line->close();
    ms->close();
    return id;
}

AcDbObjectId GedTest::Group(const wchar_t* name, AcDbObjectId parent, bool empty) {
    AcApDocument* doc = acDocManager->curDocument();
    GroupManager* gm = Gm(doc);
    gm->AddNewEntitiesToActualGroup(false);
    const AcDbObjectId actual = gm->GetActualGroupDictId();
    // With a null parent nothing is switched, and the new group goes under whichever group is
    // actual at the call.
    if (!parent.isNull()) {
        gm->SetNewActualGroup(parent, false);
    }
    EXPECT_EQ(gm->CreateNewGroup(name, nullptr, false), Acad::eOk);
    // Creating a group makes it the actual one, which is how its id is found; the earlier actual
    // group is put back at the end.
    const AcDbObjectId made = gm->GetActualGroupDictId();
    if (!empty) {
        AcDbObjectIdArray ids;
        ids.append(Line());
        gm->ClearNewEntities();
        EXPECT_EQ(gm->AssignEntitiesToGroup(ids, made), Acad::eOk);
    }
    gm->SetNewActualGroup(actual, false);
    return made;
}

std::wstring GedTest::TakeSent(AcApDocument* doc) {
    ed::DocState& state = ed::docState(doc ? doc : m_doc);
    std::wstring sent = state.pendingInput;
    state.pendingInput.clear();
    state.pendingEcho.clear();
    state.queued.clear();
    return sent;
}

std::vector<std::wstring> GedTest::TreeLines(HTREEITEM parent, int depth) {
    std::vector<std::wstring> out;
    TTreeCtrl& tree = Page()->Tree();
    for (HTREEITEM h = parent ? tree.GetChildItem(parent) : tree.GetRootItem(); h;
         h = tree.GetNextSiblingItem(h)) {
        int image = 0;
        int sel = 0;
        tree.GetItemImage(h, image, sel);
        const bool open = (tree.GetItemState(h, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
        std::wstring line(static_cast<std::size_t>(depth) * 2, L' ');
        line += tree.GetItemText(h).GetString();
        line += L" img " + std::to_wstring(image);
        if (tree.GetItemState(h, TVIS_BOLD) & TVIS_BOLD) {
            line += L" bold";
        }
        if (tree.GetItemTextColor(h) == RGB(255, 0, 0)) {
            line += L" red";
        }
        if (!open && tree.ItemHasChildren(h)) {
            line += L" +";
        }
        out.push_back(line);
        if (open) {
            for (const std::wstring& l : TreeLines(h, depth + 1)) {
                out.push_back(l);
            }
        }
    }
    return out;
}

// Each number counts siblings on its level. For 0/2 the loop takes the first top-level item, goes
// to its first child and steps on two siblings. Running out of siblings gives null.
HTREEITEM GedTest::Item(const std::wstring& path) {
    TTreeCtrl& tree = Page()->Tree();
    HTREEITEM item = nullptr;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find(L'/', start);
        // On the last number slash is npos, and substr cuts the overlong count at the end of the
        // path. An empty part, as after a final slash, makes std::stoi throw.
        const int index = std::stoi(path.substr(start, slash - start));
        item = item ? tree.GetChildItem(item) : tree.GetRootItem();
        for (int i = 0; item && i < index; ++i) {
            item = tree.GetNextSiblingItem(item);
        }
        if (!item || slash == std::wstring::npos) {
            break;
        }
        start = slash + 1;
    }
    return item;
}

void GedTest::Expand(const std::wstring& path) {
    std::wstring error;
    EXPECT_TRUE(ui::Perform(Page()->m_hWnd, L"expand 200 " + path, &error)) << error;
}

void GedTest::Collapse(const std::wstring& path) {
    std::wstring error;
    EXPECT_TRUE(ui::Perform(Page()->m_hWnd, L"collapse 200 " + path, &error)) << error;
}
