"""A corner made while the current layer is locked: the lines lie on an
open layer, so the corner is made, and the rounding arc or the chamfer's
line goes to the locked current layer. Made in a UCS out of the world's
plane, that arc or line lies in the UCS's plane with the lines it joins,
as the same recipe in the world carried by the UCS's matrix: the suite's
fillet and chamfer and the host's. In every UCS, and in a second process
on lines saved in a UCS."""

import harness
from harness import EVERY_UCS, suite_modules, ucs_lines
from test_ordinates_and_turns_in_every_ucs import differences, shapes, ucs_of

# Three L-shaped pairs of lines on layer 0, far apart.
LINES = [
    "cv 1000 1 x", "0,0", "100,0", "^C",
    "cv 1000 1 x", "0,10", "0,100", "^C",
    "cv 1000 1 x", "300,0", "400,0", "^C",
    "cv 1000 1 x", "300,10", "300,100", "^C",
    "cv 1000 1 x", "600,0", "700,0", "^C",
    "cv 1000 1 x", "600,10", "600,100", "^C",
]
# L2 made current and locked; then the suite's fillet, its chamfer and the
# host's fillet, each picking both lines of one pair.
CORNERS = [
    "_-layer", "_m", "L2", "_lo", "L2", "",
    "cv 1000 40 x", "5", "50,0", "0,50", "^C",
    "cv 1000 39 x", "5", "3", "350,0", "300,50", "^C",
    "_fillet", "_r", "7", "650,0", "600,50",
]


class CornersOnALockedCurrentLayerInEveryUcs(harness.E2ETest):
    prefix = "cv-e2e-locked-corners-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_the_corner_lies_in_the_ucs_plane_as_in_the_world(self):
        recipe = LINES + CORNERS
        lines = recipe + ["@world"]
        for name, ucs in EVERY_UCS.items():
            lines += ["_-layer", "_u", "L2", "_s", "0", "", "_erase", "_all", "",
                      "_ucs", "_w"] + ucs_lines(*ucs) + recipe + ["@" + name]
        out, docs = self.run_states(lines)
        world = docs.pop("world")
        kinds = sorted(e.dxftype() + " " + e.dxf.layer for e in world.modelspace())
        self.assertEqual(kinds.count("ARC L2"), 2, out[-2000:])
        self.assertEqual(kinds.count("LINE L2"), 1, out[-2000:])
        for name, doc in docs.items():
            with self.subTest(ucs=name):
                # The world run read afresh: shapes() moves what it reads.
                world = harness.read_dxf(self.path(f"{self.runs}-world.dxf"))
                self.assertEqual(differences(shapes(doc), shapes(world, ucs_of(doc).matrix)), [])

    def test_corners_on_lines_saved_in_a_ucs_after_opening(self):
        saved = self.path("lines.dwg")
        self.session("made", ucs_lines(*EVERY_UCS["about Y"]) + LINES, save=saved)
        _, world = self.session("world", LINES + CORNERS)
        out, doc = self.session("opened", CORNERS, open_dwg=saved)
        self.assertEqual(differences(shapes(doc), shapes(world, ucs_of(doc).matrix)), [], out[-2000:])


if __name__ == "__main__":
    harness.main()
