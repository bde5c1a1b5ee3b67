"""A dimension linked to the middle of a line that is then cut, with every
module of the suite loaded: where the middle becomes a piece's end (a
divide), the link passes to that piece and the dimension follows it; where
it is no piece's point any more (a break at the cutting edge), the link goes
and the user is told, and the dimension keeps its place."""

import harness
from harness import suite_modules

DROPPED = "1 Bemaßungspunkte liegen auf keinem Teil mehr; ihre Verknüpfung ist aufgehoben."


def line(a, b):
    return ["cv 1000 1 x", a, b, "^C", "^C"]


def xy(p):
    return (round(p.x, 6) + 0.0, round(p.y, 6) + 0.0)


class BreakDimMiddleLink(harness.E2ETest):
    prefix = "cv-e2e-break-middle-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_a_link_to_the_middle_passes_to_a_piece_or_its_drop_is_said(self):
        # A bore line from -20 to 40 at y -2 (its middle at x 10), an end face
        # at x 0 to cut it at, and a dimension from the middle to the end of a
        # line at x 40; the line's pieces are then moved down by 3.
        drawn = (line("0,-10", "0,10") + line("-20,-2", "40,-2") + line("40,-10", "40,10")
                 + ["cv 1000 24 x", "10,-2", "40,10", "30,20", "^C", "^C"])
        move = ["_move", "-10,-2", "30,-2", "", "0,0", "0,-3"]
        cases = [
            ("break at the end face", ["cv 1000 86 x", "0,-5", "10,-2", "^C", "^C"], True, (10, -2)),
            ("divide in two", ["cv 1000 69 x", "30,-2", "2", "^C", "^C"], False, (10, -5)),
        ]
        for name, cut, said, expected in cases:
            with self.subTest(name):
                out, doc = self.session(name, drawn + cut + move)
                self.assertEqual(DROPPED in out, said, out[-3000:])
                dim = doc.modelspace().query("DIMENSION")[0]
                self.assertEqual(xy(dim.dxf.defpoint2), expected, out[-3000:])


if __name__ == "__main__":
    harness.main()
