#include "testsupport/TempRoot.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "win/Registry.h"
#include "win/WinFile.h"
#include "win/WinPath.h"

namespace cvtest {

const std::filesystem::path& LinuxTempFolder() {
    static const std::filesystem::path folder = std::filesystem::temp_directory_path();
    return folder;
}

TempRoot::TempRoot(std::string_view tag) {
    // Test names may hold '/' (parameterised tests) and other characters
    // that do not belong in a folder name.
    std::string name = "corvane-";
    for (char c : tag)
        name += std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' ? c : '_';
    std::string pattern = (LinuxTempFolder() / (name + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        throw std::system_error(errno, std::generic_category(), "cannot make a temporary root " + pattern);
    m_path = pattern;
    win::ResetForTests(m_path);
}

TempRoot::~TempRoot() {
    win::SyncTextFiles();
    win::RegistryReload();
    std::error_code ec;
    std::filesystem::current_path(LinuxTempFolder(), ec);
    std::filesystem::remove_all(m_path, ec);
}

void RootTest::SetUp() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_temp = std::make_unique<TempRoot>(info ? info->test_suite_name() : "test");
    m_root = m_temp->path();
}

void RootTest::TearDown() {
    m_temp.reset();
}

std::filesystem::path RootTest::Drive(char letter) const {
    return win::Root() / "drives" / std::string(1, letter);
}

} // namespace cvtest
