"""An angle asked between two lines that lie in one line: the two pieces of a
divided line, copied together turned about a point (so that their ends are
no longer given but computed), picked in a UCS moved away from the world's.
The lines have no single crossing: the angle charts say "Die Linien schneiden
sich nicht." and ask for the first line again, taking the next answer as
that pick; they do not end and leave the point meant for the dimension to
the command line. Two lines that cross are then dimensioned as asked. With
every module of the suite, in one process and in a second one that opens
the drawing saved."""

import harness
from harness import read_dxf, suite_modules

# A line divided at its middle; both pieces into the work list, copied with
# the suite's copy (base point, target, turn direction); the UCS moved.
DRAWING = ["_line", "205,240", "250,10", "",
           "cv 1000 69 x", "220,163.333333", "2", "^C",
           "cv 1000 5 x", "216.25,182.5", "238.75,67.5", "^C",
           "cv 1004 1 x", "360.806046,96.82942", "0,0", "-15,-35", "^C"]
UCS = ["_ucs", "_o", "90,35"]
BACK_TO_WORLD = ["_ucs", "_w"]

# In the UCS: a point on each copied piece; a point on the upper original
# piece and one on a copy (these two cross); where the dimension goes.
COPY_1, COPY_2 = "45.687,64.121", "-68.878,88.741"
ORIGINAL, PLACE = "126.25,147.5", "125.8,63.4"

NO_CROSSING = "Die Linien schneiden sich nicht."
RESUME = ["cv last"]

# name: (the request, its first prompt, the DXF type of its dimension)
CHARTS = {
    "two-line angle": ("cv 1000 27 x", "Erste Linie wählen:", 2),
    "three-point angle": ("cv 1000 28 x", "Linie oder Bogen wählen:", 5),
}


def angle_answers(request, resumed):
    """The request on the two pieces, the place answered, then two lines that
    cross and the place: either straight on or with the chart left at its
    second pick and continued there by `cv last`."""
    first = [request, COPY_1]
    if resumed:
        first += ["^C"] + RESUME
    return first + [COPY_2, PLACE, ORIGINAL, COPY_1, PLACE, "^C"]


class AnglesOfLinesInLine(harness.E2ETest):
    prefix = "cv-e2e-angles-in-line-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def check(self, out, doc, first_prompt, dimtype):
        self.assertNotIn("Unknown command", out)
        self.assertIn(NO_CROSSING, out)
        # After the message the chart asks for its first line again.
        after = out.split(NO_CROSSING, 1)[1]
        self.assertTrue(after.lstrip(" *\n").startswith(first_prompt), out)
        dims = doc.modelspace().query("DIMENSION")
        self.assertEqual(len(dims), 1, out)
        self.assertEqual(dims[0].dxf.dimtype & 0xF, dimtype, out)
        # Nothing is lost: the pieces and their copies are all there.
        self.assertEqual(len(doc.modelspace().query("LINE")), 4, out)

    def test_lines_in_one_line_have_no_angle_and_the_chart_goes_on(self):
        for name, (request, first_prompt, dimtype) in CHARTS.items():
            for resumed in (False, True):
                with self.subTest(name, resumed=resumed):
                    out, doc = self.session("one", DRAWING + UCS + angle_answers(request, resumed))
                    self.check(out, doc, first_prompt, dimtype)

    def test_after_a_save_the_lines_in_one_line_still_have_no_angle(self):
        dwg = self.path("copies.dwg")
        self.session("made", DRAWING, save=dwg)
        for name, (request, first_prompt, dimtype) in CHARTS.items():
            with self.subTest(name):
                out, doc = self.session("opened", BACK_TO_WORLD + UCS + angle_answers(request, False),
                                        open_dwg=dwg)
                self.check(out, doc, first_prompt, dimtype)


if __name__ == "__main__":
    harness.main()
