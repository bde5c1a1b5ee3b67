/*
 * Sets up the surroundings in which the link's tests run: a DDE server and a callback object that
 * play the PDM, plus the registered automation servers. SetUp builds them before a test loads the
 * module, and TearDown takes them apart with the module's objects going first. The fakes record
 * what they are asked and answer from tables the test fills, while TakeSent and TakeMessages hand
 * over what the host was given and clear it for the next check.
 */
#include "CmpFixture.h"

#include <new>

#include "CmpModule.h"
#include "DocData.h"
#include "com/AcadAutomation.h"
#include "com/ComRuntime.h"
#include "com/Ddeml.h"
#include "com/HostAutomation.h"
#include "db/AcDbDatabase.h"
#include "ed/AcEdCommandStack.h"
#include "ed/AcRxApp.h"
#include "ed/DocState.h"
#include "ed/EdSession.h"
#include "testsupport/ResetHooks.h"
#include "ui/MessageBoxLog.h"
#include "win/WinFile.h"
#include "win/WinPath.h"
#include "win/WinProcess.h"

namespace {

// What a call to a program that has gone gives.
constexpr HRESULT kPdmGone = static_cast<HRESULT>(0x80010108u);

// Shared between the server callback, which has no context of its own, and the tests, which reach
// it through Pdm(). SetUp replaces it, so nothing carries over.
PdmDde g_pdm;
DWORD g_ddeInst = 0;
HSZ g_service = nullptr;

HDDEDATA CALLBACK PdmServer(UINT type, UINT, HCONV, HSZ, HSZ item, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
    // Any nonzero value accepts the conversation.
    if (type == XTYP_CONNECT) return reinterpret_cast<HDDEDATA>(1);
    if (type == XTYP_EXECUTE) {
        DWORD size = 0;
        const auto* text = reinterpret_cast<const wchar_t*>(DdeAccessData(data, &size));
        // The size covers the ending null, which is dropped: a text of 4 characters arrives as 5
        // units, and 5 - 1 = 4 are kept.
        g_pdm.executes.emplace_back(text, size / sizeof(wchar_t) - 1);
        return reinterpret_cast<HDDEDATA>(static_cast<ULONG_PTR>(DDE_FACK));
    }
    if (type == XTYP_REQUEST) {
        wchar_t name[1024] = {};
        DdeQueryStringW(g_ddeInst, item, name, 1024, CP_WINUNICODE);
        g_pdm.requests.emplace_back(name);
        auto it = g_pdm.answers.find(name);
        // A null handle tells the client that there is no data for the item. The request has been
        // recorded by then.
        if (it == g_pdm.answers.end()) return nullptr;
        // The answer is sent as CF_TEXT bytes, with one added for the ending null: "abc" goes out
        // as 4 bytes.
        return DdeCreateDataHandle(g_ddeInst, reinterpret_cast<LPBYTE>(it->second.data()),
                                   static_cast<DWORD>(it->second.size() + 1), 0, nullptr, CF_TEXT, 0);
    }
    return nullptr;
}

std::wstring Text(BSTR b) {
    // A null string is recorded as "(null)", so that a test can tell it from an empty one.
    return b ? std::wstring(b, SysStringLen(b)) : std::wstring(L"(null)");
}

} // namespace

PdmDde& Pdm() {
    return g_pdm;
}

void ServePdm() {
    MSG msg;
    // Takes what is waiting and returns when the queue is empty; it does not block for later
    // messages.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
}

