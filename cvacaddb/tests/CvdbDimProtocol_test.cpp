// The dimension protocols: dispatch of every dimension kind to its own
// implementation, the dimension-style overrides and their readers, scale,
// unit factor, unit suffix and the text prompts of the base, and each kind's
// geometry with its edge cases.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <typeinfo>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/AngularDimensionCvProto.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvXData.h"
#include "CvdbFixture.h"
#include "cvacaddb/DimensionCvProto.h"
#include "cvacaddb/DimensionReactors.h"
#include "cvacaddb/LinearDimensionCvProto.h"
#include "cvacaddb/RadialDimensionCvProto.h"
#include "db/AcDbArc.h"
#include "db/AcDbCircle.h"
#include "db/AcDbPoint.h"
#include "db/AcDbDimension.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"

namespace {

using AcGe::kPi;

// Until the curve implementations are in, lines and circles give their
// points through this one: index 1 the start (the centre for a circle),
// else the end; kind 0 both.
class TestCurveProto : public EntityCvProto {
public:
    // Index 1 writes only the first point and other indexes only the second, while kind 0 writes
    // both. With index 1, kind 2 picks the line's end; with index 2, kind 1 picks its start.
    // Entities other than lines leave both points untouched.
    void GetDefPoint(AcDbEntity* ent, AcGePoint3d& first, AcGePoint3d& second, int kind, int index) override {
        if (auto* line = AcDbLine::cast(ent)) {
            if (kind == 0) {
                first = line->startPoint();
                second = line->endPoint();
            } else if (index == 1) {
                first = kind == 2 ? line->endPoint() : line->startPoint();
            } else {
                second = kind == 1 ? line->startPoint() : line->endPoint();
            }
        }
    }
};

// Fixture for the dimension tests. It replaces the line protocol with the simple one above for the
// length of a test and offers helpers to append, open and link entities.
class CvdbDimProtocol : public CvdbTest {
protected:
    void SetUp() override {
        CvdbTest::SetUp();
        // addX returns the implementation registered before, or null. It is kept so that TearDown
        // can put it back.
        m_former = AcDbLine::desc()->addX(CorvaneEntityProtocols::desc(), &m_curves);
    }
    void TearDown() override {
        // The class descriptor outlives the fixture, while m_curves is a member of it. Left
        // registered, it would be a dangling pointer for the next test that asks a line for its
        // protocol.
        AcDbLine::desc()->delX(CorvaneEntityProtocols::desc());
        if (m_former) AcDbLine::desc()->addX(CorvaneEntityProtocols::desc(), m_former);
        CvdbTest::TearDown();
    }
    // Appends with the drawing's defaults (style included), as the engine does; stays open for write.
    template <class T> T* Add(T* ent) {
        // The defaults include the dimension style, whose values the tests use as the base of
        // their overrides, so they are set before the append.
        ent->setDatabaseDefaults(Db());
        AcDbObjectId id;
        EXPECT_EQ(TheAcadDb()->AppendEntity(id, ent, false), Acad::eOk);
        T* back = nullptr;
        // The entity is reopened under its id and handed out open for write. Each caller has to
        // close it, or later opens of the same entity fail.
        EXPECT_EQ(acdbOpenObject(back, id, AcDb::kForWrite), Acad::eOk);
        return back;
    }
    static CorvaneEntityProtocols* P(AcDbEntity* e) { return CvEntityProtocolsOf(e); }
    // Opens the dimension's style for read; the caller closes it. The tests pass its values to the
    // SetDimVar calls as the base that decides whether an override is needed.
    static AcDbDimStyleTableRecord* Style(AcDbDimension* dim) {
        AcDbDimStyleTableRecord* s = nullptr;
        EXPECT_EQ(acdbOpenObject(s, dim->dimensionStyle(), AcDb::kForRead), Acad::eOk);
        return s;
    }
    // Links a dimension to an entity both ways, as the engine's commands do.
    void Link(AcDbEntity* curve, AcDbDimension* dim, int kind, int index, bool dimEntToo = true) {
        // The curve's side carries kind and index, which say which of its points the dimension
        // measures. The same pair is passed to UpdateDimFromEntity in the tests.
        P(curve)->AttachEntDimReactor(curve, dim->objectId(), kind, index);
        // The dimension's side names the one linked entity; the null id stands for no second one.
        if (dimEntToo) P(dim)->AttachDimEntReactor(dim, curve->objectId(), AcDbObjectId());
    }
    TestCurveProto m_curves;
    AcRxObject* m_former = nullptr;
};

bool Near(const AcGePoint3d& a, const AcGePoint3d& b, double tol = 1e-9) {
    return a.distanceTo(b) <= tol;
}

// The slot of a virtual operation in the table of virtual operations (the
// Itanium C++ ABI keeps 1 + its byte offset in the member pointer).
template <class F> std::ptrdiff_t Slot(F f) {
    // Mirrors the two words of a member pointer so that its raw content can be read. The
    // static_assert stops the build on a platform that lays it out differently.
    struct {
        std::uintptr_t ptr;
        std::ptrdiff_t adj;
    } rep;
    static_assert(sizeof(rep) == sizeof(f));
    std::memcpy(&rep, &f, sizeof rep);
    // For a virtual function, 17 in ptr means byte offset 16, which is slot 2 with 8-byte
    // pointers. For a non-virtual function ptr is a code address and the result has no meaning.
    return static_cast<std::ptrdiff_t>((rep.ptr - 1) / sizeof(void*));
}

TEST_F(CvdbDimProtocol, EachDimensionKindReachesItsOwnImplementation) {
    const AcGePoint3d o(0, 0, 0), p(10, 0, 0), q(10, 5, 0);
    struct Row {
        std::function<AcDbEntity*()> make;
        const std::type_info& impl;
    };
    // A diametric dimension has no implementation of its own and gets the common dimension one. A
    // point falls back further, to the one for entities in general.
    const Row rows[] = {
        {[&] { return new AcDbAlignedDimension(o, p, q); }, typeid(AlignedDimensionCvProto)},
        {[&] { return new AcDbRotatedDimension(0.0, o, p, q); }, typeid(RotatedDimensionCvProto)},
        {[&] { return new AcDbOrdinateDimension(true, p, q); }, typeid(OrdinateDimensionCvProto)},
        {[&] { return new AcDbRadialDimension(o, p, 2.0); }, typeid(RadialDimensionCvProto)},
        {[&] { return new AcDb2LineAngularDimension(o, p, o, q, q); }, typeid(Angular2LineDimensionCvProto)},
        {[&] { return new AcDb3PointAngularDimension(o, p, q, q); }, typeid(Angular3PointDimensionCvProto)},
        {[&] { return new AcDbDiametricDimension(o, p, 0.0); }, typeid(DimensionCvProto)},
        {[&] { return new AcDbPoint(o); }, typeid(EntityCvProto)}, // a kind without its own row
    };
    for (const Row& r : rows) {
        // These entities are never appended to a database, so the unique_ptr stays their owner.
        std::unique_ptr<AcDbEntity> ent(r.make());
        CorvaneEntityProtocols* impl = CvEntityProtocolsOf(ent.get());
        ASSERT_NE(impl, nullptr);
        // typeid of the dereferenced pointer gives the class actually registered, not the static
        // base type. isA() below cannot tell them apart, since it gives the same descriptor for
        // each.
        EXPECT_EQ(typeid(*impl), r.impl) << ent->isA()->name();
        EXPECT_EQ(impl->isA(), CorvaneEntityProtocols::desc());
    }
    // Operation 73 follows the 72 directly.
    const std::ptrdiff_t first = Slot(&CorvaneEntityProtocols::InitNewEntity);
    // The first operation is number 1, so operation n lies n - 1 slots after it. An operation
    // inserted, removed or moved between the two shifts the distance and fails the check.
    EXPECT_EQ(Slot(&CorvaneEntityProtocols::GetGeCurve) - first, kCvEntityOperationCount - 1);
    EXPECT_EQ(Slot(&DimensionCvProto::HasLengthUnits) - first, kCvHasLengthUnitsPosition - 1);
}

TEST_F(CvdbDimProtocol, OverridesAreWrittenOnlyWhileTheyDifferFromTheStyle) {
    auto* dim =
        Add(new AcDbRotatedDimension(0.0, AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), AcGePoint3d(0, 5, 0)));
    AcDbDimStyleTableRecord* style = Style(dim);
    const double styleExo = style->dimexo();
    // The third argument is the style's value and the fourth the wanted one. They differ here, so
    // an override is written under code 42, the DIMEXO entry.
    P(dim)->SetDimVarReal(dim, 42, styleExo, 3.0);
    EXPECT_EQ(DimensionCvProto::GetDimExo(dim), 3.0);
    EXPECT_EQ(dim->dimexo(), 3.0) << "the host reads the same override";
    // Setting the style's own value removes the override instead of storing an equal one, so the
    // dimension follows later changes of its style again.
    P(dim)->SetDimVarReal(dim, 42, styleExo, styleExo);
    EXPECT_EQ(DimensionCvProto::GetDstyleOverride(dim, 42), nullptr);
    EXPECT_EQ(DimensionCvProto::GetDimExo(dim), styleExo);
    P(dim)->SetDimVarString(dim, 3, style->dimpost(), L"<> mm");
    EXPECT_EQ(DimensionCvProto::GetDimPost(dim), L"<> mm");
    style->close();
    dim->close();
}

