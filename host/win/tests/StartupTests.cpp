#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "WinTestRoot.h"
#include "win/CommandLine.h"
#include "win/TextCodec.h"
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

namespace {

TEST(WinCommandLine, ArgumentsReadAsTheyWereTyped) {
    struct Case {
        std::vector<std::wstring> args;
        const wchar_t* line;
    } cases[] = {
        {{L"cvhost", L"/p", L"C:\\Corvane\\acad\\Corvane 2024.arg", L"/t", L"a.dwt"},
         L"cvhost /p \"C:\\Corvane\\acad\\Corvane 2024.arg\" /t a.dwt"},
        {{L"cvhost", L"/CRVN\"Mein Satz\"", L"/CRVNsolo", L""}, L"cvhost /CRVN\"Mein Satz\" /CRVNsolo \"\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(win::JoinCommandLine(c.args), c.line);
    }
    // The line a parent gave CreateProcessW stays as written while it matches.
    const std::vector<std::wstring> args = {L"cvhost", L"/CRVNMy App", L"/p", L"a b.arg"};
    EXPECT_EQ(win::CommandLineOf(args, L"acad.exe /CRVN\"My App\" /p \"a b.arg\""),
              L"acad.exe /CRVN\"My App\" /p \"a b.arg\"");
    EXPECT_EQ(win::CommandLineOf(args, L"other /CRVN\"My App\""), L"cvhost \"/CRVNMy App\" /p \"a b.arg\"");
    EXPECT_EQ(win::CommandLineOf(args, L""), L"cvhost \"/CRVNMy App\" /p \"a b.arg\"");
    // The process's own line starts with its program.
    const std::wstring own = GetCommandLineW();
    EXPECT_NE(own.find(L"host_win_tests"), std::wstring::npos) << win::WideToUtf8(own);
    EXPECT_EQ(GetCommandLineW(), GetCommandLineW());
}

} // namespace
