/*
 * Tables of names and expected results check how GetFullPathNameW builds a full path and how
 * PathUnquoteSpacesW strips quotes. Full wraps the first call so that each row can compare both
 * the path and its final part as plain strings. The relative rows hold only while the current
 * folder is the one the first test sets.
 */
#include <cwchar>
#include <string>

#include "WinTestRoot.h"
#include "win/TextCodec.h"
#include "win/WinShell.h"

namespace fs = std::filesystem;

namespace {

class FullPath : public WinTestRoot {};

// The pointer the call gives back points into buf, so the final part is copied out before buf goes
// away. Null becomes "(none)", which a row can compare like text.
std::wstring Full(const wchar_t* name, std::wstring* part = nullptr) {
    wchar_t buf[MAX_PATH] = {};
    LPWSTR file = nullptr;
    const DWORD n = GetFullPathNameW(name, MAX_PATH, buf, &file);
    if (part) *part = file ? file : L"(none)";
    return n == 0 ? L"(failed)" : std::wstring(buf, n);
}

TEST_F(FullPath, MadeOfTheCurrentFolderByText) {
    fs::create_directories(Drive('c') / "Users" / "corvane" / "Documents");
    ASSERT_TRUE(SetCurrentDirectoryW(L"C:\\Users\\corvane\\Documents"));
    // None of the folders x, sub or temp is made here: the result comes from text alone. C:k.txt
    // starts from the current folder of C:, while D:k.txt starts at the top of D:.
    const struct {
        const wchar_t* in;
        const wchar_t* full;
        const wchar_t* part;
    } cases[] = {
        {L"tvxconv.txt", L"C:\\Users\\corvane\\Documents\\tvxconv.txt", L"tvxconv.txt"},
        {L"..\\x\\.\\y.txt", L"C:\\Users\\corvane\\x\\y.txt", L"y.txt"},
        {L"sub/", L"C:\\Users\\corvane\\Documents\\sub\\", L"(none)"},
        {L"\\temp\\a b.txt", L"C:\\temp\\a b.txt", L"a b.txt"},
        {L"c:\\temp\\..\\..\\z", L"C:\\z", L"z"},
        {L"C:k.txt", L"C:\\Users\\corvane\\Documents\\k.txt", L"k.txt"},
        {L"D:k.txt", L"D:\\k.txt", L"k.txt"},
        {L"d:/Daten//a.dwg", L"D:\\Daten\\a.dwg", L"a.dwg"},
        {L"\\\\server\\share\\..\\f", L"\\\\server\\share\\f", L"f"},
        {L"C:\\", L"C:\\", L"(none)"},
    };
    for (const auto& k : cases) {
        std::wstring part;
        EXPECT_EQ(Full(k.in, &part), k.full) << win::WideToUtf8(k.in);
        EXPECT_EQ(part, k.part) << win::WideToUtf8(k.in);
    }
    // A buffer too small gets nothing and says the size needed.
    wchar_t small[4] = {L'?'};
    // 38 characters for C:\Users\corvane\Documents\tvxconv.txt plus one for the terminator; on
    // success the count leaves the terminator out.
    EXPECT_EQ(GetFullPathNameW(L"tvxconv.txt", 4, small, nullptr), 39u);
    EXPECT_EQ(small[0], L'?');
    EXPECT_EQ(GetFullPathNameW(L"", MAX_PATH, small, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
}

TEST_F(FullPath, QuotesComeOffWhole) {
    const struct {
        const wchar_t* in;
        const wchar_t* out;
        BOOL taken;
    } cases[] = {
        {L"\"C:\\Program Files\\a.tvx\"", L"C:\\Program Files\\a.tvx", TRUE},
        {L"\"\"", L"", TRUE},
        {L"\"C:\\a.tvx", L"\"C:\\a.tvx", FALSE},
        {L"C:\\a.tvx\"", L"C:\\a.tvx\"", FALSE},
        {L"\"", L"\"", FALSE},
    };
    for (const auto& k : cases) {
        wchar_t buf[64];
        // The call edits its argument in place, so each literal is copied to a writable buffer
        // first.
        std::wcscpy(buf, k.in);
        EXPECT_EQ(PathUnquoteSpacesW(buf), k.taken) << win::WideToUtf8(k.in);
        EXPECT_STREQ(buf, k.out);
    }
}

} // namespace
