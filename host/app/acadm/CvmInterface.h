// The interface of the part-reference companion "CRVNcvm" (class
// "CRVNcvm.CRVNMechanicalApp.1"): a dual interface whose own methods follow
// the seven of IDispatch in this order. Object ids cross it as their 64-bit
// values (AcDbObjectId::asOldId), points as a VARIANT holding an array of
// three doubles (x, y, z).
#pragma once

#include "com/OleAuto.h"

extern const IID IID_ICRVNMechanicalApp; // {EA563093-A397-4846-9EE2-E86F2413B816}
extern const CLSID CLSID_CRVNMechanicalApp;

struct ICRVNMechanicalApp : IDispatch {
    // A part reference at the point, named (a null name leaves it unnamed);
    // with an existing reference it stands for that reference's part.
    STDMETHOD(CreatePartRef)(VARIANT point, BSTR name, LONGLONG existing, LONGLONG* newId) = 0;
    // Lets the user enter the reference's part data (its name).
    STDMETHOD(EditPartRef)(LONGLONG id) = 0;
    // Erases the part reference.
    STDMETHOD(ErasePartRef)(LONGLONG id) = 0;
    STDMETHOD(GetPartRefPosition)(LONGLONG id, VARIANT* point) = 0;
};
