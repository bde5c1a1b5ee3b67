// The scaled properties: what each shows, what an edit does to the entity,
// what is refused and leaves the entity as it was, and the interface rules.
#include <cmath>
#include <functional>
#include <limits>

#include "ScaleFixture.h"
#include "cvacaddb/DimensionCvProto.h"
#include "db/AcDbArc.h"
#include "db/AcDbCircle.h"
#include "db/AcDbDimension.h"
#include "db/AcDbLine.h"

namespace {

// The arctangent of 1 is a quarter of pi.
const double kPi = 4.0 * std::atan(1.0);
const double kDeg = kPi / 180.0;

// Leaves m_loadOnSetUp at true, so both modules are loaded before each test and the entities have
// their protocols.
class ScaleProperties : public ScaleTest {};

// Lengths are shown multiplied by the stored scale and areas by its square. The circle of radius 5
// with scale 2 shows radius 10, and its area goes from 25 pi to 100 pi. Without a stored scale the
// factor is 1.
TEST_F(ScaleProperties, ValuesAreShownInTheUnitsOfTheScaledDrawing) {
    const AcDbObjectId circle = Add(new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 5.0), 2.0);
    const AcDbObjectId plain = Add(new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 5.0));
    // 350° to 10°: the included angle is 20°, not -340°.
    const AcDbObjectId arc = Add(new AcDbArc(AcGePoint3d(0, 0, 0), 5.0, 350 * kDeg, 10 * kDeg), 2.0);
    // A 3-4-5 triangle: the drawn length is 5, so 10 is shown at scale 2.
    const AcDbObjectId line = Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(3, 4, 0)), 2.0);
    const double theta = 20 * kDeg;

    // The properties are made directly instead of being fetched from the palette's managers. One
    // object can serve several rows because the entity's id is passed with every call.
    auto scale = Make<CCategorizedProperty>();
    auto length = Make<CLineLengthProperty>();
    auto radius = Make<CCircleRadiusProperty>();
    auto diameter = Make<CCircleDiameterProperty>();
    auto circumference = Make<CCircleCircumferenceProperty>();
    auto area = Make<CCircleAreaProperty>();
    auto arcRadius = Make<CArcRadiusProperty>();
    auto arcLength = Make<CArcLengthProperty>();
    auto arcArea = Make<CArcAreaProperty>();
    struct Row {
        const char* what;
        IDynamicProperty* property;
        AcDbObjectId id;
        double shown;
    };
    // The arc's area is that of the segment between arc and chord, r² (theta - sin theta) / 2.
    // With the scaled radius 10 and theta of 20°, about 0.34907, that is 50 * (0.34907 - 0.34202),
    // or about 0.352.
    const Row rows[] = {
        {"scale", scale.get(), circle, 2.0},
        {"scale without a stored one", scale.get(), plain, 1.0},
        {"radius", radius.get(), circle, 10.0},
        {"diameter", diameter.get(), circle, 20.0},
        {"circumference", circumference.get(), circle, 20 * kPi},
        {"area", area.get(), circle, 100 * kPi},
        {"radius unscaled", radius.get(), plain, 5.0},
        {"area unscaled", area.get(), plain, 25 * kPi},
        {"line length", length.get(), line, 10.0},
        {"arc radius", arcRadius.get(), arc, 10.0},
        {"arc length", arcLength.get(), arc, 10.0 * theta},
        {"arc segment area", arcArea.get(), arc, 100.0 * (theta - std::sin(theta)) / 2},
        // An entity of another class, or one that does not open: 0.0 (1.0 for the scale).
        {"radius of a line", radius.get(), line, 0.0},
        {"arc radius of a circle", arcRadius.get(), circle, 0.0},
        {"null id", radius.get(), AcDbObjectId(), 0.0},
        {"scale of a null id", scale.get(), AcDbObjectId(), 1.0},
    };
    for (const Row& r : rows)
        EXPECT_NEAR(Value(r.property, r.id), r.shown, 1e-9) << r.what;
}

