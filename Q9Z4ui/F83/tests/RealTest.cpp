// Reals: one IEEE double per cell.
#include <cmath>
#include <numbers>

#include "ForthFixture.h"

namespace {

using Cells = std::vector<F83::Cell>;
using F83Real = ForthTest;

TEST_F(F83Real, ArithmeticAndPrinting) {
    EXPECT_EQ(Eval("2.0 3.0 F+ F. 1 FLOAT 2.0 F/ F. 1.0 3.0 F/ F. 1e20 F. -0.5 FABS F."), 0);
    // F. prints up to six significant digits and a blank, so 1/3 comes out as 0.333333.
    EXPECT_EQ(out, "5 0.5 0.333333 1e+20 0.5 ");
    EXPECT_EQ(Eval("2.5 FIX -2.5 FIX 1e300 FIX"), 0);
    // FIX drops the fraction toward zero; a real too large for a cell, even a positive one, gives
    // the smallest cell value.
    EXPECT_EQ(Stack(), (Cells{2, -2, std::numeric_limits<F83::Cell>::min()}));
    EXPECT_EQ(Eval("CLEAR 0.0 0.0 F/"), F83::kDivideByZero);
    EXPECT_TRUE(Stack().empty());
    // F. takes the top first: FMIN leaves 2 below the negated maximum, so -5 prints before 2.
    EXPECT_EQ(Eval("5.0 2.0 F- 3.0 F* F. 2.0 5.0 FMIN 2.0 5.0 FMAX FNEGATE F. F."), 0);
    EXPECT_EQ(out, "9 -5 2 ");
}

TEST_F(F83Real, Literals) {
    // 08 is no octal number, so it is read as the real 8.0.
    EXPECT_EQ(Eval("08 1.5 -2.25 1e3"), 0);
    EXPECT_EQ(Stack(), (Cells{Real(8.0), Real(1.5), Real(-2.25), Real(1000.0)}));
    // As the C runtime reads "%lf": hexadecimal reals, and values beyond the
    // range as infinity or a signed zero.
    EXPECT_EQ(Eval("CLEAR 0x1.8p1 -0x10p-4 1e400 -1e-400"), 0);
    // 0x1.8p1 is 1.5 * 2 = 3, and -0x10p-4 is -16 / 16 = -1.
    EXPECT_EQ(Stack(), (Cells{Real(3.0), Real(-1.0), Real(HUGE_VAL), Real(-0.0)}));
    EXPECT_EQ(Eval("CLEAR -"), F83::kStackUnderflow); // a lone minus sign is a word
    EXPECT_EQ(Eval("+5"), F83::kUndefinedWord);
    EXPECT_EQ(Eval(": H 1.5 2.0 F* ; H F."), 0);
    EXPECT_EQ(out, "3 ");
}

TEST_F(F83Real, Comparisons) {
    EXPECT_EQ(Eval("1.0 2.0 F< 1.0 2.0 F> 2.0 2.0 F>= 2.0 2.0 F<= 1.0 1.0 F= 1.0 2.0 F<>"), 0);
    EXPECT_EQ(Stack(), (Cells{-1, 0, -1, -1, -1, -1}));
    EXPECT_EQ(Eval("CLEAR -nan -nan F= -nan -nan F<> -nan 1.0 F<"), 0);
    // A NaN is unequal even to itself, so only F<> gives true, which is -1.
    EXPECT_EQ(Stack(), (Cells{0, -1, 0}));
}

TEST_F(F83Real, Functions) {
    EXPECT_EQ(Eval("1.0 1.0 ATAN2 2.0 10.0 POW 16.0 SQRT 0.0 COS 1.0 EXP LOG 0.0 SIN 1.0 ATAN 0.0 TAN 1.0 "
                   "ACOS 0.0 ASIN"),
              0);
    // EXP then LOG returns 1.0, so LOG is the natural logarithm; the cells must match exactly,
    // without tolerance.
    EXPECT_EQ(Stack(), (Cells{Real(std::numbers::pi / 4), Real(1024.0), Real(4.0), Real(1.0), Real(1.0),
                              Real(0.0), Real(std::atan(1.0)), Real(0.0), Real(0.0), Real(0.0)}));
}

} // namespace
