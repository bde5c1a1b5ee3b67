// The sheet-size dialogs driven by the user's actions, alone and through the
// utilities service (codes 0 and 1).
#include "cvacaddb/AcadDb.h"
#include "CDinDialog.h"
#include "CFormatDialog.h"
#include "engine/core/CommandDispatcher.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "engine/core/DirectAction.h"
#include "EngineFixture.h"

namespace {

class SheetDialogs : public EngineTest {
protected:
    void Actions(std::initializer_list<const wchar_t*> lines) {
        for (const wchar_t* line : lines)
            m_input.push(line);
    }
    int DinFormat() { return TheCorvaneVars(AcDb::kForRead)->GetDINFormat(true); }
    void Limits(AcGePoint2d& lo, AcGePoint2d& hi) { TheAcadDb()->GetLimits(lo, hi); }
};

TEST_F(SheetDialogs, DinDialogShowsAndReturnsTheSheet) {
    const struct {
        int shown;
        std::initializer_list<const wchar_t*> actions;
        INT_PTR result;
        int format;
    } cases[] = {
        {7, {L"ok"}, IDOK, 3},                      // the free sheet opens as A3
        {0, {L"ok"}, IDOK, 0},                      // the sheet shown is kept
        {2, {L"press 216", L"ok"}, IDOK, 5},        // A5 chosen
        {2, {L"press \"DIN A6\"", L"ok"}, IDOK, 6}, // by its label
        {4, {L"press 211", L"cancel"}, IDCANCEL, 4} // cancel leaves it alone
    };
    for (const auto& c : cases) {
        Actions(c.actions);
        CDinDialog dlg;
        EXPECT_EQ(dlg.format, 3);
        dlg.format = c.shown;
        EXPECT_EQ(dlg.DoModal(), c.result) << c.shown;
        EXPECT_EQ(dlg.format, c.format) << c.shown;
    }
}

TEST_F(SheetDialogs, FormatDialogExchangesWidthAndHeight) {
    {
        // The values come back from the edits as they were shown.
        Actions({L"ok"});
        CFormatDialog dlg;
        EXPECT_EQ(dlg.width, 0.0);
        dlg.width = 420;
        dlg.height = 297.5;
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.width, 420.0);
        EXPECT_EQ(dlg.height, 297.5);
    }
    {
        // A letter keeps the dialog open with the number message; cancel then
        // leaves the members alone.
        Actions({L"set 212 abc", L"ok", L"OK", L"cancel"});
        CFormatDialog dlg;
        dlg.width = 100;
        dlg.height = 50;
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(dlg.width, 100.0);
        EXPECT_EQ(Count(L"Bitte eine Zahl eingeben."), 1) << Transcript();
    }
}

TEST_F(SheetDialogs, UtilitiesServiceStoresTheChosenSheet) {
    // Code 0: DIN A4 chosen; format and limits follow.
    Actions({L"press 215", L"ok"});
    EXPECT_EQ(Dispatcher()->GetService(5)->Execute(0, L"arg"), 0);
    EXPECT_EQ(DinFormat(), 4);
    AcGePoint2d lo, hi;
    Limits(lo, hi);
    EXPECT_EQ(hi, AcGePoint2d(297, 210));

    // Code 1: a free sheet of 500 x 300 from the origin, format 7.
    TheAcadDb()->SetLimits(AcGePoint2d(10, 10), AcGePoint2d(297, 210));
    Actions({L"set 212 500", L"set 213 300", L"ok"});
    EXPECT_EQ(Dispatcher()->GetService(5)->Execute(1, L"arg"), 0);
    Limits(lo, hi);
    EXPECT_EQ(lo, AcGePoint2d(0, 0));
    EXPECT_EQ(hi, AcGePoint2d(500, 300));
    EXPECT_EQ(DinFormat(), 7);

    // A width of 0 changes nothing; nor does cancel.
    Actions({L"set 212 0", L"ok"});
    EXPECT_EQ(Dispatcher()->GetService(5)->Execute(1, L"arg"), 0);
    Actions({L"set 212 50", L"cancel"});
    EXPECT_EQ(Dispatcher()->GetService(5)->Execute(1, L"arg"), 0);
    Limits(lo, hi);
    EXPECT_EQ(hi, AcGePoint2d(500, 300));
    EXPECT_EQ(DinFormat(), 7);
}

} // namespace
