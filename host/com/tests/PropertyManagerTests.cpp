// Dynamic properties added to the property managers of entity classes.
#include <string>
#include <vector>

#include "ComTestFixture.h"
#include "com/OpmExt.h"
#include "com/PropertyPalette.h"
#include "ed/AcApDocManager.h"
#include "ed/EdSession.h"
#include "ed/InputSource.h"
#include "db/AcDbCircle.h"
#include "db/AcDbLine.h"

namespace {

// A property with a fixed name and category, read-only, value 1.5.
class Property final : public com::ComObject<IDynamicProperty, ICategorizeProperties> {
public:
    // Passing false lets the value be set, which the command test needs for its second property.
    explicit Property(std::wstring name, bool readOnly = true)
        : m_name(std::move(name)), m_readOnly(readOnly) {}

    // The property has no GUID to offer, so a manager has to tell properties apart without one.
    // AddProperty still notices the same object added twice.
    HRESULT GetGUID(GUID*) override { return E_NOTIMPL; }
    HRESULT GetDisplayName(BSTR* name) override {
        // Stores the result and yields S_OK in one expression, or refuses a null pointer. The
        // string is allocated anew for each call and belongs to the caller.
        return name ? (*name = SysAllocString(m_name.c_str()), S_OK) : E_POINTER;
    }
    HRESULT IsPropertyEnabled(IUnknown*, BOOL* enabled) override {
        return enabled ? (*enabled = TRUE, S_OK) : E_POINTER;
    }
    HRESULT IsPropertyReadOnly(BOOL* readOnly) override {
        return readOnly ? (*readOnly = m_readOnly, S_OK) : E_POINTER;
    }
    HRESULT GetDescription(BSTR* text) override { return GetDisplayName(text); }
    // Without a name for the value, the PROPERTIES command has to format the number itself, which
    // gives the 1.5 in its listing.
    HRESULT GetCurrentValueName(BSTR*) override { return E_NOTIMPL; }
    // Must stay in step with the two methods below: VT_R8 is what the getter stores and the only
    // type the setter takes.
    HRESULT GetCurrentValueType(VARTYPE* vt) override { return vt ? (*vt = VT_R8, S_OK) : E_POINTER; }
    // The object id is ignored, so one value serves all objects and a change made for one entity
    // shows for the others. The variant is overwritten without being cleared, so callers pass one
    // that owns nothing.
    HRESULT GetCurrentValueData(LONG_PTR, VARIANT* value) override {
        if (!value) {
            return E_POINTER;
        }
        value->vt = VT_R8;
        value->dblVal = m_value;
        return S_OK;
    }
    HRESULT SetCurrentValueData(LONG_PTR, const VARIANT value) override {
        // Checked before the type, so a read-only property answers E_NOTIMPL whatever the variant
        // holds.
        if (m_readOnly) {
            return E_NOTIMPL;
        }
        // Nothing is converted here: a string or an integer is refused, and the caller has to
        // bring a double.
        if (value.vt != VT_R8) {
            return DISP_E_TYPEMISMATCH;
        }
        m_value = value.dblVal;
        return S_OK;
    }
    // The notification interface is not kept, so Disconnect has nothing to release.
    HRESULT Connect(IDynamicPropertyNotify*) override { return S_OK; }
    HRESULT Disconnect() override { return S_OK; }
    HRESULT MapPropertyToCategory(DISPID, PROPCAT* category) override {
        // The number matters only in that GetCategoryName below accepts the same one and refuses
        // others.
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
    // The casts are needed because the result is a void pointer: each interface is a different
    // base of the object, and the caller must get the address of the one it asked for.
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
    bool m_readOnly;
    double m_value = 1.5;
};

using PropertyManagerTest = ComTest;

TEST_F(PropertyManagerTest, PropertiesOfAClassAndItsParentsInOrder) {
    // Entities are the common parent of circles and lines, so what is added to the second manager
    // should show up for both.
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
    // Adding the same object again is no error but has no effect: the list below shows Radius
    // once.
    EXPECT_EQ(circles->AddProperty(radius), S_FALSE);

    std::vector<std::wstring> shown;
    for (IDynamicProperty* p : com::DynamicPropertiesOf(AcDbCircle::desc())) {
        shown.push_back(com::PropertyName(p) + L" [" + com::PropertyCategory(p) + L"]");
        // The vector holds references owned by the caller, one for each entry.
        p->Release();
    }
    // The class's own properties come first in the order they were added, then those of the
    // parent. Massstab was added before the others and still stands last.
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"Radius [Corvane 2007]", L"Durchmesser [Corvane 2007]",
                                                L"Massstab [Corvane 2007]"}));
    const std::vector<IDynamicProperty*> ofLines = com::DynamicPropertiesOf(AcDbLine::desc());
    // Lines get only Massstab from the parent. The two circle properties must not leak into a
    // sibling class.
    EXPECT_EQ(ofLines.size(), 1u);
    for (IDynamicProperty* p : ofLines) {
        p->Release();
    }

    // Removed as a module does when it is unloaded.
    EXPECT_EQ(circles->RemoveProperty(radius), S_OK);
    // Removing what is no longer there answers S_FALSE, the counterpart of adding twice.
    EXPECT_EQ(circles->RemoveProperty(radius), S_FALSE);
    EXPECT_EQ(circles->RemoveProperty(diameter), S_OK);
    EXPECT_EQ(entities->RemoveProperty(scale), S_OK);
    // Starts at -1 so that the 0 below must have been written by the call.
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

