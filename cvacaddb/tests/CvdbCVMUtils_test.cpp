// The mechanical companion bridge: connecting once and only beside the
// add-on, the companion calls, the answers it refuses, and the add-on's
// standard layers.
#include <gtest/gtest.h>

#include <cmath>

#include "cvacaddb/CVMPoint.h"
#include "cvacaddb/CVMUtils.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvMessages.h"
#include "CvdbMechanical.h"
#include "db/AcDbHostApplicationServices.h"
#include "office/OfficePrograms.h"
#include "ui/MessageBoxLog.h"

namespace {

// Adds the name of the current layer to the fixture that can load the mechanical add-on. Each test
// decides for itself when to call LoadMechanical, because the outcome depends on whether that
// happens before the first connection attempt.
class CvdbCvm : public CvdbMechanical {
protected:
    // Reads the layer from the working database of the host at the moment of the call. It gives an
    // empty name when the layer cannot be opened.
    static std::wstring CurrentLayer() {
        AcDbLayerTableRecord* layer = nullptr;
        std::wstring name;
        if (acdbOpenObject(layer, acdbHostApplicationServices()->workingDatabase()->clayer(),
                           AcDb::kForRead) == Acad::eOk) {
            name = layer->getName();
            layer->close();
        }
        return name;
    }
};

TEST_F(CvdbCvm, WithoutTheAddOnNothingConnectsAndCallsAreRefused) {
    ui::ClearMessageBoxLog();
    // Argument 0 asks silently and argument 1 also shows message 323. Both Gm() and TheConfigMgr()
    // are asked, as the answer has to be the same by either way.
    EXPECT_EQ(Gm()->IsCVMAvailable(0), 0);
    EXPECT_TRUE(ui::MessageBoxLog().empty());
    EXPECT_EQ(TheConfigMgr()->IsCVMAvailable(1), 0);
    ASSERT_EQ(ui::MessageBoxLog().size(), 1u);
    EXPECT_EQ(ui::MessageBoxLog()[0].text, CvMessageText(323));

    AcDbObjectId made;
    AcGePoint3d at(1, 2, 3);
    EXPECT_EQ(TheCVMUtils()->CreatePartRef(at, L"Welle", AcDbObjectId(), made), E_NOINTERFACE);
    EXPECT_TRUE(made.isNull());
    EXPECT_EQ(TheCVMUtils()->EditPartRef(Line()), E_NOINTERFACE);
    EXPECT_EQ(TheCVMUtils()->GetPartRefPosition(Line(), at), E_NOINTERFACE);
    // The refused call must not have touched the point handed in.
    EXPECT_EQ(at, AcGePoint3d(1, 2, 3));

    // One attempt for the process: the add-on loaded later is not seen.
    ASSERT_TRUE(LoadMechanical());
    EXPECT_EQ(Gm()->IsCVMAvailable(0), 0);
}

TEST_F(CvdbCvm, CompanionMakesEditsAndLocatesPartReferences) {
    ASSERT_TRUE(LoadMechanical());
    ui::ClearMessageBoxLog();
    EXPECT_EQ(Gm()->IsCVMAvailable(1), 1);
    EXPECT_EQ(TheConfigMgr()->IsCVMAvailable(0), 1);
    EXPECT_TRUE(ui::MessageBoxLog().empty());

    AcDbObjectId shaft, second, unnamed;
    // The third argument names an existing part reference. It is null here, which the companion's
    // log shows as "existing 0"; the next call passes the first reference and still gets a new
    // one.
    ASSERT_EQ(TheCVMUtils()->CreatePartRef(AcGePoint3d(100, 50, 0), L"Welle", AcDbObjectId(), shaft), S_OK);
    ASSERT_EQ(TheCVMUtils()->CreatePartRef(AcGePoint3d(200, 50, 0), L"Welle", shaft, second), S_OK);
    // A null name is accepted and makes a reference without one.
    ASSERT_EQ(TheCVMUtils()->CreatePartRef(AcGePoint3d(5, 6, 0), nullptr, AcDbObjectId(), unnamed), S_OK);
    EXPECT_FALSE(shaft.isNull());
    EXPECT_NE(shaft, second);
    EXPECT_TRUE(Logged(L"CRVNcvm CreatePartRef 100,50 \"Welle\" existing 0"));

    AcGePoint3d at;
    ASSERT_EQ(TheCVMUtils()->GetPartRefPosition(second, at), S_OK);
    EXPECT_EQ(at, AcGePoint3d(200, 50, 0));

    // A refusal of the companion comes back unchanged; nothing is written.
    AcDbObjectId none;
    // A plain line is no part reference, so the companion itself turns it down, both as the
    // existing part and as the object to locate.
    const AcDbObjectId line = Line();
    EXPECT_EQ(TheCVMUtils()->CreatePartRef(AcGePoint3d(0, 0, 0), L"x", line, none), E_INVALIDARG);
    EXPECT_TRUE(none.isNull());
    // Set to a value no reference has, so that a write by the failing call would show.
    at.set(7, 7, 7);
    EXPECT_EQ(TheCVMUtils()->GetPartRefPosition(line, at), E_INVALIDARG);
    EXPECT_EQ(at, AcGePoint3d(7, 7, 7));

    m_input.push(L"Mutter M8");
    EXPECT_EQ(TheCVMUtils()->EditPartRef(unnamed), S_OK);
    EXPECT_TRUE(Logged(L"CRVNcvm EditPartRef " + std::to_wstring(unnamed.asOldId())));
}

// The companion's answer for a position is taken only as an array of three
// doubles; anything else fails the conversion and leaves the point alone.
TEST(CvdbCvmPoint, OnlyThreeDoublesAreAPoint) {
    // Builds a one-dimensional array, counted from 0, of any element type and length. The variant
    // owns the array, and VariantClear in the loop below frees it.
    auto vector = [](VARTYPE vt, ULONG n) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_ARRAY | vt;
        v.parray = SafeArrayCreateVector(vt, 0, n);
        return v;
    };
    VARIANT good;
    // A round trip through both conversions, with a fraction and a negative number among the
    // coordinates.
    ASSERT_EQ(CvmPointToVariant(AcGePoint3d(1.5, -2, 3), good), S_OK);
    AcGePoint3d p;
    EXPECT_EQ(CvmPointFromVariant(good, p), S_OK);
    EXPECT_EQ(p, AcGePoint3d(1.5, -2, 3));
    VariantClear(&good);

