// The inner interpreter's fast loop. It is compiled on its own: the
// compiler flags that keep each word's dispatch jump apart would slow the
// text interpreter.
#include <bit>
#include <cstdint>
#include <cstring>

#include "BuiltinTable.h"
#include "FastWords.h"
#include "Machine.h"

namespace f83 {

using namespace fast;

// The hot loop: registers in locals, no call for the common words, and the
// tests moved to where they can fail. The budget is tested where control
// moves (calls, returns, branches, routines), which is exact because
// kFastReserve steps always remain. The instruction pointer is tested where
// it jumps; a fetch that runs over the heap's end reads the guard, which is
// no entry. A word whose case finds an error goes to its routine, which
// reports it as before; a word the loop cannot decode goes back to the
// checked step.
void Machine::RunFast() {
    // Cells of the block are at their own addresses (the block base is the
    // allocation's address), so a load needs no base register.
    const Cell blockBase = m_blockBase;
    const Cell heapBase = blockBase + static_cast<Cell>(kTempBytes);
    // The built-in entries lie at a fixed address (no register for it).
    const Cell builtinBase = static_cast<Cell>(reinterpret_cast<std::uintptr_t>(g_builtinImage));
    // The stacks are reached through the machine itself: one register fewer
    // for each.
    auto& ds = m_ds;
    auto& rs = m_rs;
    // The high-water marks stay in the machine: a register each costs more.
    std::intptr_t sp = m_sp, rsp = m_rsp;
    // The walkback's depth changes at every call and return: a register.
    int wsp = m_wsp;
    Cell ip = m_ip;
    std::uint64_t steps = m_stepsLeft;

    auto load = [](Cell p) {
        Cell v;
        std::memcpy(&v, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(p)), sizeof v);
        return v;
    };
    auto store = [](Cell p, Cell v) {
        std::memcpy(reinterpret_cast<void*>(static_cast<std::uintptr_t>(p)), &v, sizeof v);
    };
    auto bytePtr = [](Cell p) { return reinterpret_cast<unsigned char*>(static_cast<std::uintptr_t>(p)); };
    auto inBlock = [blockBase](Cell p, UCell n) {
        return static_cast<UCell>(p) - static_cast<UCell>(blockBase) <= kBlockBytes - n;
    };
    // The instruction pointer may be fetched from (the guard catches a run
    // over the end); an operand cell lies wholly in the heap.
    auto fetchable = [heapBase](Cell p) {
        return static_cast<UCell>(p) - static_cast<UCell>(heapBase) <= kHeapBytes;
    };
    auto operand = [heapBase](Cell p) {
        return static_cast<UCell>(p) - static_cast<UCell>(heapBase) <= kHeapBytes - 8;
    };
    // The operand at the instruction pointer: the word before it was fetched
    // from the heap, so only the end needs a test.
    const UCell lastOperand = static_cast<UCell>(heapBase) + kHeapBytes - 8;
    auto inlineOperand = [lastOperand](Cell p) { return static_cast<UCell>(p) <= lastOperand; };
    auto save = [&] {
        m_sp = static_cast<int>(sp);
        m_rsp = static_cast<int>(rsp);
        m_wsp = wsp;
        m_ip = ip;
        m_stepsLeft = steps;
    };
    // Room for n more cells, tested against the high-water mark: below it
    // there is room and the mark stays; at it, the stack's size decides and
    // the mark rises. One test for both on the common path. Called last, when
    // the word will push: the mark counts what was pushed (a combined run's
    // skipped pushes included).
    auto room = [&](std::intptr_t n) {
        if (sp + n > m_spMax) [[unlikely]] {
            if (sp + n > kStackCells) return false;
            m_spMax = sp + n;
        }
        return true;
    };
    auto rroom = [&](std::intptr_t n) {
        if (rsp + n > m_rspMax) [[unlikely]] {
            if (rsp + n > kReturnCells) return false;
            m_rspMax = rsp + n;
        }
        return true;
    };
    auto push = [&](Cell v) { ds[sp++] = v; };
    auto rpush = [&](Cell v) { rs[rsp++] = v; };
    // The code of the built-in at p, or a number no row has; p may be
    // fetched from.
    auto peek = [builtinBase, load](Cell p) {
        return static_cast<Cell>(
            std::rotr(static_cast<UCell>(load(p)) - static_cast<UCell>(builtinBase), kBuiltinEntryShift));
    };

#define F83_NEXT                                                                                             \
    do {                                                                                                     \
        w = load(ip);                                                                                        \
        ip += 8;                                                                                             \
        /* Rotated, an offset off the entry boundary is too large to be a row. */                            \
        Cell decoded = static_cast<Cell>(                                                                    \
            std::rotr(static_cast<UCell>(w) - static_cast<UCell>(builtinBase), kBuiltinEntryShift));         \
        if (static_cast<UCell>(decoded) >= kBuiltinRows) {                                                   \
            if (static_cast<UCell>(w) - static_cast<UCell>(heapBase) > kHeapBytes - kBodyOffset)             \
                goto refetch;                                                                                \
            decoded = load(w + kCodeField);                                                                  \
            --steps;                                                                                         \
            if (static_cast<UCell>(decoded) >= kCodeCount) goto slow;                                        \
            goto* heapLabels[decoded];                                                                       \
        }                                                                                                    \
        --steps;                                                                                             \
        goto* labels[decoded];                                                                               \
    } while (0)
#define F83_JUMPED                                                                                           \
    if (!fetchable(ip) || steps < kFastReserve) [[unlikely]]                                                 \
        goto leave;                                                                                          \
    F83_NEXT
#define F83_BINARY(expr)                                                                                     \
    if (sp < 2) goto slow;                                                                                   \
    {                                                                                                        \
        const Cell a = ds[sp - 2], b = ds[sp - 1];                                                           \
        ds[sp - 2] = (expr);                                                                                 \
        --sp;                                                                                                \
    }                                                                                                        \
    F83_NEXT
#define F83_UNARY(expr)                                                                                      \
    if (sp < 1) goto slow;                                                                                   \
    {                                                                                                        \
        const Cell a = ds[sp - 1];                                                                           \
        ds[sp - 1] = (expr);                                                                                 \
    }                                                                                                        \
    F83_NEXT
// Dispatches the word at the instruction pointer straight to its case when
// it is the expected built-in.
#define F83_NEXT_IF(expected, label)                                                                         \
    if (peek(ip) == (expected)) {                                                                            \
        w = load(ip);                                                                                        \
        F83_TAKE;                                                                                            \
        goto label;                                                                                          \
    }
// Takes the word at the instruction pointer into a combined run: a step of
// its own, as if it had been dispatched.
#define F83_TAKE                                                                                             \
    do {                                                                                                     \
        ip += 8;                                                                                             \
        --steps;                                                                                             \
    } while (0)
// A literal and the operator after it: the literal (at the instruction
// pointer) is the right operand.
#define F83_LIT_BINARY(expr)                                                                                 \
    if (!room(1)) goto slow;                                                                                 \
    {                                                                                                        \
        const Cell a = ds[sp - 1], b = load(ip);                                                             \
        ds[sp - 1] = (expr);                                                                                 \
        ip += 8;                                                                                             \
        F83_TAKE;                                                                                            \
    }                                                                                                        \
    F83_NEXT
#define F83_FBINARY(expr)                                                                                    \
    if (sp < 2) goto slow;                                                                                   \
    {                                                                                                        \
        const double x = Real(ds[sp - 2]), y = Real(ds[sp - 1]);                                             \
        ds[sp - 2] = (expr);                                                                                 \
        --sp;                                                                                                \
    }                                                                                                        \
    F83_NEXT

#define F83_LABEL(name, code) &&L_##name,
    static const void* const kLabels[] = {&&slow, F83_FAST_WORDS(F83_LABEL)};
#undef F83_LABEL
    // The label of each code, made once: for a built-in entry, and for a
    // heap entry by its code cell. A heap entry's body lies in the heap, so
    // a call through it needs no test of the new instruction pointer; the
    // built-in (NEST) itself has no body and goes to its routine.
    static const std::array<const void*, kCodeCount> heapLabels = [] {
        std::array<const void*, kCodeCount> t{};
        for (std::size_t i = 0; i < kSlot.size(); ++i)
            t[i] = kLabels[kSlot[i]];
        return t;
    }();
    static const std::array<const void*, kCodeCount> labels = [] {
        std::array<const void*, kCodeCount> t{};
        for (std::size_t i = 0; i < kSlot.size(); ++i)
            t[i] = kLabels[static_cast<Cell>(i) == kNest ? 0 : kSlot[i]];
        return t;
    }();
    // Straight runs of common words are combined where the fast loop meets
    // them: the cells stay as compiled, each word still takes its step, and
    // a run whose later word would fail is not combined, so that the word
    // fails through its own case as before. An integer literal followed by
    // one of these operators is one operation.
#define F83_LIT_LABEL(name) &&LL_##name,
    static const void* const kLitLabels[] = {&&lit_plain, F83_LIT_OPS(F83_LIT_LABEL)};
#undef F83_LIT_LABEL
    static const std::array<const void*, kBuiltinRows> litLabels = [] {
        std::array<const void*, kBuiltinRows> t{};
        for (std::size_t i = 0; i < t.size(); ++i)
            t[i] = kLitLabels[kLitSlot[i]];
        return t;
    }();
    Cell w = 0;

