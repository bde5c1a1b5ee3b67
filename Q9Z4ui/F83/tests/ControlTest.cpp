// Colon words, control structures, loops, tick and the interpreter words.
#include "ForthFixture.h"

namespace {

using F83Control = ForthTest;

TEST_F(F83Control, ColonWordsAndStructures) {
    const std::vector<Case> cases = {
        {": SQ DUP * ; 3 SQ", {9}},
        {": SUM 0 5 0 DO I + LOOP ; SUM", {10}},
        {": SKIP 0 5 5 ?DO 1+ LOOP ; SKIP", {0}},
        {": T IF 1 ELSE 2 THEN ; 0 T -1 T 7 T", {2, 1, 1}},
        {": T2 IF 1 THEN ; 0 T2 5 T2", {1}},
        {": UP 0 BEGIN 1+ DUP 10 = UNTIL ; UP", {10}},
        {": WH 0 BEGIN DUP 5 < WHILE 1+ REPEAT ; WH", {5}},
        {": EV 0 10 0 DO I + 2 +LOOP ; EV", {20}},
        {": LV 0 10 0 DO I 3 = IF LEAVE THEN 1+ LOOP ; LV", {3}},
        {": NEST 3 0 DO 2 0 DO J LOOP LOOP ; NEST", {0, 0, 1, 1, 2, 2}},
        {": FACT DUP 1 > IF DUP 1- FACT * THEN ; 10 FACT", {3628800}},
        {": AG 0 BEGIN 1+ DUP 3 = IF EXIT THEN AGAIN ; AG", {3}},
        {": LIT5 [ 5 ] LITERAL ; LIT5", {5}},
        {": TK ['] DUP ; 4 TK EXECUTE", {4, 4}},
        {": IMM 9 ; IMMEDIATE : USE [COMPILE] IMM ; USE", {9}},
        {"4 ' DUP EXECUTE", {4, 4}},
        {": MYIF COMPILE ?BRANCH >MARK ; IMMEDIATE : MYTHEN >RESOLVE ; IMMEDIATE : M 0 MYIF 1 MYTHEN 2 ; M",
         {2}},
        {": MYBEGIN <MARK ; IMMEDIATE : MYUNTIL COMPILE ?BRANCH <RESOLVE ; IMMEDIATE : CNT 0 MYBEGIN 1+ DUP "
         "4 = MYUNTIL ; CNT",
         {4}},
    };
    for (const Case& c : cases) {
        Eval("CLEAR");
        EXPECT_EQ(Eval(c.line), c.status) << c.line << "\n" << out;
        EXPECT_EQ(Stack(), c.stack) << c.line;
    }
}

TEST_F(F83Control, OutputOfWords) {
    EXPECT_EQ(Eval(": SQ DUP * ; 3 SQ ."), 0);
    EXPECT_EQ(out, "9 ");
    EXPECT_EQ(Eval(": HI .\" \"Hello\" ; HI"), 0);
    EXPECT_EQ(out, "Hello");
    EXPECT_EQ(Eval(".( \"typed\""), 0);
    EXPECT_EQ(out, "typed");
}

TEST_F(F83Control, CompilerWordsOutsideDefinition) {
    for (const char* word : {"IF", "ELSE", "THEN", "BEGIN", "DO", "LOOP", ";", "[", "LITERAL", "[']",
                             "[COMPILE]", ".\"", "ABORT\"", "<MARK", ">MARK", "COMPILE"}) {
        Eval("CLEAR 1 2");
        EXPECT_EQ(Eval(word), F83::kCompileOnly) << word;
        EXPECT_EQ(out, "\nCompiler word outside definition.\nWalkback:\n   " + std::string(word) + "\n")
            << word;
        EXPECT_TRUE(Stack().empty());
    }
}

TEST_F(F83Control, TickOnTheSameLine) {
    EXPECT_EQ(Eval("1 2 ' 5"), 0);
    EXPECT_EQ(out, "\nWord not specified when expected.\n");
    EXPECT_TRUE(Stack().empty());
    EXPECT_EQ(Eval("' NOSUCH 3"), 0);
    EXPECT_EQ(out, " 'NOSUCH' undefined ");
    EXPECT_EQ(Stack(), (std::vector<F83::Cell>{3}));
    // Typed at the end of a line: the next word, on a later line, is taken.
    Eval("CLEAR 4 '");
    EXPECT_EQ(Eval("DUP EXECUTE"), 0);
    EXPECT_EQ(Stack(), (std::vector<F83::Cell>{4, 4}));
    // From a colon word the word must follow on the same line.
    Eval("CLEAR : T ' ;");
    EXPECT_EQ(Eval("1 T"), 0);
    EXPECT_EQ(out, "\nWord requested by ` not on same input line.\n");
    EXPECT_TRUE(Stack().empty());
    EXPECT_EQ(Eval("5 T DUP EXECUTE"), 0);
    EXPECT_EQ(Stack(), (std::vector<F83::Cell>{5, 5}));
}

TEST_F(F83Control, QuitStopsCallersAndKeepsTheStack) {
    EXPECT_EQ(Eval(": Q 1 QUIT 2 ; : CALLER Q 3 ; CALLER 4"), 0);
    EXPECT_EQ(Stack(), (std::vector<F83::Cell>{1, 4}));
    EXPECT_EQ(Eval(": AB 1 ABORT 2 ; 7 AB 8"), 0);
    EXPECT_EQ(Stack(), (std::vector<F83::Cell>{8}));
}

TEST_F(F83Control, AbortQuotePrintsAndTheLineGoesOn) {
    EXPECT_EQ(Eval(": A 1 ABORT\" \"boom\" 2 ; : B A 3 ; 9 B 5"), 0);
    EXPECT_EQ(out, "boomWalkback:\n   ABORT\"\n   A\n   B\n");
    EXPECT_EQ(Stack(), (std::vector<F83::Cell>{5}));
}

TEST_F(F83Control, DeepRecursionIsBounded) {
    EXPECT_EQ(Eval(": R R ; R"), F83::kReturnStackOverflow);
    EXPECT_EQ(out.substr(0, 25), "\nReturn stack overflow.\nW");
    EXPECT_EQ(Eval("1 2 +"), 0);
    EXPECT_EQ(Stack(), (std::vector<F83::Cell>{3}));
}

// Loops that never reach their exit keep their meaning; the step budget
// ends them.
TEST_F(F83Control, EndlessLoopsEndAtTheStepLimit) {
    forth.SetStepLimit(100000);
    for (const char* line : {": L1 BEGIN AGAIN ; L1", ": L2 0 5 DO LOOP ; L2", ": L3 5 0 DO 0 +LOOP ; L3",
                             ": L4 5 0 DO -1 +LOOP ; L4"}) {
        EXPECT_EQ(Eval(line), F83::kStepLimit) << line;
        EXPECT_EQ(out.substr(0, 22), "\nStep limit exceeded.\n") << line;
    }
    EXPECT_STREQ(F83::ErrorText(F83::kStepLimit), "Step limit exceeded");
    // Each call from the host gets the whole budget again.
    EXPECT_EQ(Eval(": FIN 0 20000 0 DO 1+ LOOP ; FIN"), 0);
    EXPECT_EQ(Eval("FIN DROP FIN"), 0);
}

// The budget is exact at its boundary: a word that takes exactly the budget
// ends, and one step less stops it, for short runs and for runs long enough
// to pass through the fast loop and back into the checked steps.
TEST_F(F83Control, StepBudgetIsExactAtItsBoundary) {
    ASSERT_EQ(Eval(": SHORT 1 DROP ; : INNER 1+ ; : XT ['] INNER EXECUTE ;"), 0);
    ASSERT_EQ(Eval(": LONG 0 30000 0 DO LOOP DROP ; : CALLS 0 100000 0 DO INNER LOOP DROP ;"), 0);
    ASSERT_EQ(Eval(": SLOW 0 20000 0 DO DEPTH DROP LOOP DROP ;"), 0);
    struct Budget {
        const char* line;
        std::uint64_t steps;
    };
    // (LIT) DROP EXIT; 3 (LIT) (XDO) n (XLOOP) DROP EXIT; each call adds
    // (NEST) 1+ EXIT; DEPTH and DROP run through their routines.
    const Budget budgets[] = {
        {"SHORT", 3}, {"LONG", 30006}, {"CALLS", 400006}, {"SLOW", 60006}, {"5 XT DROP", 5},
    };
    for (const Budget& b : budgets) {
        forth.SetStepLimit(b.steps);
        EXPECT_EQ(Eval(b.line), 0) << b.line;
        forth.SetStepLimit(b.steps - 1);
        EXPECT_EQ(Eval(b.line), F83::kStepLimit) << b.line;
        EXPECT_EQ(out.substr(0, 22), "\nStep limit exceeded.\n") << b.line;
        EXPECT_TRUE(Stack().empty()) << b.line;
    }
}

TEST_F(F83Control, BreakFromAHostWord) {
    int calls = 0;
    forth.DefinePrimitive("BRK", [&](F83::Cell) {
        if (++calls == 3) forth.Break();
    });
    EXPECT_EQ(Eval(": T BEGIN BRK AGAIN ; T"), F83::kBreakSignal);
    EXPECT_EQ(out, "\nBreak signal.\nWalkback:\n   BRK\n   T\n");
    EXPECT_EQ(Eval("1"), 0);
}

TEST_F(F83Control, FindReportsImmediacy) {
    EXPECT_EQ(Eval("\"dup\" FIND SWAP ' DUP = \"IF\" FIND SWAP DROP"), 0);
    EXPECT_EQ(Stack(), (std::vector<F83::Cell>{-1, -1, 1}));
    EXPECT_EQ(Eval("CLEAR \"nosuch\" DUP FIND SWAP ROT ="), 0);
    EXPECT_EQ(Stack(), (std::vector<F83::Cell>{0, -1}));
}

TEST_F(F83Control, StateAndBrackets) {
    EXPECT_EQ(Eval("STATE @ ] STATE @ [ "), 0);
    EXPECT_EQ(Stack(), (std::vector<F83::Cell>{0}));
    EXPECT_EQ(Eval(": T [ STATE @ ] LITERAL ; CLEAR T"), 0);
    EXPECT_EQ(Stack(), (std::vector<F83::Cell>{0}));
}

} // namespace