// An edit is worked back to the radius in the drawing, and the stored scale stays as it was. Only
// an edit of the scale property changes the scale, and that leaves the radius alone.
TEST_F(ScaleProperties, AnEditMakesTheScaledValueTheTypedOne) {
    struct Row {
        const char* what;
        // A factory instead of an object, so that each row edits through a fresh property, which
        // PropertyPtr releases at the end of the turn.
        std::function<CScalePropertyBase*()> make;
        bool arc;
        VARIANT typed;
        double radius; // expected in the drawing
        double scale;  // expected stored
    };
    // All entities start with radius 5 and scale 2. A typed diameter of 30 gives 30 / 2 / 2 = 7.5;
    // a circumference of 40 pi gives a scaled radius of 20 and so 10 in the drawing; an area of
    // 400 pi gives sqrt(400) / 2 = 10.
    Row rows[] = {
        {"radius", [] { return new CCircleRadiusProperty; }, false, R8(30), 15.0, 2.0},
        {"diameter", [] { return new CCircleDiameterProperty; }, false, R8(30), 7.5, 2.0},
        {"circumference", [] { return new CCircleCircumferenceProperty; }, false, R8(40 * kPi), 10.0, 2.0},
        {"area", [] { return new CCircleAreaProperty; }, false, R8(400 * kPi), 10.0, 2.0},
        {"arc radius", [] { return new CArcRadiusProperty; }, true, R8(8), 4.0, 2.0},
        {"scale", [] { return new CCategorizedProperty; }, false, R8(4), 5.0, 4.0},
        // Whatever type the palette passes is converted.
        {"diameter as text", [] { return new CCircleDiameterProperty; }, false, Text(L"30"), 7.5, 2.0},
        {"radius as integer", [] { return new CCircleRadiusProperty; }, false, VARIANT{}, 3.0, 2.0},
    };
    // The last row gets its integer here, as R8 and Text make no VT_I4. The typed 6 is a scaled
    // radius, so 3 is expected in the drawing.
    rows[7].typed.vt = VT_I4;
    rows[7].typed.lVal = 6;
    for (Row& r : rows) {
        // Each row gets an entity of its own, so no edit builds on the result of an earlier one.
        const AcDbObjectId id =
            r.arc ? Add(new AcDbArc(AcGePoint3d(0, 0, 0), 5.0, 0.0, kPi / 2), 2.0)
                  : Add(new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 5.0), 2.0);
        PropertyPtr<CScalePropertyBase> p(r.make());
        EXPECT_EQ(p->SetCurrentValueData(Old(id), r.typed), S_OK) << r.what;
        EXPECT_NEAR(Radius(id), r.radius, 1e-9) << r.what;
        EXPECT_DOUBLE_EQ(StoredScale(id), r.scale) << r.what;
        // Frees the string of the text row; this is why the table is not const.
        VariantClear(&r.typed);
    }
    // The edit left the document unlocked.
    EXPECT_EQ(acDocManager->lockDocument(m_doc, AcAp::kXWrite), Acad::eOk);
    acDocManager->unlockDocument(m_doc);
}

// Each refusal has its own result: E_INVALIDARG for a value or stored scale that is not finite and
// above 0, DISP_E_TYPEMISMATCH for a text that does not convert, E_NOTIMPL for a read-only
// property and E_FAIL for an entity of the wrong class. In every case radius and scale must be
// what they were.
TEST_F(ScaleProperties, RefusedEditsLeaveTheEntityUnchanged) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* what;
        std::function<CScalePropertyBase*()> make;
        double storedScale; // 0 or below: stored as it is
        VARIANT typed;
        HRESULT expected;
    };
    // The entity is a circle in every row. The read-only line and arc properties still answer
    // E_NOTIMPL and not E_FAIL, so being read-only counts before the class of the entity.
    Row rows[] = {
        {"radius 0", [] { return new CCircleRadiusProperty; }, 2.0, R8(0), E_INVALIDARG},
        {"diameter below 0", [] { return new CCircleDiameterProperty; }, 2.0, R8(-30), E_INVALIDARG},
        {"area not a number", [] { return new CCircleAreaProperty; }, 2.0, R8(nan), E_INVALIDARG},
        {"circumference infinite", [] { return new CCircleCircumferenceProperty; }, 2.0, R8(inf),
         E_INVALIDARG},
        {"radius with a stored scale of 0", [] { return new CCircleRadiusProperty; }, 0.0, R8(10),
         E_INVALIDARG},
        {"radius with a stored scale below 0", [] { return new CCircleRadiusProperty; }, -2.0, R8(10),
         E_INVALIDARG},
        {"scale 0", [] { return new CCategorizedProperty; }, 2.0, R8(0), E_INVALIDARG},
        {"scale below 0", [] { return new CCategorizedProperty; }, 2.0, R8(-1), E_INVALIDARG},
        {"scale not a number", [] { return new CCategorizedProperty; }, 2.0, R8(nan), E_INVALIDARG},
        {"a text that is no number", [] { return new CCircleDiameterProperty; }, 2.0, Text(L"zwanzig"),
         DISP_E_TYPEMISMATCH},
        {"read-only line length", [] { return new CLineLengthProperty; }, 2.0, R8(10), E_NOTIMPL},
        {"read-only arc length", [] { return new CArcLengthProperty; }, 2.0, R8(10), E_NOTIMPL},
        {"read-only arc area", [] { return new CArcAreaProperty; }, 2.0, R8(10), E_NOTIMPL},
        {"arc radius on a circle", [] { return new CArcRadiusProperty; }, 2.0, R8(10), E_FAIL},
    };
    for (Row& r : rows) {
        const AcDbObjectId id = Add(new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 5.0));
        // Stored in a separate step, because Add would skip the scales 0 and -2 and the circle
        // would then count as unscaled.
        StoreScale(id, r.storedScale);
        PropertyPtr<CScalePropertyBase> p(r.make());
        EXPECT_EQ(p->SetCurrentValueData(Old(id), r.typed), r.expected) << r.what;
        EXPECT_DOUBLE_EQ(Radius(id), 5.0) << r.what;
        // The scale is compared as well: a row with a stored 0 or -2 must not have it replaced by
        // a usable value.
        EXPECT_DOUBLE_EQ(StoredScale(id), r.storedScale) << r.what;
        VariantClear(&r.typed);
    }
}

