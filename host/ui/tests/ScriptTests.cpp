// cvhost drives a dialog, a property sheet and a DCL dialog from a script.
#include "UiFixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <sys/wait.h>

#include "win/WinPath.h"

TEST_F(UiTest, CvhostScriptDrivesDialogSheetAndDcl) {
    // cvhost and the plug-ins are built beside the test program.
    const std::filesystem::path cvhost = win::ExecutableFolder() / "cvhost";
    ASSERT_TRUE(std::filesystem::exists(cvhost)) << cvhost;
    const std::filesystem::path machine = m_root / "machine";
    const std::filesystem::path script = m_root / "ui.scr";
    {
        // The inner block closes the stream, so the script is fully written before cvhost opens
        // it.
        std::ofstream s(script);
        // In UIDEMO the width 20 lies outside 0.5 to 10, so the first "ok" brings up a message.
        // "answer OK" closes it, and the second "ok" passes with 2.5.
        s << "UIDEMO\nset 1001 Bob Smith\ncheck 1002\nset 1003 20\nok\nanswer OK\nset 1003 2.5\nok\n"
             "UISHEET\nset 1101 alpha\ntab 1\nset 1101 beta\nok\n"
             "UIDCL\nset name Zed\npress flag\nshow\nok\n";
    }
    // The quotes keep paths with blanks in one piece, and 2>&1 puts error output into the text
    // that a failed check prints.
    const std::string cmd = "'" + cvhost.string() + "' --root '" + machine.string() +
                            "' --load uidemoplugin --script '" + script.string() + "' 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    std::size_t n = 0;
    // Reads to the end before pclose waits, as a child with a full pipe could not finish.
    while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0) {
        out.append(buf, n);
    }
    const int status = ::pclose(p);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("[uidemo] dialog 1 name=Bob Smith check=1 width=2.5"), std::string::npos) << out;
    EXPECT_NE(out.find("Bitte eine Zahl zwischen 0.5 und 10 eingeben."), std::string::npos) << out;
    EXPECT_NE(out.find("[uidemo] sheet 1 a=alpha b=beta"), std::string::npos) << out;
    EXPECT_NE(out.find("[uidemo] dcl accept name=Zed"), std::string::npos) << out;
    EXPECT_NE(out.find("[uidemo] dcl status 1"), std::string::npos) << out;
    EXPECT_NE(out.find("flag  toggle \"Flag\" = \"1\""), std::string::npos) << out;
}

TEST_F(UiTest, StandAloneDialogProgramReadsItsActions) {
    const std::filesystem::path app = win::ExecutableFolder() / "ui_dialog_app";
    const std::filesystem::path script = m_root / "actions.txt";
    const std::filesystem::path machine = m_root / "machine";
    // Runs the program once on the given input and answers its exit code, or -1 if it could not be
    // started or did not exit normally.
    auto run = [&](const char* actions, std::string& out) {
        {
            // Opening the stream empties the file, so the second run sees none of the first run's
            // actions.
            std::ofstream s(script);
            s << actions;
        }
        const std::string cmd =
            "'" + app.string() + "' --root '" + machine.string() + "' < '" + script.string() + "' 2>&1";
        FILE* p = ::popen(cmd.c_str(), "r");
        char buf[4096];
        std::size_t n = 0;
        out.clear();
        while (p && (n = std::fread(buf, 1, sizeof(buf), p)) > 0) {
            out.append(buf, n);
        }
        const int status = p ? ::pclose(p) : -1;
        // pclose answers a wait status, not an exit code, so it has to be unpacked. The -1 of a
        // failed popen does not count as a normal exit either.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    std::string out;
    EXPECT_EQ(run("set 1000 Mechanik\nok\n", out), 0) << out;
    EXPECT_NE(out.find("name=Mechanik"), std::string::npos) << out;
    EXPECT_NE(out.find("title=Profil für \"Corvane\" anlegen"), std::string::npos) << out;
    EXPECT_NE(out.find("Dialog \"Profile\" action: ok"), std::string::npos) << out;
    EXPECT_EQ(run("set 1000 x\n", out), 3) << out; // the input ends: cancelled
}
