"""The suite's constructions that go by where a curve was picked take the
curve's point that the view shows under the cursor, with every module of the
suite loaded, as a user meets it: in a UCS standing edge-on to the world's
plan view the curve's point nearest to the pick in the UCS plane can lie
elsewhere on the screen. The fillet and the chamfer keep the parts shown at
the picks, the circle tangent to two curves, the tangent to two circles and the
tangent from a point touch them where the view shows the picks."""

import os

import harness
from harness import suite_modules

C = os.path.join("drives", "c")

# In a UCS turned 90 degrees about x the view shows the UCS plane as a
# stroke along x; a point typed at (x, y) shows at x on it, whatever its y.
# A line from (0,0) to (100,100) crossed at (50,50) by a line that the view
# shows as a dot: (40,80) shows over the line's part before the crossing,
# and lies nearer to the part after it in the UCS plane. (50,120) picks the
# crossing line above the corner.
EDGE_ON = ["_ucs", "_x", "90"]
CORNER = EDGE_ON + ["_line", "0,0", "100,100", "", "_line", "50,-50", "50,150", ""]
PICKS = ["40,80", "50,120"]
SLANTED = ("LINE", (0, 0, 0), (100, 0, 100))
UPRIGHT = ("LINE", (50, 0, -50), (50, 0, 150))

# Two circles of radius 20, 50 apart: (17,200) shows near the first's touch
# point of the inner tangents, and lies nearer to its top in the UCS plane;
# (35,5) picks the second below its top.
CIRCLES = EDGE_ON + ["_circle", "0,0", "20", "_circle", "50,0", "20"]
FIRST_CIRCLE = ("CIRCLE", (0, 0, 0), 20)
# From (60,30) the tangents touch the first circle at (13.871,-14.408) and
# (-3.204,19.742): (13,200) shows beside the first and lies nearer to the
# second in the UCS plane.
ONE_CIRCLE = EDGE_ON + ["_circle", "0,0", "20"]
SECOND_CIRCLE = ("CIRCLE", (50, 0, 0), 20)

FILLET = "cv 1000 40 x"
CHAMFER = "cv 1000 39 x"
CIRCLE_TTR = "cv 1000 57 x"
TANGENT = "cv 1000 65 x"
TANGENT_2 = "cv 1000 66 x"

CASES = [
    # name, drawing, the command and its answers, the curves in the drawing
    # after it
    ("fillet keeps the parts shown at the picks", CORNER, [FILLET, ""] + PICKS,
     [("LINE", (0, 0, 0), (50, 0, 50)), ("LINE", (50, 0, 50), (50, 0, 150))]),
    ("chamfer keeps the parts shown at the picks", CORNER, [CHAMFER, "10", "10"] + PICKS,
     [("LINE", (0, 0, 0), (42.929, 0, 42.929)), ("LINE", (50, 0, 60), (50, 0, 150)),
      ("LINE", (42.929, 0, 42.929), (50, 0, 60))]),
    ("circle tangent to two curves on the side shown", CORNER, [CIRCLE_TTR] + PICKS + ["10"],
     [SLANTED, UPRIGHT, ("CIRCLE", (40, 0, 54.142), 10)]),
    ("tangent to two circles where the picks show", CIRCLES, [TANGENT_2, "17,200", "35,5"],
     [FIRST_CIRCLE, SECOND_CIRCLE, ("LINE", (16, 0, -12), (34, 0, 12))]),
    ("tangent from a point touches where the pick shows", ONE_CIRCLE, [TANGENT, "13,200", "60,30"],
     [FIRST_CIRCLE, ("LINE", (60, 0, 30), (13.871, 0, -14.408))]),
]


def rounded(point):
    return tuple(round(c, 3) + 0.0 for c in point)


def curves(doc):
    """The lines and circles of model space, comparable: kind, points
    (world; a line's ends in order) and radius rounded."""
    found = []
    for e in doc.modelspace():
        kind = e.dxftype()
        if kind == "LINE":
            found.append((kind,) + tuple(sorted([rounded(e.dxf.start), rounded(e.dxf.end)])))
        elif kind == "CIRCLE":
            found.append((kind, rounded(e.ocs().to_wcs(e.dxf.center)), round(e.dxf.radius, 3)))
    return sorted(found)


def expected(items):
    """The curves of a case as curves() gives them."""
    def one(item):
        if item[0] == "LINE":
            return (item[0],) + tuple(sorted([rounded(item[1]), rounded(item[2])]))
        return (item[0], rounded(item[1]), round(float(item[2]), 3))
    return sorted(one(item) for item in items)


class ConstructionPicksUnderTheCursor(harness.E2ETest):
    prefix = "cv-e2e-constructpick-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_the_point_shown_under_the_cursor_is_taken(self):
        for i, (name, drawing, inputs, after) in enumerate(CASES):
            with self.subTest(name):
                out, doc = self.run_exported(f"case{i}", drawing + inputs + ["^C"])
                self.assertEqual(curves(doc), expected(after), out)

    def test_the_point_is_taken_in_the_drawing_opened_again(self):
        # The UCS is kept with the drawing: in a second process the picks
        # see the curves where the first one drew them.
        for i, (name, drawing, inputs, after) in enumerate(CASES):
            with self.subTest(name):
                saved = os.path.join(self.root, C, f"picks{i}.dwg")
                self.run_exported(f"first{i}", drawing + ["_saveas", f"C:\\picks{i}.dwg"])
                out, doc = self.run_exported(f"second{i}", inputs + ["^C"], ["--open", saved])
                self.assertEqual(curves(doc), expected(after), out)


if __name__ == "__main__":
    harness.main()
