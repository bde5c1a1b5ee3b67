/*
 * Exercises the DDE client calls against a server in a child process and one in this process, and
 * checks the wire records on their own. The fixture opens a client-only instance for each test,
 * remembers the string handles made through it, and at the end frees them, closes the instance and
 * expects no handle to remain. Tests that need the child wait for its "ready" line before they
 * connect, then steer it with command texts such as "ack", "refuse" or "hang:600". DdeGetLastError
 * clears what it reads, so each check of it must directly follow the call it is about.
 */
#include <signal.h>

#include <string>
#include <vector>

#include "ComTestFixture.h"
#include "com/DdeWire.h"
#include "com/Ddeml.h"
#include "testsupport/ChildProcess.h"
#include "win/PeerService.h"
#include "win/TextCodec.h"

namespace {

// What the client instance's callback was told, and what it answers when a
// server asks it for the item "back".
std::vector<UINT> g_told;

// Keeps only the transaction type, which is enough for AServerThatEnds to recognise the
// disconnect. The null result declines whatever is asked.
HDDEDATA CALLBACK ClientCallback(UINT type, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
    g_told.push_back(type);
    return nullptr;
}

class Dde : public ComTest {
protected:
    void SetUp() override {
        ComTest::SetUp();
        // The list is global because the callback gets no pointer to the fixture, so what an
        // earlier test left has to go.
        g_told.clear();
        ASSERT_EQ(DdeInitializeW(&m_inst, ClientCallback, APPCMD_CLIENTONLY, 0), DMLERR_NO_ERROR);
    }
    void TearDown() override {
        // Handles are freed while the instance they are freed under still exists. The counts are
        // checked afterwards, but before the base class resets the runtime.
        for (HSZ h : m_strings)
            DdeFreeStringHandle(m_inst, h);
        DdeUninitialize(m_inst);
        EXPECT_EQ(com::dde::LiveStringHandles(), 0u);
        EXPECT_EQ(com::dde::LiveDataHandles(), 0u);
        ComTest::TearDown();
    }

    // An inst of 0 means the fixture's own instance. Every call is recorded, even when equal text
    // yields the same handle again, because handles are counted and each creation needs its own
    // free.
    HSZ Str(const wchar_t* text, DWORD inst = 0) {
        HSZ h = DdeCreateStringHandleW(inst ? inst : m_inst, text, CP_WINUNICODE);
        m_strings.push_back(h);
        return h;
    }

    // Returns null when no server accepts; the reason then waits in DdeGetLastError.
    HCONV Connect(const wchar_t* service = L"TESTSVC", const wchar_t* topic = L"System") {
        return DdeConnect(m_inst, Str(service), Str(topic), nullptr);
    }

    // An execute of a wide command, its terminator included.
    HDDEDATA Execute(HCONV conv, const std::wstring& command, DWORD timeout, DWORD* result = nullptr) {
        // The size is in bytes and counts the terminator: "ack" is four characters, so 16 bytes
        // where wchar_t has four. The cast is there because the call takes a non-const pointer.
        auto* bytes = reinterpret_cast<LPBYTE>(const_cast<wchar_t*>(command.c_str()));
        return DdeClientTransaction(bytes, static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)), conv,
                                    nullptr, 0, XTYP_EXECUTE, timeout, result);
    }

    // The text of a request, or "<none>" with the error in `error`.
    std::string Request(HCONV conv, const wchar_t* item, UINT* error = nullptr, DWORD timeout = 5000) {
        HDDEDATA data =
            DdeClientTransaction(nullptr, 0, conv, Str(item), CF_TEXT, XTYP_REQUEST, timeout, nullptr);
        // Read straight after the transaction, before the data calls below can replace it. It is
        // read even when the caller does not ask for it, so no old error is left for the next
        // check.
        const UINT e = DdeGetLastError(m_inst);
        if (error) *error = e;
        if (!data) return "<none>";
        // The first call, without a buffer, returns the size; the second fills the string. The
        // handle belongs to the client and must be freed, or the count in TearDown is off.
        std::string text(DdeGetData(data, nullptr, 0, 0), '\0');
        DdeGetData(data, reinterpret_cast<LPBYTE>(text.data()), static_cast<DWORD>(text.size()), 0);
        DdeFreeDataHandle(data);
        return text;
    }

    DWORD m_inst = 0;
    std::vector<HSZ> m_strings;
};