TEST_F(CvdbDimProtocol, MalformedStyleOverridesAreNoOverrides) {
    auto* dim =
        Add(new AcDbAlignedDimension(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), AcGePoint3d(0, 5, 0)));
    AcDbDimStyleTableRecord* style = Style(dim);
    // Kept as the expected reading for rows without a valid override: the reader then falls back
    // to the style.
    const double styleLfac = style->dimlfac();
    const AcDbObjectId styleText = style->dimtxsty();
    style->close();
    ACHAR styleHandle[33] = {};
    // The handle of an existing text style, written as text, feeds the "known handle" row, which
    // differs from the "unknown handle" row in nothing else.
    styleText.handle().getIntoAsciiBuffer(styleHandle, 33);
    struct Row {
        const char* what;
        resbuf* data;
        int code;
        bool isOverride;
    };
    // An override is a pair inside the DSTYLE braces: a 1070 with the variable's code, then the
    // value. It counts only if the value has the kind that the variable needs, a 1040 for the real
    // 144 or a 1005 handle that resolves for 340.
    const Row rows[] = {
        {"good real",
         acutBuildList(1001, L"ACAD", 1000, L"DSTYLE", 1002, L"{", 1070, 144, 1040, 4.0, 1002, L"}", 0), 144,
         true},
        {"integer for a real",
         acutBuildList(1001, L"ACAD", 1000, L"DSTYLE", 1002, L"{", 1070, 144, 1070, 4, 1002, L"}", 0), 144,
         false},
        {"tag without value",
         acutBuildList(1001, L"ACAD", 1000, L"DSTYLE", 1002, L"{", 1070, 144, 1002, L"}", 0), 144, false},
        {"tag at the end", acutBuildList(1001, L"ACAD", 1000, L"DSTYLE", 1002, L"{", 1070, 144, 0), 144,
         false},
        {"unknown handle",
         acutBuildList(1001, L"ACAD", 1000, L"DSTYLE", 1002, L"{", 1070, 340, 1005, L"FFFFF0", 1002, L"}", 0),
         340, false},
        {"known handle",
         acutBuildList(1001, L"ACAD", 1000, L"DSTYLE", 1002, L"{", 1070, 340, 1005, styleHandle, 1002, L"}",
                       0),
         340, true},
    };
    for (const Row& r : rows) {
        ASSERT_EQ(dim->setXData(r.data), Acad::eOk) << r.what;
        // The dimension keeps its own copy of the data, so the list built for the row is released
        // here.
        acutRelRb(r.data);
        resbuf* o = DimensionCvProto::GetDstyleOverride(dim, r.code);
        EXPECT_EQ(o != nullptr, r.isOverride) << r.what;
        // The override comes back as a list the caller must release; null is fine here, as in the
        // rows without an override.
        acutRelRb(o);
        if (r.code == 144) {
            EXPECT_EQ(DimensionCvProto::GetDimLfac(dim), r.isOverride ? 4.0 : styleLfac) << r.what;
        }
    }
    // A link pair with a value of the wrong kind is no link.
    SetXDataPair(dim, acutBuildList(1070, kCvTagDimLink, 1040, 1.0, 0), kCvAppName);
    EXPECT_FALSE(DimensionCvProto::IsDimLinked(dim));
    // Setting the flag has to replace the malformed pair left by the line above, not just find a
    // pair with that tag and leave it.
    P(dim)->SetDimLinkFlag(dim, true);
    EXPECT_TRUE(DimensionCvProto::IsDimLinked(dim));
    P(dim)->SetDimLinkFlag(dim, false);
    EXPECT_FALSE(DimensionCvProto::IsDimLinked(dim));
    dim->close();
}

