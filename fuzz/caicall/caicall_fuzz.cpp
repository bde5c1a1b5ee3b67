// Arbitrary input for the PDM integration module. The first byte is the
// mode: even, the rest is decoded into a VARIANT tree (texts, numbers,
// arrays of one or two dimensions, references, nesting bounded) that is the
// argument of ICAI_Call's first method; odd, the rest is the text of the
// PDM's ARX-applications macro, which is split and every entry resolved.
// The PDM's callback answers every macro with that text; the host is never
// found, and a start gives up at its first wait.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "ApplicationManager.h"
#include "CAICallbackManager.h"
#include "CAI_Call.h"
#include "com/ComObject.h"
#include "ed/EdSession.h"
#include "ed/InputSource.h"
#include "win/WinPath.h"

namespace {

std::filesystem::path g_folder;
std::wstring g_answer;

class FuzzCallback final : public com::ComObject<ICAI_Callback> {
public:
    HRESULT GetTypeInfoCount(UINT* n) override { return n ? (*n = 0, S_OK) : E_POINTER; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    HRESULT CallFunction(BSTR, BSTR, BSTR, LONG* result) override { return *result = 0, S_OK; }
    HRESULT Reserved8() override { return E_FAIL; }
    HRESULT Reserved9() override { return E_FAIL; }
    HRESULT Reserved10() override { return E_FAIL; }
    HRESULT GetText(BSTR key, BSTR* text) override { return *text = SysAllocString(key), S_OK; }
    HRESULT Evaluate(BSTR expression, BSTR* result) override {
        const std::wstring e = expression ? expression : L"";
        *result = SysAllocString(e == L"$_CMPXVER" ? L"600" : g_answer.c_str());
        return S_OK;
    }

protected:
    void* FindInterface(REFIID riid) override {
        if (riid == IID_IDispatch || riid == IID_ICAI_Callback) return static_cast<ICAI_Callback*>(this);
        return ComObject::FindInterface(riid);
    }
};

// Waits that never wait: the waiting thread ends at once, and the binding
// loop ends at its first pause.
class FuzzWaits final : public CAIWaits {
public:
    void Sleep(DWORD) override { throw std::runtime_error("no host in the fuzz run"); }
    DWORD Wait(HANDLE, DWORD) override { return WAIT_OBJECT_0; }
};
FuzzWaits g_waits;
// No user: every question gets the answer of an input that has ended.
ed::QueueInput g_noInput;

void SetUp() {
    if (!g_folder.empty()) return;
    std::string pattern = (std::filesystem::temp_directory_path() / "caicall-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    g_folder = pattern;
    win::ResetForTests(g_folder);
    CoInitialize(nullptr);
    SetCAIWaits(&g_waits);
    ed::session().pushInput(&g_noInput);
}

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    std::uint8_t Byte() { return at < size ? data[at++] : 0; }
    std::wstring Text() {
        const std::size_t n = Byte() % 48;
        std::wstring out;
        for (std::size_t i = 0; i < n && at < size; ++i)
            out += static_cast<wchar_t>(Byte());
        return out;
    }
};

// One VARIANT from the reader; `out` is cleared by the caller.
void Decode(Reader& in, VARIANT& out, int depth) {
    VariantInit(&out);
    const std::uint8_t kind = in.Byte() % 9;
    switch (kind) {
    case 1:
        out.vt = VT_NULL;
        break;
    case 2:
        out.vt = VT_I4;
        out.lVal = static_cast<std::int8_t>(in.Byte());
        break;
    case 3: {
        const std::wstring t = in.Text();
        out.vt = VT_BSTR;
        out.bstrVal = SysAllocStringLen(t.c_str(), static_cast<UINT>(t.size()));
        break;
    }
    case 4:
    case 5: {
        if (depth > 3) break;
        const UINT dims = 1 + in.Byte() % 2;
        SAFEARRAYBOUND bounds[2];
        ULONG total = 1;
        for (UINT d = 0; d < dims; ++d) {
            bounds[d].cElements = in.Byte() % 5;
            bounds[d].lLbound = static_cast<std::int8_t>(in.Byte());
            total *= bounds[d].cElements;
        }
        const VARTYPE type = kind == 4 ? VT_VARIANT : VT_BSTR;
        SAFEARRAY* array = SafeArrayCreate(type, dims, bounds);
        if (!array) break;
        void* cells = nullptr;
        if (SUCCEEDED(SafeArrayAccessData(array, &cells))) {
            for (ULONG i = 0; i < total; ++i) {
                if (type == VT_VARIANT) {
                    Decode(in, static_cast<VARIANT*>(cells)[i], depth + 1);
                } else {
                    const std::wstring t = in.Text();
                    static_cast<BSTR*>(cells)[i] = SysAllocString(t.c_str());
                }
            }
            SafeArrayUnaccessData(array);
        }
        out.vt = VT_ARRAY | type;
        out.parray = array;
        break;
    }
    case 6:
        out.vt = VT_DISPATCH;
        out.pdispVal = nullptr;
        break;
    case 7:
        out.vt = VT_ERROR;
        out.scode = DISP_E_PARAMNOTFOUND;
        break;
    default:
        break;
    }
}

void FuzzCall(Reader& in, FuzzCallback* callback) {
    VARIANT tree;
    Decode(in, tree, 0);
    VARIANT argument = tree;
    switch (in.Byte() % 3) {
    case 1: // the array by reference
        if (tree.vt & VT_ARRAY) {
            argument.vt = static_cast<VARTYPE>(tree.vt | VT_BYREF);
            argument.pparray = &tree.parray;
        }
        break;
    case 2: // the variant by reference
        argument.vt = VT_VARIANT | VT_BYREF;
        argument.pvarVal = &tree;
        break;
    default:
        break;
    }
    g_answer = in.Text();
    CCAI_Call* call = new CCAI_Call;
    call->Call(callback, argument);
    call->Release();
    VariantClear(&tree);
}

void FuzzArxList(const std::uint8_t* data, std::size_t size, FuzzCallback* callback) {
    g_answer.assign(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
    CCAICallbackManager& pdm = CCAICallbackManager::Instance();
    pdm.SetCallback(callback);
    for (CCAICallbackManager::Position at = pdm.ArxApplications(); at != CCAICallbackManager::kNoPosition;)
        pdm.NextArxApplication(at);
    pdm.ReleaseCallback();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SetUp();
    if (size == 0) return 0;
    FuzzCallback* callback = new FuzzCallback;
    if (data[0] % 2 == 0) {
        Reader in{data + 1, size - 1};
        FuzzCall(in, callback);
    } else {
        FuzzArxList(data + 1, size - 1, callback);
    }
    callback->Release();
    return 0;
}
