// The property palette's extension protocol: per entity class a property
// manager to which modules add their dynamic properties (IDynamicProperty,
// optionally ICategorizeProperties), found with GET_OPMPROPERTY_MANAGER.
// The palette asks every property of an entity's class and of its parent
// classes, in the order they were added, the most derived class first.
#pragma once

#include "com/OleAuto.h"

class AcRxClass;

extern const IID IID_IDynamicProperty;
extern const IID IID_IDynamicPropertyNotify;
extern const IID IID_ICategorizeProperties;
extern const IID IID_IPropertyManager;

using PROPCAT = int;

struct IDynamicProperty;

struct IDynamicPropertyNotify : IUnknown {
    STDMETHOD(OnChanged)(IDynamicProperty* pDynamicProperty) = 0;
    STDMETHOD(GetCurrentSelectionSet)(VARIANT* pSelection) = 0;
};

// objectID is the entity's AcDbObjectId as its old id (asOldId).
struct IDynamicProperty : IUnknown {
    STDMETHOD(GetGUID)(GUID* propGUID) = 0;
    STDMETHOD(GetDisplayName)(BSTR* bstrName) = 0;
    STDMETHOD(IsPropertyEnabled)(IUnknown* pUnk, BOOL* pbEnabled) = 0;
    STDMETHOD(IsPropertyReadOnly)(BOOL* pbReadonly) = 0;
    STDMETHOD(GetDescription)(BSTR* bstrName) = 0;
    STDMETHOD(GetCurrentValueName)(BSTR* pbstrName) = 0;
    STDMETHOD(GetCurrentValueType)(VARTYPE* pVarType) = 0;
    STDMETHOD(GetCurrentValueData)(LONG_PTR objectID, VARIANT* pvarData) = 0;
    STDMETHOD(SetCurrentValueData)(LONG_PTR objectID, const VARIANT varData) = 0;
    STDMETHOD(Connect)(IDynamicPropertyNotify* pSink) = 0;
    STDMETHOD(Disconnect)() = 0;
};

struct ICategorizeProperties : IUnknown {
    STDMETHOD(MapPropertyToCategory)(DISPID dispid, PROPCAT* ppropcat) = 0;
    STDMETHOD(GetCategoryName)(PROPCAT propcat, LCID lcid, BSTR* pbstrName) = 0;
};

struct IPropertyManager : IUnknown {
    // The property must answer IDynamicProperty; adding it twice gives S_FALSE.
    STDMETHOD(AddProperty)(IUnknown* pDynPropObj) = 0;
    // S_FALSE when it was not added.
    STDMETHOD(RemoveProperty)(IUnknown* pDynPropObj) = 0;
    STDMETHOD(GetDynamicPropertyCount)(long* count) = 0;
    STDMETHOD(GetDynamicProperty)(long index, IDynamicProperty** pDynPropObj) = 0;
};

// The property manager of a class, made on first request and kept until the
// last CoUninitialize (a borrowed pointer). Null for a null class.
IPropertyManager* acOpmPropertyManager(AcRxClass* pAcRxClass);
#define GET_OPMPROPERTY_MANAGER(pAcRxClass) acOpmPropertyManager(pAcRxClass)
