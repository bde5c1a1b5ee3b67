/*
 * Checks the PDM double from inside and from outside. The plain fixture parses kConfig and builds
 * a pdm::Pdm in this process, then compares return values and the lines of pdm.log. The fixture
 * for work across processes starts the real pdmdouble on the same configuration text and plays the
 * host: an application object in the running object table hands out a link object, the double
 * gives that link its callback, and the link calls back while the double waits. Both sides work on
 * one root, so log lines written by the child can be read here. The host must be registered before
 * the hand-over is asked for.
 */
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cmpdde/Dde.h"
#include "com/ComRuntime.h"
#include "com/DispatchTable.h"
#include "com/ObjIdl.h"
#include "pdm/CaiInterfaces.h"
#include "pdm/PdmDouble.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/RegText.h"
#include "testsupport/TempRoot.h"
#include "win/PeerService.h"
#include "win/TextCodec.h"
#include "win/WinFile.h"
#include "win/WinPath.h"
#include "win/WinProcess.h"

// RunScript gives this to posix_spawn unchanged. It passes no --root, so the child can learn of
// the test's root only from what it inherits from this process.
extern char** environ;

namespace {

using Lines = std::vector<std::string>;

// A file that cannot be opened gives an empty list, the same as an empty file. The delayed shell
// test relies on that: before the first entry its log equals Lines{} whether or not the file
// exists yet.
Lines ReadLines(const std::filesystem::path& file) {
    Lines lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The stream is a temporary, so the file is flushed and closed at the end of the statement. A
// child started on the next line therefore reads the whole text. An existing file is replaced.
void WriteText(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file) << text;
}

// A configuration with two records, a search path and the host's application.
const char kConfig[] = "# the PDM of the tests\n"
                       "version 600\n"
                       "application Corvane 2024\n"
                       "macro #(Appl:SearchPath) = C:\\pdm\\none;C:\\pdm\\arx\n"
                       "macro #(Appl:ExeFileName) = cvhost\n"
                       "macro $(WSPATH:|-) = C:\\ws\n"
                       "text CRVN001 = Hinweis\n"
                       "function AssMgr2NewObject = 7\n"
                       "record part1\n"
                       "field FILE_NAME = C:\\docs\\Part1.dwg\n"
                       "field FILE_TYPE = A\n"
                       "field CONTAINERKEY = K-100\n"
                       "record tvx\n"
                       "field FILE_NAME = C:\\docs\\old.tvx\n"
                       "field FILE_TYPE = TVX\n";

// Time for the double under test, in milliseconds. It moves only when a test assigns it, so a
// delay of seconds is tested without waiting.
std::int64_t g_now = 0;
std::int64_t TestClock() {
    return g_now;
}

class PdmDouble : public cvtest::RootTest {
protected:
    // A test may still change m_config before it builds its Pdm, as the delayed shell test does
    // with shellDelayMs. A failed parse stops here, so no test body runs on a half-made
    // configuration.
    void SetUp() override {
        RootTest::SetUp();
        m_log = win::Root() / "pdm" / "pdm.log";
        m_config = pdm::DefaultConfig();
        std::string error;
        ASSERT_TRUE(pdm::ReadConfig(kConfig, m_config, error)) << error;
    }
    // Reads the file anew at each call. pdmdouble logs to the same pdm/pdm.log below the root, so
    // this serves for a double in this process and for a child alike.
    Lines Log() const { return ReadLines(m_log); }

