// The hatch service: the host's settings before its own hatch command, and
// one associative hatch over the work list.
#include <cmath>
#include <string>
#include <vector>

#include "cvacaddb/AcadDb.h"
#include "engine/core/CommandDispatcher.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "DaHatch.h"
#include "engine/core/EngineCatalog.h"
#include "EngineFixture.h"
#include "db/AcDbHatch.h"
#include "db/AcDbLine.h"
#include "db/AcDbPolyline.h"
#include "db/AcDbSymbolTable.h"
#include "db/resbuf.h"
#include "ed/DocState.h"
#include "ed/aced.h"

namespace {

// Checks the hatch service along its two paths, chosen by whether the work list is empty. With an
// empty list the service sets the host's HP variables and queues the host's own command, so those
// tests read variables and queued strings. With boundaries on the list it builds an AcDbHatch in
// model space, so those tests open the hatch and its boundaries. A test first seeds host variables
// and the work list, then calls Execute. A return of 0 means that a hatch was made, 1 that none
// was.
class Hatch : public EngineTest {
protected:
    // The cast is unchecked, so it holds only as long as slot 7 of the dispatcher is a DaHatch.
    DaHatch* Service() { return static_cast<DaHatch*>(Dispatcher()->GetService(7)); }

    // The corners run counterclockwise from (x, 0), so Square(20, 10) covers x from 20 to 30 and
    // stays clear of Square(0, 10). With closed false the side back to the first corner is left
    // out, which makes a boundary that cannot be hatched.
    AcDbObjectId Square(double x, double size, bool closed = true) {
        auto* pl = new AcDbPolyline;
        pl->addVertexAt(0, AcGePoint2d(x, 0));
        pl->addVertexAt(1, AcGePoint2d(x + size, 0));
        pl->addVertexAt(2, AcGePoint2d(x + size, size));
        pl->addVertexAt(3, AcGePoint2d(x, size));
        pl->setClosed(closed);
        return Append(pl, true);
    }
    // Adds to the list and does not empty it; a test that fills it more than once has to clear it
    // in between.
    void WorkList(std::initializer_list<AcDbObjectId> list) {
        AcDbObjectIdArray ids;
        for (const AcDbObjectId& id : list)
            ids.append(id);
        TheAcadDb()->AddToWorkList(&ids);
    }
    std::vector<AcDbObjectId> Hatches() {
        std::vector<AcDbObjectId> out;
        EXPECT_EQ(ForEachModelEntity([&](AcDbEntity* ent) {
                      if (AcDbHatch::cast(ent)) out.push_back(ent->objectId());
                  }),
                  Acad::eOk);
        return out;
    }
    // The buffer comes from acutNewRb so that acutRelRb can free it together with the string the
    // host puts in. The text is therefore copied out before the release. A failed read or another
    // type gives an empty string.
    static std::wstring Text(const wchar_t* name) {
        resbuf* rb = acutNewRb(RTSTR);
        std::wstring out;
        if (acedGetVar(name, rb) == RTNORM && rb->restype == RTSTR) out = rb->resval.rstring;
        acutRelRb(rb);
        return out;
    }
    // A variable that cannot be read or is no real gives -1, a value that no test here expects.
    static double Real(const wchar_t* name) {
        resbuf rb{};
        return acedGetVar(name, &rb) == RTNORM && rb.restype == RTREAL ? rb.resval.rreal : -1;
    }
    static int Short(const wchar_t* name) {
        resbuf rb{};
        return acedGetVar(name, &rb) == RTNORM && rb.restype == RTSHORT ? rb.resval.rint : -1;
    }
    // ASSERT_EQ leaves only this helper when it fails; the calling test runs on with the old
    // value.
    static void SetReal(const wchar_t* name, double v) {
        resbuf rb{};
        rb.restype = RTREAL;
        rb.resval.rreal = v;
        ASSERT_EQ(acedSetVar(name, &rb), RTNORM) << name;
    }
    // Returns a copy, so a later change to the document's queue does not alter what a test is
    // checking.
    std::vector<ed::QueuedString> Queued() const { return ed::DocAccess::state(*m_doc).queued; }
};

TEST_F(Hatch, EmptyWorkListPreparesTheHostsHatchCommand) {
    struct Case {
        int preset;
        const wchar_t* name; // expected HPNAME
        double angle;        // expected HPANG
        int isDouble;        // expected HPDOUBLE
    };
    // Presets 1 and 2 set 45 and 135 degrees in radians and switch HPDOUBLE off. Rows with 0.3 and
    // 1 expect the seeded values to come through unchanged.
    const Case cases[] = {
        {0, L"ANSI31", 0.3, 1},           {1, L"_U", 0.7853981633974483, 0},
        {2, L"_U", 2.356194490192345, 0}, {3, L"_U", 0.3, 1},
        {5, L"_SOLID", 0.3, 1},
    };
    const Adesk::UInt16 before = Db()->cecolor().colorIndex();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        // Strings from the case before would break the count of exactly one below.
        ed::DocAccess::state(*m_doc).queued.clear();
        resbuf name{};
        name.restype = RTSTR;
        // A resbuf holds a non-const pointer, hence the cast. The text is a literal, so this
        // buffer must not go to acutRelRb, which would try to free it.
        name.resval.rstring = const_cast<wchar_t*>(L"ANSI31");
        ASSERT_EQ(acedSetVar(L"HPNAME", &name), RTNORM);
        // Seeded anew for each case, because the service changes the same variables: after preset
        // 2, preset 3 would otherwise start from 2.356 and 0 instead of 0.3 and 1.
        SetReal(L"HPANG", 0.3);
        SetShort(L"HPDOUBLE", 1);

        EXPECT_EQ(Service()->Execute(c.preset, L"arg"), 1);
        EXPECT_EQ(Text(L"HPNAME"), c.name);
        EXPECT_NEAR(Real(L"HPANG"), c.angle, 1e-12);
        EXPECT_EQ(Short(L"HPDOUBLE"), c.isDouble);
        const std::vector<ed::QueuedString> queued = Queued();
        ASSERT_EQ(queued.size(), 1u);
        // The underscore selects the command's language-independent name, the hyphen its command
        // line form, and the closing space acts as Enter, so the command starts without further
        // input.
        EXPECT_EQ(queued[0].text, L"_-bhatch ");
    }
    // The current colour stays the user's: the host's hatch takes pen 1's
    // when its command ends.
    EXPECT_EQ(Db()->cecolor().colorIndex(), before);
    // Code 4 has no preset: the dispatcher says so.
    Dispatcher()->Dispatch(1007, 4, L"arg");
    EXPECT_EQ(Count(L"Not implemented yet"), 1);
}

