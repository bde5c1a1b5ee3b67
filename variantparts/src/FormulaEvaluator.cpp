#include "kmd/FormulaEvaluator.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>
#include <cmath>
#include <numbers>

#include "DecimalText.h"

namespace kmd {

namespace {

using std::wstring_view;
constexpr std::size_t npos = wstring_view::npos;
constexpr double kTiny = 1e-35;
constexpr double kDegree = std::numbers::pi / 180.0;

// Operators in the order they are searched: the first that occurs outside
// parentheses splits the text, so this is also the order of precedence from
// lowest to highest.
enum Op { kCond, kAnd, kOr, kLe, kLt, kGe, kGt, kEq, kAdd, kSub, kMul, kDiv, kOpCount };
constexpr std::array<wstring_view, kOpCount> kOpText = {L"?", L"&&", L"||", L"<=", L"<", L">=",
                                                        L">", L"=",  L"+",  L"-",  L"*", L"/"};

enum Fn { kSqrt, kSqr, kAsin, kSin, kAcos, kCos, kAtan, kTan, kFnCount };
// "asin", "acos" and "atan" come before "sin", "cos" and "tan" so that the
// longer names are not cut.
constexpr std::array<wstring_view, kFnCount> kFnText = {L"sqrt", L"sqr", L"asin", L"sin",
                                                        L"acos", L"cos", L"atan", L"tan"};

bool IsOperatorChar(wchar_t c) {
    return c == L'(' || c == L'?' || c == L':' || c == L'&' || c == L'|' || c == L'<' || c == L'>' ||
           c == L'=' || c == L'+' || c == L'-' || c == L'*' || c == L'/';
}

// A sign right after the "e" of a number literal such as 1e-3 belongs to the
// exponent and does not split the text.
bool IsExponentSign(wstring_view t, std::size_t i) {
    if (i < 2 || i + 1 >= t.size() || !IsDigit(t[i + 1])) return false;
    if (t[i - 1] != L'e' && t[i - 1] != L'E') return false;
    std::size_t m = i - 1; // the mantissa runs back over digits and points
    bool digit = false;
    while (m > 0 && (IsDigit(t[m - 1]) || t[m - 1] == L'.')) {
        digit = digit || IsDigit(t[m - 1]);
        --m;
    }
    if (!digit) return false;
    return m == 0 || IsOperatorChar(t[m - 1]);
}

// Index of the closing parenthesis that matches the one at 0, or npos.
std::size_t MatchingClose(wstring_view t) {
    int depth = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == L'(')
            ++depth;
        else if (t[i] == L')' && --depth == 0)
            return i;
    }
    return npos;
}

// The operator that splits `t` and its position: the first operator of the
// search order that occurs outside parentheses, at its right-most occurrence.
// Kept inline in both of its callers: the evaluation of a new text runs it at
// every level.
__attribute__((always_inline)) inline bool FindSplit(wstring_view t, Op& op, std::size_t& at) {
    std::array<std::size_t, kOpCount> found;
    found.fill(npos);
    int depth = 0; // ")" minus "(" to the right of the position
    for (std::size_t i = t.size(); i-- > 0;) {
        const wchar_t c = t[i];
        if (c == L')') {
            ++depth;
            continue;
        }
        if (c == L'(') {
            --depth;
            continue;
        }
        if (depth != 0) continue;
        const wchar_t next = i + 1 < t.size() ? t[i + 1] : L'\0';
        auto mark = [&](Op o) {
            if (found[o] == npos) found[o] = i;
        };
        switch (c) {
        case L'?':
            mark(kCond);
            break;
        case L'&':
            if (next == L'&') mark(kAnd);
            break;
        case L'|':
            if (next == L'|') mark(kOr);
            break;
        case L'<':
            if (next == L'=') mark(kLe);
            mark(kLt);
            break;
        case L'>':
            if (next == L'=') mark(kGe);
            mark(kGt);
            break;
        case L'=':
            mark(kEq);
            break;
        case L'+':
            if (!IsExponentSign(t, i)) mark(kAdd);
            break;
        case L'-':
            if (!IsExponentSign(t, i)) mark(kSub);
            break;
        case L'*':
            mark(kMul);
            break;
        case L'/':
            mark(kDiv);
            break;
        default:
            break;
        }
    }
    for (int o = 0; o < kOpCount; ++o) {
        if (found[static_cast<std::size_t>(o)] != npos) {
            op = static_cast<Op>(o);
            at = found[static_cast<std::size_t>(o)];
            return true;
        }
    }
    return false;
}

