// Cold runs of one operation in a child process, with what the kernel
// counts for it: the child starts as a copy of the benchmark (fork), does the
// operation once on memory it has never used, and reports its CPU and wall
// seconds and its resident set: at the start, at the end and at its peak.
// Warm runs are the usual in-process loop, where the allocator hands out
// memory that earlier rounds have already touched.
#pragma once

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

namespace benchchild {

struct Figures {
    bool ok = false;
    double cpuSeconds = 0; // user + system of the operation
    double wallSeconds = 0;
    double startBytes = 0; // resident at the start of the operation
    double endBytes = 0;   // resident at its end (what it keeps)
    double peakBytes = 0;  // highest resident during it
    // Above the start: what the operation needs at most and what it keeps.
    double peakAbove() const { return peakBytes - startBytes; }
    double keptAbove() const { return endBytes - startBytes; }
};

// Warm runs: memory the program frees stays with it (no block of its own
// from the kernel, none given back), so that each round reuses what the
// round before touched. Without this a large block is mapped afresh and
// given back every round, and a round is as cold as a new process.
inline void KeepFreedMemory() {
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

// Resident bytes of this process ("VmRSS:") or their peak ("VmHWM:").
inline double Resident(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stod(line.substr(line.find(':') + 1)) * 1024.0;
    return 0;
}

inline double Seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Runs op() (returning true on success) once in a child. The caller's free
// memory is given back first, so that the child cannot reuse pages the
// benchmark has already touched.
template <class Op> Figures Run(Op&& op) {
    Figures f;
    malloc_trim(0);
    int fds[2];
    if (::pipe(fds) != 0) return f;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return f;
    }
    if (child == 0) {
        ::close(fds[0]);
        Figures c;
        c.startBytes = Resident("VmRSS:");
        // The peak counts from here on.
        std::ofstream("/proc/self/clear_refs") << "5";
        const double cpu0 = Seconds(CLOCK_PROCESS_CPUTIME_ID), wall0 = Seconds(CLOCK_MONOTONIC);
        c.ok = op();
        c.cpuSeconds = Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
        c.wallSeconds = Seconds(CLOCK_MONOTONIC) - wall0;
        c.peakBytes = Resident("VmHWM:");
        // What the allocator keeps of freed memory is not what the operation keeps.
        malloc_trim(0);
        c.endBytes = Resident("VmRSS:");
        const ssize_t written = ::write(fds[1], &c, sizeof c);
        ::_exit(written == static_cast<ssize_t>(sizeof c) ? 0 : 1);
    }
    ::close(fds[1]);
    Figures c;
    const ssize_t got = ::read(fds[0], &c, sizeof c);
    ::close(fds[0]);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    if (got != static_cast<ssize_t>(sizeof c) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return f;
    // The kernel's own peak of the child, when the status file saw less.
    const double kernelPeak = static_cast<double>(usage.ru_maxrss) * 1024.0;
    if (kernelPeak > c.peakBytes && c.startBytes < kernelPeak) c.peakBytes = kernelPeak;
    return c;
}

// Reads a file through a 128 KiB buffer as `cat` does: the yardstick of
// the readers. True when the whole file was read.
inline bool ReadThrough(const char* path) {
    FILE* in = std::fopen(path, "rb");
    if (!in) return false;
    static char buffer[128 * 1024];
    std::setvbuf(in, nullptr, _IONBF, 0);
    while (std::fread(buffer, 1, sizeof buffer, in) == sizeof buffer) {
    }
    const bool ok = !std::ferror(in);
    std::fclose(in);
    return ok;
}

} // namespace benchchild
