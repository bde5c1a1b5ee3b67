// The text interpreter, the inner interpreter and the host's entry points.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "BuiltinTable.h"
#include "HostText.h"
#include "LineReader.h"
#include "Machine.h"
#include "PrintfFormat.h"

namespace f83 {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

// The whole token as an integer in the manner of "%li": an optional minus,
// then decimal, "0x" hexadecimal or leading-0 octal digits. The value is
// the low 32 bits of the number, widened with its sign.
bool ParseInteger(std::string_view s, Cell& value) {
    std::size_t i = 0;
    const bool negative = !s.empty() && s[0] == '-';
    if (negative) ++i;
    if (i >= s.size()) return false;
    int base = 10;
    if (s[i] == '0' && i + 1 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
        if (i >= s.size()) return false;
    } else if (s[i] == '0') {
        base = 8;
    }
    UCell v = 0;
    for (; i < s.size(); ++i) {
        const int d = DigitValue(s[i]);
        if (d >= base) return false;
        v = v * static_cast<UCell>(base) + static_cast<UCell>(d);
    }
    if (negative) v = 0 - v;
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    return true;
}

// The whole token as a real in the manner of "%lf": decimal or hexadecimal,
// infinity and NaN included; a value beyond the range becomes infinity or 0.
bool ParseReal(std::string_view s, Cell& bits) {
    if (s.empty() || s.size() >= kTokenBytes) return false;
    char text[kTokenBytes];
    std::memcpy(text, s.data(), s.size());
    text[s.size()] = 0;
    char* end = nullptr;
    double x = 0;
    {
        CLocaleScope cLocale;
        x = std::strtod(text, &end);
    }
    if (end != text + s.size()) return false;
    std::memcpy(&bits, &x, sizeof bits);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Tokens

Token Machine::NextToken() {
    Token t;
    for (;;) {
        if (m_comment) {
            const std::size_t close = m_in.find(')', m_pos);
            if (close == std::string_view::npos) {
                m_pos = m_in.size();
                return t;
            }
            m_pos = close + 1;
            m_comment = false;
        }
        while (m_pos < m_in.size() && IsSpace(m_in[m_pos]))
            ++m_pos;
        if (m_pos >= m_in.size()) return t;
        std::size_t n = 0;
        if (m_in[m_pos] == '"') {
            ++m_pos;
            bool closed = false;
            while (m_pos < m_in.size()) {
                char c = m_in[m_pos++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\') {
                    if (m_pos >= m_in.size()) break;
                    c = m_in[m_pos++];
                    switch (c) {
                    case 'b':
                        c = '\b';
                        break;
                    case 'n':
                        c = '\n';
                        break;
                    case 'r':
                        c = '\r';
                        break;
                    case 't':
                        c = '\t';
                        break;
                    default:
                        break;
                    }
                }
                if (n < kTokenBytes - 1) m_token[n++] = c;
            }
            m_token[n] = 0;
            if (!closed) {
                Out("\nRunaway string: ");
                Out(std::string_view(m_token, n));
                Out("\n");
                m_status = F83::kRunawayString;
                m_pos = m_in.size();
                return t;
            }
            t.kind = TokenKind::kText;
            t.text = std::string_view(m_token, n);
            return t;
        }
        while (m_pos < m_in.size() && !IsSpace(m_in[m_pos])) {
            if (n < kTokenBytes - 1) m_token[n++] = m_in[m_pos];
            ++m_pos;
        }
        m_token[n] = 0;
        const std::string_view text(m_token, n);
        if (text == "\\") {
            m_pos = m_in.size();
            return t;
        }
        if (text == "(") {
            m_comment = true;
            continue;
        }
        t.text = text;
        t.kind = TokenKind::kWord;
        if ((text[0] >= '0' && text[0] <= '9') || text[0] == '-') {
            if (ParseInteger(text, t.value))
                t.kind = TokenKind::kInteger;
            else if (ParseReal(text, t.value))
                t.kind = TokenKind::kReal;
        }
        return t;
    }
}

void Machine::Interpret(const Token& t) {
    switch (t.kind) {
    case TokenKind::kEnd:
        return;
    case TokenKind::kWord: {
        char upperBuf[kTokenBytes];
        const std::size_t n = t.text.size();
        for (std::size_t i = 0; i < n; ++i) {
            const char c = t.text[i];
            upperBuf[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        }
        const std::string_view name(upperBuf, n);
        if (m_forgetPending) {
            m_forgetPending = false;
            Forget(name);
            return;
        }
        if (m_tickPending) {
            m_tickPending = false;
            const int i = Find(name);
            if (i < 0)
                Undefined(name);
            else
                Push(m_words[i].entry);
            return;
        }
        if (m_namePending) {
            m_namePending = false;
            NameEntry(name);
            return;
        }
        const int i = Find(name);
        if (i < 0) {
            Undefined(name);
            return;
        }
        const Cell w = m_words[i].entry;
        const bool immediate = (m_words[i].flags & kImmediate) != 0;
        if (State() == 0) {
            Run(w);
        } else if (m_compileNext || m_compileTick) {
            const bool tick = m_compileTick;
            m_compileNext = m_compileTick = false;
            if (!tick || Append(m_litEntry)) Append(w);
        } else if (immediate) {
            Run(w);
        } else {
            Append(w);
        }
        return;
    }
    case TokenKind::kInteger:
    case TokenKind::kReal:
        if (State() != 0) {
            if (Append(t.kind == TokenKind::kInteger ? m_litEntry : m_flitEntry)) Append(t.value);
        } else {
            Push(t.value);
        }
        return;
    case TokenKind::kText:
        if (m_stringPending) {
            m_stringPending = false;
            if (State() == 0)
                Out(t.text);
            else
                AppendInline(t.text);
            return;
        }
        if (State() != 0) {
            if (Append(m_strlitEntry)) AppendInline(t.text);
            return;
        }
        if (Room(1)) {
            const Cell buf = NextTempBuffer();
            std::memcpy(Ptr(buf), t.text.data(), t.text.size());
            Ptr(buf)[t.text.size()] = 0;
            PushUnchecked(buf);
        }
        return;
    }
}

int Machine::EvaluateLine(std::string_view line) {
    m_status = 0;
    m_break = false;
    const std::size_t nul = line.find('\0');
    m_in = nul == std::string_view::npos ? line : line.substr(0, nul);
    m_pos = 0;
    while (m_status == 0) {
        const Token t = NextToken();
        if (t.kind == TokenKind::kEnd) break;
        Interpret(t);
    }
    return m_status;
}

// ---------------------------------------------------------------------------
// Running words

void Machine::Run(Cell w) {
    const Cell saved = m_current;
    m_current = w;
    if (m_trace) {
        Out("\nTrace: ");
        Out(NameOf(w));
        Out(" ");
    }
    Call(w);
    InnerLoop();
    m_current = saved;
}

void Machine::Call(Cell w) {
    Cell code = 0;
    if (!CodeOfEntry(w, code)) {
        Fail(F83::kBadPointer);
        return;
    }
    Dispatch(code, w);
}

// Runs the routine of a code number: a built-in's, a kind's or a host word's.
void Machine::Dispatch(Cell code, Cell w) {
    if (static_cast<UCell>(code) < m_codes.size()) {
        m_codes[static_cast<std::size_t>(code)](*this, w);
        return;
    }
    const UCell host = static_cast<UCell>(code) - static_cast<UCell>(kHostCodeBase);
    if (host < m_hostRoutines.size() && m_hostRoutines[host]) {
        // A copy: the routine may forget its own word while it runs.
        const F83::Primitive routine = m_hostRoutines[host];
        routine(w);
        return;
    }
    Fail(F83::kBadPointer);
}

namespace {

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

#define F83_CONSTANT(name, code) constexpr Cell k##name = code;
F83_FAST_WORDS(F83_CONSTANT)
#undef F83_CONSTANT

#define F83_CODE(name, code) k##name,
constexpr Cell kInlined[] = {F83_FAST_WORDS(F83_CODE)};
#undef F83_CODE

constexpr int kCodeCount = kBuiltinRows + static_cast<int>(Kind::kCount);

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
constexpr auto kSlot = SlotTable();
static_assert(std::size(kInlined) < 255);

// The integer operators an integer literal combines with (see RunFast).
#define F83_LIT_OPS(X)                                                                                       \
    X(Plus) X(Minus) X(Times) X(Divide) X(Mod) X(And) X(Or) X(Xor) X(Equal) X(NotEqual) X(Less) X(Greater)
#define F83_LIT_CODE(name) k##name,
constexpr Cell kLitOps[] = {F83_LIT_OPS(F83_LIT_CODE)};
#undef F83_LIT_CODE
constexpr std::array<std::uint8_t, kBuiltinRows> LitSlotTable() {
    std::array<std::uint8_t, kBuiltinRows> t{};
    for (std::size_t i = 0; i < std::size(kLitOps); ++i)
        t[static_cast<std::size_t>(kLitOps[i])] = static_cast<std::uint8_t>(i + 1);
    return t;
}
constexpr auto kLitSlot = LitSlotTable();

bool IsInlined(Cell code) {
    return static_cast<UCell>(code) < kSlot.size() && kSlot[static_cast<std::size_t>(code)] != 0;
}

// Steps the fast loop may take between two tests of the budget: a straight
// run of compiled code ends, at the latest, where it leaves the heap.
constexpr std::uint64_t kFastReserve = kHeapCells + 2;

Cell Add(Cell a, Cell b) {
    return static_cast<Cell>(static_cast<UCell>(a) + static_cast<UCell>(b));
}
Cell Sub(Cell a, Cell b) {
    return static_cast<Cell>(static_cast<UCell>(a) - static_cast<UCell>(b));
}
Cell Flag(bool f) {
    return f ? -1 : 0;
}
// Truncated division of cells, b not 0; the smallest cell by -1 wraps.
// Operands that fit in 31 bits take the much quicker 32-bit division.
Cell Quotient(Cell a, Cell b) {
    if ((static_cast<UCell>(a) | static_cast<UCell>(b)) >> 31 == 0)
        return static_cast<std::uint32_t>(a) / static_cast<std::uint32_t>(b);
    return b == -1 ? Sub(0, a) : a / b;
}
Cell Remainder(Cell a, Cell b) {
    if ((static_cast<UCell>(a) | static_cast<UCell>(b)) >> 31 == 0)
        return static_cast<std::uint32_t>(a) % static_cast<std::uint32_t>(b);
    return b == -1 ? 0 : a % b;
}
double Real(Cell c) {
    return std::bit_cast<double>(c);
}
Cell CellOf(double x) {
    return std::bit_cast<Cell>(x);
}

} // namespace

// Runs compiled code until the instruction pointer is null. The fast loop
// runs while there is no trace and the budget is far from its end; the rest,
// and every step the fast loop declines, goes through the checked step.
void Machine::InnerLoop() {
    if (m_break && m_ip != 0) {
        Fail(F83::kBreakSignal);
        return;
    }
    while (m_ip != 0) {
        if (!m_trace && m_stepsLeft >= kFastReserve) {
            RunFast();
            if (m_ip == 0) break;
        }
        if (!Step()) return;
    }
    m_ip = 0;
}

// One step with every test made before it: the budget, the instruction
// pointer, the trace and the entry. Words the fast loop runs itself leave the
// current word as it was unless they report an error, as in the fast loop.
bool Machine::Step() {
    if (m_stepsLeft == 0) {
        m_break = true;
        Fail(F83::kStepLimit);
        return false;
    }
    --m_stepsLeft;
    if (!InHeap(m_ip, 8)) {
        Fail(F83::kBadPointer);
        return false;
    }
    const Cell w = Load(m_ip);
    m_ip += 8;
    if (m_trace) {
        Out("\nTrace: ");
        Out(NameOf(w));
        Out(" ");
    }
    Cell code = 0;
    if (!CodeOfEntry(w, code)) {
        m_current = w;
        Fail(F83::kBadPointer);
        return false;
    }
    const Cell saved = m_current;
    const int status = m_status;
    m_current = w;
    Dispatch(code, w);
    if (IsInlined(code) && m_status == status && code != kExecute) m_current = saved;
    if (m_break && m_ip != 0) {
        Fail(F83::kBreakSignal);
        return false;
    }
    return true;
}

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
    auto save = [&] {
        m_sp = static_cast<int>(sp);
        m_rsp = static_cast<int>(rsp);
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
    if (m_wsp < kWalkbackEntries) m_ws[m_wsp++] = w;
    ip = w + kBodyOffset;
    if (steps < kFastReserve) [[unlikely]]
        goto leave;
    F83_NEXT;
L_Exit:
    if (rsp == 0) goto slow;
    if (m_wsp > 0) --m_wsp;
    ip = rs[--rsp];
    if (!fetchable(ip) || steps < kFastReserve) [[unlikely]]
        goto leave;
    // A word called last in a loop returns to the loop's end: straight there.
    F83_NEXT_IF(kXLoop, L_XLoop);
    F83_NEXT;
L_Lit:
    if (!operand(ip)) goto slow;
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
    if (!operand(ip)) goto slow;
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
    if (!operand(ip)) goto slow;
    ip = Target(ip, load(ip));
    F83_JUMPED;
L_QBranch:
    if (sp < 1 || !operand(ip)) goto slow;
    if (ds[--sp] != 0) {
        ip += 8;
        F83_NEXT;
    }
    ip = Target(ip, load(ip));
    F83_JUMPED;
L_XDo:
    if (sp < 2 || !operand(ip) || !rroom(3)) goto slow;
    rpush(Target(ip, load(ip)));
    rpush(ds[sp - 2]);
    rpush(ds[sp - 1]);
    sp -= 2;
    ip += 8;
    F83_NEXT;
L_XQDo:
    if (sp < 2 || !operand(ip)) goto slow;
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
    if (rsp < 3 || !operand(ip)) goto slow;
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
    if (sp < 1 || rsp < 3 || !operand(ip)) goto slow;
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
        const Cell next = peek(ip);
        if (next == kCFetch && inBlock(ds[sp - 1], 1)) {
            ds[sp - 1] = *bytePtr(ds[sp - 1]);
            F83_TAKE;
        } else if (next == kCStore && sp >= 2 && inBlock(ds[sp - 1], 1)) {
            *bytePtr(ds[sp - 1]) = static_cast<unsigned char>(ds[sp - 2]);
            sp -= 2;
            F83_TAKE;
        }
        F83_NEXT;
    }
    if (!room(1)) goto slow;
    push(rs[rsp - 1]);
    F83_NEXT;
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
        load(x + kCodeField) != kNest || !IsEntry(x) || !rroom(1))
        goto slow;
    --sp;
    m_current = x;
    rpush(ip);
    if (m_wsp < kWalkbackEntries) m_ws[m_wsp++] = x;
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
    if (sp < 1 || !room(1)) goto slow;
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
    if (m_wsp < kWalkbackEntries) m_ws[m_wsp++] = w;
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
#undef F83_LIT_OPS
}

// ---------------------------------------------------------------------------
// Host entry points

// Host calls may nest (a host word loading a file that runs a host word ...);
// the depth is bounded, and the outermost call gets a fresh step budget.
bool Machine::EnterHost() {
    if (m_hostDepth >= kMaxHostNesting) {
        Fail(F83::kReturnStackOverflow);
        return false;
    }
    if (m_hostDepth++ == 0)
        m_stepsLeft = m_stepLimit ? m_stepLimit : std::numeric_limits<std::uint64_t>::max();
    return true;
}

void Machine::LeaveHost() {
    --m_hostDepth;
}

int Machine::Evaluate(std::string_view line) {
    if (!m_ready) return F83::kHeapOverflow;
    if (!EnterHost()) return m_status;
    const std::string_view savedIn = m_in;
    const std::size_t savedPos = m_pos;
    const Cell savedIp = m_ip;
    m_ip = 0;
    const int status = EvaluateLine(line);
    m_in = savedIn;
    m_pos = savedPos;
    if (status == 0) m_ip = savedIp;
    LeaveHost();
    return status;
}

int Machine::LoadFile(const wchar_t* path) {
    if (!m_ready) return F83::kHeapOverflow;
    std::FILE* file = OpenForReading(path);
    if (!file) return F83::kCannotOpen;
    std::unique_ptr<Mark> mark;
    try {
        mark = std::make_unique<Mark>();
    } catch (const std::bad_alloc&) {
        std::fclose(file);
        OutOfMemory(sizeof(Mark));
        return F83::kHeapOverflow;
    }
    if (!EnterHost()) {
        std::fclose(file);
        return m_status;
    }
    const Cell savedIp = m_ip;
    const std::string_view savedIn = m_in;
    const std::size_t savedPos = m_pos;
    const bool savedComment = m_comment;
    m_ip = 0;
    m_comment = false;
    TakeMark(*mark);

    LineReader reader(file, kLineChars);
    std::string line;
    line.reserve(kLineChars + 1);
    int status = 0;
    while (reader.Next(line)) {
        status = EvaluateLine(line);
        if (status != 0) break;
    }
    if (status == 0 && m_comment) {
        Out("\nRunaway `(' comment.\n");
        status = m_status = F83::kRunawayComment;
    }
    if (status != 0) Unwind(*mark);

    m_ip = savedIp;
    m_in = savedIn;
    m_pos = savedPos;
    m_comment = savedComment;
    std::fclose(file);
    LeaveHost();
    return status;
}

bool Machine::FindWord(std::string_view name) {
    if (!m_ready) return false;
    char upper[kTokenBytes];
    const std::size_t n = std::min(name.size(), static_cast<std::size_t>(kTokenBytes - 1));
    for (std::size_t i = 0; i < n; ++i) {
        const char c = name[i];
        upper[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    if (name.size() > n) return false;
    const int i = Find(std::string_view(upper, n));
    return i >= 0 && Push(m_words[i].entry);
}

int Machine::Execute() {
    if (!m_ready) return F83::kHeapOverflow;
    const int saved = m_status;
    m_status = 0;
    m_break = false;
    if (!EnterHost()) {
        const int result = m_status;
        m_status = saved;
        return result;
    }
    if (Need(1)) {
        const Cell w = PopUnchecked();
        if (!IsEntry(w)) {
            Fail(F83::kBadPointer);
        } else if (RPush(m_ip)) {
            m_ip = 0;
            Run(w);
            if (m_status == 0) {
                if (m_rsp == 0)
                    Fail(F83::kReturnStackUnderflow);
                else
                    m_ip = m_rs[--m_rsp];
            }
        }
    }
    const int result = m_status;
    m_status = saved;
    LeaveHost();
    return result;
}

int Machine::PushHost(Cell value) {
    if (!m_ready) return F83::kHeapOverflow;
    return Push(value) ? 0 : F83::kStackOverflow;
}

// An empty stack gives 0 and leaves the machine as it is: the host pops only
// what it pushed or found there, and decides itself what a missing value means.
bool Machine::PopHost(Cell& value) {
    value = 0;
    if (!m_ready || m_sp == 0) return false;
    value = PopUnchecked();
    return true;
}

bool Machine::PopHostText(std::string& text) {
    text.clear();
    Cell s = 0;
    if (!PopHost(s)) return false;
    std::size_t length = 0;
    if (!TextAt(s, length)) {
        Fail(F83::kBadPointer);
        return false;
    }
    text.assign(reinterpret_cast<const char*>(Ptr(s)), length);
    return true;
}

} // namespace f83
