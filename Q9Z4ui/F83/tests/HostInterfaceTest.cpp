// The host's interface: host words and variables, pushes and pops, finding
// and executing words, marks, and allocation failures.
#include "ForthFixture.h"

namespace {

using Cells = std::vector<F83::Cell>;
using F83Host = ForthTest;

TEST_F(F83Host, HostWordsReceiveTheirEntry) {
    F83::Cell seen = 0;
    forth.DefinePrimitive("DOUBLE", [&](F83::Cell entry) {
        seen = entry;
        forth.PushInt(forth.PopInt() * 2);
    });
    EXPECT_EQ(Eval("21 DOUBLE : QUAD DOUBLE DOUBLE ; 1 QUAD"), 0);
    EXPECT_EQ(Stack(), (Cells{42, 4}));
    // The name is searched in upper case and the entry found is pushed. It equals what the handler
    // received, although the last calls came from inside QUAD.
    EXPECT_EQ(forth.FindWord("double"), 1);
    EXPECT_EQ(forth.PopCell(), seen);
    // The name is kept as given, so a lower-case host word is not found.
    forth.DefinePrimitive("lower", [](F83::Cell) {});
    EXPECT_EQ(Eval("lower"), F83::kUndefinedWord);
}

TEST_F(F83Host, VariablesAndStrings) {
    // The pointer leads to the variable's own cell in the heap, so the host sees what Forth stores
    // there without a further call.
    F83::Cell* delay = forth.DefineVariable("TOOLTIP_DELAY", 1000);
    ASSERT_NE(delay, nullptr);
    EXPECT_EQ(*delay, 1000);
    EXPECT_EQ(Eval("TOOLTIP_DELAY @ . 5 tooltip_delay !"), 0);
    EXPECT_EQ(out, "1000 ");
    EXPECT_EQ(*delay, 5);
    F83::Cell* minus = forth.DefineVariable("MINUS", -1);
    EXPECT_EQ(*minus, 4294967295LL); // the value in the low half, the high half 0
    EXPECT_EQ(Eval("MINUS ?"), 0);
    EXPECT_EQ(out, "-1 ");

    char* path = forth.DefineStringVariable("MENU_PATH", 64);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path[0], 0);
    // Forth has its own backslash escape: C++ passes on two backslashes and Forth stores one.
    EXPECT_EQ(Eval("\"c:\\\\menus\" MENU_PATH STRCPY"), 0);
    EXPECT_STREQ(path, "c:\\menus");
    char* greeting = forth.DefineString("GREETING", "hello");
    EXPECT_STREQ(greeting, "hello");
    EXPECT_EQ(Eval("GREETING TYPE"), 0);
    EXPECT_EQ(out, "hello");
}

TEST_F(F83Host, FindAndExecuteATextWord) {
    EXPECT_EQ(Eval(": MENU_PATH \"c:\\\\menus\" ;"), 0);
    // Finding a word pushes its entry and Execute takes it from there, so the two calls belong
    // together. A failed search pushes nothing, as the empty stack below shows.
    EXPECT_EQ(forth.FindWordW(L"menu_path"), 1);
    EXPECT_EQ(forth.Execute(), 0);
    EXPECT_STREQ(forth.PopString(), L"c:\\menus");
    EXPECT_EQ(forth.FindWord("NOSUCH"), 0);
    EXPECT_TRUE(Stack().empty());
    // A button word leaves three integers.
    EXPECT_EQ(Eval(": ORTHO_1 7 2 20 ;"), 0);
    ASSERT_EQ(forth.FindWord("ORTHO_1"), 1);
    EXPECT_EQ(forth.Execute(), 0);
    EXPECT_EQ(forth.PopInt(), 20);
    EXPECT_EQ(forth.PopInt(), 2);
    EXPECT_EQ(forth.PopInt(), 7);
}

// An override word: the entry popped, the argument pushed under it, run,
// then a flag and a text popped.
TEST_F(F83Host, OverrideWordRoundTrip) {
    // Copies the argument to the free heap at HERE, appends to it there, and leaves that address
    // with the flag -1 on top. Nothing is allotted, so the text lasts only until the heap there is
    // used again.
    EXPECT_EQ(Eval(": 20_2 HERE STRCPY \" extra\" HERE STRCAT HERE -1 ;"), 0);
    F83::Cell* const before = forth.GetStackPointer();
    ASSERT_EQ(forth.FindWordW(L"20_2"), 1);
    const F83::Cell entry = forth.PopCell();
    // The entry has to be on top when Execute is called, so the argument can't simply be pushed
    // after the search. The umlauts also test the way from wide text into the heap and back.
    EXPECT_EQ(forth.PushString(L"Grüße"), 0);
    EXPECT_EQ(forth.PushCell(entry), 0);
    EXPECT_EQ(forth.Execute(), 0);
    EXPECT_EQ(forth.PopInt(), -1);
    EXPECT_STREQ(forth.PopString(), L"Grüße extra");
    // Entry, argument, text and flag are all used up; an override may not leave cells behind for
    // the next call.
    EXPECT_EQ(forth.GetStackPointer(), before);
}