// Right-most occurrence of `name` directly followed by "(" outside parentheses.
__attribute__((always_inline)) inline std::size_t FindFunction(wstring_view t, wstring_view name) {
    int depth = 0;
    for (std::size_t i = t.size(); i-- > 0;) {
        const wchar_t c = t[i];
        if (c == L')') {
            ++depth;
            continue;
        }
        if (c == L'(') {
            --depth;
            continue;
        }
        // The first letter before the whole name: most places hold none.
        if (depth == 0 && c == name.front() && t.substr(i).starts_with(name) && i + name.size() < t.size() &&
            t[i + name.size()] == L'(')
            return i;
    }
    return npos;
}

// Right-most ":" outside parentheses.
std::size_t FindColon(wstring_view t) {
    int depth = 0;
    for (std::size_t i = t.size(); i-- > 0;) {
        if (t[i] == L')')
            ++depth;
        else if (t[i] == L'(')
            --depth;
        else if (depth == 0 && t[i] == L':')
            return i;
    }
    return npos;
}

// Equal texts; most names and values are a few characters long.
bool Same(const std::wstring& a, wstring_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < b.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// Equal formula texts: longer, compared a block at a time.
bool SameFormula(const std::wstring& a, wstring_view b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), b.size() * sizeof(wchar_t)) == 0;
}

// Brings radians into 0 to 2 pi.
double ReduceAngle(double radians) {
    double r = std::fmod(radians, 2.0 * std::numbers::pi);
    if (r < 0.0) r += 2.0 * std::numbers::pi;
    return r;
}

// A function of the language; an error in `error` (the value is then 0).
double Function(Fn f, double x, int& error) {
    auto fail = [&error](int code) { error = code; };
    switch (f) {
    case kSqrt:
        if (x < 0.0) {
            fail(formulaerr::kRootNegative);
            return 0.0;
        }
        return std::sqrt(x);
    case kSqr:
        return x * x;
    case kAsin:
    case kAcos: {
        const bool isAsin = f == kAsin;
        if (x < -1.0 || x > 1.0) {
            if (isAsin)
                fail(x < -1.0 ? formulaerr::kAsinLow : formulaerr::kAsinHigh);
            else
                fail(x < -1.0 ? formulaerr::kAcosLow : formulaerr::kAcosHigh);
            return 0.0;
        }
        return (isAsin ? std::asin(x) : std::acos(x)) / kDegree;
    }
    case kSin:
        return std::sin(ReduceAngle(x * kDegree));
    case kCos:
        return std::cos(ReduceAngle(x * kDegree));
    case kTan: {
        const double r = ReduceAngle(x * kDegree);
        return std::sin(r) / std::cos(r);
    }
    case kAtan:
        return std::atan(x) / kDegree;
    default:
        return 0.0;
    }
}

// What the two tree walkers share: the first error wins, results are kept in
// range, operators and functions give the same values and errors.
class FormulaRun {
public:
    int error() const { return m_error; }

protected:
    void post(int code) {
        if (m_error == 0) m_error = code;
    }

    double range(double v) {
        if (std::isnan(v) || std::fabs(v) > kFormulaLimit) {
            post(formulaerr::kOverflow);
            return 0.0;
        }
        return std::fabs(v) < kTiny ? 0.0 : v;
    }

    double function(Fn f, double x) {
        int error = 0;
        const double v = Function(f, x, error);
        if (error != 0) post(error);
        return v;
    }

    double Binary(Op op, double a, double b) {
        switch (op) {
        case kLe:
            return a <= b ? 1.0 : 0.0;
        case kLt:
            return a < b ? 1.0 : 0.0;
        case kGe:
            return a >= b ? 1.0 : 0.0;
        case kGt:
            return a > b ? 1.0 : 0.0;
        case kEq:
            return a == b ? 1.0 : 0.0;
        case kAdd:
            return a + b;
        case kSub:
            return a - b;
        case kMul:
            return a * b;
        case kDiv:
            if (b == 0.0) {
                post(formulaerr::kDivisionByZero);
                return kFormulaLimit;
            }
            return a / b;
        default:
            return 0.0;
        }
    }

    int m_error = 0;
};

