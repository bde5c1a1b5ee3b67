// The part-reference companion, module "CRVNcvm": loaded beside the
// mechanical add-on (whose objects it makes) through the host application's
// LoadArx, it registers its automation class, which GetInterfaceObject then
// creates by its ProgID "CRVNcvm.CRVNMechanicalApp.1". Without the add-on
// loaded it refuses to load. Every call is logged (ROOT/office/mechanical.log).
#include <dlfcn.h>

#include "AcmObjects.h"
#include "AcmParts.h"
#include "CvmInterface.h"
#include "com/ComObject.h"
#include "com/DispatchTable.h"
#include "com/Registrar.h"
#include "ed/AcRxApp.h"
#include "ed/aced.h"
#include "win/TextCodec.h"

namespace {

// Live MechanicalApp objects and the lock count given to the class factory; DllCanUnloadNow reads
// both.
long g_objects = 0;
long g_locks = 0;

// The versioned and the plain ProgID lead to the same class id. NoRemove keeps unregistering from
// deleting the whole CLSID key, which other classes share, while ForceRemove clears an old entry
// of this class before it is written again. %MODULE% is filled in by RunScript.
const wchar_t* kScript = LR"(HKCR
{
    CRVNcvm.CRVNMechanicalApp.1 = s 'CRVNMechanicalApp Class'
    {
        CLSID = s '{3F0A7C41-5B2E-4D19-A60C-2E719B845510}'
    }
    CRVNcvm.CRVNMechanicalApp = s 'CRVNMechanicalApp Class'
    {
        CLSID = s '{3F0A7C41-5B2E-4D19-A60C-2E719B845510}'
        CurVer = s 'CRVNcvm.CRVNMechanicalApp.1'
    }
    NoRemove CLSID
    {
        ForceRemove {3F0A7C41-5B2E-4D19-A60C-2E719B845510} = s 'CRVNMechanicalApp Class'
        {
            ProgID = s 'CRVNcvm.CRVNMechanicalApp.1'
            VersionIndependentProgID = s 'CRVNcvm.CRVNMechanicalApp'
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Apartment'
            }
        }
    }
}
)";

std::wstring IdText(LONGLONG id) {
    return std::to_wstring(id);
}

// Accepts a one-dimensional array of three elements, either doubles or variants that convert to
// doubles. The point is set only when all three have been read, so a failure leaves it as it was.
HRESULT PointFrom(const VARIANT& v, AcGePoint3d& p) {
    if (!(v.vt & VT_ARRAY) || !v.parray || SafeArrayGetDim(v.parray) != 1) return DISP_E_TYPEMISMATCH;
    LONG lo = 0;
    LONG hi = -1;
    SafeArrayGetLBound(v.parray, 1, &lo);
    SafeArrayGetUBound(v.parray, 1, &hi);
    // Any lower bound will do: 0 to 2 and 1 to 3 both differ by 2.
    if (hi - lo != 2) return DISP_E_BADINDEX;
    double xyz[3] = {};
    for (LONG i = 0; i < 3; ++i) {
        LONG at = lo + i;
        if ((v.vt & VT_TYPEMASK) == VT_R8) {
            if (FAILED(SafeArrayGetElement(v.parray, &at, &xyz[i]))) return DISP_E_TYPEMISMATCH;
        } else if ((v.vt & VT_TYPEMASK) == VT_VARIANT) {
            VARIANT e;
            VariantInit(&e);
            VARIANT d;
            VariantInit(&d);
            // The conversion lets callers pass integers, so a 5 held as VT_I4 becomes 5.0.
            const bool ok = SUCCEEDED(SafeArrayGetElement(v.parray, &at, &e)) &&
                            SUCCEEDED(VariantChangeType(&d, &e, 0, VT_R8));
            // SafeArrayGetElement made a copy, which is released here before the check so that
            // both outcomes free it. The converted value is a plain double and needs no clearing.
            VariantClear(&e);
            if (!ok) return DISP_E_TYPEMISMATCH;
            xyz[i] = d.dblVal;
        } else {
            return DISP_E_TYPEMISMATCH;
        }
    }
    p.set(xyz[0], xyz[1], xyz[2]);
    return S_OK;
}

// Overwrites the variant without freeing what it held, so the caller clears it first. The array
// then belongs to the variant.
HRESULT PointTo(const AcGePoint3d& p, VARIANT& v) {
    SAFEARRAY* psa = SafeArrayCreateVector(VT_R8, 0, 3);
    if (!psa) return E_OUTOFMEMORY;
    const double xyz[3] = {p.x, p.y, p.z};
    for (LONG i = 0; i < 3; ++i)
        SafeArrayPutElement(psa, &i, const_cast<double*>(&xyz[i]));
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_R8;
    v.parray = psa;
    return S_OK;
}

// The id of a live part reference, or null.
AcDbObjectId PartRefId(LONGLONG value) {
    const AcDbObjectId id = AcDbObjectId::fromOldId(static_cast<Adesk::IntDbId>(value));
    // The class test matters because the id of any other live object, a layer for example, would
    // pass the checks before it.
    if (id.isNull() || id.isErased() || !id.objectClass() ||
        !id.objectClass()->isDerivedFrom(AcmPartRef::desc()))
        return AcDbObjectId();
    return id;
}