    std::filesystem::path m_log;
    pdm::Config m_config;
};

TEST_F(PdmDouble, ConfigurationFile) {
    EXPECT_EQ(m_config.version, 600);
    EXPECT_EQ(m_config.application, L"Corvane 2024");
    EXPECT_EQ(m_config.texts[L"CRVN001"], L"Hinweis");
    EXPECT_EQ(m_config.texts[L"CRVN111"], L"Abbrechen") << "built-in texts stay";
    EXPECT_EQ(m_config.functions[L"AssMgr2NewObject"], 7);
    ASSERT_EQ(m_config.records.size(), 2u);
    // The two literals join to "containerkey", while kConfig writes CONTAINERKEY: field names are
    // found without regard to case.
    EXPECT_EQ(*m_config.records[0].Field(L"container"
                                         L"key"),
              L"K-100");

    struct Case {
        std::string text;
        const char* error;
    };
    const Case bad[] = {
        {"version 600\n" + std::string(pdm::kMaxConfigLine + 1, 'x') + "\n",
         "line 2: longer than 1048576 bytes"},
        {"version six\n", "line 1: version needs a number"},
        {"\n# x\nfield A = 1\n", "line 3: field before any record"},
        {"record a\nrecord a\n", "line 2: record a twice"},
        {"macro #(X)=1\n", "line 1: macro needs \"<name> = <value>\""},
        {"function f = many\n", "line 1: a function's result is a number"},
        {"shell-delay -1\n", "line 1: shell-delay needs milliseconds"},
        {"colour red\n", "line 1: unknown statement \"colour\""},
    };
    // Each round starts from a copy that already holds two records. The text with "record a" twice
    // has a good first line, yet the count must still be 2, so a parse that fails midway may not
    // leave behind the records it had read.
    for (const Case& c : bad) {
        pdm::Config config = m_config;
        std::string error;
        EXPECT_FALSE(pdm::ReadConfig(c.text, config, error)) << c.text;
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(config.records.size(), 2u) << "nothing taken from a bad file";
    }
}

TEST_F(PdmDouble, MacroEvaluation) {
    // SearchPath names C:\pdm\none first, which is not made here, so the search has to pass over a
    // missing folder and go on to C:\pdm\arx. An empty file is enough, as FindFile gives back a
    // path and not contents.
    ASSERT_TRUE(std::filesystem::create_directories(win::MapPath(L"C:\\pdm\\arx")));
    WriteText(win::MapPath(L"C:\\pdm\\arx\\pdmtitle.so"), "");
    pdm::Pdm p(m_config, m_log);
    ASSERT_TRUE(p.Select(L"part1"));
    // Sets the variable that $(CAIAppl) reads in the table below, so it must come before the loop.
    EXPECT_EQ(p.CallFunction(L"___Environment", L"CAIAppl=Corvane", nullptr), 0);
    // Inner macros are replaced before the outer text is used: the FindFile case first turns
    // #(Appl:SearchPath) into the two folders and then searches them. An unknown name or a file
    // not found gives an empty string, while a macro without its closing bracket stays in the text
    // as written. The case with quotes inside quotes must end with an empty result too.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"$_CMPXVER", L"600"},
        {L"#(FILE_TYPE)", L"A"},
        {L"#(DTY:CONTAINERKEY)", L"K-100"},
        {L"$(CAIAppl)", L"Corvane"},
        {L"#(Appl:Unknown)", L""},
        {L"plain text", L"plain text"},
        {L"Shellexecute(open '#(Appl:ExeFileName)' '#(Appl:OpenArgument)' '$(WSPATH:|-)' )",
         L"Shellexecute(open 'cvhost' '' 'C:\\ws' )"},
        {L"#(FindFile \"pdmtitle.so\" \"#(Appl:SearchPath)\" :/)", L"C:\\pdm\\arx\\pdmtitle.so"},
        {L"#(FindFile \"missing.so\" \"#(Appl:SearchPath)\")", L""},
        {L"#(FindFile \"pdmtitle.so\" \"#(FindFile \"x\" \"#(FindFile \"y\" \"z\")\")\")", L""},
        {L"unclosed #(FILE_TYPE", L"unclosed #(FILE_TYPE"},
    };
    for (const auto& [expr, value] : cases)
        EXPECT_EQ(p.Evaluate(expr), value) << win::WideToUtf8(expr);
    // Another record's callback sees that record.
    EXPECT_EQ(p.Evaluate(L"#(FILE_TYPE)", p.Find(L"tvx")), L"TVX");
}

