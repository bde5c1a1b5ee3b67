// The transform commands, the repeat of the remembered transform and the
// symbol placement: the actions on records as their charts fill them, and
// the charts through CV as the user drives them.
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "PointInputKit.h"
#include "engine/core/CommandDispatcher.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/InputData.h"
#include "engine/edit/EditCharts.h"
#include "db/AcDb2dPolyline.h"
#include "db/AcDbAlignedDimension.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbHatch.h"
#include "db/AcDbMText.h"
#include "db/AcDbObjectIterator.h"
#include "db/AcDbText.h"
#include "ed/EdSession.h"
#include "ed/aced.h"

namespace {

class EditTransform : public PointInputTest {
protected:
    static AcGePoint3d P(double x, double y, double z = 0) { return AcGePoint3d(x, y, z); }
    static CorvaneVars* Vars() { return TheCorvaneVars(AcDb::kForWrite); }
    static void SetCopyMode(int on) { Vars()->SetCopyMode(static_cast<Adesk::Int16>(on), true); }
    static int CopyMode() { return TheCorvaneVars(AcDb::kForRead)->GetCopyMode(true); }
    static void StoreRepeat(const AcGeMatrix3d& m, int copy, int count) {
        Vars()->SetRepeatTransform(m, static_cast<Adesk::Int16>(copy), count, true);
    }
    static int RepeatNum() { return TheCorvaneVars(AcDb::kForRead)->GetRepeatNum(true); }
    static int RepeatCopy() { return TheCorvaneVars(AcDb::kForRead)->GetRepeatCopy(true); }
    static AcGeMatrix3d RepeatMatrix() { return TheCorvaneVars(AcDb::kForRead)->GetRepeatMatrix(true); }

    // A transform record holding the entities and the points.
    static InputDataTrans* Record(int copy, const AcDbObjectIdArray& ids, std::vector<AcGePoint3d> points) {
        auto* record = new InputDataTrans(copy, 0);
        record->m_ids->append(ids);
        for (const AcGePoint3d& p : points)
            record->m_points->append(p);
        return record;
    }
    static AcDbObjectIdArray Ids(std::initializer_list<AcDbObjectId> ids) {
        AcDbObjectIdArray out;
        for (const AcDbObjectId& id : ids)
            out.append(id);
        return out;
    }
    // Start and end of every live line, in drawing order.
    static std::vector<std::pair<AcGePoint3d, AcGePoint3d>> Lines() {
        std::vector<std::pair<AcGePoint3d, AcGePoint3d>> out;
        ForEachModelEntity([&](AcDbEntity* ent) {
            if (auto* line = AcDbLine::cast(ent); line && !ent->isErased())
                out.emplace_back(line->startPoint(), line->endPoint());
        });
        return out;
    }
    static void ExpectLines(const std::vector<std::pair<AcGePoint3d, AcGePoint3d>>& want) {
        const auto got = Lines();
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            ExpectPoint(got[i].first, want[i].first, "start " + std::to_string(i), 1e-9);
            ExpectPoint(got[i].second, want[i].second, "end " + std::to_string(i), 1e-9);
        }
    }
    // CV with the request and the answers; a cancel ends the chart.
    void Cv(int exeId, int subId, std::vector<std::wstring> answers) {
        std::vector<std::wstring> all = {std::to_wstring(exeId), std::to_wstring(subId), L"x"};
        all.insert(all.end(), answers.begin(), answers.end());
        if (answers.empty() || answers.back() != L"^C") all.push_back(L"^C");
        QueueAnswers(all, false);
        ed::session().runCommand(L"CV");
    }
};

