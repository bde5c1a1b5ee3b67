"""Shapes of the construction requests given corners or a radius that leave
no area, with every module of the suite loaded: a rectangle whose corners
share an x or a y (in the world or a turned UCS) is the one line between
them, coincident corners or a polygon corner on its centre draw nothing and
say so; nothing of length 0 is drawn, one U takes the request back, and the
drawing holds the same after a save and a start in a new process."""

import math
import os

import harness
from harness import line_segments, read_dxf, suite_modules

ZERO_LENGTH = "Die Linie hat die Länge 0 und wird gelöscht."


def zero_length(doc):
    return [l.dxf.handle for l in doc.modelspace().query("LINE")
            if math.dist(l.dxf.start, l.dxf.end) <= 1e-9]


class FlatShapes(harness.E2ETest):
    prefix = "cv-e2e-flat-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def suite(self, lines, name="s", extra=()):
        dxf = self.path(name + ".dxf")
        r = self.cvhost(self.modules + list(extra) + ["--script", self.script(name + ".scr", lines), "--dxf", dxf])
        self.assertRan(r)
        return r.stdout, read_dxf(dxf)

    def test_shapes_without_area(self):
        w = math.sqrt(3) / 2
        # (what, script lines, lines drawn, whether it says a line of length 0 goes)
        cases = [
            ("corners on one x line", ["cv 1000 2 x", "325,215", "215,215", "^C"],
             [((325, 215), (215, 215))], False),
            ("corners on one y line", ["cv 1000 2 x", "10,10", "10,50", "^C"],
             [((10, 10), (10, 50))], False),
            ("coincident corners", ["cv 1000 2 x", "5,5", "5,5", "^C"], [], True),
            ("corners on the x line of a turned UCS",
             ["_ucs", "_z", "30", "cv 1000 2 x", "0,0", "20,0", "^C", "_ucs", "_w"],
             [((0, 0), (round(20 * w, 6), 10.0))], False),
            ("polygon corner on its centre", ["cv 1000 23 x", "6", "100,100", "100,100", "^C"], [], True),
            ("a rectangle with area", ["cv 1000 2 x", "0,0", "20,10", "^C"],
             [((0, 0), (20, 0)), ((20, 0), (20, 10)), ((20, 10), (0, 10)), ((0, 10), (0, 0))], False),
        ]
        for what, lines, drawn, said in cases:
            with self.subTest(what):
                save = self.path("flat.dwg")
                if os.path.exists(save):
                    os.remove(save)
                out, doc = self.suite(lines, extra=["--save", save])
                self.assertEqual(zero_length(doc), [], out)
                self.assertEqual(line_segments(doc.modelspace()),
                                 sorted(tuple((float(x), float(y)) for x, y in seg) for seg in drawn), out)
                self.assertEqual(ZERO_LENGTH in out, said, out)
                # A new process reads what was saved.
                r = self.cvhost(self.modules + ["--open", save, "--dxf", self.path("again.dxf")])
                self.assertRan(r)
                again = read_dxf(self.path("again.dxf"))
                self.assertEqual(line_segments(again.modelspace()), line_segments(doc.modelspace()))

    def test_one_u_takes_a_flat_rectangle_back(self):
        out, doc = self.suite(["_line", "0,-50", "40,-50", "", "cv 1000 2 x", "325,215", "215,215", "^C", "_u"])
        self.assertEqual(line_segments(doc.modelspace()), [((0.0, -50.0), (40.0, -50.0))], out)
        out, doc = self.suite(["cv 1000 2 x", "325,215", "215,215", "^C", "_u", "_redo"], name="redo")
        self.assertEqual(line_segments(doc.modelspace()), [((325.0, 215.0), (215.0, 215.0))], out)


if __name__ == "__main__":
    harness.main()
