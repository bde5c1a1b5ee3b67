// The editor reactor's command, LISP, system-variable, pick-first, save and
// block-write notifications. The deep clones are in EditorReactorClone.cpp.
#include "cvacaddb/EditorReactor.h"

#include <cwchar>
#include <unordered_set>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/CvGroup.h"
#include "cvacaddb/CvMessages.h"
#include "cvacaddb/DatabaseReactor.h"
#include "cvacaddb/DimReactorPasses.h"
#include "cvacaddb/DocumentData.h"
#include "cvacaddb/GroupManager.h"
#include "cvacaddb/KMDInputContextReactor.h"
#include "cvacaddb/SelectionSet.h"
#include "cvacaddb/SessionModes.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbEntity.h"
#include "ed/AcApDocManager.h"
#include "ed/aced.h"
#include "win/WinCrt.h"

EditorReactor* EditorReactor::_theEditorReactor = nullptr;

namespace {

// Catalogue texts of the alert before a save while the actual group is marked.
constexpr int kMsgGroupColorSave1 = 321;
constexpr int kMsgGroupColorSave2 = 322;

bool Is(const ACHAR* cmd, const ACHAR* name) {
    return cmd && std::wcscmp(cmd, name) == 0;
}

// LISP reads names without regard to case: "(C:fKelmonda)" runs the same
// function as "(C:FKELMONDA)".
bool IsLisp(const ACHAR* firstLine, const ACHAR* expression) {
    return firstLine && _wcsicmp(firstLine, expression) == 0;
}

// The per-document steps need a current document with the suite's record:
// without one (between drawings, or a drawing that is closing and has let go
// of its record) the host has nothing of the suite to keep in step.
bool HaveDocument() {
    return DoesAcadDbExist(acDocManager->curDocument());
}

// The switches of the current document's database reactor.
DocumentModes& CurrentModes() {
    return CvDocumentDataOrAbort(nullptr)->Modes();
}

// The commands that take back or replay steps: what the reactors did inside
// a step comes back with it, so they queue no passes of their own meanwhile.
bool StepsThroughUndo(const ACHAR* cmd) {
    return Is(cmd, L"U") || Is(cmd, L"UNDO") || Is(cmd, L"REDO");
}

// Commands after which no dimension-reactor passes run.
bool SkipsPasses(const ACHAR* cmd) {
    for (const ACHAR* name :
         {L"QUIT", L"NEW", L"OPEN", L"REDRAW", L"DOCINIT", L"s::startup", L"QSAVE", L"SAVEAS"})
        if (Is(cmd, name)) return true;
    return false;
}

// Erases or brings back the settings object, the dimension-reactor
// dictionary and the root group around a save without the program's data.
// Neither is the user's change: neither goes into the undo history, so an
// undo after the save finds the drawing as it was before it.
void EraseDataForSave(bool erase) {
    AcApDocument* doc = acDocManager->curDocument();
    AcDbDatabase* db = doc ? doc->database() : nullptr;
    const bool recording = db && db->undoRecording();
    if (recording) db->disableUndoRecording(true);
    EraseTheCorvaneVars(erase);
    TheAcadDb()->EraseDimReactorDict(erase);
    TheGroupMgr()->EraseRootGroup(erase);
    if (recording) db->disableUndoRecording(false);
    CurrentModes().dataErasedForSave = erase;
}

// The end of a SAVEAS, ended, cancelled or failed: what was erased so that
// the file holds none of the program's data comes back into the open
// drawing, and the database reactor listens again.
void EndSaveAs() {
    if (CurrentModes().dataErasedForSave) EraseDataForSave(false);
    CurrentModes().databaseReactorOn = true;
}

// The dimensions follow what the command changed while it is still the
// command's own undo step: left queued, they would follow at the end of the
// next command and land in its step (a DXFOUT would become a step of U).
void RunDimReactorPasses() {
    ExecuteEntDimReactors();
    ExecuteDimEntReactors();
    ExecuteContDimReactors();
    ExecuteNCDimReactors();
}

// Whether a LISP expression is being evaluated (the host's CMDACTIVE).
bool LispRunning() {
    resbuf rb{};
    return acedGetVar(L"CMDACTIVE", &rb) == RTNORM && rb.restype == RTSHORT && (rb.resval.rint & 32) != 0;
}

void SetCmdDiaOn() {
    resbuf rb{};
    if (acedGetVar(L"CMDDIA", &rb) != RTNORM) return;
    rb.restype = RTSHORT;
    rb.resval.rint = 1;
    acedSetVar(L"CMDDIA", &rb);
}

} // namespace

EditorReactor::EditorReactor() = default;

