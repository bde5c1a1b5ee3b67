// Feeds arbitrary bytes to the registrar script reader; whatever it accepts
// must hold names of 1 to 255 characters and nothing nested beyond its bound.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "com/RegScript.h"

namespace {

void Check(const com::RegScriptKey& key, int depth) {
    if (key.name.empty() || key.name.size() > 255 || depth > 33) {
        std::abort();
    }
    for (auto& child : key.keys) {
        Check(child, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<com::RegScriptRoot> script;
    std::wstring error;
    const bool ok =
        com::ParseRegScriptBytes(std::span(data, size), {{L"MODULE", L"C:\\m.dll"}}, script, error);
    if (ok != error.empty() || (!ok && !script.empty())) {
        std::abort();
    }
    for (auto& root : script) {
        for (auto& key : root.keys) {
            Check(key, 1);
        }
    }
    return 0;
}