TEST_F(CvdbDimProtocol, ScaleAndUnitFactorKeepTheShownLength) {
    auto* dim =
        Add(new AcDbAlignedDimension(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), AcGePoint3d(0, 5, 0)));
    CorvaneEntityProtocols* p = P(dim);
    p->SetEntityScale(dim, 2.0);
    // DIMLFAC carries the entity scale, so geometry enlarged or reduced by it still shows the same
    // length.
    EXPECT_EQ(DimensionCvProto::GetDimLfac(dim), 2.0);
    p->SetEntityScale(dim, 1.0);
    EXPECT_EQ(DimensionCvProto::GetDstyleOverride(dim, 144), nullptr) << "back to 1 removes the override";
    struct Row {
        const char* what;
        double scale;
    };
    // A factor that is not a positive finite number counts as 1. If one were stored, later changes
    // of scale would multiply or divide by it and spoil DIMLFAC for good.
    for (const Row& r : {Row{"zero", 0.0}, Row{"negative", -2.0}, Row{"not a number", std::nan("")},
                         Row{"infinite", INFINITY}}) {
        p->SetEntityScale(dim, r.scale);
        EXPECT_EQ(p->GetEntityScale(dim), 1.0) << r.what;
        EXPECT_EQ(DimensionCvProto::GetDimLfac(dim), 1.0) << r.what;
    }
    // A stored scale of 0 (from a drawing) counts as 1.
    SetXDataPair(dim, acutBuildList(1070, kCvTagScale, 1040, 0.0, 0), kCvAppName);
    // Going from the stored scale to the new one means dividing by the stored one. With the 0 read
    // as 1, DIMLFAC becomes 1 x 4 / 1 = 4.
    p->SetEntityScale(dim, 4.0);
    EXPECT_EQ(DimensionCvProto::GetDimLfac(dim), 4.0);

    // Unit factor: DIMLFAC = scale x factor; the tolerances follow.
    AcDbDimStyleTableRecord* style = Style(dim);
    // Switches the tolerances on and gives them values other than the style's, so that their
    // conversion can be checked.
    p->SetDimVarInt(dim, 71, style->dimtol(), 1);
    p->SetDimVarReal(dim, 47, style->dimtp(), 0.2);
    p->SetDimVarReal(dim, 48, style->dimtm(), 0.1);
    // DIMLFAC goes from 4 to 4 x 0.5 = 2. The tolerances are multiplied by the ratio 2 / 4, so 0.2
    // becomes 0.1 and 0.1 becomes 0.05.
    p->SetDimUnitFactor(dim, 0.5);
    EXPECT_DOUBLE_EQ(DimensionCvProto::GetDimLfac(dim), 2.0);
    EXPECT_DOUBLE_EQ(DimensionCvProto::GetDimTp(dim), 0.1);
    EXPECT_DOUBLE_EQ(DimensionCvProto::GetDimTm(dim), 0.05);
    // From a factor of 0 the tolerances cannot be recomputed: they stay.
    p->SetDimVarReal(dim, 144, style->dimlfac(), 0.0);
    // The new DIMLFAC is again scale x factor, 4 x 2 = 8, and does not depend on the old 0. The
    // ratio 8 / 0 has no value, so the tolerances keep their numbers.
    p->SetDimUnitFactor(dim, 2.0);
    EXPECT_DOUBLE_EQ(DimensionCvProto::GetDimLfac(dim), 8.0);
    EXPECT_DOUBLE_EQ(DimensionCvProto::GetDimTp(dim), 0.1);
    EXPECT_TRUE(std::isfinite(DimensionCvProto::GetDimTm(dim)));
    style->close();
    dim->close();
}

TEST_F(CvdbDimProtocol, UnitSuffixTable) {
    auto* dim =
        Add(new AcDbAlignedDimension(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), AcGePoint3d(0, 5, 0)));
    CorvaneEntityProtocols* p = P(dim);
    AcDbDimStyleTableRecord* style = Style(dim);
    // 302 characters in all, to show that a long suffix from a drawing is replaced whole.
    const std::wstring longPost = L"<>" + std::wstring(300, L'x');
    struct Row {
        const wchar_t* post;
        double lfac, factor;
        const wchar_t* own; // the settings' own unit suffix
        std::wstring expected;
    };
    // Factors count from millimetres: 0.001 gives m, 0.000001 km and 1 / 25.4 the inch sign.
    // Factor 1 takes the settings' own suffix, and if that is empty a lone placeholder is dropped
    // too. Text before the placeholder stays, as with the diameter sign, and a string without a
    // placeholder becomes the bare suffix.
    const Row rows[] = {
        {L"<>mm", 1.0, 0.001, L"", L"<>m"},
        {L"<>m", 0.001, 1.0 / 25.4, L"", L"<>\""},
        {L"", 1.0, 0.001, L"", L"m"},
        {L"<>km", 0.000001, 1.0, L"", L""},
        {L"<>", 1.0, 1.0, L"mm", L"<>mm"},
        {L"Ø<>m", 0.001, 0.000001, L"", L"Ø<>km"},
        {longPost.c_str(), 1.0, 0.001, L"", L"<>m"},
    };
    for (const Row& r : rows) {
        // Set anew for each row, because the setting belongs to the drawing and would otherwise
        // carry over from the row before.
        TheCorvaneVars(AcDb::kForWrite)->SetDimunitSuffix(r.own, true);
        p->SetDimVarString(dim, 3, style->dimpost(), r.post);
        p->SetDimVarReal(dim, 144, style->dimlfac(), r.lfac);
        p->UpdateDimUnitSuffix(dim, r.factor);
        EXPECT_EQ(DimensionCvProto::GetDimPost(dim), r.expected) << r.post;
    }
    style->close();
    dim->close();
}

