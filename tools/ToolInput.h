// What the developer tools share: "--help" answered with the usage, and a
// one-line reason when a file named on the command line cannot be read.
#pragma once

#include <unistd.h>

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

} // namespace tools
