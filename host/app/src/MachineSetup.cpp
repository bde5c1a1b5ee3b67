/*
 * Brings a machine's registry set-up up to date by running the programs of a list file in the
 * order they stand there. The whole list is parsed before the first program starts, so one bad
 * line means that none runs. Each step is then judged by two things in the registry: the key its
 * work leaves and a note of the program file last run. Only a run that ends with exit code 0
 * renews the note, so a failed step is tried again the next time. Failures are gathered as texts,
 * and the steps after a failed one still run.
 */
#include "MachineSetup.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>

#include "win/Registry.h"
#include "win/TextCodec.h"
#include "win/WinPath.h"

extern char** environ;

namespace machine {

namespace {

namespace fs = std::filesystem;

// The name ends with the backslash, so cutting it off a full key leaves a path that RegOpenKeyExW
// can take below `key`.
struct Hive {
    std::wstring_view name;
    HKEY key;
};

// Splits by a case-sensitive prefix: "HKEY_CURRENT_USER\Software\X" gives HKEY_CURRENT_USER and
// "Software\X". A hive name with nothing after its backslash is refused, and on false both outputs
// stay as they were.
bool SplitKey(const std::wstring& full, HKEY& hive, std::wstring& path) {
    for (const Hive& h : {Hive{L"HKEY_LOCAL_MACHINE\\", HKEY_LOCAL_MACHINE},
                          Hive{L"HKEY_CURRENT_USER\\", HKEY_CURRENT_USER}}) {
        if (full.size() > h.name.size() && full.starts_with(h.name)) {
            hive = h.key;
            path = full.substr(h.name.size());
            return true;
        }
    }
    return false;
}

// Starts `program` with no arguments and its input from /dev/null; waits for
// it. Empty when it ended with exit code 0, else what went wrong.
std::string Run(const fs::path& program, unsigned long timeoutMs) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::string path = program.string();
    char* argv[] = {path.data(), nullptr};
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so the text comes from `rc` and not from errno.
    if (rc != 0) return "cannot start " + path + ": " + std::strerror(rc);
    // The steady clock keeps the limit right when the system time is changed during the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    for (;;) {
        // WNOHANG makes this a poll, so that the deadline can be looked at between two checks.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0) return "lost " + path;
        // After SIGKILL the blocking waitpid collects the child, so it does not remain as a
        // zombie.
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return program.filename().string() + " did not end in time and was stopped";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    if (WIFEXITED(status))
        return program.filename().string() + " ended with exit code " + std::to_string(WEXITSTATUS(status));
    return program.filename().string() + " ended by signal " + std::to_string(WTERMSIG(status));
}

} // namespace

// Where the host notes, for each set-up program, the folder it last ran it
// from: a root set up by one build is set up again, once, when another
// build's host starts on it, so that what the programs lay out (links to the
// build's programs and modules among them) is that build's.
constexpr const wchar_t* kRunFromKey = L"SOFTWARE\\Autodesk\\AutoCAD\\R24.0\\MachineSetup";

std::wstring LastRunFrom(const std::wstring& program) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunFromKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
    wchar_t folder[4096];
    DWORD size = sizeof folder;
    DWORD type = 0;
    const LONG rc =
        RegQueryValueExW(key, program.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(folder), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_SZ || size < sizeof(wchar_t)) return {};
    // `size` counts bytes and may include the stored terminator, which is dropped: with a wchar_t
    // of 4 bytes, "ab" and its null are 12 bytes, and 12 / 4 - 1 leaves 2 characters.
    return std::wstring(folder,
                        size / sizeof(wchar_t) - (folder[size / sizeof(wchar_t) - 1] == L'\0' ? 1 : 0));
}

// Keeps one value per program name and overwrites the earlier one. When the key cannot be created
// nothing is reported; the note then stays as it was.
void NoteRunFrom(const std::wstring& program, const std::wstring& folder) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kRunFromKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    RegSetValueExW(key, program.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

// The program as a file (its folder, size and time): a build made again in
// the same folder sets the root up again too.
std::wstring RunNoteOf(const fs::path& program) {
    std::error_code ec;
    std::wstring note = win::Utf8ToWide(fs::absolute(program.parent_path(), ec).string());
    struct stat st {};
    // Size and time are added only when the file can be read by stat. A file of 5120 bytes might
    // give "/opt/cv|5120|1700000000.25"; the nanoseconds are not padded, as notes are only
    // compared for equality.
    if (::stat(program.c_str(), &st) == 0)
        note += L"|" + std::to_wstring(st.st_size) + L"|" + std::to_wstring(st.st_mtim.tv_sec) + L"." +
                std::to_wstring(st.st_mtim.tv_nsec);
    return note;
}

// On failure the steps of the lines before the bad one stay in `steps`, so a caller must look at
// the result first.
bool ParseSetupList(const std::string& text, std::vector<SetupStep>& steps, std::string& error) {
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const auto fail = [&](const char* why) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        // The first space divides the line, so a key may hold spaces but a program name cannot.
        const std::size_t space = line.find(' ');
        if (space == std::string::npos || space + 1 == line.size())
            return fail("no registry key after the program");
        SetupStep step{win::Utf8ToWide(line.substr(0, space)), win::Utf8ToWide(line.substr(space + 1))};
        // RunMachineSetup joins this name to the list's folder; a separator or ".." could lead out
        // of it.
        if (step.program.find_first_of(L"/\\") != std::wstring::npos || step.program == L"." ||
            step.program == L"..")
            return fail("the program is not a file name");
        HKEY hive = nullptr;
        std::wstring path;
        if (!SplitKey(step.key, hive, path))
            return fail("the key is not below HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER");
        steps.push_back(std::move(step));
    }
    return true;
}

bool HasKey(const std::wstring& key) {
    HKEY hive = nullptr;
    std::wstring path;
    if (!SplitKey(key, hive, path)) return false;
    HKEY open = nullptr;
    if (RegOpenKeyExW(hive, path.c_str(), 0, KEY_READ, &open) != ERROR_SUCCESS) return false;
    RegCloseKey(open);
    return true;
}

void RunMachineSetup(const fs::path& list, std::vector<std::string>& errors, unsigned long timeoutMs) {
    std::error_code ec;
    if (!fs::exists(list, ec)) return;
    // Opened without waiting: a name that is no regular file is refused, never waited on.
    std::string text;
    // A true result means that the read failed.
    if (win::ReadFileBytes(list, text)) {
        errors.push_back("machine set-up: cannot read " + list.string());
        return;
    }
    std::vector<SetupStep> steps;
    std::string error;
    if (!ParseSetupList(text, steps, error)) {
        errors.push_back("machine set-up: " + list.string() + ": " + error);
        return;
    }
    for (const SetupStep& step : steps) {
        const fs::path program = list.parent_path() / win::WideToUtf8(step.program);
        // Taken before the run: if the file is replaced meanwhile, the note no longer matches and
        // the program runs again next time.
        const std::wstring ran = RunNoteOf(program);
        if (HasKey(step.key) && LastRunFrom(step.program) == ran) continue;
        if (std::string why = Run(program, timeoutMs); !why.empty())
            errors.push_back("machine set-up: " + why);
        else
            NoteRunFrom(step.program, ran);
    }
}

} // namespace machine
