"""Corners and the suite's move, copy, rotate, mirror and rows typed in a
UCS give what the same recipe gives in the world, carried by the UCS's
matrix, where the recipe leaves two answers as good as each other: a
fillet of radius 0 picked on a line that crosses the corner at its middle,
a fillet where two lines cross (four roundings as near the pick), and a
turn typed at 45 degrees to the axes with ORTHOMODE on. Rounding in a
turned or moved UCS must not decide them. Besides: an arc crossed at its
middle, filleted with radius 0 there; parallel lines, the first picked at
its middle; the suite's chamfer and the host's fillet and chamfer picked
where two lines cross. At drawing scale 1, 5 and 0.5; and in a second
process on the drawing saved in the UCS. A dimension at a corner of two
lines follows the same one of them in every UCS."""

import harness
from harness import suite_modules
from test_ordinates_and_turns_in_every_ucs import differences, shapes, ucs_of

UCSS = {
    "moved off z 0": ["_ucs", "_3", "40,-25,12", "906.025404,475,12", "-460,841.025404,12"],
    "about Z": ["_ucs", "_z", "30"],
    "about Y": ["_ucs", "_y", "60"],
    "front view": ["_ucs", "_x", "90"],
    "tilted": ["_ucs", "_3", "0,0,0", "816.496581,408.24829,408.24829", "-572.077554,667.423812,476.731295"],
}

# Each step works on what was drawn just before it, picked away from
# anything else, so that no pick depends on the view.
SHAPES = [
    # Radius 0 at 95,270: the second line crosses the corner at its middle.
    "cv 1000 1 x", "80.4,270", "179,270", "^C",
    "cv 1000 1 x", "95,283", "95,257", "^C",
    # Radius 10 where two lines cross.
    "cv 1000 1 x", "300,0", "420,0", "^C",
    "cv 1000 1 x", "350,-40", "350,70", "^C",
    # Radius 0 at 600,350, the middle of the arc, where a line crosses it.
    "cv 1000 15 x", "600,300", "650,300", "550,300", "^C",
    "cv 1000 1 x", "600,400", "600,330", "^C",
    # Parallel lines, the first picked at its middle.
    "cv 1000 1 x", "800,300", "900,300", "^C",
    "cv 1000 1 x", "800,320", "900,320", "^C",
    # A chamfer picked on the second line where the first crosses it, at
    # its middle: the pick there takes the line drawn first.
    "cv 1000 1 x", "1495,313", "1495,287", "^C",
    "cv 1000 1 x", "1480.4,300", "1579,300", "^C",
    # The host's fillet and chamfer, the second line picked where the first
    # crosses it, at its middle: the host's pick there takes the line
    # drawn last.
    "cv 1000 1 x", "1680.4,300", "1779,300", "^C",
    "cv 1000 1 x", "1695,313", "1695,287", "^C",
    "cv 1000 1 x", "1880.4,300", "1979,300", "^C",
    "cv 1000 1 x", "1895,313", "1895,287", "^C",
    # To be moved, copied, turned, mirrored and put in a row.
    "cv 1000 1 x", "500,0", "540,0", "^C",
    "cv 1000 1 x", "700,0", "740,0", "^C",
    "cv 1000 1 x", "900,0", "940,0", "^C",
    "cv 1000 1 x", "1100,0", "1140,0", "^C",
    "cv 1000 1 x", "1100,-20", "1140,-60", "^C",
    "cv 1000 1 x", "1300,0", "1340,0", "^C",
]
CORNERS = [
    "cv 1000 41 x", "0", "95,270", "^C",
    "cv 1000 41 x", "10", "350,0", "^C",
    "cv 1000 41 x", "0", "600,350", "^C",
    "cv 1000 40 x", "0", "850,300", "870,320", "^C",
    "cv 1000 39 x", "5", "3", "1550,300", "1495,300", "^C",
    "_fillet", "_r", "0", "1750,300", "1695,300",
    "_chamfer", "_d", "5", "3", "1950,300", "1895,300",
]
TURNS = [
    "_orthomode", "1",
    # Moved by 100,100 and turned toward 50,50 from there: held to the X axis.
    "cv 1004 0 x", "520,0", "500,0", "600,100", "650,150", "^C",
    # Copied alike.
    "cv 1004 1 x", "720,0", "700,0", "800,100", "850,150", "^C",
    # Turned about 900,0 from its X axis toward 950,50: held to the X axis.
    "cv 1004 2 x", "920,0", "900,0", "940,0", "950,50", "^C",
    "_orthomode", "0",
    "cv 1004 4 x", "1120,0", "1120,-40", "^C",
    "cv 1004 6 x", "1320,0", "0,0", "0,-100", "-45", "2", "^C",
]


