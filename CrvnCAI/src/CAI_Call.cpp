/*
 * Carries out the PDM's requests on the drafting host through one automation method. Invoke
 * unpacks the arguments, Call stores the callback in CCAICallbackManager and reads a command word
 * and a text from the array, and RunCommand picks the operation. The callback has to stay held
 * while a command runs, because file type, templates, messages and symbols are fetched through it;
 * Call releases it afterwards. New and open may start the host, whereas insert, command and quit
 * use a running one. Failing host calls wrapped in Check leave by exception and become E_FAIL in
 * Call.
 */
#include "CAI_Call.h"

#include <cwctype>
#include <new>
#include <string>
#include <vector>

#include "ApplicationManager.h"
#include "CAICallbackManager.h"
#include "CaiText.h"
#include "crvncmp/CRVNcmpLib.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/UiTypes.h"

// {a32e3df1-257f-4d88-b50b-62a093c8fc18}
const CLSID CLSID_CAI_Call = {0xa32e3df1, 0x257f, 0x4d88, {0xb5, 0x0b, 0x62, 0xa0, 0x93, 0xc8, 0xfc, 0x18}};
// {7039f2e5-d6e8-48cf-842e-2e1e31f16d6b}
const GUID LIBID_CRVNCAILib = {0x7039f2e5, 0xd6e8, 0x48cf, {0x84, 0x2e, 0x2e, 0x1e, 0x31, 0xf1, 0x6d, 0x6b}};

