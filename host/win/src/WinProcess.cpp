/*
 * Gives Win32 process, wait, event, thread, command line, module and critical section calls on top
 * of POSIX and the dynamic loader. Processes, events and threads are shared objects in the kernel
 * table: Add hands out a handle, Get turns it back into an object, and WaitForSingleObject calls
 * that object's own Wait. CreateProcessW splits the line, finds the program, spawns it and passes
 * the original line on in an environment variable, which GetCommandLineW reads in the child.
 * Modules bypass the table, as an HMODULE is the dlopen handle itself. Critical sections keep a
 * heap mutex inside the caller's structure, so they must be initialized before use and deleted
 * afterwards.
 */
#include "win/WinProcess.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "win/CodePage.h"
#include "win/Environment.h"
#include "win/WinPath.h"
#include "win/TextCodec.h"
#include "win/CommandLine.h"
#include "KernelObjects.h"

extern char** environ;

namespace {
// How CreateProcessW hands its command line to the child.
constexpr const char* kCommandLineVariable = "CORVANE_COMMAND_LINE";
} // namespace

namespace win {

namespace {

namespace fs = std::filesystem;

using Waitable = kernel::Object;
using kernel::Add;
using kernel::Get;

// A child process as a waitable object. The status of a child can be collected by waitpid only
// once, so the first caller to get it stores the result here under m, and later calls read the
// stored values.
struct Process : Waitable {
    pid_t pid = 0;
    bool ended = false;
    DWORD exitCode = STILL_ACTIVE;
    std::mutex m;

