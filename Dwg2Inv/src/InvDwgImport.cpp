#include "dwg2inv/InvDwgImport.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "common/RegKey.h"
#include "com/OleAuto.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbEntity.h"
#include "db/AcDbHostApplicationServices.h"
#include "ge/AcGeMatrix3d.h"
#include "office/InventorInterfaces.h"
#include "resource.h"
#include "ui/MessageBox.h"
#include "ui/Resources.h"
#include "ui/UiTypes.h"
#include "win/WinProcess.h"
#include "win/WinWindow.h"

namespace {

// HRESULTs of the start: the modeller's class is not registered, or its
// version is not one the import supports.
constexpr HRESULT kNotRegistered = static_cast<HRESULT>(0x800401F3u);
constexpr HRESULT kWrongVersion = static_cast<HRESULT>(0x80040167u);

// Dispatch ids of the modeller's object model.
constexpr DISPID kVisible = 0x0300010C;
constexpr DISPID kSoftwareVersion = 0x03000134;
constexpr DISPID kMajor = 0x03003701;
constexpr DISPID kMinor = 0x03003702;
constexpr DISPID kDocuments = 0x03000103;
constexpr DISPID kActiveDocument = 0x03000101;
constexpr DISPID kActivatedObject = 0x03000230;
constexpr DISPID kMainFrameHWND = 0x0300012A;
constexpr DISPID kOpen = 0x03000302;
constexpr DISPID kCommandManager = 0x0300012D;
constexpr DISPID kPostPrivateEvent = 0x03003307;
constexpr DISPID kStartCommand = 0x03003301;
constexpr DISPID kControlDefinitions = 0x0300311D;
constexpr DISPID kItem = 0;
constexpr DISPID kExecute = 0x03009A11;

// The modeller's own numbers, passed on unchanged.
constexpr LONG kInsertEvent = 0x1A01;
constexpr LONG kInsertCommand = 0x81A;
constexpr LONG kFinishCommand = 0x928;

constexpr const wchar_t* kInventorKey = L"Software\\Autodesk\\Inventor";
constexpr const wchar_t* kCurrentVersionKey = L"Software\\Autodesk\\Inventor\\Current Version";
constexpr const wchar_t* kIniTail = L"Translators\\DWG\\Last INI file";
constexpr const wchar_t* kSketchTail = L"Translators\\DWG\\Inserting Into Sketch";

int s_moduleAnchor = 0;

// The module's own instance, found from an address inside it: it is linked
// by the engine as well as loaded by the host.
HINSTANCE Dwg2InvInstance() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&s_moduleAnchor), &module);
    return reinterpret_cast<HINSTANCE>(module);
}

CString Text(UINT id) {
    CAcModuleResourceOverride use(Dwg2InvInstance());
    CString text;
    text.LoadString(id);
    return text;
}

int Box(const CString& text, UINT type) {
    return MessageBoxW(nullptr, text, Text(IDS_DWG2INV_CAPTION), type);
}

void Error(UINT id) {
    Box(Text(id), MB_OK | MB_ICONEXCLAMATION);
}

// A property get, a property put or a method call; the arguments in their
// order (they are handed over last first, as automation wants them).
HRESULT Call(IDispatch* object, DISPID id, WORD kind, std::vector<VARIANT> args, VARIANT* result) {
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{};
    params.rgvarg = reversed.empty() ? nullptr : reversed.data();
    params.cArgs = static_cast<UINT>(reversed.size());
    if (kind == DISPATCH_PROPERTYPUT) {
        params.rgdispidNamedArgs = &named;
        params.cNamedArgs = 1;
    }
    if (result) VariantInit(result);
    const HRESULT hr =
        object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &params, result, nullptr, nullptr);
    for (VARIANT& v : args)
        VariantClear(&v);
    return hr;
}

// A dispatch property or method result; null when the call gives none.
HRESULT GetObject(IDispatch* object, DISPID id, IDispatch*& out, std::vector<VARIANT> args = {},
                  WORD kind = DISPATCH_PROPERTYGET) {
    out = nullptr;
    VARIANT result;
    HRESULT hr = Call(object, id, kind, std::move(args), &result);
    if (SUCCEEDED(hr)) {
        if (result.vt == VT_DISPATCH && result.pdispVal) {
            out = result.pdispVal;
            out->AddRef();
        } else if (result.vt == VT_UNKNOWN && result.punkVal) {
            hr = result.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&out));
        }
    }
    VariantClear(&result);
    return hr;
}

