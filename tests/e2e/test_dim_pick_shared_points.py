"""A dimension point picked where a line ends on another line drawn before
it, with every module of the suite loaded: the dimension is linked to the
end of the line that ends there, not to the whole of the line that merely
passes, so it follows when that line moves; linear, continued and ordinate alike."""

import harness
from harness import suite_modules


def line(a, b):
    return ["cv 1000 1 x", a, b, "^C", "^C"]


def xy(p):
    return (round(p.x, 6) + 0.0, round(p.y, 6) + 0.0)


def measured(doc):
    out = []
    for d in doc.modelspace().query("DIMENSION"):
        if d.dimtype & 7 == 6:
            out.append(xy(d.dxf.defpoint2))
        else:
            out += [xy(d.dxf.defpoint2), xy(d.dxf.defpoint3)]
    return out


class DimPickSharedPoints(harness.E2ETest):
    prefix = "cv-e2e-dim-pick-shared-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_a_point_where_a_line_ends_on_an_earlier_one_links_that_end(self):
        # A bore: its end face drawn first, then its two lines ending on it.
        # The upper line is then moved up by 1; the dimension's point on its
        # end goes along.
        move = ["_move", "20,2", "", "0,0", "0,1"]
        cases = [
            ("linear", line("40,-10", "40,10") + line("0,2", "40,2") + line("0,-2", "40,-2")
             + ["cv 1000 24 x", "40,2", "40,-2", "55,0", "^C", "^C"], [(40, 3), (40, -2)]),
            ("continued", line("40,-10", "40,10") + line("0,2", "40,2") + line("0,-2", "40,-2")
             + ["cv 1000 29 x", "40,2", "40,-2", "55,0", "^C", "^C"], [(40, 3), (40, -2)]),
            # (the first ordinate dimension measures the origin itself)
            ("ordinate", line("0,-10", "0,10") + line("0,2", "40,2") + line("0,-2", "40,-2")
             + ["cv 1000 87 x", "-30,-30", "-30,-40", "0,2", "^C", "^C"], [(-30, -30), (0, 3)]),
        ]
        for name, drawn, expected in cases:
            with self.subTest(name):
                out, doc = self.session(name, drawn + move)
                self.assertEqual(measured(doc), expected, out[-3000:])


if __name__ == "__main__":
    harness.main()