    // Turns a waitpid status into an exit code; the caller must hold m. A normal exit keeps its
    // code, while death by a signal gives 128 plus the signal number, as shells do: SIGKILL (9)
    // becomes 137.
    void Take(int status) {
        ended = true;
        if (WIFEXITED(status)) {
            exitCode = static_cast<DWORD>(WEXITSTATUS(status));
        } else if (WIFSIGNALED(status)) {
            exitCode = static_cast<DWORD>(128 + WTERMSIG(status));
        } else {
            exitCode = 1;
        }
    }
    // Checks without blocking whether the child has ended, and collects its status if so. It locks
    // m itself, and the mutex is not recursive, so it must not be called with m held.
    bool Poll() {
        std::lock_guard<std::mutex> lock(m);
        if (ended) {
            return true;
        }
        int status = 0;
        // With WNOHANG the result is 0 while the child still runs; then neither branch below
        // applies and ended stays false.
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            Take(status);
        } else if (r < 0) {
            ended = true; // reaped elsewhere: the code is unknown
            exitCode = 1;
        }
        return ended;
    }
    // Returns true once the child has ended and false when the time runs out. An infinite wait
    // blocks in waitpid; waitpid has no timeout, so a limited wait polls instead.
    bool Wait(DWORD ms) override {
        if (ms == INFINITE) {
            std::lock_guard<std::mutex> lock(m);
            if (!ended) {
                int status = 0;
                pid_t r = 0;
                // A signal handler in this process can interrupt waitpid with EINTR. That says
                // nothing about the child, so the call is repeated.
                do {
                    r = ::waitpid(pid, &status, 0);
                } while (r < 0 && errno == EINTR);
                if (r == pid) {
                    Take(status);
                } else {
                    // There is no status to read here, for instance because the child was already
                    // reaped. Marking it ended keeps later waits from asking again for a pid that
                    // is no longer ours.
                    ended = true;
                    exitCode = 1;
                }
            }
            return true;
        }
        // The deadline uses the steady clock, so changes to the system time neither shorten nor
        // stretch the wait.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            // The child is checked before the deadline, so a wait of 0 ms still makes one real
            // check and then returns at once.
            if (Poll()) {
                return true;
            }
            if (std::chrono::steady_clock::now() >= until) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

// A flag that threads can wait for, used for events and as the base of Thread. With manual true it
// stays set until it is reset; otherwise each successful wait clears it.
struct Signal : Waitable {
    std::mutex m;
    std::condition_variable cv;
    bool set = false;
    bool manual = true;
    bool Wait(DWORD ms) override {
        std::unique_lock<std::mutex> lock(m);
        // The condition is tested under the lock before and after sleeping, so a Set that came
        // before the wait is not lost and a spurious wakeup does not end it.
        auto ready = [this] { return set; };
        if (ms == INFINITE) {
            cv.wait(lock, ready);
        } else if (!cv.wait_for(lock, std::chrono::milliseconds(ms), ready)) {
            return false;
        }
        // The flag is cleared under the lock that saw it set. Although Set wakes all waiters, only
        // one gets through per Set; the others find the flag false and sleep on.
        if (!manual) {
            set = false;
        }
        return true;
    }
    void Set() {
        {
            std::lock_guard<std::mutex> lock(m);
            set = true;
        }
        // Notifying after the lock is released lets a woken thread take m straight away.
        cv.notify_all();
    }
};

// A thread is a Signal that gets set when its routine returns, so waiting for a thread and for an
// event share the same code. The inherited m also guards exitCode.
struct Thread : Signal {
    DWORD exitCode = STILL_ACTIVE;
    std::thread worker;
};

// Directories usually carry the execute bit too, so access alone would accept them; the S_ISREG
// test keeps them out.
bool IsExecutable(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

} // namespace

// Splits a command line by the Windows quoting rules, with the program name read by simpler rules
// than the arguments. A line that is empty or all blanks gives an empty list, so callers must
// check before they use the first element.
std::vector<std::wstring> SplitCommandLine(std::wstring_view s) {
    std::vector<std::wstring> out;
    std::size_t i = 0;
    // The program name: quotes group, backslashes are plain.
    while (i < s.size() && (s[i] == L' ' || s[i] == L'\t')) {
        ++i;
    }
    if (i >= s.size()) {
        return out;
    }
    // A backslash before a quote does not escape it here, so a quoted folder may end in one. The
    // line "C:\My App\a.exe" x, quoted as shown, gives C:\My App\a.exe as the name and leaves x
    // for the loop below.
    std::wstring first;
    bool quoted = false;
    for (; i < s.size(); ++i) {
        if (s[i] == L'"') {
            quoted = !quoted;
        } else if (!quoted && (s[i] == L' ' || s[i] == L'\t')) {
            break;
        } else {
            first += s[i];
        }
    }
    out.push_back(first);
    for (;;) {
        while (i < s.size() && (s[i] == L' ' || s[i] == L'\t')) {
            ++i;
        }
        if (i >= s.size()) {
            break;
        }
        std::wstring arg;
        bool inQuotes = false;
        while (i < s.size()) {
            const wchar_t c = s[i];
            if (c == L'\\') {
                // A run of backslashes matters only if a quote follows. Two then give one
                // backslash, and the quote is left for the next pass to open or close a group.
                // Three give one backslash and a literal quote, which is consumed here. Before any
                // other character, as in C:\dir\file, all of them are kept.
                std::size_t n = 0;
                while (i < s.size() && s[i] == L'\\') {
                    ++n;
                    ++i;
                }
                if (i < s.size() && s[i] == L'"') {
                    arg.append(n / 2, L'\\');
                    if (n % 2) {
                        arg += L'"';
                        ++i;
                    }
                } else {
                    arg.append(n, L'\\');
                }
                continue;
            }
            if (c == L'"') {
                // Inside a group, two quotes in a row stand for one literal quote and the group
                // stays open: "a""b" gives a"b.
                if (inQuotes && i + 1 < s.size() && s[i + 1] == L'"') {
                    arg += L'"';
                    i += 2;
                    continue;
                }
                inQuotes = !inQuotes;
                ++i;
                continue;
            }
            if (!inQuotes && (c == L' ' || c == L'\t')) {
                break;
            }
            arg += c;
            ++i;
        }
        // The argument is stored even when it is empty, so "" on the line counts as an argument. A
        // group that is never closed runs to the end of the line.
        out.push_back(arg);
    }
    return out;
}

// Finds the file to start and returns its path, or an empty string if there is none. The name as
// given is tried in all places before the form without .exe, so tool.exe wins over tool even if
// tool lies in an earlier folder.
std::string ResolveProgram(std::wstring_view name) {
    if (name.empty()) {
        return {};
    }
    std::vector<std::wstring> names{std::wstring(name)};
    const std::wstring lower = FoldUpper(name);
    // The test works on the folded copy, so .exe and .Exe match too, but the cut is made in the
    // original name to keep its case. A bare ".exe" is left alone, as nothing would remain of it.
    if (lower.size() > 4 && lower.substr(lower.size() - 4) == L".EXE") {
        names.push_back(std::wstring(name.substr(0, name.size() - 4)));
    }
    const bool hasFolder = name.find_first_of(L"\\/:") != std::wstring_view::npos;
    for (const std::wstring& n : names) {
        // A name with a folder or drive is looked up only at its mapped place; the search folders
        // and PATH are not used for it.
        if (hasFolder) {
            const fs::path p = MapPath(n);
            if (IsExecutable(p)) {
                return p.string();
            }
            continue;
        }
        for (const fs::path& dir : {ExecutableFolder(), MapPath(L".")}) {
            if (IsExecutable(dir / WideToUtf8(n))) {
                return (dir / WideToUtf8(n)).string();
            }
        }
        if (const char* path = std::getenv("PATH")) {
            std::string all(path);
            std::size_t start = 0;
            // Walks the entries between colons. For /a::/b the passes see /a, an empty entry that
            // is skipped, and /b, where no further colon is found and the loop ends. The <= lets a
            // trailing colon produce one last empty entry.
            while (start <= all.size()) {
                const auto colon = all.find(':', start);
                const std::string dir =
                    all.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
                if (!dir.empty() && IsExecutable(fs::path(dir) / WideToUtf8(n))) {
                    return (fs::path(dir) / WideToUtf8(n)).string();
                }
                if (colon == std::string::npos) {
                    break;
                }
                start = colon + 1;
            }
        }
    }
    return {};
}

namespace {

// The output log of a program started with a console of its own:
// <root>/logs/<program>-<pid>.log, opened before the start under a passing
// name and named after the started process once it runs.
struct OwnConsoleLog {
    // Stays -1 when no log could be opened. CreateProcessW then sends the output to /dev/null, and
    // Name does nothing.
    int fd = -1;
    fs::path opened;
    std::string program;

    void Open(std::string name) {
        program = std::move(name);
        // The pid keeps the passing names of different processes apart, and the counter those of
        // several starts within this one, even from different threads.
        static std::atomic<unsigned> counter{0};
        const fs::path folder = Root() / "logs";
        std::error_code ec;
        fs::create_directories(folder, ec);
        opened = folder / (program + ".starting-" + std::to_string(::getpid()) + "-" +
                           std::to_string(counter.fetch_add(1)) + ".log");
        // O_CLOEXEC keeps this descriptor itself out of started programs. The child gets the log
        // through dup2 onto its output descriptors, and those copies do not carry the flag.
        fd = ::open(opened.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    // The child keeps its descriptor; the log takes its name (or goes, when
    // nothing was started).
    void Name(pid_t pid) {
        if (fd < 0) return;
        ::close(fd);
        // Errors are ignored: if the rename fails, the log keeps its passing name and the child
        // still writes to it, since an open descriptor does not depend on the file's name.
        std::error_code ec;
        if (pid > 0)
            fs::rename(opened, opened.parent_path() / (program + "-" + std::to_string(pid) + ".log"), ec);
        else
            fs::remove(opened, ec);
    }
};

} // namespace

} // namespace win

using namespace win;

// Starts a program with posix_spawn. Everything the child needs is prepared beforehand as file
// actions, attributes, arguments and environment, and each early return must destroy what was
// initialized up to that point.
BOOL CreateProcessW(LPCWSTR app, LPWSTR cmdLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                    DWORD flags, LPVOID, LPCWSTR cwd, LPSTARTUPINFOW, LPPROCESS_INFORMATION pi) {
    std::vector<std::wstring> args = SplitCommandLine(cmdLine ? cmdLine : L"");
    std::wstring program = app && *app ? std::wstring(app) : (args.empty() ? std::wstring() : args.front());
    // With only app given, the child still needs an argv[0], so the program name takes that place.
    if (args.empty()) {
        args.push_back(program);
    }
    const std::string resolved = ResolveProgram(program);
    if (resolved.empty()) {
        SetLastError(static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
        return FALSE;
    }
    // All strings are stored before any pointer is taken. Growing the vector moves the strings,
    // and short ones hold their text inside themselves, so earlier pointers would dangle.
    std::vector<std::string> argStore;
    for (const std::wstring& a : args) {
        argStore.push_back(WideToUtf8(a));
    }
    std::vector<char*> argv;
    for (auto& a : argStore) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::string dir;
    if (cwd && *cwd) {
        dir = MapPath(cwd).string();
        struct stat st {};
        // Checked up front so that a bad folder is reported as ERROR_DIRECTORY; inside posix_spawn
        // it would be hard to tell from a missing program.
        if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            posix_spawn_file_actions_destroy(&actions);
            SetLastError(static_cast<DWORD>(ERROR_DIRECTORY));
            return FALSE;
        }
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    }
    pid_t pid = 0;
    // The child's GetCommandLineW gives the line as it was written here
    // (quotes inside an argument such as /CRVN"My App" included).
    std::vector<std::string> envStore;
    for (char** e = environ; e && *e; ++e) {
        // Drops the line this process may itself have been given, so the child does not find two
        // entries. The test for '=' right after the name keeps other variables that merely begin
        // the same way.
        if (std::strncmp(*e, kCommandLineVariable, std::strlen(kCommandLineVariable)) != 0 ||
            (*e)[std::strlen(kCommandLineVariable)] != '=') {
            envStore.emplace_back(*e);
        }
    }
    envStore.push_back(std::string(kCommandLineVariable) + "=" + WideToUtf8(cmdLine ? cmdLine : L""));
    std::vector<char*> envp;
    for (auto& e : envStore) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    // A program with a console of its own (as the shell starts programs)
    // shares nothing of the starter's terminal: no input, its own session,
    // and its output in a log of the root.
    const bool ownConsole = (flags & (CREATE_NEW_CONSOLE | DETACHED_PROCESS)) != 0;
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    OwnConsoleLog log;
    if (ownConsole) {
        // A new session has no controlling terminal, so Ctrl+C or a hangup in the starter's
        // terminal does not reach the child.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        log.Open(fs::path(resolved).filename().string());
        if (log.fd >= 0) {
            posix_spawn_file_actions_adddup2(&actions, log.fd, STDOUT_FILENO);
            posix_spawn_file_actions_adddup2(&actions, log.fd, STDERR_FILENO);
        } else {
            // The actions run in the order they are added, so stdout must be opened before stderr
            // is made a copy of it.
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        }
    }
    const int rc = ::posix_spawn(&pid, resolved.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // Runs after success and failure alike: it closes the parent's copy of the descriptor, then
    // renames the log for the pid or removes it when nothing was started.
    log.Name(rc == 0 ? pid : 0);
    if (rc != 0) {
        // posix_spawn returns the error number instead of setting errno, so rc itself is examined.
        SetLastError(static_cast<DWORD>(rc == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED));
        return FALSE;
    }
    auto proc = std::make_shared<Process>();
    proc->pid = pid;
    HANDLE h = Add(proc);
    if (pi) {
        pi->hProcess = h;
        // The main thread waits like the process.
        pi->hThread = Add(proc);
        pi->dwProcessId = static_cast<DWORD>(pid);
        pi->dwThreadId = static_cast<DWORD>(pid);
    }
    return TRUE;
}

// The shared pointer keeps the object alive during the wait, even if another thread closes the
// handle meanwhile.
DWORD WaitForSingleObject(HANDLE h, DWORD ms) {
    std::shared_ptr<Waitable> w = Get(h);
    if (!w) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_HANDLE));
        return WAIT_FAILED;
    }
    return w->Wait(ms) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL GetExitCodeProcess(HANDLE h, LPDWORD code) {
    auto p = std::dynamic_pointer_cast<Process>(Get(h));
    if (!p || !code) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_HANDLE));
        return FALSE;
    }
    // Poll picks up a child that ended since the last call. It must come before the lock, because
    // it takes the same mutex.
    p->Poll();
    std::lock_guard<std::mutex> lock(p->m);
    *code = p->ended ? p->exitCode : STILL_ACTIVE;
    return TRUE;
}