// A formula's parsed form: the decisions the text evaluation takes from the
// text alone (how it splits, which function, which literal), made once. The
// nodes run in the order the text evaluation would, with the same checks, so
// a program gives the same value and the same first error as a fresh parse.
struct Node {
    enum Kind : std::uint8_t { kZero, kConst, kFailing, kBinary, kFunction, kVariable };
    Kind kind = kZero;
    std::uint8_t code = 0; // Op of a binary node, Fn of a function, the error of a failing one
    std::int32_t a = -1, b = -1, c = -1;
    double value = 0.0;         // kConst
    std::uint32_t nameAt = 0;   // kVariable: the name's place in the cleaned text
    std::uint32_t nameSize = 0; //
};

// A variable's last value text and what it read as, so that an unchanged
// text is not converted again.
struct ValueCache {
    std::wstring text;
    double value = 0.0;
    bool set = false;
};

// The nodes as one straight list of steps on a stack of values, in the order
// the nodes run: operands first, jumps past the operand a condition, "&&" or
// "||" does not take.
struct Step {
    enum Code : std::uint8_t {
        kPush,       // value
        kFail,       // stops with the error `arg`
        kVariable,   // the variable of node `arg`
        kArith,      // the Op `arg` (+, -, *, /) on the top two, the result in range
        kCompare,    // the Op `arg` (<=, <, >=, >, =) on the top two
        kArithValue, // the same two with `value` as the right operand (a constant)
        kCompareValue,
        kFunction,    // the Fn `arg` on the top, the result in range
        kUnlessAbove, // pops; jumps to `arg` unless the value is above 0 ("?")
        kJump,        // to `arg`
        kAndTest,     // pops; when 0, pushes 0 and jumps to `arg`
        kOrTest,      // pops; when not 0, pushes 1 and jumps to `arg`
        kTruth,       // the top becomes 1 when not 0, else 0
        kEnd,
    };
    Code code = kEnd;
    std::int32_t arg = 0;
    double value = 0.0;
};

struct Program {
    std::wstring formula; // as given (the key)
    std::wstring cleaned; // without blanks, cut at the length limit
    int error = 0;        // a fault of the text as a whole (parentheses, empty)
    std::vector<Node> nodes;
    std::vector<ValueCache> values; // one per variable node
    std::int32_t root = -1;
    bool noted = false; // met once: `formula` is set
    bool parsed = false;
    std::vector<Step> steps;
    std::size_t depth = 0; // the most values on the stack at once
};

class Compiler {
public:
    explicit Compiler(Program& p) : m_p(p) {}

    std::int32_t compile(wstring_view t) {
        if (t.empty()) return add({});
        while (t.front() == L'(' && MatchingClose(t) == t.size() - 1) {
            t = t.substr(1, t.size() - 2);
            if (t.empty()) return add({});
        }
        Node n;
        double value = 0.0;
        if (WholeDecimal(t, value)) {
            if (std::isnan(value) || std::fabs(value) > kFormulaLimit) {
                n.kind = Node::kFailing;
                n.code = formulaerr::kOverflow;
            } else {
                n.kind = Node::kConst;
                n.value = std::fabs(value) < kTiny ? 0.0 : value;
            }
            return add(n);
        }
        Op op = kCond;
        std::size_t at = 0;
        if (FindSplit(t, op, at)) {
            const wstring_view left = t.substr(0, at), right = t.substr(at + kOpText[op].size());
            n.kind = Node::kBinary;
            n.code = static_cast<std::uint8_t>(op);
            n.a = compile(left);
            if (op == kCond) {
                const std::size_t colon = FindColon(right);
                n.b = compile(colon == npos ? right : right.substr(0, colon));
                if (colon != npos) n.c = compile(right.substr(colon + 1));
            } else {
                n.b = compile(right);
            }
            return fold(n);
        }
        for (int f = 0; f < kFnCount; ++f) {
            const wstring_view name = kFnText[static_cast<std::size_t>(f)];
            const std::size_t pos = FindFunction(t, name);
            if (pos != npos) {
                n.kind = Node::kFunction;
                n.code = static_cast<std::uint8_t>(f);
                n.a = compile(t.substr(pos + name.size()));
                return fold(n);
            }
        }
        n.kind = Node::kVariable;
        n.nameAt = static_cast<std::uint32_t>(t.data() - m_p.cleaned.data());
        n.nameSize = static_cast<std::uint32_t>(t.size());
        n.c = static_cast<std::int32_t>(m_p.values.size());
        m_p.values.emplace_back();
        return add(n);
    }

private:
    std::int32_t add(const Node& n) {
        m_p.nodes.push_back(n);
        return static_cast<std::int32_t>(m_p.nodes.size() - 1);
    }

