// The generated Tarvix drawing of the import benchmarks. Every 20 elements
// hold, whatever the size: a group of three lines with a reference to an
// earlier element (4 elements, 20 %), lines of three kinds (4, 20 %), arcs
// and a fillet (3, 15 %), circles (2, 10 %), ellipses (2, 10 %), splines
// (2, 10 %), texts (2, 10 %) and a marker (1, 5 %).
#pragma once

#include <cstdint>
#include <map>
#include <numbers>
#include <vector>

#include "TvxFixture.h"

namespace benchtvx {

inline const std::vector<std::uint8_t>& Drawing(int elements) {
    static std::map<int, std::vector<std::uint8_t>> cache;
    auto found = cache.find(elements);
    if (found != cache.end()) return found->second;
    using namespace tvxtest;
    Writer w(700);
    for (int layer = 0; layer < 16; ++layer)
        w.Layer(static_cast<std::uint8_t>(layer), 1, 2, "layer");
    w.EndLayers().SectionMarker();
    constexpr double kFull = 2.0 * std::numbers::pi;
    int id = 1;
    int made = 0;
    Text text;
    // The slot in the cycle of 20 counts elements, a group's members included.
    for (int slot = 0; made < elements; slot = (slot + 1) % 20) {
        const double x = made % 1000;
        const double y = made / 1000;
        const Pen pen{
            .linetype = 0, .pen = static_cast<std::uint8_t>(1 + made % 8), .layer = 1, .scale = 1.0};
        switch (slot) {
        case 0:
            w.Group({.id = id++, .refs = {{.key = 1, .target = id > 20 ? id - 15 : 0}}}, x, y, x + 1, y + 1);
            ++made;
            for (int k = 0; k < 3 && made < elements; ++k, ++made)
                w.Line({.id = id++}, x, y + k, x + 1, y + k, 11, pen);
            w.EndList();
            slot += 3;
            break;
        case 4:
        case 5:
            w.Line({.id = id++}, x, y, x + 5, y + 3, 11, pen), ++made;
            break;
        case 6:
            w.Line({.id = id++}, x, y, x + 2, y + 7, 31, pen), ++made;
            break;
        case 7:
            w.Line({.id = id++}, x, y, x + 1, y + 1, 24, pen), ++made;
            break;
        case 8:
        case 9:
            w.Arc({.id = id++}, x, y, 2.5, 0.0, 1.5, 12, 0.0, pen), ++made;
            break;
        case 10:
            w.Arc({.id = id++}, x, y, 1.5, 0.5, -1.0, 26, 0.0, pen), ++made;
            break;
        case 11:
            w.Arc({.id = id++}, x, y, 3.0, 0.0, kFull, 12, 0.0, pen), ++made;
            break;
        case 12:
            w.Arc({.id = id++}, x, y, 3.0, 0.0, kFull, 16, 0.3, pen), ++made;
            break;
        case 13:
        case 14:
            w.Ellipse({.id = id++}, x, y, 4.0, 2.0, 0.3, 0.0, slot == 13 ? kFull : 2.0, 13, pen), ++made;
            break;
        case 15:
        case 16:
            w.Spline({.id = id++}, 0, 0, {{x, y}, {x + 3, y}, {x, y + 3}, {x + 4, y + 3}}, {}, pen), ++made;
            break;
        case 17:
        case 18:
            text.x = x;
            text.y = y;
            w.TextRec({.id = id++, .name = "txt"}, text, pen), ++made;
            break;
        default:
            w.Marker({.id = id++}, x, y, 1, 0.0, "", pen), ++made;
            break;
        }
    }
    Header header;
    header.version = VersionLine(700);
    header.scale = "1:1";
    return cache.emplace(elements, w.File(header)).first->second;
}

} // namespace benchtvx
