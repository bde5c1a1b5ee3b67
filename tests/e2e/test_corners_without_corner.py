"""Chamfers and fillets of line pairs that have no ordinary corner, with
every module of the suite loaded, through the host's commands and the
suite's requests, in the world and in a turned UCS: parallel lines are not
chamfered (nothing changes, and no line is stretched towards a corner far
off), a fillet joins them with a half circle at the end of the first line;
a distance or radius that would leave nothing of a line, and a line picked
twice, are refused and change nothing; lines that meet at their ends
already are chamfered and filleted as usual."""

import math
import os

import harness
from harness import line_segments, read_dxf, suite_modules

# The octagon about 275,5 with a corner at 35,295, and in a UCS turned by 90
# degrees the picks of two of its opposite (parallel) sides.
OCTAGON = ["cv 1000 23 x", "8", "275,5", "35,295", "^C", "_ucs", "_z", "90"]
OCTAGON_SIDES = ["289.922198,-480.118446", "-279.922198,-69.881554"]
OCTAGON_APOTHEM = math.hypot(240, 290) * math.cos(math.pi / 8)

# Two lines ten apart, the second shorter.
PARALLEL = ["_line", "0,0", "100,0", "", "_line", "0,10", "60,10", ""]
# Two lines meeting at 10,0.
CORNER = ["_line", "0,0", "10,0", "", "_line", "10,0", "10,10", ""]
TURNED = ["_ucs", "_z", "90"]
FAR = 1e4


def arcs(doc):
    """The ARCs as (centre x, y, radius, start, end angle), rounded."""
    return sorted((round(a.dxf.center[0], 6) + 0.0, round(a.dxf.center[1], 6) + 0.0, round(a.dxf.radius, 6),
                   round(a.dxf.start_angle, 4) % 360, round(a.dxf.end_angle, 4) % 360)
                  for a in doc.modelspace().query("ARC"))


def points(doc):
    out = []
    for e in doc.modelspace():
        for k, v in e.dxfattribs().items():
            if hasattr(v, "x"):
                out.append((e.dxftype(), k, tuple(v)))
    return out


