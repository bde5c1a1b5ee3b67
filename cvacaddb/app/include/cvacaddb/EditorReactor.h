// EditorReactor: the one process-wide editor reactor of the suite. It ties
// the host's command, LISP, save, block-write and deep-clone events to the
// suite's per-drawing data: after ordinary commands it runs the deferred
// dimension-reactor passes and keeps sheet format, text variables and
// coordinate scale in step; it gives entities that host commands make the
// drawing scale when that option is on; it copies groups, dimension reactors
// and the settings object along when entities are copied, inserted or
// written out; it prepares or strips the suite's data before SAVEAS; it
// watches the variant-parts commands; and it widens the pick-first set to
// whole groups.
#pragma once

#include "db/AcArray.h"
#include "db/AcDb.h"
#include "db/AcDbObjectId.h"
#include "ed/AcEditorReactor.h"

class AcDbDatabase;
struct EditorModes;
class AcDbIdMapping;
class KMDInputContextReactor;

class EditorReactor : public AcEditorReactor {
public:
    // The expressions the host reports when the variant-parts commands start.
    static constexpr const ACHAR* kKmdPlace = L"(C:FKELMONDA)";
    static constexpr const ACHAR* kKmdEdit = L"(C:FKELMONDAEDIT)";

    // The instance, made when there is none. The process's switches go back
    // to their start values when the instance is deleted.
    static EditorReactor* _theEditorReactor;
    static EditorReactor* TheEditorReactor() {
        if (!_theEditorReactor) _theEditorReactor = new EditorReactor;
        return _theEditorReactor;
    }

    EditorReactor();
    ~EditorReactor() override;
    EditorReactor(const EditorReactor&) = delete;
    EditorReactor& operator=(const EditorReactor&) = delete;

    // --- host notifications ---
    void beginSave(AcDbDatabase* db, const ACHAR* intendedName) override;
    void dxfInComplete(AcDbDatabase* db) override;
    void wblockNotice(AcDbDatabase* db) override;
    void abortWblock(AcDbDatabase* to) override;
    void endWblock(AcDbDatabase* to) override;
    void beginDeepCloneXlation(AcDbIdMapping& idMap, Acad::ErrorStatus* status) override;
    void endDeepClone(AcDbIdMapping& idMap) override;
    void commandWillStart(const ACHAR* cmdStr) override;
    void commandEnded(const ACHAR* cmdStr) override;
    void commandCancelled(const ACHAR* cmdStr) override;
    void commandFailed(const ACHAR* cmdStr) override;
    void lispWillStart(const ACHAR* firstLine) override;
    void lispEnded() override;
    void lispCancelled() override;
    void sysVarChanged(const ACHAR* varName, bool success) override;
    void pickfirstModified() override;

    // --- accessors ---
    // The switches are the process's record (SessionModes), which the code
    // below the reactor sets; the reactor reads them there.
    int GetAuditGroupMode() const;
    void SetAuditGroupMode(int mode);
    bool GetLispActive() const { return m_lispActive; }
    void SetDeepCloneGroups(bool on);
    bool GetDeepCloneGroups() const;
    void UseCorvaneScale(int use);
    int GetUseCorvaneScale() const;
    void SetDeepCloneOn(bool on);
    bool IsDeepCloneOn() const;
    void SetPickfirstOn(bool on);
    bool IsPickfirstOn() const;
    bool IsKmdCommandRunning() const { return m_kmdRunning; }
    // The variant-parts input reactor while such a command runs, else null.
    KMDInputContextReactor* GetKmdInputReactor() const { return m_kmdInputReactor; }
    const AcDbObjectIdArray& GetClonedChainReactors() const { return m_clonedChainReactors; }
    const AcDbObjectIdArray& GetClonedGroups() const { return m_clonedGroups; }

    // Whether groups are copied along in a deep clone of that context.
    bool ShouldCloneGroups(AcDb::DeepCloneType context) const;
    // The display name of a group held under key: what follows "$CV$" and
    // its four counter letters, else the whole key.
    static const ACHAR* GroupDisplayName(const ACHAR* key);

    // --- conversions ---
    // The count of repeated conversions (the engine's CV "last" raises it)
    // and the state of the conversion at the next save: DoConvert moves it
    // from 1 (asked) to 2 (converted).
    void IncreaseConvertCounter() { ++m_convertCounter; }
    int GetConvertCounter() const { return m_convertCounter; }
    void DoConvert() {
        if (m_convertState == 1) m_convertState = 2;
    }
    int GetConvertState() const { return m_convertState; }
    void SetConvertState(int state) { m_convertState = state; }

    // Test hook: the instance leaves the editor and is deleted.
    static void ResetForTests();

private:
    static EditorModes& Modes();

    // The part of commandEnded, commandCancelled and commandFailed that
    // switches collecting for the drawing scale off.
    void EndScaleCollecting(const ACHAR* cmdStr);
    void EndCommand(const ACHAR* cmdStr);
    void EndKmdCommand(bool makeGroup);
    // At the end of the outermost command or LISP expression: the origin
    // markers its steps erased alone come back (U, UNDO and REDO give back
    // what was, and so only forget them).
    void EndStep(const ACHAR* cmdStr);
    // The end of an OFFSET, however it ends: the copies it made leave the
    // dimension links they took from their source.
    void EndOffset();
    void CloneDimReactors(AcDbIdMapping& idMap, AcDb::DeepCloneType context, const AcDbObjectIdArray& ids);
    void CloneGroups(AcDbIdMapping& idMap, AcDb::DeepCloneType context, const AcDbObjectIdArray& ids);
    void WblockCloneSettings(AcDbIdMapping& idMap);

    int m_convertCounter = 0;
    int m_convertState = 0;
    bool m_kmdRunning = false;
    bool m_lispActive = false;
    // Commands started and not yet ended (nested ones included).
    int m_commandDepth = 0;
    AcDbObjectIdArray m_clonedChainReactors = AcDbObjectIdArray(0, 8);
    AcDbObjectIdArray m_clonedGroups = AcDbObjectIdArray(0, 8);
    // The new entities listed when the running OFFSET started: what it made
    // is what joins the list after them.
    AcDbObjectIdArray m_newBeforeOffset = AcDbObjectIdArray(0, 8);
    bool m_offsetRunning = false;
    KMDInputContextReactor* m_kmdInputReactor = nullptr;
};
