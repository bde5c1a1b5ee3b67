/*
 * Exercises COM objects that live in a second process, com_peer_child, against a running object
 * table both processes share. The tests that use the child start it, wait for its "ready" line,
 * bind one of its monikers to an IDispatch proxy and call members by name through that proxy.
 * Waiting for the line is needed, since the child's names can only be bound once it has registered
 * them. Values, BYREF arguments, failures and objects of this process then cross in both
 * directions, and several tests kill the child to see what remains. The last test needs no child:
 * it feeds bytes straight to the variant reader.
 */
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ComTestFixture.h"
#include "com/DispatchTable.h"
#include "com/ObjIdl.h"
#include "com/OleAuto.h"
#include "com/RemoteObjects.h"
#include "testsupport/ChildProcess.h"
#include "win/PeerService.h"
#include "win/WinWindow.h"

namespace {

// The object of com_peer_child, bound through the running object table.
class RemoteObjects : public ComTest {
protected:
    // The "!" delimiter becomes part of the display name, so the item "own" is listed as "!own" by
    // RunningNames. The caller owns the moniker returned.
    static IMoniker* Item(const wchar_t* name) {
        IMoniker* m = nullptr;
        EXPECT_EQ(CreateItemMoniker(L"!", name, &m), S_OK);
        return m;
    }

    // Looks the name up in the table and asks the object found for IDispatch. *out is cleared
    // first, so a name that is not in the table leaves the caller with null and the table's own
    // error code. On success the caller owns one reference in *out; the moniker, the table and the
    // intermediate IUnknown are released here.
    static HRESULT Bind(const wchar_t* name, IDispatch** out) {
        *out = nullptr;
        IRunningObjectTable* rot = nullptr;
        GetRunningObjectTable(0, &rot);
        IMoniker* m = Item(name);
        IUnknown* unknown = nullptr;
        HRESULT hr = rot->GetObject(m, &unknown);
        m->Release();
        rot->Release();
        if (FAILED(hr)) return hr;
        hr = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
        unknown->Release();
        return hr;
    }

    // Returns the display names in the order the enumerator yields them, which lets a test check
    // the order of registration as well as the contents.
    static std::vector<std::wstring> RunningNames() {
        std::vector<std::wstring> names;
        IRunningObjectTable* rot = nullptr;
        GetRunningObjectTable(0, &rot);
        IEnumMoniker* e = nullptr;
        rot->EnumRunning(&e);
        IMoniker* m = nullptr;
        IBindCtx* pbc = nullptr;
        CreateBindCtx(0, &pbc);
        // Asking for one moniker at a time is what permits a null count pointer. Next answers
        // S_FALSE at the end, which stops the loop. Each moniker fetched is a reference of its own
        // and is released in every round, whether or not its name could be read.
        while (e->Next(1, &m, nullptr) == S_OK) {
            LPOLESTR name = nullptr;
            if (SUCCEEDED(m->GetDisplayName(pbc, nullptr, &name))) {
                names.push_back(name);
                CoTaskMemFree(name);
            }
            m->Release();
        }
        pbc->Release();
        e->Release();
        rot->Release();
        return names;
    }

    // The arguments are given away: callers build or copy each VARIANT for the call and do not
    // clear it afterwards. A caller that still needs an object or a text after the call has to
    // keep its own reference or copy.
    static HRESULT Call(IDispatch* d, const wchar_t* member, std::vector<VARIANT> args, VARIANT* result) {
        return com::CallByName(d, member, DISPATCH_METHOD, std::move(args), result);
    }
};

// Makes a VARIANT that owns a new string. Whoever holds the VARIANT last has to clear it, or pass
// it to Call.
VARIANT Bstr(const wchar_t* text) {
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text);
    return v;
}

