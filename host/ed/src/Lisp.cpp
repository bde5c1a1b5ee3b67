/*
 * Reads, evaluates and prints Lisp expressions. Text goes from lispEvalTopLevel through Reader
 * into a LispValue and on to eval, which tries the built-in functions first and then those
 * registered in the document. A registered function finds its arguments and leaves its result
 * through a stack of call frames, while lispCall enters with values that are already made. Errors
 * and cancels travel as exceptions and stop at these two entry points. Symbols and registered
 * functions belong to the current document; the frames and the colour dialog hook are shared by
 * all documents.
 */
#include "ed/Lisp.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <limits>
#include <stdexcept>

#include "db/resbuf.h"
#include "ed/AcApDocManager.h"
#include "ed/AcEditorReactor.h"
#include "ed/AcRxApp.h"
#include "ed/aced.h"
#include "ed/DocState.h"
#include "ed/EdSession.h"
#include "ed/EdText.h"
#include "ed/LispSelection.h"
#include "ed/RbUtil.h"
#include "ed/SysVars.h"

namespace ed {

namespace {

// Limits both Reader::value and eval. Each nested level adds 1 and is a real function call, so
// this keeps hostile or runaway nesting from using up the program's stack.
constexpr int kMaxDepth = 64;
// What evaluation may build: lists nested this deep at most, and holding at
// most this many values when shared parts are counted each time (a list put
// into itself over and over doubles each time without taking memory, until
// it is printed or handed to a function).
constexpr std::uint32_t kMaxValueDepth = 1000;
// 2 to the 24th, or 16777216 values.
constexpr std::uint64_t kMaxValueSize = std::uint64_t{1} << 24;
// The printed form stops after this many characters.
constexpr std::size_t kMaxPrinted = std::size_t{1} << 22;

// Carries its message as UTF-8, because runtime_error holds narrow text; it is widened again where
// it is reported.
struct LispError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Not derived from std::exception, so the handlers for errors cannot catch a cancel by accident.
struct LispCancel {};

// The list of `items` followed by the cdr `rest`: a proper list when the
// cdr is nil or a proper list, a dotted one otherwise.
LispValue consOnto(std::vector<LispValue> items, const LispValue& rest) {
    // A dotted list keeps its cdr as its last item. Putting (a) before nil gives (a), before (b c)
    // gives (a b c), before 5 gives (a . 5), and before (b . c) gives (a b . c), still marked as
    // dotted.
    if (rest.isNil()) return LispValue::of(std::move(items));
    if (rest.type == LispValue::Type::List) {
        items.insert(items.end(), rest.items().begin(), rest.items().end());
        return rest.isDotted() ? LispValue::dotted(std::move(items)) : LispValue::of(std::move(items));
    }
    items.push_back(rest);
    return LispValue::dotted(std::move(items));
}

// A recursive reader for a single expression. It holds a reference to the text, which must outlive
// it, and its position is not reset, so each text needs a Reader of its own.
class Reader {
public:
    explicit Reader(const std::wstring& t) : m_t(t) {}

    bool read(LispValue& out, std::wstring& err) {
        try {
            skip();
            // The value is stored before the rest of the text is checked, so out may be filled
            // even when read returns false: "(+ 1 2) 3" stores the list and then fails.
            out = value(0);
            skip();
            if (m_i < m_t.size()) throw LispError("extra text after the expression");
            return true;
        } catch (const LispError& e) {
            err = fromUtf8(e.what());
            return false;
        }
    }

private:
    // These characters end an atom without being part of it, so a parenthesis, quote or comment
    // needs no blank before it.
    static bool delimiter(wchar_t c) {
        return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'(' || c == L')' || c == L'"' ||
               c == L'\'' || c == L';';
    }

    void skip() {
        while (m_i < m_t.size()) {
            if (m_t[m_i] == L';') {
                // Stops on the newline itself, which the next turn passes over as white space.
                while (m_i < m_t.size() && m_t[m_i] != L'\n')
                    ++m_i;
            } else if (m_t[m_i] == L' ' || m_t[m_i] == L'\t' || m_t[m_i] == L'\n' || m_t[m_i] == L'\r') {
                ++m_i;
            } else {
                break;
            }
        }
    }

