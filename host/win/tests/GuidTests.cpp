// GUID text: what the reader accepts and refuses (a fuzzer found text with
// extra dashes read past the digits).
#include <gtest/gtest.h>

#include <cstring>

#include "win/GuidText.h"

namespace {

TEST(WinGuidText, OnlyTheCanonicalFormIsRead) {
    const auto good = win::ParseGuid(L"{6B2F1C3D-0A4E-4B5F-9C8D-7E6F5A4B3C2D}");
    ASSERT_TRUE(good);
    EXPECT_EQ(good->Data1, 0x6B2F1C3Du);
    EXPECT_EQ(good->Data4[7], 0x2D);
    const auto bare = win::ParseGuid(L"6b2f1c3d-0a4e-4b5f-9c8d-7e6f5a4b3c2d");
    ASSERT_TRUE(bare);
    EXPECT_EQ(std::memcmp(&*good, &*bare, sizeof(GUID)), 0);
    EXPECT_EQ(win::GuidText(*good), L"{6B2F1C3D-0A4E-4B5F-9C8D-7E6F5A4B3C2D}");
    const wchar_t* bad[] = {
        L"6b2f1----------------------f5a4b2c2d",  // dashes in place of digits
        L"6b2f1c3d-0a4e-4b5f-9c8d-7e6f5a4b3c2-",  // a dash at the end
        L"{6b2f1c3d-0a4e-4b5f-9c8d-7e6f5a4b3c2d", // an open brace
        L"6b2f1c3d+0a4e-4b5f-9c8d-7e6f5a4b3c2d",  // another separator
        L"6b2f1c3d-0a4e-4b5f-9c8d-7e6f5a4b3c2g",  // not hex
        L"",
    };
    for (const wchar_t* text : bad)
        EXPECT_FALSE(win::ParseGuid(text)) << static_cast<int>(std::wcslen(text));
}

} // namespace
