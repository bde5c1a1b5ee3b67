#pragma once

// Enumerations and constants shared by the geometry classes.
namespace AcGe {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 2.0 * kPi;
inline constexpr double kHalfPi = 0.5 * kPi;

// Result of operations that can fail on degenerate input (normalisation of a
// zero vector, a plane from dependent vectors, an arc from colinear points ...).
enum ErrorCondition {
    kOk = 0,
    k0This,
    k0Arg1,
    k0Arg2,
    kPerpendicularArg1Arg2,
    kEqualArg1Arg2,
    kEqualArg1Arg3,
    kEqualArg2Arg3,
    kLinearlyDependentArg1Arg2Arg3,
    kArg1TooBig,
    kArg1OnThis,
    kArg1InsideThis,
    kNonCoplanarGeometry,
    kDegenerateGeometry,
    kSingularPoint
};

// Kind of a geometric entity, answered by AcGeEntity3d::type().
enum EntityId {
    kEntity3d = 0,
    kCurve3d,
    kLinearEnt3d,
    kLine3d,
    kLineSeg3d,
    kRay3d,
    kCircArc3d,
    kEllipArc3d,
    kPlane,
    kEntity2d,
    kCurve2d,
    kLinearEnt2d,
    kLine2d,
    kLineSeg2d,
    kRay2d,
    kCircArc2d
};

} // namespace AcGe