// An edit needs the document lock first and then the entity open for write. Both are blocked in
// turn, and each time the edit must fail without changing the circle or keeping a lock.
TEST_F(ScaleProperties, AnEditOnADocumentThatCannotBeLockedIsRefused) {
    const AcDbObjectId id = Add(new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 5.0), 2.0);
    auto radius = Make<CCircleRadiusProperty>();
    auto scale = Make<CCategorizedProperty>();
    // The test holds the exclusive lock itself, so the properties cannot get theirs.
    ASSERT_EQ(acDocManager->lockDocument(m_doc, AcAp::kXWrite), Acad::eOk);
    EXPECT_EQ(radius->SetCurrentValueData(Old(id), R8(30)), E_FAIL);
    EXPECT_EQ(scale->SetCurrentValueData(Old(id), R8(3)), E_FAIL);
    // Given back before the next part, where the lock must succeed and only the opening of the
    // entity may fail.
    acDocManager->unlockDocument(m_doc);
    EXPECT_DOUBLE_EQ(Radius(id), 5.0);
    EXPECT_DOUBLE_EQ(StoredScale(id), 2.0);
    // An entity that is open elsewhere does not open for write: refused, and the lock is given back.
    AcDbEntity* open = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(open, id, AcDb::kForWrite), Acad::eOk);
    EXPECT_EQ(radius->SetCurrentValueData(Old(id), R8(30)), E_FAIL);
    // Closed before the radius is read: an object open for write cannot be opened for read, and
    // Radius would return -1.0.
    open->close();
    EXPECT_DOUBLE_EQ(Radius(id), 5.0);
    // Succeeds only if the refused edit has released its own lock.
    EXPECT_EQ(acDocManager->lockDocument(m_doc, AcAp::kXWrite), Acad::eOk);
    acDocManager->unlockDocument(m_doc);
    // An id of no drawing.
    EXPECT_EQ(radius->SetCurrentValueData(0, R8(30)), E_FAIL);
}

// The dimension is never edited here. It has to move through the link between the two entities
// when the arc's radius changes.
TEST_F(ScaleProperties, ARadialDimensionFollowsAnEditedArc) {
    const AcDbObjectId arcId = Add(new AcDbArc(AcGePoint3d(0, 0, 0), 5.0, 0.0, kPi / 2), 2.0);
    // Puts the chord point at (3.536, 3.536), which lies at 45° on the arc of radius 5, in the
    // middle of its quarter turn.
    const double d = 5 / std::sqrt(2.0);
    auto* dim = new AcDbRadialDimension(AcGePoint3d(0, 0, 0), AcGePoint3d(d, d, 0), 2.0);
    dim->setDatabaseDefaults(m_doc->database());
    const AcDbObjectId dimId = Add(dim);
    {
        AcDbEntity* a = nullptr;
        AcDbEntity* r = nullptr;
        ASSERT_EQ(acdbOpenAcDbEntity(a, arcId, AcDb::kForWrite), Acad::eOk);
        ASSERT_EQ(acdbOpenAcDbEntity(r, dimId, AcDb::kForWrite), Acad::eOk);
        // The link is made from both sides: the arc learns the id of the dimension, and the
        // dimension that of the arc.
        CvEntityProtocolsOf(a)->AttachEntDimReactor(a, dimId, 0, 1);
        CvEntityProtocolsOf(r)->AttachDimEntReactor(r, arcId, AcDbObjectId());
        // Both are closed before the edit, since an entity that is still open for write makes the
        // edit fail.
        a->close();
        r->close();
    }
    auto radius = Make<CArcRadiusProperty>();
    // The typed 15 is a scaled radius; at scale 2 the arc gets 7.5, and the chord point must then
    // be 7.5 from the centre.
    ASSERT_EQ(radius->SetCurrentValueData(Old(arcId), R8(15)), S_OK);
    EXPECT_DOUBLE_EQ(Radius(arcId), 7.5);
    AcDbRadialDimension* back = nullptr;
    ASSERT_EQ(acdbOpenObject(back, dimId, AcDb::kForRead), Acad::eOk);
    EXPECT_NEAR(back->chordPoint().distanceTo(back->center()), 7.5, 1e-9);
    back->close();
}