// After a drop the next base point depends on whether copies are made and
// whether they become the selection; a move goes on from the target.
TEST_F(EditTransform, NextBasePointFollowsCopyFlagAndCopyMode) {
    struct Case {
        int copy, copyMode;
        bool fromTarget;
    };
    const Case cases[] = {{0, 0, true}, {0, 1, true}, {1, 0, false}, {1, 1, true}};
    for (const bool symbol : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(symbol ? "symbol" : "move") + " copy " + std::to_string(c.copy) +
                         " mode " + std::to_string(c.copyMode));
            SetCopyMode(c.copyMode);
            const AcDbObjectId line = Line(P(0, 0), P(1, 0));
            InputDataTrans* record = Record(c.copy, Ids({line}), {P(0, 0), P(10, 0), P(20, 0)});
            ActionMoveRotEntities move;
            ActionSymbol drop;
            const int code = symbol ? drop.Perform(record) : move.Perform(record);
            EXPECT_EQ(code, kPreviousState);
            ASSERT_EQ(record->m_points->length(), 1);
            const AcGePoint3d next = c.fromTarget ? P(10, 0) : P(0, 0);
            ExpectPoint((*record->m_points)[0], next, "next base");
            ExpectPoint(LastPoint(), next, "last point");
            EXPECT_EQ(RepeatNum(), 1);
            EXPECT_EQ(RepeatCopy(), c.copy);
            if (symbol) {
                EXPECT_EQ(record->m_copyFlag, 1);
                EXPECT_EQ(record->m_extraValue, 1);
            }
            // Moved in place, or copied beside the original.
            EXPECT_EQ(Lines().size(), c.copy ? 2u : 1u);
            ExpectPoint(Lines().back().first, P(10, 0), "moved start");
            delete record;
            ForEachModelEntity([](AcDbEntity* ent) {
                if (AcDbLine::cast(ent) && ent->upgradeOpen() == Acad::eOk) ent->erase();
            });
        }
    }
}

TEST_F(EditTransform, RotationKeepsTurningFromWhereTheCopyModeSays) {
    struct Case {
        int copy, copyMode;
        AcGePoint3d reference;
    };
    // A quarter turn about the origin from (10, 0) to (0, 10).
    const Case cases[] = {{0, 0, P(0, 10)}, {0, 1, P(0, 10)}, {1, 0, P(10, 0)}, {1, 1, P(0, 10)}};
    for (const Case& c : cases) {
        SCOPED_TRACE("copy " + std::to_string(c.copy) + " mode " + std::to_string(c.copyMode));
        SetCopyMode(c.copyMode);
        const AcDbObjectId line = Line(P(1, 0), P(2, 0));
        InputDataTrans* record = Record(c.copy, Ids({line}), {P(0, 0), P(10, 0), P(0, 10)});
        ActionRotateEntities rotate;
        EXPECT_EQ(rotate.Perform(record), kStayState);
        ASSERT_EQ(record->m_points->length(), 2);
        ExpectPoint((*record->m_points)[0], P(0, 0), "centre");
        ExpectPoint((*record->m_points)[1], c.reference, "reference", 1e-9);
        ExpectPoint(Lines().back().first, P(0, 1), "turned", 1e-9);
        delete record;
        ForEachModelEntity([](AcDbEntity* ent) {
            if (AcDbLine::cast(ent) && ent->upgradeOpen() == Acad::eOk) ent->erase();
        });
    }
}

