// The mechanical add-on's layers through the drawing access object: without
// the companion nothing is asked and the suite's own layers and pens stay;
// with it, the configured layers are made by the add-on's layer command and
// the centre axes and markers take them with the layer's properties.
#include <string>

#include "cvacaddb/CVMUtils.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "CvdbMechanical.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbLine.h"
#include "db/AcDbPoint.h"
#include "office/OfficePrograms.h"
#include "ui/MessageBoxLog.h"

namespace {

class CvdbMechLayers : public CvdbMechanical {
protected:
    AcadDb* Adb() const { return TheAcadDb(m_doc); }
    static std::wstring NameOf(AcDbObjectId layer) {
        AcDbLayerTableRecord* rec = nullptr;
        std::wstring name;
        if (acdbOpenObject(rec, layer, AcDb::kForRead) == Acad::eOk) {
            rec->getName(name);
            rec->close();
        }
        return name;
    }
    std::wstring CurrentLayer() const { return NameOf(Db()->clayer()); }
    struct Props {
        std::wstring layer, linetype;
        int color = 0, weight = 0;
    };
    // What the last created entity carries.
    Props LastCreated() const {
        Props p;
        AcDbEntity* ent = nullptr;
        EXPECT_EQ(acdbOpenObject(ent, Adb()->GetCreatedEntities().last(), AcDb::kForRead), Acad::eOk);
        if (!ent) return p;
        p = {ent->layerName(), ent->linetypeName(), ent->colorIndex(), static_cast<int>(ent->lineWeight())};
        ent->close();
        return p;
    }
};

TEST_F(CvdbMechLayers, WithoutTheCompanionTheSuitesOwnLayersAndPensStay) {
    ui::ClearMessageBoxLog();
    EXPECT_TRUE(Adb()->GetMechanicalLayer(L"AM_7").isNull());
    EXPECT_TRUE(Adb()->GetMechanicalHatchLayer().isNull());
    AcDbObjectId hatch;
    EXPECT_NE(Adb()->GetMechanicalHatchLayer(hatch), Acad::eOk);
    EXPECT_TRUE(hatch.isNull());
    EXPECT_FALSE(Adb()->UseMechanicalHatchLayer());
    EXPECT_EQ(CurrentLayer(), L"0");
    EXPECT_TRUE(ui::MessageBoxLog().empty()) << "nobody is told";

    AcGeVector3d dir(1, 0, 0);
    ASSERT_EQ(Adb()->CreateCircleAxis(AcGePoint3d(0, 0, 0), 10.0, dir, 3, 0, false), Acad::eOk);
    Props axis = LastCreated();
    EXPECT_EQ(axis.layer, L"0");
    EXPECT_EQ(axis.linetype, L"ACAD_ISO04W100");
    EXPECT_EQ(axis.color, 3);
    ASSERT_EQ(Adb()->CreateMarker(AcGePoint3d(1, 1, 0), AcGeVector3d(0, 0, 1), 5), Acad::eOk);
    Props marker = LastCreated();
    EXPECT_EQ(marker.layer, AcadDb::kConstructionLayerName);
    EXPECT_EQ(marker.color, 5);
    // The add-on loaded later is not seen: the bridge tried once.
    ASSERT_TRUE(LoadMechanical());
    EXPECT_TRUE(Adb()->GetMechanicalLayer(L"AM_7").isNull());
}

TEST_F(CvdbMechLayers, CompanionMakesTheConfiguredLayersAndKeepsTheCurrentOne) {
    ASSERT_TRUE(LoadMechanical());
    EXPECT_TRUE(Adb()->GetMechanicalLayer(nullptr).isNull());
    EXPECT_TRUE(Adb()->GetMechanicalLayer(L"").isNull());

    const AcDbObjectId cl = Adb()->GetMechanicalLayer(L"am_cl");
    EXPECT_EQ(NameOf(cl), L"AM_CL");
    EXPECT_EQ(CurrentLayer(), L"0") << "the current layer comes back";
    EXPECT_TRUE(Logged(L"-AMLAYER l KLIN -> AM_CL"));
    // A key the add-on does not know makes no layer: none, nothing changed.
    EXPECT_TRUE(Adb()->GetMechanicalLayer(L"Kontur").isNull());
    EXPECT_EQ(CurrentLayer(), L"0");

    // The hatch layer the registry names, looked up first.
    TheConfigMgr()->SetHatchLayer(L"AM_4");
    const AcDbObjectId hatch = Adb()->GetMechanicalHatchLayer();
    EXPECT_EQ(NameOf(hatch), L"AM_4");
    EXPECT_EQ(CurrentLayer(), L"0");
    office::ResetForTests();
    AcDbObjectId again;
    EXPECT_EQ(Adb()->GetMechanicalHatchLayer(again), Acad::eOk);
    EXPECT_EQ(again, hatch);
    EXPECT_TRUE(office::CallLog(office::Program::Mechanical).empty()) << "found without the command";

    // Using it: the command runs although the layer exists, and it stays current.
    EXPECT_TRUE(Adb()->UseMechanicalHatchLayer());
    EXPECT_EQ(CurrentLayer(), L"AM_4");
    EXPECT_TRUE(Logged(L"-AMLAYER l 4 -> AM_4"));
}

TEST_F(CvdbMechLayers, AxesAndMarkersTakeTheAddOnsLayersByLayer) {
    ASSERT_TRUE(LoadMechanical());
    struct Case {
        const char* what;
        bool axis;
        const wchar_t* layer;
    } cases[] = {{"centre axis", true, L"AM_7"}, {"marker", false, L"AM_CL"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AcGeVector3d dir(0, 1, 0);
        if (c.axis)
            ASSERT_EQ(Adb()->CreateCircleAxis(AcGePoint3d(5, 5, 0), 4.0, dir, 3, 30, true), Acad::eOk);
        else
            ASSERT_EQ(Adb()->CreateMarker(AcGePoint3d(5, 5, 0), AcGeVector3d(0, 0, 1), 3), Acad::eOk);
        const Props p = LastCreated();
        EXPECT_EQ(p.layer, c.layer);
        EXPECT_EQ(p.linetype, L"ByLayer");
        EXPECT_EQ(p.color, 256);
        EXPECT_EQ(p.weight, static_cast<int>(AcDb::kLnWtByLayer));
        EXPECT_EQ(CurrentLayer(), L"0");
    }
    // The configured names count: another centre-line layer.
    TheConfigMgr()->SetCenterlineLayer(L"AM_3");
    AcGeVector3d dir(1, 0, 0);
    ASSERT_EQ(Adb()->CreateCircleAxis(AcGePoint3d(0, 0, 0), 1.0, dir, 3, 0, false), Acad::eOk);
    EXPECT_EQ(LastCreated().layer, L"AM_3");
}

} // namespace