TEST_F(PdmDouble, FunctionsAndTheDelayedShell) {
    // SetClock returns the clock in use before, which is put back once the Pdm below is gone, so
    // the double never sees the time jump between two clocks.
    const pdm::ClockMs old = pdm::SetClock(TestClock);
    g_now = 1000;
    m_config.shellDelayMs = 5000;
    {
        pdm::Pdm p(m_config, m_log);
        // No record has been selected yet, so __CURRENT__ has nothing to stand for and the call
        // fails. The same kind of call succeeds after Select.
        EXPECT_EQ(p.CallFunction(L"___RecordBuffer", L"set __CURRENT__ FILE_TYPE=A", nullptr), -1)
            << "no record";
        ASSERT_TRUE(p.Select(L"tvx"));
        // kConfig gives tvx no FILE_EXT, so "set" must add a missing field as well as change an
        // existing one.
        EXPECT_EQ(p.CallFunction(L"___RecordBuffer", L"set __CURRENT__ FILE_EXT=dwg", nullptr), 0);
        EXPECT_EQ(*p.Current()->Field(L"FILE_EXT"), L"dwg");
        EXPECT_EQ(p.CallFunction(L"___RecordBuffer", L"update __CURRENT__", nullptr), 0);
        EXPECT_EQ(p.CallFunction(L"___RecordBuffer", L"drop", nullptr), -1);
        EXPECT_EQ(p.CallFunction(L"___Environment", L"no equals sign", nullptr), -1);
        // The result 7 comes from the function line of kConfig. CAD_CopyFolder is not in that text
        // but is known all the same and gives 0; a name known nowhere gives -1.
        EXPECT_EQ(p.CallFunction(L"AssMgr2NewObject", nullptr, nullptr), 7);
        EXPECT_EQ(p.CallFunction(L"CAD_CopyFolder", nullptr, nullptr), 0);
        EXPECT_EQ(p.CallFunction(L"NoSuchFunction", nullptr, nullptr), -1);
        // One quoted part is too few, and the call is refused at once. The next call has all three
        // parts and returns 0 although the program does not exist: the call only queues the start,
        // and its failure shows later in the log.
        EXPECT_EQ(p.CallFunction(L"___Shell", L"Shellexecute(open 'x' )", nullptr), -1);
        EXPECT_EQ(p.CallFunction(L"___Shell", L"Shellexecute(open 'nosuchprogram' '/b' 'C:\\ws' )", nullptr),
                  0);
        p.StartDueShells();
        EXPECT_EQ(Log(), Lines{}) << "not before its time";
        // Queued at 1000 with a delay of 5000, the shell is due at 6000, and the exact moment
        // already counts as due. The second StartDueShells must find the queue empty, which the
        // single log line checked below proves.
        g_now = 6000;
        p.StartDueShells();
        p.StartDueShells();
    }
    pdm::SetClock(old);
    EXPECT_EQ(Log(), Lines{"SHELL \"nosuchprogram\" \"/b\" \"C:\\ws\" -> failed"});
}

TEST_F(PdmDouble, DdeServiceAnswersTheLinksClient) {
    // Replaces the client's pause between tries with nothing, so the busy answers below are
    // retried without delay. The old pause is put back after the service has gone.
    const DdeRetryPause old = SetDdeRetryPause([](DWORD) {});
    {
        pdm::Pdm p(m_config, m_log);
        ASSERT_TRUE(p.StartDde());
        EXPECT_EQ(ddeexec(pdm::kDdeService, pdm::kDdeTopic, L"front", 0), 0);
        // -4 is the client's code for a command the service did not process. The wrong topic
        // further down gives -3 and leaves no log entry, which is why five lines are expected in
        // all.
        EXPECT_EQ(ddeexec(pdm::kDdeService, pdm::kDdeTopic, L"back", 0), -4);
        // The next two requests are answered busy. The client tries again by itself, so the one
        // dderequest below makes three log lines: busy, busy, then the text.
        p.SetBusy(2);
        // A start value that is not an expected result, so the 0 checked below must have been
        // written by the call.
        int status = 99;
        char* text = dderequest(pdm::kDdeService, pdm::kDdeTopic, L"#TxCRVN106", status);
        EXPECT_EQ(status, 0);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text), win::WideToCp1252(p.Text(L"CRVN106")));
        // In code page 1252 the letter ä is the single byte E4; in UTF-8 it would be the two bytes
        // C3 A4, so this tells the encodings apart.
        EXPECT_NE(std::string(text).find('\xe4'), std::string::npos) << "code page 1252";
        std::free(text);
        EXPECT_EQ(ddeexec(pdm::kDdeService, L"Other", L"front", 0), -3);
    }
    SetDdeRetryPause(old);
    const Lines log = Log();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0], "DDE EXECUTE \"front\" -> ack");
    EXPECT_EQ(log[1], "DDE EXECUTE \"back\" -> not processed");
    EXPECT_EQ(log[2], "DDE REQUEST \"#TxCRVN106\" -> busy");
    EXPECT_EQ(log[3], log[2]);
    EXPECT_EQ(log[4].rfind("DDE REQUEST \"#TxCRVN106\" -> \"Die Zeichnung", 0), 0u) << log[4];
}