namespace {

std::atomic<long> g_callObjects{0};

// The host creates its link object from this ProgID; LinkObject and InsertIntoHost both ask for
// it.
const wchar_t* const kLinkProgId = L"CRVNCmp.CRVNApplication17.1";
// The engine reads a request's argument into a text of this many characters.
constexpr std::size_t kRequestArgumentMax = 131;

// A failing automation call of the host: the operation ends with E_FAIL.
struct AutomationFailure {};

// Throws, so it belongs only in code that runs below CCAI_Call::Call, which catches the exception
// before it can reach the COM caller. The HRESULT itself is lost on the way. Success codes other
// than S_OK pass.
void Check(HRESULT hr) {
    if (FAILED(hr)) throw AutomationFailure{};
}

// The result is valid only as long as the owner of `text` lives, so that owner must outlast the
// call the VARIANT is passed to.
VARIANT TextVariant(BSTR text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = text; // borrowed: never cleared
    return v;
}

// Automation's convention for an optional argument left out: the called method then uses its own
// default.
VARIANT MissingArgument() {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ERROR;
    v.scode = DISP_E_PARAMNOTFOUND;
    return v;
}

VARIANT BoolVariant(bool value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    // VARIANT_TRUE is -1, not 1, so the bool has to be translated rather than assigned.
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

// Connects to the host (starting it when allowed) and asks the bound object
// for the application interface; S_OK with no application when the user
// stopped waiting or no host answered.
HRESULT ConnectHost(bool start, CaiPtr<IAcadApplication>& application) {
    CApplicationManager manager;
    CaiPtr<IUnknown> bound;
    const HRESULT hr = manager.Connect(bound.out(), start);
    // A success without an object is passed on as it is, which is why callers test `application`
    // as well as the result.
    if (FAILED(hr) || !bound) return hr;
    return application.QueryFrom(bound.get(), IID_IAcadApplication);
}

HRESULT LinkObject(IAcadApplication* application, CaiPtr<ICRVNApplication17>& link) {
    CaiBstr progId(kLinkProgId);
    CaiPtr<IDispatch> object;
    HRESULT hr = application->GetInterfaceObject(progId.get(), object.out());
    if (FAILED(hr)) return hr;
    return link.QueryFrom(object.get(), IID_ICRVNApplication17);
}

// Best effort: a host without the link object still gives S_OK. NewDrawing and OpenDrawing call it
// just before the document is added or opened.
HRESULT AnnounceOpenFromPdm(IAcadApplication* application) {
    if (!application) return E_FAIL;
    CaiPtr<ICRVNApplication17> link;
    if (SUCCEEDED(LinkObject(application, link)) && link) link->SetOpenDocFromCAI();
    return S_OK;
}

HRESULT RefuseForeignNew() {
    CCAICallbackManager& pdm = CCAICallbackManager::Instance();
    const std::wstring message = pdm.GetText(L"CRVN006");
    const std::wstring caption = pdm.GetText(L"CRVN001");
    // The request counts as dealt with once the user has seen the message, hence S_OK below; the
    // host is not contacted.
    MessageBoxW(nullptr, message.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
    return S_OK;
}

// The template of a new drawing: the PDM's template, or the user's choice
// in the template folder; false when the user cancelled.
bool ChooseTemplate(std::wstring& chosen) {
    CCAICallbackManager& pdm = CCAICallbackManager::Instance();
    const std::wstring name = pdm.TemplateName();
    const std::wstring folder = pdm.TemplatePath();
    // An empty name and "!" both lead to the dialog. Any other name is joined to the folder
    // without a look at the disk: "D:\tpl" and "iso.dwt" give "D:\tpl\iso.dwt".
    if (!name.empty() && name != L"!") {
        chosen = folder + L"\\" + name;
        return true;
    }
    // Description and pattern are separated by a bar and the list ends with two: a text "Template"
    // gives "Template (*.dwt)|*.dwt||".
    const std::wstring filter = pdm.GetText(L"CRVN005") + L" (*.dwt)|*.dwt||";
    const std::wstring title = pdm.GetText(L"CRVN004");
    CFileDialog dialog(TRUE, L"*.dwt", nullptr,
                       OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST |
                           OFN_NOREADONLYRETURN,
                       filter.c_str());
    // The dialog structure gets bare pointers, so `title` and `folder` must live until DoModal has
    // returned.
    dialog.m_ofn.lpstrTitle = title.c_str();
    dialog.m_ofn.lpstrInitialDir = folder.c_str();
    if (dialog.DoModal() != IDOK) return false;
    chosen = static_cast<const wchar_t*>(dialog.GetPathName());
    return true;
}

// ForeignRequest(3, L"part.tvx") gives cv 1001 3 "part.tvx" and a newline, which enters the
// command. The name is put between the quotes unchanged, so it must have passed IsRequestArgument;
// OpenForeignDrawing and InsertForeignSymbol check that first.
std::wstring ForeignRequest(int code, const std::wstring& file) {
    return L"cv 1001 " + std::to_wstring(code) + L" \"" + file + L"\"\n";
}

bool EndsWithTvx(const std::wstring& file) {
    if (file.size() < 4) return false;
    std::wstring tail = file.substr(file.size() - 4);
    for (wchar_t& c : tail)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return tail == L".tvx";
}

// The two strings of the call's argument: a one-dimensional array of at
// least two VARIANTs, also by reference; a missing string reads as empty.
bool ArgumentStrings(const VARIANT& argument, std::wstring& word, std::wstring& text) {
    const VARIANT* v = &argument;
    // Takes off one level of reference; the array inside may again be held directly or by
    // reference. It remains the caller's and is not destroyed here.
    if (v->vt == (VT_VARIANT | VT_BYREF)) {
        v = v->pvarVal;
        if (!v) return false;
    }
    SAFEARRAY* array = nullptr;
    if (v->vt == (VT_ARRAY | VT_VARIANT))
        array = v->parray;
    else if (v->vt == (VT_ARRAY | VT_VARIANT | VT_BYREF) && v->pparray)
        array = *v->pparray;
    if (!array || SafeArrayGetDim(array) != 1) return false;
    VARTYPE type = VT_EMPTY;
    if (FAILED(SafeArrayGetVartype(array, &type)) || type != VT_VARIANT) return false;
    LONG lower = 0, upper = -1;
    if (FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper)))
        return false;
    // Counted in long long because the difference of two LONG bounds can overflow. Bounds 1 and 2
    // give 2 - 1 + 1 = 2 and pass; elements after the second are ignored.
    if (upper < lower || static_cast<long long>(upper) - lower + 1 < 2) return false;
    std::wstring* out[2] = {&word, &text};
    for (LONG i = 0; i < 2; ++i) {
        // The lower bound need not be 0, so the index counts from it.
        LONG index = lower + i;
        VARIANT element;
        VariantInit(&element);
        // SafeArrayGetElement hands out a copy, which is why the element is cleared below, after
        // its text has been taken. The text is copied by SysStringLen, so null characters inside
        // it survive.
        if (FAILED(SafeArrayGetElement(array, &index, &element))) return false;
        std::wstring value;
        if (element.vt == VT_BSTR && element.bstrVal)
            value.assign(element.bstrVal, SysStringLen(element.bstrVal));
        else if (element.vt == (VT_BSTR | VT_BYREF) && element.pbstrVal && *element.pbstrVal)
            value.assign(*element.pbstrVal, SysStringLen(*element.pbstrVal));
        VariantClear(&element);
        *out[i] = std::move(value);
    }
    return true;
}

} // namespace

