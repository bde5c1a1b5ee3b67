#include "kmd/FormulaEvaluator.h"

#include <algorithm>
#include <array>
#include <cstdint>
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

bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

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
bool FindSplit(wstring_view t, Op& op, std::size_t& at) {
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
std::size_t FindFunction(wstring_view t, wstring_view name) {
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
        if (depth == 0 && t.substr(i).starts_with(name) && i + name.size() < t.size() &&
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

// Brings radians into 0 to 2 pi.
double ReduceAngle(double radians) {
    double r = std::fmod(radians, 2.0 * std::numbers::pi);
    if (r < 0.0) r += 2.0 * std::numbers::pi;
    return r;
}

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

struct Program {
    std::wstring formula; // as given (the key)
    std::wstring cleaned; // without blanks, cut at the length limit
    int error = 0;        // a fault of the text as a whole (parentheses, empty)
    std::vector<Node> nodes;
    std::vector<ValueCache> values; // one per variable node
    std::int32_t root = -1;
    bool parsed = false;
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

class Evaluator {
public:
    Evaluator(Program& p, const FormulaVariables& vars) : m_p(p), m_vars(vars) {}

    int error() const { return m_error; }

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
        case Node::kVariable:
            return range(variable(n));
        default:
            return 0.0;
        }
    }

private:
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

    double function(Fn f, double x) {
        switch (f) {
        case kSqrt:
            if (x < 0.0) {
                post(formulaerr::kRootNegative);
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
                    post(x < -1.0 ? formulaerr::kAsinLow : formulaerr::kAsinHigh);
                else
                    post(x < -1.0 ? formulaerr::kAcosLow : formulaerr::kAcosHigh);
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

    // The first variable of that name; its value text read as a number.
    double variable(const Node& n) {
        const wstring_view name(m_p.cleaned.data() + n.nameAt, n.nameSize);
        if (m_vars.names) {
            for (std::size_t i = 0; i < m_vars.names->size(); ++i) {
                const auto& text = (*m_vars.names)[i].text;
                if (!text || !Same(*text, name)) continue;
                if (!m_vars.values || i >= m_vars.values->size() || !(*m_vars.values)[i].text) return 0.0;
                const std::wstring& valueText = *(*m_vars.values)[i].text;
                ValueCache& cache = m_p.values[static_cast<std::size_t>(n.c)];
                if (!cache.set || !Same(cache.text, valueText)) {
                    const double v = LeadingDecimal(valueText);
                    cache.value = (v > -kFormulaLimit && v < kFormulaLimit) ? v : 0.0;
                    cache.text = valueText;
                    cache.set = true;
                }
                return cache.value;
            }
        }
        post(formulaerr::kUndefinedVariable);
        return 0.0;
    }

    Program& m_p;
    const FormulaVariables& m_vars;
    int m_error = 0;
};

std::int32_t Compiler::fold(const Node& n) {
    const std::int32_t at = add(n);
    if (!constant(n.a) || !constant(n.b) || !constant(n.c)) return at;
    const FormulaVariables none;
    Evaluator once(m_p, none);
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
}

// The parsed forms of the formulas evaluated last, by a cheap hash of their
// text: a formula evaluated again is not parsed again. A slot holds one
// formula; another one of the same hash takes its place.
class ProgramCache {
public:
    Program& get(std::wstring_view formula) {
        if (m_last && Same(m_last->formula, formula)) return *m_last;
        std::unique_ptr<Program>& slot = m_slots[Hash(formula) % m_slots.size()];
        if (!slot) slot = std::make_unique<Program>();
        if (!slot->parsed || !Same(slot->formula, formula)) Parse(formula, *slot);
        m_last = slot.get();
        return *slot;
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

// Texts longer than this are parsed each time rather than kept.
constexpr std::size_t kMaxKeptChars = 2 * kMaxFormulaChars;

} // namespace

int EvaluateFormula(std::wstring_view formula, const FormulaVariables& variables, std::wstring& buffer,
                    double& result) {
    thread_local ProgramCache cache;
    thread_local Program once;
    Program& p = formula.size() <= kMaxKeptChars ? cache.get(formula) : (Parse(formula, once), once);
    buffer.assign(p.cleaned);
    if (p.error != 0) return p.error;
    Evaluator evaluator(p, variables);
    const double value = evaluator.run(p.root);
    if (evaluator.error() != 0) return evaluator.error();
    result = value;
    return 0;
}

} // namespace kmd
