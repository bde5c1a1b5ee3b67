"""A crossing that lies on a curve's end within the rounding of typed
points is that end: the suite's piece erase makes no piece of no length
there. The line of an exploded ordinate dimension, placed at the top of a
chain's fillet as typed to six decimals, reaches 4e-7 past the fillet; the
piece erase picked on it takes the whole line and leaves no line of no
length, also after a save, in a second process."""

import harness
from ezdxf.math import Vec3

CHAIN = ["cv 1000 4 x", "50,95", "80,195", "325,20", "^C", "cv 1000 40 x", "10", "50,100", "200,100", "^C"]
ORDINATE = ["cv 1006 57 1", "^C", "cv 1000 87 x", "85.561785,178.738261", "85.561785,188.738261", "", "0.05",
            "91.374167,186.875595", "", "0.05", "^C", "^C"]
EXPLODE = ["_explode", "85.561785,200.038554", ""]
ERASE = ["cv 1000 13 x", "85.561785,182.488261", "^C"]
X = 85.561785


class PiecesAtACrossingOnAnEnd(harness.E2ETest):
    prefix = "cv-e2e-pieces-end-crossing-"

    def setUp(self):
        super().setUp()
        self.modules = harness.suite_modules()

    def test_piece_erase_leaves_no_line_of_no_length(self):
        dwg = self.drive("temp", "cut.dwg")
        out, cut = self.session("cut", CHAIN + ORDINATE + EXPLODE + ERASE, save=dwg)
        _, reopened = self.session("reopened", [], open_dwg=dwg)
        for step, doc in (("after the erase", cut), ("reopened", reopened)):
            with self.subTest(step=step):
                lines = list(doc.modelspace().query("LINE"))
                short = [e.dxf.handle for e in lines if length(e) < 1e-3]
                self.assertEqual(short, [], out[-1500:])
                # The picked line goes whole; the chain's two lines stay.
                upright = [e.dxf.handle for e in lines if abs(e.dxf.start.x - X) < 1e-6 and abs(e.dxf.end.x - X) < 1e-6]
                self.assertEqual(upright, [], out[-1500:])
                self.assertEqual(len(lines), 2, out[-1500:])


def length(line):
    return (Vec3(line.dxf.end) - Vec3(line.dxf.start)).magnitude


if __name__ == "__main__":
    harness.main()