HRESULT GetLong(IDispatch* object, DISPID id, LONG& out) {
    VARIANT result;
    HRESULT hr = Call(object, id, DISPATCH_PROPERTYGET, {}, &result);
    if (SUCCEEDED(hr)) {
        VARIANT value;
        VariantInit(&value);
        hr = VariantChangeType(&value, &result, 0, VT_I4);
        if (SUCCEEDED(hr)) out = value.lVal;
    }
    VariantClear(&result);
    return hr;
}

VARIANT Long(LONG v) {
    VARIANT var;
    VariantInit(&var);
    var.vt = VT_I4;
    var.lVal = v;
    return var;
}

VARIANT Bool(bool v) {
    VARIANT var;
    VariantInit(&var);
    var.vt = VT_BOOL;
    var.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
    return var;
}

VARIANT Str(const CString& text) {
    VARIANT var;
    VariantInit(&var);
    var.vt = VT_BSTR;
    var.bstrVal = SysAllocString(text);
    return var;
}

template <class T> void ReleaseAll(std::initializer_list<T**> objects) {
    for (T** o : objects) {
        if (*o) (*o)->Release();
        *o = nullptr;
    }
}

// The modeller's registry version ("RegistryVersion9.0"); "RegistryVersion6.0"
// when the installation did not record one.
std::wstring RegistryVersion() {
    std::wstring version = L"RegistryVersion6.0";
    cvreg::RegKey key;
    if (key.Open(HKEY_CURRENT_USER, kCurrentVersionKey) == ERROR_SUCCESS) {
        // Read into 64 bytes: at most 31 characters and the terminator.
        std::wstring text;
        if (cvreg::QueryText(key.get(), L"RegistryVersion", text, cvreg::TextRules{.maxChars = 31}) ==
            cvreg::TextRead::Text)
            version = text;
    }
    return version;
}

// Writes text values below the modeller's registry version; false when the
// key cannot be made or a value cannot be written.
bool WriteTranslatorValues(const wchar_t* tail, std::initializer_list<const wchar_t*> names,
                           const std::wstring& data) {
    // "%s\%s\%s" of the modeller's key, its registry version and the tail.
    const std::wstring name = std::wstring(kInventorKey) + L"\\" + RegistryVersion() + L"\\" + tail;
    cvreg::RegKey key;
    if (key.Create(HKEY_CURRENT_USER, name, KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY) != ERROR_SUCCESS)
        return false;
    bool ok = true;
    for (const wchar_t* value : names)
        ok = cvreg::SetText(key.get(), value, data) == ERROR_SUCCESS && ok;
    return ok;
}

// Writes the entities into a new database (the origin as base point) and
// transforms the copies there, so that the user's drawing stays as it is.
bool WriteDrawing(AcDbObjectIdArray& ids, const AcGeMatrix3d& scaling, const AcGeMatrix3d& translation,
                  bool transform, const CString& path) {
    AcDbDatabase* working = acdbHostApplicationServices()->workingDatabase();
    if (!working) return false;
    AcDbDatabase* out = nullptr;
    if (working->wblock(out, ids, AcGePoint3d::kOrigin) != Acad::eOk || !out) {
        delete out;
        return false;
    }
    bool ok = true;
    if (transform) {
        AcDbBlockTable* table = nullptr;
        AcDbBlockTableRecord* model = nullptr;
        if (out->getBlockTable(table, AcDb::kForRead) == Acad::eOk) {
            table->getAt(ACDB_MODEL_SPACE, model, AcDb::kForRead);
            table->close();
        }
        AcDbBlockTableRecordIterator* it = nullptr;
        if (!model || model->newIterator(it) != Acad::eOk) {
            ok = false;
        } else {
            for (; !it->done(); it->step()) {
                AcDbEntity* ent = nullptr;
                if (it->getEntity(ent, AcDb::kForWrite) != Acad::eOk) continue;
                ent->transformBy(scaling);
                ent->transformBy(translation);
                ent->close();
            }
            delete it;
        }
        if (model) model->close();
    }
    if (ok) ok = out->saveAs(path, true, AcDb::kDHL_1032) == Acad::eOk;
    delete out;
    return ok;
}

} // namespace