// ORTHOMODE holds a dragged turn to the UCS axes; a typed angle is taken as
// it is and forgotten; a point on the pivot gives no angle (0), never NaN.
TEST_F(EditTransform, OrthoTypedAndDegenerateAngles) {
    Db()->setOrthomode(true);
    const AcDbObjectId line = Line(P(0, 0), P(1, 0));
    {
        // Move to (10, 0), the turn point well off the axes: a quarter turn.
        InputDataTrans* record = Record(0, Ids({line}), {P(0, 0), P(10, 0), P(13, 11)});
        ActionMoveRotEntities().Perform(record);
        delete record;
        ExpectLines({{P(10, 0), P(10, 1)}});
    }
    {
        // Reference at 45 degrees, target near the Y axis: the reference
        // lands on the axis direction it is nearest to.
        InputDataTrans* record = Record(0, AcDbObjectIdArray(), {P(0, 0), P(10, 10), P(-3, 12)});
        ActionRotateEntities().Perform(record);
        ExpectPoint((*record->m_points)[1], P(0, std::sqrt(200.0)), "reference on the Y axis", 1e-9);
        delete record;
    }
    Db()->setOrthomode(false);
    {
        // A typed angle: a quarter turn whatever the third point says, and
        // the option is used up.
        InputDataTrans* record = Record(0, Ids({line}), {P(10, 0), P(10, 0), P(50, 0)});
        record->m_option = 'w';
        record->m_optionValue = AcGe::kPi / 2;
        ActionMoveRotEntities().Perform(record);
        EXPECT_EQ(record->m_option, '0');
        ExpectLines({{P(10, 0), P(9, 0)}});
        delete record;
    }
    {
        // Reference and target on the centre: no turn and a clean matrix.
        InputDataTrans* record = Record(0, Ids({line}), {P(10, 0), P(10, 0), P(10, 0)});
        EXPECT_EQ(ActionRotateEntities().Perform(record), kStayState);
        delete record;
        ExpectLines({{P(10, 0), P(9, 0)}});
        const AcGeMatrix3d m = RepeatMatrix();
        EXPECT_TRUE(m.isEqualTo(AcGeMatrix3d::kIdentity)) << "no NaN in the repeat memory";
    }
    // Too few points: cleared, and the chart goes back or stays.
    InputDataTrans* record = Record(0, Ids({line}), {P(0, 0), P(1, 0)});
    EXPECT_EQ(ActionMoveRotEntities().Perform(record), kPreviousState);
    EXPECT_TRUE(record->m_points->isEmpty());
    record->m_points->append(P(0, 0));
    EXPECT_EQ(ActionRotateEntities().Perform(record), kStayState);
    EXPECT_TRUE(record->m_points->isEmpty());
    delete record;
}

// N copies: copy k at the step applied k times; the step and the count are
// remembered, count 0 too; a cancelled prompt makes nothing and remembers
// nothing.
TEST_F(EditTransform, NCopyPlacesPowersOfTheStep) {
    const AcDbObjectId line = Line(P(0, 0), P(1, 0));
    auto run = [&](std::initializer_list<std::wstring> answers) {
        InputDataTrans* record = Record(1, Ids({line}), {P(0, 0), P(10, 0)});
        QueueAnswers(answers);
        EXPECT_EQ(ActionNCopyEntities().Perform(record), kNextState);
        EXPECT_TRUE(record->m_points->isEmpty());
        delete record;
    };
    run({L"90", L"2"});
    // Step: move by (10, 0), then a quarter turn about (10, 0).
    ExpectLines({{P(0, 0), P(1, 0)}, {P(10, 0), P(10, 1)}, {P(10, 10), P(9, 10)}});
    EXPECT_EQ(RepeatNum(), 2);
    EXPECT_EQ(RepeatCopy(), 1);

    const AcGeMatrix3d marker = AcGeMatrix3d::translation(AcGeVector3d(7, 7, 7));
    for (const auto& answers : {std::vector<std::wstring>{L"^C"}, std::vector<std::wstring>{L"", L"^C"}}) {
        StoreRepeat(marker, 0, 9);
        InputDataTrans* record = Record(1, Ids({line}), {P(0, 0), P(10, 0)});
        QueueAnswers(answers);
        ActionNCopyEntities().Perform(record);
        EXPECT_TRUE(record->m_points->isEmpty());
        delete record;
        EXPECT_EQ(Lines().size(), 3u);
        EXPECT_EQ(RepeatNum(), 9) << "a cancel keeps the memory";
    }
    for (const wchar_t* count : {L"0", L"-4"}) {
        run({L"", count});
        EXPECT_EQ(Lines().size(), 3u);
        EXPECT_EQ(RepeatNum(), 0);
        EXPECT_TRUE(RepeatMatrix().isEqualTo(AcGeMatrix3d::translation(AcGeVector3d(10, 0, 0))));
    }
    // Copy mode is off for the copies and on again afterwards.
    SetCopyMode(1);
    run({L"", L"3"});
    EXPECT_EQ(Lines().size(), 6u);
    ExpectPoint(Lines().back().first, P(30, 0), "third copy");
    EXPECT_EQ(CopyMode(), 1);
}