    // Reads one value starting at m_i and leaves m_i just behind it. Lists, dotted tails and
    // quoted forms call it again with a greater depth.
    LispValue value(int depth) {
        if (depth > kMaxDepth) throw LispError("too deeply nested");
        skip();
        if (m_i >= m_t.size()) throw LispError("malformed list on input");
        wchar_t c = m_t[m_i];
        if (c == L'(') {
            ++m_i;
            std::vector<LispValue> items;
            while (true) {
                skip();
                if (m_i >= m_t.size()) throw LispError("malformed list on input");
                if (m_t[m_i] == L')') {
                    ++m_i;
                    break;
                }
                // Only a dot standing alone marks a cdr: "(1 . 5)" is a pair, while in "(1 .5)"
                // the dot starts an atom and the list has two members.
                if (m_t[m_i] == L'.' && (m_i + 1 >= m_t.size() || delimiter(m_t[m_i + 1]))) {
                    // "(a b . c)": one value after the dot, then the list ends.
                    if (items.empty()) throw LispError("malformed list on input");
                    ++m_i;
                    LispValue rest = value(depth + 1);
                    skip();
                    if (m_i >= m_t.size() || m_t[m_i] != L')') throw LispError("malformed list on input");
                    ++m_i;
                    // consOnto joins a list after the dot to the items before it, so "(a . (b c))"
                    // reads as (a b c).
                    return consOnto(std::move(items), rest);
                }
                items.push_back(value(depth + 1));
            }
            return LispValue::of(std::move(items));
        }
        if (c == L')') throw LispError("extra right paren on input");
        if (c == L'\'') {
            ++m_i;
            LispValue q = value(depth + 1);
            // 'x is only a short form of (QUOTE x); eval needs no separate case for it.
            return LispValue::of({LispValue::sym(L"QUOTE"), q});
        }
        if (c == L'"') {
            ++m_i;
            std::wstring s;
            while (true) {
                if (m_i >= m_t.size()) throw LispError("malformed string on input");
                wchar_t d = m_t[m_i++];
                if (d == L'"') break;
                if (d == L'\\') {
                    if (m_i >= m_t.size()) throw LispError("malformed string on input");
                    wchar_t e = m_t[m_i++];
                    switch (e) {
                    case L'n':
                        s += L'\n';
                        break;
                    case L't':
                        s += L'\t';
                        break;
                    case L'r':
                        s += L'\r';
                        break;
                    case L'e':
                        s += L'\x1b';
                        break;
                    default:
                        s += e;
                        break;
                    }
                } else {
                    s += d;
                }
            }
            return LispValue::str(s);
        }
        size_t start = m_i;
        while (m_i < m_t.size() && !delimiter(m_t[m_i]))
            ++m_i;
        std::wstring atom = m_t.substr(start, m_i - start);
        // The order decides the type: integer, then real, then name. Names are put in capitals, so
        // foo and FOO are one symbol. NIL and T become values and not symbols, and SETQ therefore
        // refuses them as targets.
        long n;
        if (parseInt(atom, n)) return LispValue::integer(n);
        double r;
        if (parseReal(atom, r)) return LispValue::real(r);
        std::wstring u = upper(atom);
        if (u == L"NIL") return LispValue::nil();
        if (u == L"T") return LispValue::t();
        return LispValue::sym(u);
    }