// The automation object. Early-bound callers use the interface methods directly; late-bound ones
// come through Invoke and the dispatch table, whose handlers unpack the arguments and call the
// same methods, so checks and logging are the same on both ways. An id that is no live part
// reference ends in E_INVALIDARG.
class MechanicalApp final : public com::ComObject<ICRVNMechanicalApp> {
public:
    MechanicalApp() : m_table(L"CRVNcvm.CRVNMechanicalApp") {
        ++g_objects;
        // The same methods late-bound; ids as numbers.
        auto id = [](com::DispCall& call, UINT i, LONGLONG& out) {
            double d = 0;
            const HRESULT hr = call.Double(i, 0.0, d);
            // A double holds whole numbers exactly up to 2^53; a larger id would be rounded on
            // this way but not through the interface.
            out = static_cast<LONGLONG>(d);
            return hr;
        };
        // The numbers 1 to 4 are the dispatch ids, which late-bound callers may keep, so they
        // should stay with their names.
        m_table.Add(L"CreatePartRef", 1, DISPATCH_METHOD, {L"Point", L"Name", L"Existing"},
                    [this, id](com::DispCall& call) {
                        const VARIANT* point = call.Arg(0);
                        std::wstring name;
                        LONGLONG existing = 0;
                        HRESULT hr = point ? call.String(1, L"", name) : DISP_E_PARAMNOTFOUND;
                        if (SUCCEEDED(hr)) hr = id(call, 2, existing);
                        if (FAILED(hr)) return hr;
                        // CreatePartRef copies the text, so the string can be freed as soon as it
                        // returns.
                        BSTR text = SysAllocString(name.c_str());
                        LONGLONG made = 0;
                        hr = CreatePartRef(*point, text, existing, &made);
                        SysFreeString(text);
                        return FAILED(hr) ? hr : call.ReturnDouble(static_cast<double>(made));
                    });
        m_table.Add(L"EditPartRef", 2, DISPATCH_METHOD, {L"Id"}, [this, id](com::DispCall& call) {
            LONGLONG ref = 0;
            const HRESULT hr = id(call, 0, ref);
            return FAILED(hr) ? hr : EditPartRef(ref);
        });
        m_table.Add(L"ErasePartRef", 3, DISPATCH_METHOD, {L"Id"}, [this, id](com::DispCall& call) {
            LONGLONG ref = 0;
            const HRESULT hr = id(call, 0, ref);
            return FAILED(hr) ? hr : ErasePartRef(ref);
        });
        m_table.Add(L"GetPartRefPosition", 4, DISPATCH_METHOD, {L"Id"}, [this, id](com::DispCall& call) {
            LONGLONG ref = 0;
            HRESULT hr = id(call, 0, ref);
            // The position is written straight into the call's result, which GetPartRefPosition
            // clears first.
            if (SUCCEEDED(hr)) hr = GetPartRefPosition(ref, &call.result);
            return hr;
        });
    }

