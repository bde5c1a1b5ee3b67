#pragma once

// Tolerances of the geometry library. Two values: equalPoint is the distance
// under which two points are the same; equalVector is the difference (of unit
// vectors, or of a vector from zero) under which two directions are the same.

class AcGeTol {
public:
    constexpr AcGeTol() = default;
    constexpr AcGeTol(double pointTol, double vectorTol) : mEqualPoint(pointTol), mEqualVector(vectorTol) {}

    constexpr double equalPoint() const { return mEqualPoint; }
    constexpr double equalVector() const { return mEqualVector; }
    void setEqualPoint(double val) { mEqualPoint = val; }
    void setEqualVector(double val) { mEqualVector = val; }

private:
    double mEqualPoint = 1e-10;
    double mEqualVector = 1e-10;
};

// The process-wide default tolerance used by every comparison that is not
// given one explicitly. The host declares it global; we keep it so.
struct AcGeContext {
    static AcGeTol gTol;
};
