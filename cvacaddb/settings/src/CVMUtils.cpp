// The mechanical companion bridge: connecting once through the host
// application's automation object, the four companion calls the suite makes,
// and the add-on's standard layers through its layer command.
#include "cvacaddb/CVMUtils.h"

#include <cwctype>

#include "cvacaddb/CVMPoint.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvMessages.h"
#include "com/AcadAutomation.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbSymbolTable.h"
#include "ed/aced.h"
#include "ui/MessageBox.h"

const IID IID_ICvmMechanicalApp = {
    0xEA563093, 0xA397, 0x4846, {0x9E, 0xE2, 0xE8, 0x6F, 0x24, 0x13, 0xB8, 0x16}};

namespace {

constexpr int kMsgCompanionMissing = 323;

// Made by TheCVMUtils on demand and deleted only by ResetForTests.
CCVMUtils* g_cvmUtils = nullptr;

// Walks the host's list of loaded applications and compares the names exactly, upper and lower
// case included.
bool MechanicalLoaded() {
    bool found = false;
    resbuf* apps = acedArxLoaded();
    for (const resbuf* rb = apps; rb && !found; rb = rb->rbnext)
        found = rb->restype == RTSTR && rb->resval.rstring &&
                std::wstring(rb->resval.rstring) == CCVMUtils::kMechanicalApp;
    // The list belongs to the caller; the loop moves rb, so apps still holds the head and the
    // whole chain is released.
    acutRelRb(apps);
    return found;
}

// Calls a method of the application object with one text argument.
HRESULT CallWithText(IDispatch* app, DISPID id, const wchar_t* text, VARIANT* result) {
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_BSTR;
    arg.bstrVal = SysAllocString(text);
    // One positional argument and no named ones.
    DISPPARAMS params{&arg, nullptr, 1, 0};
    const HRESULT hr = app->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, result, nullptr, nullptr);
    // The argument stays with the caller of Invoke, so its BSTR is freed here whether the call
    // worked or not.
    VariantClear(&arg);
    return hr;
}

LONGLONG IdValue(AcDbObjectId id) {
    return static_cast<LONGLONG>(id.asOldId());
}

// A null id stands both for a table that cannot be opened and for a name that is not in it. The
// table is closed before returning: left open for read, it would block the layer command from
// adding a layer.
AcDbObjectId LayerNamed(AcDbDatabase* db, const ACHAR* name) {
    AcDbObjectId id;
    AcDbLayerTable* layers = nullptr;
    if (db->getLayerTable(layers, AcDb::kForRead) != Acad::eOk) return id;
    if (layers->getAt(name, id) != Acad::eOk) id.setNull();
    layers->close();
    return id;
}

} // namespace

CCVMUtils* TheCVMUtils() {
    if (!g_cvmUtils) g_cvmUtils = new CCVMUtils;
    return g_cvmUtils;
}

// The attempt flag goes with the object, so the bridge made next tries to connect again.
void CCVMUtils::ResetForTests() {
    delete g_cvmUtils;
    g_cvmUtils = nullptr;
}

CCVMUtils::CCVMUtils() = default;

CCVMUtils::~CCVMUtils() {
    if (m_companion) m_companion->Release();
    m_companion = nullptr;
}

// The flag is set before anything is tried, so an early return counts as the one attempt too. The
// public calls that need the companion start with Connect and then test m_companion, which is the
// sign of success, not the flag.
void CCVMUtils::Connect() {
    if (m_connectAttempted) return;
    m_connectAttempted = 1;
    if (!MechanicalLoaded()) return;
    IDispatch* app = acedGetIDispatch(true);
    if (!app) return;
    // Either call may fail (the companion file missing, its class not
    // registered): the bridge then stays unconnected.
    VARIANT object;
    VariantInit(&object);
    // The module must be loaded before its object can be asked for. The result is not needed: if
    // the class is not there, the next call fails and the bridge stays unconnected.
    CallWithText(app, kLoadArx, kCompanionFile, nullptr);
    // VT_UNKNOWN may be read through pdispVal because both pointers share the union's storage and
    // only QueryInterface, a method of IUnknown, is called on it.
    if (SUCCEEDED(CallWithText(app, kGetInterfaceObject, kCompanionProgId, &object)) &&
        (object.vt == VT_DISPATCH || object.vt == VT_UNKNOWN) && object.pdispVal &&
        static_cast<IUnknown*>(object.pdispVal) != static_cast<IUnknown*>(m_companion)) {
        ICRVNMechanicalApp* companion = nullptr;
        // QueryInterface adds a reference of its own. That one is kept in m_companion until the
        // destructor, while VariantClear below drops the one held by the returned object.
        if (FAILED(
                object.pdispVal->QueryInterface(IID_ICvmMechanicalApp, reinterpret_cast<void**>(&companion))))
            companion = nullptr;
        if (m_companion) m_companion->Release();
        m_companion = companion;
    }
    VariantClear(&object);
    app->Release();
}

// The message comes again on each call with showMessage 1 while there is no companion; any other
// value asks silently.
int CCVMUtils::IsAvailable(int showMessage) {
    Connect();
    if (m_companion) return 1;
    if (showMessage == 1) AfxMessageBox(CvMessageText(kMsgCompanionMissing).c_str(), MB_OK);
    return 0;
}

