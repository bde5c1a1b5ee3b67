"""A toleranced radius whose text the user placed: its text position (DXF
group 11) is the middle of the whole text as drawn, the value with its
deviation, as for every other dimension, while the text's near end stays
clear of the arc where the value alone began. It stays so in a second
process after a save, when the text is moved and when the dimension follows
its moved arc; in the world and in a front view."""

import math

import harness
from ezdxf.math import Matrix44, Vec3
from harness import suite_modules

TOLERANCE_PROMPT_ON = ["cv 1006 57 1", "^C"]
# A quarter arc of radius 20 about 300,100 and its radius, the text placed
# 12 beyond the arc (the value alone then clear of it), plus-minus 0.05.
CENTRE = Vec3(300, 100)
MADE = ["_arc", "320,100", "314.142136,114.142136", "300,120",
        "cv 1000 25 x", "314.142136,114.142136", "325.6,119.2", "A", "0.05", "-0.05", "^C"]
# The text moved further out along its leader, then the arc moved.
MOVED_TEXT = Vec3(340, 130)
ARC_MOVE = Vec3(10, 0)

# (name, the lines that set the frame, the frame's matrix: typed to world).
FRAMES = [
    ("world", [], Matrix44()),
    ("front view", ["_ucs", "_x", "90"], Matrix44.x_rotate(math.radians(90))),
]


def typed(v):
    return f"{v.x:.6f},{v.y:.6f}"


def in_frame(m, world):
    """A world point as typed in the frame of matrix m."""
    inverse = Matrix44(m)
    inverse.inverse()
    return inverse.transform(world)


class TolerancedTextMiddle(harness.E2ETest):
    prefix = "cv-e2e-tol-middle-"

    @property
    def modules(self):
        return suite_modules()

    def radius(self, doc):
        """The radius dimension: its text middle (world), the texts of its
        block (text, world start, height), the world direction its text
        reads in, and its DIMGAP."""
        dims = list(doc.modelspace().query("DIMENSION"))
        self.assertEqual(len(dims), 1)
        dim = dims[0]
        texts = [(t.dxf.text, t.ocs().to_wcs(t.dxf.insert), t.dxf.height)
                 for t in doc.blocks[dim.dxf.geometry].query("TEXT")]
        first = doc.blocks[dim.dxf.geometry].query("TEXT")[0]
        along = first.ocs().to_wcs(Vec3.from_deg_angle(first.dxf.rotation)).normalize()
        return dim.ocs().to_wcs(dim.dxf.text_midpoint), texts, along, dim.override().get("dimgap")

    def assertCentred(self, doc, where):
        """The row of texts stands centred on the text middle: the first
        starts as far before it as the last, from where it starts, ends
        after it (within that text's length); all on one line through it.
        The text middle itself."""
        middle, texts, along, _ = self.radius(doc)
        self.assertEqual([t[0] for t in texts], ["R20.00", "%%p0.05"], where)
        starts = [(start - middle).dot(along) for _, start, _ in texts]
        first, last = min(starts), max(starts)
        reach = -first - last  # the last text's length when centred
        self.assertLess(first, 0.0, (where, texts, middle))
        self.assertGreater(reach, 0.0, (where, texts, middle))
        self.assertLessEqual(reach, len(texts[-1][0]) * texts[-1][2], (where, texts, middle))
        for _, start, h in texts:
            self.assertLess(abs((start - middle).cross(along).magnitude), 2 * h, (where, texts, middle))
        return middle

    def test_text_middle_is_the_whole_texts_middle_after_save_move_and_follow(self):
        for name, ucs, m in FRAMES:
            with self.subTest(name):
                dwg = self.path(f"{name}.dwg")
                world = m.transform
                out, made = self.session(f"made {name}", ucs + TOLERANCE_PROMPT_ON + MADE, save=dwg)
                middle = self.assertCentred(made, "made")
                # The near end stays clear of the arc by the gap at least.
                _, texts, along, gap = self.radius(made)
                ray = (middle - world(CENTRE)).normalize()
                near = min((start - world(CENTRE)).dot(ray) for _, start, _ in texts)
                self.assertGreaterEqual(round(near - 20, 6), round(gap, 6), (texts, out))

                # A second process (in the same frame, whatever UCS the
                # drawing kept): the text moved by the suite to a point
                # beyond, then the arc moved; the dimension follows.
                out, moved = self.session(f"moved {name}", ["_ucs", "_w"] + ucs + [
                    "cv 1000 30 x", typed(in_frame(m, middle)), typed(MOVED_TEXT),
                    "^C", "_dxfout", self.path(f"text {name}.dxf"),
                    "_move", "320,100", "", "0,0", typed(ARC_MOVE)], open_dwg=dwg)
                text_moved = harness.read_dxf(self.path(f"text {name}.dxf"))
                at = self.assertCentred(text_moved, "text moved")
                self.assertAlmostEqual(at.distance(world(MOVED_TEXT)), 0.0, 6, out)
                at = self.assertCentred(moved, "arc moved")
                self.assertAlmostEqual(at.distance(world(MOVED_TEXT + ARC_MOVE)), 0.0, 6, out)


if __name__ == "__main__":
    harness.main()
