/*
 * Brackets each test with COM start-up and shut-down on top of the drawing fixture, and drops the
 * companion bridge both here and in the reset hook. Loading goes through the command loop and is
 * judged by the linker's list of loaded modules.
 */
#include "CvdbMechanical.h"

#include <algorithm>

#include "cvacaddb/CVMUtils.h"
#include "com/ComRuntime.h"
#include "ed/AcRxApp.h"
#include "office/OfficePrograms.h"
#include "testsupport/ResetHooks.h"

namespace {
const cvtest::Reset kBridge([] { CCVMUtils::ResetForTests(); });
} // namespace

void CvdbMechanical::SetUp() {
    CvdbGroups::SetUp();
    ASSERT_EQ(OleInitialize(nullptr), S_OK);
    // The assertion above leaves SetUp on failure, so TearDown calls OleUninitialize only when
    // this line was reached.
    m_ole = true;
}

void CvdbMechanical::TearDown() {
    // The companion's object goes before its module.
    CCVMUtils::ResetForTests();
    CvdbGroups::TearDown();
    if (m_ole) OleUninitialize();
    com::ResetForTests();
    office::ResetForTests();
}

bool CvdbMechanical::LoadMechanical() {
    m_input.push(L"(arxload \"acadm\")");
    Run();
    const std::vector<std::wstring> apps = acrxDynamicLinker->loadedAppNames();
    const bool loaded = std::find(apps.begin(), apps.end(), L"acadm.arx") != apps.end();
    EXPECT_TRUE(loaded) << Transcript();
    return loaded;
}

bool CvdbMechanical::Logged(const std::wstring& line) {
    const auto log = office::CallLog(office::Program::Mechanical);
    return std::find(log.begin(), log.end(), line) != log.end();
}
