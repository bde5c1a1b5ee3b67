// f83run: loads each Forth file named on the command line into a fresh
// process machine; exits 0 when every load succeeded, else 1. Apart from a
// file it cannot read, it prints nothing of its own: all output is the
// interpreter's. LOAD ( name -- ) loads a further file, as the panel
// plug-in's host word does.
#include <cstdio>
#include <string>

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

} // namespace

constexpr const char* kUsage = "usage: f83run FILE...\n"
                               "Loads each Forth file into the panels' interpreter, in order; exits 0 when\n"
                               "every load succeeded, 1 when one failed or a file cannot be read.\n";

int main(int argc, char** argv) {
    if (tools::AnswerHelp(argc, argv, kUsage)) return 0;
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    for (int i = 1; i < argc; ++i)
        if (!tools::CheckReadable("f83run", argv[i])) return 1;
    F83 forth;
    if (!forth.IsReady()) {
        std::fputs("f83run: the interpreter cannot start: out of memory\n", stderr);
        return 1;
    }
    forth.DefinePrimitive("LOAD", [&forth](F83::Cell) {
        const std::wstring name = forth.PopString();
        forth.LoadFile(name.c_str());
    });
    bool failed = false;
    for (int i = 1; i < argc; ++i)
        if (forth.LoadFile(Widen(argv[i]).c_str()) != 0) failed = true;
    std::fflush(stdout);
    return failed ? 1 : 0;
}
