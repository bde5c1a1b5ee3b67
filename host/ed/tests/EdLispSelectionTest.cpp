// LISP ssget and sssetfirst: a script gathers entities and makes them the
// pick-first set.
#include "EdFixture.h"
#include "db/AcDbLine.h"
#include "ed/HostCommandKit.h"
#include "ed/EdText.h"
#include "ed/Lisp.h"
#include "ed/SelectionSets.h"

namespace {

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
    EXPECT_TRUE(ed::lispEvalTopLevel(L"(ssget \"_W\" '(0 0))", v));
    EXPECT_TRUE(v.isNil());
    EXPECT_FALSE(ed::lispEvalTopLevel(L"(ssget \"_X\" '(0 0) '(1 1) '(5 5 5 5))", v));
}

TEST_F(EdLispSelection, SssetfirstMakesThePickFirstSet) {
    ed::LispValue v;
    ASSERT_TRUE(ed::lispEvalTopLevel(L"(sssetfirst nil (ssget \"_W\" '(0 0) '(5 5)))", v));
    ASSERT_EQ(ed::pickfirst().size(), 1u);
    EXPECT_EQ(ed::pickfirst()[0], m_inside);
    ASSERT_EQ(v.type, ed::LispValue::Type::List);
    EXPECT_TRUE(v.items()[0].isNil());

    ASSERT_TRUE(ed::lispEvalTopLevel(L"(sssetfirst nil)", v));
    EXPECT_TRUE(ed::pickfirst().empty());

    EXPECT_FALSE(ed::lispEvalTopLevel(L"(sssetfirst nil 5)", v));
    EXPECT_NE(transcript().find(L"; error: bad argument type"), std::wstring::npos);
}

} // namespace