// The host side of a hand-over: an application object under "Instance:<name>"
// whose link object takes the PDM's callback and asks it for its version
// while the PDM waits for the answer.
class Link final : public com::DispatchObject<> {
public:
    Link() {
        m_table.Add(L"SetCAICallback", 1, DISPATCH_METHOD, {L"callback"}, [this](com::DispCall& call) {
            IDispatch* callback = nullptr;
            if (HRESULT hr = call.Dispatch(0, callback); FAILED(hr) || !callback) return E_INVALIDARG;
            VARIANT expr;
            expr.vt = VT_BSTR;
            expr.bstrVal = SysAllocString(L"$_CMPXVER");
            DISPPARAMS params{&expr, nullptr, 1, 0};
            VARIANT result;
            // Makes the result empty beforehand, so that VariantClear below is valid even when
            // Invoke fails and writes nothing.
            VariantInit(&result);
            const HRESULT hr = callback->Invoke(DISPID_CAI_EVALUATE, IID_NULL, 0, DISPATCH_METHOD, &params,
                                                &result, nullptr, nullptr);
            // Copies the text into the member before VariantClear frees the string it came from.
            if (SUCCEEDED(hr) && result.vt == VT_BSTR) m_version = result.bstrVal;
            VariantClear(&result);
            VariantClear(&expr);
            return hr;
        });
    }
    std::wstring m_version;
};

// A link that takes the callback by the PDM's interface and calls it by
// vtable: at once, while the PDM waits for the hand-over, and later on.
class TypedLink final : public com::DispatchObject<> {
public:
    TypedLink() {
        m_table.Add(L"SetCAICallback", 1, DISPATCH_METHOD, {L"callback"}, [this](com::DispCall& call) {
            IDispatch* callback = nullptr;
            if (HRESULT hr = call.Dispatch(0, callback); FAILED(hr) || !callback) return E_INVALIDARG;
            // A second hand-over would overwrite m_callback, so the reference from an earlier one
            // is given back first.
            Drop();
            // The reference gained here outlives this call, which lets a test use the callback
            // after the hand-over is over. The result is kept in m_query because the DDE client is
            // not told of a refusal.
            m_query = callback->QueryInterface(IID_ICAI_Callback, reinterpret_cast<void**>(&m_callback));
            if (FAILED(m_query)) return m_query;
            m_during = Ask();
            return S_OK;
        });
    }
    ~TypedLink() override { Drop(); }

    // The three operations of the callback: each result's code and value.
    std::vector<std::string> Ask() {
        auto hex = [](HRESULT hr) {
            char text[16];
            std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(hr));
            return std::string(text);
        };
        BSTR key = SysAllocString(L"CRVN001");
        BSTR expression = SysAllocString(L"$_CMPXVER");
        BSTR function = SysAllocString(L"AssMgr2NewObject");
        BSTR text = nullptr;
        BSTR value = nullptr;
        // Differs from the 0 that is expected once the PDM has gone, so that 0 shows the failed
        // call still sets its output.
        LONG number = -1;
        std::vector<std::string> out;
        HRESULT hr = m_callback->GetText(key, &text);
        out.push_back("GetText " + hex(hr) + " " + win::WideToUtf8(text ? text : L""));
        hr = m_callback->Evaluate(expression, &value);
        out.push_back("Evaluate " + hex(hr) + " " + win::WideToUtf8(value ? value : L""));
        hr = m_callback->CallFunction(function, nullptr, nullptr, &number);
        out.push_back("CallFunction " + hex(hr) + " " + std::to_string(number));
        // SysFreeString ignores null, so text and value need no test after calls that failed.
        for (BSTR b : {key, expression, function, text, value})
            SysFreeString(b);
        return out;
    }
    void Drop() {
        if (m_callback) m_callback->Release();
        m_callback = nullptr;
    }

    ICAI_Callback* m_callback = nullptr;
    // Neither S_OK nor E_NOINTERFACE, so a hand-over that never reached the link cannot pass for
    // either outcome.
    HRESULT m_query = E_UNEXPECTED;
    std::vector<std::string> m_during;
};

