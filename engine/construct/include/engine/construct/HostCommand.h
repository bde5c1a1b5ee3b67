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

// Writes a real system variable back to the value it held when the scope
// began (or to the value given), on every way out: the host commands get
// drawing lengths while the variables keep real-world ones.
class RealVarScope {
public:
    explicit RealVarScope(const wchar_t* name);
    RealVarScope(const wchar_t* name, double restore);
    ~RealVarScope();
    RealVarScope(const RealVarScope&) = delete;
    RealVarScope& operator=(const RealVarScope&) = delete;
    double Saved() const { return m_saved; }

private:
    const wchar_t* m_name;
    double m_saved;
};

} // namespace construct