    if (!fetchable(ip)) return;
    F83_NEXT;

L_Nest:
    if (!rroom(1)) goto slow;
    rpush(ip);
    if (wsp < kWalkbackEntries) m_ws[wsp++] = w;
    ip = w + kBodyOffset;
    if (steps < kFastReserve) [[unlikely]]
        goto leave;
    F83_NEXT;
L_Exit:
    if (rsp == 0) goto slow;
    if (wsp > 0) --wsp;
    ip = rs[--rsp];
    if (!fetchable(ip) || steps < kFastReserve) [[unlikely]]
        goto leave;
    // A word called last in a loop returns to the loop's end: straight there.
    F83_NEXT_IF(kXLoop, L_XLoop);
    F83_NEXT;
L_Lit:
    if (!inlineOperand(ip)) goto slow;
    {
        // The operand lies in the heap, so the cell after it may be fetched.
        const Cell next = peek(ip + 8);
        if (static_cast<UCell>(next) < kBuiltinRows && sp >= 1) goto* litLabels[next];
        // A literal added to a variable: n VAR +!.
        const Cell var = load(ip + 8);
        if (static_cast<UCell>(var) - static_cast<UCell>(heapBase) <= kHeapBytes - kBodyOffset &&
            load(var + kCodeField) == kCreated && inBlock(var + kBodyOffset, 8) &&
            peek(ip + 16) == kPlusStore && room(2)) {
            store(var + kBodyOffset, Add(load(var + kBodyOffset), load(ip)));
            ip += 8;
            F83_TAKE;
            F83_TAKE;
            F83_NEXT;
        }
    }
    goto lit_plain;
L_FLit:
    if (!inlineOperand(ip)) goto slow;
lit_plain:
    if (!room(1)) goto slow;
    push(load(ip));
    ip += 8;
    F83_NEXT;
LL_Plus:
    F83_LIT_BINARY(Add(a, b));
LL_Minus:
    F83_LIT_BINARY(Sub(a, b));
LL_Times:
    F83_LIT_BINARY(static_cast<Cell>(static_cast<UCell>(a) * static_cast<UCell>(b)));
LL_Divide:
    if (load(ip) == 0) goto lit_plain;
    F83_LIT_BINARY(Quotient(a, b));
LL_Mod:
    if (load(ip) == 0) goto lit_plain;
    F83_LIT_BINARY(Remainder(a, b));
LL_And:
    F83_LIT_BINARY(a & b);
LL_Or:
    F83_LIT_BINARY(a | b);
LL_Xor:
    F83_LIT_BINARY(a ^ b);
LL_Equal:
    F83_LIT_BINARY(Flag(a == b));
LL_NotEqual:
    F83_LIT_BINARY(Flag(a != b));
LL_Less:
    F83_LIT_BINARY(Flag(a < b));
LL_Greater:
    F83_LIT_BINARY(Flag(a > b));
L_Branch:
    if (!inlineOperand(ip)) goto slow;
    ip = Target(ip, load(ip));
    F83_JUMPED;
L_QBranch:
    if (sp < 1 || !inlineOperand(ip)) goto slow;
    if (ds[--sp] != 0) {
        ip += 8;
        F83_NEXT;
    }
    ip = Target(ip, load(ip));
    F83_JUMPED;
L_XDo:
    if (sp < 2 || !inlineOperand(ip) || !rroom(3)) goto slow;
    rpush(Target(ip, load(ip)));
    rpush(ds[sp - 2]);
    rpush(ds[sp - 1]);
    sp -= 2;
    ip += 8;
    F83_NEXT;
L_XQDo:
    if (sp < 2 || !inlineOperand(ip)) goto slow;
    if (ds[sp - 1] == ds[sp - 2]) {
        sp -= 2;
        ip = Target(ip, load(ip));
        F83_JUMPED;
    }
    if (!rroom(3)) goto slow;
    rpush(Target(ip, load(ip)));
    rpush(ds[sp - 2]);
    rpush(ds[sp - 1]);
    sp -= 2;
    ip += 8;
    F83_NEXT;
L_XLoop : {
    if (rsp < 3 || !inlineOperand(ip)) goto slow;
    const Cell index = Add(rs[rsp - 1], 1);
    if (index == rs[rsp - 2]) {
        rsp -= 3;
        ip += 8;
        F83_NEXT;
    }
    rs[rsp - 1] = index;
    ip = Target(ip, load(ip));
    F83_JUMPED;
}
L_XPlusLoop : {
    if (sp < 1 || rsp < 3 || !inlineOperand(ip)) goto slow;
    const Cell a = ds[--sp];
    const Cell index = rs[rsp - 1], limit = rs[rsp - 2];
    const Cell next = Add(index, a);
    if (index < limit && next >= limit) {
        rsp -= 3;
        ip += 8;
        F83_NEXT;
    }
    rs[rsp - 1] = next;
    ip = Target(ip, load(ip));
    F83_JUMPED;
}
L_Leave:
    if (rsp < 3) goto slow;
    ip = rs[rsp - 3];
    rsp -= 3;
    F83_JUMPED;
L_I:
    if (rsp < 3) goto slow;
    // I J + (the sum of both indices).
    if (rsp >= 6 && peek(ip) == kJ && peek(ip + 8) == kPlus && room(2)) {
        push(Add(rs[rsp - 1], rs[rsp - 4]));
        F83_TAKE;
        F83_TAKE;
        F83_NEXT;
    }
    // I + (an address in a loop over a buffer), and C@ or C! after it.
    if (sp >= 1 && peek(ip) == kPlus && room(1)) {
        ds[sp - 1] = Add(ds[sp - 1], rs[rsp - 1]);
        F83_TAKE;
        goto byte_access;
    }
    if (!room(1)) goto slow;
    push(rs[rsp - 1]);
    F83_NEXT;
byte_access : {
    // An address just made from the loop index: the C@ or C! after it.
    const Cell next = peek(ip);
    if (next == kCFetch && inBlock(ds[sp - 1], 1)) {
        ds[sp - 1] = *bytePtr(ds[sp - 1]);
        F83_TAKE;
    } else if (next == kCStore && sp >= 2 && inBlock(ds[sp - 1], 1)) {
        *bytePtr(ds[sp - 1]) = static_cast<unsigned char>(ds[sp - 2]);
        sp -= 2;
        F83_TAKE;
    } else if (next == kXLoop) {
        // I + LOOP: straight to the loop's end.
        w = load(ip);
        F83_TAKE;
        goto L_XLoop;
    }
    F83_NEXT;
}
L_J:
    if (rsp < 6) goto slow;
    if (sp >= 1 && peek(ip) == kPlus && room(1)) {
        ds[sp - 1] = Add(ds[sp - 1], rs[rsp - 4]);
        F83_TAKE;
        F83_NEXT;
    }
    if (!room(1)) goto slow;
    push(rs[rsp - 4]);
    F83_NEXT;
L_Execute : {
    // Colon words here; every other word through the routine.
    if (sp < 1) goto slow;
    const Cell x = ds[sp - 1];
    if (static_cast<UCell>(x) - static_cast<UCell>(heapBase) > kHeapBytes - kBodyOffset ||
        load(x + kCodeField) != kNest)
        goto slow;
    // An entry's name cell names its word: the common case of IsEntry, here
    // without a call.
    if (const Cell hint = load(x + kNameField);
        !(static_cast<UCell>(hint) < m_words.size() && m_words[static_cast<std::size_t>(hint)].entry == x) &&
        !IsEntry(x))
        goto slow;
    if (!rroom(1)) goto slow;
    --sp;
    m_current = x;
    rpush(ip);
    if (wsp < kWalkbackEntries) m_ws[wsp++] = x;
    ip = x + kBodyOffset;
    F83_JUMPED;
}
L_ToR:
    if (sp < 1 || !rroom(1)) goto slow;
    rpush(ds[--sp]);
    F83_NEXT;
L_RFrom:
    if (rsp < 1 || !room(1)) goto slow;
    push(rs[--rsp]);
    F83_NEXT;
L_RFetch:
    if (rsp < 1 || !room(1)) goto slow;
    push(rs[rsp - 1]);
    F83_NEXT;
L_Dup:
    if (sp < 1) goto slow;
    // DUP I + (an address in a loop over a buffer kept below).
    if (rsp >= 3 && peek(ip) == kI && peek(ip + 8) == kPlus && room(2)) {
        push(Add(ds[sp - 1], rs[rsp - 1]));
        F83_TAKE;
        F83_TAKE;
        goto byte_access;
    }
    if (!room(1)) goto slow;
    push(ds[sp - 1]);
    F83_NEXT;
L_Drop:
    if (sp < 1) goto slow;
    --sp;
    F83_NEXT;
L_Swap:
    if (sp < 2) goto slow;
    std::swap(ds[sp - 1], ds[sp - 2]);
    F83_NEXT;
L_Over:
    if (sp < 2 || !room(1)) goto slow;
    push(ds[sp - 2]);
    F83_NEXT;
L_Rot : {
    if (sp < 3) goto slow;
    const Cell a = ds[sp - 3];
    ds[sp - 3] = ds[sp - 2];
    ds[sp - 2] = ds[sp - 1];
    ds[sp - 1] = a;
    F83_NEXT;
}
L_MinusRot : {
    if (sp < 3) goto slow;
    const Cell c = ds[sp - 1];
    ds[sp - 1] = ds[sp - 2];
    ds[sp - 2] = ds[sp - 3];
    ds[sp - 3] = c;
    F83_NEXT;
}
L_QDup:
    if (sp < 1) goto slow;
    if (ds[sp - 1] != 0) {
        if (!room(1)) goto slow;
        push(ds[sp - 1]);
    }
    F83_NEXT;
L_TwoDup:
    if (sp < 2 || !room(2)) goto slow;
    push(ds[sp - 2]);
    push(ds[sp - 2]);
    F83_NEXT;
L_TwoDrop:
    if (sp < 2) goto slow;
    sp -= 2;
    F83_NEXT;
L_Plus:
    // + 1+ (a sum and one more).
    if (sp >= 2 && peek(ip) == kOnePlus) {
        ds[sp - 2] = Add(Add(ds[sp - 2], ds[sp - 1]), 1);
        --sp;
        F83_TAKE;
        F83_NEXT;
    }
    F83_BINARY(Add(a, b));
L_Minus:
    F83_BINARY(Sub(a, b));
L_Times:
    F83_BINARY(static_cast<Cell>(static_cast<UCell>(a) * static_cast<UCell>(b)));
L_Divide:
    if (sp < 2 || ds[sp - 1] == 0) goto slow;
    F83_BINARY(Quotient(a, b));
L_Mod:
    if (sp < 2 || ds[sp - 1] == 0) goto slow;
    F83_BINARY(Remainder(a, b));
L_DivMod : {
    if (sp < 2 || ds[sp - 1] == 0) goto slow;
    const Cell a = ds[sp - 2], b = ds[sp - 1];
    ds[sp - 2] = Remainder(a, b);
    ds[sp - 1] = Quotient(a, b);
    F83_NEXT;
}
L_Min:
    F83_BINARY(a < b ? a : b);
L_Max:
    F83_BINARY(a > b ? a : b);
L_Negate:
    F83_UNARY(Sub(0, a));
L_Abs:
    F83_UNARY(a < 0 ? Sub(0, a) : a);
L_Equal:
    F83_BINARY(Flag(a == b));
L_NotEqual:
    F83_BINARY(Flag(a != b));
L_Greater:
    F83_BINARY(Flag(a > b));
L_Less:
    F83_BINARY(Flag(a < b));
L_GreaterEqual:
    F83_BINARY(Flag(a >= b));
L_LessEqual:
    F83_BINARY(Flag(a <= b));
L_And:
    F83_BINARY(a & b);
L_Or:
    F83_BINARY(a | b);
L_Xor:
    F83_BINARY(a ^ b);
L_Not:
    F83_UNARY(~a);
L_OnePlus:
    F83_UNARY(Add(a, 1));
L_TwoPlus:
    F83_UNARY(Add(a, 2));
L_OneMinus:
    F83_UNARY(Sub(a, 1));
L_TwoMinus:
    F83_UNARY(Sub(a, 2));
L_TwoTimes:
    F83_UNARY(Add(a, a));
L_TwoDivide:
    F83_UNARY(a / 2);
L_ZeroEqual:
    F83_UNARY(Flag(a == 0));
L_ZeroNotEqual:
    F83_UNARY(Flag(a != 0));
L_ZeroGreater:
    F83_UNARY(Flag(a > 0));
L_ZeroLess:
    F83_UNARY(Flag(a < 0));
L_Fetch:
    if (sp < 1 || !inBlock(ds[sp - 1], 8)) goto slow;
    ds[sp - 1] = load(ds[sp - 1]);
    F83_NEXT;
L_Store:
    if (sp < 2 || !inBlock(ds[sp - 1], 8)) goto slow;
    store(ds[sp - 1], ds[sp - 2]);
    sp -= 2;
    F83_NEXT;
L_PlusStore:
    if (sp < 2 || !inBlock(ds[sp - 1], 8)) goto slow;
    store(ds[sp - 1], Add(load(ds[sp - 1]), ds[sp - 2]));
    sp -= 2;
    F83_NEXT;
L_CFetch:
    if (sp < 1 || !inBlock(ds[sp - 1], 1)) goto slow;
    ds[sp - 1] = *bytePtr(ds[sp - 1]);
    F83_NEXT;
L_CStore:
    if (sp < 2 || !inBlock(ds[sp - 1], 1)) goto slow;
    *bytePtr(ds[sp - 1]) = static_cast<unsigned char>(ds[sp - 2]);
    sp -= 2;
    F83_NEXT;
L_FPlus:
    F83_FBINARY(CellOf(x + y));
L_FMinus:
    F83_FBINARY(CellOf(x - y));
L_FTimes:
    F83_FBINARY(CellOf(x * y));
L_FDivide:
    if (sp < 2 || Real(ds[sp - 1]) == 0.0) goto slow;
    F83_FBINARY(CellOf(x / y));
L_FEqual:
    F83_FBINARY(Flag(x == y));
L_FNotEqual:
    F83_FBINARY(Flag(!(x == y)));
L_FGreater:
    F83_FBINARY(Flag(x > y));
L_FLess:
    F83_FBINARY(Flag(x < y));
L_FGreaterEqual:
    F83_FBINARY(Flag(x >= y));
L_FLessEqual:
    F83_FBINARY(Flag(x <= y));
L_Created : {
    // A variable and the @, ! or +! after it.
    const Cell body = w + kBodyOffset;
    if (inBlock(body, 8)) {
        const Cell next = peek(ip);
        if (next == kFetch && room(1)) {
            push(load(body));
            F83_TAKE;
            F83_NEXT;
        }
        if (next == kStore && sp >= 1 && room(1)) {
            store(body, ds[--sp]);
            F83_TAKE;
            F83_NEXT_IF(kXLoop, L_XLoop);
            F83_NEXT;
        }
        if (next == kPlusStore && sp >= 1 && room(1)) {
            store(body, Add(load(body), ds[--sp]));
            F83_TAKE;
            F83_NEXT;
        }
    }
    // A buffer indexed by the loop: BUF I +.
    if (rsp >= 3 && peek(ip) == kI && peek(ip + 8) == kPlus && room(2)) {
        push(Add(body, rs[rsp - 1]));
        F83_TAKE;
        F83_TAKE;
        goto byte_access;
    }
    if (!room(1)) goto slow;
    push(body);
    F83_NEXT;
}
L_Constant:
    if (!operand(w + kBodyOffset)) goto slow;
    if (sp >= 1 && peek(ip) == kPlus && room(1)) {
        ds[sp - 1] = Add(ds[sp - 1], load(w + kBodyOffset));
        F83_TAKE;
        F83_NEXT;
    }
    if (!room(1)) goto slow;
    push(load(w + kBodyOffset));
    F83_NEXT;
L_TwoConstant:
    if (!operand(w + kBodyOffset + 8) || !room(2)) goto slow;
    push(load(w + kBodyOffset));
    push(load(w + kBodyOffset + 8));
    F83_NEXT;
L_Does:
    // Both stacks are tested before either mark rises.
    if (sp >= kStackCells || rsp >= kReturnCells || !operand(w - 8)) goto slow;
    room(1);
    rroom(1);
    push(w + kBodyOffset);
    rpush(ip);
    if (wsp < kWalkbackEntries) m_ws[wsp++] = w;
    ip = load(w - 8);
    F83_JUMPED;

slow : {
    // The word's routine: every other word, and the error cases. The word
    // is one the loop decoded (a built-in or a heap entry), so its code is
    // found again here rather than kept in a register.
    save();
    const Cell saved = m_current;
    const int status = m_status;
    m_current = w;
    Cell code = 0;
    if (CodeOfEntry(w, code)) {
        Dispatch(code, w);
        // As in the checked step: a word of the loop's own that ends well
        // leaves the current word as it was.
        if (IsInlined(code) && m_status == status && code != kExecute) m_current = saved;
    } else {
        Fail(F83::kBadPointer);
    }
}
    if (m_break && m_ip != 0) [[unlikely]] {
        Fail(F83::kBreakSignal);
        return;
    }
    sp = m_sp;
    rsp = m_rsp;
    wsp = m_wsp;
    ip = m_ip;
    steps = m_stepsLeft;
    if (m_trace || !fetchable(ip) || steps < kFastReserve) return;
    F83_NEXT;

refetch:
    // Undone: the checked step takes the word again.
    ip -= 8;
leave:
    save();
#undef F83_NEXT
#undef F83_JUMPED
#undef F83_BINARY
#undef F83_UNARY
#undef F83_FBINARY
#undef F83_TAKE
#undef F83_NEXT_IF
#undef F83_LIT_BINARY
}

} // namespace f83
