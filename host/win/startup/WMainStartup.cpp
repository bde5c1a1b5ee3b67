// The C runtime's start of a console program that defines wmain, as on the
// platform: the program gets its arguments as wide texts.
//
// First the stand-in machine is set up, as every program of the suite does:
// "--root DIR" or "--root=DIR" among the arguments, else CORVANE_ROOT, else
// the default root; a root that is no usable folder ends the program with a
// message. Those arguments are the runtime's and are not passed on. The
// program then works in the root's documents folder, as the host does.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "win/TextCodec.h"
#include "win/WinPath.h"

int wmain(int argc, wchar_t* argv[]);

int main(int argc, char** argv) {
    std::string root;
    std::vector<std::wstring> args;
    std::error_code ec;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (i > 0 && arg == "--root" && i + 1 < argc) {
            root = argv[++i];
        } else if (i > 0 && arg.starts_with("--root=")) {
            root = arg.substr(7);
        } else if (i > 0 && !arg.starts_with("-") && !arg.starts_with("/") &&
                   std::filesystem::exists(std::string(arg), ec)) {
            // A relative path to a file of the folder the program was started
            // from, which stops being the current folder below.
            args.push_back(win::Utf8ToWide(win::AbsoluteArgument(std::string(arg))));
        } else {
            args.push_back(win::Utf8ToWide(arg));
        }
    }
    std::string error;
    if (!win::CheckRoot(win::ResolveRoot(root), error) || !win::EnterDocumentsFolder(error)) {
        std::string program = argc > 0 ? argv[0] : "program";
        program = program.substr(program.find_last_of('/') + 1);
        std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
        return 1;
    }

    std::vector<wchar_t*> wide;
    for (std::wstring& arg : args)
        wide.push_back(arg.data());
    wide.push_back(nullptr);
    return wmain(static_cast<int>(args.size()), wide.data());
}
