// Host commands that the construction actions run with a pick aperture of
// one pixel: the tangent snaps of the circle and line commands must find
// the curve at the point given, not a neighbour.
#pragma once

namespace construct {

// Sets APERTURE to 1 for its lifetime and writes the saved value back on
// every way out, a thrown error included.
class ApertureScope {
public:
    ApertureScope();
    ~ApertureScope();
    ApertureScope(const ApertureScope&) = delete;
    ApertureScope& operator=(const ApertureScope&) = delete;

private:
    int m_saved;
};

} // namespace construct
