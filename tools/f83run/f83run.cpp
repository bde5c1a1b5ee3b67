// f83run: loads each Forth file named on the command line into a fresh
// process machine; exits 0 when every load succeeded, else 1. The output is
// the interpreter's; a failed load is named on the error output with its
// file and line, and a file it cannot read or a bad option in one line. LOAD ( name -- ) loads a further
// file, as the panel plug-in's host word does. --max-steps N sets how many inner-interpreter steps each file
// may take (0: no limit), for runs longer than the panels allow.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "f83/F83.h"
#include "ToolInput.h"

namespace {

// Command-line arguments are UTF-8.
std::wstring Widen(const char* text) {
    std::wstring out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        char32_t c = *p++;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (extra) c &= (0x3F >> extra);
        for (; extra > 0 && (*p & 0xC0) == 0x80; --extra)
            c = (c << 6) | (*p++ & 0x3F);
        out.push_back(static_cast<wchar_t>(c));
    }
    return out;
}

// A file name back to UTF-8 for messages.
std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t wc : text) {
        const auto c = static_cast<char32_t>(wc);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// The whole text of a decimal count, or false.
bool ParseCount(const char* text, std::uint64_t& value) {
    if (!*text) return false;
    value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        const std::uint64_t digit = static_cast<std::uint64_t>(*p - '0');
        if (value > (UINT64_MAX - digit) / 10) return false;
        value = value * 10 + digit;
    }
    return true;
}

} // namespace

constexpr const char* kUsage =
    "usage: f83run FILE...\n"
    "       f83run --max-steps N FILE...\n"
    "Loads each Forth file into the panels' interpreter, in order; exits 0 when\n"
    "every load succeeded, 1 when one failed or a file cannot be read.\n"
    "--max-steps N: inner-interpreter steps each file may take (default 1000000000, 0: no limit).\n";

int main(int argc, char** argv) {
    if (tools::AnswerHelp(argc, argv, kUsage)) return 0;
    std::uint64_t maxSteps = F83::kDefaultStepLimit;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--max-steps") == 0) {
        if (argc < 3) return tools::MissingValue("f83run", "--max-steps", kUsage);
        if (!ParseCount(argv[2], maxSteps)) {
            std::fputs("f83run: --max-steps needs a count of steps (0: no limit)\n", stderr);
            return 1;
        }
        first = 3;
    }
    for (int i = first; i < argc; ++i)
        if (tools::IsOption(argv[i])) return tools::UnknownOption("f83run", argv[i], kUsage);
    if (argc <= first) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    for (int i = first; i < argc; ++i)
        if (!tools::CheckReadable("f83run", argv[i])) return 1;
    F83 forth;
    forth.SetStepLimit(maxSteps);
    if (!forth.IsReady()) {
        std::fputs("f83run: the interpreter cannot start: out of memory\n", stderr);
        return 1;
    }
    forth.DefinePrimitive("LOAD", [&forth](F83::Cell) {
        const std::wstring name = forth.PopString();
        forth.LoadFile(name.c_str());
    });
    // The interpreter's output goes on; its last line is ended before a
    // failure is named with its file and line.
    bool atLineStart = true;
    forth.SetOutput([&atLineStart](std::string_view text) {
        if (text.empty()) return;
        std::fwrite(text.data(), 1, text.size(), stdout);
        atLineStart = text.back() == '\n';
    });
    bool failed = false;
    for (int i = first; i < argc; ++i) {
        const int status = forth.LoadFile(Widen(argv[i]).c_str());
        if (status == 0) continue;
        failed = true;
        if (!atLineStart) std::fputc('\n', stdout);
        atLineStart = true;
        std::fflush(stdout);
        std::wstring file;
        int line = 0;
        if (forth.LoadErrorPlace(file, line))
            std::fprintf(stderr, "f83run: %s:%d: %s\n", Narrow(file).c_str(), line, F83::ErrorText(status));
        else
            std::fprintf(stderr, "f83run: %s: %s\n", argv[i], F83::ErrorText(status));
    }
    std::fflush(stdout);
    return failed ? 1 : 0;
}
