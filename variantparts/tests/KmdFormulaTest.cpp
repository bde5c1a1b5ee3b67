// The formula language as a table of cases: priorities, functions in
// degrees, the range rule, variables and every error.
#include <gtest/gtest.h>

#include <cmath>
#include <cwchar>
#include <string>

#include "DecimalText.h"
#include "kmd/FormulaEvaluator.h"

using namespace kmd;

namespace {

struct Vars {
    LibEntityList names;
    LibEntityList values;
    Vars() {
        auto add = [&](const wchar_t* n, std::optional<std::wstring> v) {
            names.push_back({std::wstring(n), {}});
            values.push_back({std::move(v), {}});
        };
        add(L"x", L"10");
        add(L"d", L"  12.5mm");
        add(L"empty", std::nullopt);
        add(L"big", L"2e35");
        add(L"x", L"99"); // a second x: the first match wins
        add(L"lenA", L"7");
    }
    FormulaVariables view() const { return {&names, &values}; }
};

struct Case {
    const wchar_t* formula;
    double value; // expected when error == 0
    int error;
};

} // namespace

TEST(KmdFormula, Table) {
    const Case cases[] = {
        // precedence and associativity
        {L"(2+3)*4", 20, 0},
        {L"2+3*4", 14, 0},
        {L"2*3/4", 1.5, 0},
        {L"x-4-3", 3, 0},
        {L"8/4/2", 1, 0},
        {L"-x", -10, 0},
        {L"2*(3+(4-1))", 12, 0},
        {L"((7))", 7, 0},
        {L"1+2<4", 1, 0},
        {L"1<2=1", 0, 0}, // "<" is searched before "=": 1<(2=1)
        // numbers: whole texts only; exponent signs do not split
        {L"5-3", 2, 0},
        {L"1e-3", 0.001, 0},
        {L"-2.5", -2.5, 0},
        {L"2*1e-3", 0.002, 0},
        {L"1E+2+1", 101, 0},
        {L".5+5.", 5.5, 0},
        // conditional, logic, comparisons
        {L"1?5:7", 5, 0},
        {L"0?5:7", 7, 0},
        {L"-1?5", 0, 0},
        {L"1?5", 5, 0},
        {L"x>5?(x<20?1:2):3", 1, 0},
        {L"0?1/0:4", 4, 0},
        {L"1&&0", 0, 0},
        {L"2&&3", 1, 0},
        {L"0&&1/0", 0, 0},
        {L"0||2", 1, 0},
        {L"1||1/0", 1, 0},
        {L"0||0", 0, 0},
        {L"3>=3", 1, 0},
        {L"3<=2", 0, 0},
        {L"3>2", 1, 0},
        {L"3<2", 0, 0},
        {L"2=2.0", 1, 0},
        {L"2=3", 0, 0},
        // functions in degrees
        {L"sin(30)", 0.5, 0},
        {L"cos(60)", 0.5, 0},
        {L"tan(45)", 1, 0},
        {L"sin(390)", 0.5, 0},
        {L"sin(-330)", 0.5, 0},
        {L"asin(0.5)", 30, 0},
        {L"acos(0.5)", 60, 0},
        {L"atan(1)", 45, 0},
        {L"sqrt(16)", 4, 0},
        {L"sqr(3)", 9, 0},
        {L"sqrt(sqr(5))", 5, 0},
        {L"2*sin(90)", 2, 0},
        // variables
        {L"x", 10, 0},
        {L"d*2", 25, 0},
        {L"empty+1", 1, 0},
        {L"big", 0, 0},
        {L"lenA", 7, 0},
        {L"le nA", 7, 0},
        {L"nope", 0, 59},
        {L"X", 0, 59},
        // range
        {L"1e-40", 0, 0},
        {L"1e36", 0, 63},
        {L"1e20*1e20", 0, 63},
        {L"1e400", 0, 63},
        // errors
        {L"", 0, 50},
        {L"   ", 0, 50},
        {L"((1)", 0, 51},
        {L"(1))", 0, 52},
        {L")1(", 0, 59},
        {L"1/0", 0, 53},
        {L"asin(-2)", 0, 54},
        {L"asin(2)", 0, 55},
        {L"acos(-2)", 0, 56},
        {L"acos(2)", 0, 57},
        {L"sqrt(-1)", 0, 58},
        {L"1/0+sqrt(-1)", 0, 53},
    };
    const Vars vars;
    std::wstring buffer;
    for (const Case& c : cases) {
        double result = -12345.0;
        const int error = EvaluateFormula(c.formula, vars.view(), buffer, result);
        const std::string label(c.formula, c.formula + std::wcslen(c.formula));
        EXPECT_EQ(error, c.error) << label;
        if (c.error == 0)
            EXPECT_NEAR(result, c.value, 1e-9) << label;
        else
            EXPECT_EQ(result, -12345.0) << label << ": a failed evaluation leaves the output";
    }
}

