#pragma once

#include <vector>

namespace cvdb {

// A vertex of a polyline in its own plane: position and the bulge of the
// segment that starts there.
struct OffsetVertex {
    double x = 0.0, y = 0.0, bulge = 0.0;
};

// Offset of a plane polyline by dist to the right of its direction of travel
// (outwards for a counter-clockwise closed polyline). Neighbouring offset
// segments are trimmed or extended to meet; where they cannot meet a straight
// connector is put in. False when an arc would shrink to nothing.
bool offsetPolyline(const std::vector<OffsetVertex>& in, bool closed, double dist,
                    std::vector<OffsetVertex>& out);

} // namespace cvdb
