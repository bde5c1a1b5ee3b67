/*
 * Runs the DDE client against a server in the same process and compares result codes, retry counts
 * and log lines. g_server scripts what the Server callback answers, CountPause takes the place of
 * the real sleep, and LogLines reads back what the client wrote. The fixture sets up script,
 * counter and server for each test; the two table tests also reset script, counter and log file
 * before each case, since one case's leftovers would show up in the next.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "cmpdde/Dde.h"
#include "com/Ddeml.h"
#include "testsupport/TempRoot.h"
#include "win/PeerService.h"
#include "win/TextCodec.h"
#include "win/WinFile.h"

namespace {

// A server of this process on "PDMTEST"/"System". Its callbacks run while the
// client waits (or at the next wait for a transaction that was handed over).
struct ServerScript {
    // Counted down by one for each execute or request. A value of 1 << 20 is far above both
    // attempt limits, so the client gives up first.
    int busy = 0;              // the next transactions answered busy
    bool refuse = false;       // executes not processed, requests without data
    std::string answer = "ok"; // a request's text
    // Called from inside the server's callback, while a waiting client is still in its
    // transaction; this is how a test gets a nested call.
    std::function<void()> duringExecute;
    std::vector<std::wstring> executes;
};
// At file scope because the callback is a plain function and is handed no fixture.
ServerScript g_server;
DWORD g_serverInst = 0;
int g_pauses = 0;

// A callback's answer has the type of a data handle even when it is only a flag, so the number is
// carried in the pointer.
HDDEDATA Flag(UINT flag) {
    return reinterpret_cast<HDDEDATA>(static_cast<ULONG_PTR>(flag));
}

HDDEDATA CALLBACK Server(UINT type, UINT, HCONV, HSZ, HSZ, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
    if (type == XTYP_CONNECT) return Flag(1);
    if (type != XTYP_EXECUTE && type != XTYP_REQUEST) return nullptr;
    // Comes before the refusal check: with both set, the server is busy until the count reaches 0
    // and refuses after that.
    if (g_server.busy > 0) {
        --g_server.busy;
        return Flag(DDE_FBUSY);
    }
    if (type == XTYP_EXECUTE) {
        DWORD size = 0;
        const auto* text = reinterpret_cast<const wchar_t*>(DdeAccessData(data, &size));
        // The size is in bytes and includes the closing 0, which is taken off: "front" arrives as
        // 6 characters and is kept as 5.
        g_server.executes.emplace_back(text, size / sizeof(wchar_t) - 1);
        if (g_server.duringExecute) g_server.duringExecute();
        return Flag(g_server.refuse ? DDE_FNOTPROCESSED : DDE_FACK);
    }
    if (g_server.refuse) return nullptr;
    // The size leaves out the string's closing 0, so the 0 at the end of the client's buffer has
    // to come from dderequest itself.
    return DdeCreateDataHandle(g_serverInst, reinterpret_cast<LPBYTE>(g_server.answer.data()),
                               static_cast<DWORD>(g_server.answer.size()), 0, nullptr, CF_TEXT, 0);
}

// Returns at once, so the thousands of retries in the busy cases cost no waiting time, and checks
// the length asked for on each call.
void CountPause(DWORD ms) {
    EXPECT_EQ(ms, 10u);
    ++g_pauses;
}

class DdeClient : public cvtest::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        g_server = ServerScript{};
        g_pauses = 0;
        g_serverInst = 0;
        m_oldPause = SetDdeRetryPause(CountPause);
        ASSERT_EQ(DdeInitializeW(&g_serverInst, Server, APPCLASS_STANDARD, 0), DMLERR_NO_ERROR);
        m_service = DdeCreateStringHandleW(g_serverInst, L"PDMTEST", CP_WINUNICODE);
        // Connections are made by service name, so the name has to be registered before a test
        // calls the client.
        ASSERT_NE(DdeNameService(g_serverInst, m_service, nullptr, DNS_REGISTER), nullptr);
    }
    // The name handle is freed while its instance still exists, and the pause is put back so that
    // later tests don't count into g_pauses.
    void TearDown() override {
        DdeFreeStringHandle(g_serverInst, m_service);
        DdeUninitialize(g_serverInst);
        SetDdeRetryPause(m_oldPause);
        RootTest::TearDown();
    }

    // The lines of "log_dde.err" in the current folder, without their time stamp,
    // which is checked on the way.
    static std::vector<std::wstring> LogLines() {
        std::vector<std::wstring> lines;
        FILE* f = _wfopen(L"log_dde.err", L"r");
        // No file means that nothing was logged, which the tests compare with an empty list.
        if (!f) return lines;
        wchar_t buffer[1024];
        // The day of the month may be padded with a blank, hence the blank or digit before its
        // last digit. The site has five digits, as in (00232).
        const std::wregex stamp(
            LR"(^[A-Z][a-z]{2} [A-Z][a-z]{2} [ \d]\d \d\d:\d\d:\d\d \d{4} :dde \(\d{5}\))");
        while (std::fgetws(buffer, 1024, f)) {
            std::wstring line = buffer;
            if (!line.empty() && line.back() == L'\n') line.pop_back();
            EXPECT_TRUE(std::regex_search(line, stamp)) << win::WideToUtf8(line);
            // The stamp's 24 characters and the " :" after it make 26, so what is left starts at
            // "dde (". A shorter line is kept whole.
            lines.push_back(line.size() > 26 ? line.substr(26) : line);
        }
        std::fclose(f);
        return lines;
    }

    DdeRetryPause m_oldPause = nullptr;
    HSZ m_service = nullptr;
};

using Lines = std::vector<std::wstring>;

TEST_F(DdeClient, ExecuteResultsAndLogLines) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const wchar_t* service;
        const wchar_t* command;
        int mode;
        int result;
        // One less than the attempts when the server never gives in: 5000 attempts make 4999
        // pauses. Three busy answers followed by an accepted one make 3.
        int pauses;
        Lines log;
    };
    const Case cases[] = {
        {"accepted", {}, L"PDMTEST", L"front", 0, 0, 0, {}},
        {"service names without case", {}, L"pdmtest", L"front", 500, 0, 0, {}},
        {"no server",
         {},
         L"AIM.NONE",
         L"front",
         0,
         -3,
         0,
         {L"dde (00232)ddeexec(AIM.NONE System)front -> DDE Connect Error"}},
        {"refused",
         [] { g_server.refuse = true; },
         L"PDMTEST",
         L"front",
         0,
         -4,
         0,
         {L"dde (00299)ddeexec(PDMTEST System)front -> NOTPROCESSED"}},
        {"busy three times, then accepted", [] { g_server.busy = 3; }, L"PDMTEST", L"front", 0, 0, 3, {}},
        {"busy for every attempt", [] { g_server.busy = 1 << 20; }, L"PDMTEST", L"front", 0, -4, 4999, {}},
        {"missing argument",
         {},
         L"PDMTEST",
         nullptr,
         0,
         -2,
         0,
         {L"dde (00218)ddeexec(PDMTEST System)(null) -> Argument NULL!"}},
        {"no library",
         [] { win::ipc::Stop(); },
         L"PDMTEST",
         L"front",
         0,
         -2,
         0,
         {L"dde (00226)ddeexec(PDMTEST System)front -> DDE Initialize Error"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The client appends to the log, so lines of the previous case would otherwise be compared
        // again.
        DeleteFileW(L"log_dde.err");
        g_server = ServerScript{};
        g_pauses = 0;
        // Runs after the reset, which would wipe its changes to the script. Nothing in the loop
        // undoes win::ipc::Stop, which stands in the last case of the table.
        if (c.arrange) c.arrange();
        EXPECT_EQ(ddeexec(c.service, L"System", c.command, c.mode), c.result);
        EXPECT_EQ(g_pauses, c.pauses);
        EXPECT_EQ(LogLines(), c.log);
    }
}

TEST_F(DdeClient, AnAsynchronousExecuteReturnsBeforeTheServerRuns) {
    EXPECT_EQ(ddeexec(L"PDMTEST", L"System", L"___ForRela(x)", 1), 0);
    // The result 0 says only that the execute was handed over; the server's callback has not run
    // yet.
    EXPECT_TRUE(g_server.executes.empty());
    // Gives the callback up to 20 chances to run and stops as soon as the text has arrived. By
    // then the client has already ended its own conversation.
    for (int i = 0; i < 20 && g_server.executes.empty(); ++i)
        win::ipc::Pump(100);
    EXPECT_EQ(g_server.executes, Lines{L"___ForRela(x)"});
    EXPECT_EQ(LogLines(), Lines{});
}

TEST_F(DdeClient, RequestResultsAndLogLines) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const wchar_t* service;
        const wchar_t* item;
        const char* data; // null: no buffer
        int status;
        int pauses;
        Lines log;
    };
    // The byte \xfc has to come back unchanged, as the client copies bytes without converting
    // them. An empty answer is still a success with a buffer, unlike the failures, which give
    // null.
    const Case cases[] = {
        {"text",
         [] { g_server.answer = "Zeichnung \xfc"; },
         L"PDMTEST",
         L"#TxCRVN001",
         "Zeichnung \xfc",
         0,
         0,
         {}},
        {"empty text: one 0 byte", [] { g_server.answer.clear(); }, L"PDMTEST", L"#TxCRVN001", "", 0, 0, {}},
        {"busy twice", [] { g_server.busy = 2; }, L"PDMTEST", L"#TxCRVN001", "ok", 0, 2, {}},
        {"busy for every attempt",
         [] { g_server.busy = 1 << 20; },
         L"PDMTEST",
         L"#TxCRVN001",
         nullptr,
         -1,
         2047,
         {}},
        {"refused",
         [] { g_server.refuse = true; },
         L"PDMTEST",
         L"#TxCRVN001",
         nullptr,
         -4,
         0,
         {L"dde (00371)(dderequest \"PDMTEST\" \"System\" \"#TxCRVN001\" ) : "
          L"DdeClientTransaction(XTYP_REQUEST) "
          L"-> NOTPROCESSED"}},
        {"no server",
         {},
         L"AIM.NONE",
         L"#TxCRVN001",
         nullptr,
         -3,
         0,
         {L"dde (00346)(dderequest \"AIM.NONE\" \"System\" \"#TxCRVN001\" ) -> DDE Connect Error"}},
        {"empty item",
         {},
         L"PDMTEST",
         L"",
         nullptr,
         -1,
         0,
         {L"dde (00333)(dderequest \"PDMTEST\" \"System\" \"\" )-> service|topic|item leer"}},
        {"missing service",
         {},
         nullptr,
         L"x",
         nullptr,
         -1,
         0,
         {L"dde (00333)(dderequest \"\" \"System\" \"x\" )-> service|topic|item leer"}},
        {"no library",
         [] { win::ipc::Stop(); },
         L"PDMTEST",
         L"x",
         nullptr,
         -2,
         0,
         {L"dde (00340)(dderequest \"PDMTEST\" \"System\" \"x\" ) -> DDE Initialize Error"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFileW(L"log_dde.err");
        g_server = ServerScript{};
        g_pauses = 0;
        if (c.arrange) c.arrange();
        // No outcome of dderequest has this value, so a status left unwritten would fail the
        // comparison.
        int status = 99;
        char* data = dderequest(c.service, L"System", c.item, status);
        EXPECT_EQ(status, c.status);
        if (c.data) {
            // Ends the test here on null, before the string comparison.
            ASSERT_NE(data, nullptr);
            EXPECT_STREQ(data, c.data);
        } else {
            EXPECT_EQ(data, nullptr);
        }
        // Also reached with null, which free accepts.
        std::free(data);
        EXPECT_EQ(g_pauses, c.pauses);
        EXPECT_EQ(LogLines(), c.log);
    }
}

TEST_F(DdeClient, ANestedCallIsTurnedAwayWithoutALine) {
    int status = 99;
    // Not null on purpose: the check for null below then proves that the nested call ran and
    // returned null. The two values of 99 serve the same end.
    char* nested = reinterpret_cast<char*>(1);
    int nestedExec = 99;
    // Refers to locals of this test. It runs for executes only, so the request at the end does not
    // start it again.
    g_server.duringExecute = [&] {
        nested = dderequest(L"PDMTEST", L"System", L"#TxCRVN001", status);
        nestedExec = ddeexec(L"PDMTEST", L"System", L"front", 0);
    };
    // The outer call still succeeds, so the calls turned away did not disturb its handles or its
    // conversation.
    EXPECT_EQ(ddeexec(L"PDMTEST", L"System", L"front", 0), 0);
    EXPECT_EQ(nested, nullptr);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(nestedExec, -1);
    EXPECT_EQ(LogLines(), Lines{});
    // The flag is cleared afterwards.
    char* data = dderequest(L"PDMTEST", L"System", L"#TxCRVN001", status);
    EXPECT_STREQ(data, "ok");
    std::free(data);
}

TEST(DdeErrorNames, KnownCodesAndOthers) {
    // Takes both ends of the range and the codes just outside them, where an index off by one
    // would show.
    const std::pair<UINT, const wchar_t*> cases[] = {
        {DMLERR_ADVACKTIMEOUT, L"ADVACKTIMEOUT"},
        {DMLERR_BUSY, L"BUSY"},
        {DMLERR_EXECACKTIMEOUT, L"EXECACKTIMEOUT"},
        {DMLERR_NOTPROCESSED, L"NOTPROCESSED"},
        {DMLERR_NO_CONV_ESTABLISHED, L"NO_CONV_ESTABLISHED"},
        {DMLERR_SERVER_DIED, L"SERVER_DIED"},
        {DMLERR_UNFOUND_QUEUE_ID, L"UNFOUND_QUEUE_ID"},
        {DMLERR_NO_ERROR, L"unknown"},
        {DMLERR_FIRST - 1, L"unknown"},
        {DMLERR_LAST + 1, L"unknown"},
    };
    for (const auto& [code, name] : cases)
        EXPECT_STREQ(DdeErrorName(code), name) << code;
}

} // namespace
