"""Tolerances in a dimension's block, with every module of the suite loaded:
angular dimensions draw them as linear ones do, in degrees; the stacked
deviations stand clear of the dimension line and of each other, and a
radius' text with its tolerance stays off the arc. Read from the DXF's
dimension blocks, also after the drawing is opened in a second process."""

import math

import harness
from harness import suite_modules

TOLERANCE_PROMPT_ON = ["cv 1006 57 1", "^C"]
ANGLE = ["_line", "0,0", "50,0", "", "_line", "0,0", "40,30", "",
         "cv 1000 27 x", "30,0", "32,24", "30,10", "Abmaß", "0.1", "-0.2", "^C"]
# A quarter arc about 100,0 and its angle, plus-minus 0.5 degrees.
ARC_ANGLE = ["_arc", "150,0", "135.355339,35.355339", "100,50",
             "cv 1000 28 x", "135.355339,35.355339", "150,40", "Abmaß", "0.5", "-0.5", "^C"]
LINEAR = ["cv 1000 24 x", "100,110", "200,110", "150,90", "A", "+0.1", "-0.2", "^C"]
# A radius of 20 on an arc about 300,100, its text placed 12 beyond the arc
# along the leader, where the value alone stands clear of it.
RADIUS = ["_arc", "320,100", "314.142136,114.142136", "300,120",
          "cv 1000 25 x", "314.142136,114.142136", "325.6,119.2", "A", "0.05", "-0.05", "^C"]


def blocks(doc):
    """Each dimension's kind and the texts of its block (text, insert,
    height, rotation), by the first text."""
    found = {}
    for dim in doc.modelspace().query("DIMENSION"):
        texts = [(t.dxf.text, t.dxf.insert, t.dxf.height, t.dxf.get("rotation", 0.0))
                 for t in doc.blocks[dim.dxf.geometry].query("TEXT")]
        found[texts[0][0] if texts else ""] = (dim, texts)
    return found


class TolerancesDrawnClear(harness.E2ETest):
    prefix = "cv-e2e-tol-clear-"

    @property
    def modules(self):
        return suite_modules()

    def drawn(self, lines):
        """The dimension blocks (see blocks) the lines make, and those of the
        drawing saved and opened in a second process; the output."""
        dwg = self.path("tol.dwg")
        out, doc = self.session("made", TOLERANCE_PROMPT_ON + lines, save=dwg)
        _, again = self.session("opened", ["_regen"], open_dwg=dwg)
        return out, {"made": blocks(doc), "opened": blocks(again)}

    def test_angles_draw_their_tolerances_in_degrees(self):
        out, states = self.drawn(ANGLE + ARC_ANGLE)
        for case, found in states.items():
            with self.subTest(case):
                _, texts = found["37%%d"]
                self.assertEqual([t[0] for t in texts], ["37%%d", "+0.1%%d", "-0.2%%d"], out)
                _, texts = found["90%%d"]
                self.assertEqual([t[0] for t in texts], ["90%%d", "%%p0.5%%d"], out)

    def test_deviations_stand_clear_of_the_dimension_line_and_of_each_other(self):
        out, states = self.drawn(LINEAR + RADIUS)
        for case, found in states.items():
            with self.subTest(case):
                # The length: both deviations above the dimension line (y 90)
                # by the gap at least, the upper one clear above the lower one,
                # the value beside them.
                dim, texts = found["100.00"]
                gap = dim.override().get("dimgap")
                (_, value, h, _), (up, upper, th, _), (low, lower, _, _) = texts
                self.assertEqual((up, low), ("+0.1", "-0.2"), out)
                self.assertGreaterEqual(round(min(value.y, upper.y, lower.y) - 90, 6), round(gap, 6), texts)
                self.assertGreater(upper.y - (lower.y + th), 0.25 * th, texts)
                self.assertGreater(upper.x, value.x, texts)
                self.assertEqual(upper.x, lower.x, texts)

                # The radius: its text, reading outwards along the leader,
                # starts beyond the arc by the gap at least.
                dim, texts = found["R20.00"]
                self.assertEqual([t[0] for t in texts], ["R20.00", "%%p0.05"], out)
                (_, start, _, turn), _ = texts
                along = (math.cos(math.radians(turn)), math.sin(math.radians(turn)))
                self.assertGreater(along[0], 0.0, texts)
                beyond = (start.x - 300) * along[0] + (start.y - 100) * along[1] - 20
                self.assertGreaterEqual(round(beyond, 6), round(dim.override().get("dimgap"), 6), texts)


if __name__ == "__main__":
    harness.main()
