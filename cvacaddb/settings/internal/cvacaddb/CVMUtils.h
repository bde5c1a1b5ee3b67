// CCVMUtils: the bridge to the mechanical add-on's part-reference companion
// "CRVNcvm", which the suite loads through the host application's automation
// object and talks to through one interface, and to the add-on's standard
// layers. One instance for the process (TheCVMUtils); it connects at most
// once: when the add-on was not loaded then, it stays unconnected.
#pragma once

#include <string>

#include "com/OleAuto.h"
#include "db/AcDbObjectId.h"
#include "db/AcadErrorStatus.h"
#include "ge/AcGePoint3d.h"

// The companion's interface: a dual interface whose own methods follow the
// seven of IDispatch in this order. Ids cross it as their 64-bit values,
// points as a VARIANT of three doubles.
extern const IID IID_ICvmMechanicalApp; // {EA563093-A397-4846-9EE2-E86F2413B816}

struct ICRVNMechanicalApp : IDispatch {
    STDMETHOD(CreatePartRef)(VARIANT point, BSTR name, LONGLONG existing, LONGLONG* newId) = 0;
    STDMETHOD(EditPartRef)(LONGLONG id) = 0;
    STDMETHOD(ErasePartRef)(LONGLONG id) = 0;
    STDMETHOD(GetPartRefPosition)(LONGLONG id, VARIANT* point) = 0;
};

class CCVMUtils {
public:
    // The add-on's application name among the loaded applications.
    static constexpr const wchar_t* kMechanicalApp = L"acadm.arx";
    static constexpr const wchar_t* kCompanionFile = L"CRVNcvm.arx";
    static constexpr const wchar_t* kCompanionProgId = L"CRVNcvm.CRVNMechanicalApp.1";
    // Dispatch ids of the host application object.
    static constexpr DISPID kLoadArx = 19;
    static constexpr DISPID kGetInterfaceObject = 20;

    CCVMUtils();
    virtual ~CCVMUtils();
    CCVMUtils(const CCVMUtils&) = delete;
    CCVMUtils& operator=(const CCVMUtils&) = delete;

    // 1 when the companion is connected; else 0, after a message box with
    // catalogue message 323 when showMessage is 1.
    int IsAvailable(int showMessage);
    // A part reference at the point, named (null: no name), standing for the
    // part of further when that is given. newId is written only on success.
    HRESULT CreatePartRef(const AcGePoint3d& point, const ACHAR* name, AcDbObjectId further,
                          AcDbObjectId& newId);
    // Opens the reference in the add-on's editor (the user enters its data).
    HRESULT EditPartRef(AcDbObjectId id);
    // The reference's position (world); the point is unchanged on failure.
    HRESULT GetPartRefPosition(AcDbObjectId id, AcGePoint3d& point);
    // The id of an add-on layer, made through its layer command when missing
    // (always run with keepCurrent, which leaves the command's layer current).
    // eOk with the id; eKeyNotFound when the layer is still missing.
    Acad::ErrorStatus GetMechanicalLayer(AcDbObjectId& layer, const ACHAR* name, bool keepCurrent);
    // The same for the layers the configuration names (registry key
    // "Mechanical"): the centre-line layer of circle axes, the construction
    // layer of markers, the hatch layer (keepCurrent passed through).
    Acad::ErrorStatus GetCenterlineLayer(AcDbObjectId& layer);
    Acad::ErrorStatus GetConstructionLayer(AcDbObjectId& layer);
    Acad::ErrorStatus GetHatchLayer(AcDbObjectId& layer, bool keepCurrent);

    // The key the layer command takes for a layer name: the rest after "AM_"
    // ("KLIN" for "CL"), else the whole name.
    static std::wstring MechanicalLayerKey(const ACHAR* name);

    // Test hook: forgets the process's bridge (releasing its interface).
    static void ResetForTests();

private:
    void Connect();

    int m_connectAttempted = 0;
    ICRVNMechanicalApp* m_companion = nullptr;
};

// The process's bridge, made on first use and never freed.
CCVMUtils* TheCVMUtils();
