// LISP ssget and sssetfirst: a script gathers entities and makes them the
// pick-first set.
#include "EdFixture.h"
#include "db/AcDbCircle.h"
#include "db/AcDbLine.h"
#include "ed/HostCommandKit.h"
#include "ed/EdText.h"
#include "ed/Lisp.h"
#include "ed/SelectionSets.h"

namespace {

// Two lines placed so that windows can tell them apart: one within 0,0 to 5,5, the other from
// 10,10 to 12,10. The order matters, as the second is the last entity for "_L".
class EdLispSelection : public EdTest {
protected:
    void SetUp() override {
        EdTest::SetUp();
        m_inside = ed::appendEntity(new AcDbLine(AcGePoint3d(1, 1, 0), AcGePoint3d(2, 2, 0)));
        m_outside = ed::appendEntity(new AcDbLine(AcGePoint3d(10, 10, 0), AcGePoint3d(12, 10, 0)));
    }
    // The number of entities in the set an expression gives; -1 for nil.
    int Length(const std::wstring& expr) {
        ed::LispValue v;
        EXPECT_TRUE(ed::lispEvalTopLevel(expr, v)) << ed::toUtf8(expr);
        // Nil is told apart from a set with no members, which would give 0; ssget is expected to
        // return nil when nothing is found.
        if (v.isNil()) return -1;
        EXPECT_EQ(v.type, ed::LispValue::Type::PickSet);
        ads_name ss = {v.ename()[0], v.ename()[1]};
        Adesk::Int32 n = -1;
        EXPECT_EQ(acedSSLength(ss, &n), RTNORM);
        return n;
    }
    AcDbObjectId m_inside, m_outside;
};

TEST_F(EdLispSelection, SsgetModes) {
    struct Case {
        const wchar_t* expr;
        int length;
    };
    // The window takes only what lies wholly inside. The crossing to 11,11 also takes the second
    // line, though that runs on to x 12.
    const Case cases[] = {
        {L"(ssget \"_X\")", 2},
        {L"(ssget \"_L\")", 1},
        {L"(ssget \"_W\" '(0 0) '(5 5))", 1},
        {L"(ssget \"_C\" '(0 0) '(11 11))", 2},
        {L"(ssget \"_W\" '(100 100) '(200 200))", -1}, // nothing there: nil
    };
    for (const Case& c : cases)
        EXPECT_EQ(Length(c.expr), c.length) << ed::toUtf8(c.expr);
    // A window needs both corners; filter lists are refused, not ignored.
    ed::LispValue v;
    // A missing corner still evaluates and gives nil, whereas the malformed filter below makes the
    // evaluation itself fail.
    EXPECT_TRUE(ed::lispEvalTopLevel(L"(ssget \"_W\" '(0 0))", v));
    EXPECT_TRUE(v.isNil());
    EXPECT_FALSE(ed::lispEvalTopLevel(L"(ssget \"_X\" '(0 0) '(1 1) '(5 5 5 5))", v));
}

TEST_F(EdLispSelection, SsgetFilterLists) {
    // The circle spans 2 to 4 in x and y, so the window from 0,0 to 5,5 holds it whole.
    const AcDbObjectId id = ed::appendEntity(new AcDbCircle(AcGePoint3d(3, 3, 0), AcGeVector3d::kZAxis, 1));
    AcDbCircle* circle = nullptr;
    ASSERT_EQ(acdbOpenObject(circle, id, AcDb::kForWrite), Acad::eOk);
    circle->setColorIndex(1); // red, the lines keep ByLayer
    // Closed before the selections run, since an object left open for write could not be read by
    // them.
    circle->close();
    struct Case {
        const wchar_t* expr;
        int length; // -1: nil
    };
    // The groups of a filter must all hold, and a comma within a string separates alternatives:
    // CIRCLE,LINE on layer 0 finds all three entities. Colour 1 finds just the circle, as the
    // lines have no colour of their own.
    const Case cases[] = {
        {L"(ssget \"_X\" '((0 . \"LINE\")))", 2},
        {L"(ssget \"_X\" '((0 . \"CIRCLE\")))", 1},
        {L"(ssget \"_X\" '((0 . \"CIRCLE,LINE\") (8 . \"0\")))", 3},
        {L"(ssget \"_X\" (list (cons 62 1)))", 1},
        {L"(ssget \"_X\" '((8 . \"ANDERS\")))", -1},
        {L"(ssget \"_W\" '(0 0) '(5 5) '((0 . \"CIRCLE\")))", 1},
        {L"(ssget \"_W\" '(0 0) '(5 5) '((0 . \"TEXT\")))", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Length(c.expr), c.length) << ed::toUtf8(c.expr);
    // A member that is no group of a code and a value of its kind is refused.
    ed::LispValue v;
    // In turn: a type given as a number, a list where a dotted pair is needed, and a code that is
    // a string.
    for (const wchar_t* bad :
         {L"(ssget \"_X\" '((0 . 5)))", L"(ssget \"_X\" '((0 \"LINE\")))", L"(ssget \"_X\" '((\"a\" . 1)))"})
        EXPECT_FALSE(ed::lispEvalTopLevel(bad, v)) << ed::toUtf8(bad);
}

TEST_F(EdLispSelection, SssetfirstMakesThePickFirstSet) {
    ed::LispValue v;
    ASSERT_TRUE(ed::lispEvalTopLevel(L"(sssetfirst nil (ssget \"_W\" '(0 0) '(5 5)))", v));
    ASSERT_EQ(ed::pickfirst().size(), 1u);
    EXPECT_EQ(ed::pickfirst()[0], m_inside);
    ASSERT_EQ(v.type, ed::LispValue::Type::List);
    // The call returns a list of its two arguments, and the first was nil.
    EXPECT_TRUE(v.items()[0].isNil());

    // With the second argument left out the pick-first set is cleared, whereas a value that is no
    // selection set is an error.
    ASSERT_TRUE(ed::lispEvalTopLevel(L"(sssetfirst nil)", v));
    EXPECT_TRUE(ed::pickfirst().empty());

    EXPECT_FALSE(ed::lispEvalTopLevel(L"(sssetfirst nil 5)", v));
    EXPECT_NE(transcript().find(L"; error: bad argument type"), std::wstring::npos);
}

} // namespace
