"""The suite's corners beside hidden work, with every module of the suite
loaded (as scripts/run loads them): a corner, a fillet and a chamfer take
the curves the drafter sees at the pick, never a line on a frozen or off
layer lying as near, in the world and in a turned UCS; a dimension on the
hidden layer follows the line it measures, as a dimension on a locked
layer does."""

import math

import harness
from harness import suite_modules

# Two lines meeting at the origin on layer 0; on layer H a diagonal through
# the corner, a line just above the horizontal one and a dimension of the
# horizontal line.
DRAW = ["_line", "0,0", "50,0", "", "_line", "0,0", "0,50", "",
        "-LAYER", "M", "H", "", "_line", "-10,-10", "40,40", "", "_line", "-20,1", "40,1", "",
        "cv 1000 24 x", "0,0", "50,0", "25,-20", "^C", "^C", "-LAYER", "S", "0", ""]
HIDDEN = [((-20, 1), (40, 1)), ((-10, -10), (40, 40))]
# (case, the request and its answers, points in the world)
REQUESTS = [
    ("corner", ["cv 1000 41 x", "3"], [(2, 1)]),
    ("fillet", ["cv 1000 40 x", "3"], [(20, 0), (0, 20)]),
    ("chamfer", ["cv 1000 39 x", "3", "3"], [(20, 0), (0, 20)]),
]


def typed(point, turned):
    """A world point as typed in the UCS turned 45 degrees about Z (or in the world)."""
    if not turned:
        return f"{point[0]},{point[1]}"
    c = s = math.sqrt(0.5)
    return f"{point[0] * c + point[1] * s:.9f},{-point[0] * s + point[1] * c:.9f}"


class CornersBesideHiddenWork(harness.E2ETest):
    prefix = "cv-e2e-hidden-corners-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_corners_take_what_is_seen_and_hidden_dimensions_follow(self):
        lines, cases = list(DRAW), []
        for hide in ("F", "OFF"):
            lines += ["-LAYER", "T", "H", "ON", "H", hide, "H", ""]
            for turned in (False, True):
                for case, request, points in REQUESTS:
                    name = f"{case} {hide} {'ucs' if turned else 'world'}"
                    cases.append(name)
                    lines += ["_ucs", "_w"] + (["_ucs", "_z", "45"] if turned else [])
                    lines += request + [typed(p, turned) for p in points] + ["^C", "@" + name, "_u"]
        out, states = self.run_states(lines)
        for name in cases:
            with self.subTest(name):
                msp = states[name].modelspace()
                segments = harness.line_segments(msp)
                for line in HIDDEN:
                    self.assertIn(line, segments, out)
                self.assertIn(((3, 0), (50, 0)), segments, out)
                self.assertIn(((0, 3), (0, 50)), segments, out)
                dim = msp.query("DIMENSION")[0]
                self.assertEqual(dim.dxf.layer, "H")
                self.assertEqual(tuple(round(c, 6) + 0.0 for c in dim.dxf.defpoint2)[:2], (3, 0), out)


if __name__ == "__main__":
    harness.main()
