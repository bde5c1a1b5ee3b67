// Real numbers: an IEEE double in one cell.
#include <bit>
#include <cmath>

#include "FastWords.h"
#include "Words.h"

namespace f83 {

namespace {

// Reinterprets the bits and converts nothing: the real 1.0 is the cell 0x3FF0000000000000. Reals
// share the data stack with integers, so a cell carries no mark of which kind it holds.
double R(Cell c) {
    return std::bit_cast<double>(c);
}
Cell C(double x) {
    return std::bit_cast<Cell>(x);
}
using fast::Flag;

// The top of the stack is the right operand y; the cell below it is x and is overwritten by the
// result, so no room test is needed. op returns a finished Cell: arithmetic wraps its result in
// C(), comparisons hand back a Flag instead.
template <typename Op> void RealBinary(Machine& m, Op op) {
    if (!m.Need(2)) return;
    const double y = R(m.PopUnchecked());
    m.Top() = op(R(m.Top()), y);
}

// Here op returns a double and the wrapping in C() is done once, unlike in RealBinary.
template <typename Op> void RealUnary(Machine& m, Op op) {
    if (!m.Need(1)) return;
    m.Top() = C(op(R(m.Top())));
}

} // namespace

void Words::FLit(Machine& m, Cell) {
    // Room is tested first, so a full stack fails before the inline cell is read.
    if (!m.Room(1)) return;
    Cell v = 0;
    if (!m.ReadInline(v)) return;
    if (m.m_trace) m.OutReal(R(v));
    m.PushUnchecked(v);
}

void Words::FPlus(Machine& m, Cell) {
    RealBinary(m, [](double x, double y) { return C(x + y); });
}
void Words::FMinus(Machine& m, Cell) {
    RealBinary(m, [](double x, double y) { return C(x - y); });
}
void Words::FTimes(Machine& m, Cell) {
    RealBinary(m, [](double x, double y) { return C(x * y); });
}

void Words::FDivide(Machine& m, Cell) {
    if (!m.Need(2)) return;
    // The divisor is tested while both operands are still in place. Negative zero also equals 0.0
    // and is refused; a NaN divisor does not and goes on to the division.
    if (R(m.Top()) == 0.0) {
        m.Fail(F83::kDivideByZero);
        return;
    }
    RealBinary(m, [](double x, double y) { return C(x / y); });
}

void Words::FMin(Machine& m, Cell) {
    // If just one operand is NaN, fmin gives the other one; fmax below does the same.
    RealBinary(m, [](double x, double y) { return C(std::fmin(x, y)); });
}
void Words::FMax(Machine& m, Cell) {
    RealBinary(m, [](double x, double y) { return C(std::fmax(x, y)); });
}
void Words::FNegate(Machine& m, Cell) {
    RealUnary(m, [](double x) { return -x; });
}
void Words::FAbs(Machine& m, Cell) {
    RealUnary(m, [](double x) { return std::fabs(x); });
}
void Words::FEqual(Machine& m, Cell) {
    RealBinary(m, [](double x, double y) { return Flag(x == y); });
}
void Words::FNotEqual(Machine& m, Cell) {
    RealBinary(m, [](double x, double y) { return Flag(!(x == y)); });
}
void Words::FGreater(Machine& m, Cell) {
    RealBinary(m, [](double x, double y) { return Flag(x > y); });
}
void Words::FLess(Machine& m, Cell) {
    RealBinary(m, [](double x, double y) { return Flag(x < y); });
}
void Words::FGreaterEqual(Machine& m, Cell) {
    // Not the same as negating FLess: with a NaN operand both this test and x < y are false.
    RealBinary(m, [](double x, double y) { return Flag(x >= y); });
}
void Words::FLessEqual(Machine& m, Cell) {
    RealBinary(m, [](double x, double y) { return Flag(x <= y); });
}

void Words::FDot(Machine& m, Cell) {
    if (m.Need(1)) m.OutReal(R(m.PopUnchecked()));
}

void Words::Float(Machine& m, Cell) {
    // A double has 53 significant bits, so larger integers may be rounded: 9007199254740993
    // becomes 9007199254740992.
    if (m.Need(1)) m.Top() = C(static_cast<double>(m.Top()));
}

// Truncated toward zero; a value that no cell holds (or not a number) gives
// the smallest cell, as the processor's own conversion does.
void Words::Fix(Machine& m, Cell) {
    if (!m.Need(1)) return;
    const double x = std::trunc(R(m.Top()));
    constexpr double kLimit = 9223372036854775808.0; // 2^63
    // The range test must come before the cast, which C++ leaves undefined for values that do not
    // fit. The upper bound is strict because 2^63 is one more than the largest cell, while -2^63
    // is itself a cell. NaN fails both comparisons.
    m.Top() = (x >= -kLimit && x < kLimit) ? static_cast<Cell>(x) : std::numeric_limits<Cell>::min();
}

void Words::ACos(Machine& m, Cell) {
    RealUnary(m, [](double x) { return std::acos(x); });
}
void Words::ASin(Machine& m, Cell) {
    RealUnary(m, [](double x) { return std::asin(x); });
}
void Words::ATan(Machine& m, Cell) {
    RealUnary(m, [](double x) { return std::atan(x); });
}
void Words::ATan2(Machine& m, Cell) {
    // The lower cell is the ordinate and the top the abscissa, so 1.0 below 0.0 gives pi/2.
    RealBinary(m, [](double x, double y) { return C(std::atan2(x, y)); });
}
void Words::Cos(Machine& m, Cell) {
    RealUnary(m, [](double x) { return std::cos(x); });
}
void Words::Exp(Machine& m, Cell) {
    RealUnary(m, [](double x) { return std::exp(x); });
}
void Words::Log(Machine& m, Cell) {
    // Natural logarithm. Nothing is refused here: zero gives minus infinity and a negative number
    // NaN.
    RealUnary(m, [](double x) { return std::log(x); });
}
void Words::Pow(Machine& m, Cell) {
    // The lower cell is the base, the top the exponent: 2.0 below 3.0 gives 8.0.
    RealBinary(m, [](double x, double y) { return C(std::pow(x, y)); });
}
void Words::Sin(Machine& m, Cell) {
    RealUnary(m, [](double x) { return std::sin(x); });
}
void Words::Sqrt(Machine& m, Cell) {
    RealUnary(m, [](double x) { return std::sqrt(x); });
}
void Words::Tan(Machine& m, Cell) {
    RealUnary(m, [](double x) { return std::tan(x); });
}

} // namespace f83