TEST_F(PropertyManagerTest, PropertiesCommandListsAndSetsDynamicProperties) {
    com::RegisterPropertiesCommand();
    // Starting from a single new document, the answer "all" in the input selects just the line
    // drawn there.
    acDocManager->closeAll();
    ASSERT_NE(acDocManager->newDocument(), nullptr);
    IDynamicProperty* length = new Property(L"Laenge");
    IDynamicProperty* scale = new Property(L"Massstab", false);
    GET_OPMPROPERTY_MANAGER(AcDbLine::desc())->AddProperty(length);
    GET_OPMPROPERTY_MANAGER(AcDbEntity::desc())->AddProperty(scale);

    ed::Session& session = ed::session();
    session.clearTranscript();
    // The first four entries draw a line and end the command. PROPERTIES then takes "all" and an
    // empty answer to close the selection. "nix" names no property, and "laenge" is refused before
    // a value is asked for. "massstab" first gets "zwei", which is no number, then 2.5, and the
    // last empty entry ends the command. The names are matched regardless of case.
    ed::QueueInput input{L"_LINE", L"0,0",    L"10,0",     L"",     L"PROPERTIES", L"all", L"",
                         L"nix",   L"laenge", L"massstab", L"zwei", L"2.5",        L""};
    session.pushInput(&input);
    session.runCommandLoop();
    // The session was given the address of a local queue, so the queue is taken off again before
    // it goes out of scope.
    session.popInput(&input);
    const std::wstring& out = session.transcript();
    EXPECT_NE(out.find(L"  Color = ByLayer\n  Layer = 0\n  Linetype = ByLayer\n  Linetype scale = 1\n"
                       L"  Lineweight = ByLayer"),
              std::wstring::npos)
        << out;
    EXPECT_NE(out.find(L"  [Corvane 2007] Laenge = 1.5 (read-only)"), std::wstring::npos) << out;
    EXPECT_NE(out.find(L"  [Corvane 2007] Massstab = 1.5"), std::wstring::npos) << out;
    EXPECT_NE(out.find(L"No property nix"), std::wstring::npos) << out;
    EXPECT_NE(out.find(L"Property laenge is read-only"), std::wstring::npos) << out;
    EXPECT_NE(out.find(L"Invalid value for massstab"), std::wstring::npos) << out;
    VARIANT value;
    VariantInit(&value);
    scale->GetCurrentValueData(0, &value);
    // Read from the property and not from the transcript. As the setter takes only VT_R8, 2.5 also
    // shows that the command turned the typed text into a double.
    EXPECT_EQ(value.dblVal, 2.5);

    // The managers belong to the classes and not to this test, so the properties come off before
    // the test gives up its own references.
    GET_OPMPROPERTY_MANAGER(AcDbLine::desc())->RemoveProperty(length);
    GET_OPMPROPERTY_MANAGER(AcDbEntity::desc())->RemoveProperty(scale);
    length->Release();
    scale->Release();
    acDocManager->closeAll();
    session.resetErrors();
}

} // namespace