TEST_F(Dde, ConnectExecuteAndRequestAcrossProcesses) {
    cvtest::ChildProcess server("dde_peer_child");
    ASSERT_EQ(server.firstLine().rfind("ready", 0), 0u) << server.firstLine();

    // Service names compare without regard to case; a topic the server does not take is refused.
    EXPECT_EQ(Connect(L"TESTSVC", L"Other"), nullptr);
    // Reading the code also resets it, so the same code after the next Connect is known to come
    // from that call.
    EXPECT_EQ(DdeGetLastError(m_inst), DMLERR_NO_CONV_ESTABLISHED);
    EXPECT_EQ(Connect(L"NOSUCH"), nullptr);
    EXPECT_EQ(DdeGetLastError(m_inst), DMLERR_NO_CONV_ESTABLISHED);
    HCONV conv = Connect(L"testsvc");
    ASSERT_NE(conv, nullptr);

    DWORD flags = 0;
    // For a waiting execute the last argument receives the server's status flags, here DDE_FACK.
    EXPECT_NE(Execute(conv, L"ack", 5000, &flags), nullptr);
    EXPECT_EQ(flags, DDE_FACK);
    EXPECT_EQ(DdeGetLastError(m_inst), DMLERR_NO_ERROR);
    EXPECT_EQ(Execute(conv, L"refuse", 5000, &flags), nullptr);
    EXPECT_EQ(DdeGetLastError(m_inst), DMLERR_NOTPROCESSED);
    EXPECT_EQ(DdeGetLastError(m_inst), DMLERR_NO_ERROR) << "reading the error clears it";

    UINT error = 0;
    // CF_TEXT travels in code page 1252, where "ü" and "ß" take one byte each, so the expected
    // text is converted in the same way.
    EXPECT_EQ(Request(conv, L"echo:Grüße", &error), win::WideToCp1252(L"Grüße"));
    // An empty answer differs from none: here a handle with zero bytes arrives and no error is
    // set, while "none" below gives a null handle and DMLERR_NOTPROCESSED.
    EXPECT_EQ(Request(conv, L"empty", &error), "");
    EXPECT_EQ(error, DMLERR_NO_ERROR);
    // One "ack" and one "refuse" were sent, and the count of 1 shows that the refused one is left
    // out.
    EXPECT_EQ(Request(conv, L"count"), "1");
    EXPECT_EQ(Request(conv, L"none", &error), "<none>");
    EXPECT_EQ(error, DMLERR_NOTPROCESSED);

    EXPECT_EQ(DdeDisconnect(conv), TRUE);
    // The first call ended the conversation, so its handle is no longer valid.
    EXPECT_EQ(DdeDisconnect(conv), FALSE);
}

TEST_F(Dde, BusyAnswersAndTimeOuts) {
    // With the argument "2" the child answers the first two executes as busy; the loop below uses
    // these up and the third one is accepted.
    cvtest::ChildProcess server("dde_peer_child", {"2"});
    ASSERT_EQ(server.firstLine().rfind("ready", 0), 0u) << server.firstLine();
    HCONV conv = Connect();
    ASSERT_NE(conv, nullptr);
    DWORD flags = 0;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Execute(conv, L"ack", 5000, &flags), nullptr);
        EXPECT_EQ(flags, DDE_FBUSY);
        EXPECT_EQ(DdeGetLastError(m_inst), DMLERR_BUSY);
    }
    EXPECT_NE(Execute(conv, L"ack", 5000), nullptr);

    // No answer in time; the late answer is dropped and the conversation goes on.
    EXPECT_EQ(Execute(conv, L"hang:600", 50), nullptr);
    EXPECT_EQ(DdeGetLastError(m_inst), DMLERR_EXECACKTIMEOUT);
    UINT error = 0;
    // The count is 2: the accepted "ack" and the command that timed out, which still ran. The busy
    // ones are not in it. The long limit gives the server time to finish hanging.
    EXPECT_EQ(Request(conv, L"count", &error, 5000), "2");
    EXPECT_EQ(Execute(conv, L"hang:600", 50), nullptr);
    // The server is still hanging, so this request times out too, with the code for data and not
    // the one for executes.
    EXPECT_EQ(Request(conv, L"count", &error, 50), "<none>");
    EXPECT_EQ(error, DMLERR_DATAACKTIMEOUT);
    // Three now: the "ack" and both hanging commands. The late answer to the request given up
    // above must not be taken for this one's.
    EXPECT_EQ(Request(conv, L"count", &error, 5000), "3");
    DdeDisconnect(conv);
}