TEST_F(CvdbDimProtocol, FreeTextAndToleranceFromThePrompts) {
    // Both settings are needed for the full dialogue: the first asks for a free text, the second
    // for a tolerance.
    TheCorvaneVars(AcDb::kForWrite)->SetDimFreeText(1, true);
    TheCorvaneVars(AcDb::kForWrite)->SetDimToleranced(1, true);
    struct Row {
        const char* what;
        std::vector<std::wstring> answers;
        const wchar_t* post;
        std::wstring text;
        int dimtol;
    };
    // The answers stand in the order of the prompts: free text, underlining if a text was given,
    // kind of tolerance, then its values. With an empty free text the underline question is not
    // asked, so those rows have one answer fewer. A deviation on the measured value goes into the
    // tolerance variables (dimtol 1); on a fixed text it is written into the text as a stacked
    // fraction and dimtol stays 0.
    const Row rows[] = {
        {"symmetric into a fixed text",
         {L"ABC", L"Nein", L"Symmetrisch", L"0.1"},
         L"",
         L"ABC{\\H0.666x;%%p0.10}",
         0},
        {"underlined", {L"ABC", L"Ja", L"", L"."}, L"", L"\\LABC\\l {\\H0.666x;}", 0},
        {"deviation with a unit", {L"", L"Abmaß", L"0.2", L"-0.1"}, L"<> mm", L"<>", 1},
        {"deviation into a fixed text",
         {L"D", L"Nein", L"Abmaß", L"0.2", L"-0.1"},
         L"<>mm",
         L"D{\\H0.666x;\\S+0.20^-0.10;}",
         0},
        {"pair of texts", {L"", L"Text", L"H7", L"g6"}, L"", L"<> H7/g6", 0},
        {"a text without a lower one", {L"", L"Text", L"k6", L""}, L"", L"<> k6", 0},
    };
    for (const Row& r : rows) {
        auto* dim =
            Add(new AcDbAlignedDimension(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), AcGePoint3d(0, 5, 0)));
        AcDbDimStyleTableRecord* style = Style(dim);
        // The suffix is set on the dimension and, further down, in the drawing as well, so both
        // places agree for the row.
        P(dim)->SetDimVarString(dim, 3, style->dimpost(), r.post);
        // Without the "general number" bit of DIMZIN the values keep DIMDEC's decimals.
        Db()->setDimzin(0);
        style->close();
        Db()->setDimpost(r.post);
        // The answers must be queued before the call below, which asks its prompts while it runs
        // and takes them in this order.
        for (const std::wstring& a : r.answers)
            m_input.push(a);
        P(dim)->ApplyDimTextMode(dim);
        EXPECT_EQ(dim->dimensionTextConst(), r.text) << r.what;
        EXPECT_EQ(DimensionCvProto::GetDimTol(dim), r.dimtol) << r.what;
        // The lower deviation is kept as the distance below the value.
        if (r.dimtol) {
            // The prompt was answered with -0.1, but DIMTM holds the distance downwards, so the
            // stored value is +0.1.
            EXPECT_DOUBLE_EQ(DimensionCvProto::GetDimTm(dim), 0.1) << r.what;
        }
        dim->close();
    }
    // A long fixed text from a drawing keeps every character before the tolerance.
    TheCorvaneVars(AcDb::kForWrite)->SetDimFreeText(0, true);
    // With the free text switched off, the text already in the dimension is kept and only the
    // tolerance is asked for. That is why just two answers are queued.
    const std::wstring longText(300, L'T');
    auto* fixed =
        Add(new AcDbAlignedDimension(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), AcGePoint3d(0, 5, 0)));
    fixed->setDimensionText(longText.c_str());
    AcDbDimStyleTableRecord* fixedStyle = Style(fixed);
    // Overrides DIMZIN with 0 on the dimension, so that trailing zeros are kept and the 0.1 typed
    // in appears as 0.10.
    P(fixed)->SetDimVarInt(fixed, 78, fixedStyle->dimzin(), 0);
    fixedStyle->close();
    m_input.push(L"Symmetrisch").push(L"0.1");
    P(fixed)->ApplyDimTextMode(fixed);
    EXPECT_EQ(fixed->dimensionTextConst(), longText + L"{\\H0.666x;%%p0.10}");
    fixed->close();
    TheCorvaneVars(AcDb::kForWrite)->SetDimFreeText(1, true);

    // Cancelling the free text changes nothing.
    auto* dim =
        Add(new AcDbAlignedDimension(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), AcGePoint3d(0, 5, 0)));
    // The cancel is queued in place of the first answer, so the call ends at the free text prompt
    // and the text stays empty.
    m_input.cancel();
    P(dim)->ApplyDimTextMode(dim);
    EXPECT_EQ(dim->dimensionTextConst(), L"");
    dim->close();
}

// ---------------------------------------------------------------- linear kinds