// Kills the child and waits until it is gone, so on return the process has really ended. A child
// that had already ended keeps its own exit code.
BOOL TerminateProcess(HANDLE h, UINT code) {
    auto p = std::dynamic_pointer_cast<Process>(Get(h));
    if (!p) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_HANDLE));
        return FALSE;
    }
    if (!p->Poll()) {
        ::kill(p->pid, SIGKILL);
        p->Wait(INFINITE);
        std::lock_guard<std::mutex> lock(p->m);
        // Wait has just stored 137 for the SIGKILL; the code asked for by the caller replaces it.
        p->exitCode = code;
    }
    return TRUE;
}

BOOL CloseHandle(HANDLE h) {
    std::shared_ptr<Waitable> w;
    if (!kernel::Remove(h, w)) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_HANDLE));
        return FALSE;
    }
    w->Closed();
    // Destroying a std::thread that is still joinable ends the whole program, so the worker is
    // detached before the last reference can go.
    if (auto t = std::dynamic_pointer_cast<Thread>(w); t && t->worker.joinable()) {
        // The thread keeps its own reference; it ends on its own.
        t->worker.detach();
    }
    return TRUE;
}

void Sleep(DWORD ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manual, BOOL initial, LPCWSTR) {
    auto s = std::make_shared<Signal>();
    s->manual = manual != FALSE;
    s->set = initial != FALSE;
    return Add(s);
}