long CAIObjectCount() {
    return g_callObjects;
}

// Passes the callback and the PDM's values to the link object, then loads the ARX applications. It
// needs the callback held, as the values are evaluated here. Without a link object the first part
// is skipped and the ARX files are still loaded. `document` is only tested for null.
HRESULT PrepareHost(IAcadApplication* application, IAcadDocument* document) {
    if (!application || !document) return E_FAIL;
    CCAICallbackManager& pdm = CCAICallbackManager::Instance();
    CaiPtr<ICRVNApplication17> link;
    HRESULT hr = LinkObject(application, link);
    if (SUCCEEDED(hr) && link) {
        hr = link->SetCAICallback(pdm.Callback());
        // All values are fetched while the array is built, before the first SetSymbol. One that
        // the PDM cannot supply is set as an empty text.
        const std::pair<const wchar_t*, std::wstring> symbols[] = {
            {L"AIMKEY", pdm.ContainerKey()},
            {L"EXTMEHR", L"A"},
            {L"CreateLocalDrawing", pdm.LocalDrawingFlag()},
            {L"TitleIniFile", pdm.TitleIniFile()},
            {L"BOMIniFile", pdm.BomIniFile()},
            {L"WSPATH", pdm.WorkspacePath()},
            {L"ApplTemplatePath", pdm.TitleTemplatePath()},
        };
        for (const auto& [name, value] : symbols) {
            CaiBstr n(name);
            CaiBstr v(value);
            hr = link->SetSymbol(n.get(), v.get());
        }
    }
    // The loop has no step of its own: NextArxApplication moves `at` on and ends it with
    // kNoPosition. An empty list never enters the body.
    for (CCAICallbackManager::Position at = pdm.ArxApplications(); at != CCAICallbackManager::kNoPosition;) {
        CaiBstr file(pdm.NextArxApplication(at));
        hr = application->LoadArx(file.get());
    }
    return hr;
}

HRESULT NewDrawing(const std::wstring& saveName, const std::wstring& convertFile) {
    CaiPtr<IAcadApplication> application;
    HRESULT hr = ConnectHost(true, application);
    if (FAILED(hr) || !application) return hr;
    WaitUntilQuiescent(application.get());
    CaiPtr<IAcadDocuments> documents;
    hr = application->get_Documents(documents.out());
    if (FAILED(hr)) return hr;
    if (!documents) return E_FAIL;

    std::wstring templateFile;
    // Asked before the host is brought forward or given a document, so a cancelled choice adds no
    // drawing.
    if (!ChooseTemplate(templateFile)) return E_FAIL;

    BringHostToFront();
    AnnounceOpenFromPdm(application.get());
    CaiBstr templateName(templateFile);
    CaiPtr<IAcadDocument> document;
    Check(documents->Add(TextVariant(templateName.get()), document.out()));
    if (!document) return E_FAIL;
    // The request goes to the new document, so it can only follow Add. An empty convertFile leaves
    // the drawing as the template made it.
    if (!convertFile.empty()) {
        CaiBstr request(ForeignRequest(3, convertFile));
        Check(document->SendCommand(request.get()));
    }
    PrepareHost(application.get(), document.get());
    // Saved last, after the conversion request and the preparation. With an empty name the drawing
    // stays open and unsaved.
    if (!saveName.empty()) {
        CaiBstr name(saveName);
        Check(document->SaveAs(name.get(), MissingArgument(), MissingArgument()));
    }
    return S_OK;
}

