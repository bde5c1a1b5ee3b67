// The input point filters: the coordinates next to the cursor (DIMLFAC,
// DIMDEC, drawing scale, unit suffix, UCS), the group name in the tooltip,
// the switch through AcadDb and the settings object, and the variant-parts
// filter that its input context reactor registers for the parts' prompts.
#include <memory>
#include <string>

#include "cvacaddb/CRVNInputPointFilter.h"
#include "cvacaddb/CvMessages.h"
#include "CvdbGroups.h"
#include "cvacaddb/KMDInputContextReactor.h"
#include "db/GiRecorder.h"
#include "ed/Display.h"
#include "ed/InputPointImp.h"
#include "ed/SysVars.h"
#include "ed/Ucs.h"
#include "testsupport/ResetHooks.h"

namespace {

const cvtest::Reset kFilterDisplay([] { ed::clearDisplay(); });

AcDbObjectIdArray Ids(AcDbObjectId id) {
    AcDbObjectIdArray ids;
    ids.append(id);
    return ids;
}

TEST(CvdbCoordinateText, ScaleDimlfacDimdecAndSuffix) {
    struct Case {
        double x, y, scale, dimlfac;
        int dimdec;
        const wchar_t* want;
    } cases[] = {
        {10, 20, 1, 1.0, 2, L"10.00, 20.00"},
        {12500, 3000, 1, 0.001, 2, L"12.50m, 3.00m"},
        {6250, 1500, 2, 0.001, 2, L"12.50m, 3.00m"},
        {1000, 2000, 2, 0.000001, 3, L"0.002km, 0.004km"},
        {254, 508, 1, 1.0 / 25.4, 1, L"10.0\", 20.0\""},
        {10, -20, 4, 0.5, 0, L"20, -40"}, // any other factor: no suffix
        {1.25, 2.5, 1, 1.0, -1, L"1, 2"}, // a negative DIMDEC shows no decimals
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            CRVNInputPointFilter::CoordinateText(AcGePoint3d(c.x, c.y, 0), c.scale, c.dimlfac, c.dimdec),
            c.want)
            << c.want;
    // Far from the origin the text only grows.
    const std::wstring far = CRVNInputPointFilter::CoordinateText(AcGePoint3d(1e300, -1e300, 0), 10, 1.0, 8);
    EXPECT_GT(far.size(), 600u);
    EXPECT_EQ(far.substr(far.size() - 9), L".00000000");
}

class CvdbPointFilter : public CvdbGroups {
protected:
    void SetUp() override {
        CvdbGroups::SetUp();
        // A view 100 units high: texts 2 units high.
        ed::SysVars::instance().setReal(L"VIEWSIZE", 100);
    }

    // Calls the module's filter as the host does for one point.
    AcEdImpInputPointFilterResult Filter(const AcGePoint3d& at, AcDbObjectId picked,
                                         const wchar_t* hostTooltip) {
        AcEdImpInputPoint in;
        in.document = m_doc;
        in.computedPoint = in.rawPoint = at;
        if (!picked.isNull()) in.pickedEntities.append(picked);
        in.tooltip = hostTooltip;
        cvgi::ViewportDraw dc(AcGePoint2d(0, 0), AcGePoint2d(150, 100));
        in.drawContext = &dc;
        AcEdImpInputPointFilterResult res;
        AcEdInputPoint view(in);
        AcEdInputPointFilterResult out(res);
        EXPECT_EQ(TheCRVNInputPointFilter()->processInputPoint(view, out), Acad::eOk);
        m_drawn = dc.primitives();
        return res;
    }

    // Asks one point with the coordinate filter installed.
    AcGePoint3d AskPoint(const wchar_t* answer) {
        TheAcadDb()->InstallInputPointFilter(true);
        m_input.push(answer);
        ads_point p = {0, 0, 0};
        EXPECT_EQ(acedGetPoint(nullptr, L"\nPunkt: ", p), RTNORM);
        TheAcadDb()->InstallInputPointFilter(false);
        return AcGePoint3d(p[0], p[1], p[2]);
    }