TEST_F(F83Host, ExecuteNestsInsideRunningWords) {
    forth.DefinePrimitive("CALLSQ", [&](F83::Cell) {
        if (forth.FindWord("SQ")) forth.Execute();
    });
    // The nested run returns to T, which goes on with its own code: 3 squared is 9, plus 1 is 10.
    EXPECT_EQ(Eval(": SQ DUP * ; : T 3 CALLSQ 1 + ; T"), 0);
    EXPECT_EQ(Stack(), (Cells{10}));
    // A failing nested word returns its status; the caller's status is kept.
    forth.DefinePrimitive("CALLBAD", [&](F83::Cell) {
        forth.FindWord("BAD");
        EXPECT_EQ(forth.Execute(), F83::kDivideByZero);
    });
    // The error in BAD empties the stacks, return stack included, so T2 never reaches its 5. The
    // line itself goes on with 6 and reports success.
    EXPECT_EQ(Eval("CLEAR : BAD 1 0 / ; : T2 CALLBAD 5 ; T2 6"), 0);
    EXPECT_EQ(Stack(), (Cells{6}));
}

TEST_F(F83Host, ExecuteAcceptsOnlyEntries) {
    forth.PushCell(5);
    EXPECT_EQ(forth.Execute(), F83::kBadPointer);
    // The first refusal emptied the stack, so there is no entry left to take.
    EXPECT_EQ(forth.Execute(), F83::kStackUnderflow);
}

