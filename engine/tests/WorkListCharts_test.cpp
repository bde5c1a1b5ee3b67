// The work-list commands, the cut into the cut-and-paste drawing, the
// contour drawing and the transfer of cut pieces to the modeller, through CV.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PointInputKit.h"
#include "common/MessageCatalog.h"
#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/GroupManager.h"
#include "engine/core/CommandDispatcher.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/RequestTable.h"
#include "engine/groups/WorkListCharts.h"
#include "db/AcDbArc.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbCircle.h"
#include "db/AcDbCurve.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbEllipse.h"
#include "db/AcDbExtents.h"
#include "db/AcDbSymbolTable.h"
#include "db/resbuf.h"
#include "ed/EdSession.h"
#include "ed/SelectionSets.h"
#include "ed/aced.h"
#include "office/OfficePrograms.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "com/ComRuntime.h"
#include "win/WinPath.h"

namespace {

namespace fs = std::filesystem;

class WorkListCharts : public PointInputTest {
protected:
    static AcGePoint3d P(double x, double y, double z = 0) { return AcGePoint3d(x, y, z); }
    static CorvaneVars* Vars() { return TheCorvaneVars(AcDb::kForWrite); }
    // CV 1000 <subId> with the answers (a chart that repeats needs a "^C").
    void Cv(int subId, std::vector<std::wstring> answers) {
        std::vector<std::wstring> all = {L"1000", std::to_wstring(subId), L"x"};
        all.insert(all.end(), answers.begin(), answers.end());
        QueueAnswers(all, false);
        ed::session().runCommand(L"CV");
    }
    int Alerts(const std::wstring& text) const { return Count(L"** " + text + L" **"); }
    int Alerts(int number) const { return Alerts(DrafterText(number)); }
    static std::vector<AcDbObjectId> List() {
        const AcDbObjectIdArray* list = TheAcadDb()->GetWorkListEntities();
        return list ? std::vector<AcDbObjectId>(list->begin(), list->end()) : std::vector<AcDbObjectId>{};
    }
    static std::vector<AcDbObjectId> Pickfirst() { return ed::pickfirst(); }
    static bool Holds(const std::vector<AcDbObjectId>& ids, AcDbObjectId id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }
    static int LiveEntities() {
        int n = 0;
        ForEachModelEntity([&](AcDbEntity* ent) { n += !ent->isErased(); });
        return n;
    }
    // The model-space lines of a drawing file, ends rounded.
    static std::vector<std::pair<AcGePoint3d, AcGePoint3d>>
    FileLines(const wchar_t* file, int* others = nullptr, AcGePoint3d* base = nullptr) {
        std::vector<std::pair<AcGePoint3d, AcGePoint3d>> out;
        AcDbDatabase db(false, true);
        if (db.readDwgFile(file) != Acad::eOk) return out;
        if (base) *base = db.insbase();
        AcDbBlockTable* table = nullptr;
        AcDbBlockTableRecord* model = nullptr;
        db.getBlockTable(table, AcDb::kForRead);
        table->getAt(ACDB_MODEL_SPACE, model, AcDb::kForRead);
        table->close();
        AcDbBlockTableRecordIterator* it = nullptr;
        model->newIterator(it);
        auto r = [](double v) { return std::round(v * 1e6) / 1e6 + 0.0; };
        for (; !it->done(); it->step()) {
            AcDbEntity* ent = nullptr;
            if (it->getEntity(ent, AcDb::kForRead) != Acad::eOk) continue;
            if (auto* l = AcDbLine::cast(ent)) {
                AcGePoint3d a(r(l->startPoint().x), r(l->startPoint().y), 0);
                AcGePoint3d b(r(l->endPoint().x), r(l->endPoint().y), 0);
                if (b.x < a.x || (b.x == a.x && b.y < a.y)) std::swap(a, b);
                out.emplace_back(a, b);
            } else if (others) {
                ++*others;
            }
            ent->close();
        }
        delete it;
        model->close();
        std::sort(out.begin(), out.end(), [](const auto& u, const auto& v) {
            return u.first.x != v.first.x ? u.first.x < v.first.x : u.first.y < v.first.y;
        });
        return out;
    }
    static void SetLispString(const wchar_t* symbol, const wchar_t* text) {
        resbuf value{};
        value.restype = RTSTR;
        value.resval.rstring = const_cast<wchar_t*>(text);
        ASSERT_EQ(acedPutSym(symbol, &value), RTNORM);
    }
    static std::string ReadBytes(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// Every chart by its SubId, repeating or not; the prompts are in the catalogue.
TEST_F(WorkListCharts, ChartsByTheirSubIdsAndTheirTexts) {
    const struct {
        int subId, repeat;
    } kCharts[] = {{5, 1}, {79, 1}, {6, 1},  {7, 1},  {10, 1}, {78, 1},   {83, 1}, {8, 1},
                   {9, 1}, {11, 1}, {52, 1}, {53, 1}, {54, 1}, {1001, 0}, {103, 1}};
    for (const auto& c : kCharts) {
        ChartAction* chart = CreateChart(c.subId);
        ASSERT_NE(chart, nullptr) << c.subId;
        EXPECT_EQ(chart->RepeatFlag(), c.repeat) << c.subId;
        delete chart;
    }
    for (int n : {12,  13,  14,  16,  17,  18,  19,  20,  21,  22,  153, 154, 155,
                  156, 157, 158, 201, 202, 203, 244, 333, 334, 335, 346, 347, 348})
        EXPECT_NE(DrafterText(n), MessageCatalog::MissingText(n)) << n;
}

// Picking a member of a group adds it alone with the group mode off and its
// whole group with it on; the charts marked so empty the list when built.
TEST_F(WorkListCharts, AddFollowsTheGroupModeAndClearingCharts) {
    TheGroupMgr()->CreateNewGroup(L"Teil", nullptr, false);
    const AcDbObjectId a = Line(P(0, 0), P(10, 0));
    const AcDbObjectId b = Line(P(0, 5), P(10, 5));
    ASSERT_EQ(TheGroupMgr()->AddNewEntitiesToActualGroup(false), Acad::eOk);
    TheGroupMgr()->SetRootGroup(false);
    const AcDbObjectId loose = Line(P(0, 30), P(10, 30));
    TheGroupMgr()->ClearNewEntities();
    const struct {
        int groupMode, subId;
        std::vector<AcDbObjectId> want;
    } kCases[] = {
        {0, 79, {a}},
        {1, 79, {a, b}},
        {1, 5, {a, b, loose}}, // 5 adds to what is there
        {0, 79, {loose}},
    };
    for (const auto& c : kCases) {
        Vars()->SetGroupMode(static_cast<Adesk::Int16>(c.groupMode), true);
        Cv(c.subId, {c.want.back() == loose ? L"5,30" : L"5,0", L"^C"});
        std::vector<AcDbObjectId> got = List();
        std::vector<AcDbObjectId> want = c.want;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << c.groupMode << " " << c.subId;
    }
}

// With the select mode at 0 the commands end after their first pass and
// leave their result in the pick-first set.
TEST_F(WorkListCharts, SelectModeZeroWorksOnThePickfirstSet) {
    Vars()->SetSelectMode(0, true);
    const AcDbObjectId a = Line(P(0, 0), P(10, 0));
    const AcDbObjectId b = Line(P(0, 20), P(10, 20));
    QueueAnswers({L"1000", L"5", L"x", L"5,0"}, false);
    ed::session().runCommand(L"CV");
    EXPECT_EQ(Pickfirst(), std::vector<AcDbObjectId>{a});
    QueueAnswers({L"1000", L"6", L"x", L"-1,-1", L"11,21"}, false);
    ed::session().runCommand(L"CV");
    std::vector<AcDbObjectId> got = Pickfirst();
    EXPECT_TRUE(Holds(got, a) && Holds(got, b)) << got.size();
    QueueAnswers({L"1000", L"8", L"x", L"5,20"}, false);
    ed::session().runCommand(L"CV");
    EXPECT_EQ(Pickfirst(), std::vector<AcDbObjectId>{a});
    EXPECT_EQ(TheAcadDb()->NumWorkListEntities(), 0);
    // The list cut takes the pick-first set as its work list.
    Cv(54, {L"3,3"});
    EXPECT_TRUE(Pickfirst().empty());
    AcGePoint3d base;
    const auto lines = FileLines(L"c:/temp/CandP.dwg", nullptr, &base);
    ASSERT_EQ(lines.size(), 1u) << Transcript();
    ExpectPoint(lines[0].second, P(10, 0), "the picked line");
    ExpectPoint(base, P(3, 3), "base point");
}

// Windows and polygons add and remove; removing at a spot where a listed
// entity lies behind a nearer one that is not listed removes the listed one.
TEST_F(WorkListCharts, WindowPolygonAndRemoval) {
    const AcDbObjectId a = Line(P(0, 0), P(10, 0));
    const AcDbObjectId b = Line(P(0, 5), P(10, 5));
    const AcDbObjectId far = Line(P(50, 0), P(60, 0));
    Cv(7, {L"-1,-1", L"11,6", L"^C"});
    EXPECT_EQ(List().size(), 2u);
    Cv(10, {L"40,-1", L"70,-1", L"70,1", L"40,1", L"40,1", L"^C"});
    EXPECT_TRUE(Holds(List(), far));
    Cv(11, {L"-1,4", L"11,4", L"11,6", L"-1,6", L"", L"^C"});
    EXPECT_FALSE(Holds(List(), b));
    EXPECT_TRUE(Holds(List(), a));
    // A nearer line that is not listed, 0.2 above the listed one.
    Line(P(0, 0.2), P(10, 0.2));
    Cv(8, {L"5,0.15", L"^C"});
    EXPECT_FALSE(Holds(List(), a));
    EXPECT_TRUE(Holds(List(), far));
}

// The piece of a line between the two lines crossing it joins the work list
// as a temporary entity; the line stays whole.
TEST_F(WorkListCharts, PartPieceAsATemporaryEntity) {
    const AcDbObjectId line = Line(P(0, 0), P(30, 0));
    Line(P(10, -5), P(10, 5));
    Line(P(20, -5), P(20, 5));
    Cv(83, {L"15,0", L"^C"});
    ASSERT_EQ(List().size(), 1u) << Transcript();
    const auto piece = EndsOf(List()[0]);
    EXPECT_NEAR(std::fmin(piece.first.x, piece.second.x), 10, 1e-9);
    EXPECT_NEAR(std::fmax(piece.first.x, piece.second.x), 20, 1e-9);
    ExpectPoint(EndsOf(line).second, P(30, 0), "whole");
    AcDbObjectIdArray tmp;
    TheAcadDb()->GetTmpEntities(tmp);
    EXPECT_EQ(tmp.length(), 1);
    // Emptying the list erases the piece.
    TheAcadDb()->ClearWorkList(false);
    EXPECT_EQ(LiveEntities(), 3);

    // A circle that crosses nothing gives no piece; one crossed twice by a
    // line gives the arc on the side of the pick.
    const AcDbObjectId lonely = Append(new AcDbCircle(P(100, 100), AcGeVector3d::kZAxis, 5));
    Cv(83, {L"105,100", L"^C"});
    EXPECT_TRUE(List().empty()) << Transcript();
    EXPECT_FALSE(IsErased(lonely));
    Append(new AcDbCircle(P(200, 100), AcGeVector3d::kZAxis, 5));
    Line(P(190, 100), P(210, 100));
    Cv(83, {L"200,94.9", L"^C"});
    ASSERT_EQ(List().size(), 1u) << Transcript();
    AcDbArc* arc = nullptr;
    ASSERT_EQ(acdbOpenObject(arc, List()[0], AcDb::kForRead), Acad::eOk);
    AcGePoint3d middle;
    double start = 0, end = 0;
    arc->getStartParam(start);
    arc->getEndParam(end);
    arc->getPointAtParam((start + end) / 2, middle);
    arc->close();
    ExpectPoint(middle, P(200, 95), "the lower half", 1e-6);
}

// A box cut, drawn either way: lines inside whole, a line crossing twice by
// its inside piece, one touching from outside not at all; the file holds the
// cut with the base point as its insertion base and the drawing keeps no copy.
TEST_F(WorkListCharts, BoxCutIntoTheCutAndPasteDrawing) {
    const AcDbObjectId inside = Line(P(2, 2), P(8, 2));
    const AcDbObjectId crossing = Line(P(-5, 5), P(15, 5));
    Line(P(10, 7), P(15, 7));   // touches the right edge from outside
    Line(P(-5, 10), P(-1, 10)); // outside
    Vars()->SetGroupMode(1, true);
    for (const auto& corners : {std::pair{L"0,0", L"10,10"}, std::pair{L"10,10", L"0,0"}}) {
        const int before = LiveEntities();
        Cv(52, {corners.first, corners.second, L"1,1"});
        EXPECT_EQ(LiveEntities(), before) << "copies erased";
        EXPECT_TRUE(List().empty());
        AcGePoint3d base;
        int others = 0;
        const auto lines = FileLines(L"c:/temp/CandP.dwg", &others, &base);
        ASSERT_EQ(lines.size(), 2u) << Transcript();
        EXPECT_EQ(others, 0);
        ExpectPoint(lines[0].first, P(0, 5), "inside piece start");
        ExpectPoint(lines[0].second, P(10, 5), "inside piece end");
        ExpectPoint(lines[1].first, P(2, 2), "whole start");
        ExpectPoint(lines[1].second, P(8, 2), "whole end");
        ExpectPoint(base, P(1, 1), "insertion base");
        EXPECT_EQ(TheCorvaneVars(AcDb::kForRead)->GetGroupMode(true), 1) << "group mode back";
    }
    ExpectPoint(EndsOf(crossing).first, P(-5, 5), "cut entity unchanged");
    ExpectPoint(EndsOf(inside).second, P(8, 2), "cut entity unchanged");
}

// Cancelled at the base point, the copies stay as temporary entities in the
// work list; an entity appended afterwards is an ordinary one again.
TEST_F(WorkListCharts, CutCancelledAtTheBasePointKeepsItsCopies) {
    Line(P(2, 2), P(8, 2));
    Line(P(-5, 5), P(15, 5));
    Vars()->SetGroupMode(0, true);
    QueueAnswers({L"1000", L"53", L"x", L"0,0", L"10,0", L"10,10", L"0,10", L"0,10", L"^C"}, false);
    ed::session().runCommand(L"CV");
    AcDbObjectIdArray tmp;
    TheAcadDb()->GetTmpEntities(tmp);
    EXPECT_EQ(tmp.length(), 2) << Transcript();
    EXPECT_EQ(List().size(), 2u);
    EXPECT_EQ(TheCorvaneVars(AcDb::kForRead)->GetGroupMode(true), 0);
    Line(P(50, 50), P(60, 60));
    tmp.setLogicalLength(0);
    TheAcadDb()->GetTmpEntities(tmp);
    EXPECT_EQ(tmp.length(), 2) << "appending is back to normal";
    // A polygon of two points cuts nothing; the base point finds the list empty.
    QueueAnswers({L"1000", L"53", L"x", L"0,0", L"10,0", L"", L"1,1"}, false);
    ed::session().runCommand(L"CV");
    EXPECT_EQ(Alerts(154), 1) << Transcript();
    tmp.setLogicalLength(0);
    TheAcadDb()->GetTmpEntities(tmp);
    EXPECT_EQ(tmp.length(), 0);
}

// Each piece is judged by its own mid point: the pieces of an ellipse (which
// give none of their own) after a line whose inside piece lies inside are
// judged by their middles, so only the ellipse's inside piece is kept.
TEST_F(WorkListCharts, EachPieceByItsOwnMidPoint) {
    Line(P(-5, 5), P(15, 5));
    Append(new AcDbEllipse(P(12, 8), AcGeVector3d::kZAxis, AcGeVector3d(4, 0, 0), 0.5));
    Cv(52, {L"0,0", L"10,10", L"^C"});
    AcDbObjectIdArray tmp;
    TheAcadDb()->GetTmpEntities(tmp);
    int ellipses = 0;
    for (const AcDbObjectId& id : tmp) {
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) continue;
        if (AcDbEllipse* e = AcDbEllipse::cast(ent)) {
            ++ellipses;
            AcDbExtents box;
            ASSERT_EQ(e->getGeomExtents(box), Acad::eOk);
            EXPECT_LE(box.maxPoint().x, 10 + 1e-6);
        }
        ent->close();
    }
    EXPECT_EQ(ellipses, 1) << Transcript();
    EXPECT_EQ(tmp.length(), 2);
}

// Curves crossing the box leave their inside pieces: a circle, an arc and
// an ellipse over the right edge each give one piece, inside the box.
TEST_F(WorkListCharts, CrossingCurvesByTheirInsidePieces) {
    const struct {
        const char* what;
        AcDbEntity* (*make)();
    } kCases[] = {
        {"circle",
         [] { return static_cast<AcDbEntity*>(new AcDbCircle(P(10, 5), AcGeVector3d::kZAxis, 2)); }},
        {"arc", [] { return static_cast<AcDbEntity*>(new AcDbArc(P(10, 5), 2, 0, 3.141592653589793)); }},
        {"ellipse",
         [] {
             return static_cast<AcDbEntity*>(
                 new AcDbEllipse(P(10, 5), AcGeVector3d::kZAxis, AcGeVector3d(3, 0, 0), 0.5));
         }},
    };
    for (const auto& c : kCases) {
        const AcDbObjectId whole = Append(c.make());
        Cv(52, {L"0,0", L"10,10", L"^C"});
        AcDbObjectIdArray tmp;
        TheAcadDb()->GetTmpEntities(tmp);
        ASSERT_EQ(tmp.length(), 1) << c.what << Transcript();
        AcDbCurve* piece = nullptr;
        ASSERT_EQ(acdbOpenObject(piece, tmp[0], AcDb::kForRead), Acad::eOk) << c.what;
        AcDbExtents box;
        EXPECT_EQ(piece->getGeomExtents(box), Acad::eOk) << c.what;
        piece->close();
        EXPECT_LE(box.maxPoint().x, 10 + 1e-6) << c.what;
        EXPECT_LT(box.minPoint().x, 9.5) << c.what;
        TheAcadDb()->ClearWorkList(false);
        AcDbEntity* ent = nullptr;
        ASSERT_EQ(acdbOpenObject(ent, whole, AcDb::kForWrite), Acad::eOk);
        ent->erase();
        ent->close();
    }
}

// A write that fails is alerted with the host's reason; the copies go anyway.
TEST_F(WorkListCharts, FailedCutWriteIsAlerted) {
    Line(P(2, 2), P(8, 2));
    Vars()->SetCandPName(L"c:/missing/folder/CandP.dwg", true);
    const int before = LiveEntities();
    Cv(52, {L"0,0", L"10,10", L"1,1"});
    EXPECT_EQ(Count(DrafterText(334) + L"\n"), 1) << Transcript();
    EXPECT_EQ(LiveEntities(), before);
    EXPECT_TRUE(List().empty());
    Cv(54, {L"1,1"});
    EXPECT_EQ(Alerts(154), 1) << Transcript();
}

// The contour drawing: the name must be set (202 before the empty list's
// 154) and be a file; an existing file is replaced unless the answer starts
// with N or the question is cancelled.
TEST_F(WorkListCharts, ContourAnswersAndNames) {
    const AcDbObjectId line = Line(P(0, 0), P(10, 0));
    auto fill = [&] {
        AcDbObjectIdArray ids;
        ids.append(line);
        TheAcadDb()->AddToWorkList(&ids);
    };
    Cv(1001, {L"0,0"});
    EXPECT_EQ(Alerts(202), 1);
    EXPECT_EQ(Alerts(154), 0);
    SetLispString(L"cv_contourFile", L"c:/temp/k.dwg");
    Cv(1001, {L"0,0"});
    EXPECT_EQ(Alerts(154), 1);

    const fs::path file = win::MapPath(L"c:\\temp\\k.dwg");
    const struct {
        const wchar_t* answer;
        bool replaced;
    } kAnswers[] = {{L"Nein", false}, {L"n", false}, {L"^C", false}, {L"", true}, {L"Ja", true}};
    for (const auto& c : kAnswers) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << "old";
        fill();
        Cv(1001, {L"5,0", c.answer});
        EXPECT_EQ(ReadBytes(file) != "old", c.replaced) << fs::path(c.answer).string();
        EXPECT_TRUE(List().empty());
        if (c.replaced) {
            AcGePoint3d base;
            const auto lines = FileLines(L"c:/temp/k.dwg", nullptr, &base);
            ASSERT_EQ(lines.size(), 1u);
            ExpectPoint(lines[0].second, P(10, 0), "entity");
            ExpectPoint(base, P(5, 0), "base point");
        }
    }
    // Folders and devices are refused like a missing name.
    for (const wchar_t* name : {L"c:/temp", L"c:/temp/", L"NUL", L"c:/temp/con.dwg", L"c:/temp/lpt\u00B3.dwg",
                                L"\\\\.\\PhysicalDrive0"}) {
        ed::session().clearTranscript();
        SetLispString(L"cv_contourFile", name);
        fill();
        Cv(1001, {L"0,0"});
        EXPECT_EQ(Alerts(202), 1) << fs::path(name).string();
        EXPECT_TRUE(List().empty());
    }
    EXPECT_TRUE(fs::is_directory(win::MapPath(L"c:\\temp")));
    // A save that fails is alerted.
    ed::session().clearTranscript();
    SetLispString(L"cv_contourFile", L"c:/missing/k.dwg");
    fill();
    Cv(1001, {L"0,0"});
    EXPECT_EQ(Count(DrafterText(334) + L"\n"), 1) << Transcript();
}

// The transfer without cut pieces alerts 346 and 347 and empties the list;
// ordinary work-list entities are no cut pieces.
TEST_F(WorkListCharts, TransferNeedsCutPieces) {
    const AcDbObjectId line = Line(P(0, 0), P(10, 0));
    AcDbObjectIdArray ids;
    ids.append(line);
    TheAcadDb()->AddToWorkList(&ids);
    Cv(103, {L"0,0"});
    EXPECT_EQ(Count(DrafterText(346) + L"\n" + DrafterText(347)), 1) << Transcript();
    EXPECT_TRUE(List().empty());
    EXPECT_FALSE(IsErased(line));
}

// A cut cancelled at its base point, then the transfer: the modeller double
// gets the temporary drawing with exactly the cut copies moved to the base
// point and scaled by the first copy's scale (ordinary work-list entities
// stay out); the copies are erased. Mixed drawing scales are reported once
// and the transfer still takes place.
TEST_F(WorkListCharts, TransferOfCutPiecesToTheModeller) {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    office::RegisterOfficePrograms();
    ASSERT_EQ(office::InstallModeller(9, 0), S_OK);
    const fs::path tmpDwg = win::MapPath(L"c:\\temp\\inv.dwg");
    TheConfigMgr()->SetInventorImportTmpDwgFile(L"c:\\temp\\inv.dwg");
    const struct {
        double insideScale;
        int scaleAlerts;
    } kCases[] = {{1.0, 0}, {2.0, 1}};
    for (const auto& c : kCases) {
        ed::session().clearTranscript();
        fs::remove(tmpDwg);
        const AcDbObjectId inside = ScaledLine(P(2, 2), P(8, 2), c.insideScale);
        const AcDbObjectId crossing = ScaledLine(P(-5, 5), P(15, 5), 1.0);
        const AcDbObjectId listed = Line(P(50, 50), P(60, 50));
        Cv(52, {L"0,0", L"10,10", L"^C"});
        AcDbObjectIdArray ids;
        ids.append(listed);
        TheAcadDb()->AddToWorkList(&ids);
        const int before = LiveEntities();
        Cv(103, {L"1,1"});
        EXPECT_EQ(Alerts(348), c.scaleAlerts) << Transcript();
        EXPECT_EQ(LiveEntities(), before - 2) << "the cut copies are erased";
        EXPECT_EQ(TheAcadDb()->NumWorkListEntities(), 0);
        AcDbObjectIdArray tmp;
        TheAcadDb()->GetTmpEntities(tmp);
        EXPECT_TRUE(tmp.isEmpty());
        const auto lines = FileLines(tmpDwg.wstring().c_str());
        ASSERT_EQ(lines.size(), 2u) << Transcript();
        // Moved to the base point and scaled by the first copy's scale.
        const double k = c.insideScale;
        ExpectPoint(lines[0].first, P(-1 * k, 4 * k), "piece");
        ExpectPoint(lines[0].second, P(9 * k, 4 * k), "piece");
        ExpectPoint(lines[1].first, P(1 * k, 1 * k), "whole copy");
        const std::vector<std::wstring> log = office::CallLog(office::Program::Modeller);
        EXPECT_FALSE(log.empty());
        ExpectPoint(EndsOf(crossing).first, P(-5, 5), "the cut entity stays");
        for (const AcDbObjectId id : {inside, crossing, listed})
            EXPECT_FALSE(IsErased(id));
        TheAcadDb()->ClearWorkList(false);
        for (const AcDbObjectId id : {inside, crossing, listed}) {
            AcDbEntity* ent = nullptr;
            ASSERT_EQ(acdbOpenObject(ent, id, AcDb::kForWrite), Acad::eOk);
            ent->erase();
            ent->close();
        }
    }
    CoUninitialize();
    office::ResetForTests();
}

} // namespace
