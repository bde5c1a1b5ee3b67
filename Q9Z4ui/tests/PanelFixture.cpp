#include "PanelFixture.h"

#include <filesystem>
#include <fstream>

#include "q9z4ui/ButtonComp.h"
#include "q9z4ui/CommandSender.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "q9z4ui/UIConfiguration.h"
#include "testsupport/ResetHooks.h"
#include "win/WinPath.h"

namespace {

// The panels' process-wide state, dropped around every test: the Forth
// dictionary back to its start, the configuration, the panel component, the
// sender and the catalogues.
const cvtest::Reset kPanelReset([] {
    static F83 base;
    base.Reset();
    UIConfiguration::ResetForTests();
    ResetButtonPanelCompForTests();
    SetCommandSender(nullptr);
    ResetUIMessagesForTests();
    CvAcadDbConfig::ResetForTests();
});

} // namespace

namespace paneltest {

void PanelTest::WriteFile(const std::wstring& path, const std::string& bytes) {
    const std::filesystem::path target = win::MapPath(path);
    std::filesystem::create_directories(target.parent_path());
    std::ofstream(target, std::ios::binary) << bytes;
}

} // namespace paneltest
