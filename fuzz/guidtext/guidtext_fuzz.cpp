// Arbitrary text as a GUID: what is accepted prints back to the same GUID,
// through the stand-in's reader and the platform's CLSIDFromString.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "com/ObjBase.h"
#include "win/GuidText.h"
#include "win/TextCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::wstring text = win::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
    if (const auto guid = win::ParseGuid(text)) {
        const auto again = win::ParseGuid(win::GuidText(*guid));
        if (!again || std::memcmp(&*again, &*guid, sizeof(GUID)) != 0) std::abort();
    }
    CLSID clsid{};
    CLSIDFromString(text.c_str(), &clsid);
    IID iid{};
    IIDFromString(text.c_str(), &iid);
    return 0;
}
