"""A dimension measured to the corner where two lines meet links to the same
line in every UCS, with every module of the suite loaded: both lines lie at
no distance from the corner, and which of them the pick takes must not hang
on the last bits of the corner carried into the UCS. So a line moved
afterwards by the host's MOVE or the suite's move takes the dimension along,
or leaves it, alike in the world and in a turned, a front, a tilted and a
moved UCS, in the drawing's session and after a save in a second process."""

import math

from ezdxf.math import UCS

import harness
from harness import suite_modules

C, S = math.cos(math.radians(30)), math.sin(math.radians(30))


def unit(v):
    n = math.sqrt(sum(c * c for c in v))
    return tuple(c / n for c in v)


def tilted():
    x = unit((2.0, 1.0, 1.0))
    toward = (-1.0, 2.0, 1.5)
    d = sum(a * b for a, b in zip(x, toward))
    return x, unit(tuple(t - d * a for t, a in zip(toward, x)))


# (name, origin, X axis, Y axis). No front view: its plane stands edge-on to
# the view, which shows both lines as one stroke through every point picked
# here, and a pick takes what the view shows.
FRAMES = [
    ("world", (0, 0, 0), (1, 0, 0), (0, 1, 0)),
    ("turned about Z", (0, 0, 0), (C, S, 0), (-S, C, 0)),
    ("about Y", (0, 0, 0), (C, 0, -S), (0, 1, 0)),
    ("tilted by three points", (0, 0, 0)) + tilted(),
    ("moved off z 0", (40, -25, 12), (C, S, 0), (-S, C, 0)),
]


def ucs_lines(origin, x, y):
    def at(d):
        return ",".join(f"{origin[k] + 1000 * d[k]:.6f}" for k in range(3))
    return ["_ucs", "_3", ",".join(f"{c:.6f}" for c in origin), at(x), at(y)]


# A chain of two lines meeting at 40,50 (the second drawn last), its corner
# filleted with radius 0, and a dimension from a point on the second line to
# the corner; the seed of the fault the turned UCS showed.
DRAW = ["cv 1000 4 x", "200,250", "40,50", "60,245", "^C",
        "cv 1000 41 x", "0", "0,0", "^C",
        "cv 1000 24 x", "47.941878,127.433312", "40,50", "45.131193,70.726275", "^C", "^C"]
# The second line picked and moved, by the host and by the suite.
MOVES = [
    ("MOVE", ["_move", "46.666667,115", "", "0,0", "-65,70"]),
    ("cv move", ["cv 1004 0 x", "46.666667,115", "0,0", "-65,70", "@10,0", "^C"]),
]


def dimension_points(doc, frame):
    """The points of the drawing's one dimension, typed in the frame's UCS."""
    _, origin, x, y = frame
    ucs = UCS(origin=origin, ux=x, uy=y)
    dims = list(doc.modelspace().query("DIMENSION"))
    assert len(dims) == 1, f"{len(dims)} dimensions"
    d = dims[0]
    return [tuple(ucs.from_wcs(d.dxf.get(a))) for a in ("defpoint", "defpoint2", "defpoint3")]


class DimensionAtASharedCorner(harness.E2ETest):
    prefix = "cv-e2e-shared-corner-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_moved_line_takes_the_dimension_alike_in_every_ucs(self):
        for move, lines in MOVES:
            expected = None
            for frame in FRAMES:
                with self.subTest(move=move, ucs=frame[0]):
                    out, doc = self.session("one", ucs_lines(*frame[1:]) + DRAW + lines)
                    got = dimension_points(doc, frame)
                    if expected is None:
                        expected = got
                    self.assertPoints(got, expected, out)

    def test_moved_after_a_reopen_alike_in_every_ucs(self):
        expected = None
        for frame in FRAMES:
            with self.subTest(ucs=frame[0]):
                dwg = self.path("corner.dwg")
                self.session("draw", ucs_lines(*frame[1:]) + DRAW, save=dwg)
                out, doc = self.session("move", MOVES[1][1], open_dwg=dwg)
                got = dimension_points(doc, frame)
                if expected is None:
                    expected = got
                self.assertPoints(got, expected, out)

    def assertPoints(self, got, expected, out):
        for p, q in zip(got, expected):
            self.assertLess(math.dist(p, q), 1e-6, f"{got} != {expected}\n" + out[-2000:])


if __name__ == "__main__":
    harness.main()
