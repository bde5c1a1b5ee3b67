"""Two steps that must give in a UCS the drawing they give in the world, moved
by the UCS's matrix, with every module of the suite loaded, in a UCS turned
about Z, about Y, tilted and moved with its origin off z 0, at drawing scales
1:1, 1:2 and 5:1, in one process and in a second one that opened the drawing
saved before the step:

- a group copied in part (COPY leaves its origin marker behind) made a block
  by the work list's groups to blocks, which refills the block of the same
  name another group was made before: the block holds the piece as seen from
  the UCS, so the other reference shows it in the same place as in the world,
  not lifted by the UCS's height once more;
- a dimension whose two points a fillet of radius 0 brings together: with no
  direction left between its points it lies along the X axis of the UCS it
  was made in, as in the world."""

import math

from ezdxf.math import UCS, Vec3

import harness

C, S = math.cos(math.radians(30)), math.sin(math.radians(30))
# The front view stands edge-on to the view: the picks on the polygon's
# sides would see the sides as strokes through one another.
FRAMES = {name: axes for name, axes in harness.EVERY_UCS.items() if name != "front view"}
SCALES = ("1", "0.5", "5")


def scale_lines(scale):
    return ["cv 1006 0 x", scale, "^C"]


# A polygon, one of its sides divided (a group "Teile") and made a block by
# the work list's groups to blocks, another side divided, then one piece of
# it copied by COPY or ARRAY, then (the step) the copy's group made a
# block of the same name (picked where the copy lies).
GROUP_BEFORE = ["cv 1000 23 x", "8", "280,295", "205,70", "^C",
                "cv 1000 69 x", "425.710678,128.578644", "3", "^C",
                "cv 1002 0 x", "^C", "cv 1002 18 arg", "399.280904,98.104858", "", "^C",
                "cv 1000 69 x", "294.644661,515.710678", "3", "^C"]
PIECE = "274.526215,514.280904"
COPIES = {"COPY": (["_copy", PIECE, "", "0,0", "85,55", ""], "359.526215,569.280904"),
          "ARRAY": (["_array", PIECE, "", "_r", "2", "1", "55"], "274.526215,569.280904")}


def group_step(at):
    return ["cv 1002 0 x", "^C", "cv 1002 18 arg", at, "", "^C"]


# A chain, two lines, a dimension from the end of the second line to the
# chain's end (its third point typed 12 below the UCS's plane), the lines
# chamfered, then (the step) the second line and the chain's last side
# filleted with radius 0, which brings both points of the dimension to their
# corner.
DIM_BEFORE = ["cv 1000 4 x", "100,100", "260,205", "245,115", "^C",
              "_line", "25,235", "185,30", "",
              "_line", "325,140", "255,140", "",
              "cv 1000 24 x", "255,140", "245,115", "238.839746,128.169873,-12", "^C", "^C",
              "_chamfer", "_d", "5", "5", "78.333333,166.666667", "301.666667,140"]
DIM_STEP = ["cv 1000 40 x", "0", "255,175", "251.382114,140", "^C"]


def shapes(doc, matrix=None):
    """What the drawing shows that the steps change: the lines each block
    reference (no group marker) shows, and each dimension's measured points
    and text position, in the world (moved by `matrix` when given)."""
    move = (lambda p: matrix.transform(Vec3(p))) if matrix is not None else Vec3
    out = []
    for e in doc.modelspace():
        if e.dxftype() == "INSERT" and not e.dxf.name.upper().startswith("CV_GRP"):
            for v in e.virtual_entities():
                if v.dxftype() == "LINE":
                    out.append(("INSERT LINE", sorted([tuple(move(v.dxf.start)), tuple(move(v.dxf.end))])))
        elif e.dxftype() == "DIMENSION":
            text = e.ocs().to_wcs(Vec3(e.dxf.text_midpoint))
            out.append(("DIMENSION", [tuple(move(p)) for p in (e.dxf.defpoint2, e.dxf.defpoint3, text)]))
    return sorted(out)


class AlikeInEveryUcs(harness.E2ETest):
    prefix = "cv-e2e-alike-in-every-ucs-"

    def setUp(self):
        super().setUp()
        self.modules = harness.suite_modules()

    def test_copied_group_made_a_block(self):
        for copy, (lines, at) in COPIES.items():
            with self.subTest(copied_by=copy):
                self.check_every_frame(GROUP_BEFORE + lines, group_step(at), "INSERT LINE")

    def test_dimension_filleted_to_no_length(self):
        self.check_every_frame(DIM_BEFORE, DIM_STEP, "DIMENSION")

    def check_every_frame(self, before, step, kind):
        for name, (origin, x, y) in FRAMES.items():
            for scale in SCALES:
                for second in (False, True):
                    with self.subTest(ucs=name, scale=scale, second_process=second):
                        world = self.run_in(scale_lines(scale), before, step, second, "world")
                        made = self.run_in(harness.ucs_lines(origin, x, y) + scale_lines(scale), before, step, second,
                                           "ucs")
                        expected = shapes(world, UCS(origin=origin, ux=x, uy=y).matrix)
                        got = shapes(made)
                        self.assertIn(kind, [k for k, _ in expected])
                        self.assertEqual(harness.unmatched(got, expected, 1e-6), [])

    def run_in(self, frame, before, step, second, name):
        if not second:
            return self.session(name, frame + before + step)[1]
        dwg = self.path(name + ".dwg")
        self.session(name + "-before", frame + before, save=dwg)
        return self.session(name, step, open_dwg=dwg)[1]


if __name__ == "__main__":
    harness.main()