// Checks the answers that do not depend on an entity: missing out-pointers, methods left out, the
// fixed type and category, and the step from one interface to the other.
TEST_F(ScaleProperties, InterfaceAnswers) {
    auto radius = Make<CCircleRadiusProperty>();
    auto length = Make<CLineLengthProperty>();
    IDynamicProperty* p = radius.get();
    // Null out-pointers.
    EXPECT_EQ(p->GetDisplayName(nullptr), E_POINTER);
    EXPECT_EQ(p->GetDescription(nullptr), E_POINTER);
    EXPECT_EQ(p->IsPropertyEnabled(nullptr, nullptr), E_POINTER);
    EXPECT_EQ(p->IsPropertyReadOnly(nullptr), E_POINTER);
    EXPECT_EQ(p->GetCurrentValueType(nullptr), E_POINTER);
    EXPECT_EQ(p->GetCurrentValueData(0, nullptr), E_POINTER);
    EXPECT_EQ(radius->MapPropertyToCategory(0, nullptr), E_POINTER);
    EXPECT_EQ(radius->GetCategoryName(23, 0, nullptr), E_POINTER);
    EXPECT_EQ(p->QueryInterface(IID_IDynamicProperty, nullptr), E_POINTER);
    // Not implemented.
    GUID guid{};
    BSTR name = nullptr;
    EXPECT_EQ(p->GetGUID(&guid), E_NOTIMPL);
    EXPECT_EQ(p->GetCurrentValueName(&name), E_NOTIMPL);
    // Type, flags, category.
    VARTYPE vt = VT_EMPTY;
    EXPECT_EQ(p->GetCurrentValueType(&vt), S_OK);
    EXPECT_EQ(vt, VT_R8);
    // Starts as FALSE, so the TRUE below must come from the call.
    BOOL flag = FALSE;
    EXPECT_EQ(p->IsPropertyEnabled(nullptr, &flag), S_OK);
    EXPECT_TRUE(flag);
    PROPCAT category = 0;
    EXPECT_EQ(length->MapPropertyToCategory(DISPID_UNKNOWN, &category), S_OK);
    // 23 is the one category these properties know; asking for the name of 24 fails below.
    EXPECT_EQ(category, 23);
    ASSERT_EQ(length->GetCategoryName(23, LOCALE_USER_DEFAULT, &name), S_OK);
    EXPECT_STREQ(name, L"Corvane 2007");
    // GetCategoryName hands the string over to its caller, as GetDisplayName does.
    SysFreeString(name);
    EXPECT_EQ(length->GetCategoryName(24, LOCALE_USER_DEFAULT, &name), E_FAIL);
    // Both interfaces from either, and nothing else.
    ICategorizeProperties* categories = nullptr;
    ASSERT_EQ(p->QueryInterface(IID_ICategorizeProperties, reinterpret_cast<void**>(&categories)), S_OK);
    IDynamicProperty* again = nullptr;
    ASSERT_EQ(categories->QueryInterface(IID_IDynamicProperty, reinterpret_cast<void**>(&again)), S_OK);
    // Going to the other interface and back must end at the same pointer, or a caller comparing
    // pointers would see two properties.
    EXPECT_EQ(again, p);
    // Each successful QueryInterface added a reference. Both are given back here, so that the
    // release by PropertyPtr is the last one.
    again->Release();
    categories->Release();
    void* other = nullptr;
    EXPECT_EQ(p->QueryInterface(IID_IPropertyManager, &other), E_NOINTERFACE);
    // A refused interface leaves null in the out-pointer.
    EXPECT_EQ(other, nullptr);
}

