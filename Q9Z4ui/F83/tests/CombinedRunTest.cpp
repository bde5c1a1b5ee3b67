// Runs of common words that the fast loop takes as one operation: the same
// results, errors, reports, high-water marks and step counts as the words
// taken one by one.
#include <string>
#include <vector>

#include "ForthFixture.h"

namespace {

using Cells = std::vector<F83::Cell>;
using F83Combined = ForthTest;

struct Outcome {
    int status = 0;
    std::string out;
    Cells stack;
};

// One line on a fresh machine. A budget below the fast loop's reserve runs
// every word through the checked step, one by one; no budget lets the fast
// loop take the line.
Outcome RunLine(const std::string& line, std::uint64_t budget) {
    f83::Machine machine;
    F83 forth(machine);
    Outcome r;
    forth.SetOutput([&r](std::string_view text) { r.out.append(text); });
    forth.SetStepLimit(budget);
    r.status = forth.Evaluate(line.c_str());
    r.stack.assign(forth.GetStackBottom(), forth.GetStackPointer());
    forth.Evaluate("MEMSTAT");
    return r;
}

constexpr std::uint64_t kOneByOne = 9000;
constexpr std::uint64_t kUnlimited = 0;

std::string Zeros(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "0 ";
    return s;
}

TEST_F(F83Combined, SameOutcomeAsTheWordsOneByOne) {
    const struct {
        std::string line;
        Cells stack; // expected; empty for the error rows
        int status;
    } cases[] = {
        // Results.
        {": T 0 10 0 DO I + LOOP ; T", {45}, 0},
        {": T 0 3 0 DO 4 0 DO I J + + LOOP LOOP ; T", {30}, 0},
        {"CREATE B 16 ALLOT : T 8 0 DO I B I + C! LOOP 0 8 0 DO B I + C@ + LOOP ; T", {28}, 0},
        {"VARIABLE V : T 5 V ! 3 V +! V @ -2 V +! V @ ; T", {8, 6}, 0},
        {"CREATE B 8 ALLOT : T 4 0 DO I 1+ B I + C! LOOP B 0 4 0 DO OVER I + C@ + LOOP SWAP 4 0 DO DUP I + "
         "C@ "
         "ROT + SWAP LOOP DROP ; T",
         {20},
         0},
        {"7 CONSTANT K : T 1 K + ; T", {8}, 0},
        {": T 17 5 MOD -17 5 / 3 4 - 6 3 AND 6 3 OR 6 3 XOR ; T", {2, -3, -1, 2, 7, 5}, 0},
        {": T 2 2 = 2 3 <> 1 2 < 1 2 > 7 3 * 1 1 + 1 2 + 1+ ; T", {-1, -1, -1, 0, 21, 2, 4}, 0},
        // Errors inside a run: the later word fails as it does alone.
        {": T 5 0 MOD ; T", {}, F83::kDivideByZero},
        {": T 5 0 / ; 1 T", {}, F83::kDivideByZero},
        {": T 3 MOD ; T", {}, F83::kStackUnderflow},
        {": T 1 0 DO I + LOOP ; T", {}, F83::kStackUnderflow},
        {": T 1 0 DO J + LOOP ; 1 T", {}, F83::kReturnStackUnderflow},
        {": T 1 0 DO I J + LOOP ; T", {}, F83::kReturnStackUnderflow},
        {"VARIABLE V : T V ! ; T", {}, F83::kStackUnderflow},
        {"VARIABLE V : T V +! ; T", {}, F83::kStackUnderflow},
        {"7 CONSTANT K : T K + ; T", {}, F83::kStackUnderflow},
        {": T + 1+ ; 1 T", {}, F83::kStackUnderflow},
        {": T 1 0 DO -99999999 I + C@ LOOP ; T", {}, F83::kBadPointer},
        {": T 1 0 DO 5 -99999999 I + C! LOOP ; T", {}, F83::kBadPointer},
        {": T 1 0 DO -99999999 DUP I + C@ LOOP ; T", {}, F83::kBadPointer},
        // The built-in call word has no body to enter.
        {": T (NEST) ; T", {}, F83::kBadPointer},
        // Full stacks: the skipped push overflows as it does alone.
        {"VARIABLE V : T 1 V +! ; " + Zeros(99) + "T", {}, F83::kStackOverflow},
        {"VARIABLE V : T V @ ; " + Zeros(100) + "T", {}, F83::kStackOverflow},
        {": T 1 0 DO I + LOOP ; " + Zeros(100) + "T", {}, F83::kStackOverflow},
        {": T 1 0 DO 1 0 DO I J + LOOP LOOP ; " + Zeros(99) + "T", {}, F83::kStackOverflow},
        {": T 3 + ; " + Zeros(100) + "T", {}, F83::kStackOverflow},
        {"CREATE B : T 1 0 DO B I + LOOP ; " + Zeros(99) + "T", {}, F83::kStackOverflow},
        {": T 1 0 DO DUP I + LOOP ; " + Zeros(99) + "T", {}, F83::kStackOverflow},
        // Every word that pushes, at a full stack.
        {": T DUP ; " + Zeros(100) + "T", {}, F83::kStackOverflow},
        {": T OVER ; " + Zeros(100) + "T", {}, F83::kStackOverflow},
        {": T 2DUP ; " + Zeros(99) + "T", {}, F83::kStackOverflow},
        {": T ?DUP ; " + Zeros(99) + "1 T", {}, F83::kStackOverflow},
        {": T 1 >R DUP R> ; " + Zeros(99) + "T", {}, F83::kStackOverflow},
        {": T 1 >R DUP R@ ; " + Zeros(99) + "T", {}, F83::kStackOverflow},
        {": T 1.5E0 ; " + Zeros(100) + "T", {}, F83::kStackOverflow},
        {"1 2 2CONSTANT P : T P ; " + Zeros(99) + "T", {}, F83::kStackOverflow},
        {": MK CREATE , DOES> @ ; 5 MK M : T M ; " + Zeros(100) + "T", {}, F83::kStackOverflow},
        {": T 1 0 DO I LOOP ; " + Zeros(100) + "T", {}, F83::kStackOverflow},
        {": T 1 0 DO 1 0 DO J LOOP LOOP ; " + Zeros(100) + "T", {}, F83::kStackOverflow},
        // And at a full return stack: calls, loops, EXECUTE and >R.
        {"VARIABLE X : R X @ EXECUTE ; ' R X ! : T R ; T", {}, F83::kReturnStackOverflow},
        {": T 200 0 DO I >R LOOP ; T", {}, F83::kReturnStackOverflow},
        {"VARIABLE X : R 1 0 DO X @ EXECUTE LOOP ; ' R X ! R", {}, F83::kReturnStackOverflow},
        {"VARIABLE X : R 1 0 ?DO X @ EXECUTE LOOP ; ' R X ! R", {}, F83::kReturnStackOverflow},
        {"VARIABLE XT : MK CREATE , DOES> DROP XT @ EXECUTE ; 5 MK M ' M XT ! M",
         {},
         F83::kReturnStackOverflow},
        // Deep stacks that still fit: the high-water mark counts the skipped push.
        {"VARIABLE V : T 1 V +! V @ ; " + Zeros(98) + "T", {}, 0},
        {"CREATE B : T 1 0 DO B I + DROP LOOP ; " + Zeros(97) + "T", {}, 0},
        {": T 1 0 DO DUP I + LOOP ; " + Zeros(97) + "T", {}, 0},
        {": T 1 0 DO 1 0 DO I J + LOOP LOOP ; " + Zeros(98) + "T", {}, 0},
    };
    for (const auto& c : cases) {
        const Outcome alone = RunLine(c.line, kOneByOne);
        const Outcome combined = RunLine(c.line, kUnlimited);
        EXPECT_EQ(alone.status, c.status) << c.line;
        if (c.status == 0 && !c.stack.empty()) {
            EXPECT_EQ(alone.stack, c.stack) << c.line;
        }
        EXPECT_EQ(combined.status, alone.status) << c.line;
        EXPECT_EQ(combined.stack, alone.stack) << c.line;
        // The report, its walkback and the memory statistics.
        EXPECT_EQ(combined.out, alone.out) << c.line;
    }
}

// The budget counts every word of a combined run: a word that takes exactly
// the budget ends, and one step less stops it.
TEST_F(F83Combined, BudgetCountsEveryWordOfARun) {
    ASSERT_EQ(Eval("VARIABLE V 3 CONSTANT K"), 0);
    ASSERT_EQ(Eval(": ARITH 0 20000 0 DO I + 7 MOD K + LOOP DROP ;"), 0);
    ASSERT_EQ(Eval(": VARS 0 V ! 20000 0 DO 1 V +! V @ DROP LOOP ;"), 0);
    ASSERT_EQ(Eval(": NEST 0 100 0 DO 200 0 DO I J + + 1+ 1 + LOOP LOOP DROP ;"), 0);
    struct Budget {
        const char* line;
        std::uint64_t steps;
    };
    // ARITH: 3 (LIT) (XDO), each round I + (LIT) MOD K + (XLOOP), DROP EXIT.
    // VARS: (LIT) V ! (LIT) (LIT) (XDO), each round (LIT) V +! V @ DROP
    // (XLOOP), EXIT. NEST: 3 (LIT) (XDO), each outer round (LIT) (LIT) (XDO)
    // (XLOOP) and each inner round I J + + 1+ (LIT) + (XLOOP), DROP EXIT.
    const Budget budgets[] = {
        {"ARITH", 4 + 20000 * 7 + 2},
        {"VARS", 6 + 20000 * 7 + 1},
        {"NEST", 4 + 100 * 4 + 100 * 200 * 8 + 2},
    };
    for (const Budget& b : budgets) {
        forth.SetStepLimit(b.steps);
        EXPECT_EQ(Eval(b.line), 0) << b.line;
        EXPECT_TRUE(Stack().empty()) << b.line;
        forth.SetStepLimit(b.steps - 1);
        EXPECT_EQ(Eval(b.line), F83::kStepLimit) << b.line;
        EXPECT_EQ(out.substr(0, 22), "\nStep limit exceeded.\n") << b.line;
    }
}

} // namespace