STDMETHODIMP FakeCallback::QueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IUnknown || riid == IID_IDispatch || (riid == IID_ICAI_Callback && !dispOnly)) {
        *ppv = static_cast<ICAI_Callback*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP FakeCallback::GetTypeInfoCount(UINT* n) {
    *n = 0;
    return S_OK;
}

HRESULT FakeCallback::CallFunction(BSTR name, BSTR argument1, BSTR argument2, LONG* result) {
    // Recorded before the failure switches are looked at, so calls that throw or find the PDM gone
    // show up in the log too. GetText and Evaluate do the same.
    calls.push_back(L"CallFunction " + Text(name) + L" " + Text(argument1) + L" " + Text(argument2));
    if (throws) throw std::bad_alloc();
    if (gone) return kPdmGone;
    *result = functionResult;
    return S_OK;
}

HRESULT FakeCallback::GetText(BSTR key, BSTR* text) {
    calls.push_back(L"GetText " + Text(key));
    if (throws) throw std::bad_alloc();
    if (gone) return kPdmGone;
    // An unknown key succeeds with an empty string, whereas Evaluate below succeeds with a null
    // one.
    auto it = texts.find(Text(key));
    *text = SysAllocString(it == texts.end() ? L"" : it->second.c_str());
    return S_OK;
}

HRESULT FakeCallback::Evaluate(BSTR expression, BSTR* result) {
    calls.push_back(L"Evaluate " + Text(expression));
    if (throws) throw std::bad_alloc();
    if (gone) return kPdmGone;
    auto it = values.find(Text(expression));
    *result = it == values.end() ? nullptr : SysAllocString(it->second.c_str());
    return S_OK;
}

void CmpTest::SetUp() {
    RootTest::SetUp();
    g_pdm = PdmDde{};
    PdmVersion = 0;
    // S_OK rather than S_FALSE also proves that COM was not left initialized on this thread by an
    // earlier test.
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ASSERT_EQ(com::RegisterHostAutomation(), S_OK);
    m_setwatch = LoadLibraryW((win::ExecutableFolder() / "Setwatch.so").wstring().c_str());
    ASSERT_NE(m_setwatch, nullptr);
    auto reg = reinterpret_cast<HRESULT (*)()>(GetProcAddress(m_setwatch, "DllRegisterServer"));
    ASSERT_EQ(reg(), S_OK);
    ASSERT_EQ(DdeInitializeW(&g_ddeInst, PdmServer, APPCLASS_STANDARD, 0), DMLERR_NO_ERROR);
    g_service = DdeCreateStringHandleW(g_ddeInst, L"AIM.COMPASS5.DDE", CP_WINUNICODE);
    ASSERT_NE(DdeNameService(g_ddeInst, g_service, nullptr, DNS_REGISTER), nullptr);
    acDocManager->closeAll();
    // The engine's request command, which a symbol insert types; the tests
    // look at what is sent, not at what it does.
    ASSERT_EQ(acedRegCmds->addCommand(L"CMPTEST_ENGINE", L"CV", L"CV", ACRX_CMD_MODAL, [] {}), Acad::eOk);
    ed::session().clearTranscript();
    ed::session().pushInput(&m_input);
    ui::ClearMessageBoxLog();
}

void CmpTest::TearDown() {
    // The object's code lives in the module, so its reference has to go before the module is
    // unloaded.
    if (m_app) m_app->Release();
    m_app = nullptr;
    ed::session().popInput(&m_input);
    acDocManager->closeAll();
    acrxDynamicLinker->unloadAll();
    acedRegCmds->removeGroup(L"CMPTEST_ENGINE");
    CmpResetForTests();
    // The string handle belongs to the DDE instance and is freed while that instance still exists.
    DdeFreeStringHandle(g_ddeInst, g_service);
    DdeUninitialize(g_ddeInst);
    g_ddeInst = 0;
    CoUninitialize();
    com::ResetForTests();
    if (m_setwatch) FreeLibrary(m_setwatch);
    RootTest::TearDown();
}

void CmpTest::LoadModule() {
    ASSERT_TRUE(acrxDynamicLinker->loadModule(L"CRVNcmp24", false)) << acrxDynamicLinker->lastError();
    m_loaded = true;
}

AcApDocument* CmpTest::OpenDrawing(const std::wstring& name) {
    const std::wstring path = L"C:\\" + name;
    {
        // The block closes the database before the host opens the file it wrote.
        AcDbDatabase db;
        EXPECT_EQ(db.saveAs(path.c_str()), Acad::eOk);
    }
    AcApDocument* doc = acDocManager->openDocument(path);
    EXPECT_NE(doc, nullptr) << acDocManager->lastError();
    return doc;
}

ICRVNApplication17* CmpTest::Application() {
    // Made on first use and kept for the test; the fixture owns the reference, so callers do not
    // release it.
    if (!m_app) {
        IDispatch* object = nullptr;
        EXPECT_EQ(CoCreateInstance(CLSID_CRVNApplication17, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                   reinterpret_cast<void**>(&object)),
                  S_OK);
        if (object) {
            EXPECT_EQ(object->QueryInterface(IID_ICRVNApplication17, reinterpret_cast<void**>(&m_app)), S_OK);
            object->Release();
        }
    }
    return m_app;
}

std::wstring CmpTest::TakeSent() {
    AcApDocument* doc = acDocManager->curDocument();
    if (!doc) return std::wstring();
    ed::DocState& state = ed::docState(doc);
    std::wstring sent(state.unreadInput());
    // The unread text is dropped together with its echo, read position and queue, so the host does
    // not run it later and the next call returns new input only.
    state.pendingInput.clear();
    state.pendingEcho.clear();
    state.pendingRead = 0;
    state.queued.clear();
    return sent;
}

std::vector<std::wstring> CmpTest::TakeMessages() {
    std::vector<std::wstring> shown;
    for (const ui::MessageBoxRecord& box : ui::MessageBoxLog())
        shown.push_back(box.caption + L"|" + box.text);
    ui::ClearMessageBoxLog();
    return shown;
}

void CmpTest::Run(const std::wstring& typed) {
    ed::session().executeTyped(typed);
}

CAICallbackHandler* CmpTest::Handler() const {
    return CmpHandler();
}
