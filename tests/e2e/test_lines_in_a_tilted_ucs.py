"""Lines drawn with the host's LINE in a UCS turned about X or Y carry the
UCS's Z axis as their normal, and the suite's trim and break work on them
as on the suite's own lines: the trimmed end lands on the point typed, the
break cuts its gap about the crossing. Lines drawn in the world (normal Z)
that lie in the tilted UCS's plane are trimmed and broken there as well. The
same in a second process that opens the drawing saved by the first."""

import math
import os

import harness
from harness import suite_modules

C = os.path.join("drives", "c")

X90 = ["_ucs", "_x", "90"]
Y60 = ["_ucs", "_y", "60"]

# UCS X 90 puts the UCS point (u, v) at the world point (u, 0, v); UCS Y 60
# at (u cos 60, v, -u sin 60).
S60 = math.sin(math.radians(60))


def at_x90(u, v):
    return (u, 0.0, v)


def at_y60(u, v):
    return (0.5 * u, v, -S60 * u)


# A line from (0,0) to (100,100) and one across it through (50,50), drawn in
# the UCS with the host's LINE, or in the world where they lie in the plane
# of UCS X 90. The view looks down the world's Z: in UCS X 90 it shows the
# plane edge-on, and the picks are where only the one line shows.
HOST_LINES = ["_line", "0,0", "100,100", "", "_line", "30,70", "150,-50", ""]
WORLD_LINES = ["_line", "0,0,0", "100,0,100", "", "_line", "30,0,70", "150,0,-50", ""]
TRIM = ["cv 1000 42 x", "10,10", "-10,-10", "^C"]
BREAK = ["cv 1000 86 x", "140,-40", "10,10", "^C"]

# The break's gap: 5 on each side of the crossing along the broken line.
GAP = 5 / math.sqrt(2)

CASES = [
    # name, drawing, edit (both in the UCS), the UCS's map, the lines after
    ("trim, host line, UCS X 90", X90 + HOST_LINES, TRIM, at_x90,
     [((-10, -10), (100, 100)), ((30, 70), (150, -50))]),
    ("trim, host line, UCS Y 60", Y60 + HOST_LINES, TRIM, at_y60,
     [((-10, -10), (100, 100)), ((30, 70), (150, -50))]),
    ("trim, world line, UCS X 90", WORLD_LINES + X90, TRIM, at_x90,
     [((-10, -10), (100, 100)), ((30, 70), (150, -50))]),
    ("break, host lines, UCS X 90", X90 + HOST_LINES, BREAK, at_x90,
     [((0, 0), (50 - GAP, 50 - GAP)), ((50 + GAP, 50 + GAP), (100, 100)), ((30, 70), (150, -50))]),
    ("break, host lines, UCS Y 60", Y60 + HOST_LINES, BREAK, at_y60,
     [((0, 0), (50 - GAP, 50 - GAP)), ((50 + GAP, 50 + GAP), (100, 100)), ((30, 70), (150, -50))]),
    ("break, world lines, UCS X 90", WORLD_LINES + X90, BREAK, at_x90,
     [((0, 0), (50 - GAP, 50 - GAP)), ((50 + GAP, 50 + GAP), (100, 100)), ((30, 70), (150, -50))]),
]


def rounded(p):
    return tuple(round(c, 3) + 0.0 for c in p)


def lines(doc):
    return sorted((rounded(e.dxf.start), rounded(e.dxf.end)) for e in doc.modelspace().query("LINE"))


def expected(world, segments):
    return sorted((rounded(world(*a)), rounded(world(*b))) for a, b in segments)


class LinesInATiltedUcs(harness.E2ETest):
    prefix = "cv-e2e-tilted-lines-"

    @property
    def modules(self):
        return suite_modules()

    def test_host_lines_carry_the_ucs_normal(self):
        # The normal, also of a line offset from one (in the UCS's plane).
        out, doc = self.session("normal", Y60 + ["_line", "0,0", "100,0", "", "_offset", "10", "50,0", "50,50", ""])
        normal = rounded((S60, 0.0, 0.5))
        found = sorted((rounded(e.dxf.start), rounded(e.dxf.end), rounded(e.dxf.extrusion))
                       for e in doc.modelspace().query("LINE"))
        self.assertEqual(found, sorted([(rounded(at_y60(0, 0)), rounded(at_y60(100, 0)), normal),
                                        (rounded(at_y60(0, 10)), rounded(at_y60(100, 10)), normal)]), out)

    def test_trim_and_break_in_the_ucs(self):
        for i, (name, drawing, edit, world, after) in enumerate(CASES):
            with self.subTest(name):
                out, doc = self.session(f"case{i}", drawing + edit)
                self.assertEqual(lines(doc), expected(world, after), out)

    def test_trim_and_break_in_the_drawing_opened_again(self):
        for i, (name, drawing, edit, world, after) in enumerate(CASES):
            with self.subTest(name):
                saved = os.path.join(self.root, C, f"lines{i}.dwg")
                self.session(f"first{i}", drawing + ["_saveas", f"C:\\lines{i}.dwg"])
                out, doc = self.session(f"second{i}", edit, open_dwg=saved)
                self.assertEqual(lines(doc), expected(world, after), out)


if __name__ == "__main__":
    harness.main()
