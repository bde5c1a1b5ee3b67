"""A part placed on a layer that is then frozen or switched off, with every
module of the suite loaded: dissolved or made a block from the group editor
palette, made a block by the work list's request, or given a new origin by
the palette, it stays the group it was, whole, its origin marker where it
was, and the user is told that elements of the group lie on frozen or off
layers. Saved and reopened in a second process it is still that group; the
layer thawed or switched on again, the operation then does its work, which
one U takes back. A block reference listed and then frozen stays one when
the work list asks for groups, likewise."""

import harness
from test_group_blocks_on_locked_layers import NAME, SCREW, lines_of, references
from test_kelmonda_group_edits import groups_around

PALETTE = "Corvane 2024  Gruppeneditor"
PICK = ["UIACTION", PALETTE, "expand 200 0", "UIACTION", PALETTE, f"rclick 200 0/{NAME}"]
DISSOLVE = PICK + ["choose 32780"]
TO_BLOCK = PICK + ["choose 32783"]
NEW_ORIGIN = PICK + ["choose 32789", "200,100", "^C"]
# The part picked at its origin into a new work list while it can be seen;
# the list's "groups to blocks" answered yes once the layer is hidden.
LISTED = ["cv 1002 0 x", "^C", "cv 1000 5 x", "160,75", "^C"]
LIST_TO_BLOCKS = ["cv 1002 18 arg", "", "^C"]
SAID = "Elemente der Gruppe liegen auf gefrorenen oder ausgeschalteten Layern, die Gruppe bleibt unverändert."
SAID_REFERENCE = "Die Blockreferenz liegt auf einem gefrorenen oder ausgeschalteten Layer und bleibt unverändert."
SAID_MARKER = "Element der Gruppe liegt auf einem gefrorenen oder ausgeschalteten Layer, die Gruppe bleibt unverändert."
PLACE = ["_-layer", "_m", "L2", ""] + SCREW
HIDE = {"frozen": ["_-layer", "_s", "0", "_f", "L2", ""], "off": ["_-layer", "_s", "0", "_off", "L2", ""]}
SHOW = {"frozen": ["_-layer", "_t", "L2", ""], "off": ["_-layer", "_on", "L2", ""]}

# (case, how the layer is hidden, lines before it is hidden, the operation,
# what it does once the layer is shown, what it says while it is hidden).
CASES = [
    ("palette dissolve, frozen", "frozen", [], DISSOLVE, "dissolved", SAID),
    ("palette dissolve, off", "off", [], DISSOLVE, "dissolved", SAID),
    ("palette block, frozen", "frozen", [], TO_BLOCK, "blocked", SAID),
    ("palette block, off", "off", [], TO_BLOCK, "blocked", SAID),
    ("work list block, frozen", "frozen", LISTED, LIST_TO_BLOCKS, "blocked", SAID),
    ("palette origin, off", "off", [], NEW_ORIGIN, "moved", SAID_MARKER),
]


def markers(doc):
    return sorted((e.dxf.handle, tuple(round(c, 4) + 0.0 for c in e.dxf.insert))
                  for e in doc.modelspace().query("INSERT") if e.dxf.name.startswith("CV_GRP"))


class GroupBlocksOnHiddenLayers(harness.E2ETest):
    prefix = "cv-e2e-group-blocks-hidden-"

    def setUp(self):
        super().setUp()
        self.modules = harness.suite_modules()

    def assertTheGroup(self, doc, placed, marks, what):
        self.assertEqual(lines_of(doc), placed, what)
        self.assertEqual(references(doc), [], what)
        self.assertEqual(markers(doc), marks, what)
        loose = doc.modelspace().query("LINE POLYLINE")
        self.assertEqual(len(loose), 9, what)
        self.assertEqual({tuple(groups_around(doc, e)) for e in loose}, {(NAME,)}, what)

    def test_a_part_on_a_hidden_layer_stays_whole_until_shown(self):
        for case, hide, before, op, done, said in CASES:
            with self.subTest(case):
                saved = self.path(case.replace(" ", "_").replace(",", "") + ".dwg")
                lines = PLACE + ["@placed"] + before + HIDE[hide] + op + ["@held"]
                out, states = self.run_states(lines, extra=["--save", saved])
                placed = lines_of(states["placed"])
                marks = markers(states["placed"])
                self.assertEqual(len(placed), 8, case)
                self.assertTrue(marks, case)
                self.assertTheGroup(states["held"], placed, marks, case + out[-2000:])
                self.assertIn(said, out, case)

                # A second process finds the group as it was saved; shown
                # again, the operation does its work, one step for U.
                again = ["@reopened"] + SHOW[hide] + before + op + ["@done", "_u", "@undone"]
                out, states = self.run_states(again, extra=["--open", saved])
                self.assertTheGroup(states["reopened"], placed, marks, case + " reopened")
                self.assertNotIn(said, out, case)
                doc = states["done"]
                self.assertEqual(lines_of(doc), placed, case)
                if done == "dissolved":
                    loose = doc.modelspace().query("LINE POLYLINE")
                    self.assertEqual(len(loose), 9, case)
                    for e in loose:
                        self.assertNotIn(NAME, groups_around(doc, e), case)
                    self.assertLess(len(markers(doc)), len(marks), case)
                elif done == "blocked":
                    self.assertEqual(len(references(doc)), 1, case)
                    self.assertEqual(doc.modelspace().query("LINE POLYLINE").entities, [], case)
                else:
                    self.assertNotEqual(markers(doc), marks, case)
                self.assertTheGroup(states["undone"], placed, marks, case + " undone")

    def test_a_listed_reference_on_a_hidden_layer_stays_one_until_shown(self):
        # The part made a block reference and listed while it is seen; the
        # layer frozen, the work list's "blocks to groups" leaves it a
        # reference and says so; saved, reopened and thawed, it becomes the
        # group, which one U takes back.
        saved = self.path("reference.dwg")
        lines = PLACE + TO_BLOCK + LISTED + ["@listed"] + HIDE["frozen"] + ["cv 1002 17 arg", "", "^C", "@held"]
        out, states = self.run_states(lines, extra=["--save", saved])
        listed = states["listed"]
        self.assertEqual(len(references(listed)), 1)
        ref = references(listed)[0].dxf.handle
        for name in ("listed", "held"):
            with self.subTest(name):
                self.assertEqual([e.dxf.handle for e in references(states[name])], [ref], name + out[-2000:])
                self.assertEqual(states[name].modelspace().query("LINE POLYLINE").entities, [], name)
        self.assertIn(SAID_REFERENCE, out)

        again = SHOW["frozen"] + LISTED + ["cv 1002 17 arg", "", "^C", "@group", "_u", "@undone"]
        out, states = self.run_states(again, extra=["--open", saved])
        doc = states["group"]
        self.assertEqual(references(doc), [])
        self.assertEqual(lines_of(doc), lines_of(listed))
        self.assertEqual(len(doc.modelspace().query("LINE POLYLINE")), 9)
        self.assertEqual([e.dxf.handle for e in references(states["undone"])], [ref])
        self.assertNotIn(SAID_REFERENCE, out)


if __name__ == "__main__":
    harness.main()
