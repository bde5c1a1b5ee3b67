// Helpers that the reading, the geometry and the evaluation of a dimension
// (ISDimensionGeom.cpp, ISDimensionEvaluation.cpp) share.
#pragma once

#include "tvx/ISPoint.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace tvxdim {

// Columns of a text as a text element counts them: its longest line.
inline int Columns(const std::wstring& text) {
    int longest = 0;
    int current = 0;
    for (wchar_t c : text) {
        if (c == L'\n') {
            longest = std::max(longest, current);
            current = 0;
        } else {
            ++current;
        }
    }
    return std::max(longest, current);
}

inline double Width(int columns, double height, double spacing) {
    return columns * 0.7 * height * 1.0 * (spacing + 1.0);
}

inline double Ang(const ISPoint& a, const ISPoint& b) {
    return a.AngleTo(b);
}

inline ISPoint Polar(const ISPoint& a, double distance, double angle) {
    return a.Moved(distance, angle);
}

struct ArrowShape {
    double halfAngle;
    double length;
};

inline ArrowShape ArrowRow(std::uint8_t code) {
    switch (code & 0x60) {
    case 0x20:
        return {0.174532, 3.75};
    case 0x40:
        return {0.261799, 3.0};
    case 0x60:
        return {0.785398, 2.25};
    default:
        return {0.14, 3.75};
    }
}

} // namespace tvxdim