TEST_F(CvdbDimProtocol, StretchVectorForANewValue) {
    // A window around (10, 0) only: it holds the second measured point and leaves the first at the
    // origin outside, which is the case in which a stretch vector exists.
    const AcGePoint3dArray window{AcGePoint3d(8, -1, 0), AcGePoint3d(12, -1, 0), AcGePoint3d(12, 1, 0),
                                  AcGePoint3d(8, 1, 0)};
    auto* aligned =
        Add(new AcDbAlignedDimension(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), AcGePoint3d(0, 5, 0)));
    auto* rotated =
        Add(new AcDbRotatedDimension(0.0, AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), AcGePoint3d(0, 5, 0)));
    auto* ordinate = Add(new AcDbOrdinateDimension(true, AcGePoint3d(10, 0, 0), AcGePoint3d(10, 5, 0)));
    for (AcDbDimension* dim : {static_cast<AcDbDimension*>(aligned), static_cast<AcDbDimension*>(rotated),
                               static_cast<AcDbDimension*>(ordinate)}) {
        AcDbDimStyleTableRecord* style = Style(dim);
        // With a factor of 2 the measured 10 is shown as 20. The new value is given in shown
        // units, so 30 means a real length of 15 and a move of 5 along x.
        P(dim)->SetDimVarReal(dim, 144, style->dimlfac(), 2.0);
        style->close();
        // An odd starting value makes it visible whether the call wrote the vector or left it
        // alone.
        AcGeVector3d offset(7, 7, 7);
        EXPECT_EQ(P(dim)->GetStretchVectorForValue(dim, window, 30.0, offset), 1) << dim->isA()->name();
        EXPECT_TRUE(offset.isEqualTo(AcGeVector3d(5, 0, 0))) << dim->isA()->name();
        // Both or neither point inside: nothing.
        offset.set(7, 7, 7);
        // An empty window contains no point. The result is 0 and the vector must keep its 7, 7, 7,
        // so callers can test the return value before using it.
        EXPECT_EQ(P(dim)->GetStretchVectorForValue(dim, AcGePoint3dArray(), 30.0, offset), 0);
        EXPECT_TRUE(offset.isEqualTo(AcGeVector3d(7, 7, 7)));
    }
    // A zero-length dimension or a factor of 0 gives no vector and leaves the offset.
    auto* zero =
        Add(new AcDbAlignedDimension(AcGePoint3d(10, 0, 0), AcGePoint3d(10, 0, 0), AcGePoint3d(10, 5, 0)));
    const AcGePoint3dArray around{AcGePoint3d(9, -1, 0), AcGePoint3d(11, -1, 0), AcGePoint3d(11, 1, 0)};
    AcGeVector3d offset(7, 7, 7);
    // Both origins coincide, so there is no direction to stretch along.
    EXPECT_EQ(P(zero)->GetStretchVectorForValue(zero, window, 30.0, offset), 0);
    AcDbDimStyleTableRecord* style = Style(aligned);
    P(aligned)->SetDimVarReal(aligned, 144, style->dimlfac(), 0.0);
    style->close();
    // The shown value is divided by the factor to get the real length, which a factor of 0 does
    // not allow. The aligned dimension gave a vector above, so only the factor makes the
    // difference.
    EXPECT_EQ(P(aligned)->GetStretchVectorForValue(aligned, window, 30.0, offset), 0);
    EXPECT_TRUE(offset.isEqualTo(AcGeVector3d(7, 7, 7)));
    (void)around;
    for (AcDbEntity* e : {static_cast<AcDbEntity*>(aligned), static_cast<AcDbEntity*>(rotated),
                          static_cast<AcDbEntity*>(ordinate), static_cast<AcDbEntity*>(zero)})
        e->close();
}

TEST_F(CvdbDimProtocol, RotatedDimensionAcrossAWholeCircleStretchesHalf) {
    auto* circle = Add(new AcDbCircle(AcGePoint3d(5, 0, 0), AcGeVector3d::kZAxis, 5.0));
    auto* dim =
        Add(new AcDbRotatedDimension(0.0, AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), AcGePoint3d(0, 8, 0)));
    // Links the dimension to the whole circle, whose diameter of 10 it measures.
    Link(circle, dim, 0, 1);
    circle->close();
    const AcGePoint3dArray window{AcGePoint3d(8, -1, 0), AcGePoint3d(12, -1, 0), AcGePoint3d(12, 1, 0),
                                  AcGePoint3d(8, 1, 0)};
    AcGeVector3d offset;
    // From 10 to 14 the diameter grows by 4. A circle grows on both sides of its centre, so the
    // point in the window moves by half of that, 2.
    EXPECT_EQ(P(dim)->GetStretchVectorForValue(dim, window, 14.0, offset), 1);
    EXPECT_TRUE(offset.isEqualTo(AcGeVector3d(2, 0, 0)));
    dim->close();
}

TEST_F(CvdbDimProtocol, StretchMovesListedPointsOrTheWholeDimension) {
    auto* dim =
        Add(new AcDbAlignedDimension(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), AcGePoint3d(0, 5, 0)));
    // The indexes follow the order of the defining points: 0 and 1 are the extension line origins
    // and 2 the point of the dimension line. Only the second origin may move here.
    P(dim)->StretchDefiningPoints(dim, AcDbIntArray{1}, AcGeVector3d(2, 0, 0));
    EXPECT_TRUE(Near(dim->xLine1Point(), AcGePoint3d(0, 0, 0)));
    EXPECT_TRUE(Near(dim->xLine2Point(), AcGePoint3d(12, 0, 0)));
    // With every index listed the dimension moves as a whole: both origins go up by 3 and the
    // measured length stays 12.
    P(dim)->StretchDefiningPoints(dim, AcDbIntArray{0, 1, 2}, AcGeVector3d(0, 3, 0));
    EXPECT_TRUE(Near(dim->xLine1Point(), AcGePoint3d(0, 3, 0)));
    EXPECT_TRUE(Near(dim->xLine2Point(), AcGePoint3d(12, 3, 0)));
    AcGePoint3dArray pts;
    P(dim)->GetDefiningPoints(dim, pts);
    EXPECT_EQ(pts.length(), 3);
    dim->close();
}

TEST_F(CvdbDimProtocol, LinkedOriginsSitNearTheDimensionLine) {
    auto* dim = Add(
        new AcDbRotatedDimension(0.0, AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), AcGePoint3d(0, 10, 0)));
    AcDbDimStyleTableRecord* style = Style(dim);
    // DIMEXO is the gap between an origin and the start of its extension line. A gap of 1 keeps
    // the numbers below easy to follow.
    P(dim)->SetDimVarReal(dim, 42, style->dimexo(), 1.0);
    style->close();
    struct Row {
        double y;         // of the geometry point
        double expectedY; // of the origin
    };
    // The dimension line is at y = 10. Geometry far away (y = 0) puts the origin at 8, so the
    // extension line starts at 9, just short of the line. Geometry at 9.5 puts it at 8.5, and 8.5
    // + 1 starts the extension line right at the geometry. Geometry on the dimension line keeps
    // its own place.
    for (const Row& r : {Row{0.0, 8.0}, Row{9.5, 8.5}, Row{10.0, 10.0}}) {
        P(dim)->SetExtLineOrigins(dim, AcGePoint3d(0, r.y, 0), AcGePoint3d(10, r.y, 0), true, true);
        EXPECT_NEAR(dim->xLine1Point().y, r.expectedY, 1e-9) << r.y;
        EXPECT_NEAR(dim->xLine2Point().y, r.expectedY, 1e-9) << r.y;
    }
    EXPECT_TRUE(DimensionCvProto::IsDimLinked(dim));
    // With the first flag off the origins go exactly onto the geometry, and the link mark set by
    // the earlier calls is removed.
    P(dim)->SetExtLineOrigins(dim, AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), false, true);
    EXPECT_FALSE(DimensionCvProto::IsDimLinked(dim));
    EXPECT_TRUE(Near(dim->xLine1Point(), AcGePoint3d(0, 0, 0)));
    dim->close();
}

