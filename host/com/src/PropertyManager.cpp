// Property managers per class for the property palette's dynamic properties.
#include <algorithm>
#include <map>
#include <vector>

#include "RuntimeState.h"
#include "com/ComObject.h"
#include "com/PropertyPalette.h"
#include "db/AcRxClass.h"

// Keeps a list of property objects per runtime class and answers which of them apply to a given
// class. acOpmPropertyManager creates a class's manager on first request and stores it in one
// shared map, and DynamicPropertiesOf walks a class and its parents through that map, handing out
// counted pointers. PropertyName and PropertyCategory turn such a pointer into text.
// DropPropertyManagers empties the map and gives up its references, after which manager pointers
// borrowed earlier can no longer be relied on.
const IID IID_IDynamicProperty = {
    0x8B384028, 0xACA9, 0x11D1, {0xA2, 0xB4, 0x08, 0x00, 0x09, 0xDC, 0x63, 0x9A}};
const IID IID_IDynamicPropertyNotify = {
    0x8B384029, 0xACA9, 0x11D1, {0xA2, 0xB4, 0x08, 0x00, 0x09, 0xDC, 0x63, 0x9A}};
const IID IID_ICategorizeProperties = {
    0x4D07FC10, 0xF931, 0x11CE, {0xB0, 0x01, 0x00, 0xAA, 0x00, 0x68, 0x84, 0xE5}};
const IID IID_IPropertyManager = {
    0x8B38402A, 0xACA9, 0x11D1, {0xA2, 0xB4, 0x08, 0x00, 0x09, 0xDC, 0x63, 0x9A}};

namespace com {
namespace {

class PropertyManager final : public ComObject<IPropertyManager> {
public:
    HRESULT AddProperty(IUnknown* object) override {
        if (!object) {
            return E_POINTER;
        }
        // QueryInterface hands back a counted reference. The list takes it over on success, so
        // there is no extra AddRef, and the duplicate branch has to give it back.
        IDynamicProperty* property = nullptr;
        if (FAILED(object->QueryInterface(IID_IDynamicProperty, reinterpret_cast<void**>(&property)))) {
            return E_INVALIDARG;
        }
        if (std::find(m_properties.begin(), m_properties.end(), property) != m_properties.end()) {
            property->Release();
            return S_FALSE;
        }
        m_properties.push_back(property);
        return S_OK;
    }
    HRESULT RemoveProperty(IUnknown* object) override {
        if (!object) {
            return E_POINTER;
        }
        IDynamicProperty* property = nullptr;
        if (FAILED(object->QueryInterface(IID_IDynamicProperty, reinterpret_cast<void**>(&property)))) {
            return E_INVALIDARG;
        }
        auto it = std::find(m_properties.begin(), m_properties.end(), property);
        // The queried pointer served only for the comparison, so its reference goes back at once;
        // the list still holds its own.
        property->Release();
        if (it == m_properties.end()) {
            return S_FALSE;
        }
        // The entry leaves the list before its reference is released, so the list holds no
        // dangling pointer if that release destroys the object.
        IDynamicProperty* kept = *it;
        m_properties.erase(it);
        kept->Release();
        return S_OK;
    }
    HRESULT GetDynamicPropertyCount(long* count) override {
        return count ? (*count = static_cast<long>(m_properties.size()), S_OK) : E_POINTER;
    }
    HRESULT GetDynamicProperty(long index, IDynamicProperty** out) override {
        if (!out) {
            return E_POINTER;
        }
        *out = nullptr;
        // The index is zero-based: with three properties 0 to 2 pass and 3 is refused. On refusal
        // *out is already null; on success the caller owns a reference.
        if (index < 0 || static_cast<std::size_t>(index) >= m_properties.size()) {
            return E_INVALIDARG;
        }
        *out = m_properties[static_cast<std::size_t>(index)];
        (*out)->AddRef();
        return S_OK;
    }

protected:
    ~PropertyManager() override {
        for (auto* p : m_properties) {
            p->Release();
        }
    }
    void* FindInterface(REFIID riid) override {
        return riid == IID_IPropertyManager ? static_cast<IPropertyManager*>(this)
                                            : ComObject::FindInterface(riid);
    }

private:
    // Each entry owns one reference, given back by RemoveProperty or the destructor, and no
    // pointer is stored twice.
    std::vector<IDynamicProperty*> m_properties;
};

// The map is allocated once and never deleted, so no static destructor runs over it at process
// exit; DropPropertyManagers is what releases the managers.
std::map<AcRxClass*, PropertyManager*>& Managers() {
    static auto* managers = new std::map<AcRxClass*, PropertyManager*>;
    return *managers;
}

// Takes over the string: copies it by its stored length, then frees it. Null gives an empty
// result, since SysStringLen counts it as 0 and SysFreeString ignores it.
std::wstring TakeText(BSTR text) {
    std::wstring result(text ? text : L"", SysStringLen(text));
    SysFreeString(text);
    return result;
}

} // namespace

// Lists the properties of cls first, then those of its ancestors, nearest first. The caller must
// release every pointer returned. A property added to both a class and its parent appears twice.
std::vector<IDynamicProperty*> DynamicPropertiesOf(AcRxClass* cls) {
    std::vector<IDynamicProperty*> result;
    for (AcRxClass* c = cls; c; c = c->myParent()) {
        auto it = Managers().find(c);
        // A class without a manager is only skipped, as one further up may still have properties.
        if (it == Managers().end()) {
            continue;
        }
        long count = 0;
        it->second->GetDynamicPropertyCount(&count);
        for (long i = 0; i < count; ++i) {
            IDynamicProperty* p = nullptr;
            if (SUCCEEDED(it->second->GetDynamicProperty(i, &p))) {
                result.push_back(p);
            }
        }
    }
    return result;
}

std::wstring PropertyName(IDynamicProperty* property) {
    BSTR name = nullptr;
    if (FAILED(property->GetDisplayName(&name))) {
        return L"";
    }
    return TakeText(name);
}

std::wstring PropertyCategory(IDynamicProperty* property) {
    ICategorizeProperties* categories = nullptr;
    if (FAILED(property->QueryInterface(IID_ICategorizeProperties, reinterpret_cast<void**>(&categories)))) {
        return L"";
    }
    PROPCAT category = 0;
    BSTR name = nullptr;
    std::wstring result;
    // The name is taken over only when both calls succeed; otherwise the result stays empty and
    // the interface is still released below.
    if (SUCCEEDED(categories->MapPropertyToCategory(DISPID_UNKNOWN, &category)) &&
        SUCCEEDED(categories->GetCategoryName(category, LOCALE_USER_DEFAULT, &name))) {
        result = TakeText(name);
    }
    categories->Release();
    return result;
}

void DropPropertyManagers() {
    std::map<AcRxClass*, PropertyManager*> managers;
    // The shared map is emptied before any release, so code that runs during a release and asks
    // for a manager does not change the map being walked.
    managers.swap(Managers());
    for (auto& m : managers) {
        static_cast<IPropertyManager*>(m.second)->Release();
    }
}

} // namespace com

// Returns a borrowed pointer: the map keeps the reference, so a caller that holds on to it past
// DropPropertyManagers needs its own AddRef.
IPropertyManager* acOpmPropertyManager(AcRxClass* pAcRxClass) {
    if (!pAcRxClass) {
        return nullptr;
    }
    auto& managers = com::Managers();
    auto it = managers.find(pAcRxClass);
    if (it == managers.end()) {
        it = managers.emplace(pAcRxClass, new com::PropertyManager).first;
    }
    return it->second;
}