class Host final : public com::DispatchObject<> {
public:
    explicit Host(IDispatch* link) {
        // The lambda holds link as a bare pointer and takes no reference, so the link must outlive
        // the host; the tests release the host first.
        m_table.Add(L"GetInterfaceObject", 20, DISPATCH_METHOD, {L"ProgID"}, [link](com::DispCall& call) {
            std::wstring progId;
            if (HRESULT hr = call.String(0, progId); FAILED(hr)) return hr;
            if (progId != pdm::kHostLinkProgId) return REGDB_E_CLASSNOTREG;
            return call.ReturnObject(link);
        });
    }
};

class PdmDoubleAcross : public PdmDouble {
protected:
    void SetUp() override {
        PdmDouble::SetUp();
        // S_OK rather than S_FALSE means that COM was not yet initialised on this thread, so
        // nothing is left over from an earlier test.
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        m_setwatch = LoadLibraryW((win::ExecutableFolder() / "Setwatch.so").wstring().c_str());
        ASSERT_NE(m_setwatch, nullptr);
        auto reg = reinterpret_cast<HRESULT (*)()>(GetProcAddress(m_setwatch, "DllRegisterServer"));
        ASSERT_EQ(reg(), S_OK);
        m_configFile = win::Root() / "pdm.cfg";
        WriteText(m_configFile, kConfig);
    }
    // Undoes SetUp in reverse, with the base fixture last. googletest runs this even when an
    // ASSERT in SetUp failed, hence the test for a null m_setwatch.
    void TearDown() override {
        CoUninitialize();
        com::ResetForTests();
        if (m_setwatch) FreeLibrary(m_setwatch);
        PdmDouble::TearDown();
    }