    bool constant(std::int32_t i) const {
        if (i < 0) return true;
        const Node::Kind k = m_p.nodes[static_cast<std::size_t>(i)].kind;
        return k == Node::kZero || k == Node::kConst || k == Node::kFailing;
    }

    // An operator or function of constants is a constant itself: its value,
    // or the error it posts, found once (it posts the error when it runs, so
    // the first error of a run stays the same).
    std::int32_t fold(const Node& n);

    Program& m_p;
};

// Runs nodes one by one, as the text evaluation did: what folds constants
// (a node of variables is never folded, so none is met here).
class Evaluator : public FormulaRun {
public:
    explicit Evaluator(Program& p) : m_p(p) {}

    double run(std::int32_t index) {
        if (m_error != 0) return 0.0;
        const Node& n = m_p.nodes[static_cast<std::size_t>(index)];
        switch (n.kind) {
        case Node::kConst:
            return n.value;
        case Node::kFailing:
            post(n.code);
            return 0.0;
        case Node::kBinary:
            return range(apply(n));
        case Node::kFunction:
            return range(function(static_cast<Fn>(n.code), run(n.a)));
        default:
            post(formulaerr::kUndefinedVariable);
            return 0.0;
        }
    }

private:
    double apply(const Node& n) {
        const Op op = static_cast<Op>(n.code);
        switch (op) {
        case kCond:
            if (run(n.a) > 0.0) return run(n.b);
            return n.c < 0 ? 0.0 : run(n.c);
        case kAnd:
            if (run(n.a) == 0.0) return 0.0;
            return run(n.b) != 0.0 ? 1.0 : 0.0;
        case kOr:
            if (run(n.a) != 0.0) return 1.0;
            return run(n.b) != 0.0 ? 1.0 : 0.0;
        default:
            break;
        }
        const double a = run(n.a);
        const double b = run(n.b);
        return Binary(op, a, b);
    }

    Program& m_p;
};

std::int32_t Compiler::fold(const Node& n) {
    const std::int32_t at = add(n);
    if (!constant(n.a) || !constant(n.b) || !constant(n.c)) return at;
    Evaluator once(m_p);
    const double value = once.run(at);
    Node& folded = m_p.nodes[static_cast<std::size_t>(at)];
    folded = Node();
    if (once.error() != 0) {
        folded.kind = Node::kFailing;
        folded.code = static_cast<std::uint8_t>(once.error());
    } else {
        folded.kind = Node::kConst;
        folded.value = value;
    }
    // The operands are no longer reached: dropped when they are the last nodes.
    if (n.a == at - 1 || n.b == at - 1 || n.c == at - 1) {
        const std::int32_t first = std::min({n.a < 0 ? at : n.a, n.b < 0 ? at : n.b, n.c < 0 ? at : n.c});
        m_p.nodes[static_cast<std::size_t>(first)] = folded;
        m_p.nodes.resize(static_cast<std::size_t>(first) + 1);
        return first;
    }
    return at;
}

// Lays the nodes out as steps.
class Emitter {
public:
    explicit Emitter(Program& p) : m_p(p) {}