// An object of this process that the other calls back.
class Pinged final : public com::DispatchObject<> {
public:
    Pinged() {
        // An argument that cannot be read as text returns its error before the counter moves, so
        // m_calls counts just the calls that were answered. The answer contains the text received:
        // "ping" gives "ping pong", which shows that argument and result both made the trip.
        m_table.Add(L"Ping", 1, DISPATCH_METHOD, {L"text"}, [this](com::DispCall& call) {
            std::wstring text;
            if (HRESULT hr = call.String(0, text); FAILED(hr)) return hr;
            ++m_calls;
            return call.ReturnString(text + L" pong");
        });
    }
    int m_calls = 0;
};

TEST_F(RemoteObjects, TheTableHoldsEveryProcesssEntriesAndBindsAcross) {
    IRunningObjectTable* rot = nullptr;
    ASSERT_EQ(GetRunningObjectTable(0, &rot), S_OK);
    // The test holds the reference that comes with new and gives it back at the very end, after
    // Revoke has taken the entry out of the table.
    auto* own = new Pinged;
    IMoniker* ownName = Item(L"own");
    DWORD cookie = 0;
    // Registered before the child is started, so "!own" has to come first in the list checked
    // below. The cookie is the only handle for revoking the entry later.
    ASSERT_EQ(rot->Register(0, own->Identity(), ownName, &cookie), S_OK);
    cvtest::ChildProcess child("com_peer_child", {"second"});
    // rfind with position 0 can match only at the start, so a result of 0 means that the line
    // begins with "ready". On failure the line itself is printed.
    ASSERT_EQ(child.firstLine().rfind("ready", 0), 0u) << child.firstLine();

    // In the order they were registered, whichever process did it.
    EXPECT_EQ(RunningNames(), (std::vector<std::wstring>{L"!own", L"!peer", L"!second"}));
    IMoniker* peer = Item(L"PEER"); // item names compare without regard to case
    EXPECT_EQ(rot->IsRunning(peer), S_OK);
    IMoniker* none = Item(L"none");
    EXPECT_EQ(rot->IsRunning(none), S_FALSE);
    IUnknown* unknown = nullptr;
    EXPECT_EQ(rot->GetObject(none, &unknown), MK_E_UNAVAILABLE);
    EXPECT_EQ(unknown, nullptr);

    // The proxy stays bound past the child's death further down, so the same pointer shows both a
    // call that works and one that is cut off.
    IDispatch* d = nullptr;
    ASSERT_EQ(Bind(L"peer", &d), S_OK);
    VARIANT r;
    VariantInit(&r);
    EXPECT_EQ(Call(d, L"Echo", {Bstr(L"grüß")}, &r), S_OK);
    EXPECT_EQ(r.vt, VT_BSTR);
    EXPECT_STREQ(r.bstrVal, L"grüß");
    VariantClear(&r);

    // The child dies: its entries go, and its proxies report the loss.
    child.Kill();
    // The entry of this process survives, so only the dead process's names may be dropped from the
    // table.
    EXPECT_EQ(RunningNames(), std::vector<std::wstring>{L"!own"});
    EXPECT_EQ(rot->IsRunning(peer), S_FALSE);
    // The proxy is an object of this process and stays valid without its owner: calls on it fail
    // with a code, and it still has to be released.
    EXPECT_EQ(Call(d, L"Echo", {Bstr(L"x")}, &r), com::remote::RPC_E_DISCONNECTED);
    d->Release();

    EXPECT_EQ(rot->Revoke(cookie), S_OK);
    // The casts give the pointers one common type, which the braced list needs to be iterated.
    for (IUnknown* u : {static_cast<IUnknown*>(ownName), static_cast<IUnknown*>(peer),
                        static_cast<IUnknown*>(none), static_cast<IUnknown*>(rot)})
        u->Release();
    own->Release();
}