BOOL SetEvent(HANDLE h) {
    auto s = std::dynamic_pointer_cast<Signal>(Get(h));
    if (!s) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_HANDLE));
        return FALSE;
    }
    s->Set();
    return TRUE;
}

BOOL ResetEvent(HANDLE h) {
    auto s = std::dynamic_pointer_cast<Signal>(Get(h));
    if (!s) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_HANDLE));
        return FALSE;
    }
    // No waiter needs waking here, since waits end only when the flag becomes true.
    std::lock_guard<std::mutex> lock(s->m);
    s->set = false;
    return TRUE;
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID param, DWORD,
                    LPDWORD id) {
    if (!start) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return nullptr;
    }
    auto t = std::make_shared<Thread>();
    t->manual = true;
    HANDLE h = Add(t);
    // The lambda holds its own reference to t, so the object outlives CloseHandle for as long as
    // the routine runs.
    t->worker = std::thread([t, start, param] {
        const DWORD code = start(param);
        {
            // The code is stored before Set, so a thread that wakes from waiting on the handle
            // already finds the final value rather than STILL_ACTIVE.
            std::lock_guard<std::mutex> lock(t->m);
            t->exitCode = code;
        }
        t->Set();
    });
    if (id) {
        *id = static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(h));
    }
    return h;
}