    // No type information is offered; late-bound callers find the methods through GetIDsOfNames.
    HRESULT GetTypeInfoCount(UINT* count) override { return count ? (*count = 0, S_OK) : E_INVALIDARG; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info) *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        return m_table.GetIDsOfNames(names, count, ids);
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* info,
                   UINT* argErr) override {
        return m_table.Invoke(id, flags, params, result, info, argErr);
    }

    // The call is logged before its arguments are judged, so refused calls leave a line too. On
    // failure newId is not written.
    HRESULT CreatePartRef(VARIANT point, BSTR name, LONGLONG existing, LONGLONG* newId) override {
        if (!newId) return E_POINTER;
        AcGePoint3d at;
        HRESULT hr = PointFrom(point, at);
        // A null BSTR counts as an empty name.
        const std::wstring text = name ? std::wstring(name, SysStringLen(name)) : std::wstring();
        AcmLog(L"CRVNcvm CreatePartRef " + AcmPointText(at) + L" \"" + text + L"\" existing " +
               IdText(existing));
        if (FAILED(hr)) return hr;
        AcDbObjectId master;
        // Zero means a part of its own. Any other value must name a live part reference, and this
        // is settled before the entity is made, so a refusal has nothing to free.
        if (existing != 0) {
            master = PartRefId(existing);
            if (master.isNull()) {
                AcmLog(L"  refused: " + IdText(existing) + L" is no part reference");
                return E_INVALIDARG;
            }
        }
        auto* ref = new AcmPartRef;
        // The defaults include the current layer, so they have to come before setLayer, which
        // would otherwise be undone.
        ref->setDatabaseDefaults(AcmDatabase());
        ref->setPosition(at);
        ref->setName(text);
        ref->setMaster(master);
        ref->setLayer(AcmEnsureLayer(kAcmPartRefLayer));
        AcDbObjectId id;
        // AcmAppend has closed or deleted the entity by now, so only the id may be used from here
        // on.
        if (AcmAppend(ref, id) != Acad::eOk) return E_FAIL;
        *newId = static_cast<LONGLONG>(id.asOldId());
        AcmLog(L"  part reference " + IdText(*newId));
        return S_OK;
    }
    HRESULT EditPartRef(LONGLONG value) override {
        AcmLog(L"CRVNcvm EditPartRef " + IdText(value));
        const AcDbObjectId id = PartRefId(value);
        if (id.isNull()) return E_INVALIDARG;
        const int rc = AcmEditPartRefName(id);
        // Enter keeps the old name and counts as success. A cancelled prompt or a reference that
        // cannot be opened gives S_FALSE, which SUCCEEDED accepts, so callers have to compare with
        // S_OK.
        return rc == RTNORM || rc == RTNONE ? S_OK : S_FALSE;
    }
    HRESULT ErasePartRef(LONGLONG value) override {
        AcmLog(L"CRVNcvm ErasePartRef " + IdText(value));
        const AcDbObjectId id = PartRefId(value);
        AcmPartRef* ref = nullptr;
        if (id.isNull() || acdbOpenObject(ref, id, AcDb::kForWrite) != Acad::eOk) return E_INVALIDARG;
        // References that name this one as master are left alone; AcmPartOf stops at an erased
        // master, so each of them then stands for a part of its own.
        ref->erase();
        ref->close();
        return S_OK;
    }
    HRESULT GetPartRefPosition(LONGLONG value, VARIANT* point) override {
        if (!point) return E_POINTER;
        AcmLog(L"CRVNcvm GetPartRefPosition " + IdText(value));
        const AcDbObjectId id = PartRefId(value);
        AcmPartRef* ref = nullptr;
        if (id.isNull() || acdbOpenObject(ref, id, AcDb::kForRead) != Acad::eOk) return E_INVALIDARG;
        const AcGePoint3d at = ref->position();
        ref->close();
        // Frees what the caller's variant held, so it must have been initialised, if only with
        // VariantInit.
        VariantClear(point);
        return PointTo(at, *point);
    }

protected:
    ~MechanicalApp() override { --g_objects; }
    void* FindInterface(REFIID riid) override {
        // ICRVNMechanicalApp derives from IDispatch, so one pointer serves both. The cast comes
        // before the conversion to void*, since the caller will read the result as that interface.
        if (riid == IID_IDispatch || riid == IID_ICRVNMechanicalApp)
            return static_cast<ICRVNMechanicalApp*>(this);
        return ComObject::FindInterface(riid);
    }

private:
    com::DispatchTable m_table;
};

// Looks up the shared object that contains this very function, which gives the path the module was
// really loaded from; empty when the lookup fails.
std::wstring OwnPath() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&OwnPath), &info) || !info.dli_fname) return L"";
    return win::Utf8ToWide(info.dli_fname);
}

// Registers or unregisters with the same script. The replacement has to be set before the script
// is read, in both directions, because the text contains %MODULE%. COM must be initialised on the
// calling thread.
HRESULT RunScript(bool registering) {
    IRegistrar* registrar = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_Registrar, nullptr, CLSCTX_INPROC_SERVER, IID_IRegistrar,
                                  reinterpret_cast<void**>(&registrar));
    if (FAILED(hr)) return hr;
    registrar->AddReplacement(L"MODULE", OwnPath().c_str());
    hr = registering ? registrar->StringRegister(kScript) : registrar->StringUnregister(kScript);
    registrar->Release();
    return hr;
}

// Ties the companion to the host's loading: an error returned from the init message makes the load
// fail.
class CrvnCvmApp : public AcRxArxApp {
public:
    AcRx::AppRetCode On_kInitAppMsg(void* pkt) override {
        AcRxArxApp::On_kInitAppMsg(pkt);
        // The companion makes the add-on's objects: it needs the add-on.
        const std::vector<std::wstring> apps = acrxDynamicLinker->loadedAppNames();
        // The name is compared exactly, in lower case and with its extension.
        if (std::find(apps.begin(), apps.end(), L"acadm.arx") == apps.end()) {
            acutPrintf(L"\nCRVNcvm needs the mechanical add-on (acadm.arx).");
            return AcRx::kRetError;
        }
        // The class is registered on each load, so its entry follows the module when it has moved.
        if (FAILED(RunScript(true))) {
            acutPrintf(L"\nCRVNcvm cannot register its class.");
            return AcRx::kRetError;
        }
        AcmLog(L"CRVNcvm.arx loaded");
        return AcRx::kRetOK;
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid,
                                                                            LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // The factory gets the address of the lock counter, which DllCanUnloadNow checks beside the
    // object count.
    if (rclsid == CLSID_CRVNMechanicalApp)
        return com::HandOut(new com::ClassFactory<MechanicalApp>(&g_locks), riid, ppv);
    return CLASS_E_CLASSNOTAVAILABLE;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
    return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {
    return RunScript(true);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
    return RunScript(false);
}

// Generates the module's entry point, which passes the host's messages on to CrvnCvmApp.
IMPLEMENT_ARX_ENTRYPOINT(CrvnCvmApp)