// The three read-only properties are the same ones that answer an edit with E_NOTIMPL. Names may
// repeat between classes: circle and arc both have a Radius and a Fläche.
TEST_F(ScaleProperties, ReadOnlyFlagsFollowTheTable) {
    struct Row {
        const char* what;
        std::function<CScalePropertyBase*()> make;
        BOOL readOnly;
        const wchar_t* name;
    };
    const Row rows[] = {
        {"scale", [] { return new CCategorizedProperty; }, FALSE, L"Maßstab"},
        {"line length", [] { return new CLineLengthProperty; }, TRUE, L"Länge"},
        {"radius", [] { return new CCircleRadiusProperty; }, FALSE, L"Radius"},
        {"diameter", [] { return new CCircleDiameterProperty; }, FALSE, L"Durchmesser"},
        {"circumference", [] { return new CCircleCircumferenceProperty; }, FALSE, L"Umfang"},
        {"area", [] { return new CCircleAreaProperty; }, FALSE, L"Fläche"},
        {"arc radius", [] { return new CArcRadiusProperty; }, FALSE, L"Radius"},
        {"arc length", [] { return new CArcLengthProperty; }, TRUE, L"Bogenlänge"},
        {"arc area", [] { return new CArcAreaProperty; }, TRUE, L"Fläche"},
    };
    for (const Row& r : rows) {
        PropertyPtr<CScalePropertyBase> p(r.make());
        // Neither TRUE nor FALSE, so a call that leaves the flag untouched fails the comparison in
        // every row.
        BOOL readOnly = 2;
        EXPECT_EQ(p->IsPropertyReadOnly(&readOnly), S_OK);
        EXPECT_EQ(readOnly, r.readOnly) << r.what;
        BSTR name = nullptr;
        // An ASSERT, because the string is compared and freed right after.
        ASSERT_EQ(p->GetDisplayName(&name), S_OK);
        EXPECT_STREQ(name, r.name) << r.what;
        SysFreeString(name);
    }
}

TEST_F(ScaleProperties, ConnectKeepsOneSink) {
    // A sink that counts its references.
    struct Sink final : IDynamicPropertyNotify {
        // Counts the test's own reference as 1. The sinks live on the stack, so Release only
        // counts down and deletes nothing.
        ULONG refs = 1;
        HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        ULONG AddRef() override { return ++refs; }
        ULONG Release() override { return --refs; }
        HRESULT OnChanged(IDynamicProperty*) override { return S_OK; }
        HRESULT GetCurrentSelectionSet(VARIANT*) override { return E_NOTIMPL; }
    } first, second;
    auto p = Make<CCircleRadiusProperty>();
    EXPECT_EQ(p->Connect(&first), S_OK);
    // One reference of the test and one held by the property.
    EXPECT_EQ(first.refs, 2u);
    EXPECT_EQ(p->Connect(&second), S_OK);
    // A second Connect replaces the sink: the first one gets its reference back, or it would never
    // be released.
    EXPECT_EQ(first.refs, 1u);
    EXPECT_EQ(second.refs, 2u);
    EXPECT_EQ(p->Disconnect(), S_OK);
    EXPECT_EQ(second.refs, 1u);
    EXPECT_FALSE(p->HasSink());
    // Connected once more, so that the property still holds a sink when it is destroyed.
    p->Connect(&first);
    p.reset(); // the last reference releases the sink
    EXPECT_EQ(first.refs, 1u);
}

// Needs no drawing or module, since CvScaleArcAngle works on two numbers; hence a plain TEST
// without the fixture.
TEST(ScaleArcAngle, IsBroughtIntoOneTurn) {
    struct Row {
        double start, end, theta;
    };
    // 10° - 350° is -340°, and one turn more gives 20°. Equal angles give 0, not a full turn. From
    // 0 to -5 pi the remainder is -pi, which becomes pi. At -1e300 adding 2 pi changes nothing in
    // a double, so adding turns in a loop would not end; the remainder has to be taken.
    const Row rows[] = {{350 * kDeg, 10 * kDeg, 20 * kDeg},
                        {0.0, kPi / 2, kPi / 2},
                        {kPi, kPi, 0.0},
                        {0.0, -5 * kPi, kPi},
                        {0.0, -1e300, std::fmod(-1e300, 2 * kPi) + 2 * kPi}};
    for (const Row& r : rows) {
        const double theta = CvScaleArcAngle(r.start, r.end);
        EXPECT_NEAR(theta, r.theta, 1e-9) << r.start << " " << r.end;
        // Checked without the tolerance above, which would let a tiny negative angle pass.
        EXPECT_GE(theta, 0.0);
    }
}

} // namespace