BOOL GetExitCodeThread(HANDLE h, LPDWORD code) {
    auto t = std::dynamic_pointer_cast<Thread>(Get(h));
    if (!t || !code) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_HANDLE));
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(t->m);
    *code = t->exitCode;
    return TRUE;
}

// Joins arguments with blanks, quoting those that are empty or contain blanks: a.exe, My File and
// an empty one give a.exe "My File" "". An argument that already contains a quote is added as it
// stands.
std::wstring win::JoinCommandLine(const std::vector<std::wstring>& args) {
    std::wstring line;
    for (const std::wstring& a : args) {
        if (!line.empty()) {
            line += L' ';
        }
        const bool quote = a.empty() || (a.find_first_of(L" \t") != std::wstring::npos &&
                                         a.find(L'"') == std::wstring::npos);
        line += quote ? L"\"" + a + L"\"" : a;
    }
    return line;
}

// Chooses between the line handed over by the starter and one rebuilt from the arguments. The
// variable is inherited further down, so a program started by other means may see a line meant for
// its ancestor; comparing the arguments detects that.
std::wstring win::CommandLineOf(const std::vector<std::wstring>& args, const std::wstring& given) {
    // Started by CreateProcessW: its line, when it still gives these arguments.
    const std::vector<std::wstring> split = SplitCommandLine(given);
    // The program name is left out of the comparison, since it may be written differently in the
    // two. The size checks come first and make both begin() + 1 and the three-iterator equal
    // valid.
    if (!split.empty() && split.size() == args.size() &&
        std::equal(split.begin() + 1, split.end(), args.begin() + 1)) {
        return given;
    }
    return JoinCommandLine(args);
}