HRESULT OpenDrawing(const std::wstring& name, bool readOnly, bool updateAndClose) {
    CaiPtr<IAcadApplication> application;
    HRESULT hr = ConnectHost(true, application);
    if (FAILED(hr) || !application) return hr;
    WaitUntilQuiescent(application.get());
    CaiPtr<IAcadDocuments> documents;
    hr = application->get_Documents(documents.out());
    if (FAILED(hr)) return hr;
    if (!documents) return E_FAIL;
    BringHostToFront();

    // Looks for the drawing among the open documents first; a match is activated and prepared, and
    // the function returns without opening the file a second time. Item counts from 0, and the
    // names are compared character for character.
    LONG count = 0;
    Check(documents->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        VARIANT index;
        VariantInit(&index);
        index.vt = VT_I4;
        index.lVal = i;
        CaiPtr<IAcadDocument> open;
        Check(documents->Item(index, open.out()));
        if (!open) continue;
        CaiBstr fullName;
        Check(open->get_FullName(fullName.out()));
        if (fullName.str() != name) continue;
        hr = open->Activate();
        if (SUCCEEDED(hr)) PrepareHost(application.get(), open.get());
        return hr;
    }

    AnnounceOpenFromPdm(application.get());
    CaiBstr file(name);
    CaiPtr<IAcadDocument> document;
    Check(documents->Open(file.get(), BoolVariant(readOnly), MissingArgument(), document.out()));
    if (!document) return E_FAIL;
    hr = PrepareHost(application.get(), document.get());
    // Asks the document rather than the parameter: a file can come up read-only although writing
    // was wanted, for example when it is write-protected. The title block update is sent only to a
    // writable document.
    VARIANT_BOOL documentReadOnly = VARIANT_FALSE;
    Check(document->get_ReadOnly(&documentReadOnly));
    if (documentReadOnly == VARIANT_FALSE) {
        // The blank at the end acts as Enter on the host's command line; without it the command
        // would be left waiting there.
        CaiBstr update(L"AIMDUPDATEALLTITLEBLOCKS ");
        hr = document->SendCommand(update.get());
        Check(hr);
    }
    if (updateAndClose) {
        VARIANT save;
        VariantInit(&save);
        save.vt = VT_I4;
        save.lVal = 1;
        hr = document->Close(save, MissingArgument());
        Check(hr);
    }
    return hr;
}

HRESULT OpenForeignDrawing(const std::wstring& file, bool save) {
    // Checked before the host is contacted, so a refused name starts nothing.
    if (!CCAI_Call::IsRequestArgument(file)) return E_INVALIDARG;
    if (!save) return NewDrawing(std::wstring(), file);
    // With `save`, a name with another ending finishes here with S_OK and nothing is opened.
    if (!EndsWithTvx(file)) return S_OK;
    // Only the last four characters are exchanged: "part.tvx" has 8, the first 4 are kept and the
    // result is "part.dwg" in the same folder.
    const std::wstring drawing = file.substr(0, file.size() - 4) + L".dwg";
    const HRESULT hr = NewDrawing(drawing, file);
    // The PDM's record is changed only once the dwg has been saved. The outcome of this step does
    // not alter the result of the operation.
    if (SUCCEEDED(hr)) CCAICallbackManager::Instance().UpdateRecordBuffer();
    return hr;
}

// Does not start a host, since the insertion needs a drawing that is already open. Unlike
// AnnounceOpenFromPdm it fails when the link object cannot be had, and it asks for that object
// before the window is brought forward.
HRESULT InsertIntoHost(const std::wstring& file) {
    CaiPtr<IAcadApplication> application;
    HRESULT hr = ConnectHost(false, application);
    if (FAILED(hr) || !application) return hr;
    WaitUntilQuiescent(application.get());
    CaiBstr progId(kLinkProgId);
    CaiPtr<IDispatch> object;
    hr = application->GetInterfaceObject(progId.get(), object.out());
    if (FAILED(hr)) return hr;
    BringHostToFront();
    CaiPtr<ICRVNApplication17> link;
    hr = link.QueryFrom(object.get(), IID_ICRVNApplication17);
    if (FAILED(hr)) return hr;
    CaiPtr<IAcadDocument> document;
    Check(application->get_ActiveDocument(document.out()));
    if (document) {
        CaiBstr name(file);
        hr = link->InsertDrawing(name.get());
    }
    return hr;
}

