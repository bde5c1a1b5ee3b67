"""The suite's piece picks take the piece of a line, arc or circle (cut at
its crossings) that the view shows under the cursor, with every module of
the suite loaded, as a user meets it: in a UCS standing edge-on or steep to
the world's plan view the piece nearest to the point in the UCS plane can
lie elsewhere on the screen. The work list's piece pick adds that piece; the
erase of a piece takes it away, the trim moves the end shown nearer, the
break cuts at the crossing shown nearer, and a point prompt takes the
entity's point under the cursor."""

import os

import harness
from harness import suite_modules

C = os.path.join("drives", "c")

# In a UCS turned 90 degrees about x the view shows the UCS plane as a
# stroke along x; a point typed at (x, y) shows at x on it, whatever its y.
# A line from (0,0) to (100,100) crossed at (50,50) by a line that the view
# shows as a dot: the point (40,80) shows over the first piece, and lies
# nearer to the second in the UCS plane.
EDGE_ON = ["_ucs", "_x", "90"]
ONE_LINE = EDGE_ON + ["_line", "0,0", "100,100", ""]
LINE_EDGE_ON = ONE_LINE + ["_line", "50,-50", "50,150", ""]
LINE_AT = "40,80"
LINE = ("LINE", (0, 0, 0), (100, 0, 100))
CROSSING = ("LINE", (50, 0, -50), (50, 0, 150))
FIRST = ("LINE", (0, 0, 0), (50, 0, 50))
SECOND = ("LINE", (50, 0, 50), (100, 0, 100))

# A circle cut by a line at x 130 into a short arc (shown from 130 to 150)
# and a long one (50 to 130): (140,200) shows over the short arc, and lies
# nearer to the long one in the UCS plane. The arcs' angles are taken about
# their normal, the world's -y.
ONE_CIRCLE = EDGE_ON + ["_circle", "100,0", "50"]
CIRCLE_EDGE_ON = ONE_CIRCLE + ["_line", "130,-100", "130,300", ""]
CIRCLE_AT = "140,200"
CIRCLE = ("CIRCLE", (100, 0, 0), 50)
CUTTER = ("LINE", (130, 0, -100), (130, 0, 300))
SHORT = ("ARC", (100, 0, 0), 50, 306.87, 53.13)
LONG = ("ARC", (100, 0, 0), 50, 53.13, 306.87)

# Two lines at x 60 and 140 cut the circle into four arcs; the upper and the
# lower one lie over one another in the view, and the typed point is on the
# lower: of pieces the view shows equally near, the one at the point.
OVER_ONE_ANOTHER = ONE_CIRCLE + ["_line", "60,-100", "60,100", "", "_line", "140,-100", "140,100", ""]
LOWER = ("ARC", (100, 0, 0), 50, 216.87, 323.13)

# A UCS turned 60 degrees about y shows its x shortened by half: a line
# from (0,0) to (100,100) cut by a thin ellipse about (50,50) into three
# pieces; (56.5,46.5) shows beside the first piece, and lies nearer to the
# third in the UCS plane. The ellipse is no piece the work list takes.
STEEP = ["_ucs", "_y", "60", "_line", "0,0", "100,100", "", "_ellipse", "80,20", "20,80", "1"]
STEEP_AT = "56.5,46.5"
STEEP_LINE = ("LINE", (0, 0, 0), (50, 100, -86.603))
STEEP_FIRST = ("LINE", (0, 0, 0), (24.646, 49.293, -42.689))

# A line of the suite drawn edge-on: (20,90) shows near its start, and lies
# nearer to its end in the UCS plane. The trim moves the start to the point
# typed on the line's run beyond it.
SUITE_LINE = EDGE_ON + ["cv 1000 1 x", "0,0", "100,100", "^C"]

# Enter at a point prompt of the suite's line takes the point of the entity
# under the cursor ("~" moves it there): on the edge-on line the one the
# cursor at (40,80) shows over, on the edge-on circle where the view shows
# two, the one at the cursor.
ENTITY_POINT = ["cv 1000 1 x", "~40,80", "", "200,0"]
ON_LOWER_HALF = ["cv 1000 1 x", "~125,-43.30127", "", "200,0"]

# The steep UCS: a line of the suite through a circle crosses it at 45 and
# 225 degrees; the circle picked at 160 degrees shows nearer to the first
# crossing, and lies nearer to the second in the UCS plane. The break's gap
# goes where the view shows the pick nearer (its arc's angles are taken
# about the circle's normal, 90 degrees behind the UCS's).
CROSSED = ["_ucs", "_y", "60", "cv 1000 1 x", "-40,-40", "40,40", "^C", "_circle", "0,0", "30"]
BREAK_NEAR_SEEN = ["cv 1000 86 x", "35,35", "-28.190779,10.260604"]
CROSSING_LINE = ("LINE", (-20, -40, 34.641), (20, 40, -34.641))

