// Integer arithmetic, comparison, logic and stack words. Arithmetic wraps in
// 64 bits, as two's complement cells do.
#include <limits>

#include "FastWords.h"
#include "Words.h"

namespace f83 {

namespace {

using fast::Add;
using fast::Flag;
using fast::Sub;
// Multiplies as unsigned because signed overflow is undefined in C++. The largest cell times 2
// comes out as -2.
Cell Mul(Cell a, Cell b) {
    return static_cast<Cell>(static_cast<UCell>(a) * static_cast<UCell>(b));
}

// Quotient and remainder truncated toward zero; the one overflowing case
// (the smallest cell divided by -1) wraps instead of trapping.
bool DivideCells(Machine& m, Cell a, Cell b, Cell& quot, Cell& rem) {
    if (b == 0) {
        m.Fail(F83::kDivideByZero);
        return false;
    }
    // For the smallest cell both / and % by -1 are undefined and can trap, so this divisor never
    // reaches them. The remainder is 0 for every dividend here.
    if (b == -1) {
        quot = Sub(0, a);
        rem = 0;
    } else {
        // The remainder takes the sign of the dividend: -7 and 2 give quotient -3 and remainder
        // -1.
        quot = a / b;
        rem = a % b;
    }
    return true;
}

// The right operand is on top, so op receives the operands in the order they were pushed: 7 then 2
// gives op(7, 2). The result overwrites the lower cell, which is why no room test is needed.
template <typename Op> void Binary(Machine& m, Op op) {
    if (!m.Need(2)) return;
    const Cell b = m.PopUnchecked();
    m.Top() = op(m.Top(), b);
}

template <typename Op> void Unary(Machine& m, Op op) {
    if (!m.Need(1)) return;
    m.Top() = op(m.Top());
}

} // namespace

void Words::Plus(Machine& m, Cell) {
    Binary(m, Add);
}
void Words::Minus(Machine& m, Cell) {
    Binary(m, Sub);
}
void Words::Times(Machine& m, Cell) {
    Binary(m, Mul);
}

void Words::Divide(Machine& m, Cell) {
    if (!m.Need(2)) return;
    Cell q = 0, r = 0;
    // The operands are read in place and popped only after the division succeeds.
    if (!DivideCells(m, m.Top(1), m.Top(), q, r)) return;
    m.PopUnchecked();
    m.Top() = q;
}

void Words::Mod(Machine& m, Cell) {
    if (!m.Need(2)) return;
    Cell q = 0, r = 0;
    if (!DivideCells(m, m.Top(1), m.Top(), q, r)) return;
    m.PopUnchecked();
    m.Top() = r;
}

void Words::DivMod(Machine& m, Cell) {
    if (!m.Need(2)) return;
    Cell q = 0, r = 0;
    if (!DivideCells(m, m.Top(1), m.Top(), q, r)) return;
    // Both cells are overwritten, so the depth stays the same and nothing is popped.
    m.Top(1) = r;
    m.Top() = q;
}

void Words::Min(Machine& m, Cell) {
    Binary(m, [](Cell a, Cell b) { return a < b ? a : b; });
}
void Words::Max(Machine& m, Cell) {
    Binary(m, [](Cell a, Cell b) { return a > b ? a : b; });
}
void Words::Negate(Machine& m, Cell) {
    Unary(m, [](Cell a) { return Sub(0, a); });
}
void Words::Abs(Machine& m, Cell) {
    // The smallest cell has no positive counterpart and stays negative.
    Unary(m, [](Cell a) { return a < 0 ? Sub(0, a) : a; });
}
void Words::Equal(Machine& m, Cell) {
    Binary(m, [](Cell a, Cell b) { return Flag(a == b); });
}
void Words::NotEqual(Machine& m, Cell) {
    Binary(m, [](Cell a, Cell b) { return Flag(a != b); });
}
void Words::Greater(Machine& m, Cell) {
    Binary(m, [](Cell a, Cell b) { return Flag(a > b); });
}
void Words::Less(Machine& m, Cell) {
    Binary(m, [](Cell a, Cell b) { return Flag(a < b); });
}
void Words::GreaterEqual(Machine& m, Cell) {
    Binary(m, [](Cell a, Cell b) { return Flag(a >= b); });
}
void Words::LessEqual(Machine& m, Cell) {
    Binary(m, [](Cell a, Cell b) { return Flag(a <= b); });
}
void Words::And(Machine& m, Cell) {
    Binary(m, [](Cell a, Cell b) { return a & b; });
}
void Words::Or(Machine& m, Cell) {
    Binary(m, [](Cell a, Cell b) { return a | b; });
}
void Words::Xor(Machine& m, Cell) {
    Binary(m, [](Cell a, Cell b) { return a ^ b; });
}
void Words::Not(Machine& m, Cell) {
    Unary(m, [](Cell a) { return ~a; });
}

// The low 32 bits as an unsigned number, shifted logically; the count is
// taken modulo 32 and the result widened with zeros.
void Words::Shift(Machine& m, Cell) {
    Binary(m, [](Cell a, Cell b) {
        const auto v = static_cast<std::uint32_t>(a);
        // The modulo keeps the count within 0 to 31, since shifting a 32-bit value by 32 or more
        // is undefined. A count of 33 shifts left by 1 and a count of 32 changes nothing. With -4
        // the right shift is (4 % 32 + 32) % 32 = 4, so -1 becomes 268435455. The unsigned type of
        // v brings in zeros from the left.
        const std::uint32_t r = b >= 0 ? v << (static_cast<UCell>(b) % 32) : v >> (Sub(0, b) % 32 + 32) % 32;
        return static_cast<Cell>(r);
    });
}

void Words::Depth(Machine& m, Cell) {
    // The depth is read before the push, so the new cell is not counted.
    if (m.Room(1)) m.PushUnchecked(m.m_sp);
}

void Words::Clear(Machine& m, Cell) {
    m.m_sp = 0;
}

void Words::Dup(Machine& m, Cell) {
    if (m.Need(1) && m.Room(1)) m.PushUnchecked(m.Top());
}

void Words::Drop(Machine& m, Cell) {
    if (m.Need(1)) --m.m_sp;
}

void Words::Swap(Machine& m, Cell) {
    if (!m.Need(2)) return;
    std::swap(m.Top(), m.Top(1));
}

void Words::Over(Machine& m, Cell) {
    if (m.Need(2) && m.Room(1)) m.PushUnchecked(m.Top(1));
}

// The item a places below the count; a negative count or one beyond the
// stack is an underflow.
void Words::Pick(Machine& m, Cell) {
    if (!m.Need(1)) return;
    const Cell a = m.Top();
    // The count itself takes one cell, hence the 2: with three cells on the stack m_sp - 2 is 1,
    // and only 0 and 1 are accepted. Testing the full cell first also makes the cast to int below
    // harmless to its value.
    if (a < 0 || a > m.m_sp - 2) {
        m.Fail(F83::kStackUnderflow);
        return;
    }
    // The count still lies on top, so the index is one higher. For 10 20 1 this reads Top(2), and
    // the stack becomes 10 20 10.
    m.Top() = m.Top(static_cast<int>(a) + 1);
}

void Words::Rot(Machine& m, Cell) {
    if (!m.Need(3)) return;
    // Turns a b c into b c a.
    const Cell a = m.Top(2);
    m.Top(2) = m.Top(1);
    m.Top(1) = m.Top();
    m.Top() = a;
}

void Words::MinusRot(Machine& m, Cell) {
    if (!m.Need(3)) return;
    // The reverse of Rot: a b c becomes c a b.
    const Cell c = m.Top();
    m.Top() = m.Top(1);
    m.Top(1) = m.Top(2);
    m.Top(2) = c;
}

void Words::Roll(Machine& m, Cell) {
    if (!m.Need(1)) return;
    const Cell a = m.Top();
    if (a < 0 || a > m.m_sp - 2) {
        m.Fail(F83::kStackUnderflow);
        return;
    }
    // The count goes first, so n now indexes the remaining items directly. For 10 20 30 2 the item
    // is 10 and the result is 20 30 10.
    m.PopUnchecked();
    const int n = static_cast<int>(a);
    const Cell item = m.Top(n);
    // Runs from the deepest cell upward, so each cell is copied before it is overwritten.
    for (int i = n; i > 0; --i)
        m.Top(i) = m.Top(i - 1);
    m.Top() = item;
}

void Words::ToR(Machine& m, Cell) {
    if (!m.Need(1)) return;
    // The value leaves the data stack only once the return stack has accepted it.
    if (m.RPush(m.Top())) m.PopUnchecked();
}

void Words::RFrom(Machine& m, Cell) {
    if (m.m_rsp < 1) {
        m.Fail(F83::kReturnStackUnderflow);
        return;
    }
    // The return stack also holds return addresses and loop frames, so inside a loop this takes
    // the index unless ToR has pushed something since. The pointer moves only after the room test,
    // so a full data stack loses nothing.
    if (m.Room(1)) m.PushUnchecked(m.m_rs[--m.m_rsp]);
}

void Words::RFetch(Machine& m, Cell) {
    if (m.m_rsp < 1) {
        m.Fail(F83::kReturnStackUnderflow);
        return;
    }
    if (m.Room(1)) m.PushUnchecked(m.m_rs[m.m_rsp - 1]);
}

void Words::OnePlus(Machine& m, Cell) {
    Unary(m, [](Cell a) { return Add(a, 1); });
}
void Words::TwoPlus(Machine& m, Cell) {
    Unary(m, [](Cell a) { return Add(a, 2); });
}
void Words::OneMinus(Machine& m, Cell) {
    Unary(m, [](Cell a) { return Sub(a, 1); });
}
void Words::TwoMinus(Machine& m, Cell) {
    Unary(m, [](Cell a) { return Sub(a, 2); });
}
void Words::TwoTimes(Machine& m, Cell) {
    Unary(m, [](Cell a) { return Mul(a, 2); });
}
void Words::TwoDivide(Machine& m, Cell) {
    // -3 becomes -1, where an arithmetic right shift would give -2.
    Unary(m, [](Cell a) { return a / 2; });
}
void Words::ZeroEqual(Machine& m, Cell) {
    Unary(m, [](Cell a) { return Flag(a == 0); });
}
void Words::ZeroNotEqual(Machine& m, Cell) {
    Unary(m, [](Cell a) { return Flag(a != 0); });
}
void Words::ZeroGreater(Machine& m, Cell) {
    Unary(m, [](Cell a) { return Flag(a > 0); });
}
void Words::ZeroLess(Machine& m, Cell) {
    Unary(m, [](Cell a) { return Flag(a < 0); });
}

void Words::TwoDup(Machine& m, Cell) {
    if (!m.Need(2) || !m.Room(2)) return;
    // Both are read before the first push, because a push changes what Top(1) refers to.
    const Cell a = m.Top(1), b = m.Top();
    m.PushUnchecked(a);
    m.PushUnchecked(b);
}

void Words::TwoDrop(Machine& m, Cell) {
    if (m.Need(2)) m.m_sp -= 2;
}

void Words::TwoSwap(Machine& m, Cell) {
    if (!m.Need(4)) return;
    // The pairs trade places with their inner order kept: a b c d becomes c d a b.
    std::swap(m.Top(3), m.Top(1));
    std::swap(m.Top(2), m.Top());
}

void Words::TwoOver(Machine& m, Cell) {
    if (!m.Need(4) || !m.Room(2)) return;
    const Cell a = m.Top(3), b = m.Top(2);
    m.PushUnchecked(a);
    m.PushUnchecked(b);
}

void Words::TwoRot(Machine& m, Cell) {
    if (!m.Need(6)) return;
    const Cell a = m.Top(5), b = m.Top(4);
    // Shifts four cells down by a pair, deepest first, then puts the saved pair on top: a b c d e
    // f becomes c d e f a b.
    for (int i = 5; i >= 2; --i)
        m.Top(i) = m.Top(i - 2);
    m.Top(1) = a;
    m.Top() = b;
}

void Words::QDup(Machine& m, Cell) {
    if (!m.Need(1)) return;
    // A zero stays single and needs no room.
    if (m.Top() != 0 && m.Room(1)) m.PushUnchecked(m.Top());
}

} // namespace f83