TEST(KmdFormula, LongAndDeepFormulasStayBounded) {
    const Vars vars;
    std::wstring buffer;
    double result = 0;
    // Huge angles are reduced in one step.
    ASSERT_EQ(EvaluateFormula(L"sin(1e34)+cos(-1e34)", vars.view(), buffer, result), 0);
    EXPECT_LE(std::fabs(result), 2.0);
    std::wstring sum = L"1";
    while (sum.size() < 9998)
        sum += L"+1";
    ASSERT_EQ(EvaluateFormula(sum, vars.view(), buffer, result), 0);
    EXPECT_EQ(result, 5000.0);

    const std::wstring deep = std::wstring(4000, L'(') + L"2" + std::wstring(4000, L')');
    ASSERT_EQ(EvaluateFormula(deep, vars.view(), buffer, result), 0);
    EXPECT_EQ(result, 2.0);

    // Only the first 10000 characters are kept: the cut leaves an open parenthesis.
    const std::wstring tooLong = L"(" + std::wstring(10050, L'1') + L")";
    EXPECT_EQ(EvaluateFormula(tooLong, vars.view(), buffer, result), 51);
}

TEST(KmdFormula, WithoutVariables) {
    std::wstring buffer;
    double result = 0;
    EXPECT_EQ(EvaluateFormula(L"a+1", {}, buffer, result), 59);
    EXPECT_EQ(EvaluateFormula(L"3*4", {}, buffer, result), 0);
    EXPECT_EQ(result, 12.0);
}

// A formula evaluated again runs its kept parsed form: as its variables'
// values and names change, it gives the value and the error that a first
// evaluation of the same text gives (leading blanks make a text of its own,
// evaluated from its text), and so after many other texts have come.
TEST(KmdFormula, AFormulaEvaluatedAgainGivesWhatAFreshParseGives) {
    const wchar_t* formulas[] = {
        L"d*0.8+x/2",
        L"(d>10)?(x-2*d):(x-d)",
        L"sqrt(sqr(d)+sqr(x))",
        L"asin(d/20)+acos(x/20)",
        L"x>0&&1/d>0",
        L"x<0||sqrt(d)>1",
        L"1/d+1/x",
        L"sin(d)*1e34*x",
        L"d?x:1/0",
        L"(d)+(lenA)*2",
        L"big*10",
        L"2sqrt(d)",
        L"d=x||d<=x-1",
        L"tan(d)-atan(x)",
        // a constant operand that fails, before or inside a condition
        L"1/0&&x",
        L"sqrt(-1)?2:x",
        L"x?1/0:x",
        L"d||x?asin(2):d",
    };
    const wchar_t* values[] = {L"12", L"-3", L"0", L"abc", L"", L"1e40", L"7.25", L"12"};
    Vars vars;
    std::wstring buffer;
    int fresh = 0;
    for (int round = 0; round < 2; ++round) {
        for (const wchar_t* value : values) {
            *vars.values[1].text = value;                      // d
            *vars.values[0].text = std::wstring(value) + L"1"; // x
            // The second round: names that no longer match.
            vars.names[5].text = round == 0 ? L"lenA" : L"lenB";
            for (const wchar_t* formula : formulas) {
                double again = -1, first = -1;
                // Twice: the second evaluation runs the kept form.
                EvaluateFormula(formula, vars.view(), buffer, again);
                again = -1;
                const int againError = EvaluateFormula(formula, vars.view(), buffer, again);
                EXPECT_EQ(buffer, formula) << "the cleaned text";
                const std::wstring blanks(static_cast<std::size_t>(++fresh), L' ');
                const int firstError = EvaluateFormula(blanks + formula, vars.view(), buffer, first);
                const std::string label(formula, formula + std::wcslen(formula));
                EXPECT_EQ(againError, firstError) << label << " d=" << value;
                EXPECT_EQ(again, first) << label;
            }
        }
    }
}

TEST(KmdDecimalText, LeadingAndWholeNumbers) {
    EXPECT_EQ(LeadingDecimal(L"  12.5mm"), 12.5);
    EXPECT_EQ(LeadingDecimal(L"5-3"), 5.0);
    EXPECT_EQ(LeadingDecimal(L"1e"), 1.0);
    EXPECT_EQ(LeadingDecimal(L"-.5e1x"), -5.0);
    EXPECT_EQ(LeadingDecimal(L"abc"), 0.0);
    EXPECT_EQ(LeadingDecimal(L"0x10"), 0.0);
    EXPECT_EQ(LeadingDecimal(L"inf"), 0.0);
    EXPECT_TRUE(std::isinf(LeadingDecimal(L"1e999")));
    double v = 0;
    EXPECT_TRUE(WholeDecimal(L"+1.5E-2", v));
    EXPECT_DOUBLE_EQ(v, 0.015);
    EXPECT_FALSE(WholeDecimal(L"5-3", v));
    EXPECT_FALSE(WholeDecimal(L"e5", v));
    EXPECT_FALSE(WholeDecimal(L".", v));
    EXPECT_FALSE(WholeDecimal(L"1e", v));
}
