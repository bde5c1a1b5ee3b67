// The profile template copy, the shortcut and the file-name check of
// CreateCorvaneProfile.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "createprofile/ProfileFile.h"
#include "com/ObjBase.h"
#include "testsupport/TempRoot.h"
#include "win/FileBytes.h"
#include "win/ShellState.h"
#include "win/WinPath.h"

namespace {

// Input shared by the tests. The location already has its backslashes doubled, as ProfileValues
// requires, so the expected texts show it copied unchanged.
ProfileValues Values() {
    ProfileValues v;
    v.release = L"R24.0";
    v.curVer = L"ACAD-7101:407";
    v.profileName = L"Corvane 2024";
    v.location = L"C:\\\\Program Files\\\\Wexmoor\\\\";
    return v;
}

TEST(ProfileTemplate, PlaceholdersAreReplacedInTheTemplatesTextOnly) {
    struct Case {
        const wchar_t* line;
        const wchar_t* want;
    } cases[] = {
        {L"no placeholders here", L"no placeholders here"},
        {L"\"ACAD\"=\"<CV_INSTPATH>acad;<CV_INSTPATH>lib\"",
         L"\"ACAD\"=\"C:\\\\Program Files\\\\Wexmoor\\\\acad;C:\\\\Program Files\\\\Wexmoor\\\\lib\""},
        {L"[...\\<ACAD_VER>\\<ACAD_CURVER>\\Profiles\\<CV_PROFILE>]",
         L"[...\\R24.0\\ACAD-7101:407\\Profiles\\Corvane 2024]"},
        {L"<CV_PROFILE<CV_PROFILE>>", L"<CV_PROFILECorvane 2024>"},
        {L"", L""},
    };
    // In "<CV_PROFILE<CV_PROFILE>>" position 0 does not match, because "<" stands where ">" is
    // needed. The characters are copied singly up to the inner placeholder at 11, and the last ">"
    // remains.
    for (const Case& c : cases)
        EXPECT_EQ(ReplacePlaceholders(c.line, Values()), c.want) << c.line;
    // A profile name that holds a placeholder is not expanded again.
    ProfileValues odd = Values();
    odd.profileName = L"<CV_INSTPATH>";
    // <CV_INSTPATH> comes after <CV_PROFILE> in the list of items, so replacing one placeholder
    // after the other over the whole line would expand it here.
    EXPECT_EQ(ReplacePlaceholders(L"<CV_PROFILE>", odd), L"<CV_INSTPATH>");
}

TEST(ProfileTemplate, FileNamesThatStayInTheirFolder) {
    // "a.b" shows that a dot is refused only at the end of a name, not inside it.
    for (const wchar_t* good : {L"Corvane 2024", L"Mechanik-2", L"a.b"})
        EXPECT_TRUE(IsPlainFileName(good)) << good;
    for (const wchar_t* bad : {L"", L"..\\..\\x", L"a/b", L"C:x", L"what?", L"x*", L"a|b", L"\"q\"", L"<t>",
                               L".", L"..", L"trailing.", L"trailing "})
        EXPECT_FALSE(IsPlainFileName(bad)) << bad;
}

class ProfileFiles : public cvtest::RootTest {};

TEST_F(ProfileFiles, TemplateIsCopiedLineByLineAndLinksAreSaved) {
    std::filesystem::create_directories(win::MapPath(L"C:\\t"));
    {
        // Binary mode keeps the mixed line ends as written: CR LF, an empty line, a bare LF and a
        // last line without any.
        std::ofstream t(win::MapPath(L"C:\\t\\in.arg"), std::ios::binary);
        t << "first <CV_PROFILE>\r\n\r\n<CV_INSTPATH><CV_INSTPATH>\nlast without end";
    }
    EXPECT_EQ(CopyProfileTemplate(L"C:\\t\\in.arg", L"C:\\t\\out.arg", Values()), 0);
    win::SyncTextFiles(); // text streams reach their files
    std::ifstream out(win::MapPath(L"C:\\t\\out.arg"), std::ios::binary);
    std::stringstream text;
    text << out.rdbuf();
    // Text mode reads CR LF as LF and writes LF as CR LF, so every line ends alike, also the one
    // with the bare LF and the one without an end.
    EXPECT_EQ(text.str(), "first Corvane 2024\r\n\r\nC:\\\\Program Files\\\\Wexmoor\\\\C:\\\\Program "
                          "Files\\\\Wexmoor\\\\\r\nlast without end\r\n");
    // The two failing opens, each giving 2: first the template is missing, then the folder of the
    // output.
    EXPECT_EQ(CopyProfileTemplate(L"C:\\t\\missing.arg", L"C:\\t\\x.arg", Values()), 2);
    EXPECT_EQ(CopyProfileTemplate(L"C:\\t\\in.arg", L"C:\\no\\folder\\x.arg", Values()), 2);

    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_TRUE(CreateShortcut(L"C:\\Host\\acad.exe", L"/p \"C:\\p.arg\" /t \"C:\\t.dwt\"",
                               L"C:\\Host\\cache\\", L"C:\\bin\\CreateCorvaneProfile.exe", 0,
                               L"C:\\t\\Corvane 2024.lnk"));
    // Here the link object can be made but its folder is missing, so the false has to come from
    // the result of Save.
    EXPECT_FALSE(CreateShortcut(L"C:\\Host\\acad.exe", L"", L"", L"", 0, L"C:\\no\\folder\\x.lnk"));
    CoUninitialize();
    // The link is loaded again from its file, so the checks cover what was saved and not what was
    // set on the object.
    const auto link = win::LoadShellLink(L"C:\\t\\Corvane 2024.lnk");
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(link->path, L"C:\\Host\\acad.exe");
    EXPECT_EQ(link->arguments, L"/p \"C:\\p.arg\" /t \"C:\\t.dwt\"");
    EXPECT_EQ(link->workingDirectory, L"C:\\Host\\cache\\");
    EXPECT_EQ(link->description, L"Corvane 2024 starten");
}

} // namespace
