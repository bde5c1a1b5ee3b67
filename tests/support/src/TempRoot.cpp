/*
 * Makes and removes the folders that serve as roots, and switches the win layer between them. A
 * fixture's SetUp creates a TempRoot, which resets the layer onto its new folder; TearDown
 * destroys it. CopyPreparedRoot leaves the current root for a while to build a template, comes
 * back and copies the template in. The templates live in a function-local static until the process
 * ends.
 */
#include "testsupport/TempRoot.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <map>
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

namespace {

// A new folder below the temporary folder, "corvane-<tag>-XXXXXX". Test
// names may hold '/' (parameterised tests) and other characters that do not
// belong in a folder name.
std::filesystem::path MakeRootFolder(std::string_view tag) {
    std::string name = "corvane-";
    // A suite named "Sizes/Fit" gives "Sizes_Fit".
    for (char c : tag)
        name += std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' ? c : '_';
    std::string pattern = (LinuxTempFolder() / (name + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        throw std::system_error(errno, std::generic_category(), "cannot make a temporary root " + pattern);
    return pattern;
}

// The prepared roots of the process, removed when it ends.
struct PreparedRoots {
    std::map<std::string, std::filesystem::path, std::less<>> roots;
    ~PreparedRoots() {
        // With an error code, a folder that cannot be removed does not throw out of the
        // destructor.
        std::error_code ec;
        for (const auto& [key, folder] : roots)
            std::filesystem::remove_all(folder, ec);
    }
};

PreparedRoots& Prepared() {
    static PreparedRoots prepared;
    return prepared;
}

} // namespace

bool CopyPreparedRoot(std::string_view key, const std::function<bool()>& prepare) {
    namespace fs = std::filesystem;
    auto& roots = Prepared().roots;
    auto it = roots.find(key);
    if (it == roots.end()) {
        // Remembered first, because ResetForTests changes what win::Root() gives.
        const fs::path current = win::Root();
        const fs::path folder = MakeRootFolder("prepared-" + std::string(key));
        win::ResetForTests(folder);
        const bool ok = prepare();
        // Written out while the prepared folder is still the root, before the switch back.
        win::SyncTextFiles();
        win::ResetForTests(current);
        std::error_code ec;
        if (!ok) {
            fs::remove_all(folder, ec);
            return false;
        }
        it = roots.emplace(std::string(key), folder).first;
    }
    std::error_code ec;
    fs::copy(it->second, win::Root(),
             fs::copy_options::recursive | fs::copy_options::copy_symlinks |
                 fs::copy_options::overwrite_existing,
             ec);
    // The copied files may hold a registry, so what memory holds from before the copy must not be
    // used further.
    win::RegistryReload();
    return !ec;
}

TempRoot::TempRoot(std::string_view tag) : m_path(MakeRootFolder(tag)) {
    win::ResetForTests(m_path);
}

TempRoot::~TempRoot() {
    win::SyncTextFiles();
    win::RegistryReload();
    std::error_code ec;
    // Step out of the folder before it is removed.
    std::filesystem::current_path(LinuxTempFolder(), ec);
    std::filesystem::remove_all(m_path, ec);
}

void RootTest::SetUp() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_temp = std::make_unique<TempRoot>(info ? info->test_suite_name() : "test");
    m_root = m_temp->path();
}

void RootTest::TearDown() {
    // Destroying the TempRoot here removes the folder before the next test starts.
    m_temp.reset();
}

std::filesystem::path RootTest::Drive(char letter) const {
    return win::Root() / "drives" / std::string(1, letter);
}

} // namespace cvtest