    std::vector<cvgi::Primitive> m_drawn;
};

TEST_F(CvdbPointFilter, CoordinatesAreDrawnNextToTheCursor) {
    TheCorvaneVars(AcDb::kForWrite)->SetShowCvCoordinates(1, true);
    struct Case {
        double dimlfac;
        int dimdec;
        double scale;
        const wchar_t* at;
        AcGePoint3d point;
        const wchar_t* drawn;
    } cases[] = {
        {1.0, 2, 1.0, L"10,20", {10, 20, 0}, L"text 12,22,0 h2 \"10.00, 20.00\" txt.shx c256\n"},
        {0.001, 2, 2.0, L"10,20", {10, 20, 0}, L"text 12,22,0 h2 \"0.02m, 0.04m\" txt.shx c256\n"},
        {1.0, 0, 5.0, L"10,-20", {10, -20, 0}, L"text 12,-18,0 h2 \"50, -100\" txt.shx c256\n"},
    };
    for (const Case& c : cases) {
        Db()->setDimlfac(c.dimlfac);
        Db()->setDimdec(c.dimdec);
        TheCorvaneVars(AcDb::kForWrite)->SetScale(c.scale, true);
        // The point itself stays the user's.
        EXPECT_EQ(AskPoint(c.at), c.point);
        ASSERT_EQ(cvgi::describe(ed::filterDrawing()), c.drawn) << c.at;
        EXPECT_TRUE(ed::filterOsnapGlyph());
        EXPECT_EQ(ed::filterTooltip(), L"");
        EXPECT_EQ(TheCRVNInputPointFilter()->GetCoordinateText(), ed::filterDrawing()[0].text);
    }
    EXPECT_EQ(m_doc->inputPointManager()->currentPointFilter(), nullptr);

    // In a moved UCS the text gives UCS coordinates next to the WCS point.
    Db()->setDimlfac(1.0);
    Db()->setDimdec(1);
    TheCorvaneVars(AcDb::kForWrite)->SetScale(1.0, true);
    ed::Ucs moved;
    moved.origin.set(100, 0, 0);
    ed::setCurrentUcs(moved);
    AskPoint(L"10,20");
    EXPECT_EQ(cvgi::describe(ed::filterDrawing()), L"text 112,22,0 h2 \"10.0, 20.0\" txt.shx c256\n");

    // Switched off: nothing drawn, no glyph.
    TheCorvaneVars(AcDb::kForWrite)->SetShowCvCoordinates(0, true);
    AskPoint(L"10,20");
    EXPECT_TRUE(ed::filterDrawing().empty());
    EXPECT_FALSE(ed::filterOsnapGlyph());
}

TEST_F(CvdbPointFilter, TheTooltipNamesTheGroupBelowTheActualGroup) {
    TheCorvaneVars(AcDb::kForWrite)->SetShowGroupNames(1, true);
    const AcDbObjectId loose = Line(0);
    const AcDbObjectId motorLine = Line(10);
    const AcDbObjectId deepLine = Line(20);
    const AcDbObjectId longLine = Line(30);
    const AcDbObjectId motor = Group(L"Motor");
    const AcDbObjectId welle = Group(L"Welle", motor);
    const std::wstring longName(100, L'x');
    const AcDbObjectId longGroup = Group(longName.c_str());
    Join(Root(), Ids(loose));
    Join(motor, Ids(motorLine));
    Join(welle, Ids(deepLine));
    Join(longGroup, Ids(longLine));
    const std::wstring cut =
        (CvMessageText(200) + L" " + longName).substr(0, CRVNInputPointFilter::kTooltipLength);
    ASSERT_EQ(CvMessageText(200), L"Gruppe:");

    struct Case {
        AcDbObjectId entity;
        double y;
        const wchar_t* hostTooltip;
        std::wstring want;
    } cases[] = {
        {motorLine, 10, L"", L"Gruppe: Motor"},
        {deepLine, 20, L"", L"Gruppe: Motor"},       // the group directly below the actual group
        {loose, 0, L"", L""},                        // directly in the actual group: no tooltip
        {AcDbObjectId(), 10, L"", L"Gruppe: Motor"}, // nothing picked: the nearest selected there
        {AcDbObjectId(), 50, L"", L""},              // nothing under the cursor
        {motorLine, 10, L"Endpunkt", L""},           // the host's tooltip stays
        {longLine, 30, L"", cut},                    // cut to what the host shows
    };
    for (const Case& c : cases) {
        const AcEdImpInputPointFilterResult res = Filter(AcGePoint3d(5, c.y, 0), c.entity, c.hostTooltip);
        EXPECT_EQ(res.newTooltip, c.want) << c.y;
        EXPECT_TRUE(m_drawn.empty()) << "coordinates are off";
    }
    EXPECT_EQ(cut.size(), CRVNInputPointFilter::kTooltipLength);

    // A group whose key holds no name (a foreign or damaged drawing): the
    // text for a group without a name.
    {
        const std::wstring key = KeyOf(longGroup);
        AcDbDictionary* root = nullptr;
        ASSERT_EQ(acdbOpenObject(root, Root(), AcDb::kForWrite), Acad::eOk);
        EXPECT_TRUE(root->setName(key.c_str(), (key.substr(0, GroupManager::kPrefixLength)).c_str()));
        root->close();
    }
    EXPECT_EQ(Filter(AcGePoint3d(5, 30, 0), longLine, L"").newTooltip, CvMessageText(201));
    EXPECT_EQ(CvMessageText(201), L"Gruppe ohne Namen");

    // With Motor actual, the deep line's group below it is Welle, and the
    // Motor's own line lies directly in the actual group.
    Gm()->SetNewActualGroup(motor, false);
    EXPECT_EQ(Filter(AcGePoint3d(5, 20, 0), deepLine, L"").newTooltip, L"Gruppe: Welle");
    EXPECT_EQ(Filter(AcGePoint3d(5, 10, 0), motorLine, L"").newTooltip, L"");
    // An entity of the root lies above the actual group: no group name, and
    // never a piece of the root's own key.
    EXPECT_EQ(Filter(AcGePoint3d(5, 0, 0), loose, L"").newTooltip, L"");
}

TEST_F(CvdbPointFilter, TheHostHandsTheEntityUnderTheCursor) {
    const AcDbObjectId line = Line(0);
    Join(Group(L"Pumpe"), Ids(line));
    TheCorvaneVars(AcDb::kForWrite)->SetShowGroupNames(1, true);
    AskPoint(L"5,0");
    EXPECT_EQ(ed::filterTooltip(), L"Gruppe: Pumpe");
    AskPoint(L"50,50");
    EXPECT_EQ(ed::filterTooltip(), L"");
}

TEST_F(CvdbPointFilter, FlagsLiveInTheFilterAndInstallingNeedsADocument) {
    CRVNInputPointFilter* f = TheCRVNInputPointFilter();
    EXPECT_FALSE(f->GetShowCoordinates());
    EXPECT_FALSE(f->GetShowGroupNames());
    TheCorvaneVars(AcDb::kForWrite)->SetShowCvCoordinates(7, true);
    EXPECT_TRUE(f->GetShowCoordinates());
    f->SetShowGroupNames(true);
    EXPECT_EQ(TheCorvaneVars(AcDb::kForRead)->GetShowGroupNames(true), 1);
    f->SetShowCoordinates(false);
    EXPECT_EQ(TheCorvaneVars(AcDb::kForRead)->GetShowCvCoordinates(true), 0);

    AcEdInputPointManager* ipm = m_doc->inputPointManager();
    TheAcadDb()->InstallInputPointFilter(true);
    EXPECT_EQ(ipm->currentPointFilter(), f);
    TheAcadDb()->InstallInputPointFilter(false);
    EXPECT_EQ(ipm->currentPointFilter(), nullptr);
    AcadDb unbound;
    unbound.InstallInputPointFilter(true);
    EXPECT_EQ(ipm->currentPointFilter(), nullptr);
}

TEST_F(CvdbPointFilter, VariantPartPromptsFollowTheCursorInDrawingUnits) {
    struct Case {
        double scale;
        const wchar_t* prompt;
        double wantX;
    } cases[] = {
        {2.0, L"\nEinf\u00fcgepunkt: ", 30},            // text 100
        {2.0, L"\nVerschraubung w\u00e4hlen: ", 30},    // text 101
        {0.5, L"\nStartpunkt der Verschraubung: ", 15}, // text 102
        {2.0, L"\nAnderer Punkt: ", 20},
        {1.0, L"\nEinf\u00fcgepunkt: ", 20}, // scale 1: never registered
    };
    for (const Case& c : cases) {
        TheCorvaneVars(AcDb::kForWrite)->SetScale(c.scale, true);
        auto reactor = std::make_unique<KMDInputContextReactor>();
        EXPECT_EQ(reactor->GetDocument(), m_doc);
        m_input.push(L"10,10").push(L"20,10");
        ads_point first, p;
        ASSERT_EQ(acedGetPoint(nullptr, L"\nBasis: ", first), RTNORM);
        ASSERT_EQ(acedGetPoint(nullptr, c.prompt, p), RTNORM);
        EXPECT_EQ(p[0], c.wantX) << c.scale;
        EXPECT_EQ(p[1], 10);
        EXPECT_FALSE(reactor->IsFilterRegistered());
        EXPECT_EQ(m_doc->inputPointManager()->currentPointFilter(), nullptr);
        reactor.reset();
        EXPECT_TRUE(m_doc->inputPointManager()->contextReactors().empty());
    }
}

TEST_F(CvdbPointFilter, AVariantPartReactorLeavesNoFilterBehind) {
    TheCorvaneVars(AcDb::kForWrite)->SetScale(2.0, true);
    AcEdInputPointManager* ipm = m_doc->inputPointManager();
    {
        KMDInputContextReactor reactor;
        reactor.beginGetPoint(nullptr, L"Einf\u00fcgepunkt: ", 0, L"");
        ASSERT_TRUE(reactor.IsFilterRegistered());
        EXPECT_EQ(ipm->currentPointFilter(), &reactor.GetFilter());
        // A second request that starts before the first ended.
        reactor.beginGetPoint(nullptr, L"Einf\u00fcgepunkt: ", 0, L"");
        EXPECT_TRUE(reactor.IsFilterRegistered());
        // Made and deleted inside the request (a cancelled command).
    }
    EXPECT_EQ(ipm->currentPointFilter(), nullptr);
    EXPECT_TRUE(ipm->contextReactors().empty());

    // Another filter holds the manager: this one is not registered.
    TheAcadDb()->InstallInputPointFilter(true);
    KMDInputContextReactor reactor;
    reactor.beginGetPoint(nullptr, L"Einf\u00fcgepunkt: ", 0, L"");
    EXPECT_FALSE(reactor.IsFilterRegistered());
    reactor.endGetPoint(RTNORM, AcGePoint3d(), L"");
    EXPECT_EQ(ipm->currentPointFilter(), TheCRVNInputPointFilter());
    TheAcadDb()->InstallInputPointFilter(false);
}

} // namespace