    void emit(std::int32_t index) {
        const Node& n = m_p.nodes[static_cast<std::size_t>(index)];
        switch (n.kind) {
        case Node::kZero:
            push(0.0);
            return;
        case Node::kConst:
            push(n.value);
            return;
        case Node::kFailing:
            // Counted as a value: the run ends here, but the steps laid out
            // after it still take one off the stack, and the depth must not
            // go below zero.
            step(Step::kFail, n.code);
            grow(1);
            return;
        case Node::kVariable:
            step(Step::kVariable, index);
            grow(1);
            return;
        case Node::kFunction:
            emit(n.a);
            step(Step::kFunction, n.code);
            return;
        case Node::kBinary:
            break;
        }
        const Op op = static_cast<Op>(n.code);
        emit(n.a);
        if (op == kCond) {
            const std::size_t unless = step(Step::kUnlessAbove, 0);
            grow(-1);
            emit(n.b);
            const std::size_t jump = step(Step::kJump, 0);
            grow(-1); // the other branch starts without the value of this one
            patch(unless);
            if (n.c < 0)
                push(0.0);
            else
                emit(n.c);
            patch(jump);
            return;
        }
        if (op == kAnd || op == kOr) {
            const std::size_t test = step(op == kAnd ? Step::kAndTest : Step::kOrTest, 0);
            grow(-1);
            emit(n.b);
            step(Step::kTruth, 0);
            patch(test);
            return;
        }
        const Node& right = m_p.nodes[static_cast<std::size_t>(n.b)];
        if (right.kind == Node::kConst || right.kind == Node::kZero) {
            // A constant right operand rides on the step.
            const std::size_t at = step(op <= kEq ? Step::kCompareValue : Step::kArithValue, op);
            m_p.steps[at].value = right.kind == Node::kConst ? right.value : 0.0;
            return;
        }
        emit(n.b);
        step(op <= kEq ? Step::kCompare : Step::kArith, op);
        grow(-1);
    }

    void finish() { step(Step::kEnd, 0); }

private:
    std::size_t step(Step::Code code, std::int32_t arg) {
        m_p.steps.push_back({code, arg, 0.0});
        return m_p.steps.size() - 1;
    }
    void push(double value) {
        m_p.steps.push_back({Step::kPush, 0, value});
        grow(1);
    }
    void grow(int by) {
        m_depth += by;
        m_p.depth = std::max(m_p.depth, static_cast<std::size_t>(m_depth));
    }
    void patch(std::size_t at) { m_p.steps[at].arg = static_cast<std::int32_t>(m_p.steps.size()); }

    Program& m_p;
    int m_depth = 0;
};

// Runs the steps: the value, or the first error (where the node evaluation
// would post it; what follows an error does not change the outcome).
class Machine {
public:
    Machine(Program& p, const FormulaVariables& vars) : m_p(p), m_vars(vars) {}

    int run(double& result) {
        constexpr std::size_t kLocal = 32;
        double local[kLocal];
        double* stack = local;
        if (m_p.depth > kLocal) {
            thread_local std::vector<double> large;
            large.resize(m_p.depth);
            stack = large.data();
        }
        double* top = stack; // one past the top value
        const Step* steps = m_p.steps.data();
        for (std::size_t pc = 0;;) {
            const Step& s = steps[pc++];
            switch (s.code) {
            case Step::kPush:
                *top++ = s.value;
                break;
            case Step::kFail:
                return s.arg;
            case Step::kVariable: {
                int error = 0;
                *top++ = variable(m_p.nodes[static_cast<std::size_t>(s.arg)], error);
                if (error != 0) return error;
                break;
            }
            case Step::kArith:
            case Step::kArithValue: {
                const double b = s.code == Step::kArith ? *--top : s.value;
                const double a = top[-1];
                double v = 0.0;
                switch (s.arg) {
                case kAdd:
                    v = a + b;
                    break;
                case kSub:
                    v = a - b;
                    break;
                case kMul:
                    v = a * b;
                    break;
                default:
                    if (b == 0.0) return formulaerr::kDivisionByZero;
                    v = a / b;
                    break;
                }
                if (std::isnan(v) || std::fabs(v) > kFormulaLimit) return formulaerr::kOverflow;
                top[-1] = std::fabs(v) < kTiny ? 0.0 : v;
                break;
            }
            case Step::kCompare:
            case Step::kCompareValue: {
                const double b = s.code == Step::kCompare ? *--top : s.value;
                const double a = top[-1];
                bool r = false;
                switch (s.arg) {
                case kLe:
                    r = a <= b;
                    break;
                case kLt:
                    r = a < b;
                    break;
                case kGe:
                    r = a >= b;
                    break;
                case kGt:
                    r = a > b;
                    break;
                default:
                    r = a == b;
                    break;
                }
                top[-1] = r ? 1.0 : 0.0;
                break;
            }
            case Step::kFunction: {
                int error = 0;
                const double v = Function(static_cast<Fn>(s.arg), top[-1], error);
                if (error != 0) return error;
                if (std::isnan(v) || std::fabs(v) > kFormulaLimit) return formulaerr::kOverflow;
                top[-1] = std::fabs(v) < kTiny ? 0.0 : v;
                break;
            }
            case Step::kUnlessAbove:
                if (!(*--top > 0.0)) pc = static_cast<std::size_t>(s.arg);
                break;
            case Step::kJump:
                pc = static_cast<std::size_t>(s.arg);
                break;
            case Step::kAndTest:
                if (*--top == 0.0) {
                    *top++ = 0.0;
                    pc = static_cast<std::size_t>(s.arg);
                }
                break;
            case Step::kOrTest:
                if (*--top != 0.0) {
                    *top++ = 1.0;
                    pc = static_cast<std::size_t>(s.arg);
                }
                break;
            case Step::kTruth:
                top[-1] = top[-1] != 0.0 ? 1.0 : 0.0;
                break;
            case Step::kEnd:
                result = top[-1];
                return 0;
            }
        }
    }

private:
    // The first variable of that name, its value in range.
    double variable(const Node& n, int& error) {
        const wstring_view name(m_p.cleaned.data() + n.nameAt, n.nameSize);
        if (m_vars.names) {
            const LibEntityList& names = *m_vars.names;
            for (std::size_t i = 0; i < names.size(); ++i) {
                const auto& text = names[i].text;
                if (!text || !Same(*text, name)) continue;
                if (!m_vars.values || i >= m_vars.values->size() || !(*m_vars.values)[i].text) return 0.0;
                const std::wstring& valueText = *(*m_vars.values)[i].text;
                ValueCache& cache = m_p.values[static_cast<std::size_t>(n.c)];
                if (!cache.set || !Same(cache.text, valueText)) {
                    const double v = LeadingDecimal(valueText);
                    const double clipped = (v > -kFormulaLimit && v < kFormulaLimit) ? v : 0.0;
                    cache.value = std::fabs(clipped) < kTiny ? 0.0 : clipped;
                    cache.text = valueText;
                    cache.set = true;
                }
                return cache.value;
            }
        }
        error = formulaerr::kUndefinedVariable;
        return 0.0;
    }