    // A reference, not a copy: lispRead's text stays alive for the whole read.
    const std::wstring& m_t;
    size_t m_i = 0;
};

// One running call of a registered function. The code tells an application which of its functions
// is meant, and result stays nil unless lispSetResult changes it.
struct CallFrame {
    std::vector<LispValue> args;
    int code = 0;
    LispValue result;
};
// A stack, because a registered function may evaluate Lisp that calls another one. The last entry
// is the innermost call. Growing the vector can move the entries, so no reference to one should be
// kept across a call.
std::vector<CallFrame>& frames() {
    static std::vector<CallFrame> f;
    return f;
}

LispValue eval(const LispValue& v, int depth);

std::vector<LispValue> evalArgs(const LispValue& form, int depth) {
    std::vector<LispValue> out;
    // Item 0 is the function's name. Arguments run from left to right, so a SETQ in one is seen by
    // those after it.
    for (size_t i = 1; i < form.items().size(); ++i)
        out.push_back(eval(form.items()[i], depth + 1));
    return out;
}

double num(const LispValue& v) {
    if (!v.isNumber()) throw LispError("bad argument type: numberp: " + toUtf8(lispPrint(v)));
    return v.number();
}

// A real as an integer: cut towards zero, held at the integer range at its
// ends (a text of a huge number must not make an undefined conversion).
long long integerOf(double r) {
    if (std::isnan(r)) return 0;
    // As a double this constant rounds up to 2 to the 63rd, the first value that does not fit, so
    // the test has to be >= and not >.
    if (r >= 9223372036854775807.0) return std::numeric_limits<long long>::max();
    if (r <= -9223372036854775808.0) return std::numeric_limits<long long>::min();
    return static_cast<long long>(r);
}

// A real as RTOS writes it: mode 1 scientific, 2 decimal, 3 engineering
// (feet and decimal inches), 4 architectural (feet and fractional inches),
// 5 fractional; precision is decimal places, or for fractions the power of
// two of the smallest one.
std::wstring realToString(double v, int mode, int prec) {
    prec = std::clamp(prec, 0, 8);
    wchar_t buf[96];
    auto fixed = [&](double x) {
        // With precision 2, -0.004 is nearer to zero than 0.005 and becomes 0, giving "0.00".
        if (std::fabs(x) < 0.5 * std::pow(10.0, -prec)) x = 0.0; // no "-0.00"
        std::swprintf(buf, 96, L"%.*f", prec, x);
        return std::wstring(buf);
    };
    // Whole part and fraction in steps of 1/2^prec, reduced.
    auto fraction = [&](double x) {
        // With precision 4 the steps are sixteenths: 2.75 is 44 units, so whole is 2 and 12/16 is
        // halved to 3/4, written "2 3/4".
        const long long den = 1LL << prec;
        long long units = std::llround(x * static_cast<double>(den));
        const long long whole = units / den;
        long long n = units % den, d = den;
        while (n != 0 && n % 2 == 0) {
            n /= 2;
            d /= 2;
        }
        std::wstring s;
        // A zero whole part is left out when a fraction follows: 0.5 gives "1/2", while 0 gives
        // "0".
        if (whole != 0 || n == 0) s = std::to_wstring(whole);
        if (n != 0) s += (s.empty() ? L"" : L" ") + std::to_wstring(n) + L"/" + std::to_wstring(d);
        return s;
    };
    const bool neg = v < 0;
    // The size is worked on without its sign, since floor would push a negative number of feet one
    // too far from zero.
    const double a = std::fabs(v);
    switch (mode) {
    case 1:
        std::swprintf(buf, 96, L"%.*E", prec, v);
        return buf;
    case 3:
    case 4: {
        // 30.5 gives 2 feet and 6.5 inches, and mode 4 writes those inches as 6 1/2.
        double feet = std::floor(a / 12.0);
        double inches = a - feet * 12.0;
        std::wstring in = mode == 3 ? fixed(inches) : fraction(inches);
        // Rounding may fill the foot.
        if (in == fixed(12.0) || in == L"12") {
            feet += 1;
            in = mode == 3 ? fixed(0.0) : L"0";
        }
        return (neg ? L"-" : L"") + formatReal(feet) + L"'-" + in + L"\"";
    }
    case 5:
        return (neg ? L"-" : L"") + fraction(a);
    default:
        return fixed(v);
    }
}

// Whether two values are alike as EQUAL compares them: numbers by value,
// texts and names by their characters, lists member by member. A point is
// alike to the list of its coordinates.
bool equalValues(const LispValue& x, const LispValue& y) {
    using T = LispValue::Type;
    auto coords = [](const LispValue& v) {
        std::vector<LispValue> c{LispValue::real(v.point().x), LispValue::real(v.point().y)};
        if (v.type == T::Point3d) c.push_back(LispValue::real(v.point().z));
        return LispValue::of(std::move(c));
    };
    // Points are turned into coordinate lists and compared again. The recursion ends because
    // neither side is a point after that. A 2D and a 3D point differ, since their lists have two
    // and three members.
    if (x.type == T::Point2d || x.type == T::Point3d)
        return equalValues(coords(x), y.type == x.type ? coords(y) : y);
    if (y.type == T::Point2d || y.type == T::Point3d) return equalValues(x, coords(y));
    // Tested before the types are, so the integer 1 and the real 1.0 are alike.
    if (x.isNumber() && y.isNumber()) return x.number() == y.number();
    if (x.type != y.type) return false;
    switch (x.type) {
    case T::Str:
    case T::Sym:
        return x.str() == y.str();
    case T::EName:
    case T::PickSet:
        return x.ename()[0] == y.ename()[0] && x.ename()[1] == y.ename()[1];
    case T::List: {
        if (x.isDotted() != y.isDotted() || x.items().size() != y.items().size()) return false;
        for (size_t k = 0; k < x.items().size(); ++k)
            if (!equalValues(x.items()[k], y.items()[k])) return false;
        return true;
    }
    // The types left over, such as nil and T, have no content to compare, so the same type is
    // enough.
    default:
        return true;
    }
}

bool allInts(const std::vector<LispValue>& a) {
    for (const auto& v : a)
        if (v.type != LispValue::Type::Int) return false;
    return true;
}

// Keeps a real and an integer total side by side and picks one at the end. A single real among the
// arguments makes the result real: (/ 7 2) gives 3, (/ 7 2.0) gives 3.5.
LispValue arith(wchar_t op, const std::vector<LispValue>& a) {
    if (a.empty()) return LispValue::integer(0);
    bool ints = allInts(a);
    double acc = num(a[0]);
    long long iacc = ints ? a[0].intValue() : 0;
    // Integers wrap around as the machine's do; they never trap.
    auto wrap = [](unsigned long long x) { return static_cast<long long>(x); };
    using U = unsigned long long;
    // A lone argument of minus is negated; the other operators give a lone argument back as it is.
    if (a.size() == 1 && op == L'-')
        return ints ? LispValue::integer(wrap(0 - U(iacc))) : LispValue::real(-acc);
    for (size_t k = 1; k < a.size(); ++k) {
        double x = num(a[k]);
        switch (op) {
        case L'+':
            acc += x;
            iacc = wrap(U(iacc) + U(a[k].intValue()));
            break;
        case L'-':
            acc -= x;
            iacc = wrap(U(iacc) - U(a[k].intValue()));
            break;
        case L'*':
            acc *= x;
            iacc = wrap(U(iacc) * U(ints ? a[k].intValue() : 1));
            break;
        case L'/':
            // Tested on the real value, which covers the integer division below as well.
            if (x == 0) throw LispError("divide by zero");
            acc /= x;
            // Dividing by -1 is done as a negation, because the smallest integer divided by -1
            // does not fit its type and can stop the program.
            if (ints) iacc = a[k].intValue() == -1 ? wrap(0 - U(iacc)) : iacc / a[k].intValue();
            break;
        }
    }
    return ints ? LispValue::integer(iacc) : LispValue::real(acc);
}

// Returns false only when no function has this name; a function that ran and failed is reported by
// an exception.
bool callRegistered(const std::wstring& name, const std::vector<LispValue>& args, LispValue& result) {
    DocState& ds = session().doc();
    auto it = ds.lispFunctions.find(name);
    if (it == ds.lispFunctions.end()) return false;
    // A copy, since the function may register or remove functions while it runs and the iterator
    // might not stay valid.
    LispFunction fn = it->second;
    // Pushed before the call, because the function reads its arguments and code from the top
    // frame.
    frames().push_back(CallFrame{args, fn.code, LispValue::nil()});
    int rc = RTNORM;
    if (fn.direct) {
        // The function runs with its own application as the current one, and the former id is put
        // back afterwards. Without a direct entry the application gets a message instead and
        // learns from lispCurrentFunCode which function is wanted.
        void* saved = acrxExchangeCurrentAppId(fn.app);
        rc = fn.direct();
        acrxExchangeCurrentAppId(saved);
    } else {
        AcRx::AppRetCode arc = acrxDynamicLinker->sendTo(fn.app, AcRx::kInvkSubrMsg, nullptr);
        if (arc != AcRx::kRetOK) rc = RTERROR;
    }
    // The result is fetched before the frame goes, and the frame goes before a return code becomes
    // an exception, so a cancel or failure code leaves the stack as it was.
    result = frames().back().result;
    frames().pop_back();
    if (rc == RTCAN) throw LispCancel{};
    if (rc != RTNORM) throw LispError("function failed: " + toUtf8(name));
    return true;
}

// Runs a function known here; found tells eval whether the name was handled. QUOTE, SETQ, PROGN
// and IF come first because they choose themselves what is evaluated. The others get their
// arguments evaluated in a.
LispValue builtin(const std::wstring& f, const LispValue& form, int depth, bool& found) {
    found = true;
    if (f == L"QUOTE") {
        if (form.items().size() != 2) throw LispError("too few arguments");
        return form.items()[1];
    }
    if (f == L"SETQ") {
        LispValue last;
        // Pairs are stored one after another, so a later value can use an earlier symbol. A name
        // without a value is reported only after that: (setq a 1 b) sets A and then fails.
        for (size_t k = 1; k + 1 < form.items().size(); k += 2) {
            if (form.items()[k].type != LispValue::Type::Sym) throw LispError("bad argument type: symbolp");
            last = eval(form.items()[k + 1], depth + 1);
            session().doc().lispSymbols[form.items()[k].str()] = last;
        }
        if (form.items().size() % 2 == 0) throw LispError("too few arguments");
        return last;
    }
    if (f == L"PROGN") {
        LispValue last;
        for (size_t k = 1; k < form.items().size(); ++k)
            last = eval(form.items()[k], depth + 1);
        return last;
    }
    if (f == L"IF") {
        if (form.items().size() < 3) throw LispError("too few arguments");
        // Only the chosen branch is evaluated; the other one has no effects.
        if (!eval(form.items()[1], depth + 1).isNil()) return eval(form.items()[2], depth + 1);
        return form.items().size() > 3 ? eval(form.items()[3], depth + 1) : LispValue::nil();
    }
    std::vector<LispValue> a;
    // A name handled further down must also be in this table. One that is missing counts as not
    // found before its arguments are evaluated, and its branch is not reached.
    static const wchar_t* known[] = {L"LIST",      L"+",
                                     L"-",         L"*",
                                     L"/",         L"STRCAT",
                                     L"PRINC",     L"PRINT",
                                     L"PRIN1",     L"GETVAR",
                                     L"SETVAR",    L"COMMAND",
                                     L"CAR",       L"CDR",
                                     L"CADR",      L"NOT",
                                     L"NULL",      L"=",
                                     L"ITOA",      L"RTOS",
                                     L"ATOI",      L"ATOF",
                                     L"STRLEN",    L"TERPRI",
                                     L"EVAL",      L"ACAD_COLORDLG",
                                     L"GRDRAW",    L"ARXLOAD",
                                     L"ARXUNLOAD", L"ARX",
                                     L"SSGET",     L"SSSETFIRST",
                                     L"SSLENGTH",  L"SSNAME",
                                     L"ENTLAST",   L"GETENV",
                                     L"CONS",      L"ASSOC",
                                     L"MEMBER",    L"LENGTH",
                                     L"NTH"};
    bool isKnown = false;
    for (const wchar_t* k : known)
        if (f == k) isKnown = true;
    if (!isKnown) {
        found = false;
        return {};
    }
    a = evalArgs(form, depth);
    if (isLispSelectionFunction(f)) {
        // The selection functions report bad arguments with a standard exception; it is turned
        // into the error type used by the rest of the evaluator.
        try {
            return lispSelectionCall(f, a);
        } catch (const std::invalid_argument& e) {
            throw LispError(e.what());
        }
    }
    auto need = [&](size_t n) {
        if (a.size() < n) throw LispError("too few arguments");
    };
    if (f == L"LIST") return LispValue::of(a);
    if (f == L"+" || f == L"-" || f == L"*" || f == L"/") return arith(f[0], a);
    if (f == L"STRCAT") {
        std::wstring s;
        for (const auto& v : a) {
            if (v.type != LispValue::Type::Str) throw LispError("bad argument type: stringp");
            s += v.str();
        }
        return LispValue::str(s);
    }
    if (f == L"PRINC" || f == L"PRINT" || f == L"PRIN1") {
        // A symbol with an empty name prints as nothing, so (princ) at the end of an expression
        // gives a quiet result.
        if (a.empty()) return LispValue::sym(L"");
        // PRINC alone writes a string bare; PRINT and PRIN1 write it with quotes and escapes, as
        // lispPrint does.
        session().output(a[0].type == LispValue::Type::Str && f == L"PRINC" ? a[0].str() : lispPrint(a[0]));
        return a[0];
    }
    if (f == L"ARXLOAD" || f == L"ARXUNLOAD") {
        // (arxload app [onfailure]): the application's name when it was
        // (un)loaded; else onfailure when given, else an error.
        need(1);
        if (a[0].type != LispValue::Type::Str) throw LispError("bad argument type: stringp");
        const int rc = f == L"ARXLOAD" ? acedArxLoad(a[0].str().c_str()) : acedArxUnload(a[0].str().c_str());
        if (rc == RTNORM) return a[0];
        if (a.size() > 1) return a[1];
        throw LispError(f == L"ARXLOAD" ? "ARXLOAD failed" : "ARXUNLOAD failed");
    }
    if (f == L"ARX") {
        std::vector<LispValue> names;
        for (const std::wstring& n : acrxDynamicLinker->loadedAppNames())
            names.push_back(LispValue::str(n));
        return names.empty() ? LispValue::nil() : LispValue::of(names);
    }
    if (f == L"GRDRAW") {
        // (grdraw from to colour [highlight]): a vector of the transient graphics.
        need(3);
        // Set to zero first, so a point given as a list of two numbers gets a z of 0.
        ads_point p[2] = {};
        for (int k = 0; k < 2; ++k) {
            const LispValue& v = a[static_cast<size_t>(k)];
            if (v.type == LispValue::Type::Point2d || v.type == LispValue::Type::Point3d) {
                p[k][0] = v.point().x, p[k][1] = v.point().y, p[k][2] = v.point().z;
            } else if (v.isProperList() && v.items().size() >= 2 && v.items().size() <= 3) {
                for (size_t c = 0; c < v.items().size(); ++c) {
                    if (!v.items()[c].isNumber()) throw LispError("bad argument type: 2D/3D point");
                    p[k][c] = v.items()[c].number();
                }
            } else {
                throw LispError("bad argument type: 2D/3D point");
            }
        }
        if (!a[2].isNumber()) throw LispError("bad argument type: numberp");
        const int hl = a.size() > 3 && a[3].isNumber() ? static_cast<int>(a[3].number()) : 0;
        acedGrDraw(p[0], p[1], static_cast<int>(a[2].number()), hl);
        return LispValue::nil();
    }
    if (f == L"TERPRI") {
        session().output(L"\n");
        return LispValue::nil();
    }
    if (f == L"GETVAR") {
        need(1);
        if (a[0].type != LispValue::Type::Str) throw LispError("bad argument type: stringp");
        resbuf rb{};
        if (SysVars::instance().get(a[0].str(), &rb) != RTNORM) return LispValue::nil();
        LispValue v = fromResbuf(&rb);
        if (rb.restype == RTSTR) {
            // The resbuf is on the stack and cannot go to acutRelRb itself, so a node from
            // acutNewRb takes over its string and is released with it. This must come after
            // fromResbuf, which still reads the string.
            resbuf* tmp = acutNewRb(RTSTR);
            tmp->resval.rstring = rb.resval.rstring;
            acutRelRb(tmp);
        }
        return v;
    }
    if (f == L"SETVAR") {
        need(2);
        if (a[0].type != LispValue::Type::Str) throw LispError("bad argument type: stringp");
        resbuf* rb = toResbuf(a[1]);
        // Numbers convert to the variable's own type as the host does.
        if (const SysVarDef* d = SysVars::instance().find(a[0].str())) {
            // A real meant for a short variable is cut, not rounded: 2.9 is set as 2.
            if (d->type == VarType::Short && rb && rb->restype == RTREAL) {
                rb->restype = RTSHORT;
                rb->resval.rint = static_cast<short>(rb->resval.rreal);
            }
        }
        int rc = SysVars::instance().set(a[0].str(), rb);
        // Released before the return code is looked at, so a rejected setting does not leak the
        // resbuf.
        acutRelRb(rb);
        if (rc != RTNORM) throw LispError("variable setting rejected: " + toUtf8(a[0].str()));
        return a[1];
    }
    // All arguments are turned into tokens before any is sent, so one of a wrong type raises the
    // error without starting the command. nil stands for Enter.
    if (f == L"COMMAND") {
        std::vector<Token> tokens;
        for (const auto& v : a) {
            Token t;
            switch (v.type) {
            case LispValue::Type::Str:
                t = Token::ofText(v.str());
                break;
            case LispValue::Type::Int:
                t.kind = Token::Kind::Int;
                t.ival = v.intValue();
                break;
            case LispValue::Type::Real:
                t.kind = Token::Kind::Real;
                t.real = v.realValue();
                break;
            case LispValue::Type::Point2d:
            case LispValue::Type::Point3d:
                t.kind = Token::Kind::Point;
                t.point = v.point();
                break;
            case LispValue::Type::List:
                // A list counts as a point when it has two or three numbers; a missing z becomes
                // 0.
                if (v.isProperList() && v.items().size() >= 2 && v.items().size() <= 3 &&
                    v.items()[0].isNumber() && v.items()[1].isNumber()) {
                    t.kind = Token::Kind::Point;
                    t.point.set(v.items()[0].number(), v.items()[1].number(),
                                v.items().size() == 3 ? num(v.items()[2]) : 0.0);
                    break;
                }
                throw LispError("bad argument type");
            case LispValue::Type::EName:
            case LispValue::Type::PickSet:
                t.kind = v.type == LispValue::Type::EName ? Token::Kind::EName : Token::Kind::SelSet;
                t.name[0] = v.ename()[0];
                t.name[1] = v.ename()[1];
                break;
            case LispValue::Type::Nil:
                t = Token::of(Token::Kind::Enter);
                break;
            default:
                throw LispError("bad argument type");
            }
            tokens.push_back(t);
        }
        int rc = session().commandTokens(tokens);
        // A cancelled command ends the whole expression, not only this call.
        if (rc == RTCAN) throw LispCancel{};
        return LispValue::nil();
    }
    if (f == L"CAR" || f == L"CDR" || f == L"CADR") {
        need(1);
        if (a[0].isNil()) return LispValue::nil();
        if (a[0].type != LispValue::Type::List) throw LispError("bad argument type: consp");
        // (a b . c) is held as three items, so its cdr drops the first and stays dotted, (b . c).
        // With two items the cdr is the second one itself: for (1 . 2) it is 2, and CADR of that
        // pair is an error.
        const auto& l = a[0].items();
        if (f == L"CAR") return l[0];
        // The cdr of a dotted pair is its second item itself.
        LispValue rest = a[0].isDotted() && l.size() == 2
                             ? l[1]
                             : consOnto({}, a[0].isDotted() ? LispValue::dotted({l.begin() + 1, l.end()})
                                                            : LispValue::of({l.begin() + 1, l.end()}));
        if (f == L"CDR") return rest;
        // The list had one member, so CADR answers nil.
        if (rest.isNil()) return rest;
        if (rest.type != LispValue::Type::List)
            throw LispError("bad argument type: consp " + toUtf8(lispPrint(rest)));
        return rest.items()[0];
    }
    if (f == L"CONS") {
        need(2);
        if (a.size() > 2) throw LispError("too many arguments");
        // (cons 1 2) gives (1 . 2), and (cons 1 '(2 3)) gives (1 2 3).
        return consOnto({a[0]}, a[1]);
    }
    if (f == L"LENGTH") {
        need(1);
        if (a.size() > 1) throw LispError("too many arguments");
        if (a[0].isNil()) return LispValue::integer(0);
        if (a[0].isDotted()) throw LispError("bad list: " + toUtf8(lispPrint(a[0])));
        if (a[0].type != LispValue::Type::List)
            throw LispError("bad argument type: listp " + toUtf8(lispPrint(a[0])));
        return LispValue::integer(static_cast<long long>(a[0].items().size()));
    }
    if (f == L"NTH") {
        need(2);
        if (a.size() > 2) throw LispError("too many arguments");
        if (a[0].type != LispValue::Type::Int)
            throw LispError("bad argument type: fixnump " + toUtf8(lispPrint(a[0])));
        if (a[1].isNil()) return LispValue::nil();
        if (a[1].type != LispValue::Type::List)
            throw LispError("bad argument type: listp " + toUtf8(lispPrint(a[1])));
        const long long n = a[0].intValue();
        // Members only: the cdr of a dotted list is not one of them.
        const auto members = static_cast<long long>(a[1].items().size()) - (a[1].isDotted() ? 1 : 0);
        return n >= 0 && n < members ? a[1].items()[static_cast<size_t>(n)] : LispValue::nil();
    }
    // ASSOC gives back the whole entry whose first item fits, MEMBER the list from the match on.
    // Both use equalValues, so the key 1.0 finds an entry under 1.
    if (f == L"MEMBER" || f == L"ASSOC") {
        need(2);
        if (a.size() > 2) throw LispError("too many arguments");
        if (a[1].isNil()) return LispValue::nil();
        if (a[1].type != LispValue::Type::List)
            throw LispError("bad argument type: listp " + toUtf8(lispPrint(a[1])));
        const auto& l = a[1].items();
        const size_t members = l.size() - (a[1].isDotted() ? 1 : 0);
        for (size_t k = 0; k < members; ++k) {
            if (f == L"ASSOC") {
                // Members that are no lists have no key and are passed over.
                if (l[k].type == LispValue::Type::List && equalValues(l[k].items()[0], a[0])) return l[k];
            } else if (equalValues(l[k], a[0])) {
                // The tail keeps the dot: looking for b in (a b . c) gives (b . c).
                std::vector<LispValue> tail(l.begin() + static_cast<std::ptrdiff_t>(k), l.end());
                return a[1].isDotted() ? LispValue::dotted(std::move(tail)) : LispValue::of(std::move(tail));
            }
        }
        return LispValue::nil();
    }
    if (f == L"NOT" || f == L"NULL") {
        need(1);
        return a[0].isNil() ? LispValue::t() : LispValue::nil();
    }
    if (f == L"=") {
        need(1);
        // Each argument is compared with the first. Numbers are compared across integer and real,
        // strings with strings, and any other mix gives nil. One argument alone gives T.
        for (size_t k = 1; k < a.size(); ++k) {
            if (a[0].isNumber() && a[k].isNumber()) {
                if (a[0].number() != a[k].number()) return LispValue::nil();
            } else if (a[0].type == LispValue::Type::Str && a[k].type == LispValue::Type::Str) {
                if (a[0].str() != a[k].str()) return LispValue::nil();
            } else {
                return LispValue::nil();
            }
        }
        return LispValue::t();
    }
    if (f == L"ITOA") {
        need(1);
        // Reals are taken too and cut towards zero: 2.9 gives "2" and -2.9 gives "-2".
        return LispValue::str(std::to_wstring(integerOf(num(a[0]))));
    }
    if (f == L"RTOS") {
        // (rtos number [mode [precision]]): mode and precision default to
        // LUNITS and LUPREC.
        need(1);
        if (a.size() > 3) throw LispError("too many arguments");
        const double v = num(a[0]);
        SysVars& vars = SysVars::instance();
        long mode = vars.find(L"LUNITS") ? vars.integer(L"LUNITS") : 2;
        long prec = vars.integer(L"LUPREC");
        // nil keeps the default, so a precision can be given without choosing a mode.
        if (a.size() > 1 && !a[1].isNil()) mode = static_cast<long>(integerOf(num(a[1])));
        if (a.size() > 2 && !a[2].isNil()) prec = static_cast<long>(integerOf(num(a[2])));
        // Checked here so that a bad value is an error; realToString would hold the precision in
        // range silently and treat an unknown mode as decimal.
        if (mode < 1 || mode > 5 || prec < 0 || prec > 8) throw LispError("bad argument value");
        return LispValue::str(realToString(v, static_cast<int>(mode), static_cast<int>(prec)));
    }
    if (f == L"ATOI" || f == L"ATOF") {
        need(1);
        // The result for an argument that is not a string. ATOI reads a real as well and cuts it,
        // so "3.7" gives 3.
        double r = 0;
        if (a[0].type == LispValue::Type::Str) parseReal(a[0].str(), r);
        return f == L"ATOI" ? LispValue::integer(integerOf(r)) : LispValue::real(r);
    }
    if (f == L"STRLEN") {
        need(1);
        if (a[0].type != LispValue::Type::Str) throw LispError("bad argument type: stringp");
        return LispValue::integer(static_cast<long long>(a[0].str().size()));
    }
    if (f == L"EVAL") {
        need(1);
        // The argument was evaluated once with the others, and its value is evaluated here: (eval
        // '(+ 1 2)) first gives the list and then 3.
        return eval(a[0], depth + 1);
    }
    if (f == L"ACAD_COLORDLG") {
        // (acad_colordlg colour [flag]): the host's colour dialog opened on
        // the colour; flag nil leaves out ByLayer and ByBlock. Without the
        // dialog the index is typed at the prompt.
        need(1);
        if (colourDialog()) {
            if (!a[0].isNumber()) throw LispError("bad argument type: numberp");
            // The dialog starts from this value and changes it in place; when it answers false the
            // change is dropped and the result is nil.
            int colour = static_cast<int>(a[0].number());
            const bool allowMeta = a.size() < 2 || !a[1].isNil();
            return colourDialog()(colour, allowMeta) ? LispValue::integer(colour) : LispValue::nil();
        }
        Token t = session().ask(L"\nColor (1-255, BYLAYER 256, BYBLOCK 0): ");
        long n = 0;
        // An answer that is not text, not an integer or outside 0 to 256 gives nil instead of
        // asking again.
        if (t.kind == Token::Kind::Text && parseInt(t.text, n) && n >= 0 && n <= 256)
            return LispValue::integer(n);
        return LispValue::nil();
    }
    found = false;
    return {};
}

// Applied to the result of each call eval makes, so a value that grows step by step is stopped at
// the step that crosses a limit. It returns the reference it was given and makes no copy.
const LispValue& bounded(const LispValue& v) {
    if (v.depth() > kMaxValueDepth) throw LispError("too deeply nested");
    if (v.expandedSize() > kMaxValueSize) throw LispError("list too large");
    return v;
}

// A symbol gives its value, or nil when it has none. A list is a call, and anything else stands
// for itself.
LispValue eval(const LispValue& v, int depth) {
    if (depth > kMaxDepth) throw LispError("too deeply nested");
    if (v.type == LispValue::Type::Sym) {
        DocState& ds = session().doc();
        auto it = ds.lispSymbols.find(v.str());
        return it == ds.lispSymbols.end() ? LispValue::nil() : it->second;
    }
    if (v.type != LispValue::Type::List) return v;
    if (v.isDotted()) throw LispError("bad function call: " + toUtf8(lispPrint(v)));
    // The first item is read without a size test, so a value of type List must hold at least one
    // item; the empty list has to be nil.
    const LispValue& head = v.items()[0];
    // The head is not evaluated, so it must be a plain name and not an expression that yields one.
    if (head.type != LispValue::Type::Sym) throw LispError("bad function: " + toUtf8(lispPrint(head)));
    bool found = false;
    // Built-in names win: a registered function with the same name is not reached from here.
    LispValue r = builtin(head.str(), v, depth, found);
    if (found) return bounded(r);
    // The function is looked up before its arguments run, so that a call of
    // an unknown one (a DEFUN this reader lacks) does nothing at all.
    if (!session().doc().lispFunctions.contains(head.str()))
        throw LispError("no function definition: " + toUtf8(head.str()));
    std::vector<LispValue> args = evalArgs(v, depth);
    if (callRegistered(head.str(), args, r)) return bounded(r);
    // Still reachable when evaluating the arguments has removed the function.
    throw LispError("no function definition: " + toUtf8(head.str()));
}

} // namespace

bool lispRead(const std::wstring& text, LispValue& out, std::wstring& error) {
    Reader r(text);
    return r.read(out, error);
}

// Runs one expression and reports errors itself, so the caller sees only true or false. Reactors
// hear lispWillStart first and then lispEnded or lispCancelled, the latter for errors as well as
// cancels. result is written only on success.
bool lispEvalTopLevel(const std::wstring& text, LispValue& result) {
    // Reactors get only the first line; without a newline, find gives npos and substr takes the
    // whole text.
    std::wstring first = text.substr(0, text.find(L'\n'));
    DocState& ds = session().doc();
    acedEditor->fire([&](AcEditorReactor* r) { r->lispWillStart(first.c_str()); });
    ++ds.lispDepth;
    bool ok = false;
    bool cancelled = false;
    try {
        LispValue form;
        std::wstring err;
        // Thrown inside the try so that a reading error takes the same path as an evaluation
        // error.
        if (!lispRead(text, form, err)) throw LispError(toUtf8(err));
        result = eval(form, 0);
        ok = true;
    } catch (const LispError& e) {
        session().noteError(L"; error: " + fromUtf8(e.what()) + L"\n");
    } catch (const LispCancel&) {
        cancelled = true;
        session().output(L"; error: Function cancelled\n");
    } catch (const std::exception& e) {
        // A function of an application failed underneath.
        session().noteError(L"; error: " + fromUtf8(e.what()) + L"\n");
    }
    --session().doc().lispDepth;
    acedEditor->fire([&](AcEditorReactor* r) {
        if (ok)
            r->lispEnded();
        else
            r->lispCancelled();
    });
    (void)cancelled;
    return ok;
}

// Returns a reference, so the host installs its dialog by assigning to it. While it is empty,
// ACAD_COLORDLG asks at the prompt instead.
std::function<bool(int& colour, bool allowMetaColours)>& colourDialog() {
    static std::function<bool(int&, bool)> dialog;
    return dialog;
}

// Calls a function by name with finished values. Errors and cancels are not reported but come back
// as false, the same answer as for an unknown name, and result is then not set.
bool lispCall(const std::wstring& name, const std::vector<LispValue>& args, LispValue& result) {
    try {
        std::wstring u = upper(name);
        std::vector<LispValue> items;
        items.reserve(args.size() + 1);
        items.push_back(LispValue::sym(u));
        // Built-in functions evaluate their arguments, so each value is wrapped in QUOTE to arrive
        // unchanged; a list would otherwise be run as a call and a symbol replaced by its value.
        for (const auto& a : args)
            items.push_back(LispValue::of({LispValue::sym(L"QUOTE"), a}));
        const LispValue form = LispValue::of(std::move(items));
        bool found = false;
        LispValue r = builtin(u, form, 0, found);
        if (found) {
            result = r;
            return true;
        }
        // A registered function takes values as they are, so it gets the plain arguments and not
        // the quoted form.
        return callRegistered(u, args, result);
    } catch (const LispError&) {
        return false;
    } catch (const LispCancel&) {
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

// Gives the arguments of the innermost running call, or an empty list outside of one. The
// reference points into the frame stack, so use or copy it before evaluating further Lisp.
const std::vector<LispValue>& lispCurrentArgs() {
    static const std::vector<LispValue> none;
    return frames().empty() ? none : frames().back().args;
}

int lispCurrentFunCode() {
    // -1 tells that no registered function is running.
    return frames().empty() ? -1 : frames().back().code;
}

void lispSetResult(LispValue v) {
    // The last value set before the function returns is its result; outside a call the value is
    // dropped.
    if (!frames().empty()) frames().back().result = std::move(v);
}

namespace {

// Writes anything but a list. Void and List give empty text here, as lists are put together by
// lispPrint.
std::wstring printAtom(const LispValue& v) {
    switch (v.type) {
    case LispValue::Type::Nil:
        return L"nil";
    case LispValue::Type::T:
        return L"T";
    case LispValue::Type::Int:
        return std::to_wstring(v.intValue());
    case LispValue::Type::Real:
        return formatReal(v.realValue());
    case LispValue::Type::Sym:
        return v.str();
    case LispValue::Type::Void:
    case LispValue::Type::List:
        return L"";
    case LispValue::Type::Str: {
        std::wstring s = L"\"";
        for (wchar_t c : v.str()) {
            // Quotes, backslashes and newlines are escaped in a form Reader accepts, so the text
            // a"b is written as "a\"b" and reads back the same.
            if (c == L'"' || c == L'\\') s += L'\\';
            if (c == L'\n') {
                s += L"\\n";
                continue;
            }
            s += c;
        }
        return s + L"\"";
    }
    case LispValue::Type::Point2d:
        return L"(" + formatReal(v.point().x) + L" " + formatReal(v.point().y) + L")";
    case LispValue::Type::Point3d:
        return L"(" + formatReal(v.point().x) + L" " + formatReal(v.point().y) + L" " +
               formatReal(v.point().z) + L")";
    case LispValue::Type::EName:
        return L"<Entity name: " + std::to_wstring(v.ename()[0]) + L">";
    case LispValue::Type::PickSet:
        return L"<Selection set: " + std::to_wstring(v.ename()[0]) + L">";
    }
    return L"";
}

} // namespace

// Each turn either writes the value in cur or moves the innermost open list one step on. For (1 (2
// . 3)) it writes "(", "1", a blank, "(", "2", " . ", "3" and the two closing parentheses.
std::wstring lispPrint(const LispValue& v) {
    // Lists are walked with a stack of their own, not by recursion, and the
    // text stops at its ceiling however large the value is.
    struct Open {
        const LispValue* list;
        // The index of the item to write next; equal to the list's size, it means the list can be
        // closed.
        std::size_t next;
    };
    std::vector<Open> open;
    std::wstring out;
    const LispValue* cur = &v;
    while (true) {
        if (cur) {
            if (cur->type == LispValue::Type::List) {
                out += L'(';
                open.push_back({cur, 0});
            } else {
                out += printAtom(*cur);
            }
            cur = nullptr;
        }
        // Checked on each turn, so the text passes the ceiling by little more than one atom before
        // it is cut and marked with dots.
        if (out.size() > kMaxPrinted) {
            out.resize(kMaxPrinted);
            return out + L" ...";
        }
        if (open.empty()) return out;
        Open& top = open.back();
        if (top.next < top.list->items().size()) {
            // No separator goes before the first item, and the last item of a dotted list gets " .
            // " because it is the cdr.
            if (top.next > 0)
                out += top.list->isDotted() && top.next + 1 == top.list->items().size() ? L" . " : L" ";
            // The index moves on now, because opening a nested list on the next turn may move the
            // stack and make top invalid. The pointers go into v, which must not change during the
            // walk.
            cur = &top.list->items()[top.next++];
        } else {
            out += L')';
            open.pop_back();
        }
    }
}

} // namespace ed