HRESULT CCVMUtils::CreatePartRef(const AcGePoint3d& point, const ACHAR* name, AcDbObjectId further,
                                 AcDbObjectId& newId) {
    Connect();
    if (!m_companion) return E_NOINTERFACE;
    VARIANT at;
    HRESULT hr = CvmPointToVariant(point, at);
    if (FAILED(hr)) return hr;
    // Without a name the BSTR stays null, which COM treats as an empty text and SysFreeString
    // accepts. A null after SysAllocString means no memory instead, hence the separate test.
    BSTR text = nullptr;
    if (name) {
        text = SysAllocString(name);
        if (!text) {
            VariantClear(&at);
            return E_OUTOFMEMORY;
        }
    }
    LONGLONG made = 0;
    hr = m_companion->CreatePartRef(at, text, IdValue(further), &made);
    SysFreeString(text);
    VariantClear(&at);
    if (SUCCEEDED(hr)) newId = AcDbObjectId::fromOldId(static_cast<Adesk::IntDbId>(made));
    return hr;
}

HRESULT CCVMUtils::EditPartRef(AcDbObjectId id) {
    Connect();
    if (!m_companion) return E_NOINTERFACE;
    return m_companion->EditPartRef(IdValue(id));
}

HRESULT CCVMUtils::GetPartRefPosition(AcDbObjectId id, AcGePoint3d& point) {
    Connect();
    if (!m_companion) return E_NOINTERFACE;
    VARIANT answer;
    VariantInit(&answer);
    HRESULT hr = m_companion->GetPartRefPosition(IdValue(id), &answer);
    if (SUCCEEDED(hr)) hr = CvmPointFromVariant(answer, point);
    // Cleared on failure too: the companion may have filled the answer, and the array in it
    // belongs to this side.
    VariantClear(&answer);
    return hr;
}

// "AM_7" gives "7", "am_cl" gives "KLIN", and "0" stays "0". "AM_" alone has only three characters
// and stays whole, so that the key does not become empty.
std::wstring CCVMUtils::MechanicalLayerKey(const ACHAR* name) {
    std::wstring text = name ? name : L"";
    if (text.size() >= 4 && std::towupper(text[0]) == L'A' && std::towupper(text[1]) == L'M' &&
        text[2] == L'_') {
        std::wstring rest = text.substr(3);
        if (rest.size() == 2 && std::towupper(rest[0]) == L'C' && std::towupper(rest[1]) == L'L')
            return L"KLIN";
        return rest;
    }
    return text;
}

Acad::ErrorStatus CCVMUtils::GetMechanicalLayer(AcDbObjectId& layer, const ACHAR* name, bool keepCurrent) {
    // Nulled first, so that each error return leaves a null id and not the caller's old one.
    layer.setNull();
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    if (!db) return Acad::eNoDatabase;
    if (!name || !*name) return Acad::eInvalidInput;
    // An existing layer ends the call here without running the command. With keepCurrent the
    // command has to run even then, because it is what makes the layer and its properties current.
    if (!keepCurrent) {
        layer = LayerNamed(db, name);
        if (!layer.isNull()) return Acad::eOk;
    }
    const std::wstring key = MechanicalLayerKey(name);
    // The layer command makes its layer current; the caller's current
    // properties come back unless it wants the command's.
    const AcDbObjectId oldLayer = db->clayer();
    const AcCmColor oldColor = db->cecolor();
    const AcDbObjectId oldLinetype = db->celtype();
    const AcDb::LineWeight oldWeight = db->celweight();
    // The apostrophe runs the command transparently, inside another command; the minus sign
    // selects its prompts instead of a dialog.
    acedCommandS(RTSTR, L"'-amlayer", RTSTR, L"l", RTSTR, key.c_str(), RTNONE);
    if (!keepCurrent) {
        db->setClayer(oldLayer);
        db->setCecolor(oldColor);
        db->setCeltype(oldLinetype);
        db->setCelweight(oldWeight);
    }
    // The look-up, not the command, decides the result. The caller's properties are already back
    // by then, even when the layer is still missing.
    layer = LayerNamed(db, name);
    return layer.isNull() ? Acad::eKeyNotFound : Acad::eOk;
}

// The configuration's texts share one buffer: each name is copied first.
namespace {
// A null text becomes an empty name, which GetMechanicalLayer refuses with eInvalidInput.
std::wstring Text(const wchar_t* t) {
    return t ? t : L"";
}
} // namespace

Acad::ErrorStatus CCVMUtils::GetCenterlineLayer(AcDbObjectId& layer) {
    const std::wstring name = Text(TheConfigMgr()->GetCenterlineLayer());
    return GetMechanicalLayer(layer, name.c_str(), false);
}

Acad::ErrorStatus CCVMUtils::GetConstructionLayer(AcDbObjectId& layer) {
    const std::wstring name = Text(TheConfigMgr()->GetConstructionLayer());
    return GetMechanicalLayer(layer, name.c_str(), false);
}

Acad::ErrorStatus CCVMUtils::GetHatchLayer(AcDbObjectId& layer, bool keepCurrent) {
    const std::wstring name = Text(TheConfigMgr()->GetHatchLayer());
    return GetMechanicalLayer(layer, name.c_str(), keepCurrent);
}

// The configuration's question about the companion is the bridge's to answer.
int CvAcadDbConfig::IsCVMAvailable(int showMessage) {
    return TheCVMUtils()->IsAvailable(showMessage);
}
