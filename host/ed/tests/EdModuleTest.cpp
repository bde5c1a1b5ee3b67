// Modules: loading the sample plug-in, its messages in order, refusals.
#include "EdFixture.h"
#include "ed/SelectionSets.h"

namespace {

class EdModules : public EdTest {
protected:
    // A test may leave the module loaded, or locked so that unloadModule refuses it. Everything is
    // therefore unloaded here while the fixture still stands.
    void TearDown() override {
        acrxDynamicLinker->unloadAll();
        EdTest::TearDown();
    }
    // A missing text gives npos, the largest value of the type. A check that one position is less
    // than another thus proves that the first text is there, but the second needs a check of its
    // own.
    size_t at(const std::wstring& s) const { return transcript().find(s); }
};

TEST_F(EdModules, LoadMessagesCommandsAndRefusedUnload) {
    ASSERT_TRUE(acrxDynamicLinker->loadModule(L"edtestplugin", false)) << acrxDynamicLinker->lastError();
    // The name is accepted with or without its extension and means the same module; a repeated
    // load succeeds.
    EXPECT_TRUE(acrxDynamicLinker->loadModule(L"edtestplugin.arx", false)) << "loaded already: fine";
    std::wstring title = m_doc->docTitle();
    EXPECT_LT(at(L"[edtestplugin] kInitAppMsg"), at(L"[edtestplugin] kLoadDwgMsg " + title));
    // The loader attaches the module with its instance before its start.
    EXPECT_LT(at(L"[edtestplugin] DllMain attach instance"), at(L"[edtestplugin] kInitAppMsg"));
    EXPECT_TRUE(acrxDynamicLinker->isAppMDIAware(L"edtestplugin"));

    resbuf* apps = acedArxLoaded();
    bool listed = false;
    // The loaded modules are listed with their extension, although this one was loaded by its bare
    // name.
    for (resbuf* rb = apps; rb; rb = rb->rbnext)
        if (std::wstring(rb->resval.rstring) == L"edtestplugin.arx") listed = true;
    acutRelRb(apps);
    EXPECT_TRUE(listed);

    // A second drawing is announced to the module.
    AcApDocument* second = acDocManager->newDocument();
    // The title is copied now, because it is still needed after the document has been closed.
    std::wstring secondTitle = second->docTitle();
    EXPECT_NE(at(L"kLoadDwgMsg " + secondTitle), std::wstring::npos);
    acDocManager->closeDocument(second);
    EXPECT_NE(at(L"kUnloadDwgMsg " + secondTitle), std::wstring::npos);

    // Its command and its LISP function work.
    m_input.push(L"EDTESTDRAW").push(L"5,5").push(L"c").enter();
    m_input.push(L"(edtest-hello)");
    run();
    EXPECT_EQ(entityCount(), 1);
    EXPECT_NE(at(L"[edtestplugin] drew a circle"), std::wstring::npos);
    EXPECT_NE(at(L"[edtestplugin] commandEnded EDTESTDRAW"), std::wstring::npos);
    EXPECT_NE(at(L"\"hello from edtestplugin\""), std::wstring::npos);

    // The module stays locked: unloading is refused, nothing is sent.
    EXPECT_FALSE(acrxDynamicLinker->unloadModule(L"edtestplugin"));
    EXPECT_EQ(at(L"kUnloadAppMsg"), std::wstring::npos);
    // Unlike unloadModule, unloadAll does not stop at the lock: the module gets its unload message
    // and its command disappears.
    acrxDynamicLinker->unloadAll();
    EXPECT_NE(at(L"[edtestplugin] kUnloadAppMsg"), std::wstring::npos);
    EXPECT_EQ(acedRegCmds->lookupGlobalCmd(L"EDTESTDRAW"), nullptr);
}

TEST_F(EdModules, UnlockedModuleUnloadsAndPicksAnEntity) {
    // USERI1 is set to 1 before the load, which is what differs from the set-up of the test above.
    // Here unloadModule succeeds where it was refused there.
    resbuf one{};
    one.restype = RTSHORT;
    one.resval.rint = 1;
    acedSetVar(L"USERI1", &one);
    ASSERT_TRUE(acrxDynamicLinker->loadModule(L"edtestplugin", false));
    // A circle first; the second run draws a line and picks the circle away.
    m_input.push(L"EDTESTDRAW").push(L"20,20").push(L"c").enter();
    // The pick at 20,25 lies 5 above the circle's centre and hits the circle. It is erased and the
    // new line is the one entity left.
    m_input.push(L"EDTESTDRAW").push(L"0,0").push(L"l").push(L"20,25");
    run();
    ASSERT_EQ(entityCount(), 1);
    EXPECT_EQ(ed::entityTypeName(ed::currentSpaceEntities()[0]), L"LINE");
    EXPECT_TRUE(acrxDynamicLinker->unloadModule(L"edtestplugin"));
    EXPECT_NE(at(L"[edtestplugin] kUnloadAppMsg"), std::wstring::npos);
    EXPECT_LT(at(L"[edtestplugin] kUnloadAppMsg"), at(L"[edtestplugin] DllMain detach instance"));
    EXPECT_NE(at(L"[edtestplugin] DllMain detach instance"), std::wstring::npos);
    // The module is gone by now, and unloading what is not loaded reports failure.
    EXPECT_FALSE(acrxDynamicLinker->unloadModule(L"edtestplugin"));
}

TEST_F(EdModules, LispLoadsByNameAndCodeNamesTheEntityToPick) {
    // The second argument of arxload is the value to return on failure, so the missing module
    // gives "no" there. The same call without it, queued next, ends in an error.
    m_input.push(L"(arxload \"edtestplugin\")").push(L"(arx)").push(L"(arxload \"nothing\" \"no\")");
    m_input.push(L"(arxload \"nothing\")");
    run();
    EXPECT_NE(at(L".dwg\n\"edtestplugin\"\n"), std::wstring::npos) << transcript(); // after kLoadDwgMsg
    EXPECT_NE(at(L"(\"edtestplugin.arx\")"), std::wstring::npos) << transcript();
    EXPECT_NE(at(L"(arxload \"nothing\" \"no\")\n\"no\""), std::wstring::npos) << transcript();
    EXPECT_NE(at(L"ARXLOAD failed"), std::wstring::npos) << transcript();

    // Two circles on top of each other: a pick at the point would take the
    // one drawn last; the entity named with its point is the one taken.
    m_input.push(L"EDTESTDRAW").push(L"0,0").push(L"c").enter();
    m_input.push(L"EDTESTDRAW").push(L"0,0").push(L"c").enter();
    run();
    const std::vector<AcDbObjectId> circles = ed::currentSpaceEntities();
    ASSERT_EQ(circles.size(), 2u);
    ads_name first;
    acdbGetAdsName(first, circles[0]);
    // The point lies on both circles, so it cannot tell them apart by itself.
    ads_point pick = {5, 0, 0};
    // The entity name and its point stand between RTLB and RTLE and so answer one prompt together.
    // RTNONE ends the argument list.
    EXPECT_EQ(acedCommandS(RTSTR, L"EDTESTDRAW", RTSTR, L"50,50", RTSTR, L"l", RTLB, RTENAME, first, RTPOINT,
                           pick, RTLE, RTNONE),
              RTNORM);
    // Two circles less the one picked, plus the new line, make 2.
    ASSERT_EQ(entityCount(), 2);
    EXPECT_TRUE(circles[0].isErased());
    EXPECT_FALSE(circles[1].isErased());
    // The name alone does as well.
    ads_name second;
    acdbGetAdsName(second, circles[1]);
    EXPECT_EQ(acedCommandS(RTSTR, L"EDTESTDRAW", RTSTR, L"60,60", RTSTR, L"l", RTENAME, second, RTNONE),
              RTNORM);
    EXPECT_TRUE(circles[1].isErased());
}

TEST_F(EdModules, MissingModuleFailsCleanly) {
    EXPECT_FALSE(acrxDynamicLinker->loadModule(L"no_such_module", false));
    // The loader returns just false and leaves the reason in lastError. acedArxLoad turns the same
    // failure into RTERROR.
    EXPECT_NE(acrxDynamicLinker->lastError().find("not found"), std::string::npos);
    EXPECT_EQ(acedArxLoad(L"no_such_module"), RTERROR);
}

} // namespace