TEST_F(CvdbDimProtocol, TextKeepsItsPlaceWhenTheLinkedLineGrows) {
    struct Row {
        const char* what;
        AcGePoint3d text;
        AcGePoint3d expected;
    };
    // Text between the origins keeps its share of the length: 5 of 10 becomes 10 of 20. Text
    // outside keeps its distance from the nearer origin: 5 beyond 10 becomes 5 beyond 20.
    const Row rows[] = {{"halfway", AcGePoint3d(5, 5, 0), AcGePoint3d(10, 5, 0)},
                        {"5 beyond the second origin", AcGePoint3d(15, 5, 0), AcGePoint3d(25, 5, 0)}};
    for (const Row& r : rows) {
        auto* line = Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)));
        auto* dim = Add(
            new AcDbRotatedDimension(0.0, AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), AcGePoint3d(0, 5, 0)));
        // Marks the text as placed by hand, so the host keeps the position set next instead of
        // computing its own.
        dim->useSetTextPosition();
        dim->setTextPosition(r.text);
        Link(line, dim, 2, 2);
        line->setEndPoint(AcGePoint3d(20, 0, 0));
        // Passes the changed line with the kind and index of the link: both are 2, the line's end,
        // which drives the second origin.
        P(dim)->UpdateDimFromEntity(dim, line, 2, 2);
        EXPECT_TRUE(Near(dim->xLine2Point(), AcGePoint3d(20, 0, 0))) << r.what;
        EXPECT_TRUE(Near(dim->textPosition(), r.expected))
            << r.what << " " << dim->textPosition().x << "," << dim->textPosition().y << " dl "
            << dim->dimLinePoint().x << "," << dim->dimLinePoint().y << " x2 " << dim->xLine2Point().x;
        // The dimension line keeps its height above the measured points; only the second origin
        // moves along x.
        EXPECT_NEAR(dim->dimLinePoint().y, 5.0, 1e-9) << r.what;
        line->close();
        dim->close();
    }
    // Zero-length dimensions leave text and line in place (no NaN).
    auto* line = Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 0, 0)));
    auto* dim =
        Add(new AcDbAlignedDimension(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 0, 0), AcGePoint3d(0, 5, 0)));
    // Both origins and the line's ends coincide, so a share of the length would be 0 / 0. The
    // update has to notice this before dividing.
    P(dim)->UpdateDimFromEntity(dim, line, 0, 1);
    EXPECT_TRUE(Near(P(dim)->GetDimLineCenter(dim), dim->dimLinePoint()));
    EXPECT_FALSE(std::isnan(dim->dimLinePoint().x));
    line->close();
    dim->close();
}

TEST_F(CvdbDimProtocol, RunningStyleTurnsTheTextAlongTheLine) {
    struct Row {
        double rotation, textRotation;
    };
    // The text is turned at right angles to the dimension line: a horizontal one, at 0 or pi,
    // gives pi / 2. A vertical one gives 1e-07 instead of exactly 0, and the tolerance of 1e-12
    // below is tight enough to tell the two apart.
    for (const Row& r :
         {Row{kPi / 2, 1e-07}, Row{0.0, kPi / 2}, Row{kPi, kPi / 2}, Row{-kPi / 2, 0.0 + 1e-07}}) {
        auto* dim = Add(new AcDbRotatedDimension(r.rotation, AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0),
                                                 AcGePoint3d(0, 5, 0)));
        P(dim)->ApplyRunningDimStyle(dim, true);
        EXPECT_NEAR(dim->textRotation(), r.textRotation, 1e-12) << r.rotation;
        EXPECT_EQ(dim->dimse1(), false);
        EXPECT_EQ(dim->dimjust(), 4);
        EXPECT_EQ(dim->dimatfit(), 2);
        // The flag decides about the first extension line: true leaves it drawn and false
        // suppresses it. A second call on the same dimension must therefore change DIMSE1 again.
        P(dim)->ApplyRunningDimStyle(dim, false);
        EXPECT_EQ(dim->dimse1(), true);
        dim->close();
    }
}

TEST_F(CvdbDimProtocol, OrdinateLeaderFollowsTheMeasuringAxisOnly) {
    struct Row {
        const char* what;
        double horizontalRotation;
        AcGeVector3d move;
        AcGeVector3d leaderMove;
    };
    const double r30 = kPi / 6;
    // The axis of an x ordinate turned by 2pi - rotation, in every operation alike.
    const AcGeVector3d axis30(std::cos(-r30), std::sin(-r30), 0);
    // The leader end moves only by the part of the move that lies along the measuring axis. A move
    // of 3 across it changes no measured value and leaves the leader alone. In the last row the
    // move runs along the turned axis, about (0.866, -0.5), so all of it counts.
    const Row rows[] = {
        {"along", 0.0, AcGeVector3d(3, 0, 0), AcGeVector3d(3, 0, 0)},
        {"across", 0.0, AcGeVector3d(0, 3, 0), AcGeVector3d(0, 0, 0)},
        {"turned axis", r30, axis30 * 3, axis30 * 3},
    };
    for (const Row& r : rows) {
        auto* line = Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)));
        auto* dim = Add(new AcDbOrdinateDimension(true, AcGePoint3d(10, 0, 0), AcGePoint3d(10, 8, 0)));
        // The rotation is set before the leader end is read, so the reference belongs to the
        // turned dimension.
        dim->setHorizontalRotation(r.horizontalRotation);
        const AcGePoint3d leader = dim->leaderEndPoint();
        line->setEndPoint(AcGePoint3d(10, 0, 0) + r.move);
        P(dim)->UpdateDimFromEntity(dim, line, 2, 2);
        // The defining point follows the line's end completely, across the axis as well; only the
        // leader end is limited to the axis.
        EXPECT_TRUE(Near(dim->definingPoint(), AcGePoint3d(10, 0, 0) + r.move)) << r.what;
        EXPECT_TRUE(Near(dim->leaderEndPoint(), leader + r.leaderMove, 1e-9)) << r.what;
        line->close();
        dim->close();
    }
}

// ---------------------------------------------------------------- angular kinds

