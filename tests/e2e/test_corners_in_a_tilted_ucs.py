"""Chamfers and fillets of curves drawn in a UCS turned about its Y axis:
the corner is made in the UCS's plane, at the distances and radius typed
there, and a dimension on a trimmed line follows its new end; the same
after the drawing is saved and opened in a second process. A corner picked
exactly where the lines meet is filleted in the angle the lines make."""

import math

import harness
from harness import suite_modules

# UCS Y -30: a UCS point (u, v) lies at the world point below, in the plane
# whose normal is the UCS's Z axis.
C, S = math.cos(math.radians(30)), math.sin(math.radians(30))
NORMAL = (-S, 0.0, C)


def world(u, v):
    return (C * u, v, S * u)


def rounded(p):
    return tuple(round(c, 6) + 0.0 for c in p)


class CornersInATiltedUcs(harness.E2ETest):
    prefix = "cv-e2e-tilted-corners-"

    @property
    def modules(self):
        return suite_modules()

    def drawn(self, doc):
        """The lines (as sets of their two ends) and the arcs (centre,
        radius, normal) of a drawing, and its dimension's measured points."""
        msp = doc.modelspace()
        lines = {frozenset((rounded(l.dxf.start), rounded(l.dxf.end))) for l in msp.query("LINE")}
        arcs = sorted((rounded(a.dxf.center if tuple(a.dxf.extrusion) == (0, 0, 1) else a.ocs().to_wcs(a.dxf.center)),
                       round(a.dxf.radius, 6), rounded(a.dxf.extrusion)) for a in msp.query("ARC"))
        dims = [(rounded(d.dxf.defpoint2), rounded(d.dxf.defpoint3)) for d in msp.query("DIMENSION")]
        return lines, arcs, dims

    def test_suite_and_host_corners_lie_in_the_ucs_plane_and_keep_the_dimension_on_the_trimmed_line(self):
        saved = self.path("ecken.dwg")
        script = self.script("s.scr", [
            "_ucs", "_y", "-30",
            "cv 1000 4 x", "0,0", "100,0", "100,80", "^C",
            "cv 1000 24 x", "0,0", "100,0", "50,-20", "^C",     # on the first line's ends
            "cv 1006 36 0", "^C",
            "cv 1000 39 x", "5", "10", "50,0", "100,40", "^C",  # chamfer 5 and 10
            "cv 1000 4 x", "200,0", "300,0", "300,80", "^C",
            "cv 1000 41 x", "10", "300,0", "^C",                # fillet at the corner, radius 10
            "cv 1000 4 x", "400,0", "500,0", "500,80", "^C",
            "_fillet", "_r", "20", "450,0", "500,40",            # the host's own
            "_ucs", "_w", "_saveas", saved,
        ])
        out_dxf = self.path("out.dxf")
        self.assertRan(self.cvhost(suite_modules() + ["--script", script, "--dxf", out_dxf]))
        lines, arcs, dims = self.drawn(harness.read_dxf(out_dxf))

        expected_lines = {frozenset((rounded(world(*a)), rounded(world(*b)))) for a, b in [
            ((0, 0), (95, 0)), ((95, 0), (100, 10)), ((100, 10), (100, 80)),
            ((200, 0), (290, 0)), ((300, 10), (300, 80)),
            ((400, 0), (480, 0)), ((500, 20), (500, 80))]}
        self.assertEqual(lines, expected_lines)
        self.assertEqual(arcs, sorted([(rounded(world(290, 10)), 10.0, rounded(NORMAL)),
                                       (rounded(world(480, 20)), 20.0, rounded(NORMAL))]))
        self.assertEqual(dims, [(rounded(world(0, 0)), rounded(world(95, 0)))])

        # Opened in a second process: the same corners and dimension.
        again = self.path("again.dxf")
        self.assertRan(self.cvhost(suite_modules() + ["--open", saved, "--dxf", again]))
        self.assertEqual(self.drawn(harness.read_dxf(again)), (lines, arcs, dims))

    def test_a_corner_picked_where_the_lines_meet_is_filleted_between_them(self):
        for case, ucs in [("world", []), ("turned about Z", ["_ucs", "_z", "90"])]:
            with self.subTest(case):
                out, doc = self.run_script(ucs + [
                    "cv 1000 4 x", "200,0", "300,0", "300,80", "^C",
                    "cv 1000 41 x", "10", "300,0", "^C", "_ucs", "_w"])
                self.assertNotIn("Die Abrundung ist nicht m\u00f6glich.", out)
                turn = (lambda p: (-p[1], p[0], 0.0)) if ucs else (lambda p: (p[0], p[1], 0.0))
                arcs = [(rounded(a.dxf.center), a.dxf.radius) for a in doc.modelspace().query("ARC")]
                self.assertEqual(arcs, [(rounded(turn((290, 10))), 10.0)], out)
                lines = {frozenset((rounded(l.dxf.start), rounded(l.dxf.end))) for l in doc.modelspace().query("LINE")}
                self.assertEqual(lines, {frozenset((rounded(turn(a)), rounded(turn(b))))
                                         for a, b in [((200, 0), (290, 0)), ((300, 10), (300, 80))]})

    def test_a_rounding_in_a_ucs_turned_over_faces_the_ucs_as_its_lines_do(self):
        # UCS Y 180 lies in the world's plane but looks the other way: the
        # lines drawn there face its Z, and so does the arc that rounds
        # their corner, by the suite's fillet and by the host's.
        chain = ["_ucs", "_y", "180", "cv 1000 4 x", "10,90", "270,215", "10,15", "^C"]
        cases = {
            "suite": chain + ["cv 1000 40 x", "3", "140,152.5", "140,115", "^C"],
            "host": chain + ["_fillet", "_r", "3", "140,152.5", "140,115"],
        }
        for case, lines in cases.items():
            with self.subTest(case):
                saved = self.path(case + ".dwg")
                self.session(case, lines, save=saved)
                out, doc = self.session(case + "-reopened", [], open_dwg=saved)
                arc, = doc.modelspace().query("ARC")
                self.assertEqual(rounded(arc.dxf.extrusion), (0.0, 0.0, -1.0), out)
                self.assertEqual(rounded(arc.dxf.center), (245.339527, 199.815302, 0.0), out)
                ends = {rounded(arc.start_point), rounded(arc.end_point)}
                lines_ends = {rounded(p) for l in doc.modelspace().query("LINE") for p in (l.dxf.start, l.dxf.end)}
                self.assertTrue(ends <= lines_ends, (ends, lines_ends))


if __name__ == "__main__":
    harness.main()
