// Shell links through IShellLinkW and IPersistFile.
#include <filesystem>
#include <string>

#include "ComTestFixture.h"
#include "com/ShlObj.h"
#include "win/WinShell.h"

namespace {

using ShellLinkTest = ComTest;

// A failed creation is recorded but does not stop the test, so the result can be null. The caller
// owns the reference.
IShellLinkW* NewLink() {
    IShellLinkW* link = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                               reinterpret_cast<void**>(&link)),
              S_OK);
    return link;
}

TEST_F(ShellLinkTest, SavedLinkLoadsBackWithEveryField) {
    wchar_t desktop[MAX_PATH] = {};
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, desktop, CSIDL_COMMON_DESKTOPDIRECTORY, TRUE));
    const std::wstring file = std::wstring(desktop) + L"\\Corvane 2024.lnk";

    IShellLinkW* link = NewLink();
    ASSERT_NE(link, nullptr);
    link->SetPath(L"C:\\Program Files\\Wexmoor\\cvhost.exe");
    link->SetArguments(L"/p \"Corvane 2024\"");
    link->SetWorkingDirectory(L"C:\\Program Files\\Wexmoor\\");
    link->SetIconLocation(L"C:\\Program Files\\Wexmoor\\bin\\CreateCorvaneProfile.exe", 0);
    // The line break is there for the check after loading, where it has come back as a space.
    link->SetDescription(L"Corvane 2024 starten\nzweite Zeile");
    IPersistFile* persist = nullptr;
    ASSERT_EQ(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)), S_OK);
    // S_OK means that there are unsaved changes and S_FALSE that there are none, so the two codes
    // must be compared exactly; SUCCEEDED would accept both.
    EXPECT_EQ(persist->IsDirty(), S_OK);
    // TRUE makes the saved file the object's current one, which GetCurFile then reports.
    ASSERT_EQ(persist->Save(file.c_str(), TRUE), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    LPOLESTR current = nullptr;
    ASSERT_EQ(persist->GetCurFile(&current), S_OK);
    EXPECT_EQ(file, current);
    CoTaskMemFree(current);
    persist->Release();
    link->Release();

    // A second object, so the fields read below can come only from the file and not from what the
    // first one holds in memory.
    IShellLinkW* again = NewLink();
    ASSERT_EQ(again->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)), S_OK);
    ASSERT_EQ(persist->Load(file.c_str(), STGM_READ), S_OK);
    wchar_t text[MAX_PATH] = {};
    ASSERT_EQ(again->GetPath(text, MAX_PATH, nullptr, 0), S_OK);
    EXPECT_STREQ(text, L"C:\\Program Files\\Wexmoor\\cvhost.exe");
    again->GetArguments(text, MAX_PATH);
    EXPECT_STREQ(text, L"/p \"Corvane 2024\"");
    again->GetDescription(text, MAX_PATH);
    EXPECT_STREQ(text, L"Corvane 2024 starten zweite Zeile");
    int icon = -1;
    again->GetIconLocation(text, MAX_PATH, &icon);
    EXPECT_STREQ(text, L"C:\\Program Files\\Wexmoor\\bin\\CreateCorvaneProfile.exe");
    EXPECT_EQ(icon, 0);
    // A buffer too small gets the text cut, with its terminator.
    wchar_t small[5] = {L'x', L'x', L'x', L'x', L'x'};
    ASSERT_EQ(again->GetWorkingDirectory(small, 5), S_OK);
    EXPECT_STREQ(small, L"C:\\P");

    // Missing files and folders are failures, not crashes.
    EXPECT_EQ(persist->Load(L"C:\\nowhere\\x.lnk", STGM_READ), STG_E_FILENOTFOUND);
    EXPECT_EQ(persist->Save(L"Q:\\no\\such\\folder\\x.lnk", TRUE), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(persist->Load(nullptr, STGM_READ), E_INVALIDARG);
    persist->Release();
    again->Release();
}

} // namespace

namespace {

// As a folder browser uses the shell: its allocator for a path buffer, the
// desktop folder as the browser's root, both released afterwards.
TEST_F(ShellLinkTest, ShellAllocatorAndDesktopFolder) {
    IMalloc* allocator = nullptr;
    ASSERT_EQ(SHGetMalloc(&allocator), S_OK);
    IShellFolder* desktop = nullptr;
    ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
    // Alloc counts bytes, hence the factor for wide characters. Writing the last element below
    // touches the far end of the block.
    auto* path = static_cast<wchar_t*>(allocator->Alloc(MAX_PATH * sizeof(wchar_t)));
    ASSERT_NE(path, nullptr);
    path[MAX_PATH - 1] = L'\0';
    allocator->Free(path);
    // Starts null and must be null after the refused query, so a caller never gets a pointer along
    // with E_NOINTERFACE.
    void* other = nullptr;
    EXPECT_EQ(desktop->QueryInterface(IID_IMalloc, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(allocator->QueryInterface(IID_IUnknown, &other), S_OK);
    EXPECT_EQ(other, static_cast<void*>(allocator));
    EXPECT_EQ(SHGetMalloc(nullptr), E_INVALIDARG);
    desktop->Release();
    allocator->Release();
}

} // namespace
