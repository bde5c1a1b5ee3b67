// Intersections of a line with lines, circles, arcs and ellipses, as the
// hatch line generation uses them. Results are appended to the lists.
#pragma once

#include "tvx/ISGeom.h"

#include <vector>

class ISLineGeom;
class ISArcGeom;
class ISEllipsisGeom;

// The carrier lines P1P2 and Q1Q2 intersected; the point is on both when it
// lies within both segments' rectangles widened by 1e-10.
void IntersectLineLine(ISIntersectionLists& lists, const ISPoint& p1, const ISPoint& p2, const ISPoint& q1,
                       const ISPoint& q2);
// The infinite line AB with a circle, in the order from A towards B.
std::vector<ISPoint> IntersectLineCircle(const ISPoint& a, const ISPoint& b, const ISPoint& center,
                                         double radius);
void IntersectLineArc(ISIntersectionLists& lists, const ISLineGeom& line, const ISArcGeom& arc);
void IntersectLineEllipse(ISIntersectionLists& lists, const ISLineGeom& line, const ISEllipsisGeom& ellipse);