// A mirror negates polyline bulges and is remembered with count -1; a line
// that spans no plane mirrors nothing.
TEST_F(EditTransform, MirrorAtAPickedLine) {
    AcGePoint3dArray pts;
    pts.append(P(1, 0));
    pts.append(P(3, 0));
    AcGeDoubleArray bulges;
    bulges.append(0.5);
    bulges.append(0.0);
    const AcDbObjectId pline =
        Append(new AcDb2dPolyline(AcDb::k2dSimplePoly, pts, 0.0, false, 0, 0, &bulges));
    // The mirror axis, a line of no length and one along the UCS normal.
    Line(P(0, -5), P(0, 5));
    Line(P(50, 50), P(50, 50));
    Line(P(60, 60, 0), P(60, 60, 5));

    auto mirror = [&](const AcGePoint3d& pick) {
        InputDataTrans* record = Record(0, Ids({pline}), {pick});
        const int code = ActionMirrorEntities().Perform(record);
        EXPECT_TRUE(record->m_points->isEmpty());
        EXPECT_EQ(record->m_ids->length(), 1) << "the mirror line leaves the list";
        delete record;
        return code;
    };
    StoreRepeat(AcGeMatrix3d::kIdentity, 0, 5);
    for (const AcGePoint3d& pick : {P(50, 50), P(60, 60)}) {
        EXPECT_EQ(mirror(pick), kStayState);
        EXPECT_EQ(RepeatNum(), 5);
    }
    EXPECT_EQ(mirror(P(0, 2)), kNextState);
    EXPECT_EQ(RepeatNum(), -1);
    AcDb2dPolyline* poly = nullptr;
    ASSERT_EQ(acdbOpenObject(poly, pline, AcDb::kForRead), Acad::eOk);
    AcDbObjectIterator* it = poly->vertexIterator();
    std::vector<double> got;
    std::vector<AcGePoint3d> where;
    for (it->start(); !it->done(); it->step()) {
        AcDb2dVertex* v = nullptr;
        ASSERT_EQ(poly->openVertex(v, it->objectId(), AcDb::kForRead), Acad::eOk);
        got.push_back(v->bulge());
        where.push_back(poly->vertexPosition(*v));
        v->close();
    }
    delete it;
    poly->close();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_DOUBLE_EQ(got[0], -0.5);
    ExpectPoint(where[0], P(-1, 0), "mirrored vertex", 1e-9);
}