VARIANT Long(LONG value) {
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

// Global because the timer callback is a plain function pointer, and a lambda can convert to one
// only if it captures nothing.
int g_ticks = 0;

// A call waits as long as the owner lives (a dialog left open there longer
// than any fixed limit), and this process's own messages go on meanwhile; the
// owner's end ends the call at once, also while its process is not yet reaped.
TEST_F(RemoteObjects, ACallWaitsWhileItsOwnerLivesAndEndsWithIt) {
    cvtest::ChildProcess child("com_peer_child", {});
    ASSERT_EQ(child.firstLine().rfind("ready", 0), 0u) << child.firstLine();
    IDispatch* d = nullptr;
    ASSERT_EQ(Bind(L"peer", &d), S_OK);
    VARIANT r;
    VariantInit(&r);
    // Set back to zero so that a repeated run in the same process does not start with old ticks.
    g_ticks = 0;
    // A timer without a window calls back only when this thread dispatches messages. The ticks
    // therefore prove that the waiting call keeps pumping. In 1500 ms a 20 ms timer could fire
    // some 75 times, but the test asks for just one, as the rate depends on the machine's load.
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, [](HWND, UINT, std::uintptr_t, DWORD) { ++g_ticks; });
    EXPECT_EQ(Call(d, L"Wait", {Long(1500)}, &r), S_OK);
    KillTimer(nullptr, timer);
    EXPECT_GT(g_ticks, 0) << "the caller's timer ran while it waited";

    // The delay lets the main thread enter the call first, so the owner ends while the call is
    // pending and not before it. The pid is captured by value, which leaves the child object to
    // the main thread alone.
    std::thread killer([pid = child.pid()] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::kill(static_cast<pid_t>(pid), SIGKILL); // left unreaped while the call waits
    });
    const auto start = std::chrono::steady_clock::now();
    // The member is asked to wait 60 s and the limit is 30 s, so the call can pass only by
    // noticing the owner's end, not by the wait running out.
    EXPECT_EQ(Call(d, L"Wait", {Long(60000)}, &r), com::remote::RPC_E_DISCONNECTED);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    // A std::thread that is still joinable when it is destroyed terminates the program, so the
    // join has to come before the end of the test.
    killer.join();
    d->Release();
}