TEST_F(Dde, AnAsynchronousExecuteDoesNotWaitForTheServer) {
    cvtest::ChildProcess server("dde_peer_child");
    ASSERT_EQ(server.firstLine().rfind("ready", 0), 0u) << server.firstLine();
    HCONV conv = Connect();
    ASSERT_NE(conv, nullptr);
    // The server is stopped: a waiting execute gets no answer, a handed-over one returns at once.
    ASSERT_EQ(::kill(static_cast<pid_t>(server.pid()), SIGSTOP), 0);
    // Giving up on the wait does not take the command back; it stays with the stopped process and
    // is counted at the end.
    EXPECT_EQ(Execute(conv, L"ack", 20), nullptr);
    EXPECT_EQ(DdeGetLastError(m_inst), DMLERR_EXECACKTIMEOUT);
    DWORD id = 0;
    // With TIMEOUT_ASYNC the last argument receives a transaction id in place of status flags, and
    // a non-null result only says that the command was handed over.
    EXPECT_NE(Execute(conv, L"ack", TIMEOUT_ASYNC, &id), nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(DdeGetLastError(m_inst), DMLERR_NO_ERROR);
    ASSERT_EQ(::kill(static_cast<pid_t>(server.pid()), SIGCONT), 0);
    // Both ran once the server went on (the first one's answer came too late).
    EXPECT_EQ(Request(conv, L"count"), "2");
    DdeDisconnect(conv);
}

TEST_F(Dde, AServerThatEnds) {
    {
        cvtest::ChildProcess server("dde_peer_child");
        ASSERT_EQ(server.firstLine().rfind("ready", 0), 0u) << server.firstLine();
        HCONV conv = Connect();
        ASSERT_NE(conv, nullptr);
        // It ends its instance: the client hears of it when it next waits.
        EXPECT_NE(Execute(conv, L"quit", 5000), nullptr);
        // Waits until the child has exited normally, so the loop below only has to deliver news
        // that is already on its way.
        EXPECT_EQ(server.Reap(), 0);
        // The callback runs only while this process pumps messages. The loop stops at the first
        // notification and gives up after 50 rounds, so a missing one fails the test and does not
        // hang it.
        for (int i = 0; i < 50 && g_told.empty(); ++i)
            win::ipc::Pump(100);
        EXPECT_EQ(g_told, std::vector<UINT>{XTYP_DISCONNECT});
        EXPECT_EQ(Execute(conv, L"ack", 5000), nullptr);
        EXPECT_EQ(DdeGetLastError(m_inst), DMLERR_NO_CONV_ESTABLISHED);
        DdeDisconnect(conv);
    }
    {
        cvtest::ChildProcess server("dde_peer_child");
        ASSERT_EQ(server.firstLine().rfind("ready", 0), 0u) << server.firstLine();
        HCONV conv = Connect();
        ASSERT_NE(conv, nullptr);
        server.Kill();
        // A killed process sends no disconnect, so the loss shows up in the transaction itself.
        // The code is DMLERR_SERVER_DIED, unlike the orderly end above.
        EXPECT_EQ(Execute(conv, L"ack", 5000), nullptr);
        EXPECT_EQ(DdeGetLastError(m_inst), DMLERR_SERVER_DIED);
        DdeDisconnect(conv);
        // Its service went with it.
        EXPECT_EQ(Connect(), nullptr);
        EXPECT_EQ(DdeGetLastError(m_inst), DMLERR_NO_CONV_ESTABLISHED);
    }
}

// A server of this process that answers the item "back" and runs executes.
DWORD g_serverInst = 0;
DWORD g_clientInst = 0;
HCONV g_clientConv = nullptr;
UINT g_nestedError = 0;

// Accepts a connection for any topic and answers any requested item with the same data, since it
// looks at nothing but the type. Its instances and conversation come from globals, because a
// callback has no other way to get them.
HDDEDATA CALLBACK LocalServer(UINT type, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
    switch (type) {
    case XTYP_CONNECT:
        return reinterpret_cast<HDDEDATA>(1);
    case XTYP_REQUEST: {
        static const char kBack[] = "here";
        // Four bytes leave out the terminator, so the client reads exactly "here". Returning the
        // handle passes it on, so it is not freed here.
        return DdeCreateDataHandle(g_serverInst, reinterpret_cast<LPBYTE>(const_cast<char*>(kBack)), 4, 0,
                                   nullptr, CF_TEXT, 0);
    }
    case XTYP_EXECUTE: {
        // A second waiting transaction of the instance that waits already.
        static wchar_t kCommand[] = L"x";
        // Runs while the test's own Execute on the same client instance is still waiting. The
        // error must be read here, before that outer call finishes and sets its own.
        if (!DdeClientTransaction(reinterpret_cast<LPBYTE>(kCommand), sizeof kCommand, g_clientConv, nullptr,
                                  0, XTYP_EXECUTE, 1000, nullptr))
            g_nestedError = DdeGetLastError(g_clientInst);
        return reinterpret_cast<HDDEDATA>(static_cast<std::uintptr_t>(DDE_FACK));
    }
    default:
        return nullptr;
    }
}

TEST_F(Dde, ServersOfTheCallingProcessRunWhileItWaits) {
    g_serverInst = 0;
    ASSERT_EQ(DdeInitializeW(&g_serverInst, LocalServer, APPCLASS_STANDARD, 0), DMLERR_NO_ERROR);
    // A client-only instance cannot serve.
    EXPECT_EQ(DdeNameService(m_inst, Str(L"LOCAL"), nullptr, DNS_REGISTER), nullptr);
    EXPECT_EQ(DdeGetLastError(m_inst), DMLERR_DLL_USAGE);
    // The name is created under the server instance because that instance registers it.
    ASSERT_NE(DdeNameService(g_serverInst, Str(L"LOCAL", g_serverInst), nullptr, DNS_REGISTER), nullptr);

    // The other process asks this one back while this one waits for its answer.
    cvtest::ChildProcess server("dde_peer_child");
    ASSERT_EQ(server.firstLine().rfind("ready", 0), 0u) << server.firstLine();
    HCONV conv = Connect();
    ASSERT_NE(conv, nullptr);
    // Succeeds only if LocalServer is called during this wait; otherwise both processes would wait
    // for each other until the time ran out.
    EXPECT_NE(Execute(conv, L"ask:LOCAL", 5000), nullptr);
    DdeDisconnect(conv);

    // Within the process; a nested waiting transaction of the same instance is refused.
    g_clientInst = m_inst;
    // Set before the execute below, because LocalServer sends its nested transaction through these
    // two globals.
    g_clientConv = Connect(L"LOCAL");
    ASSERT_NE(g_clientConv, nullptr);
    EXPECT_EQ(Request(g_clientConv, L"back"), "here");
    g_nestedError = 0;
    EXPECT_NE(Execute(g_clientConv, L"run", 5000), nullptr);
    EXPECT_EQ(g_nestedError, DMLERR_REENTRANCY);
    DdeDisconnect(g_clientConv);
    // This instance is not the fixture's, so the test closes it itself. The second call shows that
    // a closed instance is no longer known.
    EXPECT_EQ(DdeUninitialize(g_serverInst), TRUE);
    EXPECT_EQ(DdeUninitialize(g_serverInst), FALSE);
}

TEST_F(Dde, HandlesAndArguments) {
    // String handles are shared by equal texts, compared without case, counted.
    HSZ a = Str(L"Topic");
    HSZ b = Str(L"TOPIC");
    EXPECT_EQ(a, b);
    EXPECT_EQ(DdeCmpStringHandles(a, b), 0);
    wchar_t text[4] = {};
    // Without a buffer the call returns the full length, 5, not counting the terminator. A buffer
    // of four takes three characters and the terminator, and the result is the 3 that were stored.
    EXPECT_EQ(DdeQueryStringW(m_inst, a, nullptr, 0, CP_WINUNICODE), 5u);
    EXPECT_EQ(DdeQueryStringW(m_inst, a, text, 4, CP_WINUNICODE), 3u);
    EXPECT_STREQ(text, L"Top");
    EXPECT_EQ(DdeCreateStringHandleW(m_inst, L"", CP_WINUNICODE), nullptr);
    // Names may have at most 255 characters, so 256 is one too many.
    EXPECT_EQ(DdeCreateStringHandleW(m_inst, std::wstring(256, L'x').c_str(), CP_WINUNICODE), nullptr);
    EXPECT_EQ(DdeGetLastError(m_inst), DMLERR_INVALIDPARAMETER);

    BYTE bytes[] = {1, 2, 3, 4};
    // Three bytes are taken from offset 1 of the source, so the handle holds 2, 3, 4.
    HDDEDATA data = DdeCreateDataHandle(m_inst, bytes, 3, 1, nullptr, CF_TEXT, 0);
    DWORD size = 0;
    LPBYTE p = DdeAccessData(data, &size);
    ASSERT_EQ(size, 3u);
    EXPECT_EQ(p[0], 2);
    // Two bytes are asked for from offset 2, but only one is left; the call returns 1 and stores
    // the 4.
    EXPECT_EQ(DdeGetData(data, bytes, 2, 2), 1u);
    EXPECT_EQ(bytes[0], 4);
    EXPECT_EQ(DdeFreeDataHandle(data), TRUE);
    EXPECT_EQ(DdeFreeDataHandle(data), FALSE);

    DWORD other = 0;
    EXPECT_EQ(DdeInitializeW(&other, nullptr, 0, 0), DMLERR_INVALIDPARAMETER);
    EXPECT_EQ(DdeGetLastError(12345), DMLERR_DLL_NOT_INITIALIZED);
    EXPECT_EQ(DdeClientTransaction(nullptr, 0, nullptr, nullptr, 0, XTYP_EXECUTE, 0, nullptr), nullptr);
}

TEST(DdeWire, RecordsRoundTripAndRefuseWhatDoesNotFit) {
    com::dde::TransactionRequest t;
    t.serverConv = 7;
    t.type = XTYP_REQUEST;
    t.format = CF_TEXT;
    t.item = L"#TxCRVN001";
    t.data = {1, 2};
    win::ipc::Writer w;
    com::dde::Write(w, t);
    win::ipc::Bytes bytes = w.take();
    com::dde::TransactionRequest back;
    win::ipc::Reader in(bytes);
    ASSERT_TRUE(com::dde::Read(in, back));
    EXPECT_EQ(back.item, t.item);
    EXPECT_EQ(back.data, t.data);
    // Cut short, or with bytes left over: refused.
    for (std::size_t cut : {bytes.size() - 1, std::size_t{3}}) {
        win::ipc::Reader part(std::span<const std::uint8_t>(bytes.data(), cut));
        EXPECT_FALSE(com::dde::Read(part, back)) << cut;
    }
    // One extra byte makes a complete record invalid, so a reader has to check that it used up its
    // input.
    bytes.push_back(0);
    win::ipc::Reader longer(bytes);
    EXPECT_FALSE(com::dde::Read(longer, back));
    const win::ipc::Bytes badAnswer = {9, 0, 0, 0, 0, 0, 0, 0, 0};
    win::ipc::Reader answer(badAnswer);
    com::dde::TransactionReply reply;
    EXPECT_FALSE(com::dde::Read(answer, reply));
}

} // namespace
