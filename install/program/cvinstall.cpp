// cvinstall [--root DIR]: lays out the suite's default installation on a
// machine that has none (see CorvaneInstall.h); on an installed machine it
// only adds what is missing. The host's set-up list starts it on a new
// machine. Exit status: 0 installed (now or before), 1 the installation
// failed (the reason on the error output), 2 an unknown option (with the usage).
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "HostRegistration.h"
#include "install/CorvaneInstall.h"
#include "win/CodePage.h"
#include "win/WinPath.h"

namespace {

constexpr const char* kUsage = "usage: cvinstall [--root DIR]\n";

std::string Utf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string bytes(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), size,
                            nullptr, nullptr);
    return bytes;
}

} // namespace

int wmain(int argc, wchar_t* argv[]) {
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        if (arg == L"--help" || arg == L"-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // The start of the program takes "--root DIR"; one left here has no folder.
        if (arg == L"--root")
            std::fprintf(stderr, "cvinstall: option --root needs a value\n%s", kUsage);
        else
            std::fprintf(stderr, "cvinstall: unknown option %s\n%s", Utf8(arg).c_str(), kUsage);
        return 2;
    }
    // The host's own registration first, as its set-up leaves it on a machine
    // image: the suite's set-up programs read it (CreateCorvaneProfile).
    const std::filesystem::path host = win::ExecutableFolder() / "cvhost";
    if (std::error_code ec; std::filesystem::is_regular_file(host, ec)) {
        if (std::wstring error; !hostreg::EnsureHostRegistration(error, host)) {
            std::fprintf(stderr, "cvinstall: %s\n", Utf8(error).c_str());
            return 1;
        }
    }
    const cvinstall::InstallResult result = cvinstall::EnsureDefaultInstallation();
    for (const std::wstring& note : result.notes)
        std::printf("%s\n", Utf8(note).c_str());
    if (result.outcome == cvinstall::InstallOutcome::Failed) {
        std::fprintf(stderr, "cvinstall: %s\n", Utf8(result.message).c_str());
        return 1;
    }
    return 0;
}
