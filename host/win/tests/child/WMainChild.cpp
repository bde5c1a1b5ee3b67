// A console program with wmain for the start-up tests: prints each argument
// after the program's name on a line of its own (UTF-8) and leaves the file
// C:\started.txt on the machine it was started on.
#include <cstdio>
#include <string>

#include "win/CodePage.h"
#include "win/WinFile.h"

int wmain(int argc, wchar_t* argv[]) {
    for (int i = 1; i < argc; ++i) {
        char line[1024];
        const int n = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, line, sizeof line, nullptr, nullptr);
        std::printf("%s\n", n > 0 ? line : "?");
    }
    if (FILE* f = _wfopen(L"C:\\started.txt", L"wb")) std::fclose(f);
    return argc;
}