class CornersWithoutCorner(harness.E2ETest):
    prefix = "cv-e2e-corners-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def before_and_after(self, drawing, command):
        """Runs the drawing, a DXFOUT of it, then the command: cvhost's output
        and errors, and the drawing before and after the command, read back."""
        before, after = self.path("before.dxf"), self.path("after.dxf")
        for f in (before, after):
            if os.path.exists(f):
                os.remove(f)
        script = self.script("s.scr", drawing + ["_dxfout", before] + command)
        r = self.cvhost(self.modules + ["--script", script, "--dxf", after])
        self.assertRan(r)
        return r.stdout + r.stderr, read_dxf(before), read_dxf(after)

    def test_parallel_coinciding_and_overlong(self):
        # (what, drawing, the command's lines, the message, what is drawn
        # after it: None for the drawing as it was, else (lines, arcs))
        cases = [
            ("host chamfer of opposite octagon sides in a turned UCS",
             OCTAGON, ["_chamfer", "_d", "5", "5"] + OCTAGON_SIDES, "Lines are parallel.", None),
            ("suite chamfer of opposite octagon sides in a turned UCS",
             OCTAGON, ["cv 1000 39 x", "5", "5"] + OCTAGON_SIDES + ["^C"], "Lines are parallel.", None),
            ("host chamfer of lines parallel within the tolerance",
             ["_line", "0,0", "100,0", "", "_line", "0,10", "100,10.000000001", ""],
             ["_chamfer", "_d", "5", "5", "90,0", "50,10"], "Lines are parallel.", None),
            ("host chamfer as long as the lines",
             CORNER, ["_chamfer", "_d", "10", "10", "5,0", "10,5"], "Distance is too large.", None),
            ("host chamfer of a line with itself",
             CORNER, ["_chamfer", "_d", "2", "2", "3,0", "7,0"], "Cannot chamfer a line with itself.", None),
            ("host chamfer of lines meeting at their ends",
             CORNER, ["_chamfer", "_d", "2", "3", "5,0", "10,5"], None,
             ([((0, 0), (8, 0)), ((8, 0), (10, 3)), ((10, 3), (10, 10))], [])),
            ("host fillet of parallel lines in a turned UCS",
             PARALLEL + TURNED, ["_fillet", "_r", "3", "0,-90", "10,-40"], None,
             ([((0, 0), (100, 0)), ((0, 10), (100, 10))], [(100, 5, 5, 270, 90)])),
            ("host fillet of parallel lines drawn opposite ways",
             ["_line", "0,0", "100,0", "", "_line", "80,10", "20,10", ""],
             ["_fillet", "_r", "0", "10,0", "50,10"], None,
             ([((0, 0), (100, 0)), ((80, 10), (0, 10))], [(0, 5, 5, 90, 270)])),
            ("host fillet of lines parallel within the tolerance",
             ["_line", "0,0", "100,0", "", "_line", "0,10", "100,10.000000001", ""],
             ["_fillet", "_r", "3", "90,0", "50,10"], None,
             ([((0, 0), (100, 0)), ((0, 10), (100, 10))], [(100, 5, 5, 270, 90)])),
            ("host fillet of a parallel line wholly beyond the end",
             ["_line", "0,0", "10,0", "", "_line", "50,10", "80,10", ""],
             ["_fillet", "_r", "3", "9,0", "60,10"], "The second line lies beyond the end of the first.", None),
            ("host fillet of collinear lines",
             ["_line", "0,0", "10,0", "", "_line", "20,0", "30,0", ""],
             ["_fillet", "_r", "3", "9,0", "21,0"], "Lines are collinear.", None),
            ("host fillet as wide as the lines",
             CORNER, ["_fillet", "_r", "10", "5,0", "10,5"], "Radius is too large.", None),
            ("host fillet of a line with itself",
             CORNER, ["_fillet", "_r", "2", "3,0", "7,0"], "Cannot fillet an object with itself.", None),
            ("host fillet of lines meeting at their ends",
             CORNER, ["_fillet", "_r", "2", "5,0", "10,5"], None,
             ([((0, 0), (8, 0)), ((10, 2), (10, 10))], [(8, 2, 2, 270, 0)])),
            ("suite fillet of two picked parallel lines in a turned UCS",
             PARALLEL + TURNED, ["cv 1000 40 x", "4", "0,-90", "10,-40", "^C"], None,
             ([((0, 0), (100, 0)), ((0, 10), (100, 10))], [(100, 5, 5, 270, 90)])),
            ("suite fillet at a corner pick between parallel lines in a turned UCS",
             ["_line", "0,0", "100,0", "", "_line", "0,10", "96,10", ""] + TURNED,
             ["cv 1000 41 x", "4", "4,-95", "^C"], None,
             ([((0, 0), (100, 0)), ((0, 10), (100, 10))], [(100, 5, 5, 270, 90)])),
        ]
        for what, drawing, command, message, drawn in cases:
            with self.subTest(what):
                out, old, doc = self.before_and_after(drawing, command)
                far = [p for p in points(doc) if max(abs(c) for c in p[2]) > FAR]
                self.assertEqual(far, [], out)
                self.assertEqual([l.dxf.handle for l in doc.modelspace().query("LINE")
                                  if math.dist(l.dxf.start, l.dxf.end) <= 1e-9], [], out)
                if message:
                    self.assertIn(message, out)
                if drawn is None:
                    self.assertEqual(line_segments(doc.modelspace()), line_segments(old.modelspace()), out)
                    self.assertEqual(arcs(doc), arcs(old), out)
                else:
                    segments, made = drawn
                    self.assertEqual(line_segments(doc.modelspace()),
                                     sorted(tuple((float(x), float(y)) for x, y in s) for s in segments), out)
                    self.assertEqual(arcs(doc), sorted(tuple(float(c) for c in a) for a in made), out)

    def test_a_corner_refused_in_a_tilted_ucs_leaves_the_lines_exactly(self):
        # Two parallel lines in a UCS turned about X, a suite dimension on the
        # first; the host's chamfer and fillet of them are refused. The lines
        # stay exactly as drawn, so the dimension has nothing to follow: the
        # next command is no undo step of its own, and one U after it takes
        # back the refused command's distances.
        def drawing(first, second):
            return ["_ucs", "_x", "30", "_line", *first, "", "_line", *second, "",
                    "cv 1000 24 x", *first, "250,100", "^C"]
        cases = [("chamfer", drawing(["295,130", "195,120"], ["295.199,128.010", "195.199,118.010"]),
                  ["_chamfer", "_d", "2", "2", "245,125", "245.199,123.010"], "Lines are parallel.", "$CHAMFERA"),
                 ("fillet", drawing(["3.3,1.7", "13.9,2.9"], ["24.5,4.1", "35.1,5.3"]),
                  ["_fillet", "_r", "2", "8.6,2.3", "29.8,4.7"], "Lines are collinear.", "$FILLETRAD")]
        for what, lines, command, message, setting in cases:
            with self.subTest(what):
                after, undone = self.path(what + "-after.dxf"), self.path(what + "-undone.dxf")
                out, old, doc = self.before_and_after(lines, command + ["_dxfout", after, "_u", "_dxfout", undone])
                self.assertIn(message, out)
                self.assertEqual(points(read_dxf(after)), points(old), out[-2000:])
                self.assertIn("Command: _u\n" + what.upper() + "\n", out)
                self.assertEqual(read_dxf(undone).header.get(setting), 0.0)

    def test_fillet_touching_an_arc_at_its_end(self):
        """A fillet whose touching point on an arc lies on the arc's far end
        (exactly, or as near as typed points give it) would leave nothing
        of the arc: it is refused and nothing changes, through the host's
        command and the suite's, in the world and in a turned UCS. Where
        the kept part is the whole arc (radius 0 at its end, also with the
        arc picked just beyond its other end) the arc stays as it was."""
        c60, s60 = math.cos(math.pi / 3), math.sin(math.pi / 3)

        def at(x, y, turned=False):
            # The typed form of a world point: in a UCS turned by 90 degrees
            # about Z the world's (x, y) is (y, -x).
            return "%.15g,%.15g" % ((y, -x) if turned else (x, y))

        def arc_a():
            # Centre 0,0, radius 10, from 0 to 90 degrees.
            r = 10 / math.sqrt(2)
            return ["_arc", at(10, 0), at(r, r), at(0, 10)]

        # A fillet of radius 5 about 15,0 touches the arc at its start and
        # leaves it towards 17.5,4.33 (its other touching point): the arc
        # would have to go on below its start.
        other = (15 + 5 * c60, 5 * s60)

        def line_b():
            d = (-s60 * 20, c60 * 20)
            return ["_line", at(other[0] - d[0], other[1] - d[1]), at(other[0] + d[0], other[1] + d[1]), ""]

        def arc_b():
            # Radius 10 about a centre 15 from the fillet's, through `other`.
            c = (15 + 15 * c60, 15 * s60)
            pts = [(c[0] + 10 * math.cos(math.radians(a)), c[1] + 10 * math.sin(math.radians(a)))
                   for a in (200, 240, 280)]
            return ["_arc"] + [at(x, y) for x, y in pts]

        near_start = (10 * math.cos(math.radians(5)), 10 * math.sin(math.radians(5)))
        typed = ["_arc", "10,0", "7.0710678,7.0710678", "0,10",
                 "_line", "34.8205,-5.6699", "0.1795,14.3301", ""]
        cases = [
            ("host fillet of a line and an arc at its start",
             arc_a() + line_b(), ["_fillet", "_r", "5", at(*near_start, False), at(*other, False)],
             "Radius is too large."),
            ("host fillet of a line and an arc just beyond its start (typed points)",
             typed, ["_fillet", "_r", "5", "9.9619,0.8716", "17.5,4.3301"], "Radius is too large."),
            ("host fillet of two arcs at the start of one",
             arc_a() + arc_b(), ["_fillet", "_r", "5", at(*near_start, False), at(*other, False)],
             "Radius is too large."),
            ("host fillet of two arcs, the other way round, in a turned UCS",
             arc_a() + arc_b() + TURNED,
             ["_fillet", "_r", "5", at(*other, True), at(*near_start, True)], "Radius is too large."),
            ("suite fillet of a line and an arc at its start in a turned UCS",
             arc_a() + line_b() + TURNED,
             ["cv 1000 40 x", "5", at(*near_start, True), at(*other, True), "^C"],
             "Die Abrundung ist nicht m\u00f6glich."),
            ("host fillet of radius 0 with a line through the arc's end",
             arc_a() + ["_line", "-10,0", "10,20", ""], ["_fillet", "_r", "0", "7,7", "5,15"], None),
            ("host fillet of radius 0 with a line through the arc's end, the arc picked beyond its start",
             arc_a() + ["_line", "-10,0", "10,20", ""], ["_fillet", "_r", "0", "9.99986,-0.05236", "5,15"], None),
        ]
        for what, drawing, command, message in cases:
            with self.subTest(what):
                out, old, doc = self.before_and_after(drawing, command)
                # No arc left of nothing, nor one turned round into a circle.
                for a in doc.modelspace().query("ARC"):
                    sweep = (a.dxf.end_angle - a.dxf.start_angle) % 360
                    self.assertTrue(1e-6 < sweep < 180, (what, sweep, out))
                self.assertEqual(arcs(doc)[:len(arcs(old))], arcs(old), out)
                if message:
                    self.assertIn(message, out)
                    self.assertEqual(line_segments(doc.modelspace()), line_segments(old.modelspace()), out)
                    self.assertEqual(arcs(doc), arcs(old), out)
                else:
                    self.assertEqual(line_segments(doc.modelspace()), [((0.0, 10.0), (10.0, 20.0))], out)

    def test_suite_fillet_of_opposite_octagon_sides_in_a_turned_ucs(self):
        """The session's octagon: its opposite sides picked through the
        suite's fillet are joined by a half circle as wide as the octagon
        from a corner to the corner across, and its sides stay as they were."""
        out, old, doc = self.before_and_after(OCTAGON, ["cv 1000 40 x", "5"] + OCTAGON_SIDES + ["^C"])
        self.assertEqual(line_segments(doc.modelspace()), line_segments(old.modelspace()), out)
        made = list(doc.modelspace().query("ARC"))
        self.assertEqual(len(made), 1, out)
        arc = made[0]
        self.assertAlmostEqual(arc.dxf.radius, OCTAGON_APOTHEM, places=6)
        corners = {p for s in line_segments(doc.modelspace()) for p in s}
        for end in (arc.start_point, arc.end_point):
            self.assertTrue(any(math.dist((end.x, end.y), c) < 1e-6 for c in corners), (end, corners))
        # The half circle bulges out of the octagon.
        mid = math.radians((arc.dxf.start_angle + 90) % 360)
        bulge = (arc.dxf.center[0] + arc.dxf.radius * math.cos(mid), arc.dxf.center[1] + arc.dxf.radius * math.sin(mid))
        self.assertGreater(math.dist(bulge, (275, 5)), math.hypot(240, 290))


if __name__ == "__main__":
    harness.main()
