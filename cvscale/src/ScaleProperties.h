// The dynamic properties of CRVNscale18: the drawing scale of every entity
// and, multiplied by it, the length of lines, the radius, diameter,
// circumference and area of circles and the radius, length and segment area
// of arcs. All values are doubles (VT_R8) in category 23 "Corvane 2007".
#pragma once

#include <string>

#include "com/OpmExt.h"

class AcDbEntity;
class AcRxClass;
class CorvaneEntityProtocols;

// The catalogue number of the category and its name.
inline constexpr PROPCAT kCvScaleCategory = 23;
inline constexpr const wchar_t* kCvScaleCategoryName = L"Corvane 2007";

// π as the module computes it when it is loaded: 4 × atan(1).
double CvScalePi();

// The text of a catalogue number of cvscale.txt; "CvScale <n>" while the
// module has no catalogue.
std::wstring CvScaleText(int number);

// What all nine properties share: reference count, name and description,
// the read-only flag, the palette's notification sink, the category, and the
// reading and editing frame. A property only says which class it shows and
// how its value is computed and applied.
class CScalePropertyBase : public IDynamicProperty, public ICategorizeProperties {
public:
    // IUnknown
    STDMETHOD(QueryInterface)(REFIID riid, void** ppvObject) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;

    // IDynamicProperty
    STDMETHOD(GetGUID)(GUID* propGUID) override;
    STDMETHOD(GetDisplayName)(BSTR* bstrName) override;
    STDMETHOD(IsPropertyEnabled)(IUnknown* pUnk, BOOL* pbEnabled) override;
    STDMETHOD(IsPropertyReadOnly)(BOOL* pbReadonly) override;
    STDMETHOD(GetDescription)(BSTR* bstrName) override;
    STDMETHOD(GetCurrentValueName)(BSTR* pbstrName) override;
    STDMETHOD(GetCurrentValueType)(VARTYPE* pVarType) override;
    STDMETHOD(GetCurrentValueData)(LONG_PTR objectID, VARIANT* pvarData) override;
    STDMETHOD(SetCurrentValueData)(LONG_PTR objectID, const VARIANT varData) override;
    STDMETHOD(Connect)(IDynamicPropertyNotify* pSink) override;
    STDMETHOD(Disconnect)() override;

    // ICategorizeProperties
    STDMETHOD(MapPropertyToCategory)(DISPID dispid, PROPCAT* ppropcat) override;
    STDMETHOD(GetCategoryName)(PROPCAT propcat, LCID lcid, BSTR* pbstrName) override;

    // Whether a palette sink is connected (for the tests of Connect).
    bool HasSink() const { return m_sink != nullptr; }

protected:
    CScalePropertyBase(int nameNumber, int descriptionNumber, bool readOnly);
    virtual ~CScalePropertyBase();

    // The class of entity the property is shown for.
    virtual AcRxClass* EntityClass() const = 0;
    // The value shown for an entity of that class with drawing scale s.
    virtual double Value(AcDbEntity* ent, double s) const = 0;
    // Applies a typed value (finite and greater than 0) to the entity open
    // for write; E_INVALIDARG when it cannot be applied (nothing changed).
    virtual HRESULT Apply(AcDbEntity* ent, CorvaneEntityProtocols* proto, double value) const;
    // Whether the property shows the entity's scale (1.0 when it does not open).
    virtual bool IsScale() const { return false; }

private:
    ULONG m_refs = 1;
    std::wstring m_name;
    std::wstring m_description;
    bool m_readOnly;
    IDynamicPropertyNotify* m_sink = nullptr;
};

// Each class is created with a reference count of 1, which the creator owns.
class CCategorizedProperty final : public CScalePropertyBase {
public:
    CCategorizedProperty();

protected:
    AcRxClass* EntityClass() const override;
    double Value(AcDbEntity* ent, double s) const override;
    HRESULT Apply(AcDbEntity* ent, CorvaneEntityProtocols* proto, double value) const override;
    bool IsScale() const override { return true; }
};

class CLineLengthProperty final : public CScalePropertyBase {
public:
    CLineLengthProperty();

protected:
    AcRxClass* EntityClass() const override;
    double Value(AcDbEntity* ent, double s) const override;
};

// The radius-type properties of a circle and of an arc: the shown value is
// a function of r × s, and a typed value gives the new radius back.
class CRadiusTypeProperty : public CScalePropertyBase {
protected:
    using CScalePropertyBase::CScalePropertyBase;
    // The radius for a typed value v at scale s.
    virtual double RadiusFor(double v, double s) const = 0;
    HRESULT Apply(AcDbEntity* ent, CorvaneEntityProtocols* proto, double value) const override;
};

class CCircleRadiusProperty final : public CRadiusTypeProperty {
public:
    CCircleRadiusProperty();

protected:
    AcRxClass* EntityClass() const override;
    double Value(AcDbEntity* ent, double s) const override;
    double RadiusFor(double v, double s) const override;
};

class CCircleDiameterProperty final : public CRadiusTypeProperty {
public:
    CCircleDiameterProperty();

protected:
    AcRxClass* EntityClass() const override;
    double Value(AcDbEntity* ent, double s) const override;
    double RadiusFor(double v, double s) const override;
};

class CCircleCircumferenceProperty final : public CRadiusTypeProperty {
public:
    CCircleCircumferenceProperty();

protected:
    AcRxClass* EntityClass() const override;
    double Value(AcDbEntity* ent, double s) const override;
    double RadiusFor(double v, double s) const override;
};

class CCircleAreaProperty final : public CRadiusTypeProperty {
public:
    CCircleAreaProperty();

protected:
    AcRxClass* EntityClass() const override;
    double Value(AcDbEntity* ent, double s) const override;
    double RadiusFor(double v, double s) const override;
};

class CArcRadiusProperty final : public CRadiusTypeProperty {
public:
    CArcRadiusProperty();

protected:
    AcRxClass* EntityClass() const override;
    double Value(AcDbEntity* ent, double s) const override;
    double RadiusFor(double v, double s) const override;
};

class CArcLengthProperty final : public CScalePropertyBase {
public:
    CArcLengthProperty();

protected:
    AcRxClass* EntityClass() const override;
    double Value(AcDbEntity* ent, double s) const override;
};

class CArcAreaProperty final : public CScalePropertyBase {
public:
    CArcAreaProperty();

protected:
    AcRxClass* EntityClass() const override;
    double Value(AcDbEntity* ent, double s) const override;
};

// The arc's included angle: end minus start, brought up into 0 … 2π.
double CvScaleArcAngle(double startAngle, double endAngle);