EditorModes& EditorReactor::Modes() {
    return TheSessionModes().editor;
}

// The switches live in the process's record, where the code below the frame
// sets them.
int EditorReactor::GetAuditGroupMode() const {
    return Modes().auditGroupMode;
}
void EditorReactor::SetAuditGroupMode(int mode) {
    Modes().auditGroupMode = mode;
}
void EditorReactor::SetDeepCloneGroups(bool on) {
    Modes().deepCloneGroups = on;
}
bool EditorReactor::GetDeepCloneGroups() const {
    return Modes().deepCloneGroups;
}
void EditorReactor::UseCorvaneScale(int use) {
    Modes().useCorvaneScale = use;
}
int EditorReactor::GetUseCorvaneScale() const {
    return Modes().useCorvaneScale;
}
void EditorReactor::SetDeepCloneOn(bool on) {
    Modes().deepCloneOn = on;
}
bool EditorReactor::IsDeepCloneOn() const {
    return Modes().deepCloneOn;
}
void EditorReactor::SetPickfirstOn(bool on) {
    Modes().pickfirstOn = on;
}
bool EditorReactor::IsPickfirstOn() const {
    return Modes().pickfirstOn;
}

EditorReactor::~EditorReactor() {
    // An input reactor still registered must not outlive its owner.
    delete m_kmdInputReactor;
    m_kmdInputReactor = nullptr;
    if (_theEditorReactor == this) {
        _theEditorReactor = nullptr;
        // The next instance starts with the start values, as this one did.
        Modes() = EditorModes();
    }
}

void EditorReactor::ResetForTests() {
    Modes() = EditorModes();
    if (!_theEditorReactor) return;
    acedEditor->removeReactor(_theEditorReactor);
    delete _theEditorReactor;
}

// ---------------------------------------------------------------- commands

void EditorReactor::commandWillStart(const ACHAR* cmdStr) {
    ++m_commandDepth;
    if (!cmdStr || !HaveDocument()) return;
    if (StepsThroughUndo(cmdStr)) TurnDimReactorsOn(false);
    if (Is(cmdStr, L"INSERT") || Is(cmdStr, L"PASTECLIP")) TheAcadDb(acDocManager->curDocument());
    if (Is(cmdStr, L"SAVEAS")) {
        CurrentModes().databaseReactorOn = false;
        if (!TheCorvaneVars(AcDb::kForRead)->GetSaveCvData(true)) {
            EraseDataForSave(true);
        } else if (TheCorvaneVars(AcDb::kForRead)->GetSaveAsReleaseId(true) == 1) {
            TheGroupMgr()->ConvertGroups();
        }
    }
    if (Is(cmdStr, L"EXPLODE")) TheDatabaseReactor()->BeginExplode();
    if (Is(cmdStr, L"OFFSET")) {
        TurnDimReactorsOn(false);
        m_newBeforeOffset.setLogicalLength(0);
        TheGroupMgr()->GetNewEntities(m_newBeforeOffset);
        m_offsetRunning = true;
    }
    if (Modes().useCorvaneScale && !Is(cmdStr, L"CV") && !m_kmdRunning) CurrentModes().collectAppended = true;
}

void EditorReactor::EndScaleCollecting(const ACHAR* cmdStr) {
    if (!Modes().useCorvaneScale || Is(cmdStr, L"CV") || m_kmdRunning) return;
    TheDatabaseReactor()->ApplyScaleToAppended();
    CurrentModes().collectAppended = false;
}

void EditorReactor::EndStep(const ACHAR* cmdStr) {
    if (m_commandDepth > 0 || LispRunning() || !HaveDocument()) return;
    if (StepsThroughUndo(cmdStr))
        TheDatabaseReactor()->ForgetUserStep();
    else
        TheDatabaseReactor()->EndUserStep();
}

