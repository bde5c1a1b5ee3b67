// Texts and their bounds, and the formats taken from script text.
#include <atomic>
#include <cstdlib>
#include <new>

#include "ForthFixture.h"

// Allocations counted while a test asks for it: every plain form of new
// and delete goes through malloc and free.
namespace {
std::atomic<bool> g_countAllocations{false};
std::atomic<int> g_allocations{0};

void* CountedAllocation(std::size_t size) noexcept {
    if (g_countAllocations) ++g_allocations;
    return std::malloc(size ? size : 1);
}

// Kept out of line: inlined into a delete of a pointer that an inlined new
// gave, GCC takes the free for one of a mismatched allocation
// (-Wmismatched-new-delete), though both ends are these replacements.
[[gnu::noinline]] void CountedRelease(void* p) noexcept {
    std::free(p);
}
} // namespace

void* operator new(std::size_t size) {
    if (void* p = CountedAllocation(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return CountedAllocation(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return CountedAllocation(size);
}
void operator delete(void* p) noexcept {
    CountedRelease(p);
}
void operator delete[](void* p) noexcept {
    CountedRelease(p);
}
void operator delete(void* p, std::size_t) noexcept {
    CountedRelease(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    CountedRelease(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    CountedRelease(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    CountedRelease(p);
}

namespace {

using Cells = std::vector<F83::Cell>;

class F83Text : public ForthTest {
protected:
    // Runs the line, then types the text at HERE.
    std::string Typed(const char* line) {
        Eval("CLEAR");
        std::string text = line;
        text += " HERE TYPE";
        const int status = Eval(text.c_str());
        EXPECT_EQ(status, 0) << line << "\n" << out;
        return out;
    }
};

TEST_F(F83Text, TextWords) {
    EXPECT_EQ(Eval("\"abc\" STRLEN \"abc\" \"abd\" STRCMP \"b\" \"a\" COMPARE \"x\" \"x\" STRCMP"), 0);
    EXPECT_EQ(Stack(), (Cells{3, -1, 1, 0}));
    EXPECT_EQ(Typed("\"hello\" 1 2 HERE SUBSTR"), "el");
    EXPECT_EQ(Typed("\"hello\" 1 -1 HERE SUBSTR"), "ello");
    EXPECT_EQ(Typed("\"hello\" 1 0 HERE SUBSTR"), "");
    EXPECT_EQ(Typed("\"hello\" 3 99 HERE SUBSTR"), "lo");
    EXPECT_EQ(Typed("\"hello\" 5 1 HERE SUBSTR"), "");
    EXPECT_EQ(Typed("\"ab\" HERE S! \"cd\" HERE S+ \"e\" HERE STRCAT"), "abcde");
    EXPECT_EQ(Typed("\"abc\" HERE STRCPY HERE HERE STRCAT"), "abcabc");
}

TEST_F(F83Text, SubstrStartMustLieInTheText) {
    EXPECT_EQ(Eval("\"hello\" -1 2 HERE SUBSTR"), F83::kBadPointer);
    EXPECT_EQ(Eval("\"hello\" 6 2 HERE SUBSTR"), F83::kBadPointer);
}

TEST_F(F83Text, SearchAndConversions) {
    EXPECT_EQ(Eval("\"hello\" DUP \"l\" STRCHAR SWAP - \"hello\" \"z\" STRCHAR"), 0);
    EXPECT_EQ(Stack(), (Cells{2, 0}));
    EXPECT_EQ(Eval("CLEAR \"0x1F rest\" DUP STRINT"), 0);
    ASSERT_EQ(Stack().size(), 3u);
    EXPECT_EQ(Stack()[1] - Stack()[0], 4);
    EXPECT_EQ(Stack()[2], 31);
    EXPECT_EQ(Eval("CLEAR \"99999999999\" STRINT SWAP DROP \"-010\" STRINT SWAP DROP"), 0);
    EXPECT_EQ(Stack(), (Cells{2147483647, -8}));
    EXPECT_EQ(Eval("CLEAR \"1.5e2x\" DUP STRREAL"), 0);
    ASSERT_EQ(Stack().size(), 3u);
    EXPECT_EQ(Stack()[1] - Stack()[0], 5);
    EXPECT_EQ(Stack()[2], Real(150.0));
}

TEST_F(F83Text, TextTokens) {
    EXPECT_EQ(Eval("\"a\\tb\\\"c\" STRLEN \"\\n\" C@"), 0);
    EXPECT_EQ(Stack(), (Cells{5, 10}));
    EXPECT_EQ(Eval("\"abc"), F83::kRunawayString);
    EXPECT_EQ(out, "\nRunaway string: abc\n");
    EXPECT_EQ(Eval("\"ab\\"), F83::kRunawayString);
    // A text token holds at most 127 characters.
    std::string line = "CLEAR \"" + std::string(200, 'x') + "\" STRLEN";
    EXPECT_EQ(Eval(line.c_str()), 0);
    EXPECT_EQ(Stack(), (Cells{127}));
}

// Texts typed while interpreting go into a ring of four buffers.
TEST_F(F83Text, TemporaryRing) {
    EXPECT_EQ(Eval("\"a\" \"b\" \"c\" \"d\" \"e\""), 0);
    const Cells s = Stack();
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s[0], s[4]);
    EXPECT_EQ(s[1] - s[0], 264);
    EXPECT_EQ(s[0], machine.BlockBase());
}

// Every written text must fit in the machine's memory with its terminator,
// and every text read must end there.
TEST_F(F83Text, WrittenRangesAreTested) {
    const F83::Cell end = machine.HeapEnd();
    const std::vector<std::pair<std::string, int>> cases = {
        {"\"ab\" T STRCPY", 0},
        {"\"abc\" T STRCPY", F83::kBadPointer},
        {"\"ab\" T STRCPY \"c\" T STRCAT", F83::kBadPointer},
        {"\"abcdef\" 0 3 T SUBSTR", F83::kBadPointer},
        {"\"abcdef\" 0 2 T SUBSTR", 0},
        {"42 \"%d\" T STRFORM", 0},
        {"420 \"%d\" T STRFORM", F83::kBadPointer},
        {"2.5 \"%.1f\" T FSTRFORM", F83::kBadPointer},
        {"65 T C! 65 T 1+ C! 65 T 2+ C! T TYPE", F83::kBadPointer},
        {"65 T C! 65 T 1+ C! 65 T 2+ C! T STRLEN", F83::kBadPointer},
    };
    for (const auto& [line, status] : cases) {
        Eval("CLEAR");
        forth.PushCell(end - 3);
        const std::string text = "CONSTANT T " + line;
        EXPECT_EQ(Eval(text.c_str()), status) << line << "\n" << out;
        Eval("FORGET T");
    }
    EXPECT_EQ(Eval("5 TYPE"), F83::kBadPointer);
    EXPECT_EQ(Eval("\"a\" 0 STRCPY"), F83::kBadPointer);
}

TEST_F(F83Text, FormatsTakeExactlyOneConversionOfTheirKind) {
    EXPECT_EQ(Typed("42 \"n=%5d|\" HERE STRFORM"), "n=   42|");
    EXPECT_EQ(Typed("42 \"100%% %x\" HERE STRFORM"), "100% 2a");
    EXPECT_EQ(Typed("-1 \"%ld %%\" HERE STRFORM"), "-1 %");
    EXPECT_EQ(Typed("2147483647 1 + \"%d\" HERE STRFORM"), "-2147483648");
    EXPECT_EQ(Typed("2147483647 1 + \"%lld\" HERE STRFORM"), "2147483648");
    // "h" and "hh" narrow the value as the C library does.
    EXPECT_EQ(Typed("70000 \"%hd\" HERE STRFORM"), "4464");
    EXPECT_EQ(Typed("300 \"%hhu\" HERE STRFORM"), "44");
    EXPECT_EQ(Typed("-1 \"%hx\" HERE STRFORM"), "ffff");
    // The format may lie where the result goes.
    EXPECT_EQ(Typed("\"<%05d>\" HERE STRCPY 42 HERE HERE STRFORM"), "<00042>");
    EXPECT_EQ(Typed("2.5 \"%.2f mm\" HERE FSTRFORM"), "2.50 mm");
    EXPECT_EQ(Typed("1.5e10 \"%g\" HERE FSTRFORM"), "1.5e+10");
    for (const char* line :
         {"42 \"%s\" HERE STRFORM", "42 \"%d %d\" HERE STRFORM", "42 \"%f\" HERE STRFORM",
          "42 \"plain\" HERE STRFORM", "42 \"%n\" HERE STRFORM", "42 \"%*d\" HERE STRFORM",
          "42 \"%99999d\" HERE STRFORM", "42 \"%\" HERE STRFORM", "2.5 \"%d\" HERE FSTRFORM",
          "2.5 \"%f%f\" HERE FSTRFORM", "2.5 \"%p\" HERE FSTRFORM"}) {
        EXPECT_EQ(Eval(line), F83::kBadFormat) << line;
        EXPECT_EQ(out.substr(0, 13), "\nBad format.\n") << line;
    }
    EXPECT_STREQ(F83::ErrorText(F83::kBadFormat), "Bad format");
}

TEST_F(F83Text, CompiledTexts) {
    EXPECT_EQ(Eval(": GREET \"hello world\" ; GREET TYPE GREET STRLEN"), 0);
    EXPECT_EQ(out, "hello world");
    EXPECT_EQ(Stack(), (Cells{11}));
    EXPECT_EQ(Eval("CLEAR : E \"\" ; E STRLEN : S7 \"1234567\" ; S7 STRLEN : S8 \"12345678\" ; S8 STRLEN"),
              0);
    EXPECT_EQ(Stack(), (Cells{0, 7, 8}));
}

// Running words work in the machine's own memory: formatting a text and
// passing a command allocate nothing.
TEST_F(F83Text, RunningTextWordsAllocateNothing) {
    ASSERT_EQ(Eval(": F 1 + DUP \"n=%5d|\" HERE STRFORM 2.5 \"%.2f mm\" HERE FSTRFORM ; "
                   ": C \"echo hi\" SYSTEM DROP ; 0 F"),
              0);
    forth.SetCommandProcessor([](const char*) { return 0; });
    g_allocations = 0;
    g_countAllocations = true;
    const int status = Eval("F F F C C");
    g_countAllocations = false;
    EXPECT_EQ(status, 0);
    EXPECT_EQ(g_allocations, 0);
}

TEST_F(F83Text, System) {
    EXPECT_EQ(Eval("\"echo hi\" SYSTEM"), 0);
    EXPECT_EQ(Stack(), (Cells{7}));
    EXPECT_EQ(commands, (std::vector<std::string>{"echo hi"}));
}

} // namespace
