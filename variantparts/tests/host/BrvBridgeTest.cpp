#include <string>

#include "KmdHostFixture.h"
#include "kmdhost/AppEnv.h"
#include "kmdhost/BrvBridge.h"
#include "kmd/KmdEngine.h"
#include "win/WinFile.h"

class BrvBridgeTest : public KmdHostTest {};

TEST_F(BrvBridgeTest, WithoutCompanionsTheInstallationDecides) {
    // Asked twice, because the answer must stay 1 for as long as no base module has been loaded.
    EXPECT_EQ(BaseModuleMissing(), 1);
    EXPECT_EQ(BaseModuleMissing(), 1);
    EXPECT_EQ(std::wstring(GetBasePath()), L"C:\\Corvane\\Kelmonda\\");
    EXPECT_EQ(std::wstring(GetJointPath()), L"C:\\Corvane\\Kelmonda\\");
    // This path falls back to the root of the drive, not to the installation folder as the two
    // above do.
    EXPECT_EQ(std::wstring(GetBasePath105()), L"C:\\");
    EXPECT_EQ(std::wstring(GetModulePath(L"BRVLTYPE")), L"C:\\Corvane\\Kelmonda\\BRVLTYPE.ARX");

    // A companion that cannot be loaded: one line, result 0.
    ed::session().clearTranscript();
    EXPECT_EQ(BrvCall(L"BRVSHAFT", 100), 0);
    const std::wstring t = transcript();
    EXPECT_NE(t.find(L"\nfailed to load <BRVSHAFT>!"), std::wstring::npos) << t;
    // The first and the last occurrence are at the same place only if the line was printed once.
    EXPECT_EQ(t.find(L"failed to load <BRVSHAFT>!"), t.rfind(L"failed to load <BRVSHAFT>!"));
}

TEST_F(BrvBridgeTest, BaseModuleRepliesAndReasons) {
    ASSERT_TRUE(LoadCompanion(L"BRVBASE"));
    // Folder and letter case do not matter, but the file name must match as a whole: XBRVBASE ends
    // in the right letters and is still refused.
    EXPECT_EQ(ArxIsLoaded(L"C:\\x\\y\\brvbase.arx"), 1);
    EXPECT_EQ(ArxIsLoaded(L"C:\\x\\XBRVBASE.arx"), 0);
    EXPECT_EQ(BrvPresent(L"BRVBASE"), 1);
    EXPECT_EQ(BaseModuleMissing(), 0);
    const int calls = Calls(L"BRVBASE");
    EXPECT_EQ(BaseModuleMissing(), 0);
    EXPECT_EQ(Calls(L"BRVBASE"), calls); // settled once

    // A good reply is the short 1 followed by a string. The bridge adds the closing backslash, so
    // D:\Basis comes back as D:\Basis\.
    SetReply(L"BRVBASE", 100, acutBuildList(RTSHORT, 1, RTSTR, L"D:\\Basis", 0));
    EXPECT_EQ(std::wstring(GetBasePath()), L"D:\\Basis\\");

    // Four ways a reply can be unusable: a leading 0, a first item that is no short, a 1 followed
    // by the wrong type, and no list. Each has its own reason text, and the path is empty in all
    // four.
    struct Case {
        resbuf* reply;
        const wchar_t* reason;
    } cases[] = {
        {acutBuildList(RTSHORT, 0, 0), L"brevenkal basis failed doing my job"},
        {acutBuildList(RTSTR, L"x", 0), L"brevenkal basis does not answer"},
        {acutBuildList(RTSHORT, 1, RTSHORT, 2, 0), L"brevenkal basis failed in syntax"},
        {nullptr, L"brevenkal basis seems to be dead"},
    };
    for (Case& c : cases) {
        SetReply(L"BRVBASE", 104, c.reply);
        ed::session().clearTranscript();
        EXPECT_EQ(std::wstring(GetJointPath()), L"");
        EXPECT_NE(transcript().find(std::wstring(L"\n** Internal_104: <") + c.reason + L">! **"),
                  std::wstring::npos)
            << transcript();
    }
    // The base module went away after it was found: the send fails.
    ASSERT_EQ(acedArxUnload(L"BRVBASE"), RTNORM);
    ed::session().clearTranscript();
    EXPECT_EQ(std::wstring(GetBasePath()), L"");
    EXPECT_NE(transcript().find(L"\n** Internal_100: <missing brevenkal basis>! **"), std::wstring::npos)
        << transcript();
}