// Scaling sets the drawing scale on the entities and resizes them by old
// over new; texts keep their size while ScaleText is 0; a hatch takes its
// invisible boundaries along, not the visible ones.
TEST_F(EditTransform, ScaleByOldOverNewScale) {
    const AcDbObjectId line = ScaledLine(P(2, 0), P(4, 0), 1.0);
    const AcDbObjectId broken = ScaledLine(P(0, 10), P(2, 10), 1.0);
    {
        AcDbEntity* ent = nullptr;
        ASSERT_EQ(acdbOpenObject(ent, broken, AcDb::kForWrite), Acad::eOk);
        EngineProtocolsOf(ent)->SetEntityScale(ent, 0.0);
        ent->close();
    }
    auto* text = new AcDbText(P(0, 20), L"abc", AcDbObjectId::kNull, 2.0, 0.0);
    const AcDbObjectId textId = Append(text);
    AcDbObjectIdArray loop;
    loop.append(Line(P(0, 30), P(4, 30)));
    loop.append(Line(P(4, 30), P(4, 34)));
    loop.append(Line(P(4, 34), P(0, 34)));
    loop.append(Line(P(0, 34), P(0, 30)));
    for (int i = 0; i < 2; ++i) {
        AcDbEntity* ent = nullptr;
        ASSERT_EQ(acdbOpenObject(ent, loop[i], AcDb::kForWrite), Acad::eOk);
        ent->setVisibility(AcDb::kInvisible);
        ent->close();
    }
    auto* hatch = new AcDbHatch;
    hatch->setAssociative(true);
    hatch->setPattern(AcDbHatch::kPreDefined, L"SOLID");
    ASSERT_EQ(hatch->appendLoop(AcDbHatch::kExternal, loop), Acad::eOk);
    const AcDbObjectId hatchId = Append(hatch);
    Vars()->SetScaleText(0, true);

    auto* record = new InputDataScale;
    record->m_scaleValue = 2.0;
    for (const AcDbObjectId& id : {line, broken, textId, hatchId})
        record->m_ids->append(id);
    record->m_points->append(P(0, 0));
    QueueAnswers({DrafterText(32)});
    EXPECT_EQ(ActionScaleEntities().Perform(record), kStayState);

    EXPECT_DOUBLE_EQ(DrawingScale(), 2.0);
    ExpectPoint(EndsOf(line).first, P(1, 0), "line start");
    ExpectPoint(EndsOf(line).second, P(2, 0), "line end");
    // A stored scale nothing can divide by counts as 1.
    ExpectPoint(EndsOf(broken).second, P(1, 5), "damaged scale");
    AcDbText* t = nullptr;
    ASSERT_EQ(acdbOpenObject(t, textId, AcDb::kForRead), Acad::eOk);
    EXPECT_DOUBLE_EQ(t->height(), 2.0);
    EXPECT_DOUBLE_EQ(EngineProtocolsOf(t)->GetEntityScale(t), 2.0);
    t->close();
    ExpectPoint(EndsOf(loop[0]).first, P(0, 15), "invisible boundary follows");
    ExpectPoint(EndsOf(loop[2]).first, P(4, 34), "visible boundary stays");

    // A further point, a "no", a scale of 0: nothing changes.
    record->m_points->append(P(5, 5));
    EXPECT_EQ(ActionScaleEntities().Perform(record), kStayState);
    record->m_points->setLogicalLength(1);
    QueueAnswers({L""});
    EXPECT_EQ(ActionScaleEntities().Perform(record), kStayState);
    record->m_scaleValue = 0.0;
    EXPECT_EQ(ActionScaleEntities().Perform(record), kStayState);
    ExpectPoint(EndsOf(line).second, P(2, 0), "unchanged");
    delete record;
}