TEST_F(RemoteObjects, VariantsCrossByValueBothWays) {
    cvtest::ChildProcess child("com_peer_child");
    ASSERT_EQ(child.firstLine().rfind("ready", 0), 0u) << child.firstLine();
    IDispatch* d = nullptr;
    ASSERT_EQ(Bind(L"peer", &d), S_OK);

    // Each pair is element count, then lower bound: the first index runs 0 to 1, the second 1 to
    // 3, six elements in all. The uneven bounds would expose dimensions swapped on the way.
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {3, 1}};
    SAFEARRAY* doubles = SafeArrayCreate(VT_R8, 2, bounds);
    double* data = nullptr;
    SafeArrayAccessData(doubles, reinterpret_cast<void**>(&data));
    // Fills the storage in memory order, where the first index varies fastest: data[0] is element
    // (0,1), data[1] is (1,1), data[2] is (0,2).
    for (int i = 0; i < 6; ++i)
        data[i] = i * 1.5;
    SafeArrayUnaccessData(doubles);
    SAFEARRAY* mixed = SafeArrayCreateVector(VT_VARIANT, 0, 2);
    VARIANT* items = nullptr;
    SafeArrayAccessData(mixed, reinterpret_cast<void**>(&items));
    items[0] = Bstr(L"in");
    items[1].vt = VT_ARRAY | VT_R8;
    // A copy, because the same doubles also go into values[8]. Each array then has one owner, and
    // clearing the values at the end frees each of them once.
    SafeArrayCopy(doubles, &items[1].parray);
    SafeArrayUnaccessData(mixed);

    // Element 0 is never set and stays a null BSTR. That is the case checked after the round trip,
    // where null must not turn into an empty string.
    SAFEARRAY* texts = SafeArrayCreateVector(VT_BSTR, 0, 2);
    LONG at = 1;
    BSTR second = SysAllocString(L"zwei");
    // The array stores its own copy of the text, so the string made here is freed straight away.
    SafeArrayPutElement(texts, &at, second);
    SysFreeString(second);

    // values[0] gets no type below and stays VT_EMPTY, so the empty value makes the trip too. From
    // here on the arrays belong to their VARIANTs and are freed by VariantClear.
    std::vector<VARIANT> values(11);
    for (auto& v : values)
        VariantInit(&v);
    values[1].vt = VT_NULL;
    values[2].vt = VT_I2, values[2].iVal = -7;
    values[3].vt = VT_I4, values[3].lVal = 123456789;
    values[4].vt = VT_R8, values[4].dblVal = -0.125;
    values[5].vt = VT_BOOL, values[5].boolVal = VARIANT_TRUE;
    values[6] = Bstr(L"text");
    values[7].vt = VT_ERROR, values[7].scode = DISP_E_PARAMNOTFOUND;
    values[8].vt = VT_ARRAY | VT_R8, values[8].parray = doubles;
    values[9].vt = VT_ARRAY | VT_VARIANT, values[9].parray = mixed;
    values[10].vt = VT_ARRAY | VT_BSTR, values[10].parray = texts;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The call uses up its argument, while values[i] is needed afterwards for the comparison,
        // so a copy is sent.
        VARIANT arg;
        VariantInit(&arg);
        VariantCopy(&arg, &values[i]);
        VARIANT r;
        VariantInit(&r);
        ASSERT_EQ(Call(d, L"Echo", {arg}, &r), S_OK) << i;
        EXPECT_EQ(r.vt, values[i].vt) << i;
        VARIANT asText;
        VariantInit(&asText);
        // Plain values are compared as texts, which spares a branch for each type. For VT_EMPTY
        // and VT_NULL the type is the whole value, and errors and arrays have their own checks
        // below.
        if (!(r.vt & VT_ARRAY) && r.vt != VT_ERROR && r.vt != VT_NULL && r.vt != VT_EMPTY) {
            VARIANT expected;
            VariantInit(&expected);
            VariantChangeType(&asText, &r, 0, VT_BSTR);
            VariantChangeType(&expected, &values[i], 0, VT_BSTR);
            EXPECT_STREQ(asText.bstrVal, expected.bstrVal) << i;
            VariantClear(&expected);
        }
        if (r.vt == VT_ERROR) {
            EXPECT_EQ(r.scode, DISP_E_PARAMNOTFOUND);
        }
        if (r.vt == (VT_ARRAY | VT_R8)) {
            LONG low = 0, high = 0;
            EXPECT_EQ(SafeArrayGetDim(r.parray), 2u);
            // Dimensions are numbered from 1, so 2 means the second one, with the bounds 1 to 3
            // given above.
            SafeArrayGetLBound(r.parray, 2, &low);
            SafeArrayGetUBound(r.parray, 2, &high);
            EXPECT_EQ(low, 1);
            EXPECT_EQ(high, 3);
            // Element (1,3) lies at offset (1 - 0) + 2 * (3 - 1) = 5, the last of the six, and
            // holds 5 * 1.5 = 7.5. A transposed or shifted array would give another number.
            LONG at[2] = {1, 3};
            double x = 0;
            SafeArrayGetElement(r.parray, at, &x);
            EXPECT_EQ(x, 7.5);
        }
        if (r.vt == (VT_ARRAY | VT_VARIANT)) {
            // Fetches the nested array out of the outer one. SafeArrayGetElement hands back a
            // copy, so inner is cleared separately from r.
            LONG at = 1;
            VARIANT inner;
            VariantInit(&inner);
            SafeArrayGetElement(r.parray, &at, &inner);
            EXPECT_EQ(inner.vt, VT_ARRAY | VT_R8);
            VariantClear(&inner);
        }
        if (r.vt == (VT_ARRAY | VT_BSTR)) {
            BSTR* got = nullptr;
            ASSERT_EQ(SafeArrayAccessData(r.parray, reinterpret_cast<void**>(&got)), S_OK);
            EXPECT_EQ(got[0], nullptr); // a null text stays null
            EXPECT_STREQ(got[1], L"zwei");
            SafeArrayUnaccessData(r.parray);
        }
        VariantClear(&asText);
        VariantClear(&r);
    }
    // A result that cannot cross is the call's failure, not an empty success.
    VARIANT odd;
    VariantInit(&odd);
    EXPECT_EQ(Call(d, L"Odd", {}, &odd), DISP_E_BADVARTYPE);
    EXPECT_EQ(odd.vt, VT_EMPTY);
    for (auto& v : values)
        VariantClear(&v);

    // BYREF values come back changed.
    LONG number = 21;
    BSTR text = SysAllocString(L"a");
    VARIANT any;
    VariantInit(&any);
    VARIANT refs[3];
    refs[0].vt = VT_BYREF | VT_I4, refs[0].plVal = &number;
    refs[1].vt = VT_BYREF | VT_BSTR, refs[1].pbstrVal = &text;
    refs[2].vt = VT_BYREF | VT_VARIANT, refs[2].pvarVal = &any;
    for (VARIANT& ref : refs)
        EXPECT_EQ(Call(d, L"Twice", {ref}, nullptr), S_OK);
    EXPECT_EQ(number, 42);
    EXPECT_STREQ(text, L"a+");
    EXPECT_EQ(any.vt, VT_I4);
    EXPECT_EQ(any.lVal, 42);
    // The pointer in text was replaced through the reference, so this frees the string that came
    // back.
    SysFreeString(text);

    // Failures keep their description.
    EXCEPINFO excep{};
    DISPID fail = 0;
    LPOLESTR name = const_cast<LPOLESTR>(L"Fail");
    ASSERT_EQ(d->GetIDsOfNames(IID_NULL, &name, 1, 0, &fail), S_OK);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(d->Invoke(fail, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, &excep, nullptr),
              DISP_E_EXCEPTION);
    EXPECT_STREQ(excep.bstrDescription, L"refused");
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrDescription);
    // The proxy has to pass on a failed name lookup as such, and not return an id that fails only
    // at Invoke.
    name = const_cast<LPOLESTR>(L"Nothing");
    EXPECT_EQ(d->GetIDsOfNames(IID_NULL, &name, 1, 0, &fail), DISP_E_UNKNOWNNAME);
    d->Release();
}

