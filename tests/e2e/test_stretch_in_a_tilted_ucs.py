"""The suite's stretch by window and by polygon in a UCS out of every world
plane (tilted by three points) and turned about Y: the end of a line inside
the window or polygon moves by the displacement, the other stays, as in the
world. A point inside was taken for outside there, so nothing moved. The
same in a second process that opens the drawing saved by the first."""

import math
import os

import harness
from harness import suite_modules, ucs_axes


C = os.path.join("drives", "c")


def fmt(p):
    return ",".join(f"{c:.6f}" for c in p)


S, K = math.sin(math.radians(30)), math.cos(math.radians(30))
UCSS = {
    "tilted": ucs_axes((2.0, 1.0, 1.0), (-1.0, 2.0, 1.5)),
    "about Y": ((K, 0.0, S), (0.0, 1.0, 0.0)),
}

LINE = ["_line", "0,0", "40,20", ""]
STRETCHES = {
    "window": ["cv 1000 18 x", "35,15", "45,25", "0,0", "10,5", "^C"],
    "polygon": ["cv 1000 43 x", "35,15", "45,15", "45,25", "35,25", "", "0,0", "10,5", "^C"],
}


def ucs_lines(x, y):
    # From the world: a drawing keeps the UCS it was saved in.
    return ["_ucs", "_w", "_ucs", "_3", "0,0,0", fmt(tuple(100 * c for c in x)), fmt(tuple(100 * c for c in y))]


def rounded(p):
    return tuple(round(c, 3) + 0.0 for c in p)


def world(x, y, u, v):
    return rounded(tuple(u * a + v * b for a, b in zip(x, y)))


class StretchInATiltedUcs(harness.E2ETest):
    prefix = "cv-e2e-tilted-stretch-"

    @property
    def modules(self):
        return suite_modules()

    def test_stretch_moves_the_end_inside(self):
        for ucs, (x, y) in UCSS.items():
            for kind, stretch in STRETCHES.items():
                with self.subTest(ucs=ucs, stretch=kind):
                    name = f"{ucs.replace(' ', '')}-{kind}"
                    saved = os.path.join(self.root, C, f"{name}.dwg")
                    want = [(world(x, y, 0, 0), world(x, y, 50, 25))]
                    out, doc = self.session(name, ucs_lines(x, y) + LINE + stretch + ["_ucs", "_w"],
                                            save=saved)
                    got = [(rounded(e.dxf.start), rounded(e.dxf.end)) for e in doc.modelspace().query("LINE")]
                    self.assertEqual(got, want, out)
                    # Drawn in one process, stretched in the next.
                    self.session(f"{name}-drawn", ucs_lines(x, y) + LINE, save=saved)
                    out, doc = self.session(f"{name}-again", ucs_lines(x, y) + stretch, open_dwg=saved)
                    got = [(rounded(e.dxf.start), rounded(e.dxf.end)) for e in doc.modelspace().query("LINE")]
                    self.assertEqual(got, want, out)


if __name__ == "__main__":
    harness.main()