    VARIANT scalar;
    VariantInit(&scalar);
    scalar.vt = VT_R8;
    scalar.dblVal = 4;
    VARIANT nullArray;
    VariantInit(&nullArray);
    nullArray.vt = VT_ARRAY | VT_R8;
    // Three by one elements: the total is three doubles, so only a check of the number of
    // dimensions can refuse it.
    SAFEARRAYBOUND bounds[2] = {{3, 0}, {1, 0}};
    VARIANT twoDims;
    VariantInit(&twoDims);
    twoDims.vt = VT_ARRAY | VT_R8;
    twoDims.parray = SafeArrayCreate(VT_R8, 2, bounds);
    struct Case {
        const char* what;
        VARIANT v;
        HRESULT expected;
    } cases[] = {
        {"empty", VARIANT{}, DISP_E_TYPEMISMATCH},
        {"a double", scalar, DISP_E_TYPEMISMATCH},
        {"no array", nullArray, DISP_E_TYPEMISMATCH},
        {"two doubles", vector(VT_R8, 2), DISP_E_BADINDEX},
        {"four doubles", vector(VT_R8, 4), DISP_E_BADINDEX},
        {"no doubles", vector(VT_R8, 0), DISP_E_BADINDEX},
        {"three integers", vector(VT_I4, 3), DISP_E_TYPEMISMATCH},
        {"three variants", vector(VT_VARIANT, 3), DISP_E_TYPEMISMATCH},
        {"two dimensions", twoDims, DISP_E_TYPEMISMATCH},
    };
    // Two kinds of refusal are told apart: a wrong type or shape gives DISP_E_TYPEMISMATCH, while
    // a vector of doubles with the wrong length gives DISP_E_BADINDEX. The rows are taken by
    // reference because VariantClear changes them.
    for (Case& c : cases) {
        AcGePoint3d q(9, 8, 7);
        EXPECT_EQ(CvmPointFromVariant(c.v, q), c.expected) << c.what;
        EXPECT_EQ(q, AcGePoint3d(9, 8, 7)) << c.what;
        VariantClear(&c.v);
    }
}

// The key is what follows "AM_", whatever the case of the prefix, so "Am_12N" gives "12N". "am_cl"
// is the exception and gives "KLIN". A name with nothing after the prefix, or without the
// underscore as in "AMX7", comes back whole.
TEST(CvdbCvmLayer, KeysOfTheAddOnsLayers) {
    struct Case {
        const wchar_t* name;
        const wchar_t* key;
    } cases[] = {{L"am_cl", L"KLIN"}, {L"AM_CL", L"KLIN"},    {L"AM_8", L"8"},   {L"Am_12N", L"12N"},
                 {L"AM_", L"AM_"},    {L"Kontur", L"Kontur"}, {L"AMX7", L"AMX7"}};
    for (const Case& c : cases)
        EXPECT_EQ(CCVMUtils::MechanicalLayerKey(c.name), c.key) << c.name;
}

TEST_F(CvdbCvm, MechanicalLayersThroughTheLayerCommand) {
    ASSERT_TRUE(LoadMechanical());
    const std::wstring before = CurrentLayer();
    AcDbObjectId layer;
    // Missing: made by the layer command; the current layer comes back.
    ASSERT_EQ(TheCVMUtils()->GetMechanicalLayer(layer, L"am_cl", false), Acad::eOk);
    EXPECT_FALSE(layer.isNull());
    EXPECT_EQ(CurrentLayer(), before);
    EXPECT_TRUE(Logged(L"-AMLAYER l KLIN -> AM_CL"));

    // Present: returned without the command.
    office::ResetForTests();
    AcDbObjectId again;
    ASSERT_EQ(TheCVMUtils()->GetMechanicalLayer(again, L"AM_CL", false), Acad::eOk);
    EXPECT_EQ(again, layer);
    EXPECT_TRUE(office::CallLog(office::Program::Mechanical).empty());

    // Keep-current: the command runs anyway and its layer stays current.
    AcDbObjectId hatch;
    ASSERT_EQ(TheCVMUtils()->GetMechanicalLayer(hatch, L"AM_8", true), Acad::eOk);
    // The layer exists by now, yet the log has to hold two commands: keeping it current goes
    // through the command each time, unlike the lookup above.
    ASSERT_EQ(TheCVMUtils()->GetMechanicalLayer(hatch, L"AM_8", true), Acad::eOk);
    EXPECT_EQ(CurrentLayer(), L"AM_8");
    EXPECT_EQ(office::CallLog(office::Program::Mechanical).size(), 2u);

    AcDbObjectId none;
    // An empty name is refused before a layer is looked for, and the id stays null.
    EXPECT_EQ(TheCVMUtils()->GetMechanicalLayer(none, L"", false), Acad::eInvalidInput);
    EXPECT_TRUE(none.isNull());
}

} // namespace
