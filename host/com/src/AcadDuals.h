// The methods of the host's dual automation interfaces, each one Invoke of
// its dispatch id through Base::Dual(): Base is the host's object itself (its
// dispatch table) or the proxy of such an object in another process.
#pragma once

#include "com/AcadAutomation.h"
#include "com/DualInterface.h"

namespace com {

// Turns typed COM calls into late-bound ones: a method here passes a fixed dispatch id, its
// arguments and the caller's out pointer to the object that Dual() yields, and returns that
// object's HRESULT unchanged. One template serves one interface, and the Base it is given must
// declare the virtual methods being overridden. The layers hold no state of their own and inherit
// the constructors of Base. The proxy table instantiates them over DualProxy, and both the factory
// and IsAcadInterface work from that table.
template <class Base> class AcadApplicationCalls : public Base {
public:
    using Base::Base;
    // Base is a template parameter, so this-> is needed for the compiler to look Dual() up in it
    // at instantiation.
    HRESULT get_ActiveDocument(IAcadDocument** document) override {
        return this->Dual().GetObject(1, IID_IAcadDocument, reinterpret_cast<void**>(document));
    }
    HRESULT get_Documents(IAcadDocuments** documents) override {
        return this->Dual().GetObject(4, IID_IAcadDocuments, reinterpret_cast<void**>(documents));
    }
    HRESULT get_FullName(BSTR* name) override { return this->Dual().GetText(5, name); }
    HRESULT get_Name(BSTR* name) override { return this->Dual().GetText(9, name); }
    HRESULT get_Version(BSTR* version) override { return this->Dual().GetText(16, version); }
    HRESULT get_Visible(VARIANT_BOOL* visible) override { return this->Dual().GetBool(17, visible); }
    // Reading and writing the property share id 17; only the kind of Invoke tells them apart.
    HRESULT put_Visible(VARIANT_BOOL visible) override { return this->Dual().Put(17, InBool(visible)); }
    // The empty braces mean no arguments. The result stays a VARIANT, so the caller has to look at
    // its type before using it.
    HRESULT ListArx(VARIANT* names) override { return this->Dual().Value(18, DISPATCH_METHOD, {}, names); }
    HRESULT LoadArx(BSTR name) override { return this->Dual().Method(19, {InText(name)}); }
    // IDispatch is the interface asked for whatever the progId, so a caller wanting another one
    // must query for it.
    HRESULT GetInterfaceObject(BSTR progId, IDispatch** object) override {
        return this->Dual().Object(20, DISPATCH_METHOD, {InText(progId)}, IID_IDispatch,
                                   reinterpret_cast<void**>(object));
    }
    HRESULT UnloadArx(BSTR name) override { return this->Dual().Method(21, {InText(name)}); }
    HRESULT Quit() override { return this->Dual().Method(23); }
    HRESULT GetAcadState(IAcadState** state) override {
        return this->Dual().Object(36, DISPATCH_METHOD, {}, IID_IAcadState, reinterpret_cast<void**>(state));
    }
};

template <class Base> class AcadStateCalls : public Base {
public:
    using Base::Base;
    HRESULT get_IsQuiescent(VARIANT_BOOL* quiescent) override { return this->Dual().GetBool(1, quiescent); }
};

template <class Base> class AcadDocumentsCalls : public Base {
public:
    using Base::Base;
    // DISPID_VALUE is 0, the id of an object's default member, which lets a script write
    // documents(1) for documents.Item(1). The index passes unconverted.
    HRESULT Item(VARIANT index, IAcadDocument** document) override {
        return this->Dual().Object(DISPID_VALUE, DISPATCH_METHOD, {index}, IID_IAcadDocument,
                                   reinterpret_cast<void**>(document));
    }
    HRESULT get_Count(LONG* count) override { return this->Dual().GetLong(1, count); }
    HRESULT Add(VARIANT templateName, IAcadDocument** document) override {
        return this->Dual().Object(2, DISPATCH_METHOD, {templateName}, IID_IAcadDocument,
                                   reinterpret_cast<void**>(document));
    }
    // The list follows the declared order of the parameters, as in SaveAs and Close with two
    // arguments; swapping entries would still compile, since they are all VARIANTs.
    HRESULT Open(BSTR name, VARIANT readOnly, VARIANT password, IAcadDocument** document) override {
        return this->Dual().Object(3, DISPATCH_METHOD, {InText(name), readOnly, password}, IID_IAcadDocument,
                                   reinterpret_cast<void**>(document));
    }
    // Ids count per interface: 4 is Close here, Documents on the application and ReadOnly on a
    // document.
    HRESULT Close() override { return this->Dual().Method(4); }
};

template <class Base> class AcadDocumentCalls : public Base {
public:
    using Base::Base;
    HRESULT get_Name(BSTR* name) override { return this->Dual().GetText(1, name); }
    HRESULT get_FullName(BSTR* name) override { return this->Dual().GetText(2, name); }
    HRESULT get_Path(BSTR* path) override { return this->Dual().GetText(3, path); }
    HRESULT get_ReadOnly(VARIANT_BOOL* readOnly) override { return this->Dual().GetBool(4, readOnly); }
    HRESULT get_Saved(VARIANT_BOOL* saved) override { return this->Dual().GetBool(5, saved); }
    HRESULT get_Active(VARIANT_BOOL* active) override { return this->Dual().GetBool(6, active); }
    HRESULT Activate() override { return this->Dual().Method(7); }
    HRESULT Save() override { return this->Dual().Method(8); }
    HRESULT SaveAs(BSTR fullFileName, VARIANT saveAsType, VARIANT securityParams) override {
        return this->Dual().Method(9, {InText(fullFileName), saveAsType, securityParams});
    }
    HRESULT Close(VARIANT saveChanges, VARIANT fileName) override {
        return this->Dual().Method(10, {saveChanges, fileName});
    }
    HRESULT SendCommand(BSTR command) override { return this->Dual().Method(11, {InText(command)}); }
};

// The proxy-stub of the host's interfaces, built in: a process meets them
// without any registration.
IPSFactoryBuffer* NewAcadProxyFactory();
// Searches the same table that the factory is built from, so the two agree on which interfaces
// have a proxy. An interface added to the table is known to both at once.
bool IsAcadInterface(REFIID iid);

} // namespace com