TEST_F(RemoteObjects, AnObjectHandedOverIsCalledBackWhileTheCallerWaits) {
    cvtest::ChildProcess child("com_peer_child");
    ASSERT_EQ(child.firstLine().rfind("ready", 0), 0u) << child.firstLine();
    IDispatch* d = nullptr;
    ASSERT_EQ(Bind(L"peer", &d), S_OK);
    auto* pinged = new Pinged;
    VARIANT arg;
    arg.vt = VT_DISPATCH;
    arg.pdispVal = pinged;
    // Two references: the one from new stays with the test, which reads m_calls after the call,
    // and this one goes with the argument.
    pinged->AddRef();
    VARIANT r;
    VariantInit(&r);
    // Call is still waiting for its result when Ping arrives, so the wait itself has to serve
    // incoming calls. Otherwise both processes would wait for each other.
    ASSERT_EQ(Call(d, L"CallBack", {arg}, &r), S_OK);
    EXPECT_EQ(r.vt, VT_BSTR);
    EXPECT_STREQ(r.bstrVal, L"ping pong");
    EXPECT_EQ(pinged->m_calls, 1);
    VariantClear(&r);
    // The other process let go of its proxy: nothing stays exported.
    EXPECT_EQ(com::remote::ExportedObjects(), 0u);
    pinged->Release();
    // Quit lets the child end by itself, and Reap then returns its exit code; 0 means that it left
    // in good order. The proxy is released only after that.
    EXPECT_EQ(Call(d, L"Quit", {}, nullptr), S_OK);
    EXPECT_EQ(child.Reap(), 0);
    d->Release();
}

