// Position numbers: the layout lines, the balloon block with its leader
// and attributes, a taken block name, and a missing layout file.
#include <string>
#include <vector>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvAccessors.h"
#include "engine/construct/PosNrLayout.h"
#include "engine/core/RequestTable.h"
#include "PointInputKit.h"
#include "db/AcDbAttribute.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbCircle.h"
#include "db/AcDbOpenStateError.h"
#include "db/AcDbSymbolTable.h"
#include "ed/EdSession.h"
#include "win/WinFile.h"

namespace {

TEST(PosNrLayout, Lines) {
    // Both lengths exceed the 127 characters kept per field, so the long row shows that tag and
    // prompt are cut separately. The short line B|b after it must still come out as an entry of
    // its own, which fails if the rest of a long line is read as a new line.
    const std::wstring longTag(300, L'T'), longPrompt(400, L'p');
    // A line yields an entry only if it has a bar with a tag before it. Of the three lines in the
    // second row only "X|" survives, with an empty prompt.
    const struct {
        const char* what;
        std::wstring text;
        std::vector<PosNrLayoutLine> want;
    } kCases[] = {
        {"tag and prompt, CR LF",
         L"CV_POS_ARTNR|Artikelnummer\r\nA|B\n",
         {{L"CV_POS_ARTNR", L"Artikelnummer"}, {L"A", L"B"}}},
        {"no bar, no tag", L"just text\n|prompt only\nX|\n", {{L"X", L""}}},
        {"the first bar splits", L"A|b|c", {{L"A", L"b|c"}}},
        {"long lines stay whole lines, cut at 127",
         longTag + L"|" + longPrompt + L"\nB|b\n",
         {{std::wstring(127, L'T'), std::wstring(127, L'p')}, {L"B", L"b"}}},
        {"empty", L"", {}},
    };
    for (const auto& c : kCases) {
        const std::vector<PosNrLayoutLine> got = ParsePosNrLayout(c.text);
        // The sizes must match before the loop, since it indexes the wanted lines by the position
        // in the parsed ones.
        ASSERT_EQ(got.size(), c.want.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].tag, c.want[i].tag) << c.what;
            EXPECT_EQ(got[i].prompt, c.want[i].prompt) << c.what;
        }
    }
    // A name starting with $CV$ loses eight characters, the prefix and the four after it. "$CV$AB"
    // is shorter than that and gives an empty name, a name without the prefix stays whole, and the
    // 127 limit of the layout fields does not apply here.
    EXPECT_EQ(GroupDisplayName(L"$CV$AAAAWelle 20x100"), L"Welle 20x100");
    EXPECT_EQ(GroupDisplayName(L"Welle"), L"Welle");
    EXPECT_EQ(GroupDisplayName(L"$CV$AB"), L"");
    EXPECT_EQ(GroupDisplayName(L"$CV$AAAA" + std::wstring(300, L'n')), std::wstring(300, L'n'));
}

class PosNumbers : public PointInputTest {
protected:
    void Cv(std::vector<std::wstring> answers) {
        std::vector<std::wstring> all = {std::to_wstring(EngineRequest::kChart), L"75", L"x"};
        all.insert(all.end(), answers.begin(), answers.end());
        all.push_back(L"^C");
        QueueAnswers(all, false);
        ed::session().runCommand(L"CV");
    }
    // What one inserted block shows. A radius of 0 means that no circle was met, and leaderEnd is
    // only meaningful when lines is not 0; with several lines it holds the end of the last one
    // visited.
    struct Balloon {
        std::wstring block;
        std::vector<std::wstring> tags;
        int lines = 0;
        double radius = 0;
        AcGePoint3d leaderEnd;
    };
    std::vector<Balloon> Balloons() {
        std::vector<Balloon> out;
        ForEachModelEntity([&](AcDbEntity* ent) {
            AcDbBlockReference* ref = AcDbBlockReference::cast(ent);
            if (!ref) return;
            Balloon b;
            b.block = VisitReference(
                ref,
                [&](AcDbEntity* e) {
                    if (AcDbLine* l = AcDbLine::cast(e)) {
                        ++b.lines;
                        b.leaderEnd = l->endPoint();
                    }
                    if (AcDbCircle* c = AcDbCircle::cast(e)) b.radius = c->radius();
                },
                [&](AcDbAttribute* a) {
                    // The tag is a buffer the caller must free with delete[]; push_back copies it
                    // into a wstring first.
                    ACHAR* tag = a->tag();
                    b.tags.push_back(tag);
                    delete[] tag;
                });
            out.push_back(b);
        });
        return out;
    }
};

// DIMTXT 2.5: radius 3.75, a leader only beyond 7.5 to the circle; a taken
// name moves to the next counter; every attribute of the layout file.
TEST_F(PosNumbers, Balloons) {
    Db()->setDimtxt(2.5);
    TheCorvaneVars(AcDb::kForWrite)->SetPosNr(1, true);
    AcDbObjectId taken;
    // Occupies the first name for number 1, so that balloon has to become CV_POSNR1_1, while
    // number 2 still starts at _0.
    ASSERT_EQ(TheAcadDb()->CreateBlock(taken, AcGePoint3d::kOrigin, L"CV_POSNR1_0"), Acad::eOk);
    // The count is compared with its value before the command, so stray closes from earlier do not
    // matter.
    const long strayCloses = acdbimpl::strayCloseCount();
    // Two balloons, each given as two points and six empty answers, as many as the tags expected
    // below. The points lie 10 apart for the first and 7 for the second, on either side of the 7.5
    // limit.
    Cv({L"0,0", L"10,0", L"", L"", L"", L"", L"", L"", L"50,0", L"57,0", L"", L"", L"", L"", L"", L""});
    EXPECT_EQ(acdbimpl::strayCloseCount(), strayCloses) << "an appended entity closed again";
    const std::vector<Balloon> b = Balloons();
    ASSERT_EQ(b.size(), 2u) << Transcript();
    EXPECT_EQ(b[0].block, L"CV_POSNR1_1");
    EXPECT_EQ(b[0].radius, 3.75);
    EXPECT_EQ(b[0].lines, 1);
    // The leader runs from 0 towards the centre at 10 and stops one radius short: 10 - 3.75 =
    // 6.25.
    ExpectPoint(b[0].leaderEnd, AcGePoint3d(6.25, 0, 0), "the leader ends on the circle", 1e-12);
    EXPECT_EQ(b[0].tags, (std::vector<std::wstring>{L"CV_POS1", L"CV_POS_ARTNR", L"CV_POS_BENENNUNG",
                                                    L"CV_POS_MENGE", L"CV_POS_WERKSTOFF", L"CV_POS_NORM"}));
    EXPECT_EQ(b[1].block, L"CV_POSNR2_0");
    EXPECT_EQ(b[1].lines, 0) << "no leader within twice the radius";
}

// Without a layout file nothing is drawn and the number is used up.
TEST_F(PosNumbers, NoLayoutFile) {
    const std::wstring lib = TheConfigMgr()->GetLibPath(L"cvposnr.txt");
    // The deletion must succeed, otherwise the command would still find a layout and the test
    // would prove nothing.
    ASSERT_TRUE(DeleteFileW(lib.c_str()));
    TheCorvaneVars(AcDb::kForWrite)->SetPosNr(4, true);
    Cv({L"0,0", L"10,0"});
    EXPECT_TRUE(Balloons().empty());
    EXPECT_EQ(TheCorvaneVars(AcDb::kForRead)->GetPosNr(true), 5);
}

} // namespace
