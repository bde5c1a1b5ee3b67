// The site tables from any bytes: KELMONDA.ATR (pairs of lines) and
// KMD2ACAD.LTY (records of 336 bytes). Reading is bounded, and the line
// classes written from what was read read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "kmdhost/AttrNames.h"
#include "kmdhost/LineDefs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    if (AttrNamesParse(bytes).size() > static_cast<std::size_t>(kAttrNamePairs)) std::abort();
    const std::vector<LineClassDef> classes = LineClassesParse(bytes);
    if (classes.size() > static_cast<std::size_t>(kLineClassSlots)) std::abort();
    const std::vector<std::uint8_t> written = LineClassesBytes(classes);
    const std::vector<LineClassDef> again = LineClassesParse(written);
    if (again.size() != classes.size()) std::abort();
    for (std::size_t i = 0; i < again.size(); ++i)
        if (again[i].name != classes[i].name || again[i].layer != classes[i].layer ||
            again[i].linetype != classes[i].linetype || again[i].colour != classes[i].colour ||
            again[i].colourByLayer != classes[i].colourByLayer)
            std::abort();
    return 0;
}
