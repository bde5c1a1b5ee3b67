#include "kmd/FormulaEvaluator.h"

#include <array>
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

// Brings radians into 0 to 2 pi.
double ReduceAngle(double radians) {
    double r = std::fmod(radians, 2.0 * std::numbers::pi);
    if (r < 0.0) r += 2.0 * std::numbers::pi;
    return r;
}

class Evaluator {
public:
    explicit Evaluator(const FormulaVariables& vars) : m_vars(vars) {}

    int error() const { return m_error; }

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

    double variable(wstring_view name) {
        if (m_vars.names) {
            for (std::size_t i = 0; i < m_vars.names->size(); ++i) {
                const auto& text = (*m_vars.names)[i].text;
                if (!text || *text != name) continue;
                if (!m_vars.values || i >= m_vars.values->size() || !(*m_vars.values)[i].text) return 0.0;
                const double v = LeadingDecimal(*(*m_vars.values)[i].text);
                return (v > -kFormulaLimit && v < kFormulaLimit) ? v : 0.0;
            }
        }
        post(formulaerr::kUndefinedVariable);
        return 0.0;
    }

    const FormulaVariables& m_vars;
    int m_error = 0;
};

} // namespace

int EvaluateFormula(std::wstring_view formula, const FormulaVariables& variables, std::wstring& buffer,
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

    Evaluator evaluator(variables);
    const double value = evaluator.eval(buffer);
    if (evaluator.error() != 0) return evaluator.error();
    result = value;
    return 0;
}

} // namespace kmd
