// Dynamic properties added to the property managers of entity classes.
#include <string>
#include <vector>

#include "ComTestFixture.h"
#include "com/OpmExt.h"
#include "com/PropertyPalette.h"
#include "db/AcDbCircle.h"
#include "db/AcDbLine.h"

namespace {

// A property with a fixed name and category, read-only, value 1.5.
class Property final : public com::ComObject<IDynamicProperty, ICategorizeProperties> {
public:
    explicit Property(std::wstring name) : m_name(std::move(name)) {}

    HRESULT GetGUID(GUID*) override { return E_NOTIMPL; }
    HRESULT GetDisplayName(BSTR* name) override {
        return name ? (*name = SysAllocString(m_name.c_str()), S_OK) : E_POINTER;
    }
    HRESULT IsPropertyEnabled(IUnknown*, BOOL* enabled) override {
        return enabled ? (*enabled = TRUE, S_OK) : E_POINTER;
    }
    HRESULT IsPropertyReadOnly(BOOL* readOnly) override {
        return readOnly ? (*readOnly = TRUE, S_OK) : E_POINTER;
    }
    HRESULT GetDescription(BSTR* text) override { return GetDisplayName(text); }
    HRESULT GetCurrentValueName(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetCurrentValueType(VARTYPE* vt) override { return vt ? (*vt = VT_R8, S_OK) : E_POINTER; }
    HRESULT GetCurrentValueData(LONG_PTR, VARIANT* value) override {
        if (!value) {
            return E_POINTER;
        }
        value->vt = VT_R8;
        value->dblVal = 1.5;
        return S_OK;
    }
    HRESULT SetCurrentValueData(LONG_PTR, const VARIANT) override { return E_NOTIMPL; }
    HRESULT Connect(IDynamicPropertyNotify*) override { return S_OK; }
    HRESULT Disconnect() override { return S_OK; }
    HRESULT MapPropertyToCategory(DISPID, PROPCAT* category) override {
        return category ? (*category = 23, S_OK) : E_POINTER;
    }
    HRESULT GetCategoryName(PROPCAT category, LCID, BSTR* name) override {
        if (!name) {
            return E_POINTER;
        }
        if (category != 23) {
            return E_FAIL;
        }
        *name = SysAllocString(L"Corvane 2007");
        return S_OK;
    }

protected:
    void* FindInterface(REFIID riid) override {
        if (riid == IID_IDynamicProperty) {
            return static_cast<IDynamicProperty*>(this);
        }
        if (riid == IID_ICategorizeProperties) {
            return static_cast<ICategorizeProperties*>(this);
        }
        return ComObject::FindInterface(riid);
    }

private:
    std::wstring m_name;
};

using PropertyManagerTest = ComTest;

TEST_F(PropertyManagerTest, PropertiesOfAClassAndItsParentsInOrder) {
    IPropertyManager* circles = GET_OPMPROPERTY_MANAGER(AcDbCircle::desc());
    IPropertyManager* entities = GET_OPMPROPERTY_MANAGER(AcDbEntity::desc());
    ASSERT_NE(circles, nullptr);
    ASSERT_EQ(circles, GET_OPMPROPERTY_MANAGER(AcDbCircle::desc())) << "one manager per class";
    EXPECT_EQ(GET_OPMPROPERTY_MANAGER(nullptr), nullptr);

    IDynamicProperty* scale = new Property(L"Massstab");
    IDynamicProperty* radius = new Property(L"Radius");
    IDynamicProperty* diameter = new Property(L"Durchmesser");
    ASSERT_EQ(entities->AddProperty(scale), S_OK);
    ASSERT_EQ(circles->AddProperty(radius), S_OK);
    ASSERT_EQ(circles->AddProperty(diameter), S_OK);
    EXPECT_EQ(circles->AddProperty(radius), S_FALSE);

    std::vector<std::wstring> shown;
    for (IDynamicProperty* p : com::DynamicPropertiesOf(AcDbCircle::desc())) {
        shown.push_back(com::PropertyName(p) + L" [" + com::PropertyCategory(p) + L"]");
        p->Release();
    }
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"Radius [Corvane 2007]", L"Durchmesser [Corvane 2007]",
                                                L"Massstab [Corvane 2007]"}));
    const std::vector<IDynamicProperty*> ofLines = com::DynamicPropertiesOf(AcDbLine::desc());
    EXPECT_EQ(ofLines.size(), 1u);
    for (IDynamicProperty* p : ofLines) {
        p->Release();
    }

    // Removed as a module does when it is unloaded.
    EXPECT_EQ(circles->RemoveProperty(radius), S_OK);
    EXPECT_EQ(circles->RemoveProperty(radius), S_FALSE);
    EXPECT_EQ(circles->RemoveProperty(diameter), S_OK);
    EXPECT_EQ(entities->RemoveProperty(scale), S_OK);
    long count = -1;
    circles->GetDynamicPropertyCount(&count);
    EXPECT_EQ(count, 0);
    IDynamicProperty* none = nullptr;
    EXPECT_EQ(circles->GetDynamicProperty(0, &none), E_INVALIDARG);
    EXPECT_EQ(circles->AddProperty(nullptr), E_POINTER);
    for (IDynamicProperty* p : {scale, radius, diameter}) {
        p->Release();
    }
}

} // namespace