// What a process held of this one's objects is let go when it ends without releasing it.
TEST_F(RemoteObjects, AnObjectHeldByAProcessThatEndsIsReleased) {
    cvtest::ChildProcess child("com_peer_child");
    ASSERT_EQ(child.firstLine().rfind("ready", 0), 0u) << child.firstLine();
    IDispatch* d = nullptr;
    ASSERT_EQ(Bind(L"peer", &d), S_OK);
    auto* kept = new Pinged;
    VARIANT arg;
    arg.vt = VT_DISPATCH;
    arg.pdispVal = kept;
    // The reference given away with the argument. The one from new stays with the test for the
    // final count.
    kept->AddRef();
    ASSERT_EQ(Call(d, L"Keep", {arg}, nullptr), S_OK);
    // Keep has returned, yet the object is still exported, because the other process holds on to
    // its proxy.
    EXPECT_EQ(com::remote::ExportedObjects(), 1u);
    // Killed, the child sends no release, so the export can go only when the lost connection is
    // noticed. Pump is repeated until the count drops, at most 50 times, so a failure ends in the
    // check below and not in an endless loop.
    child.Kill();
    // The next wait finds its connection closed.
    for (int i = 0; i < 50 && com::remote::ExportedObjects() > 0; ++i)
        win::ipc::Pump(100);
    EXPECT_EQ(com::remote::ExportedObjects(), 0u);
    // Zero means that the test's reference was the last one: the argument's and the export's are
    // both gone.
    EXPECT_EQ(kept->Release(), 0u);
    d->Release();
}

// Bytes from another process that break a bound give no value and no crash.
TEST_F(RemoteObjects, MalformedValuesAreRefused) {
    auto bytes = [](std::initializer_list<std::uint8_t> b) { return win::ipc::Bytes(b); };
    const win::ipc::Bytes cases[] = {
        bytes({}),                                                              // nothing
        bytes({3, 0, 1}),                                                       // I4 cut short
        bytes({8, 0, 1, 5, 0, 0, 0, 'a', 0, 0, 0}),                             // BSTR count past the end
        bytes({0x0C, 0x20, 1, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0}), // array count past the end
        bytes({0x0C, 0x20, 1, 9, 0, 0, 0}),                                     // too many dimensions
        bytes({0x44, 0, 0}),                                                    // a type that does not cross
        bytes({9, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}), // an object of a third process
    };
    for (const auto& b : cases) {
        // Each case gets a fresh Reader, so a refused value cannot shift the position for the next
        // one.
        win::ipc::Reader in(b);
        VARIANT v;
        EXPECT_FALSE(com::remote::ReadVariant(in, 2, v));
        // A refusal must leave an empty VARIANT, so the caller finds no half-read string or array
        // in it.
        EXPECT_EQ(v.vt, VT_EMPTY);
    }
    // Arrays of arrays end at their depth.
    win::ipc::Writer deep;
    // The loop runs from 0 to kMaxVariantDepth + 1 inclusive and nests kMaxVariantDepth + 2
    // arrays, which is past the limit whatever its value. Without a limit, the recursion would be
    // as deep as the sender likes.
    for (int i = 0; i <= com::remote::kMaxVariantDepth + 1; ++i) {
        deep.U16(VT_ARRAY | VT_VARIANT);
        deep.U8(1);
        deep.U32(1);
        deep.U32(1);
        deep.I32(0);
    }
    deep.U16(VT_EMPTY);
    win::ipc::Reader in(deep.bytes());
    VARIANT v;
    EXPECT_FALSE(com::remote::ReadVariant(in, 2, v));
}

} // namespace