LPWSTR GetCommandLineW() {
    // Read once from the process's own arguments, as the platform keeps it.
    static std::wstring line = [] {
        std::vector<std::wstring> args;
        std::string bytes;
        if (FILE* f = std::fopen("/proc/self/cmdline", "rb")) {
            char chunk[4096];
            std::size_t n = 0;
            // Files under /proc report no usable size, so the content is read in chunks until
            // nothing more comes.
            while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
                bytes.append(chunk, n);
            }
            std::fclose(f);
        }
        std::size_t start = 0;
        while (start < bytes.size()) {
            // Each argument ends with a zero byte, and two in a row mean an empty argument, which
            // is kept so that the count matches the real one.
            std::size_t end = bytes.find('\0', start);
            if (end == std::string::npos) {
                end = bytes.size();
            }
            args.push_back(Utf8ToWide(bytes.substr(start, end - start)));
            start = end + 1;
        }
        const char* given = std::getenv(kCommandLineVariable);
        return CommandLineOf(args, given ? Utf8ToWide(given) : std::wstring());
    }();
    return line.data();
}

// Splits the line into a null-terminated array that the caller releases as a single block; the
// texts must not be freed one by one. The count leaves out the closing null entry.
LPWSTR* CommandLineToArgvW(LPCWSTR line, int* count) {
    if (!count) {
        return nullptr;
    }
    const std::vector<std::wstring> args = SplitCommandLine(line ? line : L"");
    // One block: the pointer table, then the texts.
    std::size_t chars = 0;
    for (const auto& a : args) {
        chars += a.size() + 1;
    }
    // For the arguments a and bc this is three pointers, 24 bytes where a pointer has 8, followed
    // by 2 + 3 wide characters with their terminators. The table comes first, so both parts are
    // properly aligned.
    const std::size_t table = (args.size() + 1) * sizeof(LPWSTR);
    auto* block = static_cast<char*>(std::malloc(table + chars * sizeof(wchar_t)));
    if (!block) {
        return nullptr;
    }
    auto** ptrs = reinterpret_cast<LPWSTR*>(block);
    auto* text = reinterpret_cast<wchar_t*>(block + table);
    for (std::size_t i = 0; i < args.size(); ++i) {
        ptrs[i] = text;
        std::wmemcpy(text, args[i].c_str(), args[i].size() + 1);
        text += args[i].size() + 1;
    }
    ptrs[args.size()] = nullptr;
    *count = static_cast<int>(args.size());
    return ptrs;
}