// The remembered transform replayed on new entities: mirrors once with
// negated bulges, copies N times in a row, a count of 0 or the smallest int
// does nothing; copy mode is off meanwhile and back afterwards.
TEST_F(EditTransform, ReplayOfTheRememberedTransform) {
    AcGeMatrix3d mirror;
    mirror.setToMirroring(AcGePlane(P(0, 0), AcGeVector3d::kYAxis, AcGeVector3d::kZAxis));
    const AcGeMatrix3d step = AcGeMatrix3d::translation(AcGeVector3d(10, 0, 0));
    struct Case {
        const char* name;
        AcGeMatrix3d m;
        int copy, count;
        std::size_t lines;
        AcGePoint3d last;
    };
    const Case cases[] = {
        {"mirror with copies", mirror, 1, -1, 2, P(-1, 0)},
        {"N = 5", step, 1, 5, 6, P(51, 0)},
        {"count 0", step, 1, 0, 1, P(1, 0)},
        {"smallest int", step, 1, INT_MIN, 1, P(1, 0)},
        {"move once", step, 0, 1, 1, P(11, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ForEachModelEntity([](AcDbEntity* ent) {
            if (ent->upgradeOpen() == Acad::eOk) ent->erase();
        });
        const AcDbObjectId line = Line(P(1, 0), P(2, 0));
        StoreRepeat(c.m, c.copy, c.count);
        SetCopyMode(1);
        ReplayRepeatTransform(Ids({line}));
        EXPECT_EQ(CopyMode(), 1);
        const auto lines = Lines();
        ASSERT_EQ(lines.size(), c.lines);
        double far = lines.back().first.x;
        for (const auto& l : lines)
            far = std::fabs(l.first.x) > std::fabs(far) ? l.first.x : far;
        EXPECT_NEAR(far, c.last.x, 1e-9);
    }
}

// The service's codes start the charts; the repeat chart replays on the
// picked entity; the mass-property text is dragged into place.
TEST_F(EditTransform, ChartsThroughCv) {
    const AcDbObjectId line = Line(P(0, 0), P(10, 0));
    // Move: pick, base, target, turn point.
    Cv(1004, 0, {L"5,0", L"0,0", L"20,20", L"30,20"});
    EXPECT_EQ(Count(L"Not implemented yet"), 0);
    ExpectLines({{P(20, 20), P(30, 20)}});
    // Rotate with copies: pick, centre, reference, target.
    Cv(1004, 3, {L"25,20", L"20,20", L"30,20", L"20,30"});
    ExpectLines({{P(20, 20), P(30, 20)}, {P(20, 20), P(20, 30)}});
    // The remembered quarter turn with copy, replayed on a picked line.
    Cv(1004, 7, {L"25,20"});
    EXPECT_EQ(Lines().size(), 3u);
    // N-copy: pick, base, target, angle, count.
    Cv(1004, 6, {L"20,25", L"0,0", L"5,0", L"", L"2"});
    EXPECT_EQ(Lines().size(), 5u);
    // Mirror with copies: pick the first line, then the mirror line.
    Line(P(-50, -50), P(-50, 50));
    const auto before = Lines().size();
    Cv(1004, 5, {L"25,20", L"-50,0"});
    ASSERT_EQ(Lines().size(), before + 1);
    ExpectPoint(Lines().back().first, P(-120, 20), "mirrored copy");
    ExpectPoint(EndsOf(line).first, P(20, 20), "the original stays");
}

// Esc at any prompt of a transform or stretch chart takes the highlight off
// what the chart picked; the remembered chart, resumed, still holds it.
TEST_F(EditTransform, CancelUnhighlightsWhatTheChartPicked) {
    struct Case {
        const char* name;
        int exeId, subId;
        std::vector<std::wstring> answers; // for the line from (0,y) to (10,y), y = 20 * row
        bool dimension = false;
    };
    const Case cases[] = {
        {"move, picked", 1004, 0, {L"5,@"}},
        {"move, base point given", 1004, 0, {L"5,@", L"0,0"}},
        {"rotate", 1004, 2, {L"5,@", L"0,0", L"10,0"}},
        {"mirror copy", 1004, 5, {L"5,@"}},
        {"n-copy", 1004, 6, {L"5,@", L"0,0"}},
        {"window stretch", 1000, StretchBoxChart::kSubId, {L"4,@-1", L"6,@1"}},
        {"window stretch, base point given", 1000, StretchBoxChart::kSubId, {L"4,@-1", L"6,@1", L"0,0"}},
        {"dimension stretch", 1000, StretchDimBoxChart::kSubId, {L"5,@5", L"12"}, true},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double y = 20.0 * ++row;
        const AcDbObjectId line = Line(P(0, y), P(10, y));
        const AcDbObjectId picked =
            c.dimension ? Append(new AcDbAlignedDimension(P(0, y), P(10, y), P(5, y + 5))) : line;
        std::vector<std::wstring> answers;
        for (std::wstring a : c.answers) {
            // "@" stands for the row's y, "@d" for y + d.
            if (const auto at = a.find(L'@'); at != std::wstring::npos) {
                const double d = at + 1 < a.size() ? std::stod(a.substr(at + 1)) : 0.0;
                a = a.substr(0, at) + std::to_wstring(y + d);
            }
            answers.push_back(a);
        }
        Cv(c.exeId, c.subId, answers);
        EXPECT_FALSE(Highlighted(picked));
    }

    // A move cancelled at its base point resumes with the line it picked.
    const AcDbObjectId line = Line(P(0, 500), P(10, 500));
    Cv(1004, 0, {L"5,500"});
    EXPECT_FALSE(Highlighted(line));
    QueueAnswers({L"last", L"0,0", L"0,100", L"10,100", L"^C"}, false);
    ed::session().runCommand(L"CV");
    ExpectPoint(EndsOf(line).first, P(0, 600), "moved by the resumed chart");
    EXPECT_FALSE(Highlighted(line));
}

TEST_F(EditTransform, MassPropTextIsDraggedIntoPlace) {
    Vars()->SetMassPropMode(1, true);
    Cv(1005, 21, {L"40,30"});
    int texts = 0;
    ForEachModelEntity([&](AcDbEntity* ent) {
        if (auto* m = AcDbMText::cast(ent)) {
            ++texts;
            ExpectPoint(m->location(), P(40, 30), "text");
        }
    });
    EXPECT_EQ(texts, 1);
    EXPECT_EQ(Count(L"Not implemented yet"), 0);
}

// A copying list move forgets the group editor's group when it ends.
TEST_F(EditTransform, CopyingListMoveEndsTheGroupEditorsCopy) {
    for (const int copy : {0, 1}) {
        const AcDbObjectId marker = Line(P(0, 0), P(1, 1));
        TheGroupMgr()->SetEditorGroupDictId(marker);
        delete new MoveListChart(new InputDataTrans(copy, 0));
        EXPECT_EQ(TheGroupMgr()->GetEditorGroupDictId().isNull(), copy == 1) << copy;
    }
    TheGroupMgr()->SetEditorGroupDictId(AcDbObjectId::kNull);
}

// The symbol chart: cancelled before the first drop the inserted entities
// go; after a drop they stay with the copies; cv_setgroupname is emptied.
TEST_F(EditTransform, SymbolPlacement) {
    auto place = [&](std::vector<std::wstring> drops) -> AcDbObjectId {
        const AcDbObjectId line = Line(P(-1000, -1000), P(-999, -1000));
        auto* record = new InputDataSymbol(0);
        record->m_ids->append(line);
        record->m_points->append(P(-1000, -1000));
        resbuf* name = acutBuildList(RTSTR, L"Gruppe", 0);
        acedPutSym(L"cv_setgroupname", name);
        acutRelRb(name);
        drops.push_back(L"^C");
        QueueAnswers(drops, false);
        Dispatcher()->RunChart(new SymbolChart(record));
        // The dispatcher remembers the repeating chart until it lets it go.
        Dispatcher()->DropRepeatChart();
        resbuf* value = nullptr;
        EXPECT_EQ(acedGetSym(L"cv_setgroupname", &value), RTNORM);
        EXPECT_NE(value, nullptr);
        if (value) {
            EXPECT_EQ(value->restype, RTSTR);
            EXPECT_EQ(std::wstring(value->restype == RTSTR ? value->resval.rstring : L"?"), L"");
            acutRelRb(value);
        }
        return line;
    };
    const AcDbObjectId gone = place({});
    EXPECT_TRUE(IsErased(gone));
    // Two drops: moved to (0, 0) unturned, then a copy at (5, 0).
    const AcDbObjectId kept = place({L"0,0", L"10,0", L"5,0", L"15,0"});
    EXPECT_FALSE(IsErased(kept));
    ExpectLines({{P(0, 0), P(1, 0)}, {P(5, 0), P(6, 0)}});
}

} // namespace
