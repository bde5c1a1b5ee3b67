"""A standard part placed on layer 0 and then edited through the suite's
part edit while the current layer is a locked one: the part is built anew
on the current layer. Done in a UCS, the rebuilt part lies where the same
recipe in the world, carried by the UCS's matrix, puts it, and the layer
is locked again. In every UCS, and in a second process on a part saved in
a UCS. A dimension linked to the part stays linked to the part built on the
locked layer, in the session and after a save."""

import harness
from harness import EVERY_UCS, suite_modules, ucs_lines
from test_ordinates_and_turns_in_every_ucs import differences, shapes, ucs_of

# L2 made and locked, the current layer left at 0; a screw of length 50
# placed at 195,5.
PLACED = [
    "_-layer", "_m", "L2", "_s", "0", "_lo", "L2", "",
    "(C:fKelmonda)", "select libralist 0", "select varialist 0", "select valuelist 0", "ok", "set edb1 50", "ok",
    "195,5", "0",
]
# The locked L2 made current; the screw picked for the suite's part edit,
# another variant and length 45 chosen.
EDITED = [
    "_-layer", "_m", "L2", "",
    "cv 1000 101 x", "245,4", "select valuelist 1", "ok", "set edb1 45", "ok", "^C",
]

# The locked L2 made current; the screw's shank edge (y 8) dimensioned as an
# entity, on L2 too.
DIMENSIONED = ["_-layer", "_m", "L2", "", "cv 1000 25 x", "220,8", "220,20", "^C", "^C"]
# The part edited to another length: 45, and 60 after the reopening.
EDIT_45 = ["cv 1000 101 x", "245,4", "ok", "set edb1 45", "ok", "^C"]
EDIT_60 = ["cv 1000 101 x", "235,4", "ok", "set edb1 60", "ok", "^C"]


def measured(doc):
    """Each dimension's points, rounded."""
    return [tuple(tuple(round(c, 4) + 0.0 for c in d.dxf.get(n))[:2]
                  for n in ("defpoint", "defpoint2", "defpoint3") if d.dxf.hasattr(n))
            for d in doc.modelspace().query("DIMENSION")]


class PartEditOnALockedCurrentLayerInEveryUcs(harness.E2ETest):
    prefix = "cv-e2e-locked-part-edit-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_the_edited_part_lies_in_the_ucs_as_in_the_world(self):
        recipe = PLACED + EDITED
        out, docs = self.run_states(recipe + ["@world"])
        self.assertTrue(docs["world"].modelspace().query('LINE[layer=="L2"]'), out[-2000:])
        world_dxf = self.path(f"{self.runs}-world.dxf")
        for name, ucs in EVERY_UCS.items():
            with self.subTest(ucs=name):
                out, docs = self.run_states(ucs_lines(*ucs) + recipe + ["@" + name])
                doc = docs[name]
                self.assertTrue(doc.layers.get("L2").is_locked(), "the current layer is locked again")
                # The world run read afresh: shapes() moves what it reads.
                world = harness.read_dxf(world_dxf)
                self.assertEqual(differences(shapes(doc), shapes(world, ucs_of(doc).matrix)), [], out[-2000:])

    def test_editing_a_part_saved_in_a_ucs_after_opening(self):
        saved = self.path("placed.dwg")
        self.session("made", ucs_lines(*EVERY_UCS["about Y"]) + PLACED, save=saved)
        _, world = self.session("world", PLACED + EDITED)
        out, doc = self.session("opened", EDITED, open_dwg=saved)
        self.assertEqual(differences(shapes(doc), shapes(world, ucs_of(doc).matrix)), [], out[-2000:])

    def test_a_dimension_stays_linked_to_the_part_built_on_the_locked_layer(self):
        # The twin: the same with L2 free.
        free = ["_-layer", "_u", "L2", ""]
        _, twin_once = self.session("free once", PLACED + DIMENSIONED + free + EDIT_45)
        _, twin_twice = self.session("free twice", PLACED + DIMENSIONED + free + EDIT_45 + EDIT_60)
        self.assertNotEqual(measured(twin_once), measured(twin_twice))
        saved = self.path("edited.dwg")
        out, doc = self.session("locked", PLACED + DIMENSIONED + EDIT_45, save=saved)
        self.assertTrue(doc.layers.get("L2").is_locked())
        self.assertEqual(measured(doc), measured(twin_once), out[-2000:])
        # The link crossed the save: the next edit, with L2 free, moves it.
        out, doc = self.session("reopened", free + EDIT_60, open_dwg=saved)
        self.assertEqual(measured(doc), measured(twin_twice), out[-2000:])


if __name__ == "__main__":
    harness.main()
