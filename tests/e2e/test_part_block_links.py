"""A part's group made a block keeps the links of the dimensions on it while
it is a block, with every module of the suite loaded: through the part's edit
(changed or not; the suite's or the plug-in's own), made a block by the group
editor's Block too, and through a save and a reopen in a second process,
until the block is made a group again; the
dimension then measures the part as it now is and follows its move. A
drawing reopened tells of no change made without the suite."""

import harness
from harness import suite_modules

PALETTE = "Corvane 2024  Gruppeneditor"

# A hexagon head screw M8x40 at 100,50, unturned, as a group of its own: its
# shank runs from 100,46 to 140,46 and 100,54 to 140,54; a dimension measures
# the upper edge.
SCREW = ["(C:fKelmonda)", "select libralist 0", "select varialist 0", "select valuelist 1", "ok",
         "set edb1 40", "ok", "100,50", "0"]
DIMENSIONED = ["cv 1006 39 1"] + SCREW + ["cv 1000 24 x", "100,54", "140,54", "120,70", "^C"]

TO_BLOCK = ["cv 1002 18 x", "120,46", "Ja", "^C"]
PALETTE_BLOCK = ["UIACTION", PALETTE, "expand 200 0", "UIACTION", PALETTE,
                 "rclick 200 0/Sechskantschraube_ISO_4017_M8x40", "choose 32783"]
EDIT_60 = ["cv 1000 101 x", "120,46", "ok", "set edb1 60", "ok", "^C"]
EDIT_SAME = ["cv 1000 101 x", "120,46", "ok", "ok", "^C"]
# The plug-in's own edit of the block reference.
PLUGIN_EDIT = ["(C:fKelmondaEdit)", "120,46", "ok", "set edb1 60", "ok"]
TO_GROUP = ["cv 1002 17 arg", "120,46", "", "^C"]
MOVE = ["cv 1004 0 x", "120,46", "0,0", "0,-100", "@10,0", "^C"]

REFITTED = "Bemaßungen folgen der ohne Corvane geänderten Geometrie."


def measured(doc):
    return [tuple((round(p.x, 4) + 0.0, round(p.y, 4) + 0.0) for p in (d.dxf.defpoint2, d.dxf.defpoint3))
            for d in doc.modelspace().query("DIMENSION")]


class PartBlockLinks(harness.E2ETest):
    prefix = "cv-e2e-part-block-links-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_links_stay_with_the_block_through_edits_and_saves(self):
        # (name, made a block, the edit, the screw's length after it)
        cases = [
            ("edited", TO_BLOCK, EDIT_60, 60),
            ("edited unchanged", TO_BLOCK, EDIT_SAME, 40),
            ("the palette's block, edited", PALETTE_BLOCK, EDIT_60, 60),
            ("edited by the plug-in", TO_BLOCK, PLUGIN_EDIT, 60),
        ]
        for name, block, edit, length in cases:
            with self.subTest(name):
                expected = [((100.0, -46.0), (100.0 + length, -46.0))]
                # In one session.
                out, doc = self.session("one", DIMENSIONED + block + edit + TO_GROUP + MOVE)
                self.assertEqual(measured(doc), expected, out[-3000:])
                # Saved at the block stage, and taken on in a second process.
                dwg = self.path("block.dwg")
                self.session("saved", DIMENSIONED + block, save=dwg)
                out, doc = self.session("reopened", edit + TO_GROUP + MOVE, open_dwg=dwg)
                self.assertNotIn(REFITTED, out)
                self.assertEqual(measured(doc), expected, out[-3000:])
        # Saved again after the edit, before the block becomes a group.
        dwg, again = self.path("edited.dwg"), self.path("again.dwg")
        self.session("saved", DIMENSIONED + TO_BLOCK, save=dwg)
        out, _ = self.session("edited", EDIT_60, open_dwg=dwg, save=again)
        self.assertNotIn(REFITTED, out)
        out, doc = self.session("grouped", TO_GROUP + MOVE, open_dwg=again)
        self.assertNotIn(REFITTED, out)
        self.assertEqual(measured(doc), [((100.0, -46.0), (160.0, -46.0))], out[-3000:])


if __name__ == "__main__":
    harness.main()
