/*
 * Spawns a program with its standard output on a pipe, gathers that output until a line end
 * arrives, and later collects or kills the process. The pid is the state the methods share: zero
 * means there is nothing to wait for. The constructor sets it to zero when the spawn fails, and
 * Reap and Kill do so once the process is collected, so a further call of either returns at once.
 */
#include "testsupport/ChildProcess.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "win/WinPath.h"

extern char** environ;

namespace cvtest {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments) {
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string path = (win::ExecutableFolder() / program).string();
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (::posix_spawn(&m_pid, path.c_str(), &actions, nullptr, argv.data(), environ) != 0) m_pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // The parent's write end is closed by now, so read can report the end of the output when the
    // program exits early.
    pollfd p{out[0], POLLIN, 0};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string text;
    while (m_pid && text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
        // Short waits of 100 ms let the loop check its deadline while the program is silent.
        if (::poll(&p, 1, 100) <= 0) continue;
        char c[256];
        const ssize_t n = ::read(out[0], c, sizeof c);
        if (n <= 0) break;
        text.append(c, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    const std::size_t newline = text.find('\n');
    if (newline != std::string::npos) m_line = text.substr(0, newline);
}

ChildProcess::~ChildProcess() {
    Kill();
}

int ChildProcess::Reap() {
    // 500 rounds of 10 ms make the five seconds.
    for (int i = 0; i < 500 && m_pid; ++i) {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = 0;
            // A program ended by a signal also gives -1.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

void ChildProcess::Kill() {
    if (!m_pid) return;
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
    m_pid = 0;
}

} // namespace cvtest
