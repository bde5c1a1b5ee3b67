// Error reports, walkback, trace, comments and the state carried between lines.
#include "ForthFixture.h"

namespace {

using Cells = std::vector<F83::Cell>;
using F83Errors = ForthTest;

// The walkback names the failing word first and its callers after it. The 8 is not pushed, because
// the error ends the line as well as the running words.
TEST_F(F83Errors, ReportWithWalkbackEmptiesTheStacks) {
    EXPECT_EQ(Eval(": INNER 1 0 / ; : OUTER 5 INNER ; 7 OUTER 8"), F83::kDivideByZero);
    EXPECT_EQ(out, "\nDivide by zero.\nWalkback:\n   /\n   INNER\n   OUTER\n");
    EXPECT_TRUE(Stack().empty());
    // The WALKBACK setting belongs to the machine and outlasts an error, so the last line has to
    // turn it on again.
    EXPECT_EQ(Eval("0 WALKBACK OUTER"), F83::kDivideByZero);
    EXPECT_EQ(out, "\nDivide by zero.\n");
    EXPECT_EQ(Eval("-1 WALKBACK 1 2 +"), 0);
    EXPECT_EQ(Stack(), (Cells{3}));
}

TEST_F(F83Errors, ErrorsEndDefinitionsAndPendingNames) {
    // THEN takes the 5 left by the brackets as the address to resolve and refuses it. The error
    // also closes the open definition, so STATE reads 0 on the next line.
    EXPECT_EQ(Eval(": T [ 5 ] THEN"), F83::kBadPointer);
    EXPECT_EQ(Eval("STATE @"), 0);
    EXPECT_EQ(Stack(), (Cells{0}));
    EXPECT_EQ(Eval("CLEAR VARIABLE"), 0);
    std::string many;
    // One push more than the 100 cells of the stack. The overflow must also drop the name VARIABLE
    // was waiting for, or SEVEN would be defined instead of reported.
    for (int i = 0; i < 101; ++i)
        many += "1 ";
    EXPECT_EQ(Eval(many.c_str()), F83::kStackOverflow);
    EXPECT_EQ(Eval("SEVEN"), F83::kUndefinedWord); // no name pending any more
}

TEST_F(F83Errors, UndefinedWords) {
    EXPECT_EQ(Eval("1 FOO 2"), F83::kUndefinedWord);
    EXPECT_EQ(out, " 'FOO' undefined ");
    EXPECT_EQ(Stack(), (Cells{1})); // no abort; the rest of the line is not read
    // The report shows the name in upper case, and the unfinished definition is closed. The 1 from
    // the first line is still there, so the stack becomes 1 0.
    EXPECT_EQ(Eval(": T nosuch ;"), F83::kUndefinedWord);
    EXPECT_EQ(out, " 'NOSUCH' undefined ");
    EXPECT_EQ(Eval("STATE @"), 0);
    EXPECT_EQ(Stack(), (Cells{1, 0}));
}

TEST_F(F83Errors, ErrorTexts) {
    // These texts are for the host and differ from the printed reports: -13 gives a longer text
    // than the "Divide by zero." shown on output. Codes without a text give an empty string, not
    // null.
    const std::vector<std::pair<int, const char*>> texts = {
        {-1, "Stack overflow"},
        {-2, "Stack underflow"},
        {-3, "Return stack overflow"},
        {-4, "Return stack underflow"},
        {-5, "Heap overflow"},
        {-6, "Bad heap pointer"},
        {-7, "Undefined word"},
        {-8, "Attempt to  FORGET} protected symbol"},
        {-9, "Compiler word outside definition"},
        {-10, "Runaway string"},
        {-11, "Runaway comment in file"},
        {-12, "Asynchronous break signal received"},
        {-13, "Attempt to divide by zero"},
        {0, ""},
        {-99, ""},
        {7, ""},
    };
    for (const auto& [status, text] : texts)
        EXPECT_STREQ(F83::ErrorText(status), text) << status;
}

TEST_F(F83Errors, Trace) {
    // TRACE does not show itself when it turns tracing on, but the TRACE that turns it off is
    // still shown, as the flag is set while it starts. Literals are shown with the operand
    // compiled after them.
    EXPECT_EQ(Eval(": T 5 \"s\" DROP 1.5 ; -1 TRACE T 0 TRACE"), 0);
    EXPECT_EQ(out, "\nTrace: T \nTrace: (LIT) 5 \nTrace: (STRLIT) \"s\" \nTrace: DROP \nTrace: (FLIT) 1.5 "
                   "\nTrace: EXIT \nTrace: TRACE ");
}

TEST_F(F83Errors, CommentsAndLines) {
    EXPECT_EQ(Eval("1 ( a comment ) 2 \\ the rest 3"), 0);
    EXPECT_EQ(Stack(), (Cells{1, 2}));
    // An open comment, an open definition and a pending name each survive the end of a line: 4 is
    // pushed before the comment and 5 after it closes two calls later.
    EXPECT_EQ(Eval("CLEAR 4 ( open"), 0);
    EXPECT_EQ(Eval("still inside"), 0);
    EXPECT_EQ(Eval("closed ) 5"), 0);
    EXPECT_EQ(Stack(), (Cells{4, 5}));
    EXPECT_EQ(Eval("CLEAR 1 2"), 0);
    EXPECT_EQ(Eval("+"), 0);
    EXPECT_EQ(Stack(), (Cells{3}));
    EXPECT_EQ(Eval("CLEAR : TWO"), 0);
    EXPECT_EQ(Eval("2 ;"), 0);
    EXPECT_EQ(Eval("TWO"), 0);
    EXPECT_EQ(Stack(), (Cells{2}));
    EXPECT_EQ(Eval("CLEAR VARIABLE"), 0);
    EXPECT_EQ(Eval("LATER 3 LATER ! LATER @"), 0);
    EXPECT_EQ(Stack(), (Cells{3}));
}

TEST_F(F83Errors, DoesOutsideADefiningWord) {
    EXPECT_EQ(Eval(": X 1 ; DOES>"), 0); // no entry being defined: nothing happens
    // CREATE has made Y the newest entry, so DOES> goes ahead here and finds no return address to
    // take.
    EXPECT_EQ(Eval("CREATE Y DOES>"), F83::kReturnStackUnderflow);
    EXPECT_EQ(Eval("X"), 0);
}

TEST_F(F83Errors, ReturnStackWordsOutsideLoops) {
    // J needs more than the single cell put there by >R, and L runs a loop end compiled by hand
    // with no loop begun.
    for (const char* line : {"I", "J", "LEAVE", "5 >R J", ": L [ ' (XLOOP) , 0 , ] ; L"})
        EXPECT_EQ(Eval(line), F83::kReturnStackUnderflow) << line;
    std::string many;
    // Each >R takes its 1 off again, so the data stack stays shallow and the return stack fills
    // first, at 100 cells.
    for (int i = 0; i < 101; ++i)
        many += "1 >R ";
    EXPECT_EQ(Eval(many.c_str()), F83::kReturnStackOverflow);
}

} // namespace
