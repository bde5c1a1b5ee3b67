/*
 * Builds a rectangle from two opposite corners given in either order, and widens one to cover
 * another.
 */
#include "tvx/ISRect.h"

#include <algorithm>

ISRect ISRect::FromPoints(const ISPoint& p, const ISPoint& q) {
    return ISRect{std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
}

void ISRect::Union(const ISRect& r) {
    xmin = std::min(xmin, r.xmin);
    ymin = std::min(ymin, r.ymin);
    xmax = std::max(xmax, r.xmax);
    ymax = std::max(ymax, r.ymax);
}