HRESULT InsertForeignSymbol(const std::wstring& file) {
    if (!CCAI_Call::IsRequestArgument(file)) return E_INVALIDARG;
    return SendHostCommand(ForeignRequest(1, file));
}

// The text is sent as it is, so it must bring its own closing blank or newline for the host to run
// it. Without an active document nothing is sent and the result is still S_OK.
HRESULT SendHostCommand(const std::wstring& text) {
    CaiPtr<IAcadApplication> application;
    const HRESULT hr = ConnectHost(false, application);
    if (FAILED(hr) || !application) return hr;
    WaitUntilQuiescent(application.get());
    BringHostToFront();
    CaiPtr<IAcadDocument> document;
    Check(application->get_ActiveDocument(document.out()));
    if (document) {
        CaiBstr command(text);
        Check(document->SendCommand(command.get()));
    }
    return S_OK;
}

HRESULT QuitHost() {
    CaiPtr<IAcadApplication> application;
    const HRESULT hr = ConnectHost(false, application);
    if (FAILED(hr) || !application) return hr;
    CaiPtr<IAcadDocument> document;
    // A failing call and a null document are both read as no open drawing, and only then is the
    // host told to quit. With a drawing open it keeps running and the result is S_OK.
    if (FAILED(application->get_ActiveDocument(document.out())) || !document) return application->Quit();
    return S_OK;
}

// A name must fit into the quoted argument of ForeignRequest: a quote would end it early and a
// newline would enter the command half-way. A name of 131 characters passes, one of 132 does not;
// an empty one passes.
bool CCAI_Call::IsRequestArgument(const std::wstring& file) {
    if (file.size() > kRequestArgumentMax) return false;
    for (const wchar_t c : file)
        if (c == L'"' || c < 0x20 || c == 0x7F) return false;
    return true;
}

// For example "aimdopen" with "part.tvx" becomes AIMDOPEN; if the PDM gives the file type TVX,
// OpenForeignDrawing converts the file and saves it as "part.dwg", otherwise OpenDrawing opens it.
// An unknown word gives E_FAIL.
HRESULT CCAI_Call::RunCommand(const std::wstring& word, const std::wstring& argument) {
    std::wstring command = word;
    for (wchar_t& c : command)
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    CCAICallbackManager& pdm = CCAICallbackManager::Instance();
    const bool foreignCommand = command == L"AIMDNEW" || command == L"AIMDOPEN" ||
                                command == L"AIMDOPENREADONLY" || command == L"AIMDINSERT";
    // The file type is evaluated only for the four commands that have a foreign variant, which
    // spares the others a call to the PDM.
    const bool foreign = foreignCommand && pdm.FileType() == L"TVX";

    if (command == L"AIMDNEW") return foreign ? RefuseForeignNew() : NewDrawing(argument, std::wstring());
    if (command == L"AIMDOPEN")
        return foreign ? OpenForeignDrawing(argument, true) : OpenDrawing(argument, false, false);
    if (command == L"AIMDOPENREADONLY")
        return foreign ? OpenForeignDrawing(argument, false) : OpenDrawing(argument, true, false);
    if (command == L"AIMDINSERT") return foreign ? InsertForeignSymbol(argument) : InsertIntoHost(argument);
    if (command == L"COMMAND") return SendHostCommand(argument);
    // Opened for writing, so that the title block update is sent, and then closed with its
    // changes.
    if (command == L"AIMDUPDATETITLEBLOCKS") return OpenDrawing(argument, false, true);
    if (command == L"AIMDCHECKAPPLICATION") {
        // Hands the profile back to the PDM as an environment entry "RETACADProfile=<profile>";
        // the host is not touched.
        pdm.SetEnvironment(L"RETACADProfile", pdm.HostProfile());
        return S_OK;
    }
    if (command == L"AIMDQUIT") return QuitHost();
    return E_FAIL;
}

CCAI_Call::CCAI_Call() {
    ++g_callObjects;
}

CCAI_Call::~CCAI_Call() {
    --g_callObjects;
}