    Program& m_p;
    const FormulaVariables& m_vars;
};

// Parses a formula: blanks dropped, the length cut, the parentheses counted,
// then the nodes.
void Parse(std::wstring_view formula, Program& p) {
    p.formula.assign(formula);
    p.cleaned.clear();
    p.nodes.clear();
    p.values.clear();
    p.root = -1;
    p.error = 0;
    p.parsed = true;
    int balance = 0;
    for (const wchar_t c : formula) {
        if (p.cleaned.size() >= kMaxFormulaChars) break;
        if (c == L' ') continue;
        p.cleaned.push_back(c);
        if (c == L'(')
            ++balance;
        else if (c == L')')
            --balance;
    }
    if (balance > 0)
        p.error = formulaerr::kMoreOpen;
    else if (balance < 0)
        p.error = formulaerr::kMoreClosed;
    else if (p.cleaned.empty())
        p.error = formulaerr::kEmpty;
    else
        p.root = Compiler(p).compile(p.cleaned);
    p.steps.clear();
    p.depth = 0;
    if (p.root >= 0) {
        Emitter emitter(p);
        emitter.emit(p.root);
        emitter.finish();
    }
}

// Evaluation straight from the text, for a formula met the first time.
class TextEvaluator : public FormulaRun {
public:
    explicit TextEvaluator(const FormulaVariables& vars) : m_vars(vars) {}

    double eval(wstring_view t) {
        if (m_error != 0 || t.empty()) return 0.0;
        while (t.front() == L'(' && MatchingClose(t) == t.size() - 1) {
            t = t.substr(1, t.size() - 2);
            if (t.empty()) return 0.0;
        }
        double value = 0.0;
        if (WholeDecimal(t, value)) return range(value);

        Op op = kCond;
        std::size_t at = 0;
        if (FindSplit(t, op, at)) return range(apply(op, t.substr(0, at), t.substr(at + kOpText[op].size())));

        for (int f = 0; f < kFnCount; ++f) {
            const wstring_view name = kFnText[static_cast<std::size_t>(f)];
            const std::size_t pos = FindFunction(t, name);
            if (pos != npos) return range(function(static_cast<Fn>(f), eval(t.substr(pos + name.size()))));
        }
        return range(variable(t));
    }

private:
    double apply(Op op, wstring_view left, wstring_view right) {
        switch (op) {
        case kCond: {
            const std::size_t colon = FindColon(right);
            if (eval(left) > 0.0) return eval(colon == npos ? right : right.substr(0, colon));
            return colon == npos ? 0.0 : eval(right.substr(colon + 1));
        }
        case kAnd:
            if (eval(left) == 0.0) return 0.0;
            return eval(right) != 0.0 ? 1.0 : 0.0;
        case kOr:
            if (eval(left) != 0.0) return 1.0;
            return eval(right) != 0.0 ? 1.0 : 0.0;
        default:
            break;
        }
        const double a = eval(left);
        const double b = eval(right);
        return Binary(op, a, b);
    }

