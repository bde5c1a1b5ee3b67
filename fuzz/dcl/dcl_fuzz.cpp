// Feeds arbitrary bytes to the DCL reader: it must end with a result or an
// error, and every dialog it accepts must have a resolved tile type.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "ui/DclParser.h"

namespace {

void Check(const ui::dcl::Tile& t, int depth) {
    if (t.type.empty() || depth > 200) {
        std::abort();
    }
    for (const auto& c : t.children) {
        Check(c, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ui::dcl::DclFile file;
    const ui::dcl::DclParseResult r = ui::dcl::ParseDcl(std::span(data, size), file);
    if (!r.ok) {
        if (!file.dialogs.empty() || r.message.empty()) {
            std::abort();
        }
        return 0;
    }
    for (const auto& [name, tile] : file.dialogs) {
        if (tile.type != L"dialog") {
            std::abort();
        }
        Check(tile, 0);
    }
    return 0;
}
