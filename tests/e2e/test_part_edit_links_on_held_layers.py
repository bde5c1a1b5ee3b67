"""Dimensions on locked, frozen and off layers linked to a standard part or
a bolted joint, with every module of the suite loaded: the part's edit makes
the part anew, and each dimension is linked to the new part as one on a
free layer is (following it, as a dimension follows its geometry on any
layer), in the session and in a second process after a save, where a later
edit with the layer free again updates it."""

import math

import harness
from harness import suite_modules
from test_part_block_links import EDIT_60, MOVE, PLUGIN_EDIT, TO_BLOCK, TO_GROUP
from test_part_block_links import SCREW as SCREW_AT_100

# An M8 hexagon head screw 40 long at 0,0: its shank from x 0 to 40 between
# y -4 and 4, its head from x -5.3 to 0 between y -6.5 and 6.5.
SCREW = ["(C:fKelmonda)", "select libralist 0", "select varialist 0", "select valuelist 1", "ok", "set edb1 40",
         "ok", "0,0", "0"]
# An M10 bolted joint through plates from x 0 to x 40.
JOINT = ["(C:fKelmonda)", "select libralist 1", "select sizelist 1", "ok", "0,0", "10,0", "40,0"]

# (case, what is placed, the dimension, a point of the part in the world,
#  the answers of the first edit and of the second)
KINDS = {
    "two points": (SCREW, ["cv 1000 24 x", "40,-4", "40,4", "50,0", "^C", "^C"], (20, -4),
                   ["ok", "set edb1 60", "ok"], ["ok", "set edb1 80", "ok"]),
    "entity": (SCREW, ["cv 1000 25 x", "20,4", "20,20", "^C", "^C"], (20, -4),
               ["ok", "set edb1 60", "ok"], ["ok", "set edb1 80", "ok"]),
    "running": (SCREW, ["cv 1000 63 x", "-5.3,6.5", "40,4", "20,30", "40,-4", "^C", "^C"], (20, -4),
                ["ok", "set edb1 60", "ok"], ["ok", "set edb1 80", "ok"]),
    "chain": (SCREW, ["cv 1000 29 x", "-5.3,6.5", "40,4", "20,30", "40,-4", "^C", "^C"], (20, -4),
              ["ok", "set edb1 60", "ok"], ["ok", "set edb1 80", "ok"]),
    "angle": (SCREW, ["cv 1000 27 x", "20,4", "40,2", "45,10", "^C", "^C"], (20, -4),
              ["ok", "set edb1 60", "ok"], ["ok", "set edb1 80", "ok"]),
    "ordinate": (SCREW, ["cv 1000 87 x", "40,4", "60,20", "-5.3,-6.5", "^C", "^C"], (20, -4),
                 ["ok", "set edb1 60", "ok"], ["ok", "set edb1 80", "ok"]),
    "joint": (JOINT, ["cv 1000 24 x", "-2,5", "50.4,5", "20,30", "^C", "^C"], (20, 5),
              ["select sizelist 2", "ok"], ["select sizelist 0", "ok"]),
}

# How the layer of the dimension is held, and how it is set free again.
HOLDS = {"locked": ("LO", "U"), "frozen": ("F", "T"), "off": ("OFF", "ON")}


def measured(doc):
    """Each dimension's points, rounded."""
    return [tuple(tuple(round(c, 4) + 0.0 for c in d.dxf.get(n))[:2]
                  for n in ("defpoint", "defpoint2", "defpoint3", "defpoint4") if d.dxf.hasattr(n))
            for d in doc.modelspace().query("DIMENSION")]


def in_ucs(p, turn):
    """The world point p typed in the UCS turned about Z by `turn` degrees."""
    c, s = math.cos(math.radians(turn)), math.sin(math.radians(turn))
    return harness.typed((p[0] * c + p[1] * s, -p[0] * s + p[1] * c))


