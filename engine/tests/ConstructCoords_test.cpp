// Coordinate markers: the named block with leader, shoulder and the four
// attributes, the real-world coordinates at the coordinate scale from the
// UCS origin, the diameter of a circle marked at its centre, and the
// refusals of a turned UCS and of an entity at another scale.
#include <map>
#include <string>
#include <vector>

#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/RequestTable.h"
#include "PointInputKit.h"
#include "db/AcDbAttribute.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbCircle.h"
#include "db/AcDbOpenStateError.h"
#include "db/AcDbSymbolTable.h"
#include "ed/EdSession.h"

namespace {

struct Marker {
    std::wstring block;
    std::map<std::wstring, std::wstring> values;
    std::vector<std::pair<AcGePoint3d, AcGePoint3d>> lines;
};

class CoordMarkers : public PointInputTest {
protected:
    void Cv(std::vector<std::wstring> answers) {
        std::vector<std::wstring> all = {std::to_wstring(EngineRequest::kChart), L"84", L"x"};
        all.insert(all.end(), answers.begin(), answers.end());
        all.push_back(L"^C");
        QueueAnswers(all);
        ed::session().runCommand(L"CV");
    }
    // The markers in drawing order: block name, attribute values, the lines
    // of the block.
    std::vector<Marker> Markers() {
        std::vector<Marker> out;
        ForEachModelEntity([&](AcDbEntity* ent) {
            AcDbBlockReference* ref = AcDbBlockReference::cast(ent);
            if (!ref) return;
            Marker m;
            m.block = VisitReference(
                ref,
                [&](AcDbEntity* e) {
                    if (AcDbLine* l = AcDbLine::cast(e)) m.lines.emplace_back(l->startPoint(), l->endPoint());
                },
                [&](AcDbAttribute* a) {
                    ACHAR* tag = a->tag();
                    ACHAR* text = a->textString();
                    m.values[tag] = text;
                    delete[] tag;
                    delete[] text;
                });
            out.push_back(m);
        });
        return out;
    }
    int Alerts(int number) const { return Count(L"** " + DrafterText(number) + L" **"); }
};

// Coordinate scale 2 and the UCS origin at (100, 50): a point at (110, 60)
// holds 20 and 20 in "%15.6g"; a label to the left turns the shoulder; a
// label on the point leaves out the leader; a circle marked at its centre
// holds its diameter at its own scale, one picked off its centre 0.
TEST_F(CoordMarkers, BlocksAndValues) {
    Run(L"UCS", {L"_o", L"100,50"}); // the UCS command takes the scale of what lies at its origin
    TheCorvaneVars(AcDb::kForWrite)->SetCoordScale(2, true);
    TheCorvaneVars(AcDb::kForWrite)->SetCoordNr(7, true);
    const double h = Db()->dimtxt();
    const long strayCloses = acdbimpl::strayCloseCount();
    Cv({L"10,10", L"-10,10", L"20,20", L"20,20"}); // UCS coordinates
    EXPECT_EQ(acdbimpl::strayCloseCount(), strayCloses) << "an appended entity closed again";
    std::vector<Marker> m = Markers();
    ASSERT_EQ(m.size(), 2u) << Transcript();
    EXPECT_EQ(m[0].block, L"CV_COORD7_0");
    EXPECT_EQ(m[0].values[L"CV_COORD1"], L"7");
    EXPECT_EQ(m[0].values[L"CV_COORDXPOS"], L"             20");
    EXPECT_EQ(m[0].values[L"CV_COORDYPOS"], L"             20");
    EXPECT_EQ(m[0].values[L"CV_COORD2"], L"0.000000");
    ASSERT_EQ(m[0].lines.size(), 2u);
    ExpectPoint(m[0].lines[1].second, AcGePoint3d(90 - 2.5 * h, 60, 0), "shoulder to the left", 1e-9);
    ASSERT_EQ(m[1].lines.size(), 1u) << "no leader on the point";
    ExpectPoint(m[1].lines[0].second, AcGePoint3d(120 + 2.5 * h, 70, 0), "shoulder to +X", 1e-9);

    Run(L"UCS", {L"_w"});
    TheCorvaneVars(AcDb::kForWrite)->SetCoordScale(2, true);
    const AcDbObjectId circle = Append(new AcDbCircle(AcGePoint3d(300, 0, 0), AcGeVector3d::kZAxis, 5));
    AcDbEntity* ent = nullptr;
    ASSERT_EQ(acdbOpenObject(ent, circle, AcDb::kForWrite), Acad::eOk);
    EngineProtocolsOf(ent)->SetEntityScale(ent, 2);
    ent->close();
    Cv({L"~305,0", L"300,0", L"320,10", L"~305,0", L"305,0", L"320,-10"});
    m = Markers();
    ASSERT_EQ(m.size(), 4u) << Transcript();
    EXPECT_EQ(m[2].values[L"CV_COORD2"], L"             20");
    EXPECT_EQ(m[3].values[L"CV_COORD2"], L"0.000000");
}

// A turned UCS (text 253) and an entity at another scale than the
// coordinate scale (text 254) drop the point; nothing is drawn.
TEST_F(CoordMarkers, Refusals) {
    TheCorvaneVars(AcDb::kForWrite)->SetCoordScale(1, true);
    ScaledLine(AcGePoint3d(0, 0, 0), AcGePoint3d(100, 0, 0), 3);
    Cv({L"~50,0", L"50,0"});
    EXPECT_EQ(Alerts(254), 1) << Transcript();
    Run(L"UCS", {L"_z", L"30"});
    Cv({L"5,5"});
    EXPECT_EQ(Alerts(253), 1) << Transcript();
    EXPECT_TRUE(Markers().empty());
}

} // namespace
