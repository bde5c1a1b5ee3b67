// Feeds arbitrary text to the editor's readers of typed input: the LISP
// reader, the point forms, keyword matching and the script reader. Each must
// end with a result or a refusal, whatever the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ed/CoordInput.h"
#include "ed/InputSource.h"
#include "ed/Keywords.h"
#include "ed/Lisp.h"
#include "ge/AcGePoint3d.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Typed text reaches the readers as wide characters, one per byte here.
    const std::wstring text(bytes.begin(), bytes.end());

    ed::LispValue value;
    std::wstring error;
    ed::lispRead(text, value, error);
    AcGePoint3d point;
    ed::parsePoint(text, AcGePoint3d(1, 2, 3), point);
    ed::Keywords(text).match(text);

    ed::ScriptInput script(bytes);
    while (script.next(L"")) {
    }
    return 0;
}