InvDwgImport::InvDwgImport() = default;

InvDwgImport::~InvDwgImport() = default;

void InvDwgImport::SetImportIniFile(const CString& path) {
    m_importIniFile = path;
}

void InvDwgImport::SetTmpDwgFile(const CString& path) {
    m_tmpDwgFile = path;
}

HRESULT InvDwgImport::DoIt(AcDbObjectIdArray& ids, AcGePoint3d basePoint, double scale) {
    // 1. Nothing to hand over.
    if (ids.isEmpty()) {
        Error(IDS_NOTHING_SELECTED);
        return E_FAIL;
    }

    // 2. and 3. The scaling about the base point and the move of the base
    // point to the origin, applied to the copies that are written. A factor
    // of 0 or not finite (a stored scale taken as it is) would collapse the
    // geometry: it counts as 1.
    if (!std::isfinite(scale) || scale == 0.0) scale = 1.0;
    const AcGeMatrix3d scaling = AcGeMatrix3d::scaling(scale, basePoint);
    const AcGeMatrix3d translation = AcGeMatrix3d::translation(AcGePoint3d::kOrigin - basePoint);
    const bool transform =
        !scaling.isEqualTo(AcGeMatrix3d::kIdentity) || !translation.isEqualTo(AcGeMatrix3d::kIdentity);
    if (!WriteDrawing(ids, scaling, translation, transform, m_tmpDwgFile)) {
        // "%s %s %s": the path is the user's, of any length.
        const std::wstring text = std::wstring(static_cast<const wchar_t*>(Text(IDS_TMP_DWG))) + L" " +
                                  static_cast<const wchar_t*>(m_tmpDwgFile) + L" " +
                                  static_cast<const wchar_t*>(Text(IDS_CANNOT_CREATE));
        Box(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
        return E_FAIL;
    }

    // 4. The running modeller, or a new one.
    IUnknown* unknown = nullptr;
    HRESULT hr = StartInventor(unknown);
    if (FAILED(hr)) {
        Error(hr == kNotRegistered  ? IDS_INVENTOR_NOT_INSTALLED
              : hr == kWrongVersion ? IDS_WRONG_VERSION
                                    : IDS_START_FAILED);
        if (unknown) unknown->Release();
        return hr;
    }
    // 5.
    IDispatch* app = nullptr;
    const HRESULT asked = unknown->QueryInterface(IID_InventorApplication, reinterpret_cast<void**>(&app));
    unknown->Release();
    if (FAILED(asked) || !app) return E_FAIL;

    IDispatch* documents = nullptr;
    IDispatch* active = nullptr;
    IDispatch* inEdit = nullptr;
    IDispatch* opened = nullptr;
    IDispatch* commands = nullptr;
    IDispatch* definitions = nullptr;
    IDispatch* insert = nullptr;
    auto finish = [&](HRESULT result) {
        ReleaseAll<IDispatch>(
            {&insert, &definitions, &commands, &opened, &inEdit, &active, &documents, &app});
        return result;
    };

    // 6. The INI file the translator takes. A failed write is a failure:
    // the modeller would import with settings of its own.
    const std::wstring ini(static_cast<const wchar_t*>(m_importIniFile));
    if (!WriteTranslatorValues(kIniTail, {L"Last Import AutoCAD INI file", L"Last Import AcadM INI file"},
                               ini)) {
        Error(IDS_REGISTRY_FAILED);
        return finish(E_FAIL);
    }

    // 7. A sketch in edit: the user chooses whether the contour goes into it.
    hr = GetObject(app, kDocuments, documents);
    if (FAILED(hr)) return finish(hr);
    bool intoSketch = false;
    hr = GetObject(app, kActiveDocument, active);
    if (SUCCEEDED(hr) && active) {
        hr = GetObject(active, kActivatedObject, inEdit);
        IUnknown* sketch = nullptr;
        if (SUCCEEDED(hr) && inEdit &&
            SUCCEEDED(inEdit->QueryInterface(IID_InventorSketch, reinterpret_cast<void**>(&sketch)))) {
            sketch->Release();
            intoSketch = Box(Text(IDS_INSERT_INTO_SKETCH), MB_YESNO | MB_ICONQUESTION) == IDYES;
        }
    }

    // 8.
    if (!WriteTranslatorValues(kSketchTail, {L"Inserting Into Sketch"}, intoSketch ? L"TRUE" : L"FALSE")) {
        Error(IDS_REGISTRY_FAILED);
        return finish(E_FAIL);
    }

    // 9. The modeller's main window to the front.
    LONG frame = 0;
    if (SUCCEEDED(GetLong(app, kMainFrameHWND, frame)) && frame) {
        HWND window = reinterpret_cast<HWND>(static_cast<std::intptr_t>(frame));
        if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
        SetForegroundWindow(window);
    }

    // 10. Opened as a document of its own.
    hr = S_OK;
    if (!intoSketch)
        hr = GetObject(documents, kOpen, opened, {Str(m_tmpDwgFile), Bool(true)}, DISPATCH_METHOD);

    // 11. The commands that take the drawing in.
    if (SUCCEEDED(hr)) {
        hr = GetObject(app, kCommandManager, commands);
        if (commands) {
            if (intoSketch) {
                hr = Call(commands, kPostPrivateEvent, DISPATCH_METHOD,
                          {Long(kInsertEvent), Str(m_tmpDwgFile)}, nullptr);
                if (m_invMajorVersion >= 8) {
                    hr = GetObject(commands, kControlDefinitions, definitions);
                    if (definitions) {
                        VARIANT name;
                        VariantInit(&name);
                        name.vt = VT_BSTR;
                        name.bstrVal = SysAllocString(L"SketchInsertAutoCADFileCmd");
                        hr = GetObject(definitions, kItem, insert, {name});
                    }
                    if (insert) hr = Call(insert, kExecute, DISPATCH_METHOD, {}, nullptr);
                } else {
                    hr = Call(commands, kStartCommand, DISPATCH_METHOD, {Long(kInsertCommand)}, nullptr);
                }
            }
            hr = Call(commands, kStartCommand, DISPATCH_METHOD, {Long(kFinishCommand)}, nullptr);
        }
    }
    // 12.
    return finish(hr);
}

HRESULT InvDwgImport::StartInventor(IUnknown*& unknown) {
    unknown = nullptr;
    CLSID clsid{};
    HRESULT hr = CLSIDFromProgID(L"Inventor.Application", &clsid);
    if (FAILED(hr)) return hr;
    if (FAILED(GetActiveObject(clsid, nullptr, &unknown)) || !unknown) {
        unknown = nullptr;
        hr =
            CoCreateInstance(clsid, nullptr, CLSCTX_SERVER, IID_IUnknown, reinterpret_cast<void**>(&unknown));
        if (FAILED(hr)) return hr;
    }
    IDispatch* app = nullptr;
    if (FAILED(unknown->QueryInterface(IID_InventorApplication, reinterpret_cast<void**>(&app))) || !app)
        return E_FAIL;
    IDispatch* version = nullptr;
    hr = Call(app, kVisible, DISPATCH_PROPERTYPUT, {Bool(true)}, nullptr);
    if (SUCCEEDED(hr)) hr = GetObject(app, kSoftwareVersion, version);
    if (SUCCEEDED(hr) && !version) hr = E_FAIL;
    if (SUCCEEDED(hr)) hr = GetLong(version, kMajor, m_invMajorVersion);
    if (SUCCEEDED(hr)) hr = GetLong(version, kMinor, m_invMinorVersion);
    ReleaseAll<IDispatch>({&version, &app});
    if (FAILED(hr)) return hr;
    const bool supported = (m_invMajorVersion == 5 && m_invMinorVersion == 3) ||
                           (m_invMajorVersion >= 6 && m_invMajorVersion <= 23);
    return supported ? hr : kWrongVersion;
}