void EditorReactor::commandEnded(const ACHAR* cmdStr) {
    if (m_commandDepth > 0) --m_commandDepth;
    EndStep(cmdStr);
    if (!cmdStr || !HaveDocument()) return;
    if (Is(cmdStr, L"SAVEAS")) EndSaveAs();
    if (!SkipsPasses(cmdStr)) {
        RunDimReactorPasses();
        DocumentModes& modes = CurrentModes();
        if (modes.limitsChanged || Is(cmdStr, L"LIMITS")) {
            TheCorvaneVars(AcDb::kForWrite)->UpdateDINFormat();
            TheCorvaneVars(AcDb::kForRead)->DisplayScaleAndFormat(true);
            modes.limitsChanged = 0;
        }
    }
    if (Is(cmdStr, L"UCS")) {
        const AcGePoint3d origin = acDocManager->curDocument()->database()->ucsorg();
        SelectionSet selection;
        selection.SetEntityFilter(L"LINE,POLYLINE,ARC,CIRCLE,ELLIPSE,SPLINE,TEXT,MTEXT");
        selection.SelectByPoint(origin, 0);
        const AcDbObjectId closest = selection.GetClosestEntity(origin, nullptr);
        double scale = 0.0;
        AcDbEntity* ent = nullptr;
        if (!closest.isNull() && acdbOpenObject(ent, closest, AcDb::kForRead) == Acad::eOk) {
            if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(ent)) scale = proto->GetEntityScale(ent);
            ent->close();
        }
        TheCorvaneVars(AcDb::kForWrite)->SetCoordScale(scale, true);
    }
    if (StepsThroughUndo(cmdStr)) {
        TurnDimReactorsOn(true);
        TheGroupMgr()->SetGroupChanged(AcDbObjectId(), GroupManager::kTreeChanged);
    }
    if (Is(cmdStr, L"STYLE") || Is(cmdStr, L"DDSTYLE")) TheCorvaneVars(AcDb::kForWrite)->UpdateTextVars(true);
    if (Is(cmdStr, L"COPY")) TheGroupMgr()->SetEditorGroupDictId(AcDbObjectId());
    if (Is(cmdStr, L"OFFSET")) EndOffset();
    if (Is(cmdStr, L"EXPLODE")) TheDatabaseReactor()->EndExplode();
    EndScaleCollecting(cmdStr);
    if (Is(cmdStr, L"AMAUTODIM")) SetCmdDiaOn();
}

void EditorReactor::EndOffset() {
    if (!m_offsetRunning) return;
    m_offsetRunning = false;
    TurnDimReactorsOn(true);
    // Only what joined the new entities since the start: an entity listed
    // before (the last request's dimension, say) is none of this OFFSET's.
    std::unordered_set<AcDbObjectId> before(m_newBeforeOffset.begin(), m_newBeforeOffset.end());
    m_newBeforeOffset = AcDbObjectIdArray(0, 8);
    AcDbObjectIdArray listed;
    TheGroupMgr()->GetNewEntities(listed);
    for (const AcDbObjectId& id : listed) {
        if (before.count(id)) continue;
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, id, AcDb::kForWrite) != Acad::eOk) continue;
        if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(ent)) proto->RemoveAllPersistentReactors(ent);
        ent->close();
    }
}

void EditorReactor::EndCommand(const ACHAR* cmdStr) {
    if (m_commandDepth > 0) --m_commandDepth;
    EndStep(cmdStr);
    if (!cmdStr || !HaveDocument()) return;
    if (Is(cmdStr, L"SAVEAS")) EndSaveAs();
    // A command that failed or was cancelled after a change (a corner that
    // turned its curves into the UCS and back) has its dimensions follow too.
    if (!SkipsPasses(cmdStr)) RunDimReactorPasses();
    // A cancelled or failed OFFSET, U, UNDO or REDO turned the links off at
    // its start: they come back on, or no dimension would follow again.
    if (Is(cmdStr, L"OFFSET")) EndOffset();
    if (Is(cmdStr, L"EXPLODE")) TheDatabaseReactor()->EndExplode();
    if (StepsThroughUndo(cmdStr)) TurnDimReactorsOn(true);
    EndScaleCollecting(cmdStr);
    if (Is(cmdStr, L"AMAUTODIM")) SetCmdDiaOn();
}

void EditorReactor::commandCancelled(const ACHAR* cmdStr) {
    EndCommand(cmdStr);
}

void EditorReactor::commandFailed(const ACHAR* cmdStr) {
    EndCommand(cmdStr);
}

// ---------------------------------------------------------------- LISP

void EditorReactor::lispWillStart(const ACHAR* firstLine) {
    m_lispActive = true;
    if (!IsLisp(firstLine, kKmdPlace) && !IsLisp(firstLine, kKmdEdit)) return;
    m_kmdRunning = true;
    if (IsLisp(firstLine, kKmdEdit) && HaveDocument()) TheDatabaseReactor()->BeginPartEdit();
    // A second start before the end would leave the first input reactor
    // registered and lost: it goes first.
    delete m_kmdInputReactor;
    m_kmdInputReactor = new KMDInputContextReactor;
}

