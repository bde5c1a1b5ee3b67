// A template and attributes from arbitrary bytes: the template, then tag and
// text pairs, each field ending at a 0x01 byte; bytes are taken as
// characters. Invariants: nothing crashes or hangs (a text that holds its own
// placeholder is put in once), and no "<...>" span is left in the result.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "cvacaddb/KmdPartName.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::wstring> fields(1);
    for (std::size_t i = 0; i < size && fields.size() < 64; ++i) {
        if (data[i] == 0x01)
            fields.emplace_back();
        else
            fields.back().push_back(static_cast<wchar_t>(data[i]));
    }
    std::vector<std::pair<std::wstring, std::wstring>> attributes;
    for (std::size_t i = 1; i + 1 < fields.size(); i += 2)
        attributes.emplace_back(fields[i], fields[i + 1]);
    const std::wstring name = BuildKmdPartName(fields[0], attributes);
    const std::size_t open = name.find(L'<');
    if (open != std::wstring::npos && name.find(L'>', open) != std::wstring::npos) std::abort();
    return 0;
}