TEST_F(F83Host, PopsOnAnEmptyStack) {
    EXPECT_EQ(forth.PopInt(), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(forth.PopCell(), 0);
    EXPECT_EQ(forth.PopReal(), 0.0);
    EXPECT_STREQ(forth.PopString(), L"");
    // A host word that finds nothing to pop gets 0 and the machine goes on,
    // the running word and the compilation included.
    forth.DefinePrimitive("ARG+1", [&](F83::Cell) { forth.PushInt(forth.PopInt() + 1); });
    EXPECT_EQ(Eval(": T ARG+1 5 ; T : U 6 ; U"), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(Stack(), (Cells{1, 5, 6}));
    Eval("CLEAR");
    // Unlike an empty stack, a cell that is no valid address is reported; the caller still gets an
    // empty text and not null.
    forth.PushCell(12345);
    out.clear();
    EXPECT_STREQ(forth.PopString(), L"");
    EXPECT_EQ(out, "\nBad pointer.\n");
    // A text whose terminator lies beyond the memory block.
    const F83::Cell end = machine.HeapEnd();
    // Fills the last byte of the heap, so a text starting there has no terminator inside it.
    forth.PushCell(end - 1);
    EXPECT_EQ(Eval("65 SWAP C!"), 0);
    forth.PushCell(end - 1);
    EXPECT_STREQ(forth.PopString(), L"");
}

TEST_F(F83Host, LongTexts) {
    // 511 characters is the longest text PopString returns: the first text fits exactly, and the
    // one of 600 loses its last 89.
    const std::string long511(511, 'x');
    ASSERT_NE(forth.DefineString("LONG", long511.c_str()), nullptr);
    EXPECT_EQ(Eval("LONG"), 0);
    EXPECT_EQ(std::wstring(forth.PopString()), std::wstring(511, L'x'));
    ASSERT_NE(forth.DefineString("LONGER", std::string(600, 'y').c_str()), nullptr);
    EXPECT_EQ(Eval("LONGER"), 0);
    EXPECT_EQ(std::wstring(forth.PopString()), std::wstring(511, L'y'));
    // Pushed texts have a smaller limit: 263 of the 300 characters are kept, and the status is
    // still 0.
    EXPECT_EQ(forth.PushString(std::wstring(300, L'z').c_str()), 0);
    EXPECT_EQ(Eval("STRLEN"), 0);
    EXPECT_EQ(Stack(), (Cells{263}));
}

TEST_F(F83Host, PushesAndStackPositions) {
    EXPECT_EQ(forth.GetStackLimit() - forth.GetStackBottom(), 100);
    EXPECT_EQ(forth.GetStackPointer(), forth.GetStackBottom());
    // The integer is widened with its sign, so it reads back as -1 from a whole cell.
    EXPECT_EQ(forth.PushInt(-1), 0);
    EXPECT_EQ(forth.PushReal(2.5), 0);
    EXPECT_EQ(forth.GetStackPointer() - forth.GetStackBottom(), 2);
    EXPECT_EQ(forth.PopReal(), 2.5);
    EXPECT_EQ(forth.PopCell(), -1);
    // Exactly 100 cells fit. The next push fails and empties the stack, so it must be filled again
    // before the text push can be tested.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(forth.PushInt(i), 0);
    EXPECT_EQ(forth.PushInt(100), F83::kStackOverflow);
    EXPECT_EQ(out, "\nStack overflow.\n");
    EXPECT_EQ(forth.GetStackPointer(), forth.GetStackBottom()); // the report empties the stacks
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(forth.PushInt(i), 0);
    EXPECT_EQ(forth.PushString(L"x"), F83::kStackOverflow);
}

TEST_F(F83Host, TokenBuffer) {
    EXPECT_EQ(Eval("1 2 nosuch"), F83::kUndefinedWord);
    // The buffer holds the word as typed, while the undefined word report shows it in upper case.
    EXPECT_STREQ(forth.GetTokenBuffer(), "nosuch");
}

TEST_F(F83Host, ResetUnwindsToTheInitialMark) {
    EXPECT_EQ(Eval(": X 1 ; VARIABLE V 1 2 3"), 0);
    forth.DefinePrimitive("HOSTW", [](F83::Cell) {});
    forth.Reset();
    EXPECT_EQ(forth.FindWord("X"), 0);
    EXPECT_EQ(forth.FindWord("HOSTW"), 0);
    EXPECT_TRUE(Stack().empty());
    EXPECT_EQ(Eval("HERE"), 0);
    // One cell of 8 bytes is already in use at the initial mark, so HERE does not return to the
    // very start of the heap.
    EXPECT_EQ(Stack()[0], machine.HeapBase() + 8);
}

TEST_F(F83Host, HandlesShareTheMachine) {
    EXPECT_EQ(Eval(": SHARED 9 ;"), 0);
    // A handle takes its mark when it is made. SHARED is older than this one, so resetting the
    // second handle leaves it alone.
    F83 second(machine);
    EXPECT_EQ(second.FindWord("SHARED"), 1);
    second.Reset(); // its own initial mark: SHARED stays
    EXPECT_EQ(forth.FindWord("SHARED"), 1);
}

// Running out of memory refuses the definition; it never ends the process.
TEST_F(F83Host, AllocationFailures) {
    // The setting is used up by the allocation it refuses. It is set again before each attempt,
    // and Y can be defined at the end without turning it off.
    machine.SimulateOutOfMemory(true);
    EXPECT_EQ(Eval(": X 1 ;"), F83::kHeapOverflow);
    EXPECT_EQ(out.substr(0, 16), "\nHeap overflow.\n");
    // The refused definition must not leave a partly made entry that could be found.
    EXPECT_EQ(Eval("X"), F83::kUndefinedWord);
    machine.SimulateOutOfMemory(true);
    EXPECT_EQ(forth.DefinePrimitive("P", [](F83::Cell) {}), F83::kHeapOverflow);
    EXPECT_EQ(forth.FindWord("P"), 0);
    machine.SimulateOutOfMemory(true);
    EXPECT_EQ(forth.DefineVariable("V", 1), nullptr);
    EXPECT_EQ(Eval(": Y 2 ; Y"), 0);
    EXPECT_EQ(Stack(), (Cells{2}));
}

TEST_F(F83Host, InitialisationFailure) {
    f83::Machine broken;
    broken.SimulateOutOfMemory(true);
    // Construction does not throw. Each later call has to cope with the missing memory: calls with
    // a status return the overflow, while pops and searches give 0, an empty text or null.
    F83 handle(broken);
    EXPECT_FALSE(handle.IsReady());
    EXPECT_EQ(handle.Evaluate("1 2 +"), F83::kHeapOverflow);
    // The machine is tested before the file, or this would report that the file cannot be opened.
    EXPECT_EQ(handle.LoadFile(L"/nonexistent"), F83::kHeapOverflow);
    EXPECT_EQ(handle.Execute(), F83::kHeapOverflow);
    EXPECT_EQ(handle.FindWord("DUP"), 0);
    EXPECT_EQ(handle.PushInt(1), F83::kHeapOverflow);
    EXPECT_EQ(handle.PopInt(), 0);
    EXPECT_STREQ(handle.PopString(), L"");
    EXPECT_EQ(handle.DefineVariable("V", 1), nullptr);
    EXPECT_EQ(handle.DefinePrimitive("P", [](F83::Cell) {}), F83::kHeapOverflow);
    handle.Reset();
}

TEST(F83Process, DefaultHandlesShareOneMachine) {
    // Without a machine argument, handles use one machine for the whole process, which outlives
    // this test.
    F83 first;
    ASSERT_TRUE(first.IsReady());
    first.SetOutput([](std::string_view) {});
    EXPECT_EQ(first.Evaluate(": PROCESS_WIDE 1 ;"), 0);
    F83 second;
    EXPECT_EQ(second.FindWord("PROCESS_WIDE"), 1);
    // Takes off the entry pushed by the search; an entry address is not 0.
    EXPECT_EQ(second.PopInt() != 0, true);
    // Removes the word through the handle made before it, so that later users of the shared
    // machine don't find it.
    first.Reset();
    EXPECT_EQ(second.FindWord("PROCESS_WIDE"), 0);
}

} // namespace
