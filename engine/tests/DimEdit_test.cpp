// The charts that change existing dimensions and the measure chart through
// CV: where the dragged line and text end up, the text put home or asked
// anew, the measure alert, the arrows after the current settings and the
// dimension override handed to the host.
#include <cmath>
#include <string>
#include <vector>

#include "DimTestKit.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "engine/dimension/DimensionCharts.h"
#include "db/AcDbOrdinateDimension.h"
#include "db/AcDbRadialDimension.h"
#include "db/AcDbRotatedDimension.h"
#include "ed/AcRxApp.h"

namespace {

using AcGe::kPi;

class DimEdit : public dimtest::DimChartTest {
protected:
    // A rotated dimension of (0,0)-(10,0), its line through (5,10); the
    // text user-set at `text` when given; DIMTMOVE.
    AcDbObjectId Rotated(int textMove, const AcGePoint3d* text, double y = 0.0) {
        auto* dim = new AcDbRotatedDimension(0.0, AcGePoint3d(0, y, 0), AcGePoint3d(10, y, 0),
                                             AcGePoint3d(5, y + 10, 0));
        dim->setDatabaseDefaults(Db());
        const AcDbObjectId id = Append(dim);
        AcDbDimension* open = OpenWrite(id);
        if (text) {
            open->useSetTextPosition();
            open->setTextPosition(*text);
        }
        EngineProtocolsOf(open)->SetDimTextMove(open, textMove);
        open->close();
        return id;
    }
    static AcDbDimension* OpenWrite(AcDbObjectId id) {
        AcDbDimension* dim = nullptr;
        EXPECT_EQ(acdbOpenObject(dim, id, AcDb::kForWrite), Acad::eOk);
        return dim;
    }
    static AcDbDimension* OpenRead(AcDbObjectId id) {
        AcDbDimension* dim = nullptr;
        EXPECT_EQ(acdbOpenObject(dim, id, AcDb::kForRead), Acad::eOk);
        return dim;
    }
    static int TextMove(AcDbObjectId id) {
        AcDbDimension* dim = OpenRead(id);
        const int move = EngineProtocolsOf(dim)->GetDimTextMove(dim);
        dim->close();
        return move;
    }
    static void Erase(AcDbObjectId id) {
        AcDbEntity* ent = nullptr;
        ASSERT_EQ(acdbOpenObject(ent, id, AcDb::kForWrite), Acad::eOk);
        ent->erase();
        ent->close();
    }
};

// The dimension line goes to the point; a user-set text with DIMTMOVE 1 or
// 2 keeps its offset from the line's centre, with 0 it goes to the point.
TEST_F(DimEdit, MoveDimLinePlacesLineAndText) {
    Db()->setDimupt(true);
    const AcGePoint3d text(8, 12, 0);
    struct Case {
        int textMove;
        AcGePoint3d textAfter;
    };
    const Case cases[] = {{2, {8, 22, 0}}, {1, {8, 22, 0}}, {0, {5, 20, 0}}};
    for (const Case& c : cases) {
        const AcDbObjectId id = Rotated(c.textMove, &text);
        Cv(26, {L"5,10", L"5,20"});
        AcDbDimension* dim = OpenRead(id);
        auto* rotated = AcDbRotatedDimension::cast(dim);
        ASSERT_NE(rotated, nullptr);
        ExpectPoint(rotated->dimLinePoint(), AcGePoint3d(5, 20, 0), "line");
        ExpectPoint(dim->textPosition(), c.textAfter, "text " + std::to_string(c.textMove));
        dim->close();
        Erase(id);
    }
}

// With ORTHOMODE on, a picked point moves an ordinate dimension's leader
// end only along or across its direction from where it was.
TEST_F(DimEdit, MoveDimLineOfAnOrdinateWithOrthomode) {
    auto* ord = new AcDbOrdinateDimension(true, AcGePoint3d(10, 5, 0), AcGePoint3d(10, 15, 0));
    ord->setOrigin(AcGePoint3d(0, 0, 0));
    ord->setDatabaseDefaults(Db());
    const AcDbObjectId id = Append(ord);
    Db()->setOrthomode(true);
    Cv(26, {L"10,12", L"13,25"});
    Db()->setOrthomode(false);
    AcDbOrdinateDimension* got = nullptr;
    ASSERT_EQ(acdbOpenObject(got, id, AcDb::kForRead), Acad::eOk);
    ExpectPoint(got->leaderEndPoint(), AcGePoint3d(10, 25, 0), "leader end");
    got->close();
}

// The text goes where it is dragged, moved with a leader (DimTextLeader on).
TEST_F(DimEdit, MoveDimTextPlacesTheText) {
    TheCorvaneVars(AcDb::kForWrite)->SetDimTextLeader(1, true);
    const AcDbObjectId id = Rotated(0, nullptr);
    Cv(30, {L"5,10", L"14,3"});
    AcDbDimension* dim = OpenRead(id);
    EXPECT_FALSE(dim->isUsingDefaultTextPosition());
    ExpectPoint(dim->textPosition(), AcGePoint3d(14, 3, 0), "text");
    dim->close();
    EXPECT_EQ(TextMove(id), 1);
}

// Text home: default position, DIMTMOVE 1 in a continued chain and 0
// elsewhere; a radial dimension stays as it is.
TEST_F(DimEdit, TextHomeByKind) {
    Line(AcGePoint3d(0, 100, 0), AcGePoint3d(0, 90, 0));
    Cv(29, {L"0,100", L"50,100", L"25,120", L"120,100"});
    const std::vector<AcDbObjectId> chain = Dimensions();
    ASSERT_EQ(chain.size(), 2u);
    const AcGePoint3d text(8, 12, 0);
    const AcDbObjectId plain = Rotated(2, &text);
    auto* radial = new AcDbRadialDimension(AcGePoint3d(50, 50, 0), AcGePoint3d(60, 50, 0), 5.0);
    radial->setDatabaseDefaults(Db());
    const AcDbObjectId rad = Append(radial);
    AcDbDimension* open = OpenWrite(rad);
    open->useSetTextPosition();
    open->setTextPosition(AcGePoint3d(70, 55, 0));
    EngineProtocolsOf(open)->SetDimTextMove(open, 2);
    open->close();
    // The chain member's text moved first, so that home changes it.
    Cv(30, {L"100,120", L"100,130"});
    struct Case {
        AcDbObjectId id;
        const wchar_t* pick;
        bool home;
        int textMove;
    };
    const Case cases[] = {
        {chain[1], L"100,120", true, 1}, {plain, L"5,10", true, 0}, {rad, L"55,50", false, 2}};
    for (const Case& c : cases) {
        Cv(31, {c.pick});
        AcDbDimension* dim = OpenRead(c.id);
        EXPECT_EQ(dim->isUsingDefaultTextPosition(), c.home) << c.pick;
        dim->close();
        EXPECT_EQ(TextMove(c.id), c.textMove) << c.pick;
    }
}

// The text is asked with free text switched on for the call only; the
// setting is back afterwards, also when the question is cancelled.
TEST_F(DimEdit, SetDimTextRestoresFreeText) {
    const AcDbObjectId id = Rotated(0, nullptr);
    for (int setting : {0, 1}) {
        TheCorvaneVars(AcDb::kForWrite)->SetDimFreeText(static_cast<Adesk::Int16>(setting), true);
        Cv(61, {L"5,10", L"12.5", L""});
        EXPECT_EQ(TheCorvaneVars(AcDb::kForRead)->GetDimFreeText(true), setting);
        Cv(61, {L"5,10", L"^C"});
        EXPECT_EQ(TheCorvaneVars(AcDb::kForRead)->GetDimFreeText(true), setting);
    }
    AcDbDimension* dim = OpenRead(id);
    EXPECT_EQ(dim->dimensionTextConst(), L"12.5");
    dim->close();
}

// The measure alert: text 177, two blanks and the value (distance x drawing
// scale x DIMLFAC) with DIMDEC places (at most 8); with DimType rotated
// only the share along the dimension angle; entities of other scales give
// alert 81.
TEST_F(DimEdit, MeasureAlert) {
    TheCorvaneVars(AcDb::kForWrite)->SetScale(2.0, true);
    struct Case {
        int dimType, dimdec;
        double dimlfac;
        const wchar_t* to;
        const wchar_t* shown;
    };
    const Case cases[] = {
        {0, 3, 1.0, L"10,0", L"20.000"},       {0, 3, 1.0, L"6,8", L"20.000"},
        {1, 3, 1.0, L"6,8", L"12.000"},        {0, 0, 0.5, L"10,0", L"10"},
        {0, 12, 1.0, L"10,0", L"20.00000000"},
    };
    for (const Case& c : cases) {
        TheCorvaneVars(AcDb::kForWrite)->SetDimType(static_cast<CorvaneVars::DimType>(c.dimType), true);
        Db()->setDimdec(c.dimdec);
        Db()->setDimlfac(c.dimlfac);
        const std::wstring alert = L"** " + DrafterText(177) + L"  " + c.shown + L" **";
        const int before = Count(alert);
        Cv(62, {L"0,0", c.to});
        EXPECT_EQ(Count(alert), before + 1) << c.shown;
    }
    ScaledLine(AcGePoint3d(0, 50, 0), AcGePoint3d(10, 50, 0), 3.0);
    ScaledLine(AcGePoint3d(0, 70, 0), AcGePoint3d(10, 70, 0), 2.0);
    const int before = Alerts(81);
    const int measured = Count(DrafterText(177));
    Cv(62, {L"~10,50", L"10,50", L"~10,70", L"10,70"});
    EXPECT_EQ(Alerts(81), before + 1);
    EXPECT_EQ(Count(DrafterText(177)), measured);
}

// The arrows follow the current settings: with DIMSAH 1 both arrow blocks,
// with DIMSAH 0 the one block.
TEST_F(DimEdit, UpdateDimArrowFollowsDimsah) {
    const AcDbObjectId id = Rotated(0, nullptr);
    Db()->setDimsah(true);
    Db()->setDimblk1(L"_DOT");
    Db()->setDimblk2(L"_OPEN");
    Cv(97, {L"5,10"});
    AcDbDimension* dim = OpenRead(id);
    EXPECT_TRUE(dim->dimsah());
    EXPECT_EQ(dim->dimblk1Name(), L"_DOT");
    EXPECT_EQ(dim->dimblk2Name(), L"_OPEN");
    dim->close();
    Db()->setDimsah(false);
    Db()->setDimblk(L"_OBLIQUE");
    Cv(97, {L"5,10"});
    dim = OpenRead(id);
    EXPECT_FALSE(dim->dimsah());
    EXPECT_EQ(dim->dimblkName(), L"_OBLIQUE");
    dim->close();
}

// Two picked dimensions go to the host's dimension override as the
// pick-first set and the chart ends; an empty pick starts nothing.
TEST_F(DimEdit, DimOverrideOnPickedDimensions) {
    const AcDbObjectId first = Rotated(0, nullptr);
    const AcDbObjectId second = Rotated(0, nullptr, 50.0);
    ASSERT_TRUE(acrxDynamicLinker->loadModule(L"enginetestplugin", false)) << acrxDynamicLinker->lastError();
    // Select mode 0: the host's selection, several picks until Enter.
    TheCorvaneVars(AcDb::kForWrite)->SetSelectMode(0, true);
    CommandLog log;
    QueueAnswers({L"5,10", L"5,60", L"", L"DIMSCALE", L"4", L""});
    ed::session().runCommand(L"CVTESTDIMOVR");
    for (const AcDbObjectId& id : {first, second}) {
        AcDbDimension* dim = OpenRead(id);
        EXPECT_DOUBLE_EQ(dim->dimscale(), 4.0);
        dim->close();
    }
    QueueAnswers({L"", L"^C"});
    ed::session().runCommand(L"CVTESTDIMOVR");
    int started = 0;
    for (const std::wstring& c : log.m_started)
        if (c == L"DIMOVERRIDE") ++started;
    EXPECT_EQ(started, 1);
}

} // namespace