#include "ed/AcadAppInfo.h"
#include "ed/AppLoading.h"

namespace {

TEST_F(EdModules, DemandLoadRegistrationAndStartupLoading) {
    AcadAppInfo info;
    info.setAppName(L"EDTESTAPP");
    info.setModuleName(L"edtestplugin");
    info.setAppDesc(L"Editor test module");
    // The two reasons are separate bits, and together they give the 10 read back below.
    info.setLoadReason(AcadApp::LoadReasons(AcadApp::kOnAcadStartup | AcadApp::kOnLoadRequest));
    ASSERT_EQ(info.writeToRegistry(), AcadApp::eOk);

    AcadAppInfo back;
    // The entry is found although the name is given in lower case here and was written in upper
    // case.
    back.setAppName(L"edtestapp");
    ASSERT_EQ(back.readFromRegistry(), AcadApp::eOk);
    EXPECT_STREQ(back.moduleName(), L"edtestplugin");
    EXPECT_STREQ(back.appDesc(), L"Editor test module");
    EXPECT_EQ(back.loadReason(), 10);

    // The 0 does not count loaded modules, since the start message of the module is in the
    // transcript right after it.
    EXPECT_EQ(ed::loadStartupApplications(), 0);
    EXPECT_NE(at(L"[edtestplugin] kInitAppMsg"), std::wstring::npos);
    // The entry is deleted so that it does not outlast the test. The object tried next has no
    // names set, and writing it is refused.
    EXPECT_EQ(back.delFromRegistry(), AcadApp::eOk);
    AcadAppInfo bad;
    EXPECT_EQ(bad.writeToRegistry(), AcadApp::eInvalidKey);
}

} // namespace