TEST_F(Hatch, WorkListBecomesOneAssociativeHatch) {
    // Two squares that do not touch, so each must give a loop of its own: two loops in one hatch,
    // not two hatches.
    const AcDbObjectId normal = Square(0, 10);
    const AcDbObjectId temporary = Square(20, 10);
    TheAcadDb()->AddToTmpEntities(temporary);
    WorkList({normal, temporary});

    EXPECT_EQ(Service()->Execute(DaHatch::kSolid, L"arg"), 0);

    const std::vector<AcDbObjectId> hatches = Hatches();
    ASSERT_EQ(hatches.size(), 1u);
    AcDbHatch* hatch = nullptr;
    ASSERT_EQ(acdbOpenObject(hatch, hatches[0], AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(hatch->numLoops(), 2);
    EXPECT_TRUE(hatch->isSolidFill());
    EXPECT_TRUE(hatch->associative());
    AcDbObjectIdArray assoc;
    // The ids are copied into an array of the test's own, so the hatch can be closed before they
    // are checked.
    hatch->getAssocObjIds(assoc);
    hatch->close();
    EXPECT_EQ(assoc.length(), 2);

    for (const AcDbObjectId& id : {normal, temporary}) {
        AcDbEntity* ent = nullptr;
        ASSERT_EQ(acdbOpenObject(ent, id, AcDb::kForRead), Acad::eOk);
        // Associativity has two ends: the hatch lists its boundaries, and each boundary carries
        // the hatch as a persistent reactor, through which a later change to the boundary reaches
        // it. Both ends are checked.
        EXPECT_TRUE(ent->hasPersistentReactor(hatches[0]));
        // The temporary square has to stay in the drawing for the hatch to follow it, but ends up
        // invisible; the normal one stays visible.
        EXPECT_EQ(ent->visibility(), id == temporary ? AcDb::kInvisible : AcDb::kVisible);
        ent->close();
    }
    // Success uses up the work list, whereas a failed hatch leaves it alone.
    EXPECT_EQ(TheAcadDb()->NumWorkListEntities(), 0);
    EXPECT_FALSE(TheAcadDb()->IsInTmpList(temporary)); // kept as a boundary
}

TEST_F(Hatch, UserLinesTakeTheHostSettings) {
    // Angle, double flag and spacing get values that are easy to tell apart, so each one found on
    // the hatch can be traced to its own variable.
    SetReal(L"HPANG", 0.5);
    SetShort(L"HPDOUBLE", 1);
    SetReal(L"HPSPACE", 2.5);
    WorkList({Square(0, 10)});
    EXPECT_EQ(Service()->Execute(DaHatch::kCurrentLines, L"arg"), 0);
    const std::vector<AcDbObjectId> hatches = Hatches();
    ASSERT_EQ(hatches.size(), 1u);
    AcDbHatch* hatch = nullptr;
    ASSERT_EQ(acdbOpenObject(hatch, hatches[0], AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(hatch->patternType(), AcDbHatch::kUserDefined);
    EXPECT_DOUBLE_EQ(hatch->patternAngle(), 0.5);
    EXPECT_TRUE(hatch->patternDouble());
    EXPECT_DOUBLE_EQ(hatch->patternSpace(), 2.5);
    EXPECT_EQ(hatch->layerId(), Db()->clayer());
    hatch->close();
}

TEST_F(Hatch, AHatchThatCannotBeMadeKeepsTheWorkList) {
    const std::wstring alert = DrafterText(275) + L"\n" + DrafterText(276);
    // An open boundary does not evaluate; a locked model space refuses the
    // append. Either way nothing is made, the work list stays, the user is
    // told, and the request failed: it resumes nothing.
    for (const bool openBoundary : {true, false}) {
        SCOPED_TRACE(openBoundary);
        // Each pass expects each text once, so messages from the first pass must not be counted in
        // the second.
        ed::session().clearTranscript();
        // The first pass leaves its boundary on the list, as it should; without this the second
        // pass would count 2 entities instead of 1.
        TheAcadDb()->ClearWorkList(false);
        // The square is appended before model space is opened below, since the open block would
        // refuse this append as well.
        const AcDbObjectId boundary = Square(0, 10, !openBoundary);
        WorkList({boundary});
        AcDbBlockTableRecord* ms = nullptr;
        if (!openBoundary) {
            // Holding the block open for write makes any further open of it fail, and this is what
            // stops the service from appending its hatch.
            ASSERT_EQ(acdbOpenObject(ms, TheAcadDb()->GetModelBlockId(), AcDb::kForWrite), Acad::eOk);
        }
        EXPECT_EQ(Service()->Execute(DaHatch::kSolid, L"arg"), 1);
        // Has to be closed before Hatches(), which walks model space itself. In the open boundary
        // pass ms is still null.
        if (ms) ms->close();
        EXPECT_TRUE(Hatches().empty());
        EXPECT_EQ(TheAcadDb()->NumWorkListEntities(), 1);
        EXPECT_EQ(Count(DrafterText(275)), 1);
        EXPECT_EQ(Count(DrafterText(276)), 1);
    }
}

} // namespace
