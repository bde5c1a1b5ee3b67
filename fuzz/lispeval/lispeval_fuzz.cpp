// Evaluates arbitrary text as LISP typed at the command line of a drawing,
// on a stand-in machine in a temporary folder. Expressions that would run
// commands (and through them files or programs) are left out: the
// evaluator itself is what is tested.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cwctype>
#include <filesystem>
#include <string>

#include "ed/AcApDocManager.h"
#include "ed/EdSession.h"
#include "ed/Lisp.h"
#include "win/TextCodec.h"
#include "win/WinPath.h"

namespace {

void setUp() {
    static bool done = false;
    if (done) return;
    done = true;
    std::string pattern = (std::filesystem::temp_directory_path() / "lispeval-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data())) win::ResetForTests(pattern);
    acDocManager->newDocument();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    setUp();
    const std::wstring text = win::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
    std::wstring folded = text;
    std::transform(folded.begin(), folded.end(), folded.begin(), [](wchar_t c) { return std::towupper(c); });
    if (folded.find(L"COMMAND") != std::wstring::npos || folded.find(L"C:") != std::wstring::npos) return 0;
    ed::LispValue result;
    ed::lispEvalTopLevel(text, result);
    ed::lispPrint(result);
    ed::session().clearTranscript();
    ed::session().resetErrors();
    return 0;
}
