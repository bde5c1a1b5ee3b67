/*
 * Answers automation calls from the PDM and turns them into changes of the current drawing's link
 * or into command-line input. A static factory makes the objects; late-bound callers look up a
 * method's number with GetIDsOfNames and pass it to Invoke, which checks and unpacks the arguments
 * before calling the typed method. Reference counting is split in two so that the object can be
 * aggregated: the inner IUnknown owns the count, and the outer methods forward to the controlling
 * object if there is one. Exceptions in the methods that work on the link or insert a drawing
 * become HRESULTs.
 */
#include "CRVNApplication17.h"

#include <cwctype>
#include <new>
#include <string>

#include "CAICallbackHandler.h"
#include "CmpEditorReactor.h"
#include "CmpModule.h"
#include "DocData.h"
#include "InsertDialog.h"
#include "db/AcDbDatabase.h"
#include "ed/AcApDocManager.h"
#include "ed/AcEdCommandStack.h"
#include "ed/aced.h"
#include "pdm/CaiInterfaces.h"
#include "ui/Resources.h"
#include "ui/WinApp.h"
#include "win/WinFile.h"

namespace {

// Holds the host's OLE lock for one method call.
class OleLock {
public:
    // The result is remembered, because the destructor may clear only a lock that this object
    // really got. Methods that use the lock return E_ACCESSDENIED when it is refused.
    OleLock() : m_held(acedSetOLELock(0, 0)) {}
    ~OleLock() {
        if (m_held) acedClearOLELock(0);
    }
    OleLock(const OleLock&) = delete;
    OleLock& operator=(const OleLock&) = delete;
    bool Held() const { return m_held; }

private:
    bool m_held;
};

struct MemberName {
    const wchar_t* name;
    DISPID id;
};
// GetIDsOfNames searches this table. A new method needs an entry here as well as a case in Invoke
// with its argument count.
const MemberName kMembers[] = {
    {L"SetCAICallback", DISPID_CRVN_SETCAICALLBACK},
    {L"SetSymbol", DISPID_CRVN_SETSYMBOL},
    {L"InsertDrawing", DISPID_CRVN_INSERTDRAWING},
    {L"SetOpenDocFromCAI", DISPID_CRVN_SETOPENDOCFROMCAI},
};

bool SameNameNoCase(const wchar_t* a, const wchar_t* b) {
    for (; *a && *b; ++a, ++b)
        if (std::towlower(*a) != std::towlower(*b)) return false;
    // The loop stops at the end of the shorter name, so this is true only when both ended
    // together. "SetSymbol" and "setsymbol" match, "Set" and "SetSymbol" do not.
    return *a == *b;
}

// Argument i (0 = first) of an Invoke, which DISPPARAMS keeps last first.
VARIANT* Argument(DISPPARAMS* params, UINT i) {
    // For SetSymbol with two arguments, argument 0 is rgvarg[1] and argument 1 is rgvarg[0]. The
    // index must be below cArgs, or the unsigned subtraction wraps; Invoke checks the count first.
    return &params->rgvarg[params->cArgs - 1 - i];
}

// A text argument as a BSTR of the caller's or a converted copy in `owned`.
HRESULT TextArgument(VARIANT* arg, VARIANT& owned, BSTR& text) {
    VARIANT* value = arg;
    // Script callers may pass a variable as a reference to another VARIANT. One such level is
    // followed before the type is looked at.
    if (arg->vt == (VT_BYREF | VT_VARIANT) && arg->pvarVal) value = arg->pvarVal;
    if (value->vt == VT_BSTR) {
        // The string is borrowed and `owned` stays empty, so clearing `owned` later does not free
        // the caller's text.
        text = value->bstrVal;
        return S_OK;
    }
    if (value->vt == (VT_BYREF | VT_BSTR)) {
        text = value->pbstrVal ? *value->pbstrVal : nullptr;
        return S_OK;
    }
    // Other types are converted, so the number 5 arrives as "5". The result belongs to `owned` and
    // is valid until the caller clears it.
    const HRESULT hr = VariantChangeType(&owned, value, 0, VT_BSTR);
    if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
    text = owned.bstrVal;
    return S_OK;
}

// An object argument; empty and null give null.
HRESULT ObjectArgument(VARIANT* arg, IDispatch*& object) {
    VARIANT* value = arg;
    if (arg->vt == (VT_BYREF | VT_VARIANT) && arg->pvarVal) value = arg->pvarVal;
    switch (value->vt) {
    case VT_DISPATCH:
        // The pointer is passed on without an AddRef; it is good for the length of the Invoke
        // call, during which the caller keeps its argument alive.
        object = value->pdispVal;
        return S_OK;
    case VT_BYREF | VT_DISPATCH:
        object = value->ppdispVal ? *value->ppdispVal : nullptr;
        return S_OK;
    case VT_EMPTY:
    case VT_NULL:
        object = nullptr;
        return S_OK;
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

// The text of a file name as it can go inside the double quotes of a command
// line: no quote and no control character, which would end the name and type
// commands of their own.
bool SafeForCommandLine(const std::wstring& file) {
    for (wchar_t c : file)
        if (c == L'"' || c < 0x20 || c == 0x7F) return false;
    return true;
}

class CApplication17Factory final : public IClassFactory {
public:
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The class object lives as long as the module.
    STDMETHOD_(ULONG, AddRef)() override { return 2; }
    // Constant counts: the factory is a static object and must not be deleted by a Release.
    // Keeping the module loaded is left to LockServer and the count of living objects.
    STDMETHOD_(ULONG, Release)() override { return 1; }
    STDMETHOD(CreateInstance)(IUnknown* outer, REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        // An aggregating object asks for the inner IUnknown and nothing else.
        if (outer && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
        // The object starts with one reference of its own. QueryInterface adds the caller's, and
        // the Release below gives up the first, so a refused interface destroys the object at
        // once. All this goes through Inner, because the object's own methods would count on the
        // outer object when aggregated.
        CCRVNApplication17* object = new (std::nothrow) CCRVNApplication17(outer);
        if (!object) return E_OUTOFMEMORY;
        const HRESULT hr = object->Inner()->QueryInterface(riid, ppv);
        object->Inner()->Release();
        return hr;
    }
    STDMETHOD(LockServer)(BOOL lock) override {
        CmpLock(lock != FALSE);
        return S_OK;
    }
};

CApplication17Factory g_factory;

} // namespace

HRESULT CmpGetClassObject(REFIID riid, void** ppv) {
    return g_factory.QueryInterface(riid, ppv);
}

// The outer pointer is kept without an AddRef. The outer object owns this one through Inner, and a
// counted pointer back would keep both alive for good.
CCRVNApplication17::CCRVNApplication17(IUnknown* outer) : m_outer(outer) {
    m_inner.self = this;
    CmpObjectMade();
}

CCRVNApplication17::~CCRVNApplication17() {
    CmpObjectGone();
}

STDMETHODIMP CCRVNApplication17::InnerUnknown::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown) {
        *ppv = static_cast<IUnknown*>(this);
    } else if (riid == IID_IDispatch || riid == IID_ICRVNApplication17) {
        *ppv = static_cast<ICRVNApplication17*>(self);
    } else if (riid == IID_ISupportErrorInfo) {
        *ppv = static_cast<ISupportErrorInfo*>(self);
    } else {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The count goes through the pointer just returned. For IUnknown that is the inner count; for
    // the other interfaces it is the outer object's count while aggregated, as COM requires.
    static_cast<IUnknown*>(*ppv)->AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CCRVNApplication17::InnerUnknown::AddRef() {
    return ++self->m_refs;
}

STDMETHODIMP_(ULONG) CCRVNApplication17::InnerUnknown::Release() {
    // The new count is copied to a local, since this struct is a member of the object and is gone
    // after the delete.
    const ULONG left = --self->m_refs;
    if (left == 0) delete self;
    return left;
}

STDMETHODIMP CCRVNApplication17::QueryInterface(REFIID riid, void** ppv) {
    return m_outer ? m_outer->QueryInterface(riid, ppv) : m_inner.QueryInterface(riid, ppv);
}

STDMETHODIMP_(ULONG) CCRVNApplication17::AddRef() {
    return m_outer ? m_outer->AddRef() : m_inner.AddRef();
}

STDMETHODIMP_(ULONG) CCRVNApplication17::Release() {
    return m_outer ? m_outer->Release() : m_inner.Release();
}

STDMETHODIMP CCRVNApplication17::GetTypeInfoCount(UINT* pctinfo) {
    // Zero tells callers that no type information is offered, in line with E_NOTIMPL from
    // GetTypeInfo.
    if (!pctinfo) return E_POINTER;
    *pctinfo = 0;
    return S_OK;
}

STDMETHODIMP CCRVNApplication17::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) {
    if (ppTInfo) *ppTInfo = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CCRVNApplication17::GetIDsOfNames(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID,
                                               DISPID* rgDispId) {
    if (!rgszNames || !rgDispId) return E_POINTER;
    if (cNames == 0) return E_INVALIDARG;
    HRESULT hr = S_OK;
    rgDispId[0] = DISPID_UNKNOWN;
    for (const MemberName& member : kMembers) {
        if (rgszNames[0] && SameNameNoCase(rgszNames[0], member.name)) rgDispId[0] = member.id;
    }
    // The first name is the method and is looked up even when parameter names follow. With more
    // than one name the result is DISP_E_UNKNOWNNAME, but rgDispId[0] still holds the number of a
    // known method.
    if (rgDispId[0] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    // The methods' parameters are not named for callers.
    for (UINT i = 1; i < cNames; ++i) {
        rgDispId[i] = DISPID_UNKNOWN;
        hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

STDMETHODIMP CCRVNApplication17::Invoke(DISPID dispIdMember, REFIID, LCID, WORD wFlags,
                                        DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO*,
                                        UINT* puArgErr) {
    // Callers may set the property-get flag together with the method flag, so the method bit is
    // tested alone. A pure property access is refused.
    if (!(wFlags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
    // Stands in for missing parameters, so the checks below see zero arguments. SetOpenDocFromCAI
    // then works with a null pDispParams, and the other methods fail with DISP_E_BADPARAMCOUNT.
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    DISPPARAMS* params = pDispParams ? pDispParams : &none;
    if (params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
    if (pVarResult) VariantInit(pVarResult);
    UINT wanted = 0;
    switch (dispIdMember) {
    case DISPID_CRVN_SETCAICALLBACK:
    case DISPID_CRVN_INSERTDRAWING:
        wanted = 1;
        break;
    case DISPID_CRVN_SETSYMBOL:
        wanted = 2;
        break;
    case DISPID_CRVN_SETOPENDOCFROMCAI:
        wanted = 0;
        break;
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
    if (params->cArgs != wanted) return DISP_E_BADPARAMCOUNT;
    if (dispIdMember == DISPID_CRVN_SETOPENDOCFROMCAI) return SetOpenDocFromCAI();
    if (dispIdMember == DISPID_CRVN_SETCAICALLBACK) {
        IDispatch* callback = nullptr;
        if (FAILED(ObjectArgument(Argument(params, 0), callback))) {
            if (puArgErr) *puArgErr = 0;
            return DISP_E_TYPEMISMATCH;
        }
        return SetCAICallback(callback);
    }
    VARIANT owned[2];
    BSTR texts[2] = {nullptr, nullptr};
    HRESULT hr = S_OK;
    // Both variants are set up before any conversion, so the clearing loop at the end is valid
    // even if the first argument fails and the second is never reached.
    for (UINT i = 0; i < wanted; ++i)
        VariantInit(&owned[i]);
    for (UINT i = 0; i < wanted && SUCCEEDED(hr); ++i) {
        hr = TextArgument(Argument(params, i), owned[i], texts[i]);
        // The position is reported in rgvarg order, which is reversed: a bad first argument of
        // SetSymbol gives 1, a bad second one gives 0.
        if (FAILED(hr) && puArgErr) *puArgErr = params->cArgs - 1 - i;
    }
    if (SUCCEEDED(hr))
        hr = dispIdMember == DISPID_CRVN_SETSYMBOL ? SetSymbol(texts[0], texts[1]) : InsertDrawing(texts[0]);
    // Cleared only after the method has run, because texts may point to strings held in these
    // variants.
    for (UINT i = 0; i < wanted; ++i)
        VariantClear(&owned[i]);
    return hr;
}

STDMETHODIMP CCRVNApplication17::InterfaceSupportsErrorInfo(REFIID riid) {
    return riid == IID_ICRVNApplication17 ? S_OK : S_FALSE;
}

STDMETHODIMP CCRVNApplication17::SetCAICallback(IDispatch* callback) {
    if (!callback) return E_INVALIDARG;
    OleLock lock;
    if (!lock.Held()) return E_ACCESSDENIED;
    try {
        ICAI_Callback* cai = nullptr;
        // The callback arrives as a plain IDispatch and must also offer ICAI_Callback. If it does
        // not, the failure code goes back to the caller and the present callback stays.
        const HRESULT hr = callback->QueryInterface(IID_ICAI_Callback, reinterpret_cast<void**>(&cai));
        if (SUCCEEDED(hr) && cai) {
            if (CAICallbackHandler* handler = CmpHandler()) handler->SetCallback(cai);
            // Balances the reference from QueryInterface. SetCallback has taken its own, so the
            // object lives on in the handler.
            cai->Release();
        }
        // Ends the announcement made by SetOpenDocFromCAI. This happens even when the callback
        // lacked the wanted interface.
        if (CmpDataManager* records = CmpDocVars()) records->m_openDocFromCAI = 0;
        return hr;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

STDMETHODIMP CCRVNApplication17::SetSymbol(BSTR name, BSTR value) {
    OleLock lock;
    if (!lock.Held()) return E_ACCESSDENIED;
    try {
        // A BSTR may be null for an empty text.
        if (CAICallbackHandler* handler = CmpHandler())
            handler->SetEnv(name ? name : L"", value ? value : L"");
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

namespace {
// Whether the host can insert the file: a drawing it reads. A file it would
// refuse fails the call at once, so that the PDM learns of it and nothing
// is asked or sent.
HRESULT InsertableDrawing(const std::wstring& file) {
    if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES)
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    // The first argument leaves the database empty, which readDwgFile needs; the second keeps it
    // unattached to a document. The probe is dropped on return, so nothing enters the current
    // drawing.
    AcDbDatabase probe(false, true);
    if (probe.readDwgFile(file.c_str()) != Acad::eOk) return HRESULT_FROM_WIN32(ERROR_FILE_INVALID);
    return S_OK;
}
} // namespace

STDMETHODIMP CCRVNApplication17::InsertDrawing(BSTR fileName) {
    OleLock lock;
    if (!lock.Held()) return E_ACCESSDENIED;
    try {
        const std::wstring file = fileName ? fileName : L"";
        if (!SafeForCommandLine(file)) return E_INVALIDARG;
        if (const HRESULT readable = InsertableDrawing(file); FAILED(readable)) return readable;
        int choice = CInsertDialog::InsertAsSymbol;
        {
            // While this object lives, resources are loaded from this module, where the dialog is
            // looked up. The block ends it before commands are prepared, so the host's resources
            // apply again.
            CAcModuleResourceOverride resources(CmpInstance());
            CInsertDialog dialog(CmpHandler(), CWnd::FromHandle(adsw_acadMainWnd()));
            // Cancel is no error: the PDM gets S_OK and nothing is inserted.
            if (dialog.DoModal() != IDOK) return S_OK;
            choice = dialog.m_choice;
        }
        // The two ESCs cancel whatever runs on the command line.
        std::wstring text = L"\x1B\x1B";
        switch (choice) {
        case CInsertDialog::InsertAsBlock:
            // The dot calls the built-in command even if it was redefined, the underscore takes
            // its English name in a host of any language, and the hyphen asks on the command line
            // instead of in a dialog.
            text += L"._-insert \"";
            break;
        case CInsertDialog::InsertAsXref:
            text += L"._-xref _a \"";
            break;
        default:
            // The limit holds for the symbol request only: 131 characters pass, 132 fail with
            // E_INVALIDARG. Blocks and xrefs take longer names.
            if (file.size() > kMaxSymbolFileName) return E_INVALIDARG;
            // The symbol is placed by the engine's request: without the
            // engine loaded the host would not know the command, and the
            // call fails instead of sending it.
            if (!acedRegCmds->lookupCmd(L"CV", true) && !acedRegCmds->lookupCmd(L"CV", false))
                return DISP_E_UNKNOWNNAME;
            text += L"cv 1003 6 \"";
            break;
        }
        // The quotes keep a name with spaces together, and the newline acts as Enter. A block
        // insertion thus sends ._-insert "C:\a b.dwg" and leaves the remaining prompts to the
        // user.
        text += file + L"\"\n";
        AcApDocument* doc = acDocManager->curDocument();
        if (!doc || acDocManager->lockDocument(doc, AcAp::kWrite, nullptr, nullptr, true) != Acad::eOk)
            return S_OK;
        // File dialogs go off only when the attachment is really sent.
        if (choice == CInsertDialog::InsertAsXref)
            if (CRVNCmpEditorReactor* reactor = CmpEditorReactor()) reactor->BeginXrefAttach();
        // The text is queued and runs after this method has returned control to the host, so S_OK
        // means sent, not inserted. The lock covers the sending and is released right after it.
        acDocManager->sendStringToExecute(doc, text.c_str(), true, false, true);
        acDocManager->unlockDocument(doc);
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

STDMETHODIMP CCRVNApplication17::SetOpenDocFromCAI() {
    // Sets a flag in the module's records that stays until the next SetCAICallback gets its lock.
    // The OLE lock is not taken here.
    if (CmpDataManager* records = CmpDocVars()) records->m_openDocFromCAI = 1;
    return S_OK;
}
