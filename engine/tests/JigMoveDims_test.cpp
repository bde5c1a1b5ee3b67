// The previews that drag a part of an existing dimension: what Start saves
// and leaves in the record, how the dimension line and the text follow the
// cursor after the text movement and the chain, and the state that Cancel
// restores, also after a typed option started the drag again.
#include <string>

#include "cvacaddb/CorvaneEntityProtocols.h"
#include "EngineFixture.h"
#include "PointInputKit.h"
#include "engine/core/InputData.h"
#include "engine/input/JigMoveDims.h"
#include "db/AcDbOrdinateDimension.h"
#include "db/AcDbRotatedDimension.h"
#include "db/AcDbSymbolTable.h"

namespace {

using AcGe::kPi;

class JigMoveDimsTest : public PointInputTest {
protected:
    // A rotated dimension of (0,0)-(10,0), the dimension line through
    // (5,10); the text user-set at `text` when given, and DIMTMOVE.
    AcDbObjectId Rotated(int textMove, const AcGePoint3d* text) {
        auto* dim =
            new AcDbRotatedDimension(0.0, AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), AcGePoint3d(5, 10, 0));
        dim->setDatabaseDefaults(Db());
        dim->setDimensionStyle(Db()->dimstyle());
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
    struct State {
        AcGePoint3d line, text;
        bool userText;
        int textMove;
    };
    static State StateOf(AcDbObjectId id) {
        AcDbDimension* dim = nullptr;
        EXPECT_EQ(acdbOpenObject(dim, id, AcDb::kForRead), Acad::eOk);
        CorvaneEntityProtocols* proto = EngineProtocolsOf(dim);
        State s{proto->GetDimLinePoint(dim), dim->textPosition(), !dim->isUsingDefaultTextPosition(),
                proto->GetDimTextMove(dim)};
        dim->close();
        return s;
    }
    static void ExpectState(const State& got, const State& want, const std::string& what) {
        ExpectPoint(got.line, want.line, what + ": dimension line");
        ExpectPoint(got.text, want.text, what + ": text");
        EXPECT_EQ(got.userText, want.userText) << what;
        EXPECT_EQ(got.textMove, want.textMove) << what;
    }
};

// The dimension line follows the cursor; a user-set text with DIMTMOVE 1 or
// 2 keeps its offset from the line's centre, with 0 it follows the cursor
// (DIMUPT on) or becomes default (DIMUPT off). A second Start on the same
// record (after an option) appends nothing and keeps the first saved state,
// so Cancel gives the dimension back as it was; a Start after the cancel
// (the chart resumed) finds the record's points and appends none.
TEST_F(JigMoveDimsTest, MoveDimLineStartUpdateCancel) {
    const AcGePoint3d userText(8, 12, 0);
    struct Case {
        const char* what;
        int textMove;
        bool user, dimupt;
        bool userAfter;
        AcGePoint3d textAfter;
    };
    const Case cases[] = {
        {"DIMTMOVE 2 keeps the offset", 2, true, false, true, {8, 22, 0}},
        {"DIMTMOVE 1 keeps the offset", 1, true, false, true, {8, 22, 0}},
        {"DIMTMOVE 0 DIMUPT on: text at the cursor", 0, true, true, true, {5, 20, 0}},
        {"DIMTMOVE 0 DIMUPT off: default text", 0, true, false, false, {}},
    };
    for (const Case& c : cases) {
        Db()->setDimupt(c.dimupt);
        const AcDbObjectId id = Rotated(c.textMove, c.user ? &userText : nullptr);
        const State before = StateOf(id);
        JigMoveDimLine jig;
        EXPECT_FALSE(jig.IsOrthoGoverned());
        InputData record;
        record.m_ids->append(id);
        ASSERT_EQ(jig.Start(&record), 1) << c.what;
        ASSERT_EQ(record.m_points->length(), 2) << c.what;
        ExpectPoint(record.m_points->at(0), AcGePoint3d(5, 10, 0), c.what);
        ExpectPoint(record.m_points->at(1), AcGePoint3d(3, 2, 0), c.what);

        jig.UpdatePreview(AcGePoint3d(5, 20, 0));
        State after = StateOf(id);
        ExpectPoint(after.line, AcGePoint3d(5, 20, 0), c.what);
        EXPECT_EQ(after.userText, c.userAfter) << c.what;
        if (c.userAfter) ExpectPoint(after.text, c.textAfter, c.what);

        // Asked again after a typed option: the record keeps its two points.
        ASSERT_EQ(jig.Start(&record), 1) << c.what;
        EXPECT_EQ(record.m_points->length(), 2) << c.what;
        ExpectPoint(record.m_points->at(0), AcGePoint3d(5, 10, 0), c.what);
        jig.UpdatePreview(AcGePoint3d(5, 30, 0));
        jig.Cancel();
        ExpectState(StateOf(id), before, c.what);
        // A second cancel restores nothing more (and breaks nothing).
        jig.Cancel();
        ExpectState(StateOf(id), before, c.what);
        // The chart resumed after the cancel: the record keeps its two points.
        ASSERT_EQ(jig.Start(&record), 1) << c.what;
        EXPECT_EQ(record.m_points->length(), 2) << c.what;
        ExpectPoint(record.m_points->at(0), AcGePoint3d(5, 10, 0), c.what + std::string(": resumed"));
        jig.Cancel();
        ExpectState(StateOf(id), before, c.what);
    }
}

// No id, or an id that is no dimension: nothing to drag.
TEST_F(JigMoveDimsTest, StartWithoutDimensionRefuses) {
    const AcDbObjectId line = Line(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
    for (bool withLine : {false, true}) {
        JigMoveDimLine lineJig;
        JigMoveDimText textJig;
        InputData record;
        if (withLine) record.m_ids->append(line);
        EXPECT_EQ(lineJig.Start(&record), 0) << withLine;
        EXPECT_EQ(textJig.Start(&record), 0) << withLine;
        EXPECT_TRUE(record.m_points->isEmpty());
        lineJig.Cancel();
        textJig.Cancel();
    }
}

// With ORTHOMODE on the leader end of an ordinate dimension moves along or
// across its horizontal direction from where it was; with a turned set
// the directions turn with it; with ORTHOMODE off it follows the cursor.
TEST_F(JigMoveDimsTest, OrdinateLeaderSnapsWithOrthomode) {
    struct Case {
        bool ortho;
        double rotation;
        AcGePoint3d cursor, want;
    };
    const double r = kPi / 6;
    // 2 along the turned X and 9 across it, from the leader end (10,15).
    const AcGeVector3d along(std::cos(-r), std::sin(-r), 0), across(-std::sin(-r), std::cos(-r), 0);
    const AcGePoint3d from(10, 15, 0);
    const Case cases[] = {
        {true, 0.0, {13, 25, 0}, {10, 25, 0}},
        {true, 0.0, {20, 17, 0}, {20, 15, 0}},
        {false, 0.0, {13, 25, 0}, {13, 25, 0}},
        {true, r, from + along * 2 + across * 9, from + across * 9},
        {true, r, from + along * 9 + across * 2, from + along * 9},
    };
    for (const Case& c : cases) {
        Db()->setOrthomode(c.ortho);
        auto* ord = new AcDbOrdinateDimension(true, AcGePoint3d(10, 5, 0), from);
        ord->setOrigin(AcGePoint3d(0, 0, 0));
        ord->setHorizontalRotation(c.rotation);
        ord->setDatabaseDefaults(Db());
        const AcDbObjectId id = Append(ord);
        JigMoveDimLine jig;
        InputData record;
        record.m_ids->append(id);
        ASSERT_EQ(jig.Start(&record), 1);
        jig.UpdatePreview(c.cursor);
        ExpectPoint(StateOf(id).line, c.want, "ortho " + std::to_string(c.ortho), 1e-9);
        jig.Cancel();
        ExpectPoint(StateOf(id).line, from, "cancelled");
    }
    Db()->setOrthomode(false);
}

// The text follows the cursor, user-set, moved with a leader (DIMTMOVE 1)
// or freely (2) after DimTextLeader; Cancel restores position, mode,
// movement and DIMTAD. In a running chain the extension line follows
// instead: the text is not placed by the drag but stands beyond the
// stretched line's end, so it moves along that line; Cancel gives its
// DIMEXE back.
TEST_F(JigMoveDimsTest, MoveDimTextStartUpdateCancel) {
    // A style with the text centred on the line, so that the DIMTAD which
    // the text movement brings differs from the style's.
    AcDbDimStyleTableRecord* style = nullptr;
    ASSERT_EQ(acdbOpenObject(style, Db()->dimstyle(), AcDb::kForWrite), Acad::eOk);
    style->setDimtad(0);
    style->close();
    for (int leader : {1, 0}) {
        TheCorvaneVars(AcDb::kForWrite)->SetDimTextLeader(static_cast<Adesk::Int16>(leader), true);
        const AcDbObjectId id = Rotated(0, nullptr);
        // No DIMTAD of its own: the drag's text movement must not leave one.
        AcDbDimension* plain = OpenWrite(id);
        plain->removeDimVarOverride(77);
        plain->close();
        const State before = StateOf(id);
        JigMoveDimText jig;
        InputData record;
        record.m_ids->append(id);
        ASSERT_EQ(jig.Start(&record), 1);
        EXPECT_TRUE(record.m_points->isEmpty());
        State started = StateOf(id);
        EXPECT_TRUE(started.userText);
        EXPECT_EQ(started.textMove, leader ? 1 : 2);
        jig.UpdatePreview(AcGePoint3d(14, 3, 0));
        ExpectPoint(StateOf(id).text, AcGePoint3d(14, 3, 0), "text");
        // Again after an option: the first saved state stays.
        ASSERT_EQ(jig.Start(&record), 1);
        jig.Cancel();
        ExpectState(StateOf(id), before, "leader " + std::to_string(leader));
        AcDbDimension* dim = nullptr;
        ASSERT_EQ(acdbOpenObject(dim, id, AcDb::kForRead), Acad::eOk);
        resbuf* tad = dim->dimVarOverride(77);
        EXPECT_EQ(tad, nullptr) << leader;
        if (tad) acutRelRb(tad);
        dim->close();
    }

    const AcDbObjectId member = Rotated(0, nullptr);
    AcDbDimension* dim = OpenWrite(member);
    CorvaneEntityProtocols* proto = EngineProtocolsOf(dim);
    proto->ApplyRunningDimStyle(dim, false);
    proto->CreateNCDimChain(dim);
    const double exe = dim->dimexe();
    resbuf* override = dim->dimVarOverride(44);
    const bool hadOverride = override != nullptr;
    if (override) acutRelRb(override);
    dim->close();
    const State before = StateOf(member);
    JigMoveDimText jig;
    InputData record;
    record.m_ids->append(member);
    ASSERT_EQ(jig.Start(&record), 1);
    jig.UpdatePreview(AcGePoint3d(10, 25, 0));
    const State dragged = StateOf(member);
    // Text over its extension line (+y here), beyond the line's new end.
    ExpectPoint(dragged.text, before.text + AcGeVector3d(0, 15.0 - exe, 0), "chain text");
    EXPECT_EQ(dragged.userText, before.userText);
    AcDbDimension* read = nullptr;
    ASSERT_EQ(acdbOpenObject(read, member, AcDb::kForRead), Acad::eOk);
    EXPECT_NEAR(read->dimexe(), 15.0, 1e-9);
    EXPECT_NE(read->dimexe(), exe);
    read->close();
    // Cancelled: the extension line and its override are as before.
    jig.Cancel();
    ASSERT_EQ(acdbOpenObject(read, member, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(read->dimexe(), exe);
    override = read->dimVarOverride(44);
    EXPECT_EQ(override != nullptr, hadOverride);
    if (override) acutRelRb(override);
    read->close();
    ExpectPoint(StateOf(member).text, before.text, "chain text cancelled");
}

} // namespace