void EditorReactor::EndKmdCommand(bool makeGroup) {
    m_lispActive = false;
    if (!m_kmdRunning) return;
    m_kmdRunning = false;
    delete m_kmdInputReactor;
    m_kmdInputReactor = nullptr;
    if (!HaveDocument()) return;
    // The user's group that held the edited part's block reference.
    const AcDbObjectId home = TheDatabaseReactor()->EndPartEdit();
    if (!makeGroup) return;
    const bool convert = TheCorvaneVars(AcDb::kForRead)->GetKMD2GroupMode(true) != 0;
    GroupManager* groups = TheGroupMgr();
    // The dimension links kept for the edited part's block reference go to
    // the part that replaced it.
    if (const AcDbObjectId edited = TheDatabaseReactor()->EditedPartReference(); !edited.isNull())
        groups->HandOverPartLinks(edited, groups->GetLastNewEntity());
    const AcDbObjectId group = home.isNull() ? AcDbObjectId() : groups->GetGroupOfRecord(home);
    const AcDbObjectId actual = groups->GetActualGroupDictId();
    if (group.isNull() || group == actual) {
        groups->CreateKMDGroup(convert);
        return;
    }
    // The part that replaces it takes its place there, as a group made
    // while that group is the actual one, or as its block reference.
    const AcDbObjectId part = groups->GetLastNewEntity();
    groups->SetNewActualGroup(group, false);
    groups->CreateKMDGroup(convert);
    groups->SetNewActualGroup(actual, false);
    if (convert || part.isNull() || part != groups->GetLastNewEntity()) return;
    CvGroup* record = nullptr;
    if (acdbOpenObject(record, home, AcDb::kForWrite) != Acad::eOk) return;
    const bool added = record->AddMember(part) == Acad::eOk;
    record->close();
    if (added) groups->RemoveFromNewEntities(part);
}

void EditorReactor::lispEnded() {
    EndKmdCommand(true);
    EndStep(nullptr);
}

void EditorReactor::lispCancelled() {
    EndKmdCommand(false);
    EndStep(nullptr);
}

// ---------------------------------------------------------------- variables, pick-first

void EditorReactor::sysVarChanged(const ACHAR* varName, bool success) {
    if (!success || !Is(varName, L"TEXTSTYLE") || !HaveDocument()) return;
    TheCorvaneVars(AcDb::kForWrite)->UpdateTextVars(true);
}

void EditorReactor::pickfirstModified() {
    if (!Modes().pickfirstOn || !HaveDocument()) return;
    if (TheCorvaneVars(AcDb::kForRead)->GetGroupMode(true) == 0 && TheGroupMgr()->RootGroupIsActual()) return;
    Modes().pickfirstOn = false;
    {
        SelectionSet selection;
        selection.UpdatePickfirstSet();
    }
    Modes().pickfirstOn = true;
}

// ---------------------------------------------------------------- saving, block writes

void EditorReactor::beginSave(AcDbDatabase* db, const ACHAR*) {
    AcApDocument* doc = acDocManager->curDocument();
    if (!doc || !db || doc->database() != db) return;
    // A save without the program's data erases the settings object and the
    // group tree for its duration: they are absent, not to be asked for or
    // handed new entities (which wait for the next time).
    const AcDbObjectId vars = TheCorvaneVarsId(doc);
    const bool withoutVars = !vars.isNull() && vars.isErased();
    const AcDbObjectId root = TheGroupMgr()->GetRootGroupDictId();
    const bool withoutGroups = !root.isNull() && root.isErased();
    if (!withoutGroups) TheGroupMgr()->AddNewEntitiesToActualGroup(true);
    AcadDb* adb = TheAcadDb();
    adb->EraseDummyLine();
    adb->CleanBoundaryList();
    if (withoutVars) return;
    if (TheCorvaneVars(AcDb::kForRead)->GetGroupColor(true) == 2 && !withoutGroups &&
        !TheGroupMgr()->RootGroupIsActual()) {
        wchar_t text[1024];
        std::swprintf(text, sizeof text / sizeof text[0], L"%s\n%s",
                      CvMessageText(kMsgGroupColorSave1).c_str(), CvMessageText(kMsgGroupColorSave2).c_str());
        acedAlert(text);
        TheCorvaneVars(AcDb::kForWrite)->SetGroupColor(1, true);
        adb->SetEntityColor(1);
    }
    CloseTheCorvaneVars(doc);
}

void EditorReactor::dxfInComplete(AcDbDatabase*) {}

void EditorReactor::wblockNotice(AcDbDatabase*) {
    if (HaveDocument()) TurnDimReactorsOn(false);
}

void EditorReactor::abortWblock(AcDbDatabase*) {
    if (HaveDocument()) TurnDimReactorsOn(true);
}

void EditorReactor::endWblock(AcDbDatabase*) {
    if (HaveDocument()) TurnDimReactorsOn(true);
}