TEST_F(CvdbDimProtocol, TwoLineAngleIsTheSectorOfTheArcPoint) {
    // Direction of the second leg, 30 degrees from the first, which runs along x.
    const double c = std::cos(kPi / 6), s = std::sin(kPi / 6);
    struct Row {
        AcGePoint3d arc;
        double degrees;
    };
    // The two lines cut the plane into sectors of 30 and 150 degrees, and the arc point chooses
    // one. (5, 1) lies at about 11 degrees, inside the small sector; (-1, 5) at about 101, in the
    // large one; (-5, -1) at about 191, in the small sector opposite the first.
    for (const Row& r : {Row{AcGePoint3d(5, 1, 0), 30.0}, Row{AcGePoint3d(-1, 5, 0), 150.0},
                         Row{AcGePoint3d(-5, -1, 0), 30.0}}) {
        auto* dim =
            Add(new AcDb2LineAngularDimension(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0),
                                              AcGePoint3d(0, 0, 0), AcGePoint3d(10 * c, 10 * s, 0), r.arc));
        EXPECT_NEAR(P(dim)->GetMeasuredValue(dim), r.degrees, 1e-9);
        // An angle has no length unit, so the unit factor and suffix do not apply to it.
        EXPECT_EQ(static_cast<DimensionCvProto*>(P(dim))->HasLengthUnits(dim), 0);
        dim->close();
    }
    // Parallel legs: no angle, the arc point is the middle.
    auto* parallel =
        Add(new AcDb2LineAngularDimension(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), AcGePoint3d(0, 1, 0),
                                          AcGePoint3d(10, 1, 0), AcGePoint3d(5, 5, 0)));
    // Parallel lines never meet, so there is no vertex to measure from. The value is 0 rather than
    // the result of a failed intersection.
    EXPECT_EQ(P(parallel)->GetMeasuredValue(parallel), 0.0);
    EXPECT_TRUE(Near(P(parallel)->GetDimLineCenter(parallel), AcGePoint3d(5, 5, 0)));
    parallel->close();
}

TEST_F(CvdbDimProtocol, ThreePointDimensionAsAngleAndAsArcLength) {
    auto* dim = Add(new AcDb3PointAngularDimension(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0),
                                                   AcGePoint3d(0, 10, 0), AcGePoint3d(7, 7, 0)));
    auto* proto = static_cast<DimensionCvProto*>(P(dim));
    EXPECT_NEAR(proto->GetMeasuredValue(dim), 90.0, 1e-9);
    EXPECT_EQ(proto->HasLengthUnits(dim), 0);
    AcDbDimStyleTableRecord* style = Style(dim);
    // With DIMAUNIT at 3 this implementation shows the arc length instead of the angle, and the
    // value counts as a length from then on.
    proto->SetDimVarInt(dim, 275, style->dimaunit(), 3);
    proto->SetDimVarInt(dim, 271, style->dimdec(), 2);
    // The quarter circle has length 10 x pi / 2 = 15.708. The radius is the distance of the legs
    // from the vertex, not that of the arc point, whose 9.9 would give about 15.55.
    EXPECT_NEAR(proto->GetMeasuredValue(dim), 15.707963267948966, 1e-12);
    EXPECT_EQ(proto->HasLengthUnits(dim), 1);
    struct Row {
        const wchar_t* text;
        const wchar_t* post;
        std::wstring expected;
    };
    const std::wstring longBody = std::wstring(200, L'a') + L"<>" + std::wstring(200, L'b');
    // The host would show the angle, so the length is written into the text as a number with
    // DIMDEC's two decimals. It replaces the placeholder in the text, or is the whole text if that
    // is empty. A suffix with no placeholder is added at the end, and a fixed text stays as it is.
    const Row rows[] = {{longBody.c_str(), L"", std::wstring(200, L'a') + L"15.71" + std::wstring(200, L'b')},
                        {L"", L"", L"15.71"},
                        {L"L=<> lang", L" mm", L"L=15.71 lang mm"},
                        {L"", L"<> mm", L"15.71 mm"},
                        {L"fest", L"", L"fest"}};
    for (const Row& r : rows) {
        dim->setDimensionText(r.text);
        // The suffix has to be set before the text mode is applied, because it is worked into the
        // finished text.
        proto->SetDimVarString(dim, 3, style->dimpost(), r.post);
        proto->ApplyDimTextMode(dim);
        EXPECT_EQ(dim->dimensionTextConst(), r.expected) << r.text;
    }
    // A new unit suffix makes the text the number again.
    dim->setDimensionText(L"fest");
    proto->SetDimVarString(dim, 3, style->dimpost(), L"");
    // Here even the fixed text gives way to the number, unlike in ApplyDimTextMode, which kept it
    // in the last row above.
    proto->UpdateDimUnitSuffix(dim, 1.0);
    EXPECT_EQ(dim->dimensionTextConst(), L"15.71");
    style->close();
    dim->close();
}

TEST_F(CvdbDimProtocol, ThreePointDimensionFollowsItsArc) {
    // A quarter circle of radius 10, whose ends are the two leg points of the dimension below.
    auto* arc = Add(new AcDbArc(AcGePoint3d(0, 0, 0), 10.0, 0.0, kPi / 2));
    // The arc point a third of the way from the first leg.
    const AcGePoint3d third(10 * std::cos(kPi / 6), 10 * std::sin(kPi / 6), 0);
    auto* dim = Add(new AcDb3PointAngularDimension(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0),
                                                   AcGePoint3d(0, 10, 0), third));
    Link(arc, dim, 0, 1);
    // Doubles the arc to a half circle, so the second leg has to move to (-10, 0).
    arc->setEndAngle(kPi);
    P(dim)->UpdateDimFromEntity(dim, arc, 0, 1);
    EXPECT_TRUE(Near(dim->xLine2Point(), AcGePoint3d(-10, 0, 0), 1e-9));
    // The arc point stood at 30 of 90 degrees. The same third of 180 puts it at 60 degrees, still
    // at radius 10.
    const AcGePoint3d expected(10 * std::cos(kPi / 3), 10 * std::sin(kPi / 3), 0);
    EXPECT_TRUE(Near(dim->arcPoint(), expected, 1e-9)) << "a third of the new angle";

    // Legs in one direction: the arc point keeps its angle instead of NaN.
    auto* flat = Add(new AcDb3PointAngularDimension(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0),
                                                    AcGePoint3d(10, 0, 0), AcGePoint3d(0, 10, 0)));
    // With both legs along x the old angle is 0 and the arc point's share of it would be a
    // division by 0. The point therefore stays at 90 degrees, at its distance of 10.
    P(flat)->UpdateDimFromEntity(flat, arc, 0, 1);
    EXPECT_FALSE(std::isnan(flat->arcPoint().x));
    EXPECT_NEAR(flat->arcPoint().distanceTo(AcGePoint3d(0, 10, 0)), 0.0, 1e-9);
    arc->close();
    dim->close();
    flat->close();
}