HRESULT CCAI_Call::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // IUnknown is always answered through the ICAI_Call base, because COM compares objects by that
    // pointer; the ISupportErrorInfo base can lie at another address.
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_ICAI_Call)
        *ppv = static_cast<ICAI_Call*>(this);
    else if (riid == IID_ISupportErrorInfo)
        *ppv = static_cast<ISupportErrorInfo*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG CCAI_Call::AddRef() {
    return ++m_refs;
}

ULONG CCAI_Call::Release() {
    // The count is copied first, as the member no longer exists after the delete.
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
}

HRESULT CCAI_Call::GetTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT CCAI_Call::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info) *info = nullptr;
    return E_NOTIMPL;
}

HRESULT CCAI_Call::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    if (!names || !ids || count == 0) return E_INVALIDARG;
    // Set beforehand so that the caller finds defined ids on the failing returns as well.
    for (UINT i = 0; i < count; ++i)
        ids[i] = DISPID_UNKNOWN;
    if (!names[0]) return DISP_E_UNKNOWNNAME;
    // The one member, "Call", compared without regard to case.
    static const wchar_t kCallName[] = L"call";
    std::size_t at = 0;
    for (; at < 4 && names[0][at]; ++at)
        if (std::towlower(static_cast<wint_t>(names[0][at])) != static_cast<wint_t>(kCallName[at]))
            return DISP_E_UNKNOWNNAME;
    // The loop stops after four characters or at the end of the name. "cal" is refused because
    // `at` is 3, "calls" because a fifth character follows.
    if (at != 4 || names[0][at]) return DISP_E_UNKNOWNNAME;
    ids[0] = DISPID_CAI_CALL;
    // Further names would be those of parameters, which are not supported: the first id is still
    // filled in, but the result reports the unknown names.
    return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
}

HRESULT CCAI_Call::Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                          EXCEPINFO*, UINT* argError) {
    if (member != DISPID_CAI_CALL) return DISP_E_MEMBERNOTFOUND;
    if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
    if (!params || !params->rgvarg || params->cArgs != 2) return DISP_E_BADPARAMCOUNT;
    if (params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
    // The arguments stand in reverse order: the callback is the last.
    const VARIANT& callback = params->rgvarg[1];
    // An empty or null VARIANT leaves this null; Call then ends with E_FAIL, since SetCallback
    // holds nothing afterwards.
    IDispatch* dispatch = nullptr;
    if (callback.vt == VT_DISPATCH)
        dispatch = callback.pdispVal;
    else if (callback.vt == (VT_DISPATCH | VT_BYREF) && callback.ppdispVal)
        dispatch = *callback.ppdispVal;
    else if (callback.vt != VT_EMPTY && callback.vt != VT_NULL) {
        // The index within rgvarg, where the callback stands at 1.
        if (argError) *argError = 1;
        return DISP_E_TYPEMISMATCH;
    }
    // The method has no value of its own, so the result is left empty and the outcome travels as
    // the HRESULT.
    if (result) VariantInit(result);
    return Call(dispatch, params->rgvarg[0]);
}

HRESULT CCAI_Call::Call(IDispatch* callback, VARIANT argument) {
    CCAICallbackManager& pdm = CCAICallbackManager::Instance();
    try {
        const HRESULT taken = pdm.SetCallback(callback);
        // No callback is held after a failure, so there is nothing to release on this way out.
        if (FAILED(taken)) return taken;
        std::wstring word, text;
        HRESULT hr = E_INVALIDARG;
        if (ArgumentStrings(argument, word, text)) hr = RunCommand(word, text);
        // Released here and in both handlers, so the PDM's object is not kept beyond the call.
        pdm.ReleaseCallback();
        return hr;
    } catch (const std::bad_alloc&) {
        pdm.ReleaseCallback();
        return E_OUTOFMEMORY;
    } catch (...) {
        // No C++ exception may cross the COM boundary. AutomationFailure ends here, as does the
        // invalid_argument of NextArxApplication.
        pdm.ReleaseCallback();
        return E_FAIL;
    }
}

HRESULT CCAI_Call::InterfaceSupportsErrorInfo(REFIID riid) {
    // S_FALSE is a success code that means no; only ICAI_Call is reported as giving error
    // information.
    return riid == IID_ICAI_Call ? S_OK : S_FALSE;
}
