#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "WinTestRoot.h"
#include "win/WinPath.h"

namespace fs = std::filesystem;

namespace {

class WinStartup : public WinTestRoot {
protected:
    // Runs the wmain program with a shell command line; its output lines.
    static std::vector<std::string> Run(const std::string& arguments, int& exitCode) {
        // Built by appending: GCC 12 reports a false -Wrestrict on chained string concatenation.
        std::string command = "'";
        command.append((win::ExecutableFolder() / "win_wmain_child").string());
        command.append("' ");
        command.append(arguments);
        std::vector<std::string> lines;
        FILE* out = ::popen(command.c_str(), "r");
        if (!out) return lines;
        char buffer[1024];
        while (std::fgets(buffer, sizeof buffer, out)) {
            std::string line = buffer;
            if (!line.empty() && line.back() == '\n') line.pop_back();
            lines.push_back(line);
        }
        const int status = ::pclose(out);
        exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return lines;
    }
};

TEST_F(WinStartup, RootArgumentsAreTakenAndTheRestReachesWmain) {
    const std::string other = (m_root / "other").string();
    struct Case {
        std::string arguments;
        std::vector<std::string> seen;
        fs::path root; // where C:\started.txt must appear
    };
    const Case cases[] = {
        {"--root '" + other + "' a 'b c'", {"a", "b c"}, m_root / "other"},
        {"'--root=" + other + "2' 'gr\xC3\xBCn'", {"gr\xC3\xBCn"}, m_root / "other2"},
        {"x --root", {"x", "--root"}, m_root}, // no folder after it: an argument like any other
        {"", {}, m_root},                      // the root of the program that started it
    };
    for (const Case& c : cases) {
        int exitCode = -1;
        EXPECT_EQ(Run(c.arguments, exitCode), c.seen) << c.arguments;
        EXPECT_EQ(exitCode, static_cast<int>(c.seen.size()) + 1) << c.arguments;
        std::error_code ec;
        EXPECT_TRUE(fs::remove(c.root / "drives" / "c" / "started.txt", ec)) << c.arguments;
    }
}

} // namespace