TEST_F(CvdbDimProtocol, LinkedLinesSuppressTheExtensionLinesTheyDrawThemselves) {
    struct Row {
        const char* what;
        AcGePoint3d start, end;
        bool suppressed;
    };
    // The first line starts at the vertex and runs across the arc, so it already draws what the
    // extension line would show. The second starts at 12, outside the arc at about 9.9, and leaves
    // a gap that the extension line has to fill.
    const Row rows[] = {{"inside to beyond the arc", AcGePoint3d(0, 0, 0), AcGePoint3d(20, 0, 0), true},
                        {"wholly beyond the arc", AcGePoint3d(12, 0, 0), AcGePoint3d(20, 0, 0), false}};
    for (const Row& r : rows) {
        auto* line = Add(new AcDbLine(r.start, r.end));
        auto* dim = Add(new AcDb3PointAngularDimension(AcGePoint3d(0, 0, 0), r.start, AcGePoint3d(0, 10, 0),
                                                       AcGePoint3d(7, 7, 0)));
        Link(line, dim, 1, 1);
        // The line is closed before the update, which gets no entity passed in and has to open the
        // linked one itself.
        line->close();
        AcGePoint3d unused;
        P(dim)->UpdateDimFromLinkedEntities(dim, unused, nullptr, nullptr);
        // Either flag will do, because what matters is that one extension line is suppressed, not
        // which leg it belongs to.
        EXPECT_EQ(dim->dimse1() || dim->dimse2(), r.suppressed) << r.what;
        dim->close();
    }
}

// ---------------------------------------------------------------- radial

TEST_F(CvdbDimProtocol, RadialDimensionFollowsItsArc) {
    struct Row {
        const char* what;
        AcGePoint3d newCentre;
        double newRadius;
        AcGePoint3d text;
        AcGePoint3d chord; // expected
    };
    // The chord point keeps its direction from the centre, 45 degrees here, and takes the arc's
    // new centre and radius. If the text lies outside the quarter arc, the chord goes to the
    // nearer end: text at -30 degrees gives the start (5, 0), text at 120 degrees the end (0, 5).
    const Row rows[] = {
        {"moved by 10", AcGePoint3d(10, 0, 0), 5.0, AcGePoint3d(3, 3, 0),
         AcGePoint3d(10 + 5 / std::sqrt(2.0), 5 / std::sqrt(2.0), 0)},
        {"radius 5 to 8", AcGePoint3d(0, 0, 0), 8.0, AcGePoint3d(3, 3, 0),
         AcGePoint3d(8 / std::sqrt(2.0), 8 / std::sqrt(2.0), 0)},
        {"text beyond the start", AcGePoint3d(0, 0, 0), 5.0, AcGePoint3d(3.464, -2, 0), AcGePoint3d(5, 0, 0)},
        {"text beyond the end", AcGePoint3d(0, 0, 0), 5.0, AcGePoint3d(-2, 3.464, 0), AcGePoint3d(0, 5, 0)},
    };
    for (const Row& r : rows) {
        auto* arc = Add(new AcDbArc(AcGePoint3d(0, 0, 0), 5.0, 0.0, kPi / 2));
        auto* dim = Add(new AcDbRadialDimension(AcGePoint3d(0, 0, 0),
                                                AcGePoint3d(5 / std::sqrt(2.0), 5 / std::sqrt(2.0), 0), 2.0));
        dim->useSetTextPosition();
        dim->setTextPosition(r.text);
        // Kind 0 and index 1 tie the dimension to the arc as a whole, and the update below gets
        // the same pair.
        Link(arc, dim, 0, 1);
        arc->setCenter(r.newCentre);
        arc->setRadius(r.newRadius);
        P(dim)->UpdateDimFromEntity(dim, arc, 0, 1);
        EXPECT_TRUE(Near(dim->center(), r.newCentre)) << r.what;
        EXPECT_TRUE(Near(dim->chordPoint(), r.chord, 1e-9))
            << r.what << " " << dim->chordPoint().x << "," << dim->chordPoint().y << " t "
            << dim->textPosition().x << "," << dim->textPosition().y;
        // Whatever direction was chosen, the chord point must lie on the arc's circle, or the
        // dimension would show a wrong radius.
        EXPECT_NEAR(dim->chordPoint().distanceTo(r.newCentre), r.newRadius, 1e-9) << r.what;
        arc->close();
        dim->close();
    }
    // Without a linked arc: the dimension's own circle; the chord on the text's side.
    auto* dim = Add(new AcDbRadialDimension(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), 2.0));
    // The text point lies opposite the chord point and 3 above the plane, so one call shows both
    // the change of side and the flattening.
    AcGePoint3d text(-20, 0, 3);
    // The point is passed by reference and corrected in place, so the caller's variable changes as
    // well.
    P(dim)->UpdateDimFromLinkedEntities(dim, text, nullptr, nullptr);
    EXPECT_TRUE(Near(dim->chordPoint(), AcGePoint3d(-10, 0, 0)));
    EXPECT_TRUE(Near(text, AcGePoint3d(-20, 0, 0))) << "the text point comes into the plane";
    AcDbDimStyleTableRecord* style = Style(dim);
    // The measured value includes DIMLFAC: a radius of 10 with a factor of 0.5 gives 5.
    P(dim)->SetDimVarReal(dim, 144, style->dimlfac(), 0.5);
    style->close();
    EXPECT_DOUBLE_EQ(P(dim)->GetMeasuredValue(dim), 5.0);
    // A chord point on the centre leaves the dimension as it is.
    dim->setChordPoint(AcGePoint3d(0, 0, 0));
    // With the chord point on the centre the dimension's own circle has radius 0. No chord point
    // can be worked out towards the text, so the old one is kept.
    text.set(4, 4, 0);
    P(dim)->UpdateDimFromLinkedEntities(dim, text, nullptr, nullptr);
    EXPECT_TRUE(Near(dim->chordPoint(), AcGePoint3d(0, 0, 0)));
    dim->close();
}

} // namespace
