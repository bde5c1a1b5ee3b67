/*
 * Tests the callback manager without a host: which expressions and functions it sends to the PDM,
 * and what it makes of the answers. The manager is one shared object that remembers the callback
 * and the PDM's version, so a test that needs another version resets it first. The answers come
 * from the fake callback's macros and functions, and its log, read with Calls as EVAL or FUNC,
 * shows what was asked and in which order.
 */
#include <stdexcept>

#include "CaiTestFixture.h"

namespace {

using caitest::CaiTest;
using Strings = std::vector<std::wstring>;

class CallbackManager : public CaiTest {};

// Without a callback, texts come back empty, the version is 0 and a function call gives -1, so
// callers need no check of their own.
TEST_F(CallbackManager, WithoutCallbackEverythingIsEmpty) {
    CCAICallbackManager& pdm = CCAICallbackManager::Instance();
    EXPECT_EQ(pdm.SetCallback(nullptr), E_FAIL);
    EXPECT_EQ(pdm.Evaluate(L"$_CMPXVER"), L"");
    EXPECT_EQ(pdm.GetText(L"CRVN001"), L"");
    EXPECT_EQ(pdm.CallFunction(L"___Shell", L"x"), -1);
    EXPECT_EQ(pdm.GetPdmVersion(), 0);
    // An object that is no callback is not taken.
    caitest::FakeState* other = new caitest::FakeState;
    EXPECT_EQ(pdm.SetCallback(other), E_FAIL);
    EXPECT_FALSE(pdm.HasCallback());
    other->Release();
    // Taken once, released with ReleaseCallback.
    EXPECT_EQ(pdm.SetCallback(m_callback), S_OK);
    // One reference belongs to the test and one to the manager, which keeps it until
    // ReleaseCallback.
    EXPECT_EQ(m_callback->Refs(), 2u);
    // An empty function name gives -1 even though a callback is held.
    EXPECT_EQ(pdm.CallFunction(L"", L"x"), -1);
    pdm.ReleaseCallback();
    EXPECT_EQ(m_callback->Refs(), 1u);
}

// Version 500 or less selects the old forms, 501 the new ones; the
// expressions without a switch are the same in both.
TEST_F(CallbackManager, ExpressionsByVersion) {
    struct Row {
        const wchar_t* version;
        const wchar_t* appl;   // prefix of the application's items
        const wchar_t* search; // the search path expression
    };
    const Row rows[] = {
        {L"500", L"#(DTYAppl $(CAIAppl) ", L"#(DTYAppl $(CAIAppl) SearchPath)"},
        {L"501", L"#(Appl:", L"#(Appl:SearchPath)"},
    };
    for (const Row& r : rows) {
        // The version is kept once read, so without this reset the second row would still use the
        // forms of version 500.
        CCAICallbackManager::ResetForTests();
        m_callback->log.clear();
        m_callback->macros[L"$_CMPXVER"] = r.version;
        // One list entry is needed: with an empty list there is no position, and
        // NextArxApplication would throw.
        m_callback->macros[std::wstring(r.appl) + L"ARXApplications)"] = L"one";
        CCAICallbackManager& pdm = Pdm();
        pdm.ApplicationName();
        pdm.TemplateName();
        pdm.TemplatePath();
        pdm.TitleTemplatePath();
        CCAICallbackManager::Position at = pdm.ArxApplications();
        pdm.NextArxApplication(at);
        pdm.StartCommand();
        pdm.ContainerKey();
        pdm.LocalDrawingFlag();
        pdm.TitleIniFile();
        pdm.BomIniFile();
        pdm.WorkspacePath();
        pdm.FileType();
        pdm.HostProfile();
        const std::wstring a = r.appl;
        const std::wstring start =
            std::wstring(r.version) == L"500"
                ? L"Shellexecute(open '#(DTYAppl $(CAIAppl) ExeFileName)' '#(DTYAppl $(CAIAppl) "
                  L"OpenArgument)' "
                  L"'$(WSPATH:|-)' )"
                : L"Shellexecute(open '#(Appl:ExeFileName)' '#(Appl:OpenArgument)' '$(WSPATH:|-)' )";
        // The version is asked once, before the first expression that depends on it. The two ini
        // files are looked up through Appl:SearchPath in both versions, while the search for ARX
        // files follows the switch.
        EXPECT_EQ(m_callback->Calls(L"EVAL"),
                  (Strings{L"$_CMPXVER", a + L"CorvaneAppName)", a + L"Template0)", a + L"TemplatePath)",
                           a + L"TitleTemplatePath)", a + L"ARXApplications)",
                           L"#(FindFile \"one\" \"" + std::wstring(r.search) + L"\" :/)", start,
                           L"#(DTY:CONTAINERKEY)", L"#(DTY:CreateLocalDrawing)",
                           L"#(FindFile \"amdtitle.ini\" \"#(Appl:SearchPath)\")",
                           L"#(FindFile \"AIMDBom.ini\" \"#(Appl:SearchPath)\")", L"$(WSPATH:/+)",
                           L"#(FILE_TYPE)", L"#(Appl:Profile)"}))
            << r.version;
    }
}

TEST_F(CallbackManager, UnreadableVersionIsAskedAgain) {
    m_callback->macros[L"$_CMPXVER"] = L"unbekannt";
    CCAICallbackManager& pdm = Pdm();
    // An unreadable answer counts as 0 and is not kept, so the next call asks again.
    EXPECT_EQ(pdm.GetPdmVersion(), 0);
    m_callback->macros[L"$_CMPXVER"] = L"610";
    EXPECT_EQ(pdm.GetPdmVersion(), 610);
    m_callback->macros[L"$_CMPXVER"] = L"400";
    EXPECT_EQ(pdm.GetPdmVersion(), 610);
    // Two questions for three calls: "unbekannt" and "610" were read, "400" never was, because 610
    // had been kept.
    EXPECT_EQ(m_callback->Calls(L"EVAL").size(), 2u);
}

TEST_F(CallbackManager, ArxListSplitting) {
    struct Row {
        const wchar_t* text;
        Strings names;
    };
    // Each comma ends a name, even an empty one, and what follows the last comma counts only if it
    // has characters. So "a.arx,b.arx," gives two names and "," one empty name, while two blanks
    // are a rest that trims to an empty name.
    const Row rows[] = {
        {L"", {}},
        {L"a.arx", {L"a.arx"}},
        {L" a.arx , b.arx", {L"a.arx", L"b.arx"}},
        {L"a.arx,b.arx,", {L"a.arx", L"b.arx"}},
        {L"a.arx,,b.arx", {L"a.arx", L"", L"b.arx"}},
        {L"  ", {L""}},
        {L",", {L""}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CCAICallbackManager::SplitArxList(r.text), r.names) << r.text;

    m_callback->macros[L"#(Appl:ARXApplications)"] = L"a, b";
    m_callback->macros[L"#(FindFile \"a\" \"#(Appl:SearchPath)\" :/)"] = L"C:\\pdm\\a.arx";
    CCAICallbackManager& pdm = Pdm();
    CCAICallbackManager::Position at = pdm.ArxApplications();
    // Each call returns the entry at the position and moves on; after the last entry the position
    // becomes kNoPosition, and using it again throws.
    EXPECT_EQ(pdm.NextArxApplication(at), L"C:\\pdm\\a.arx");
    EXPECT_EQ(pdm.NextArxApplication(at), L""); // b is not found on the search path
    EXPECT_EQ(at, CCAICallbackManager::kNoPosition);
    EXPECT_THROW(pdm.NextArxApplication(at), std::invalid_argument);
    m_callback->macros[L"#(Appl:ARXApplications)"] = L"";
    EXPECT_EQ(pdm.ArxApplications(), CCAICallbackManager::kNoPosition);
}

TEST_F(CallbackManager, UpdateRecordBufferStopsAtAFailingFileExtension) {
    const std::wstring type = L"___RecordBuffer set __CURRENT__ FILE_TYPE=A";
    const std::wstring ext = L"___RecordBuffer set __CURRENT__ FILE_EXT=dwg";
    const std::wstring update = L"___RecordBuffer update __CURRENT__";
    CCAICallbackManager& pdm = Pdm();
    m_callback->functions[L"___RecordBuffer"] = 0;
    EXPECT_EQ(pdm.UpdateRecordBuffer(), 0);
    EXPECT_EQ(m_callback->Calls(L"FUNC"), (Strings{type, ext, update}));

    m_callback->log.clear();
    // This result now applies to all ___RecordBuffer calls. The failing FILE_TYPE does not stop
    // the sequence, the failing FILE_EXT does: its 3 is returned and no update is sent.
    m_callback->functions[L"___RecordBuffer"] = 3;
    EXPECT_EQ(pdm.UpdateRecordBuffer(), 3);
    EXPECT_EQ(m_callback->Calls(L"FUNC"), (Strings{type, ext}));

    EXPECT_EQ(pdm.SetEnvironment(L"RETACADProfile", L"CV"), 0);
    EXPECT_EQ(m_callback->Calls(L"FUNC").back(), L"___Environment RETACADProfile=CV");
}

} // namespace