class PartEditLinksOnHeldLayers(harness.E2ETest):
    prefix = "cv-e2e-part-edit-held-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_an_edited_part_keeps_the_dimensions_of_held_layers(self):
        # (kind, hold, the UCS's turn about Z at the first edit)
        cases = [(kind, "locked", -60) for kind in KINDS] + [
            ("two points", "locked", 0), ("two points", "frozen", -60), ("two points", "off", 0),
            ("running", "frozen", 0), ("joint", "off", -60)]
        for kind, hold, turn in cases:
            with self.subTest(kind=kind, hold=hold, turn=turn):
                placed, dim, at, first, second = KINDS[kind]
                draw = placed + ["-LAYER", "M", "Mass", ""] + dim + ["-LAYER", "S", "0", ""]
                ucs = ["_ucs", "_z", str(turn)] if turn else []
                edit = ["cv 1000 101 x", in_ucs(at, turn)] + first + ["^C"]
                again = ["_ucs", "_w", "cv 1000 101 x", in_ucs(at, 0)] + second + ["^C"]
                put, free = HOLDS[hold]
                _, drawn = self.session("drawn", draw)
                _, once = self.session("once", draw + ucs + edit)
                _, twice = self.session("twice", draw + ucs + edit + again)
                self.assertNotEqual(measured(once), measured(drawn))
                self.assertNotEqual(measured(twice), measured(once))
                # The held dimension follows the edit as a free one does.
                dwg = self.path("held.dwg")
                out, doc = self.session("held", draw + ["-LAYER", put, "Mass", ""] + ucs + edit, save=dwg)
                self.assertEqual(measured(doc), measured(once), out[-3000:])
                layer = doc.layers.get("Mass")
                self.assertEqual((layer.is_locked(), layer.is_frozen(), layer.is_off()),
                                 (hold == "locked", hold == "frozen", hold == "off"))
                # Its link crossed the save: with the layer free, the next
                # edit updates it.
                out, doc = self.session("reopened", ["-LAYER", free, "Mass", ""] + again, open_dwg=dwg)
                self.assertEqual(measured(doc), measured(twice), out[-3000:])

    def test_a_part_made_a_block_and_back_keeps_the_dimensions_of_a_locked_layer(self):
        # The screw at 100,50 as a group of its own, its shank's upper edge
        # (100,54 to 140,54) measured on the locked layer "Mass". The block
        # made of the part keeps the link, its edits (the suite's and the
        # plug-in's own) hand it on, and the group made of it takes it back:
        # after a save, with the layer unlocked, the dimension follows a move.
        draw = ["cv 1006 39 1"] + SCREW_AT_100 + ["-LAYER", "M", "Mass", "", "cv 1000 24 x", "100,54", "140,54",
                                                  "120,70", "^C", "-LAYER", "S", "0", "LO", "Mass", ""]
        # (case, the steps, the screw's length after them)
        cases = [
            ("made a block and a group again", TO_BLOCK + TO_GROUP, 40),
            ("made a block, edited, a group again", TO_BLOCK + EDIT_60 + TO_GROUP, 60),
            ("made a block, edited by the plug-in, a group again", TO_BLOCK + PLUGIN_EDIT + TO_GROUP, 60),
            ("edited by the plug-in", PLUGIN_EDIT, 60),
        ]
        for case, steps, length in cases:
            with self.subTest(case):
                dwg = self.path("block.dwg")
                out, doc = self.session("held", draw + steps, save=dwg)
                self.assertEqual([m[1:3] for m in measured(doc)], [((100.0, 54.0), (100.0 + length, 54.0))],
                                 out[-3000:])
                out, doc = self.session("moved", ["-LAYER", "U", "Mass", ""] + MOVE, open_dwg=dwg)
                self.assertEqual([m[1:3] for m in measured(doc)], [((100.0, -46.0), (100.0 + length, -46.0))],
                                 out[-3000:])


if __name__ == "__main__":
    harness.main()
