"""Groups made of entities on a locked layer. Such an entity cannot take the
group's record among its reactors: it stays out of the group and the user is
told how many did. A work list that holds nothing else makes no group (its
name is not asked) and stays as it was, so that the user can unlock the
layer and make the group of the same list; the group then holds it all, can
be stored as a symbol and reaches a second process whole. Assigning picked
entities to the actual group leaves those on a locked layer out alike."""

import os

import harness
from harness import group_members, suite_modules

# A title block drawn on the current layer L1, locked before it is drawn.
LOCKED_CURRENT = ["_-layer", "_m", "L1", "_s", "0", "_lo", "L1", "", "_-layer", "_m", "L1", ""]
TITLE_BLOCK = [
    "cv 1002 0 x", "^C",
    "cv 1000 2 x", "600,190", "720,270", "^C",
    "cv 1000 2 x", "660,190", "720,215", "^C",
    "_text", "662,208", "2.5", "0", "Rahmen",
    "ATTDEF", "", "TITEL", "TITEL", "", "662,202", "2.5", "0",
    "ATTDEF", "", "ZNR", "ZNR", "", "662,194", "2.5", "0",
    "cv 1000 6 x", "595,185", "725,275", "^C",
]
# A group's members: its entities and the marker of its origin.
FRAME = sorted(["LINE"] * 8 + ["TEXT"] + ["ATTDEF"] * 2 + ["INSERT"])
HELD = "11 Elemente liegen auf gesperrten Layern und bleiben au\u00dferhalb der Gruppe."
STORE = ["cv 1000 51 x", "720,270", "600,190", "C:\\rahmen.dwg", "^C"]


class GroupsOfEntitiesOnLockedLayers(harness.E2ETest):
    prefix = "cv-e2e-locked-groups-"
    modules = suite_modules()

    def test_title_block_on_a_locked_layer_makes_no_group_until_unlocked(self):
        stored = self.drive("rahmen.dwg")
        out, docs = self.run_states(LOCKED_CURRENT + TITLE_BLOCK + ["cv 1002 2 arg", "^C", "@locked"])
        # No name is asked and no group, empty or not, is made.
        self.assertIn(HELD, out)
        self.assertNotIn("Name der neuen Gruppe", out)
        self.assertEqual(group_members(docs["locked"]) if "CV_ROOTGROUP_DICT" in docs["locked"].rootdict else {},
                         {}, out)
        # Unlocked, the list kept makes the group of all of it, which is
        # stored as a symbol and saved.
        script = self.script("t.scr", LOCKED_CURRENT + TITLE_BLOCK + [
            "cv 1002 2 arg", "^C", "_-layer", "_u", "L1", "", "cv 1002 2 arg", "Rahmen", "^C"] + STORE + [
            "_saveas", "C:\\t.dwg"])
        r = self.cvhost(self.modules + ["--script", script])
        self.assertRan(r)
        self.assertIn(HELD, r.stdout)
        self.assertTrue(os.path.exists(stored), r.stdout)
        dxf = self.path("t.dxf")
        self.assertRan(self.cvhost(self.modules + ["--open", self.drive("t.dwg"), "--dxf", dxf]))
        self.assertEqual(group_members(harness.read_dxf(dxf)), {"Rahmen": FRAME})

    def test_only_what_lies_on_a_locked_layer_stays_out(self):
        # A line on the locked layer L2 and one on layer 0 in the work list;
        # then a third on L2 picked to join the actual group.
        lines = ["_-layer", "_m", "L2", "", "_line", "0,0", "10,0", "", "_line", "0,20", "10,20", "",
                 "_-layer", "_s", "0", "_lo", "L2", "", "_line", "0,10", "10,10", "",
                 "cv 1002 0 x", "^C", "cv 1000 6 x", "-1,-1", "11,11", "^C", "cv 1002 2 arg", "Welle", "^C",
                 "cv 1000 45 x", "5,10", "cv 1000 99 x", "5,20", "^C", "_saveas", "C:\\w.dwg"]
        r = self.cvhost(self.modules + ["--script", self.script("w.scr", lines)])
        self.assertRan(r)
        self.assertEqual(r.stdout.count("1 Element liegt auf einem gesperrten Layer und bleibt au\u00dferhalb der Gruppe."),
                         2, r.stdout)
        dxf = self.path("w.dxf")
        self.assertRan(self.cvhost(self.modules + ["--open", self.drive("w.dwg"), "--dxf", dxf]))
        doc = harness.read_dxf(dxf)
        self.assertEqual(group_members(doc), {"Welle": ["INSERT", "LINE"]})
        self.assertEqual(len(doc.modelspace().query("LINE")), 3)
        self.assertAuditClean(doc)


if __name__ == "__main__":
    harness.main()
