// A second program of the build that a test runs beside itself on the same
// root (it inherits CORVANE_ROOT): started from the test binary's folder, its
// first line of output read within ten seconds, killed at the end if it still
// runs. Nothing waits without a bound.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace cvtest {

class ChildProcess {
public:
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    std::uint32_t pid() const { return static_cast<std::uint32_t>(m_pid); }
    // Its first line of output (without the line end); empty when none came.
    const std::string& firstLine() const { return m_line; }
    // Waits at most five seconds for it to end: its exit code, or -1.
    int Reap();
    // Kills it and waits for it.
    void Kill();

private:
    pid_t m_pid = 0;
    std::string m_line;
};

} // namespace cvtest
