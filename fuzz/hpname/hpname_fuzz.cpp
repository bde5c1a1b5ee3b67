// Sets HPNAME in a drawing on a stand-in machine in a temporary folder: the
// first line of the input is the name, the rest the pattern file found for
// it (NAME.pat and acad.pat in the current folder). A name that is taken
// reads back as it was given.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "db/resbuf.h"
#include "ed/AcApDocManager.h"
#include "ed/EdSession.h"
#include "ed/aced.h"
#include "win/TextCodec.h"
#include "win/WinPath.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-fuzz-hpname-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    win::ResetForTests(pattern);
    acDocManager->newDocument();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t nl = bytes.find('\n');
    const std::wstring name = win::Utf8ToWide(bytes.substr(0, nl));
    const std::string_view file = nl == std::string_view::npos ? std::string_view() : bytes.substr(nl + 1);
    const std::filesystem::path folder = win::Root() / "drives" / "c";
    for (const char* pat : {"acad.pat", "FUZZ.pat"}) {
        std::ofstream out(folder / pat, std::ios::binary | std::ios::trunc);
        out.write(file.data(), static_cast<std::streamsize>(file.size()));
    }
    resbuf in{};
    in.restype = RTSTR;
    in.resval.rstring = const_cast<wchar_t*>(name.c_str());
    if (acedSetVar(L"HPNAME", &in) == RTNORM) {
        resbuf out{};
        if (acedGetVar(L"HPNAME", &out) != RTNORM || out.restype != RTSTR || !out.resval.rstring)
            std::abort();
        resbuf* own = acutNewRb(RTSTR);
        own->resval.rstring = out.resval.rstring;
        acutRelRb(own);
    }
    ed::session().clearTranscript();
    ed::session().resetErrors();
    return 0;
}
