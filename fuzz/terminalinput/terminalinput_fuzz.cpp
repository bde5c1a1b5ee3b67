// Arbitrary bytes typed at cvhost's interactive command line (through a pipe
// instead of a terminal): readline's line editing, the keys bound to cancel,
// completion of command names and the history. Every line read ends as an
// input line or a cancel, and the bytes run out.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <readline/readline.h>

#include "TerminalInput.h"
#include "ed/EdSession.h"
#include "win/WinPath.h"

namespace {
TerminalInput* gTerminal = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-fuzz-terminal-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    win::ResetForTests(pattern);
    ed::session();
    rl_outstream = std::fopen("/dev/null", "w");
    gTerminal = new TerminalInput;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int fds[2];
    if (::pipe(fds) != 0) std::abort();
    ::fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fds[1], data + done, size - done);
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
    ::close(fds[1]);
    rl_instream = ::fdopen(fds[0], "r");
    // Each line takes at least one byte: the input runs out within this many.
    for (std::size_t lines = 0; gTerminal->next(lines % 2 ? L"Command: " : L"Point: "); ++lines)
        if (lines > size + 1) std::abort();
    std::fclose(rl_instream);
    rl_instream = nullptr;
    return 0;
}
