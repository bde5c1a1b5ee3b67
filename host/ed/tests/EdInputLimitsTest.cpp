// Hostile script and LISP input: list literals held compactly, integer
// arithmetic that cannot trap, and one size limit for every input source.
#include <climits>
#include <sstream>

#include "EdFixture.h"
#include "ed/DocState.h"
#include "ed/EdText.h"
#include "ed/InputSource.h"
#include "ed/Lisp.h"

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's allocator counts what is allocated.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace {

std::size_t allocatedBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// A million numbers in a literal: the list keeps a small multiple of the
// text's bytes, not a heap object a number.
TEST_F(EdTest, LargeListLiteralsAreHeldCompactly) {
    constexpr int kCount = 1000000;
    std::wstring text = L"(setq big '(";
    text.reserve(2 * kCount + 32);
    for (int i = 0; i < kCount; ++i)
        text += i % 2 ? L"7 " : L"2.5 ";
    text += L"))";
    const std::size_t utf8Bytes = text.size();
    const std::size_t before = allocatedBytes();
    ed::LispValue result;
    ASSERT_TRUE(ed::lispEvalTopLevel(text, result));
    const std::size_t kept = allocatedBytes() - before;
    EXPECT_LT(kept, 8 * utf8Bytes) << kept << " bytes kept for " << utf8Bytes << " bytes of text";
    ASSERT_EQ(result.type, ed::LispValue::Type::List);
    EXPECT_EQ(result.items().size(), static_cast<std::size_t>(kCount));
    EXPECT_EQ(result.items()[1].intValue(), 7);
    EXPECT_EQ(result.items()[0].realValue(), 2.5);
}

TEST_F(EdTest, IntegerArithmeticWrapsInsteadOfTrapping) {
    const std::pair<const wchar_t*, long long> cases[] = {
        {L"(* 9223372036854775807 2)", -2},
        {L"(+ 9223372036854775807 1)", LLONG_MIN},
        {L"(- (- 0 9223372036854775807 1))", LLONG_MIN},
        {L"(/ (- 0 9223372036854775807 1) -1)", LLONG_MIN},
    };
    for (const auto& [text, expected] : cases) {
        ed::LispValue v;
        ASSERT_TRUE(ed::lispEvalTopLevel(text, v)) << ed::toUtf8(text);
        EXPECT_EQ(v.intValue(), expected) << ed::toUtf8(text);
    }
}

// Two failing commands of a million characters, typed and queued by another
// program: once they are done, what held them has given their memory back
// (the records keep a line's start only).
TEST_F(EdTest, LongInputIsGivenBackOnceDone) {
    const std::wstring longName(1000000, L'x');
    for (const bool queued : {false, true}) {
        SCOPED_TRACE(queued ? "queued" : "typed");
        if (queued) {
            acDocManager->sendStringToExecute(m_doc, (longName + L"\n" + longName + L"\n").c_str(), false);
        } else {
            m_input.push(longName).push(longName);
        }
        run();
        EXPECT_EQ(ed::session().errorCount(), queued ? 4 : 2);
        const ed::DocState& ds = ed::docState(m_doc);
        constexpr std::size_t kSmall = 256u << 10;
        EXPECT_LT(ed::session().transcript().capacity(), kSmall);
        EXPECT_LT(ds.transcript.capacity(), kSmall);
        EXPECT_LT(ed::session().lastInput().capacity(), kSmall);
        EXPECT_LT(ds.pendingInput.capacity(), kSmall);
        for (const ed::QueuedString& q : ds.queued)
            EXPECT_LT(q.text.capacity(), kSmall);
        // The transcript still shows the entries, by their start and end.
        EXPECT_NE(transcript().find(L"Unknown command \"XXX"), std::wstring::npos);
    }
}

TEST(EdInputLimits, PipedInputHasTheScriptFileLimit) {
    std::istringstream small("line\n_zoom\n");
    std::string bytes;
    EXPECT_TRUE(ed::readInputStream(small, bytes));
    EXPECT_EQ(bytes, "line\n_zoom\n");
    std::istringstream large(std::string(ed::kMaxInputBytes + 1, 'x'));
    EXPECT_FALSE(ed::readInputStream(large, bytes));
    EXPECT_TRUE(bytes.empty());
}

} // namespace