namespace {

// Maps a Windows library name to an existing file, or returns an empty string. The given name is
// tried first, then the .so form: Foo.dll gives Foo.dll and Foo.so, and plain Foo gives Foo and
// Foo.so. Without a folder, only the executable's folder is searched.
std::string LibraryPath(std::wstring_view name) {
    std::vector<std::wstring> names{std::wstring(name)};
    const std::wstring up = FoldUpper(name);
    for (const wchar_t* ext : {L".DLL", L".ARX", L".DBX", L".CRX"}) {
        if (up.size() > 4 && up.substr(up.size() - 4) == ext) {
            names.push_back(std::wstring(name.substr(0, name.size() - 4)) + L".so");
        }
    }
    if (up.find(L'.') == std::wstring::npos) {
        names.push_back(std::wstring(name) + L".so");
    }
    const bool hasFolder = name.find_first_of(L"\\/:") != std::wstring_view::npos;
    for (const std::wstring& n : names) {
        const fs::path p = hasFolder ? MapPath(n) : ExecutableFolder() / WideToUtf8(n);
        std::error_code ec;
        if (fs::is_regular_file(p, ec)) {
            return p.string();
        }
    }
    return {};
}

} // namespace

// In the fuzz build libFuzzer keeps the coverage counters of every library
// it has seen and clears them before each input: a library must stay mapped
// after its last FreeLibrary (the installation frees the servers it registers).
#ifdef CORVANE_KEEP_LIBRARIES_MAPPED
constexpr int kKeepMapped = RTLD_NODELETE;
#else
// Zero adds nothing to the dlopen flags, so the last FreeLibrary may unmap the library.
constexpr int kKeepMapped = 0;
#endif

HMODULE LoadLibraryW(LPCWSTR name) {
    if (!name || !*name) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return nullptr;
    }
    const std::string path = LibraryPath(name);
    if (path.empty()) {
        SetLastError(static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
        return nullptr;
    }
    // RTLD_NOW makes unresolved functions fail here instead of at their first call, and
    // RTLD_GLOBAL offers the library's symbols to those loaded later. Each success adds a
    // reference that one FreeLibrary gives back.
    void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL | kKeepMapped);
    if (!h) {
        SetLastError(193); // ERROR_BAD_EXE_FORMAT
        return nullptr;
    }
    return reinterpret_cast<HMODULE>(h);
}

BOOL FreeLibrary(HMODULE h) {
    return h && ::dlclose(reinterpret_cast<void*>(h)) == 0 ? TRUE : FALSE;
}

FARPROC GetProcAddress(HMODULE h, LPCSTR name) {
    if (!h || !name) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_HANDLE));
        return nullptr;
    }
    void* sym = ::dlsym(reinterpret_cast<void*>(h), name);
    if (!sym) {
        SetLastError(127); // ERROR_PROC_NOT_FOUND
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(sym);
}

namespace {

// A module of the process whose file name (folder left out, "name.arx" or
// "name.dll" also as "name.so") matches, without regard to case, as the
// platform finds a loaded module by its name wherever it was loaded from.
std::string LoadedModuleByName(std::wstring_view name) {
    std::wstring base(name);
    const auto slash = base.find_last_of(L"\\/");
    if (slash != std::wstring::npos) base = base.substr(slash + 1);
    // The names are folded once here and compared with folded file names below: C:\X\Foo.arx looks
    // for FOO.ARX and FOO.SO.
    std::vector<std::wstring> wanted{FoldUpper(base)};
    const std::wstring up = FoldUpper(base);
    for (const wchar_t* ext : {L".DLL", L".ARX", L".DBX", L".CRX"})
        if (up.size() > 4 && up.substr(up.size() - 4) == ext)
            wanted.push_back(up.substr(0, up.size() - 4) + L".SO");
    if (up.find(L'.') == std::wstring::npos) wanted.push_back(up + L".SO");
    struct Search {
        const std::vector<std::wstring>* wanted;
        std::string found;
    } search{&wanted, {}};
    ::dl_iterate_phdr(
        [](struct dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            // Entries without a name, such as the main program, cannot match. Returning 0
            // continues with the next module, while a nonzero value stops the iteration.
            if (!info->dlpi_name || !*info->dlpi_name) return 0;
            const std::string file = fs::path(info->dlpi_name).filename().string();
            const std::wstring folded = FoldUpper(win::Utf8ToWide(file));
            for (const std::wstring& w : *s->wanted)
                if (folded == w) {
                    // The loader's own spelling is returned, not the folded one, because dlopen
                    // needs the real path to find the loaded module again.
                    s->found = info->dlpi_name;
                    return 1;
                }
            return 0;
        },
        &search);
    return search.found;
}

} // namespace

