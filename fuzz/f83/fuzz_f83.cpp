// libFuzzer target: bytes evaluated line by line, or loaded as a file, by a
// fresh Forth machine; then the host's pops and an Execute on what is left.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "f83/F83.h"
#include "Machine.h"

namespace {

// The process id keeps fuzzers running side by side from overwriting each other's file.
const std::string& TempFile() {
    static const std::string path = "/tmp/f83-fuzz-" + std::to_string(::getpid()) + ".f83";
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    f83::Machine machine;
    F83 forth(machine);
    forth.SetOutput([](std::string_view) {});
    forth.SetCommandProcessor([](const char*) { return 0; });
    forth.SetStepLimit(20000);
    const std::wstring file(TempFile().begin(), TempFile().end());
    // The name is popped but not used: LOAD reads the temporary file whatever the input asks for.
    // In line mode that is what an earlier input left there, if anything.
    forth.DefinePrimitive("LOAD", [&](F83::Cell) {
        forth.PopString();
        forth.LoadFile(file.c_str());
    });
    forth.DefinePrimitive("HOSTEXEC", [&](F83::Cell) { forth.Execute(); });

    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The low bit of the first byte picks the route, and the byte stays in the text: '1' (0x31)
    // loads as a file, '2' (0x32) goes line by line.
    if (size > 0 && (data[0] & 1)) {
        if (std::FILE* f = std::fopen(TempFile().c_str(), "wb")) {
            std::fwrite(data, 1, size, f);
            std::fclose(f);
        }
        forth.LoadFile(file.c_str());
    } else {
        std::size_t start = 0;
        // With <= an empty rest still counts as a line: "a\n" evaluates "a", then "" at start 2.
        while (start <= input.size()) {
            std::size_t end = input.find('\n', start);
            if (end == std::string_view::npos) end = input.size();
            machine.Evaluate(input.substr(start, end - start));
            start = end + 1;
        }
    }
    forth.PopString();
    forth.PopInt();
    if (forth.FindWord("X")) forth.Execute();
    forth.Reset();
    return 0;
}
