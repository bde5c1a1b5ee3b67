// A fresh stand-in machine with the default installation, one new drawing and
// cvacaddb24 and drafter24 loaded through the host, as cvhost loads them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "db/AcDbBlockReference.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbEntity.h"
#include "ed/AcApDocManager.h"
#include "ed/AcEditorReactor.h"
#include "ed/EdSession.h"
#include "ed/InputSource.h"
#include "testsupport/TempRoot.h"

class CommandDispatcher;

class EngineTest : public cvtest::RootTest {
protected:
    void SetUp() override;
    void TearDown() override;

    bool LoadModules();
    const std::wstring& Transcript() const { return ed::session().transcript(); }
    // How often `text` occurs in the transcript.
    int Count(const std::wstring& text) const;
    CommandDispatcher* Dispatcher() const;
    AcDbDatabase* Db() const { return acDocManager->curDocument()->database(); }
    // Queues the answers: "^C" a cancel, "~p" a drag sample at p (with
    // `samples`; else it is typed as it stands), anything else typed.
    void QueueAnswers(const std::vector<std::wstring>& answers, bool samples = true);
    // Runs a command with the given answers ("^C" cancels, the rest typed).
    void Run(const std::wstring& command, std::initializer_list<std::wstring> answers = {});

    // Appends the entity to model space (expecting success); its id.
    static AcDbObjectId Append(AcDbEntity* ent, bool registerIt = false);
    // Whether the entity is erased; false when it cannot be opened.
    static bool IsErased(AcDbObjectId id);
    // Whether the entity is highlighted; false when it cannot be opened.
    static bool Highlighted(AcDbObjectId id);
    // Sets a system variable of type short (expecting success).
    static void SetShort(const wchar_t* name, int value);
    // Calls `visit` with every entity of model space, each open for read;
    // the status of opening model space (nothing is visited unless eOk).
    static Acad::ErrorStatus ForEachModelEntity(const std::function<void(AcDbEntity*)>& visit);
    // Calls `entity` with every entity of the reference's block and
    // `attribute` with each of its attributes, all open for read (either may
    // be empty); the block's name.
    static std::wstring VisitReference(AcDbBlockReference* ref,
                                       const std::function<void(AcDbEntity*)>& entity,
                                       const std::function<void(AcDbAttribute*)>& attribute);
    static void ExpectPoint(const AcGePoint3d& got, const AcGePoint3d& want, const std::string& what,
                            double tol = 1e-9);

    AcApDocument* m_doc = nullptr;
    ed::QueueInput m_input;
    bool m_loadOnSetUp = true;
};

// Records the commands that start, as the editor reports them.
class CommandLog : public AcEditorReactor {
public:
    CommandLog();
    ~CommandLog() override;
    void commandWillStart(const ACHAR* cmdStr) override { m_started.emplace_back(cmdStr); }
    std::vector<std::wstring> m_started;
};
