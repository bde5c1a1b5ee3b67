// Axis-parallel rectangles; the empty rectangle is (+inf, +inf, -inf, -inf)
// so that widening it by any rectangle gives that rectangle.
#pragma once

#include "tvx/ISPoint.h"

#include <limits>

struct ISRect {
    double xmin = std::numeric_limits<double>::infinity();
    double ymin = std::numeric_limits<double>::infinity();
    double xmax = -std::numeric_limits<double>::infinity();
    double ymax = -std::numeric_limits<double>::infinity();

    static ISRect Empty() { return ISRect{}; }
    static ISRect FromPoints(const ISPoint& p, const ISPoint& q);
    static ISRect Make(double x1, double y1, double x2, double y2) { return ISRect{x1, y1, x2, y2}; }

    bool IsEmpty() const { return !(xmin <= xmax && ymin <= ymax); }
    void Union(const ISRect& r);
    ISRect Inflated(double margin) const {
        return ISRect{xmin - margin, ymin - margin, xmax + margin, ymax + margin};
    }
    bool Contains(const ISPoint& p) const { return p.x >= xmin && p.x <= xmax && p.y >= ymin && p.y <= ymax; }

    bool operator==(const ISRect&) const = default;
};
