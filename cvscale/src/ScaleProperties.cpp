/*
 * Shows and edits scaled measurements of drawing entities in the property palette. A read opens
 * the entity by its id, checks its class, fetches its drawing scale and lets the concrete property
 * compute the number. An edit converts the typed value, locks the document, opens the entity for
 * write, lets Apply change it, closes it and then runs the dimension passes before unlocking. For
 * radius-type properties Value and RadiusFor are inverses of each other at a given scale, so a
 * change to one formula needs the matching change in the other.
 */
#include "ScaleProperties.h"

#include <cmath>

#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/DimReactorPasses.h"
#include "db/AcDbArc.h"
#include "db/AcDbCircle.h"
#include "db/AcDbEntity.h"
#include "db/AcDbLine.h"
#include "ed/AcApDocManager.h"

namespace {

// A typed value or a stored scale that a radius can be computed from.
bool IsPositive(double v) {
    // The finite test is there for positive infinity, which would pass the comparison; NaN fails
    // both.
    return std::isfinite(v) && v > 0.0;
}

AcDbObjectId IdOf(LONG_PTR objectID) {
    return AcDbObjectId::fromOldId(static_cast<Adesk::IntDbId>(objectID));
}

// The entity's drawing scale through its protocol implementation (1.0 when
// it has none, as for an entity without a stored scale).
double ScaleOf(AcDbEntity* ent, CorvaneEntityProtocols* proto) {
    return proto ? proto->GetEntityScale(ent) : 1.0;
}

// Finds the protocol object attached to the entity's class. Null comes back when the protocol
// class is not registered, when nothing is attached, or when the attached object is of another
// class; the last test matters because static_cast checks nothing at run time.
CorvaneEntityProtocols* ProtocolsOf(AcDbEntity* ent) {
    AcRxClass* cls = CorvaneEntityProtocols::desc();
    if (!cls) return nullptr;
    AcRxObject* impl = ent->x(cls);
    if (!impl || !impl->isA() || !impl->isA()->isDerivedFrom(cls)) return nullptr;
    return static_cast<CorvaneEntityProtocols*>(impl);
}

// The caller owns the returned string and frees it with SysFreeString. An empty text still yields
// a non-null string, so null here means only that the allocation failed.
HRESULT NewText(const std::wstring& text, BSTR* out) {
    if (!out) return E_POINTER;
    *out = SysAllocStringLen(text.c_str(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

} // namespace

// From 3π/2 to π/2 the difference is -π; fmod leaves it at -π and adding 2π gives π. A difference
// that is not negative skips the reduction, so 0 to 2π stays 2π instead of folding to 0. Angles
// that are not finite count as 0.
double CvScaleArcAngle(double startAngle, double endAngle) {
    const double twoPi = 2.0 * CvScalePi();
    double theta = endAngle - startAngle;
    if (!std::isfinite(theta)) return 0.0;
    // Adding 2π until it is not negative, in one step for any stored angle.
    if (theta < 0.0) {
        theta = std::fmod(theta, twoPi);
        if (theta < 0.0) theta += twoPi;
    }
    return theta;
}

// ---------------------------------------------------------------- the frame

CScalePropertyBase::CScalePropertyBase(int nameNumber, int descriptionNumber, bool readOnly)
    : m_name(CvScaleText(nameNumber)), m_description(CvScaleText(descriptionNumber)), m_readOnly(readOnly) {}

// Gives up the reference that Connect took, for a palette that did not call Disconnect.
CScalePropertyBase::~CScalePropertyBase() {
    if (m_sink) m_sink->Release();
}

HRESULT CScalePropertyBase::QueryInterface(REFIID riid, void** ppvObject) {
    if (!ppvObject) return E_POINTER;
    *ppvObject = nullptr;
    // Both base interfaces contain an IUnknown, so a plain cast to it would be ambiguous. IUnknown
    // is answered with the IDynamicProperty pointer each time, as COM identity requires one fixed
    // address per object.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDynamicProperty)) {
        *ppvObject = static_cast<IDynamicProperty*>(this);
    } else if (IsEqualIID(riid, IID_ICategorizeProperties)) {
        *ppvObject = static_cast<ICategorizeProperties*>(this);
    } else {
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG CScalePropertyBase::AddRef() {
    return ++m_refs;
}

ULONG CScalePropertyBase::Release() {
    // Kept in a local because m_refs no longer exists after the delete.
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
}

HRESULT CScalePropertyBase::GetGUID(GUID*) {
    return E_NOTIMPL;
}

HRESULT CScalePropertyBase::GetDisplayName(BSTR* bstrName) {
    return NewText(m_name, bstrName);
}

HRESULT CScalePropertyBase::IsPropertyEnabled(IUnknown*, BOOL* pbEnabled) {
    if (!pbEnabled) return E_POINTER;
    *pbEnabled = TRUE;
    return S_OK;
}

HRESULT CScalePropertyBase::IsPropertyReadOnly(BOOL* pbReadonly) {
    if (!pbReadonly) return E_POINTER;
    *pbReadonly = m_readOnly ? TRUE : FALSE;
    return S_OK;
}

HRESULT CScalePropertyBase::GetDescription(BSTR* bstrName) {
    return NewText(m_description, bstrName);
}

HRESULT CScalePropertyBase::GetCurrentValueName(BSTR*) {
    return E_NOTIMPL;
}

HRESULT CScalePropertyBase::GetCurrentValueType(VARTYPE* pVarType) {
    if (!pVarType) return E_POINTER;
    *pVarType = VT_R8;
    return S_OK;
}

HRESULT CScalePropertyBase::GetCurrentValueData(LONG_PTR objectID, VARIANT* pvarData) {
    if (!pvarData) return E_POINTER;
    double value = IsScale() ? 1.0 : 0.0;
    AcDbEntity* ent = nullptr;
    if (acdbOpenAcDbEntity(ent, IdOf(objectID), AcDb::kForRead) == Acad::eOk) {
        // The class test has to come before Value, whose implementations use the result of their
        // cast without a null check.
        if (ent->isKindOf(EntityClass())) value = Value(ent, ScaleOf(ent, ProtocolsOf(ent)));
        ent->close();
    }
    // The output variant is initialised, not cleared, so whatever it held before is not freed
    // here.
    VariantInit(pvarData);
    pvarData->vt = VT_R8;
    pvarData->dblVal = value;
    return S_OK;
}

// Checks the value before touching the drawing, so a refused input takes no lock and opens
// nothing. Once the lock is held, each exit has to release it, and an opened entity is closed
// first.
HRESULT CScalePropertyBase::SetCurrentValueData(LONG_PTR objectID, const VARIANT varData) {
    if (m_readOnly) return E_NOTIMPL;
    // The palette may pass any type: a text, an integer, a double.
    VARIANT typed;
    // Converted into a local variant, which leaves the caller's argument as it was; the text "12"
    // becomes 12.0.
    VariantInit(&typed);
    if (FAILED(VariantChangeType(&typed, &varData, 0, VT_R8))) return DISP_E_TYPEMISMATCH;
    const double value = typed.dblVal;
    VariantClear(&typed);
    // Zero, negative or not finite gives no usable radius or scale.
    if (!IsPositive(value)) return E_INVALIDARG;

    const AcDbObjectId id = IdOf(objectID);
    AcApDocument* doc = acDocManager->document(id.database());
    if (!doc) return E_FAIL;
    // A change from the palette outside a command is an undo step of its own.
    if (acDocManager->lockDocument(doc, AcAp::kWrite, L"PROPERTIES", L"PROPERTIES") != Acad::eOk)
        return E_FAIL;
    AcDbEntity* ent = nullptr;
    if (acdbOpenAcDbEntity(ent, id, AcDb::kForWrite) != Acad::eOk) {
        acDocManager->unlockDocument(doc);
        return E_FAIL;
    }
    if (!ent->isKindOf(EntityClass())) {
        ent->close();
        acDocManager->unlockDocument(doc);
        return E_FAIL;
    }
    const HRESULT hr = Apply(ent, ProtocolsOf(ent), value);
    ent->close();
    // The passes run after the close, when the entity is no longer held open for write here, but
    // still under the document lock. A failed Apply skips them.
    if (SUCCEEDED(hr)) {
        // Dimensions attached to the entity follow it.
        ExecuteEntDimReactors();
        ExecuteDimEntReactors();
        ExecuteContDimReactors();
        ExecuteNCDimReactors();
    }
    acDocManager->unlockDocument(doc);
    return hr;
}

// Default for properties that cannot be edited. The read-only ones do not get this far, as
// SetCurrentValueData turns them away first.
HRESULT CScalePropertyBase::Apply(AcDbEntity*, CorvaneEntityProtocols*, double) const {
    return E_NOTIMPL;
}

HRESULT CScalePropertyBase::Connect(IDynamicPropertyNotify* pSink) {
    // The new sink is referenced before the old one is released: if both are the same object, the
    // reverse order could destroy it in between. A null sink is accepted and acts like Disconnect.
    if (pSink) pSink->AddRef();
    if (m_sink) m_sink->Release();
    m_sink = pSink;
    return S_OK;
}

HRESULT CScalePropertyBase::Disconnect() {
    if (m_sink) m_sink->Release();
    // Cleared so that neither a second Disconnect nor the destructor releases the sink again.
    m_sink = nullptr;
    return S_OK;
}

HRESULT CScalePropertyBase::MapPropertyToCategory(DISPID, PROPCAT* ppropcat) {
    if (!ppropcat) return E_POINTER;
    *ppropcat = kCvScaleCategory;
    return S_OK;
}

HRESULT CScalePropertyBase::GetCategoryName(PROPCAT propcat, LCID, BSTR* pbstrName) {
    if (!pbstrName) return E_POINTER;
    // Only the category that MapPropertyToCategory hands out has a name here.
    if (propcat != kCvScaleCategory) return E_FAIL;
    return NewText(kCvScaleCategoryName, pbstrName);
}

// Shared edit for circles and arcs: the typed value is turned back into an unscaled radius by
// RadiusFor. A diameter of 30 at scale 2 gives 30 / (2 × 2) = 7.5, which Value shows as 30 again.
HRESULT CRadiusTypeProperty::Apply(AcDbEntity* ent, CorvaneEntityProtocols* proto, double value) const {
    // A stored scale of 0 or below would divide by zero or flip the radius.
    const double s = ScaleOf(ent, proto);
    if (!IsPositive(s)) return E_INVALIDARG;
    const double radius = RadiusFor(value, s);
    // Two positive numbers can still divide to infinity or underflow to 0, so the result is tested
    // before the entity is changed.
    if (!IsPositive(radius)) return E_INVALIDARG;
    // Stays in force when the entity is neither arc nor circle, which then ends in E_FAIL.
    Acad::ErrorStatus es = Acad::eWrongObjectType;
    if (AcDbArc* arc = AcDbArc::cast(ent)) {
        es = arc->setRadius(radius);
    } else if (AcDbCircle* circle = AcDbCircle::cast(ent)) {
        es = circle->setRadius(radius);
    }
    return es == Acad::eOk ? S_OK : E_FAIL;
}

// ---------------------------------------------------------------- the nine properties

CCategorizedProperty::CCategorizedProperty() : CScalePropertyBase(1, 2, false) {}
AcRxClass* CCategorizedProperty::EntityClass() const {
    // The base class of drawable entities, so the class test in the frame lets lines, circles and
    // arcs through as well.
    return AcDbEntity::desc();
}
double CCategorizedProperty::Value(AcDbEntity*, double s) const {
    return s;
}
HRESULT CCategorizedProperty::Apply(AcDbEntity* ent, CorvaneEntityProtocols* proto, double value) const {
    // Without a protocol object there is nowhere to store a scale: such an entity reads as 1.0 but
    // refuses an edit.
    if (!proto) return E_FAIL;
    proto->SetEntityScale(ent, value);
    return S_OK;
}

CLineLengthProperty::CLineLengthProperty() : CScalePropertyBase(3, 4, true) {}
AcRxClass* CLineLengthProperty::EntityClass() const {
    return AcDbLine::desc();
}
double CLineLengthProperty::Value(AcDbEntity* ent, double s) const {
    const AcDbLine* line = AcDbLine::cast(ent);
    // A line from (0,0,0) to (3,4,0) at scale 2 shows 5 × 2 = 10.
    return line->startPoint().distanceTo(line->endPoint()) * s;
}

CCircleRadiusProperty::CCircleRadiusProperty() : CRadiusTypeProperty(5, 6, false) {}
AcRxClass* CCircleRadiusProperty::EntityClass() const {
    return AcDbCircle::desc();
}
double CCircleRadiusProperty::Value(AcDbEntity* ent, double s) const {
    return AcDbCircle::cast(ent)->radius() * s;
}
double CCircleRadiusProperty::RadiusFor(double v, double s) const {
    return v / s;
}

CCircleDiameterProperty::CCircleDiameterProperty() : CRadiusTypeProperty(7, 8, false) {}
AcRxClass* CCircleDiameterProperty::EntityClass() const {
    return AcDbCircle::desc();
}
double CCircleDiameterProperty::Value(AcDbEntity* ent, double s) const {
    return 2.0 * AcDbCircle::cast(ent)->radius() * s;
}
double CCircleDiameterProperty::RadiusFor(double v, double s) const {
    return v / (2.0 * s);
}

CCircleCircumferenceProperty::CCircleCircumferenceProperty() : CRadiusTypeProperty(9, 10, false) {}
AcRxClass* CCircleCircumferenceProperty::EntityClass() const {
    return AcDbCircle::desc();
}
double CCircleCircumferenceProperty::Value(AcDbEntity* ent, double s) const {
    return 2.0 * AcDbCircle::cast(ent)->radius() * s * CvScalePi();
}
double CCircleCircumferenceProperty::RadiusFor(double v, double s) const {
    // At scale 2 a typed 62.83 gives 62.83 / (4π), a radius of about 5.
    return v / (2.0 * s * CvScalePi());
}

CCircleAreaProperty::CCircleAreaProperty() : CRadiusTypeProperty(11, 12, false) {}
AcRxClass* CCircleAreaProperty::EntityClass() const {
    return AcDbCircle::desc();
}
double CCircleAreaProperty::Value(AcDbEntity* ent, double s) const {
    // The radius is scaled before squaring, so the scale enters the area twice: radius 5 at scale
    // 2 shows π × 10² ≈ 314.16.
    const double rs = AcDbCircle::cast(ent)->radius() * s;
    return CvScalePi() * rs * rs;
}
double CCircleAreaProperty::RadiusFor(double v, double s) const {
    // The root gives the scaled radius, so the scale is divided out once, after it: 314.16 gives
    // 10, then 10 / 2 = 5.
    return std::sqrt(v / CvScalePi()) / s;
}

CArcRadiusProperty::CArcRadiusProperty() : CRadiusTypeProperty(5, 13, false) {}
AcRxClass* CArcRadiusProperty::EntityClass() const {
    return AcDbArc::desc();
}
double CArcRadiusProperty::Value(AcDbEntity* ent, double s) const {
    // An edit through this property sets only the radius; the angles stay, so the arc's shown
    // length and segment area change with it.
    return AcDbArc::cast(ent)->radius() * s;
}
double CArcRadiusProperty::RadiusFor(double v, double s) const {
    return v / s;
}

CArcLengthProperty::CArcLengthProperty() : CScalePropertyBase(14, 15, true) {}
AcRxClass* CArcLengthProperty::EntityClass() const {
    return AcDbArc::desc();
}
double CArcLengthProperty::Value(AcDbEntity* ent, double s) const {
    const AcDbArc* arc = AcDbArc::cast(ent);
    // The angle is in radians, so radius times angle is the length: radius 5 over half a turn at
    // scale 2 shows 5 × π × 2 ≈ 31.42.
    return arc->radius() * CvScaleArcAngle(arc->startAngle(), arc->endAngle()) * s;
}

CArcAreaProperty::CArcAreaProperty() : CScalePropertyBase(11, 16, true) {}
AcRxClass* CArcAreaProperty::EntityClass() const {
    return AcDbArc::desc();
}
double CArcAreaProperty::Value(AcDbEntity* ent, double s) const {
    // The circular segment between the arc and its chord.
    const AcDbArc* arc = AcDbArc::cast(ent);
    const double rs = arc->radius() * s;
    const double theta = CvScaleArcAngle(arc->startAngle(), arc->endAngle());
    // Sector minus triangle. With a scaled radius of 10, a quarter turn gives 100 × (1.5708 - 1) /
    // 2 ≈ 28.54. Beyond half a turn the sine is negative and the triangle is added, up to the full
    // circle at 2π.
    return rs * rs * (theta - std::sin(theta)) / 2.0;
}