    double variable(wstring_view name) {
        if (m_vars.names) {
            for (std::size_t i = 0; i < m_vars.names->size(); ++i) {
                const auto& text = (*m_vars.names)[i].text;
                if (!text || !Same(*text, name)) continue;
                if (!m_vars.values || i >= m_vars.values->size() || !(*m_vars.values)[i].text) return 0.0;
                const double v = LeadingDecimal(*(*m_vars.values)[i].text);
                return (v > -kFormulaLimit && v < kFormulaLimit) ? v : 0.0;
            }
        }
        post(formulaerr::kUndefinedVariable);
        return 0.0;
    }

    const FormulaVariables& m_vars;
};

int EvaluateText(std::wstring_view formula, const FormulaVariables& variables, std::wstring& buffer,
                 double& result) {
    buffer.clear();
    int balance = 0;
    for (const wchar_t c : formula) {
        if (buffer.size() >= kMaxFormulaChars) break;
        if (c == L' ') continue;
        buffer.push_back(c);
        if (c == L'(')
            ++balance;
        else if (c == L')')
            --balance;
    }
    if (balance > 0) return formulaerr::kMoreOpen;
    if (balance < 0) return formulaerr::kMoreClosed;
    if (buffer.empty()) return formulaerr::kEmpty;

    TextEvaluator evaluator(variables);
    const double value = evaluator.eval(buffer);
    if (evaluator.error() != 0) return evaluator.error();
    result = value;
    return 0;
}

// The parsed forms of the formulas evaluated last, by a cheap hash of their
// text. A text met the first time is only noted (and evaluated from its
// text, as ever); met again, it is parsed and its parsed form kept. A slot
// holds one formula; another one of the same hash takes its place.
class ProgramCache {
public:
    // The kept form of the formula, or null when it is new.
    Program* find(std::wstring_view formula) {
        if (m_last && SameFormula(m_last->formula, formula)) return m_last;
        std::unique_ptr<Program>& slot = m_slots[Hash(formula) % m_slots.size()];
        if (!slot) slot = std::make_unique<Program>();
        if (slot->noted && SameFormula(slot->formula, formula)) {
            if (!slot->parsed) Parse(formula, *slot);
            m_last = slot.get();
            return m_last;
        }
        if (m_last == slot.get()) m_last = nullptr;
        slot->formula.assign(formula);
        slot->parsed = false;
        slot->noted = true;
        return nullptr;
    }

private:
    static std::size_t Hash(std::wstring_view t) {
        std::size_t h = t.size() * 0x9E3779B97F4A7C15ull;
        if (!t.empty()) {
            for (std::size_t i : {std::size_t(0), t.size() / 4, t.size() / 2, t.size() * 3 / 4, t.size() - 1})
                h = (h ^ static_cast<std::size_t>(t[i])) * 0x100000001B3ull;
        }
        return h ^ (h >> 29);
    }

    std::array<std::unique_ptr<Program>, 64> m_slots;
    Program* m_last = nullptr;
};

// Texts longer than this are evaluated from their text each time, never kept.
constexpr std::size_t kMaxKeptChars = 2 * kMaxFormulaChars;

} // namespace

int EvaluateFormula(std::wstring_view formula, const FormulaVariables& variables, std::wstring& buffer,
                    double& result) {
    thread_local ProgramCache cache;
    Program* kept = formula.size() <= kMaxKeptChars ? cache.find(formula) : nullptr;
    if (!kept) return EvaluateText(formula, variables, buffer, result);
    Program& p = *kept;
    if (!SameFormula(p.cleaned, buffer)) buffer.assign(p.cleaned);
    if (p.error != 0) return p.error;
    double value = 0.0;
    if (const int error = Machine(p, variables).run(value); error != 0) return error;
    result = value;
    return 0;
}

} // namespace kmd
