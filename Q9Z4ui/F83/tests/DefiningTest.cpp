// Defining words, DOES>, FORGET and the protected boundary, heap bounds,
// arrays and the dictionary words.
#include "ForthFixture.h"

namespace {

using F83Defining = ForthTest;
using Cells = std::vector<F83::Cell>;

TEST_F(F83Defining, VariablesAndConstants) {
    EXPECT_EQ(Eval("VARIABLE V 5 V ! V @ V ? 3 V +! V @"), 0);
    EXPECT_EQ(Stack(), (Cells{5, 8}));
    EXPECT_EQ(out, "5 ");
    EXPECT_EQ(Eval("CLEAR 42 CONSTANT C 1 2 2CONSTANT CC C CC"), 0);
    EXPECT_EQ(Stack(), (Cells{42, 1, 2}));
    EXPECT_EQ(Eval("CLEAR 2VARIABLE W W @ 7 8 W 2! W 2@"), 0);
    EXPECT_EQ(Stack(), (Cells{0, 7, 8}));
    EXPECT_EQ(Eval("CLEAR 65 HERE C! HERE C@ 300 HERE C! HERE C@"), 0);
    EXPECT_EQ(Stack(), (Cells{65, 44}));
}

TEST_F(F83Defining, CreateDoesAndForget) {
    EXPECT_EQ(Eval("HERE"), 0);
    const F83::Cell before = Stack()[0];
    EXPECT_EQ(Eval("CLEAR : CON CREATE , DOES> @ ; 7 CON SEVEN SEVEN ."), 0);
    EXPECT_EQ(out, "7 ");
    EXPECT_EQ(Eval("FORGET CON HERE"), 0);
    EXPECT_EQ(Stack(), (Cells{before}));
    EXPECT_EQ(Eval("SEVEN"), F83::kUndefinedWord);
    EXPECT_EQ(out, " 'SEVEN' undefined ");
    // The heap given back by a word made with DOES> includes its code cell.
    EXPECT_EQ(Eval("CLEAR : CON CREATE , DOES> @ ; HERE 3 CON THREE FORGET THREE HERE ="), 0);
    EXPECT_EQ(Stack(), (Cells{-1}));
}

TEST_F(F83Defining, RedefinitionWarnsAndTheNewestWins) {
    EXPECT_EQ(Eval(": X 1 ; : X 2 ; X"), 0);
    EXPECT_EQ(out, "\nX isn't unique.");
    EXPECT_EQ(Stack(), (Cells{2}));
    EXPECT_EQ(Eval("CLEAR FORGET X X"), 0);
    EXPECT_EQ(Stack(), (Cells{1}));
}

TEST_F(F83Defining, NamesAreFoundWhateverTheirCase) {
    EXPECT_EQ(Eval(": sq dup * ; 3 SQ 3 sq 3 Sq"), 0);
    EXPECT_EQ(Stack(), (Cells{9, 9, 9}));
}

TEST_F(F83Defining, ForgetStopsAtTheProtectedBoundary) {
    EXPECT_EQ(Eval("FORGET DUP"), F83::kForgetProtected);
    EXPECT_EQ(out, "\nForget protected.\n");
    EXPECT_EQ(Eval("FORGET +"), F83::kForgetProtected);
    EXPECT_EQ(Eval("FORGET NOSUCH"), F83::kUndefinedWord);
    EXPECT_EQ(Eval("1 2 +"), 0);
    EXPECT_EQ(Stack(), (Cells{3}));
}

TEST_F(F83Defining, ForgettingAHostWordLeavesTheHeap) {
    forth.DefinePrimitive("HOSTW", [](F83::Cell) {});
    EXPECT_EQ(Eval("VARIABLE A HERE FORGET HOSTW HERE ="), 0);
    EXPECT_EQ(Stack(), (Cells{0})); // HOSTW is older than A: both go, the heap back to A
    EXPECT_EQ(Eval("CLEAR HOSTW"), F83::kUndefinedWord);
    forth.DefinePrimitive("HOSTW", [](F83::Cell) {});
    EXPECT_EQ(Eval("HERE FORGET HOSTW HERE ="), 0);
    EXPECT_EQ(Stack(), (Cells{-1}));
}

TEST_F(F83Defining, HeapBounds) {
    const std::vector<Case> cases = {
        {"HERE 16 ALLOT HERE SWAP -", {16}},
        {"HERE 5 ALLOT HERE SWAP -", {8}},
        {"HERE -8 ALLOT HERE -", {8}},
        {"-100000 ALLOT", {}, F83::kBadPointer},
        {"100000 ALLOT", {}, F83::kHeapOverflow},
        {"12345 0 !", {}, F83::kBadPointer},
        {"0 @", {}, F83::kBadPointer},
        {"HERE 1 C, HERE SWAP - C= HERE 7 AND", {1, 0}},
        {"-5 STRING S1", {}, F83::kHeapOverflow},
        // The smallest cell as an address: tested without overflowing.
        {"-2147483648 DUP * 2* @", {}, F83::kBadPointer},
        {"-2147483648 DUP * 2* EXECUTE", {}, F83::kBadPointer},
        {"\"x\" -2147483648 DUP * 2* S>NAME!", {}, F83::kBadPointer},
        {": T [ -2147483648 DUP * 2* ] LOOP ;", {}, F83::kBadPointer},
    };
    for (const Case& c : cases) {
        Eval("CLEAR");
        EXPECT_EQ(Eval(c.line), c.status) << c.line << "\n" << out;
        EXPECT_EQ(Stack(), c.stack) << c.line;
    }
}

// The last cell of the heap may be written; nothing past it.
TEST_F(F83Defining, WritesNearTheHeapEnd) {
    const F83::Cell end = machine.HeapEnd();
    forth.PushCell(end - 8);
    EXPECT_EQ(Eval("5 SWAP !"), 0);
    forth.PushCell(end - 7);
    EXPECT_EQ(Eval("5 SWAP !"), F83::kBadPointer);
    forth.PushCell(end - 12);
    EXPECT_EQ(Eval("1 2 ROT 2!"), F83::kBadPointer);
    // STRING and ARRAY test the room for their whole body.
    Eval("HERE");
    const F83::Cell room = end - Stack()[0];
    forth.PushCell(room - 24 - 40);
    EXPECT_EQ(Eval("ALLOT 100 STRING S2"), F83::kHeapOverflow);
    EXPECT_EQ(Eval("16 STRING S3 100 1 8 ARRAY A1"), F83::kHeapOverflow);
    EXPECT_EQ(Eval("S3 DROP 1 1 8 ARRAY A2"), F83::kHeapOverflow);
}

TEST_F(F83Defining, Arrays) {
    EXPECT_EQ(Eval("3 2 2 8 ARRAY A 1 1 A 0 0 A -"), 0);
    EXPECT_EQ(Stack(), (Cells{32}));
    EXPECT_EQ(Eval("CLEAR 9 3 1 A"), 0);
    EXPECT_EQ(out, "\nSubscript out of range.\nWalkback:\n   A\n");
    EXPECT_TRUE(Stack().empty());
    EXPECT_EQ(Eval("CLEAR 7 2 1 A ! 2 1 A @ 0 1 A @"), 0);
    EXPECT_EQ(Stack(), (Cells{7, 0}));
    struct Bad {
        const char* line;
        const char* message;
    };
    // These reports set no status: the line goes on, and the name is no longer pending.
    for (const Bad& b :
         {Bad{"3 1 0 ARRAY B", "Bad array element size"}, Bad{"0 8 ARRAY B", "Bad array subscript count"},
          Bad{"0 1 8 ARRAY B", "Bad array dimension"}}) {
        EXPECT_EQ(Eval(b.line), F83::kUndefinedWord) << b.line;
        EXPECT_EQ(out, std::string("\n") + b.message + ".\nWalkback:\n   ARRAY\n 'B' undefined ");
    }
    EXPECT_EQ(Eval("5 3 8 ARRAY B"), F83::kStackUnderflow);
    EXPECT_EQ(Eval("100000 100000 2 8 ARRAY B"), F83::kHeapOverflow);
    EXPECT_EQ(Eval("4 1 8 ARRAY C"), 0);
    EXPECT_EQ(Eval("CLEAR C"), F83::kStackUnderflow);
}

TEST_F(F83Defining, ImmediateAndRenamingKeepTheBuiltinTable) {
    EXPECT_EQ(Eval("IMMEDIATE \"PLUS\" ' DUP >NAME S>NAME! 4 PLUS"), 0);
    EXPECT_EQ(Stack(), (Cells{4, 4}));
    EXPECT_EQ(Eval("CLEAR \"+\" FIND SWAP DROP"), 0);
    EXPECT_EQ(Stack(), (Cells{1}));
    // Another machine has the table as it was.
    f83::Machine other;
    F83 second(other);
    second.SetOutput([](std::string_view) {});
    EXPECT_EQ(second.Evaluate("\"+\" FIND SWAP DROP 3 DUP"), 0);
    EXPECT_EQ(std::vector<F83::Cell>(second.GetStackBottom(), second.GetStackPointer()), (Cells{-1, 3, 3}));
}

TEST_F(F83Defining, NameFields) {
    EXPECT_EQ(Eval(": SQ DUP * ; ' SQ >NAME HERE NAME>S! HERE TYPE"), 0);
    EXPECT_EQ(out, "SQ");
    EXPECT_EQ(Eval("\"sqr\" ' SQ >NAME S>NAME! \"sqr\" FIND SWAP DROP \"SQR\" FIND SWAP DROP"), 0);
    EXPECT_EQ(Stack(), (Cells{0, 0})); // a name with lower-case letters is no longer found
    EXPECT_EQ(Eval("' DUP >NAME HERE NAME>S!"), F83::kBadPointer);
    EXPECT_EQ(Eval("\"X\" HERE S>NAME!"), F83::kBadPointer);
    EXPECT_EQ(
        Eval("' DUP >BODY BODY> ' DUP = ' DUP >NAME NAME> ' DUP = ' DUP >NAME N>LINK L>NAME ' DUP >NAME ="),
        0);
    EXPECT_EQ(Stack(), (Cells{-1, -1, -1}));
}

TEST_F(F83Defining, ExecuteRunsOnlyEntries) {
    for (const char* line : {"5 EXECUTE", "HERE EXECUTE", "' DUP 8 + EXECUTE"}) {
        EXPECT_EQ(Eval(line), F83::kBadPointer) << line;
    }
    // Cells compiled or stored by hand are tested when they run: an address
    // outside the entries or a code number outside the tables is refused.
    EXPECT_EQ(Eval(": X [ 12345 , ] ; X"), F83::kBadPointer);
    EXPECT_NE(Eval(": Y [ HERE , ] ; Y"), 0);
    EXPECT_EQ(Eval("VARIABLE Z 99999 ' Z 16 + ! Z"), F83::kBadPointer);
    EXPECT_EQ(Eval("1 2 +"), 0);
}

// Compiled code that runs over the heap's last cell is refused when it
// leaves the heap, whether the cells lie on a cell boundary or not, and alike
// in the fast loop and in the checked steps near the end of the budget.
TEST_F(F83Defining, CodeRunningOffTheHeapEndIsRefused) {
    ASSERT_EQ(Eval(": AT ( offset -- ) STATE + >R ;"), 0);
    for (const char* line : {"' DUP STATE 79992 + ! 1 79992 AT", "' DUP STATE 79988 + ! 1 79988 AT",
                             "' 1+ STATE 79995 + ! 1 79995 AT"}) {
        for (std::uint64_t budget : {std::uint64_t{0}, std::uint64_t{100}}) {
            forth.SetStepLimit(budget);
            EXPECT_EQ(Eval(line), F83::kBadPointer) << line << " " << budget;
            EXPECT_EQ(out.substr(0, 14), "\nBad pointer.\n") << line << " " << budget;
            EXPECT_TRUE(Stack().empty()) << line;
        }
    }
    // A return to a cell that holds no entry, and to a place outside the heap.
    EXPECT_EQ(Eval("STATE 79000 + 0 OVER ! >R"), 0);
    EXPECT_EQ(Eval(": BACK STATE 79000 + >R ; BACK"), F83::kBadPointer);
    EXPECT_EQ(Eval(": AWAY 64 >R ; AWAY"), F83::kBadPointer);
}

TEST_F(F83Defining, WordsListsTheNewest) {
    EXPECT_EQ(Eval("WORDS"), 0);
    EXPECT_EQ(out,
              "\n+\n-\n*\n/\nMOD\n/MOD\nMIN\nMAX\nNEGATE\nABS\n=\n<>\n>\n<\n>=\n<=\nAND\nOR\nXOR\nNOT\n");
}

TEST_F(F83Defining, MemoryStatistics) {
    EXPECT_EQ(Eval("1 2 MEMSTAT"), 0);
    EXPECT_EQ(out, "\n             Memory Usage Summary\n\n"
                   "                 Current   Maximum    Items     Percent\n"
                   "  Memory Area     usage     used    allocated   in use \n"
                   "   Stack             2         2       100         2\n"
                   "   Return stack      0         0       100         0\n"
                   "   Heap              1         1     10000         0\n");
}

} // namespace