class CornersAndTurnsAlikeInEveryUcs(harness.E2ETest):
    prefix = "cv-e2e-ucs-corners-"

    @property
    def modules(self):
        return suite_modules()

    def test_each_recipe_typed_in_a_ucs_is_the_world_one_carried_by_the_ucs(self):
        self.maxDiff = None
        for scale in ("1", "5", "0.5"):
            recipe = ["cv 1006 0 x", scale, "^C"] + SHAPES + CORNERS + TURNS
            lines = recipe + ["@world"]
            for name, ucs in UCSS.items():
                lines += ["_erase", "_all", "", "_ucs", "_w"] + ucs + recipe + ["@" + name]
            out, docs = self.run_states(lines)
            docs.pop("world")
            for name, doc in docs.items():
                with self.subTest(ucs=name, scale=scale):
                    # The world run read afresh: shapes() moves what it reads.
                    world = harness.read_dxf(self.path(f"{self.runs}-world.dxf"))
                    expected = shapes(world, ucs_of(doc).matrix)
                    self.assertEqual(differences(shapes(doc), expected), [])

    def test_a_dimension_at_a_corner_follows_the_same_line_in_every_ucs(self):
        # The dimension's point at the corner where two lines meet belongs
        # to one of them, the same in every UCS: moving that line takes the
        # dimension along, moving the other leaves it.
        recipe = ["cv 1000 4 x", "200,250", "40,50", "60,245", "^C",
                  "cv 1000 24 x", "47.941878,127.433312", "40,50", "45.131193,70.726275", "^C", "^C",
                  "_move", "46.666667,115", "", "0,0", "-65,70",
                  "_move", "120,150", "", "0,0", "30,-20"]
        lines = recipe + ["@world"]
        # Not in the front view: seen edge-on, both lines show on one stroke
        # where the moves pick them, and the pick takes what the view shows.
        for name, ucs in UCSS.items():
            if name != "front view":
                lines += ["_erase", "_all", "", "_ucs", "_w"] + ucs + recipe + ["@" + name]
        out, docs = self.run_states(lines)
        docs.pop("world")
        for name, doc in docs.items():
            with self.subTest(ucs=name):
                world = harness.read_dxf(self.path(f"{self.runs}-world.dxf"))
                self.assertEqual(differences(shapes(doc), shapes(world, ucs_of(doc).matrix)), [])

    def test_corners_and_turns_in_a_drawing_saved_in_a_moved_ucs_after_opening(self):
        # Drawn in the UCS and saved; opened in a second process, filleted
        # and turned there in the UCS the drawing kept.
        saved = self.path("corners.dwg")
        moved = UCSS["moved off z 0"]
        self.session("made", moved + SHAPES, save=saved)
        _, world = self.session("world", SHAPES + CORNERS + TURNS)
        out, doc = self.session("opened", CORNERS + TURNS, open_dwg=saved)
        expected = shapes(world, ucs_of(doc).matrix)
        self.assertEqual(differences(shapes(doc), expected), [], out[-2000:])


if __name__ == "__main__":
    harness.main()
