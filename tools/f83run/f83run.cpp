// f83run: loads each Forth file named on the command line into a fresh
// process machine and exits with the status of the last load. It prints
// nothing of its own: all output is the interpreter's. LOAD ( name -- )
// loads a further file, as the panel plug-in's host word does.
#include <cstdio>
#include <string>

#include "F83.h"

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

int main(int argc, char** argv) {
    F83 forth;
    if (!forth.IsReady()) return F83::kHeapOverflow & 0xFF;
    forth.DefinePrimitive("LOAD", [&forth](F83::Cell) {
        const std::wstring name = forth.PopString();
        forth.LoadFile(name.c_str());
    });
    int status = 0;
    for (int i = 1; i < argc; ++i)
        status = forth.LoadFile(Widen(argv[i]).c_str());
    std::fflush(stdout);
    return status;
}
