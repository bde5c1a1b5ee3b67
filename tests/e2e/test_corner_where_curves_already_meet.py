"""A corner of radius 0 where the curves already meet: a chain of two lines
filleted by the suite leaves a line and an arc tangent at their common end;
the corner picked right there (at either end of the arc, in the world or a
turned UCS, through the suite's corner pick or the host's FILLET) leaves
every curve as it was, and no line or arc of nothing is ever made (a
radius above 0 there is refused), the drawing made in one process and
cornered in a second one that opens it. The same holds for two lines
meeting at their ends."""

import math

import harness
from harness import line_segments, suite_modules

# The session's chain: two lines joined by a fillet of radius 3. The second
# line then starts where the arc starts (371.713397,267.429905); the first
# line ends where the arc ends (367.481005,268.212326).
CHAIN = ["cv 1000 4 x", "60,50", "370,270", "380,255", "^C",
         "cv 1000 40 x", "3", "200,150", "380,250", "^C"]
AT_SECOND = (371.713397, 267.429905)
AT_FIRST = (367.481005, 268.212326)
# Two lines meeting at 10,0.
CORNER = ["_line", "0,0", "10,0", "", "_line", "10,0", "10,10", ""]
TURNED = ["_ucs", "_z", "90"]


def typed(point, turned=False):
    """The typed form of a world point; in a UCS turned by 90 degrees about
    Z the world's (x, y) is (y, -x)."""
    x, y = point
    return "%.6f,%.6f" % ((y, -x) if turned else (x, y))


def arcs(doc):
    return sorted((round(a.dxf.center[0], 6), round(a.dxf.center[1], 6), round(a.dxf.radius, 6),
                   round(a.dxf.start_angle, 6) % 360, round(a.dxf.end_angle, 6) % 360)
                  for a in doc.modelspace().query("ARC"))


def nothings(doc):
    """Lines of no length and arcs of no sweep or radius."""
    out = [("LINE", l.dxf.handle) for l in doc.modelspace().query("LINE")
           if math.dist(l.dxf.start, l.dxf.end) <= 1e-3]
    for a in doc.modelspace().query("ARC"):
        sweep = (a.dxf.end_angle - a.dxf.start_angle) % 360
        if a.dxf.radius <= 1e-3 or sweep * math.pi / 180 * a.dxf.radius <= 1e-3:
            out.append(("ARC", a.dxf.handle))
    return out


class CornerWhereCurvesAlreadyMeet(harness.E2ETest):
    prefix = "cv-e2e-corner-meet-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def saved(self, name, drawing):
        """The drawing made and saved in a process of its own: its path and
        the drawing as that process left it."""
        dwg = self.path(name + ".dwg")
        _, doc = self.session(name, drawing, save=dwg)
        return dwg, doc

    def test_radius_0_at_the_common_end_changes_nothing(self):
        # (what, drawing, command)
        cases = [
            ("suite corner pick where the arc meets the second line", CHAIN,
             ["cv 1000 41 x", "0", typed(AT_SECOND), "^C"]),
            ("suite corner pick where the arc meets the first line", CHAIN,
             ["cv 1000 41 x", "0", typed(AT_FIRST), "^C"]),
            ("suite corner pick where the arc meets the second line in a turned UCS", CHAIN,
             TURNED + ["cv 1000 41 x", "0", typed(AT_SECOND, True), "^C"]),
            ("suite corner pick where the arc meets the first line in a turned UCS", CHAIN,
             TURNED + ["cv 1000 41 x", "0", typed(AT_FIRST, True), "^C"]),
            ("host fillet picked at the common end", CHAIN,
             ["_fillet", "_r", "0", typed(AT_SECOND), typed(AT_SECOND)]),
            ("suite corner pick where two lines meet", CORNER, ["cv 1000 41 x", "0", "10,0", "^C"]),
            ("suite corner pick where two lines meet in a turned UCS", CORNER,
             TURNED + ["cv 1000 41 x", "0", "0,-10", "^C"]),
        ]
        drawings = {}
        for what, drawing, command in cases:
            with self.subTest(what):
                key = tuple(drawing)
                if key not in drawings:
                    drawings[key] = self.saved("d%d" % len(drawings), drawing)
                dwg, old = drawings[key]
                out, doc = self.session("after", command, open_dwg=dwg)
                self.assertEqual(nothings(doc), [], out[-2000:])
                self.assertEqual(line_segments(doc.modelspace()), line_segments(old.modelspace()), out[-2000:])
                self.assertEqual(arcs(doc), arcs(old), out[-2000:])

    def test_radius_above_0_at_the_common_end_is_refused(self):
        # A fillet of radius 1 there would be an arc of nothing (it would touch
        # the line and the arc on the one point where they meet): refused,
        # nothing changes. Through the host's FILLET, the line and the arc
        # picked half-way along.
        dwg, old = self.saved("chain", CHAIN)
        for what, command, message in [
                ("suite", ["cv 1000 41 x", "1", typed(AT_SECOND), "^C"], "Die Abrundung ist nicht m\u00f6glich."),
                ("suite in a turned UCS", TURNED + ["cv 1000 41 x", "1", typed(AT_SECOND, True), "^C"],
                 "Die Abrundung ist nicht m\u00f6glich."),
                ("host", ["_fillet", "_r", "1", "375.856566,261.214953", "369.762618,268.715838"], None)]:
            with self.subTest(what):
                out, doc = self.session("after", command, open_dwg=dwg)
                self.assertEqual(nothings(doc), [], out[-2000:])
                self.assertEqual(line_segments(doc.modelspace()), line_segments(old.modelspace()), out[-2000:])
                self.assertEqual(arcs(doc), arcs(old), out[-2000:])
                if message:
                    self.assertIn(message, out)

    def test_chamfer_picked_at_the_corner_keeps_the_line_ending_there(self):
        # The first line, picked on the corner where it ends, is chamfered
        # along its own length, in the world and in a turned UCS.
        dwg, _ = self.saved("corner", CORNER)
        chamfered = [((0.0, 0.0), (8.0, 0.0)), ((8.0, 0.0), (10.0, 3.0)), ((10.0, 3.0), (10.0, 10.0))]
        for what, command in [("world", ["cv 1000 39 x", "2", "3", "10,0", "10,5", "^C"]),
                              ("turned UCS", TURNED + ["cv 1000 39 x", "2", "3", "0,-10", "5,-10", "^C"])]:
            with self.subTest(what):
                out, doc = self.session("after", command, open_dwg=dwg)
                self.assertEqual(line_segments(doc.modelspace()), chamfered, out[-2000:])


if __name__ == "__main__":
    harness.main()
