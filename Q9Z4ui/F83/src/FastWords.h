// The words the fast loop runs itself, their codes, and the cell
// arithmetic the loop and the checked step share.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <string_view>

#include "BuiltinTable.h"
#include "Machine.h"

namespace f83::fast {

constexpr Cell Row(std::string_view name) {
    return BuiltinRowOf(name);
}
constexpr Cell KindCode(Kind kind) {
    return kBuiltinRows + static_cast<Cell>(kind);
}

// The codes the fast loop runs itself (their routines serve the error cases).
// clang-format off
#define F83_FAST_WORDS(X)                                                                                    \
    X(Nest, Row("(NEST)")) X(Exit, Row("EXIT")) X(Lit, Row("(LIT)")) X(FLit, Row("(FLIT)"))                  \
    X(Branch, Row("BRANCH")) X(QBranch, Row("?BRANCH")) X(XDo, Row("(XDO)")) X(XQDo, Row("(X?DO)"))          \
    X(XLoop, Row("(XLOOP)")) X(XPlusLoop, Row("(+XLOOP)")) X(Leave, Row("LEAVE")) X(I, Row("I"))             \
    X(J, Row("J")) X(Execute, Row("EXECUTE")) X(ToR, Row(">R")) X(RFrom, Row("R>")) X(RFetch, Row("R@"))     \
    X(Dup, Row("DUP")) X(Drop, Row("DROP")) X(Swap, Row("SWAP")) X(Over, Row("OVER")) X(Rot, Row("ROT"))     \
    X(MinusRot, Row("-ROT")) X(QDup, Row("?DUP")) X(TwoDup, Row("2DUP")) X(TwoDrop, Row("2DROP"))            \
    X(Plus, Row("+")) X(Minus, Row("-")) X(Times, Row("*")) X(Divide, Row("/")) X(Mod, Row("MOD"))           \
    X(DivMod, Row("/MOD")) X(Min, Row("MIN")) X(Max, Row("MAX")) X(Negate, Row("NEGATE")) X(Abs, Row("ABS")) \
    X(Equal, Row("=")) X(NotEqual, Row("<>")) X(Greater, Row(">")) X(Less, Row("<"))                         \
    X(GreaterEqual, Row(">=")) X(LessEqual, Row("<=")) X(And, Row("AND")) X(Or, Row("OR"))                   \
    X(Xor, Row("XOR")) X(Not, Row("NOT")) X(OnePlus, Row("1+")) X(TwoPlus, Row("2+"))                        \
    X(OneMinus, Row("1-")) X(TwoMinus, Row("2-")) X(TwoTimes, Row("2*")) X(TwoDivide, Row("2/"))             \
    X(ZeroEqual, Row("0=")) X(ZeroNotEqual, Row("0<>")) X(ZeroGreater, Row("0>")) X(ZeroLess, Row("0<"))     \
    X(Fetch, Row("@")) X(Store, Row("!")) X(PlusStore, Row("+!")) X(CFetch, Row("C@")) X(CStore, Row("C!"))  \
    X(FPlus, Row("F+")) X(FMinus, Row("F-")) X(FTimes, Row("F*")) X(FDivide, Row("F/"))                      \
    X(FEqual, Row("F=")) X(FNotEqual, Row("F<>")) X(FGreater, Row("F>")) X(FLess, Row("F<"))                 \
    X(FGreaterEqual, Row("F>=")) X(FLessEqual, Row("F<=")) X(Created, KindCode(Kind::kCreated))              \
    X(Constant, KindCode(Kind::kConstant)) X(TwoConstant, KindCode(Kind::kTwoConstant))                      \
    X(Does, KindCode(Kind::kDoes))
// clang-format on

#define F83_CONSTANT(name, code) inline constexpr Cell k##name = code;
F83_FAST_WORDS(F83_CONSTANT)
#undef F83_CONSTANT

#define F83_CODE(name, code) k##name,
inline constexpr Cell kInlined[] = {F83_FAST_WORDS(F83_CODE)};
#undef F83_CODE

inline constexpr int kCodeCount = kBuiltinRows + static_cast<int>(Kind::kCount);

constexpr bool AllRowsKnown() {
    for (Cell c : kInlined)
        if (c < 0) return false;
    return true;
}
static_assert(AllRowsKnown(), "a word the fast loop runs is missing from the table");

// The fast loop's label of each code: 0 for the routine, else one past the
// code's place in kInlined.
constexpr std::array<std::uint8_t, kCodeCount> SlotTable() {
    std::array<std::uint8_t, kCodeCount> t{};
    for (std::size_t i = 0; i < std::size(kInlined); ++i)
        t[static_cast<std::size_t>(kInlined[i])] = static_cast<std::uint8_t>(i + 1);
    return t;
}
inline constexpr auto kSlot = SlotTable();
static_assert(std::size(kInlined) < 255);

// The integer operators an integer literal combines with (see RunFast).
#define F83_LIT_OPS(X)                                                                                       \
    X(Plus) X(Minus) X(Times) X(Divide) X(Mod) X(And) X(Or) X(Xor) X(Equal) X(NotEqual) X(Less) X(Greater)
#define F83_LIT_CODE(name) k##name,
inline constexpr Cell kLitOps[] = {F83_LIT_OPS(F83_LIT_CODE)};
#undef F83_LIT_CODE
constexpr std::array<std::uint8_t, kBuiltinRows> LitSlotTable() {
    std::array<std::uint8_t, kBuiltinRows> t{};
    for (std::size_t i = 0; i < std::size(kLitOps); ++i)
        t[static_cast<std::size_t>(kLitOps[i])] = static_cast<std::uint8_t>(i + 1);
    return t;
}
inline constexpr auto kLitSlot = LitSlotTable();

inline bool IsInlined(Cell code) {
    return static_cast<UCell>(code) < kSlot.size() && kSlot[static_cast<std::size_t>(code)] != 0;
}

// Steps the fast loop may take between two tests of the budget: a straight
// run of compiled code ends, at the latest, where it leaves the heap.
inline constexpr std::uint64_t kFastReserve = kHeapCells + 2;

inline Cell Add(Cell a, Cell b) {
    return static_cast<Cell>(static_cast<UCell>(a) + static_cast<UCell>(b));
}
inline Cell Sub(Cell a, Cell b) {
    return static_cast<Cell>(static_cast<UCell>(a) - static_cast<UCell>(b));
}
inline Cell Flag(bool f) {
    return f ? -1 : 0;
}
// Truncated division of cells, b not 0; the smallest cell by -1 wraps.
// Operands that fit in 31 bits take the much quicker 32-bit division.
inline Cell Quotient(Cell a, Cell b) {
    if ((static_cast<UCell>(a) | static_cast<UCell>(b)) >> 31 == 0)
        return static_cast<std::uint32_t>(a) / static_cast<std::uint32_t>(b);
    return b == -1 ? Sub(0, a) : a / b;
}
inline Cell Remainder(Cell a, Cell b) {
    if ((static_cast<UCell>(a) | static_cast<UCell>(b)) >> 31 == 0)
        return static_cast<std::uint32_t>(a) % static_cast<std::uint32_t>(b);
    return b == -1 ? 0 : a % b;
}
inline double Real(Cell c) {
    return std::bit_cast<double>(c);
}
inline Cell CellOf(double x) {
    return std::bit_cast<Cell>(x);
}

} // namespace f83::fast