// Finds a loaded module without loading anything. The caller gets no reference of its own and so
// must not pass the result to FreeLibrary.
HMODULE GetModuleHandleW(LPCWSTR name) {
    if (!name) {
        // Opened once and kept, so repeated calls do not pile up references.
        static void* self = ::dlopen(nullptr, RTLD_NOW);
        return reinterpret_cast<HMODULE>(self);
    }
    std::string path = LibraryPath(name);
    void* h = path.empty() ? nullptr : ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    // The file may be absent, not loaded, or loaded from another folder than the one LibraryPath
    // looks in, so the list of loaded modules is searched next.
    if (!h) {
        path = LoadedModuleByName(name);
        h = path.empty() ? nullptr : ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    }
    if (!h) {
        SetLastError(126); // ERROR_MOD_NOT_FOUND
        return nullptr;
    }
    // RTLD_NOLOAD added a reference; the handle stays valid while the module is loaded.
    ::dlclose(h);
    return reinterpret_cast<HMODULE>(h);
}

BOOL GetModuleHandleExW(DWORD flags, LPCWSTR name, HMODULE* module) {
    if (!module) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return FALSE;
    }
    *module = nullptr;
    if ((flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) == 0) {
        *module = GetModuleHandleW(name);
        return *module ? TRUE : FALSE;
    }
    // The module that holds the address.
    Dl_info info{};
    // With the address flag, name is not text but an address inside the module sought, and it must
    // not be read as a string.
    if (!name || ::dladdr(reinterpret_cast<const void*>(name), &info) == 0 || !info.dli_fname) {
        SetLastError(126);
        return FALSE;
    }
    void* h = ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    if (!h) h = ::dlopen(nullptr, RTLD_NOW); // the program itself
    if (!h) {
        SetLastError(126);
        return FALSE;
    }
    ::dlclose(h);
    *module = reinterpret_cast<HMODULE>(h);
    return TRUE;
}

BOOL DisableThreadLibraryCalls(HMODULE hLibModule) {
    return hLibModule ? TRUE : FALSE;
}

void InitializeCriticalSection(LPCRITICAL_SECTION cs) {
    *cs = CRITICAL_SECTION{};
    // The mutex lives in the DebugInfo field, so Enter, Leave and Delete depend on this call
    // having been made. It is recursive because a thread may enter a section it already holds.
    cs->DebugInfo = new std::recursive_mutex;
}

void EnterCriticalSection(LPCRITICAL_SECTION cs) {
    static_cast<std::recursive_mutex*>(cs->DebugInfo)->lock();
    // Counted after locking, and counted down before unlocking, so only the owner changes the
    // field. Two enters make it 2 and need two leaves before another thread gets in.
    ++cs->RecursionCount;
}

void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
    --cs->RecursionCount;
    static_cast<std::recursive_mutex*>(cs->DebugInfo)->unlock();
}

// No thread may hold or wait for the section at this point, as the mutex itself is destroyed.
void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    delete static_cast<std::recursive_mutex*>(cs->DebugInfo);
    cs->DebugInfo = nullptr;
}
