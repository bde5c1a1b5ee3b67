// The generated Tarvix drawing of the import benchmarks. Every 20 elements
// hold, whatever the size: a group of three lines with a reference to an
// earlier element (4 elements, 20 %), lines of three kinds (4, 20 %), arcs
// and a fillet (3, 15 %), circles (2, 10 %), ellipses (2, 10 %), splines
// (2, 10 %), texts (2, 10 %) and a marker (1, 5 %).
#pragma once

#include <cstdint>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "TvxFixture.h"

namespace benchtvx {

// A drawing of version 700 at 1:1 with 16 layers and the elements `body`
// writes, made once per size and kept for the benchmark's later runs.
template <class Body>
const std::vector<std::uint8_t>& Kept(std::map<int, std::vector<std::uint8_t>>& kept, int elements,
                                      Body body) {
    auto found = kept.find(elements);
    if (found != kept.end()) return found->second;
    tvxtest::Writer w(700);
    for (int layer = 0; layer < 16; ++layer)
        w.Layer(static_cast<std::uint8_t>(layer), 1, 2, "layer");
    w.EndLayers().SectionMarker();
    body(w);
    tvxtest::Header header;
    header.version = tvxtest::VersionLine(700);
    header.scale = "1:1";
    return kept.emplace(elements, w.File(header)).first->second;
}

inline const std::vector<std::uint8_t>& Drawing(int elements) {
    static std::map<int, std::vector<std::uint8_t>> kept;
    return Kept(kept, elements, [elements](tvxtest::Writer& w) {
        using namespace tvxtest;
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
                w.Group({.id = id++, .refs = {{.key = 1, .target = id > 20 ? id - 15 : 0}}}, x, y, x + 1,
                        y + 1);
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
                w.Spline({.id = id++}, 0, 0, {{x, y}, {x + 3, y}, {x, y + 3}, {x + 4, y + 3}}, {}, pen),
                    ++made;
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
    });
}

// A drawing of plain lines only, one pen: what the reader keeps per line
// element, without the other kinds' shares.
inline const std::vector<std::uint8_t>& Lines(int elements) {
    static std::map<int, std::vector<std::uint8_t>> kept;
    return Kept(kept, elements, [elements](tvxtest::Writer& w) {
        using namespace tvxtest;
        const Pen pen{.linetype = 0, .pen = 3, .layer = 1, .scale = 1.0};
        for (int i = 0; i < elements; ++i) {
            const double x = i % 1000;
            const double y = i / 1000;
            w.Line({.id = i + 1}, x, y, x + 5, y + 3, 11, pen);
        }
    });
}

// The drawing of every kind the conversion knows, for the group modes: per
// round of 60 elements, the 20 of the cycle above, a running dimension chain
// (an origin line, three measured lines, a head and two members: 7), a
// hatch of one family (a head and four boundary lines: 5), a pattern hatch
// (a head, one pattern line and four boundary lines: 6), a contour of four
// lines (5), a group of a line and a nested group of two lines (5), and a
// further 12 lines and arcs.
inline const std::vector<std::uint8_t>& EveryKind(int elements) {
    static std::map<int, std::vector<std::uint8_t>> kept;
    return Kept(kept, elements, [elements](tvxtest::Writer& w) {
        using namespace tvxtest;
        const Pen pen{.linetype = 0, .pen = 3, .layer = 1, .scale = 1.0};
        int id = 1;
        int made = 0;
        Text text;
        // Four lines round a square of side 10 at (x, y).
        auto square = [&](double x, double y) {
            w.Line({.id = id++}, x, y, x + 10, y, 11, pen);
            w.Line({.id = id++}, x + 10, y, x + 10, y + 10, 11, pen);
            w.Line({.id = id++}, x + 10, y + 10, x, y + 10, 11, pen);
            w.Line({.id = id++}, x, y + 10, x, y, 11, pen);
        };
        for (int round = 0; made < elements; ++round) {
            const double x = (round % 100) * 100.0;
            const double y = (round / 100) * 100.0;
            // The cycle of the plain drawing.
            w.Group({.id = id++}, x, y, x + 1, y + 3);
            for (int k = 0; k < 3; ++k)
                w.Line({.id = id++}, x, y + k, x + 1, y + k, 11, pen);
            w.EndList();
            w.Line({.id = id++}, x, y, x + 5, y + 3, 11, pen);
            w.Line({.id = id++}, x, y + 1, x + 5, y + 4, 11, pen);
            w.Line({.id = id++}, x, y, x + 2, y + 7, 31, pen);
            w.Line({.id = id++}, x, y, x + 1, y + 1, 24, pen);
            w.Arc({.id = id++}, x, y, 2.5, 0.0, 1.5, 12, 0.0, pen);
            w.Arc({.id = id++}, x + 1, y, 2.5, 0.0, 1.5, 12, 0.0, pen);
            w.Arc({.id = id++}, x, y, 1.5, 0.5, -1.0, 26, 0.0, pen);
            w.Arc({.id = id++}, x, y, 3.0, 0.0, 2.0 * std::numbers::pi, 12, 0.0, pen);
            w.Arc({.id = id++}, x, y, 3.0, 0.0, 2.0 * std::numbers::pi, 16, 0.3, pen);
            w.Ellipse({.id = id++}, x, y, 4.0, 2.0, 0.3, 0.0, 2.0 * std::numbers::pi, 13, pen);
            w.Ellipse({.id = id++}, x, y, 4.0, 2.0, 0.3, 0.0, 2.0, 13, pen);
            w.Spline({.id = id++}, 0, 0, {{x, y}, {x + 3, y}, {x, y + 3}, {x + 4, y + 3}}, {}, pen);
            w.Spline({.id = id++}, 0, 0, {{x, y}, {x + 2, y}, {x, y + 2}, {x + 3, y + 2}}, {}, pen);
            text.x = x;
            text.y = y + 5;
            w.TextRec({.id = id++, .name = "txt"}, text, pen);
            text.y = y + 9;
            w.TextRec({.id = id++, .name = "txt"}, text, pen);
            w.Marker({.id = id++}, x, y, 1, 0.0, "", pen);
            // A running chain: the head names its two members.
            const int origin = id++;
            w.Line({.id = origin}, x + 20, y, x + 20, y - 10, 11, pen);
            const int measured = id;
            for (int i = 1; i <= 3; ++i)
                w.Line({.id = id++}, x + 20 + 10.0 * i, y, x + 20 + 10.0 * i, y - 10, 11, pen);
            const int head = id;
            id += 3;
            for (int i = 0; i < 3; ++i) {
                Dimension d;
                d.p1x = x + 20;
                d.p1y = y;
                d.p2x = x + 20 + 10.0 * (i + 1);
                d.p2y = y;
                d.ref1 = origin;
                d.ref2 = measured + i;
                d.lineDistance = 5.0 + 5.0 * i;
                d.orientation = 1;
                d.layoutFlags = static_cast<std::uint8_t>(i == 0 ? 4 : 5);
                d.value = std::to_string(10 * (i + 1));
                Base b{.id = head + i};
                if (i == 0) b.refs = {{.key = 2, .target = head + 1}, {.key = 2, .target = head + 2}};
                w.DimensionRec(b, d, pen);
            }
            // A hatch, a pattern hatch (no dialog) and a contour, each round a square.
            w.Hatch({.id = id++}, 0, {Family{.spacing = 2.5, .angle = 0.75}}, x + 60, y, x + 70, y + 10);
            square(x + 60, y);
            w.EndList();
            w.HatchPat({.id = id++}, 1);
            w.Line({.id = id++}, 0, 0, 1, 1, 11, pen);
            w.EndList();
            w.Rect(x + 75, y, x + 85, y + 10);
            square(x + 75, y);
            w.EndList();
            w.Contour({.id = id++}, 3, 1, x + 60, y + 20, x + 70, y + 30);
            square(x + 60, y + 20);
            w.EndList();
            // A group holding a nested group.
            w.Group({.id = id++}, x + 80, y + 20, x + 90, y + 30);
            w.Line({.id = id++}, x + 80, y + 20, x + 90, y + 20, 11, pen);
            w.Group({.id = id++}, x + 82, y + 22, x + 88, y + 28);
            w.Line({.id = id++}, x + 82, y + 22, x + 88, y + 22, 11, pen);
            w.Line({.id = id++}, x + 82, y + 28, x + 88, y + 28, 11, pen);
            w.EndList();
            w.EndList();
            for (int k = 0; k < 6; ++k) {
                w.Line({.id = id++}, x + k, y + 40, x + k + 4, y + 45, 11, pen);
                w.Arc({.id = id++}, x + 10 + k, y + 40, 1.0 + k, 0.0, 1.0, 12, 0.0, pen);
            }
            made += 60;
        }
    });
}

} // namespace benchtvx
