"""A part placed on a locked current layer, with every module of the suite
loaded, in a UCS moved off z 0 at 2:1: made a block from the group editor
palette, by the work list's request or for the part's edit, it stays the
group it was, whole, and the user is told how many of its elements lie on
a locked layer; nothing is drawn beside it. Saved, reopened in a second
process and unlocked, the palette makes it one block reference that holds
it, at its place, which one U takes back and REDO makes again; locked once
more, that reference stays one when the work list asks for a group."""

import harness
from test_kelmonda_group_edits import groups_around

PALETTE = "Corvane 2024  Gruppeneditor"
NAME = "Sechskantschraube_ISO_4017_M8x30"
FRAME = ["_ucs", "_o", "40,-25,12", "_ucs", "_z", "30", "cv 1006 0 x", "0.5"]
SCREW = ["(C:fKelmonda)", "select libralist 0", "select varialist 0", "select valuelist 1", "ok", "set edb1 30",
         "ok", "160,75", "0"]
TO_BLOCK = ["UIACTION", PALETTE, "expand 200 0", "UIACTION", PALETTE, f"rclick 200 0/{NAME}", "choose 32783"]
# The part picked at its origin into the work list, then the list's
# conversion (18: groups to blocks, 17: blocks to groups) answered yes.
WORK_LIST = ["cv 1002 0 x", "^C", "cv 1000 5 x", "160,75", "^C", "cv 1002 {code} arg", "", "^C"]
PART_EDIT = ["cv 1000 101 x", "160,75", "^C"]
DISSOLVE = ["UIACTION", PALETTE, "expand 200 0", "UIACTION", PALETTE, f"rclick 200 0/{NAME}", "choose 32780"]
TYPED_DISSOLVE = ["cv 1000 17 x", "160,75", "", "^C"]
SAID_GROUP = "10 Elemente der Gruppe liegen auf gesperrten Layern, die Gruppe bleibt unverändert."
SAID_REFERENCE = "Die Blockreferenz liegt auf einem gesperrten Layer und bleibt unverändert."


def lines_of(doc):
    """Every line in model space, in world terms, those of block references
    (not of the group markers) included: sorted (start, end) pairs."""
    found = []

    def add(e):
        if e.dxftype() == "LINE":
            ends = (tuple(round(c, 4) + 0.0 for c in e.dxf.start), tuple(round(c, 4) + 0.0 for c in e.dxf.end))
            found.append(tuple(sorted(ends)))
        elif e.dxftype() == "INSERT" and not e.dxf.name.startswith("CV_GRP"):
            for inner in e.virtual_entities():
                add(inner)

    for e in doc.modelspace():
        add(e)
    return sorted(found)


def references(doc):
    return [e for e in doc.modelspace().query("INSERT") if not e.dxf.name.startswith("CV_GRP")]


class GroupBlocksOnLockedLayers(harness.E2ETest):
    prefix = "cv-e2e-group-blocks-locked-"

    def setUp(self):
        super().setUp()
        self.modules = harness.suite_modules()

    def assertStillTheGroup(self, doc, placed, what):
        self.assertEqual(lines_of(doc), placed, what)
        self.assertEqual(references(doc), [], what)
        loose = doc.modelspace().query("LINE POLYLINE")
        self.assertEqual(len(loose), 9, what)
        self.assertEqual({tuple(groups_around(doc, e)) for e in loose}, {(NAME,)}, what)

    def test_a_part_on_a_locked_layer_stays_whole_until_unlocked(self):
        saved = self.path("part.dwg")
        locked = ["_-layer", "_m", "L2", "_lo", "L2", ""]
        steps = [("the palette", TO_BLOCK), ("the work list", [l.format(code=18) for l in WORK_LIST]),
                 ("the part's edit", PART_EDIT)]
        lines = FRAME + locked + SCREW + ["@placed"]
        for name, step in steps:
            lines += step + [f"@{name}"]
        out, states = self.run_states(lines, extra=["--save", saved])
        placed = lines_of(states["placed"])
        self.assertEqual(len(placed), 8)
        self.assertStillTheGroup(states["placed"], placed, "placed")
        for name, _ in steps:
            with self.subTest(name):
                self.assertStillTheGroup(states[name], placed, name + out[-2000:])
        self.assertEqual(out.count(SAID_GROUP), len(steps), out[-3000:])

        # Reopened in a second process and unlocked, the part is made one
        # block reference, at its place, one step for U.
        again = ["_-layer", "_u", "L2", ""] + TO_BLOCK + ["@block", "_u", "@undone", "_redo", "@redone",
                                                          "_-layer", "_lo", "L2", ""]
        again += [l.format(code=17) for l in WORK_LIST] + ["@kept"]
        out, states = self.run_states(again, extra=["--open", saved])
        for name in ("block", "redone", "kept"):
            with self.subTest(name):
                doc = states[name]
                self.assertEqual(lines_of(doc), placed, name)
                self.assertEqual(len(references(doc)), 1, name)
                self.assertEqual(doc.modelspace().query("LINE POLYLINE ATTDEF").entities, [], name)
        self.assertStillTheGroup(states["undone"], placed, "undone")
        self.assertIn(SAID_REFERENCE, out)

    def test_a_part_on_a_locked_layer_is_dissolved_only_when_unlocked(self):
        # Dissolved from the palette or typed, the part stays the group it
        # was, its origin marker kept, and the user is told; saved, reopened
        # and unlocked, the palette dissolves it, which one U takes back.
        saved = self.path("dissolve.dwg")
        locked = ["_-layer", "_m", "L2", "_lo", "L2", ""]
        lines = FRAME + locked + SCREW + ["@placed"] + DISSOLVE + ["@the palette"] + TYPED_DISSOLVE + ["@typed"]
        out, states = self.run_states(lines, extra=["--save", saved])
        placed = lines_of(states["placed"])
        markers = len(states["placed"].modelspace().query("INSERT"))
        self.assertGreater(markers, 0)
        for name in ("placed", "the palette", "typed"):
            with self.subTest(name):
                self.assertStillTheGroup(states[name], placed, name + out[-2000:])
                self.assertEqual(len(states[name].modelspace().query("INSERT")), markers, name)
        self.assertEqual(out.count(SAID_GROUP), 2, out[-3000:])

        again = ["_-layer", "_u", "L2", ""] + DISSOLVE + ["@dissolved", "_u", "@undone"]
        out, states = self.run_states(again, extra=["--open", saved])
        doc = states["dissolved"]
        self.assertEqual(lines_of(doc), placed)
        loose = doc.modelspace().query("LINE POLYLINE")
        self.assertEqual(len(loose), 9)
        for e in loose:
            self.assertNotIn(NAME, groups_around(doc, e))
        self.assertLess(len(doc.modelspace().query("INSERT")), markers)
        self.assertNotIn(SAID_GROUP, out)
        self.assertStillTheGroup(states["undone"], placed, "undone")
        self.assertEqual(len(states["undone"].modelspace().query("INSERT")), markers)


if __name__ == "__main__":
    harness.main()
