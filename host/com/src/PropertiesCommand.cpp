// PROPERTIES: the property palette on the command line. It lists the
// selected entities' properties (the host's own, then the dynamic ones with
// their categories) and lets the user set a dynamic property by name.
#include <cstdio>
#include <cwctype>
#include <string>
#include <vector>

#include "com/PropertyPalette.h"
#include "db/AcDbEntity.h"
#include "ed/AcEdCommandStack.h"
#include "ed/CommandBase.h"
#include "ed/EdSession.h"
#include "ed/SelectionSets.h"

namespace com {
namespace {

// Runs the PROPERTIES command as three stages: select entities, name a property, enter its value.
// The listing is printed once after selection, then the name and value stages alternate until
// Enter at the name prompt or a cancel. Both stages fetch the properties afresh from the selected
// ids and compare names without regard to case. Property pointers arrive with a reference that
// each loop must release, so the loops run to the end even when the answer is known.
bool SameName(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The result is always printable: "*error*" when the property cannot supply a value, "*varies*"
// when the value has no text form.
std::wstring ValueText(IDynamicProperty* property, const AcDbObjectId& id) {
    VARIANT value;
    VariantInit(&value);
    if (FAILED(property->GetCurrentValueData(static_cast<LONG_PTR>(id.asOldId()), &value))) {
        VariantClear(&value);
        return L"*error*";
    }
    VARIANT text;
    VariantInit(&text);
    std::wstring result = L"*varies*";
    // The flag makes a boolean read as True or False instead of -1 or 0.
    if (SUCCEEDED(VariantChangeType(&text, &value, VARIANT_ALPHABOOL, VT_BSTR))) {
        // The length comes from the BSTR itself, so embedded null characters survive. A null BSTR
        // counts as empty, with length 0.
        result.assign(text.bstrVal ? text.bstrVal : L"", SysStringLen(text.bstrVal));
    }
    VariantClear(&text);
    VariantClear(&value);
    return result;
}

// A property that fails to answer is treated as writable.
bool ReadOnly(IDynamicProperty* property) {
    BOOL readOnly = FALSE;
    return SUCCEEDED(property->IsPropertyReadOnly(&readOnly)) && readOnly;
}

class PropertiesCommand : public ed::CommandBase {
public:
    Step start() override {
        // Entities picked before the command started are listed at once; otherwise the Select
        // stage asks for them.
        if (!takePickfirst(m_sel)) {
            return Step::More;
        }
        return List();
    }
    std::wstring prompt() const override {
        switch (m_stage) {
        case Stage::Select:
            return m_sel.prompt();
        case Stage::Name:
            return L"\nEnter property to change or <exit>: ";
        default:
            return L"\nEnter new value for " + m_name + L": ";
        }
    }
    bool blanksAllowed() const override { return m_stage != Stage::Select; }
    Step feed(const ed::Token& t) override {
        switch (m_stage) {
        case Stage::Select:
            // Until the collector has finished, s holds the step to return, and the command stays
            // in this stage.
            if (Step s; !selectionDone(m_sel, t, s)) {
                return s;
            }
            return List();
        case Stage::Name:
            if (t.kind == ed::Token::Kind::Enter) {
                return Step::Done;
            }
            if (t.kind == ed::Token::Kind::Cancel || t.kind == ed::Token::Kind::End) {
                return Step::Cancelled;
            }
            return TakeName(t.text);
        default:
            if (t.kind == ed::Token::Kind::Cancel || t.kind == ed::Token::Kind::End) {
                return Step::Cancelled;
            }
            // Enter without a value changes nothing and goes back to the name prompt, whereas at
            // the name prompt it ends the command.
            if (t.kind == ed::Token::Kind::Enter) {
                m_stage = Stage::Name;
                return Step::More;
            }
            return SetValue(t.text);
        }
    }

private:
    enum class Stage { Select, Name, Value };

    // The host's own properties of every entity, as its palette's general part shows them.
    static std::wstring GeneralProperties(AcDbEntity* entity) {
        const Adesk::UInt16 colour = entity->colorIndex();
        const std::wstring colourText = colour == 256 ? L"ByLayer"
                                        : colour == 0 ? L"ByBlock"
                                                      : std::to_wstring(colour);
        ACHAR* linetype = entity->linetype();
        const std::wstring linetypeText = linetype ? linetype : L"";
        // The linetype name is an array the caller has to free, so it is copied into a string
        // first. Deleting a null pointer does nothing.
        delete[] linetype;
        const int weight = entity->lineWeight();
        // ByLayer and ByBlock have their own negative codes, and any other negative weight reads
        // as Default. An empty text marks a real width in hundredths of a millimetre, so 25
        // becomes "0.25 mm".
        std::wstring weightText = weight == AcDb::kLnWtByLayer   ? L"ByLayer"
                                  : weight == AcDb::kLnWtByBlock ? L"ByBlock"
                                  : weight < 0                   ? L"Default"
                                                                 : std::wstring();
        if (weightText.empty()) {
            wchar_t mm[32];
            std::swprintf(mm, 32, L"%.2f mm", weight / 100.0);
            weightText = mm;
        }
        wchar_t scale[32];
        std::swprintf(scale, 32, L"%g", entity->linetypeScale());
        return L"\n  Color = " + colourText + L"\n  Layer = " + entity->layerName() + L"\n  Linetype = " +
               linetypeText + L"\n  Linetype scale = " + scale + L"\n  Lineweight = " + weightText;
    }

    Step List() {
        ed::Session& session = ed::session();
        for (const AcDbObjectId& id : m_sel.ids()) {
            AcDbEntity* entity = nullptr;
            // An entity that cannot be opened is left out of the listing, but its id stays in the
            // selection.
            if (acdbOpenAcDbEntity(entity, id, AcDb::kForRead) != Acad::eOk) {
                continue;
            }
            AcRxClass* cls = entity->isA();
            session.output(L"\n" + std::wstring(cls->name()) + L" " + id.handle().text() +
                           GeneralProperties(entity));
            // The entity is closed before its dynamic properties are read. They receive just the
            // id, so one that opens the entity itself does not find it still held open here.
            entity->close();
            for (IDynamicProperty* property : DynamicPropertiesOf(cls)) {
                const std::wstring category = PropertyCategory(property);
                session.output(L"\n  " + (category.empty() ? std::wstring() : L"[" + category + L"] ") +
                               PropertyName(property) + L" = " + ValueText(property, id) +
                               (ReadOnly(property) ? L" (read-only)" : L""));
                property->Release();
            }
        }
        // With nothing selected there is no property to name, so the command ends instead of
        // prompting.
        if (m_sel.ids().empty()) {
            return Step::Done;
        }
        m_stage = Stage::Name;
        return Step::More;
    }

    // A name is accepted if at least one selected entity has the property and at least one match
    // is writable. On a refusal the stage does not change, so the name is asked for again.
    Step TakeName(const std::wstring& name) {
        bool found = false;
        bool writable = false;
        for (const AcDbObjectId& id : m_sel.ids()) {
            for (IDynamicProperty* property : PropertiesOf(id)) {
                if (SameName(PropertyName(property), name)) {
                    found = true;
                    writable = writable || !ReadOnly(property);
                }
                property->Release();
            }
        }
        if (!found) {
            invalid(L"No property " + name);
            return Step::More;
        }
        if (!writable) {
            invalid(L"Property " + name + L" is read-only");
            return Step::More;
        }
        // The name is kept as typed and is used for the value prompt and the matching in SetValue.
        m_name = name;
        m_stage = Stage::Value;
        return Step::More;
    }

    // The typed text goes to every selected entity that has the property,
    // converted to the property's value type first.
    Step SetValue(const std::wstring& text) {
        VARIANT typed;
        VariantInit(&typed);
        typed.vt = VT_BSTR;
        typed.bstrVal = SysAllocStringLen(text.c_str(), static_cast<UINT>(text.size()));
        bool failed = false;
        for (const AcDbObjectId& id : m_sel.ids()) {
            for (IDynamicProperty* property : PropertiesOf(id)) {
                // After the first failure no further property is set, but the loop goes on to
                // release the rest. Read-only matches are skipped without counting as a failure.
                if (!failed && SameName(PropertyName(property), m_name) && !ReadOnly(property)) {
                    // Text is the fallback if the property does not report its type. For an
                    // integer property "12" is converted to the number 12, while "abc" fails the
                    // conversion.
                    VARTYPE vt = VT_BSTR;
                    property->GetCurrentValueType(&vt);
                    VARIANT value;
                    VariantInit(&value);
                    if (FAILED(VariantChangeType(&value, &typed, 0, vt)) ||
                        FAILED(property->SetCurrentValueData(static_cast<LONG_PTR>(id.asOldId()), value))) {
                        failed = true;
                    }
                    VariantClear(&value);
                }
                property->Release();
            }
        }
        VariantClear(&typed);
        // The command stays in the Value stage after a failure, so the user can type another
        // value. Nothing here restores entities that were set before it.
        if (failed) {
            invalid(L"Invalid value for " + m_name);
            return Step::More;
        }
        m_stage = Stage::Name;
        return Step::More;
    }

    // The caller must release every pointer returned. An entity that cannot be opened gives an
    // empty list, so it counts as having no such property.
    static std::vector<IDynamicProperty*> PropertiesOf(const AcDbObjectId& id) {
        AcDbEntity* entity = nullptr;
        if (acdbOpenAcDbEntity(entity, id, AcDb::kForRead) != Acad::eOk) {
            return {};
        }
        AcRxClass* cls = entity->isA();
        entity->close();
        return DynamicPropertiesOf(cls);
    }

    ed::SelectionCollector m_sel;
    Stage m_stage = Stage::Select;
    std::wstring m_name;
};

} // namespace

void RegisterPropertiesCommand() {
    // The session registers the host's own commands when it is made, the
    // stand-in's silent PROPERTIES among them: this one replaces it.
    ed::session();
    // The pickset flag lets a selection made beforehand reach takePickfirst in start, and the
    // transparent setting allows the command to run inside another one.
    ed::registerHostCommand({.name = L"PROPERTIES",
                             .make = ed::factory<PropertiesCommand>(),
                             .transparent = true,
                             .flags = ACRX_CMD_USEPICKSET});
}

} // namespace com
