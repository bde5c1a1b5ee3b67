#pragma once

// Tolerances of the geometry library. Two values: equalPoint is the distance
// under which two points are the same; equalVector is the difference (of unit
// vectors, or of a vector from zero) under which two directions are the same.

class AcGeTol {
public:
    constexpr AcGeTol() = default;
    constexpr AcGeTol(double pointTol, double vectorTol) : m_equalPoint(pointTol), m_equalVector(vectorTol) {}

    constexpr double equalPoint() const { return m_equalPoint; }
    constexpr double equalVector() const { return m_equalVector; }
    void setEqualPoint(double val) { m_equalPoint = val; }
    void setEqualVector(double val) { m_equalVector = val; }

private:
    double m_equalPoint = 1e-10;
    double m_equalVector = 1e-10;
};

// The process-wide default tolerance used by every comparison that is not
// given one explicitly. The host declares it global; we keep it so.
struct AcGeContext {
    static AcGeTol gTol;
};
