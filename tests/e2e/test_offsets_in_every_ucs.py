"""Parallels and equidistants typed in a UCS give the drawing that the same
input typed in the world gives, moved by the UCS's matrix: at a distance
(the pick on the curve itself too, where it tells no side) and through a
point, of a line, a circle, an arc and a polyline, at several drawing
scales; U takes the last request back and REDO brings it again."""

import math

from ezdxf.math import UCS

import harness
from harness import suite_modules

C, S = math.cos(math.radians(30)), math.sin(math.radians(30))


def axes(x, toward):
    """A UCS's X and Y axes: x as given, y the part of `toward` square to it."""
    x = [c / math.hypot(*x) for c in x]
    d = sum(a * b for a, b in zip(x, toward))
    y = [t - d * a for t, a in zip(toward, x)]
    return tuple(x), tuple(c / math.hypot(*y) for c in y)


# Name: origin, X axis, Y axis (unit vectors) and the drawing scale.
FRAMES = {
    "about Z": ((0, 0, 0), (C, S, 0), (-S, C, 0), "5"),
    "about Y": ((0, 0, 0), (C, 0, S), (0, 1, 0), "0.5"),
    "moved off z 0": ((40, -25, 12), (C, S, 0), (-S, C, 0), "5"),
    "front view": ((0, 0, 0), (1, 0, 0), (0, 0, 1), "2"),
    "tilted": ((10, 20, 5),) + axes((2, 1, 1), (-1, 2, 1.5)) + ("0.2",),
}

# A line, a circle, an arc and a polyline; a parallel of each at a distance
# picked on the curve (a polyline's corner too), one picked beside it and
# one through a point; an equidistant of the line picked on it and one of
# the circle through a point.
DRAWN = ["LINE", "0,0", "100,0", "", "_circle", "200,0", "20", "_arc", "300,0", "320,20", "340,0",
         "cv 1000 4 x", "400,100", "500,100", "500,150", "^C", "_pedit", "450,100", "_y", "_j", "500,125", "", ""]
OFFSETS = [
    "cv 1000 37 x", "5", "50,0", "220,0", "320,20", "450,100", "500,100", "30,0.1", "^C",
    "cv 1000 38 x", "50,0", "50,-7", "200,20", "200,31", "320,20", "320,12", "^C",
    "cv 1002 0 x", "^C", "cv 1000 5 x", "60,0", "^C", "cv 1002 14 x", "3", "60,0", "^C",
    "cv 1002 0 x", "^C", "cv 1000 5 x", "180,0", "^C", "cv 1002 15 x", "200,-9", "^C",
]


def typed(p):
    return ",".join(f"{c:.6f}" for c in p)


def ucs_lines(origin, x, y):
    """UCS by three points far out on its axes, typed with six decimals."""
    return ["_ucs", "_3", typed(origin), typed([o + 1000 * a for o, a in zip(origin, x)]),
            typed([o + 1000 * a for o, a in zip(origin, y)])]


def r(p):
    return tuple(round(c, 5) + 0.0 for c in p)


def shapes(entities):
    """Each curve as a shape in the world: a line's ends, a circle's or an
    arc's centre, radius and normal (an arc's ends too), a polyline's
    corners."""
    out = []
    for e in entities:
        kind = e.dxftype()
        if kind == "LINE":
            out.append((kind,) + tuple(sorted([r(e.dxf.start), r(e.dxf.end)])))
        elif kind in ("CIRCLE", "ARC"):
            ocs = e.ocs()
            shape = (kind, r(ocs.to_wcs(e.dxf.center)), round(e.dxf.radius, 5), r(e.dxf.extrusion))
            if kind == "ARC":
                shape += tuple(sorted([r(e.start_point), r(e.end_point)]))
            out.append(shape)
        elif kind == "LWPOLYLINE":
            out.append((kind,) + tuple(r(p) for p in e.vertices_in_wcs()))
    return sorted(out)


class OffsetsInEveryUcs(harness.E2ETest):
    maxDiff = None
    prefix = "cv-e2e-offsets-ucs-"

    @property
    def modules(self):
        return suite_modules()

    def test_offsets_typed_in_a_ucs_are_those_typed_in_the_world_moved_by_it(self):
        for name, (origin, x, y, scale) in FRAMES.items():
            with self.subTest(name):
                scaled = ["cv 1006 0 x", scale, "^C"]
                # Each request's copies, then U of the last and REDO.
                body = scaled + DRAWN + ["@drawn"] + OFFSETS + ["@made", "_u", "@undone", "_redo", "@redone"]
                out, made = self.run_states(ucs_lines(origin, x, y) + body)
                _, world = self.run_states(body)
                matrix = UCS(origin=origin, ux=x, uy=y).matrix
                for state in ("drawn", "made", "undone", "redone"):
                    moved = list(world[state].modelspace())
                    for e in moved:
                        e.transform(matrix)
                    self.assertEqual(shapes(made[state].modelspace()), shapes(moved), f"{state}\n{out[-3000:]}")
                count = {state: len(doc.modelspace()) for state, doc in made.items()}
                self.assertEqual((count["made"] - count["drawn"], count["undone"], count["redone"]),
                                 (11, count["made"] - 1, count["made"]), out[-3000:])


if __name__ == "__main__":
    harness.main()
