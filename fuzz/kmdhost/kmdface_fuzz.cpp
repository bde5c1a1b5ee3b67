// The face tracer over arbitrary outline items: chaining (with the second
// trace), flattening and ear cutting, NaN, infinities and duplicates included.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kmdhost/FaceTrace.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kmdface;
    constexpr std::size_t kItemBytes = 1 + 5 * sizeof(double);
    std::vector<OutlineItem> items;
    for (std::size_t at = 0; at + kItemBytes <= size && items.size() < 16; at += kItemBytes) {
        double q[5];
        std::memcpy(q, data + at + 1, sizeof q);
        OutlineItem item;
        if (MakeOutlineItem(501 + data[at] % 5, q[0], q[1], q[2], q[3], q[4], item)) items.push_back(item);
    }
    ChainOutline(items, [](const wchar_t*) {});
    const std::vector<Pt> polygon = OutlinePolygon(items);
    const std::vector<Pt> triangles = Triangulate(polygon);
    if (triangles.size() % 3 != 0) __builtin_trap();
    return 0;
}
