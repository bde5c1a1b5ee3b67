#pragma once

// What the dimension kinds share with their base: the version byte of their
// filed fields, plane helpers, the accessors of their defining points and
// the arc of the angular kinds. AcDbDimension.cpp defines the functions.

#include <functional>
#include <string>
#include <vector>

#include "db/Adesk.h"
#include "ge/AcGePoint3d.h"
#include "ge/AcGeVector3d.h"

class AcDbDimension;
class AcDbEntity;

namespace cvdb {

// The version byte before the fields of the base and of each kind.
inline constexpr Adesk::UInt8 kDimensionVersion = 1;

// A dimension's text about its text position (x along the text, y up from
// the middle of the value's text). A plain text is drawn centred there; a
// value with a tolerance or limits is drawn in pieces, each a text of its
// own starting at (x, y) on its baseline. `below` and `above` are how far
// the text reaches down and up from the position, `width` its length
// (measured for pieces only: kinds measure a plain text themselves) and
// `extra` how much longer the pieces are than the plain value.
struct TextPiece {
    std::wstring text;
    double height = 0.0, x = 0.0, y = 0.0;
};
struct TextBlock {
    std::vector<TextPiece> pieces;
    double width = 0.0, extra = 0.0, below = 0.0, above = 0.0;
};
// The length of the text: the pieces' width, else the plain text measured.
double textLength(const AcDbDimension& dim, const TextBlock& text, double height);

// The length below which a span of a dimension's picture counts as none: a
// point typed or snapped in a turned UCS lands a few millionths off where the
// drafter put it, so a dimension line, extension line or leader that short
// is drawn (or left out) as its exact twin is, never as a line of no length.
double negligibleLength(const AcDbDimension& dim, double scale);

// Angle of a direction turned so that text along it reads from left or below.
double readableAngle(double a);
// The same, as seen along the dimension's horizontal direction (the X axis of
// the UCS it was made in), so that a dimension made in a turned or tilted UCS
// reads there as its twin made in the world reads in the world.
double readableAngle(const AcDbDimension& dim, double a);
// p moved along n into the plane through origin with normal n.
AcGePoint3d onPlane(const AcGePoint3d& p, const AcGePoint3d& origin, const AcGeVector3d& n);

// The arc of an angular dimension: centre c, rays r1 and r2 (world
// directions in the plane), sweep counter-clockwise about n from r1 to r2.
struct AngleArc {
    AcGePoint3d c;
    AcGeVector3d r1, r2;
    double sweep = 0.0;
};

// Of the rays d1 (or -d1) and d2 (or -d2), the pair whose angle (at most pi)
// holds the arc point direction a.
bool pickRays(const AcGeVector3d& d1, const AcGeVector3d& d2, const AcGeVector3d& a, const AcGeVector3d& n,
              bool allowFlip, AngleArc& arc);

// The arc, the extension lines out to it, the arrows and the text place of
// an angular dimension (line and arrow draw through the dimension's helpers).
void angularGeometry(const AcDbDimension& dim, const TextBlock& text, const AngleArc& arc,
                     const AcGePoint3d& arcPoint, const AcGePoint3d& x1, const AcGePoint3d& x2,
                     std::vector<AcDbEntity*>& out, AcGePoint3d& textPos, double& textAngle,
                     const std::function<void(const AcGePoint3d&, const AcGePoint3d&)>& line,
                     const std::function<void(const AcGePoint3d&, const AcGeVector3d&)>& arrow);

// The extension lines, dimension line, arrows and text place of a linear
// dimension measured along the world direction u (aligned and rotated kinds).
void linearGeometry(const AcDbDimension& dim, const TextBlock& text, double scale, const AcGePoint3d& x1,
                    const AcGePoint3d& x2, const AcGePoint3d& dimLine, const AcGeVector3d& u,
                    AcGePoint3d& textPos, double& textAngle,
                    const std::function<void(const AcGePoint3d&, const AcGePoint3d&)>& line,
                    const std::function<void(const AcGePoint3d&, const AcGeVector3d&)>& arrow);

} // namespace cvdb

// Getter and setter of a defining point of a dimension kind.
#define CV_DIM_POINT(Class, getter, Setter, member)                                                          \
    AcGePoint3d Class::getter() const {                                                                      \
        assertReadEnabled();                                                                                 \
        return member;                                                                                       \
    }                                                                                                        \
    Acad::ErrorStatus Class::Setter(const AcGePoint3d& point) {                                              \
        assertWriteEnabled();                                                                                \
        member = point;                                                                                      \
        changed();                                                                                           \
        return Acad::eOk;                                                                                    \
    }