TEST_F(BrvBridgeTest, LineTypeModuleLoadedOnDemandFromTheBaseFolder) {
    // The double lies in the local base folder as BRVLTYPE.ARX.
    wchar_t exe[1024] = {};
    GetModuleFileNameW(nullptr, exe, 1024);
    std::wstring folder(exe);
    // The +1 keeps the separator, so a file name can be appended directly.
    folder = folder.substr(0, folder.find_last_of(L"\\/") + 1);
    ASSERT_TRUE(CreateDirectoryW(L"C:\\Corvane", nullptr));
    ASSERT_TRUE(CreateDirectoryW(L"C:\\Corvane\\Kelmonda", nullptr));
    ASSERT_TRUE(CopyFileW((folder + L"BRVLTYPE.so").c_str(), L"C:\\Corvane\\Kelmonda\\BRVLTYPE.ARX", FALSE));
    EXPECT_EQ(ArxIsLoaded(L"BRVLTYPE.ARX"), 0);
    // The result 0 comes from the empty reply and not from a failed load, which is why the next
    // line checks that the module is now loaded.
    EXPECT_EQ(LtypeModuleSetClass(3, 1.0), 0); // loaded; its reply to 100 is nil
    EXPECT_EQ(ArxIsLoaded(L"BRVLTYPE.ARX"), 1);
    // Request 100 carries its number in front of the class.
    SetReply(L"BRVLTYPE", 100, acutBuildList(RTSHORT, 1, 0));
    EXPECT_EQ(LtypeModuleSetClass(3, 1.0), 1);
    // The reply to 102 is the short 1, then layer, line type and colour, in the order of the
    // output arguments below.
    SetReply(L"BRVLTYPE", 102,
             acutBuildList(RTSHORT, 1, RTSTR, L"KONTUR", RTSTR, L"CONTINUOUS", RTSHORT, 7, 0));
    wchar_t layer[kBrvPathChars], linetype[kBrvPathChars];
    short colour = 0;
    ASSERT_EQ(LtypeModuleQueryClass(1, 1.0, layer, linetype, &colour), 1);
    EXPECT_EQ(std::wstring(layer), L"KONTUR");
    EXPECT_EQ(colour, 7);
}

TEST_F(BrvBridgeTest, RunningModuleFolderIsThePlugInsOwn) {
    // The services are built into this program: its folder, found once.
    wchar_t exe[1024] = {};
    GetModuleFileNameW(nullptr, exe, 1024);
    std::wstring folder(exe);
    folder = folder.substr(0, folder.find_last_of(L"\\/") + 1);
    EXPECT_EQ(std::wstring(GetRunningModuleFolder()), folder);
    EXPECT_EQ(transcript().find(L"failed to find handle"), std::wstring::npos);
}

TEST_F(BrvBridgeTest, BlockNames) {
    EXPECT_EQ(std::wstring(GetBlockPrefix(42)), L"$USERBL");
    const wchar_t* name = MakeUniqueBlockName(2);
    ASSERT_NE(name, nullptr);
    const std::wstring n(name);
    EXPECT_EQ(n.substr(0, 7), L"$KELMON");
    // A null result means that the block table has no entry of this name, so the name is free to
    // use.
    resbuf* rec = acdbTblSearch(L"BLOCK", n.c_str(), 0);
    EXPECT_EQ(rec, nullptr);
    acutRelRb(rec);

    // A long text gives way to the number.
    wchar_t a[kBlockNameChars + 1], b[kBlockNameChars + 1];
    // The name is cut to exactly kBlockNameChars characters and still ends in a digit: the text is
    // shortened, not the number that makes the name unique. The buffers have one more character
    // for the terminator.
    ASSERT_EQ(MakeTaggedBlockName(4, L"EineSehrLangeBezeichnungDesTeils", a), 1);
    ASSERT_EQ(MakeTaggedBlockName(9, nullptr, b), 1);
    const std::wstring sa(a), sb(b);
    EXPECT_EQ(sa.size(), kBlockNameChars);
    EXPECT_EQ(sa.substr(0, 4), L"$KMD");
    EXPECT_EQ(sb.substr(0, 4), L"$BLO");
    const std::wstring number = sb.substr(4);
    EXPECT_EQ(sa.substr(sa.size() - number.size()).size(), number.size());
    EXPECT_TRUE(std::iswdigit(sa.back()));
}

TEST_F(BrvBridgeTest, EnvironmentAndRegisterFolder) {
    AppEnv* env = TheAppEnv();
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->LibraryFolder(), L"C:\\Corvane\\lib\\Q9Z4\\");
    EXPECT_EQ(env->HelpFolder(), L"C:\\Corvane\\lib\\Q9Z4\\help\\");
    EXPECT_EQ(std::wstring(RegGetBaseFolder()), L"C:\\Corvane\\Kelmonda\\");
    // The same pointer shows that the environment is built once and then kept.
    EXPECT_EQ(TheAppEnv(), env);
    EXPECT_EQ(std::wstring(RegGetBaseFolder()), L"C:\\Corvane\\Kelmonda\\"); // appended once
}

TEST_F(BrvBridgeTest, MissingProductValueIsAlertedOnceAndFails) {
    struct Case {
        const wchar_t* removed;
        const wchar_t* text;
    } cases[] = {{L"AcadProfileTemplate", L"AcadProfileTemplate: Value kann nicht gelesen werden."},
                 {nullptr, L"Key kann nicht ge\u00f6ffnet werden."}};
    for (const Case& c : cases) {
        // The reset drops the environment kept from the pass before. Without it the removed value
        // would go unnoticed.
        KmdHostResetForTests();
        RemoveProductValue(c.removed);
        ed::session().clearTranscript();
        EXPECT_EQ(TheAppEnv(), nullptr);
        EXPECT_EQ(std::wstring(GetBasePath()), L"");
        // Third query after the failure. It must fail again without a second alert, which the
        // comparison of find and rfind below confirms.
        EXPECT_EQ(TheAppEnv(), nullptr);
        const std::wstring t = transcript();
        EXPECT_NE(t.find(c.text), std::wstring::npos) << t;
        EXPECT_EQ(t.find(c.text), t.rfind(c.text)) << t;
    }
}
