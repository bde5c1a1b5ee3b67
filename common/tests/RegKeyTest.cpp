// The modules' one reading of registry text: with or without the stored
// terminator, of any length, by the rules a reader asks for.
#include "common/RegKey.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "testsupport/TempRoot.h"

namespace {

using cvreg::TextRead;

class RegText : public cvtest::RootTest {
protected:
    // The base fixture is set up before the key is made. A fatal failure here makes the framework
    // skip the test body, so the tests can rely on an open key.
    void SetUp() override {
        RootTest::SetUp();
        ASSERT_EQ(m_key.Create(HKEY_CURRENT_USER, L"Software\\Test"), ERROR_SUCCESS);
    }
    // Stores the characters of `text` as they are, with no terminator added.
    void Store(const wchar_t* name, const std::wstring& text, DWORD type = REG_SZ) {
        // The byte count comes from the string's own length, so embedded nulls are stored, and a
        // terminator only when the text includes one: L"abc" gives 6 bytes, the four-character
        // form 8.
        ASSERT_EQ(RegSetValueExW(m_key.get(), name, 0, type, reinterpret_cast<const BYTE*>(text.data()),
                                 static_cast<DWORD>(text.size() * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }

    cvreg::RegKey m_key;
};

TEST_F(RegText, TextWithOrWithoutItsTerminator) {
    const std::wstring longText(3000, L'x');
    const DWORD number = 7;
    ASSERT_EQ(RegSetValueExW(m_key.get(), L"number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4),
              ERROR_SUCCESS);
    ASSERT_EQ(cvreg::SetText(m_key.get(), L"written", L"abc"), ERROR_SUCCESS);
    Store(L"terminated", std::wstring(L"abc\0", 4));
    Store(L"bare", L"abc");
    // The explicit length is needed, since building from the literal alone would stop at the first
    // null and store just ab.
    Store(L"inner", std::wstring(L"ab\0cd", 5));
    Store(L"empty", L"");
    Store(L"long", longText + L'\0');
    Store(L"expand", std::wstring(L"%TEMP%\0", 7), REG_EXPAND_SZ);

    // Separates values that the default rules all accept: bare lacks a final null, inner ends in
    // d, long exceeds 4 characters and expand has the other text type. The empty value has no
    // terminator either, yet still reads as text.
    const cvreg::TextRules strict{.expandable = false, .maxChars = 4, .needsTerminator = true};
    const struct {
        const wchar_t* name;
        TextRead read, strictRead;
        std::wstring text;
    } cases[] = {
        {L"written", TextRead::Text, TextRead::Text, L"abc"},
        {L"terminated", TextRead::Text, TextRead::Text, L"abc"},
        {L"bare", TextRead::Text, TextRead::Refused, L"abc"},
        {L"inner", TextRead::Text, TextRead::Refused, L"ab"},
        {L"empty", TextRead::Text, TextRead::Text, L""},
        {L"long", TextRead::Text, TextRead::Refused, longText},
        {L"expand", TextRead::Text, TextRead::OtherType, L"%TEMP%"},
        {L"number", TextRead::OtherType, TextRead::OtherType, L"before"},
        {L"missing", TextRead::Missing, TextRead::Missing, L"before"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::wcslen(c.name)));
        // A marker value shows whether a read touched its output; number and missing must leave it
        // as it was.
        std::wstring text = L"before";
        EXPECT_EQ(cvreg::QueryText(m_key.get(), c.name, text), c.read);
        EXPECT_EQ(text, c.text);
        std::wstring strictText = L"before";
        EXPECT_EQ(cvreg::QueryText(m_key.get(), c.name, strictText, strict), c.strictRead);
        if (c.strictRead != TextRead::Text) {
            EXPECT_EQ(strictText, L"before");
        }
    }
    // No open key reads nothing.
    std::wstring text;
    EXPECT_EQ(cvreg::QueryText(nullptr, L"written", text), TextRead::Missing);
}

TEST_F(RegText, KeysCloseAndReopen) {
    cvreg::RegKey key;
    EXPECT_FALSE(key.IsOpen());
    // A failed open must leave the object closed, and the same object can then be opened on
    // another path.
    EXPECT_EQ(key.Open(HKEY_CURRENT_USER, L"Software\\Missing"), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(key.IsOpen());
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, std::wstring(L"Software\\Test")), ERROR_SUCCESS);
    EXPECT_TRUE(key.IsOpen());
    key.Close();
    EXPECT_EQ(key.get(), nullptr);
}

} // namespace