    // Runs pdmdouble with a script to its end (at most twenty seconds): its output lines.
    Lines RunScript(const std::string& script) {
        const std::filesystem::path file = win::Root() / "verbs.txt";
        WriteText(file, script);
        const std::string program = (win::ExecutableFolder() / "pdmdouble").string();
        const std::string cfg = m_configFile.string();
        const std::string scr = file.string();
        // The array points into program, cfg and scr, which must stay alive and unchanged until
        // posix_spawn has returned.
        std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>("--config"),
                                const_cast<char*>(cfg.c_str()),     const_cast<char*>("--script"),
                                const_cast<char*>(scr.c_str()),     nullptr};
        int out[2];
        if (::pipe(out) != 0) return {};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output becomes the write end of the pipe. This process closes its
        // own copy of that end after the spawn; otherwise the read below would never see the end
        // of the output.
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        pid_t pid = 0;
        const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        std::string text;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        pollfd p{out[0], POLLIN, 0};
        // Calls are served first and the pipe is then polled without waiting. A blocking read
        // would hang both sides when the double calls an object of this process, as wait-host does
        // when it binds the host. When the spawn failed, the loop is skipped and the result is
        // empty.
        while (spawned == 0 && std::chrono::steady_clock::now() < end) {
            win::ipc::Pump(20); // the double may call this process meanwhile
            if (::poll(&p, 1, 0) <= 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(out[0]);
        // Ends a child that ran past its time. One that has already ended keeps its pid until
        // waitpid collects it, so the signal cannot hit another process.
        if (spawned == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        // The "ready <pid>" line is dropped because the pid differs from run to run.
        Lines lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("ready ", 0) != 0) lines.push_back(line);
        return lines;
    }

    HMODULE m_setwatch = nullptr;
    std::filesystem::path m_configFile;
};

TEST_F(PdmDoubleAcross, ForRelaHandsTheRecordsCallbackToTheHost) {
    auto* link = new Link;
    auto* host = new Host(link);
    IBindCtx* pbc = nullptr;
    ASSERT_EQ(CreateBindCtx(0, &pbc), S_OK);
    IMoniker* name = nullptr;
    ULONG eaten = 0;
    ASSERT_EQ(MkParseDisplayName(pbc, L"Instance:Corvane 2024", &eaten, &name), S_OK);
    IRunningObjectTable* rot = nullptr;
    pbc->GetRunningObjectTable(&rot);
    DWORD cookie = 0;
    // With flags 0 the table does not keep the object alive, so this test's own reference must
    // last until after Revoke.
    ASSERT_EQ(rot->Register(0, host->Identity(), name, &cookie), S_OK);

    {
        const std::filesystem::path script = win::Root() / "serve.txt";
        WriteText(script, "serve 20\n");
        cvtest::ChildProcess pdm("pdmdouble",
                                 {"--config", m_configFile.string(), "--script", script.string()});
        // pdmdouble prints "ready" only after StartDde has succeeded, so the service is there
        // before the first ddeexec.
        ASSERT_EQ(pdm.firstLine().rfind("ready", 0), 0u) << pdm.firstLine();
        // The PDM binds this process and calls it while this process waits for its answer.
        EXPECT_EQ(ddeexec(pdm::kDdeService, pdm::kDdeTopic,
                          L"___ForRela(db=Folder_EngineeringDocument FILE_NAME='part1' m_EditDocFile)", 0),
                  0);
        // Checked straight after ddeexec with no further serving: the hand-over and its nested
        // Evaluate must be finished by the time the command returns.
        EXPECT_EQ(link->m_version, L"600");
        EXPECT_EQ(
            ddeexec(pdm::kDdeService, pdm::kDdeTopic, L"___ForRela(db=x FILE_NAME='none' EditDocFile)", 0),
            0);
    }
    // The Evaluate line precedes the HANDOVER line because the link asks during the hand-over,
    // whose result is logged at its end. The unknown record is acknowledged over DDE as well; its
    // failure appears only here, with no callback line since nothing was handed over.
    EXPECT_EQ(Log(),
              (Lines{
                  "DDE EXECUTE \"___ForRela(db=Folder_EngineeringDocument FILE_NAME='part1' m_EditDocFile)\" "
                  "-> ack",
                  "CALLBACK Evaluate \"$_CMPXVER\" -> \"600\"",
                  "HANDOVER part1 \"Instance:Corvane 2024\" -> 0x00000000",
                  "DDE EXECUTE \"___ForRela(db=x FILE_NAME='none' EditDocFile)\" -> ack",
                  "HANDOVER - \"Instance:Corvane 2024\" -> 0x80004005 (no record of \"none\")",
              }));
    // The verbs that look for the host find it too.
    EXPECT_EQ(RunScript("wait-host Corvane 2024 5\nrot\n"),
              (Lines{"host Corvane 2024 found", "rot Corvane 2024"}));
    // The entry has to last until here, as wait-host and rot above look the host up by it.
    // wait-host splits at the last blank, so "Corvane 2024 5" means the application "Corvane 2024"
    // and 5 seconds.
    rot->Revoke(cookie);
    rot->Release();
    name->Release();
    pbc->Release();
    host->Release();
    link->Release();
}

TEST_F(PdmDoubleAcross, VerbsOfAScript) {
    // The integration module's stand-in, registered under its ProgID.
    const std::wstring clsid = L"{6E1D6C51-4B0A-4C8E-9B21-5F3A1077C201}";
    // These two keys are the path CallModule takes in the child: the ProgID leads to the class id,
    // and the class id to the library to load. They must be in place before RunScript starts the
    // program.
    ASSERT_TRUE(cvtest::SetRegText(HKEY_CLASSES_ROOT, L"CrvnCAI18.CAI_Call\\CLSID", nullptr, clsid));
    ASSERT_TRUE(cvtest::SetRegText(HKEY_CLASSES_ROOT, L"CLSID\\" + clsid + L"\\InprocServer32", nullptr,
                                   (win::ExecutableFolder() / "pdmcaitest.so").wstring()));
    // "array only one" makes one element, since items are parted by "|" and not by blanks. With 0
    // seconds wait-host looks once and gives up. "quit" ends the run, so the last line must leave
    // no output.
    const Lines out = RunScript("record part1\n"
                                "call TEXT CRVN001\n"
                                "call eval #(DTY:CONTAINERKEY)\n"
                                "call EVAL #(DTY:CONTAINERKEY)\n"
                                "call FUNC AssMgr2NewObject\n"
                                "call LATE CRVN111\n"
                                "call-raw i4 3\n"
                                "call-raw array only one\n"
                                "call-raw what\n"
                                "record nothing\n"
                                "wait-host Nobody 0\n"
                                "jump\n"
                                "quit\n"
                                "record tvx\n");
    EXPECT_EQ(out, (Lines{
                       "record part1",
                       "call TEXT -> 0x00000000",
                       "call eval -> 0x80004005",
                       "call EVAL -> 0x00000000",
                       "call FUNC -> 0x00000000",
                       "call LATE -> 0x00000000",
                       "call-raw -> 0x80070057",
                       "call-raw -> 0x80070057",
                       "error: call-raw: no such value \"what\"",
                       "no record nothing",
                       "host Nobody not found",
                       "error: unknown verb \"jump\"",
                   }));
    // Only calls that reached the callback are logged: neither "eval" nor the call-raw lines leave
    // an entry.
    EXPECT_EQ(Log(), (Lines{
                         "CALLBACK GetText \"CRVN001\" -> \"Hinweis\"",
                         "CALLBACK Evaluate \"#(DTY:CONTAINERKEY)\" -> \"K-100\"",
                         "CALLBACK CallFunction \"AssMgr2NewObject\" -> 7",
                         "CALLBACK GetText \"CRVN111\" -> \"Abbrechen\"",
                     }));
}

// The PDM's callback object crosses as ICAI_Callback once the proxy-stub of
// the PDM's interfaces is registered; without it the interface is refused.
TEST_F(PdmDoubleAcross, TheHostCallsThePdmsCallbackByItsVtable) {
    HMODULE ps = LoadLibraryW((win::ExecutableFolder() / "cai_dllps.so").wstring().c_str());
    ASSERT_NE(ps, nullptr);
    auto psRegister = reinterpret_cast<HRESULT (*)()>(GetProcAddress(ps, "DllRegisterServer"));
    auto psUnregister = reinterpret_cast<HRESULT (*)()>(GetProcAddress(ps, "DllUnregisterServer"));
    auto* link = new TypedLink;
    auto* host = new Host(link);
    IBindCtx* pbc = nullptr;
    ASSERT_EQ(CreateBindCtx(0, &pbc), S_OK);
    IMoniker* name = nullptr;
    ULONG eaten = 0;
    ASSERT_EQ(MkParseDisplayName(pbc, L"Instance:Corvane 2024", &eaten, &name), S_OK);
    IRunningObjectTable* rot = nullptr;
    pbc->GetRunningObjectTable(&rot);
    DWORD cookie = 0;
    ASSERT_EQ(rot->Register(0, host->Identity(), name, &cookie), S_OK);
    const std::wstring forRela = L"___ForRela(db=Folder_EngineeringDocument FILE_NAME='part1' m_EditDocFile)";
    {
        const std::filesystem::path script = win::Root() / "serve.txt";
        WriteText(script, "serve 20\n");
        cvtest::ChildProcess pdm("pdmdouble",
                                 {"--config", m_configFile.string(), "--script", script.string()});
        // The ready line also means that the child has finished registering the proxy-stub, so it
        // cannot undo the removal that follows.
        ASSERT_EQ(pdm.firstLine().rfind("ready", 0), 0u) << pdm.firstLine();

        // pdmdouble registered the proxy-stub at its start; taken away, the
        // PDM's object has the interface but this process cannot call it.
        ASSERT_EQ(psUnregister(), S_OK);
        // The command is acknowledged although the link refuses the callback, so the outcome has
        // to be read from the link itself.
        EXPECT_EQ(ddeexec(pdm::kDdeService, pdm::kDdeTopic, forRela.c_str(), 0), 0);
        EXPECT_EQ(link->m_query, E_NOINTERFACE);
        EXPECT_EQ(link->m_callback, nullptr);

        ASSERT_EQ(psRegister(), S_OK);
        EXPECT_EQ(ddeexec(pdm::kDdeService, pdm::kDdeTopic, forRela.c_str(), 0), 0);
        // An ASSERT, because Ask uses m_callback without a null test and would crash after a
        // failed query.
        ASSERT_EQ(link->m_query, S_OK);
        const std::vector<std::string> expected{"GetText 00000000 Hinweis", "Evaluate 00000000 600",
                                                "CallFunction 00000000 7"};
        EXPECT_EQ(link->m_during, expected);
        // Kept, it answers later too; the PDM gone, every call says so.
        EXPECT_EQ(link->Ask(), expected);
        pdm.Kill();
        // 80010108 is RPC_E_DISCONNECTED. The strings stay empty and the number goes from -1 to 0,
        // so outputs are set even when the other side is gone.
        EXPECT_EQ(link->Ask(), (std::vector<std::string>{"GetText 80010108 ", "Evaluate 80010108 ",
                                                         "CallFunction 80010108 0"}));
    }
    rot->Revoke(cookie);
    rot->Release();
    name->Release();
    pbc->Release();
    host->Release();
    // The link's destructor gives back the callback it kept. That pointer is a proxy served by
    // cai_dllps.so, so the library may be freed only afterwards.
    link->Release();
    FreeLibrary(ps);
}

} // namespace