PIECE = "cv 1000 83 x"
ERASE_PIECE = "cv 1000 13 x"
TRIM = "cv 1000 42 x"

CASES = [
    # name, drawing, the command and its points, the curves in the drawing
    # after it
    ("work list: line edge-on", LINE_EDGE_ON, [PIECE, LINE_AT], [LINE, CROSSING, FIRST]),
    ("work list: circle edge-on", CIRCLE_EDGE_ON, [PIECE, CIRCLE_AT], [CIRCLE, CUTTER, SHORT]),
    ("work list: arcs over one another", OVER_ONE_ANOTHER, [PIECE, "100,-50"],
     [CIRCLE, ("LINE", (60, 0, -100), (60, 0, 100)), ("LINE", (140, 0, -100), (140, 0, 100)), LOWER]),
    ("work list: line in a steep UCS", STEEP, [PIECE, STEEP_AT], [STEEP_LINE, STEEP_FIRST]),
    ("erase piece: line edge-on", LINE_EDGE_ON, [ERASE_PIECE, LINE_AT], [CROSSING, SECOND]),
    ("erase piece: circle edge-on", CIRCLE_EDGE_ON, [ERASE_PIECE, CIRCLE_AT], [CUTTER, LONG]),
    ("trim: line edge-on", SUITE_LINE, [TRIM, "20,90", "-10,-10"], [("LINE", (-10, 0, -10), (100, 0, 100))]),
    ("break: the crossing nearer as seen", CROSSED, BREAK_NEAR_SEEN,
     [CROSSING_LINE, ("ARC", (0, 0, 0), 30, 324.59, 305.41)]),
    ("point on a line edge-on", ONE_LINE, ENTITY_POINT, [LINE, ("LINE", (40, 0, 40), (200, 0, 0))]),
    ("point on a circle edge-on", ONE_CIRCLE, ON_LOWER_HALF,
     [CIRCLE, ("LINE", (125, 0, -43.301), (200, 0, 0))]),
]
# The cases picked again in a drawing saved and opened in a second process.
REOPENED = [0, 1, 4, 5, 6, 7, 8]


def rounded(point):
    return tuple(round(c, 3) + 0.0 for c in point)


def curves(doc):
    """The lines, arcs and circles of model space, comparable: kind, points
    (world), radius and angles rounded."""
    found = []
    for e in doc.modelspace():
        kind = e.dxftype()
        if kind == "LINE":
            found.append((kind, rounded(e.dxf.start), rounded(e.dxf.end)))
        elif kind == "CIRCLE":
            found.append((kind, rounded(e.dxf.center), round(e.dxf.radius, 3)))
        elif kind == "ARC":
            found.append((kind, rounded(e.dxf.center), round(e.dxf.radius, 3), round(e.dxf.start_angle, 2),
                          round(e.dxf.end_angle, 2)))
    return sorted(found)


def expected(items):
    """The curves of a case as curves() gives them."""
    def one(item):
        return tuple(v if isinstance(v, str) else rounded(v) if isinstance(v, tuple) else round(float(v), 3)
                     for v in item)
    return sorted(one(item) for item in items)


class PiecesUnderTheCursor(harness.E2ETest):
    prefix = "cv-e2e-piecepick-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_the_piece_shown_under_the_cursor_is_taken(self):
        for i, (name, drawing, inputs, after) in enumerate(CASES):
            with self.subTest(name):
                out, doc = self.run_exported(f"case{i}", drawing + inputs + ["^C"])
                self.assertEqual(curves(doc), expected(after), out)

    def test_the_piece_is_taken_in_the_drawing_opened_again(self):
        # The UCS is kept with the drawing: in a second process the picks
        # see the pieces where the first one drew them.
        for i in REOPENED:
            name, drawing, inputs, after = CASES[i]
            with self.subTest(name):
                saved = os.path.join(self.root, C, f"pieces{i}.dwg")
                self.run_exported(f"first{i}", drawing + ["_saveas", f"C:\\pieces{i}.dwg"])
                out, doc = self.run_exported(f"second{i}", inputs + ["^C"], ["--open", saved])
                self.assertEqual(curves(doc), expected(after), out)


if __name__ == "__main__":
    harness.main()