#include "win/Registry.h"

namespace {

TEST_F(EdModules, DemandLoadOnCommandInvocation) {
    AcadAppInfo info;
    info.setAppName(L"EDTESTAPP");
    info.setModuleName(L"edtestplugin");
    info.setLoadReason(AcadApp::kOnCommandInvocation);
    ASSERT_EQ(info.writeToRegistry(), AcadApp::eOk);
    HKEY cmds = nullptr;
    // The registration above names no command. Which commands load the module is written by hand,
    // as values of the Commands key under the application's own key.
    std::wstring key = std::wstring(acrxProductKey()) + L"\\Applications\\EDTESTAPP\\Commands";
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &cmds,
                              nullptr),
              ERROR_SUCCESS);
    const wchar_t value[] = L"EDTESTDRAW";
    // REG_SZ data is measured in bytes with its terminator. sizeof gives that because value is an
    // array: 11 characters, where a pointer would give its own size.
    RegSetValueExW(cmds, L"EDTESTDRAW", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof value);
    RegCloseKey(cmds);
    // The module is not loaded when its command is typed. The load happens on the way, and the
    // same input then runs the command with the answers queued behind it.
    m_input.push(L"EDTESTDRAW").push(L"1,1").push(L"l").enter();
    run();
    EXPECT_NE(at(L"[edtestplugin] kInitAppMsg"), std::wstring::npos);
    EXPECT_EQ(entityCount(), 1);
    EXPECT_EQ(at(L"Unknown command"), std::wstring::npos);
}

} // namespace
