// regsvr [--root DIR] [/u] [/s] LIBRARY
//
// Loads a server library and calls its DllRegisterServer, or with /u its
// DllUnregisterServer, with COM initialised, as developers register servers
// on the platform. /s prints nothing but failures. What it did goes to the
// standard output, failures to the error output. Exit status: 0 done (and
// for --help), 1 no library named (with the usage) or a library file that
// is not there or cannot be read (one line), 2 an unknown option (with the
// usage), 3 the library did not load,
// 4 it lacks the entry point, 5 the entry point failed, 6 COM could not
// start.
#include <cstdio>
#include <string>
#include <vector>

#include "ToolInput.h"
#include "com/ObjBase.h"
#include "win/TextCodec.h"
#include "win/WinPath.h"
#include "win/WinProcess.h"

namespace {

void Say(bool silent, const std::wstring& text) {
    if (!silent) {
        std::printf("%s\n", win::WideToUtf8(text).c_str());
    }
}

void Fail(const std::wstring& text) {
    std::fprintf(stderr, "regsvr: %s\n", win::WideToUtf8(text).c_str());
}

std::wstring Hex(HRESULT hr) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(hr));
    return win::Utf8ToWide(buffer);
}

} // namespace

constexpr const char* kUsage = "usage: regsvr [--root DIR] [/u] [/s] LIBRARY\n";

int wmain(int argc, wchar_t* argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (std::wstring(argv[i]) == L"--help" || std::wstring(argv[i]) == L"-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    bool unregister = false;
    bool silent = false;
    std::wstring library;
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        if (arg == L"/u" || arg == L"/U" || arg == L"-u") {
            unregister = true;
        } else if (arg == L"/s" || arg == L"/S" || arg == L"-s") {
            silent = true;
        } else if (arg == L"--root") {
            // The start of the program takes "--root DIR"; one left here has no folder.
            return tools::MissingValue("regsvr", "--root", kUsage);
        } else if (arg.size() > 1 && arg[0] == L'-') {
            return tools::UnknownOption("regsvr", win::WideToUtf8(arg), kUsage);
        } else if (library.empty() && !arg.empty()) {
            library = arg; // also a Linux path, which starts with "/"
        } else {
            std::fprintf(stderr, "regsvr: unexpected argument %s\n%s", win::WideToUtf8(arg).c_str(), kUsage);
            return 2;
        }
    }
    if (library.empty()) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    // A path is checked first; a bare name is looked for beside the program.
    if (library.find_first_of(L"\\/:") != std::wstring::npos &&
        !tools::CheckReadable("regsvr", win::MapPath(library).string())) {
        return 1;
    }
    if (FAILED(OleInitialize(nullptr))) {
        Fail(L"COM could not be initialised.");
        return 6;
    }
    int status = 0;
    HMODULE module = LoadLibraryW(library.c_str());
    if (!module && GetLastError() == ERROR_FILE_NOT_FOUND) {
        // A bare name found neither beside the program nor on the search path.
        Fail(L"cannot read " + library + L": file not found");
        status = 1;
    } else if (!module) {
        Fail(L"The module \"" + library + L"\" failed to load.");
        status = 3;
    } else {
        const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
        auto call = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, entry));
        if (!call) {
            Fail(L"The module \"" + library + L"\" has no entry point " + win::Utf8ToWide(entry) + L".");
            status = 4;
        } else if (const HRESULT hr = call(); FAILED(hr)) {
            Fail(win::Utf8ToWide(entry) + L" in \"" + library + L"\" failed with " + Hex(hr) + L".");
            status = 5;
        } else {
            Say(silent, win::Utf8ToWide(entry) + L" in \"" + library + L"\" succeeded.");
        }
        FreeLibrary(module);
    }
    OleUninitialize();
    return status;
}
