// Arithmetic, logic and stack words: input line, resulting stack or status.
#include "ForthFixture.h"

namespace {

class F83ArithStack : public ForthTest {
protected:
    // Each line starts from an empty stack, so cases do not depend on one another. Stacks are
    // listed bottom first. An error row has no expected stack: it must leave the stack empty,
    // whatever was on it.
    void Check(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            Eval("CLEAR");
            const int status = Eval(c.line);
            EXPECT_EQ(status, c.status) << c.line << "\n" << out;
            if (c.status == 0)
                EXPECT_EQ(Stack(), c.stack) << c.line;
            else
                EXPECT_TRUE(Stack().empty()) << c.line << ": an error empties the stack";
        }
    }
};

// Division truncates toward zero and the remainder takes the sign of the dividend: -7 by 2 gives
// -3 and -1. /MOD leaves the quotient on top. 2/ truncates too: -3 gives -1, where an arithmetic
// shift would give -2.
TEST_F(F83ArithStack, IntegerArithmetic) {
    Check({
        {"1 2 +", {3}},
        {"1 2 -", {-1}},
        {"6 7 *", {42}},
        {"7 2 /", {3}},
        {"-7 2 /", {-3}},
        {"-7 2 MOD", {-1}},
        {"7 2 /MOD", {1, 3}},
        {"7 0 /", {}, F83::kDivideByZero},
        {"7 0 MOD", {}, F83::kDivideByZero},
        {"3 9 MIN 3 9 MAX", {3, 9}},
        {"5 NEGATE -5 ABS", {-5, 5}},
        {"1 1+ 1 2+ 1 1- 1 2-", {2, 3, 0, -1}},
        {"5 2* -3 2/ 3 2/", {10, -1, 1}},
        {"2147483647 1 +", {2147483648LL}},
        {"1 +", {}, F83::kStackUnderflow},
    });
}

// -2147483648 squared is 2^62, and doubling it wraps to the smallest cell, -2^63. Its quotient by
// -1 does not fit a cell; the word must return the same value, and MOD zero, instead of trapping
// in the processor.
TEST_F(F83ArithStack, SmallestCellDividedByMinusOneWraps) {
    Check({
        {"-2147483648 DUP * 2* DUP -1 / =", {-1}},
        {"-2147483648 DUP * 2* -1 MOD", {0}},
    });
}

// A literal keeps its low 32 bits, read as signed: 4294967297 is 2^32 + 1 and gives 1. A leading 0
// means octal, so 010 is 8.
TEST_F(F83ArithStack, LiteralsAreThirtyTwoBits) {
    Check({
        {"0x10 010 -5", {16, 8, -5}},
        {"0xFFFFFFFF", {-1}},
        {"4294967297", {1}},
        {"-0x10", {-16}},
    });
}

// True is -1, all bits set. SHIFT goes left for a positive count and right for a negative one, on
// the low 32 bits taken as unsigned: -1 shifted by 0 gives 4294967295. A count of 33 acts as 1.
TEST_F(F83ArithStack, ComparisonAndLogic) {
    Check({
        {"5 2 > 2 5 > 2 5 < 5 5 >= 5 6 <= 5 5 = 5 6 <>", {-1, 0, -1, -1, -1, -1, -1}},
        {"0 NOT -1 NOT", {-1, 0}},
        {"0 0= 3 0<> -2 0< 2 0>", {-1, -1, -1, -1}},
        {"12 10 AND 12 10 OR 12 10 XOR", {8, 14, 6}},
        {"1 3 SHIFT 8 -3 SHIFT -1 0 SHIFT", {8, 1, 4294967295LL}},
        {"1 33 SHIFT", {2}},
        {"1 SHIFT", {}, F83::kStackUnderflow},
    });
}

// PICK and ROLL count from 0 at the top, after their own operand is taken: 2 ROLL does the same as
// ROT. With two cells left, index 2 is already one too deep.
TEST_F(F83ArithStack, StackWords) {
    Check({
        {"1 2 DUP DROP SWAP OVER", {2, 1, 2}},
        {"3 ?DUP 0 ?DUP", {3, 3, 0}},
        {"1 2 3 ROT", {2, 3, 1}},
        {"1 2 3 -ROT", {3, 1, 2}},
        {"1 2 3 2 ROLL", {2, 3, 1}},
        {"1 2 1 ROLL", {2, 1}},
        {"1 2 3 0 PICK", {1, 2, 3, 3}},
        {"1 2 3 2 PICK", {1, 2, 3, 1}},
        {"1 2 3 4 2SWAP", {3, 4, 1, 2}},
        {"1 2 3 4 2OVER", {1, 2, 3, 4, 1, 2}},
        {"1 2 3 4 5 6 2ROT", {3, 4, 5, 6, 1, 2}},
        {"1 2 2DUP 2DROP", {1, 2}},
        {"1 2 3 DEPTH", {1, 2, 3, 3}},
        {"1 2 CLEAR 4", {4}},
        {"5 >R 6 R@ R>", {6, 5, 5}},
        {"1 SWAP", {}, F83::kStackUnderflow},
        {"1 2 -1 PICK", {}, F83::kStackUnderflow},
        {"1 2 2 PICK", {}, F83::kStackUnderflow},
        {"1 2 -1 ROLL", {}, F83::kStackUnderflow},
        {"1 2 2 ROLL", {}, F83::kStackUnderflow},
        {"R>", {}, F83::kReturnStackUnderflow},
    });
}

// The limit is exactly 100 cells. No CLEAR comes between the lines, so the full stack is carried
// over and the single push of the next line must fail.
TEST_F(F83ArithStack, StackOverflowIsReported) {
    std::string line;
    for (int i = 0; i < 100; ++i)
        line += "1 ";
    EXPECT_EQ(Eval(line.c_str()), 0);
    EXPECT_EQ(Stack().size(), 100u);
    EXPECT_EQ(Eval("1"), F83::kStackOverflow);
    EXPECT_EQ(out, "\nStack overflow.\n");
    EXPECT_TRUE(Stack().empty());
}

TEST_F(F83ArithStack, OutputWordsPrintThirtyTwoBits) {
    // The sum is 2147483648 in its cell, but output shows the low 32 bits as signed, hence the
    // negative number. The expected texts also show that out holds the output of the latest Eval
    // alone.
    EXPECT_EQ(Eval("2147483647 1 + . -1 . CR"), 0);
    EXPECT_EQ(out, "-2147483648 -1 \n");
    EXPECT_EQ(Eval(".S"), 0);
    EXPECT_EQ(out, "Stack: Empty.");
    EXPECT_EQ(Eval("1 -2 .S"), 0);
    EXPECT_EQ(out, "Stack: 1 -2 ");
    EXPECT_EQ(Eval("CLEAR VARIABLE V 77 V ! V ?"), 0);
    EXPECT_EQ(out, "77 ");
}

} // namespace
