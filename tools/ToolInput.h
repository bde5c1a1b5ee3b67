// What the developer tools share: "--help" answered with the usage, an
// unknown option or an option without its value with the usage and exit 2, and a one-line reason when a file
// named on the command line cannot be read.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace tools {

// True when the arguments ask for help ("--help" or "-h"); the usage is then
// printed on standard output.
inline bool AnswerHelp(int argc, char** argv, const char* usage) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stdout);
            return true;
        }
    }
    return false;
}

// What every program answers to an option it does not know: the usage on
// the error output, exit status 2.
inline int UnknownOption(const char* tool, std::string_view option, const char* usage) {
    std::fprintf(stderr, "%s: unknown option %.*s\n%s", tool, static_cast<int>(option.size()), option.data(),
                 usage);
    return 2;
}

// What every program answers to an option that needs a value and is given
// none: the option named, the usage on the error output, exit status 2.
inline int MissingValue(const char* tool, std::string_view option, const char* usage) {
    std::fprintf(stderr, "%s: option %.*s needs a value\n%s", tool, static_cast<int>(option.size()),
                 option.data(), usage);
    return 2;
}

// Whether `arg` is an option (and no file name): it starts with "-" and is
// more than that.
inline bool IsOption(std::string_view arg) {
    return arg.size() > 1 && arg[0] == '-';
}

// Empty when `path` is a file this process can read, else why not.
inline std::string UnreadableReason(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path p(path);
    if (std::filesystem::is_directory(p, ec)) return "it is a folder";
    if (!std::filesystem::exists(p, ec)) return "file not found";
    if (!std::filesystem::is_regular_file(p, ec)) return "not a regular file";
    if (::access(path.c_str(), R_OK) != 0) return "permission denied";
    return {};
}

// Prints "<tool>: cannot read <path>: <reason>" and returns false when the
// file cannot be read.
inline bool CheckReadable(const char* tool, const std::string& path) {
    const std::string why = UnreadableReason(path);
    if (why.empty()) return true;
    std::fprintf(stderr, "%s: cannot read %s: %s\n", tool, path.c_str(), why.c_str());
    return false;
}

// Reads the whole of `path` into `bytes`; false with the reason (as
// UnreadableReason words it) when it cannot. The file is opened without
// waiting and looked at before it is read: a name that is no regular file
// (a FIFO without a writer, a device) is refused, never waited on.
inline bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& why) {
    bytes.clear();
    why = UnreadableReason(path);
    if (!why.empty()) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = fd < 0 ? std::strerror(errno) : "not a regular file";
        if (fd >= 0) ::close(fd);
        return false;
    }
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) why = std::strerror(errno);
        if (n <= 0) break;
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return why.empty();
}

} // namespace tools
