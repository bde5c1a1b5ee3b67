// The turning-ray decision of the point-in-polygon tests: a ray from the
// point is turned by 40/3 degrees per step, and its crossings with the
// polygon are counted until two successive counts agree or a count is 0;
// the point is inside when the last non-zero count is odd. Counts can keep
// changing for ever (rays through vertices), so the turning stops after
// one full turn, 27 steps, and the last non-zero count decides then too.
#pragma once

inline constexpr double kCvRayTurn = 0.23271056693257727; // 40/3 degrees
inline constexpr int kCvRaySteps = 27;                    // one full turn

// count(step) gives the crossings of the ray after `step` turns.
template <class CountFn> bool CvRayDecidesInside(CountFn&& count) {
    int previous = 0;
    for (int step = 0; step < kCvRaySteps; ++step) {
        const int n = count(step);
        if (n == 0 || n == previous) break;
        previous = n;
    }
    return previous % 2 == 1;
}
