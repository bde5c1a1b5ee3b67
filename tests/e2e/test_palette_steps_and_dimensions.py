"""What the group editor palette changes in the drawing, with every module
scripts/run loads, as a drafter meets it: a screw with a running dimension
on its lines, then the palette dissolves the screw's group or turns it into a
group block. The dimensions follow inside the palette's own step: the next
command is a step of its own (or none), one U after it takes back that
command only and the next U the palette's change; the drawing saved after the
change opens in a second process as it was."""

import os
import re

import harness
from harness import suite_modules
from test_groups_of_inserted_drawings import state

TITLE = "Corvane 2024  Gruppeneditor"

SCREW = ["(C:fKelmonda)", "select libralist 0", "select varialist 0", "select valuelist 2", "ok",
         "set edb1 40", "ok", "210,5", "0"]
# A running dimension from a point of the screw's head to one of its shank.
RUNNING = ["cv 1000 63 x", "210,5", "203.6,-19", "220,15", "180,115", "^C"]

OPERATIONS = {"dissolve": ("32780", "CVGED_DISSOLVE"), "group block": ("32783", "CVGED_TOBLOCKREF")}


def on_screw(choice):
    """The palette's menu on the screw's group, and the choice made in it."""
    return ["UIACTION", TITLE, "expand 200 0", "UIACTION", TITLE, "rclick 200 0/0", "choose " + choice]


def undo_names(out):
    """What each U said it took back, in order."""
    return re.findall(r"Command: _u\n(\S+)", out)


def measured(doc):
    """The points each dimension measures."""
    return sorted((round(p.x, 4) + 0.0, round(p.y, 4) + 0.0)
                  for d in doc.modelspace().query("DIMENSION") for p in (d.dxf.defpoint2, d.dxf.defpoint3))


class PaletteStepsAndDimensions(harness.E2ETest):
    prefix = "cv-e2e-gedsteps-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_the_next_command_and_u_leave_the_palettes_step_whole(self):
        # (the command after the palette's change, what the U after it say)
        following = [("dxfout", ["_dxfout", "C:\\{name}.dxf"], ["{op}", "CV"]),
                     ("line", ["_line", "0,-100", "50,-100", ""], ["LINE", "{op}", "CV"])]
        for name, (choice, op) in OPERATIONS.items():
            for after, command, said in following:
                with self.subTest(name + ", then " + after):
                    undos = ["_u"] * len(said)
                    out, docs = self.run_states(SCREW + RUNNING + ["@before"] + on_screw(choice) + ["@changed"] +
                                                [c.format(name=name) for c in command] + [undos[0], "@first"] +
                                                undos[1:])
                    self.assertEqual(undo_names(out), [s.format(op=op) for s in said], out[-3000:])
                    before, changed = state(docs["before"]), state(docs["changed"])
                    self.assertNotEqual(changed, before)
                    # The first U takes back the command after the change only.
                    self.assertEqual(state(docs["first" if after == "line" else "before"]),
                                     changed if after == "line" else before, out[-3000:])
                    # The dimension still measures the screw's points.
                    self.assertEqual(measured(docs["changed"]), measured(docs["before"]))

    def test_removed_attributes_are_a_step_of_their_own_name(self):
        # The palette's attribute operations each name their own step.
        out, _ = self.run_states(SCREW + on_screw("32794") + ["press 6", "_u", "@undone"])
        self.assertEqual(undo_names(out), ["CVGED_REMOVEATTRIBUTES"], out[-3000:])

    def test_a_group_moved_by_the_palette_takes_its_dimension_at_once(self):
        # The screw's head point goes from 210,5 to 0,0; the DXF is written
        # before anything that ends after the move runs.
        out, docs = self.run_states(SCREW + RUNNING + ["@before"] + on_screw("32786") +
                                    ["0,0", "50,0", "^C", "@moved", "_u", "@undone"])
        moved = measured(docs["moved"])
        self.assertIn((0.0, 0.0), moved, out[-3000:])
        self.assertNotIn((210.0, 5.0), moved, out[-3000:])
        self.assertEqual(measured(docs["undone"]), measured(docs["before"]), out[-3000:])
        self.assertEqual(state(docs["undone"]), state(docs["before"]), out[-3000:])

    def test_a_change_saved_at_once_opens_as_it_was_made(self):
        for name, (choice, _) in OPERATIONS.items():
            with self.subTest(name):
                dwg = name.replace(" ", "") + ".dwg"
                out, docs = self.run_states(SCREW + RUNNING + on_screw(choice) +
                                            ["_saveas", "C:\\" + dwg, "@saved"])
                out2, again = self.run_states(["_line", "0,-100", "50,-100", "", "_u", "@opened"],
                                              ["--open", os.path.join(self.root, "drives", "c", dwg)])
                self.assertEqual(undo_names(out2), ["LINE"], out2[-3000:])
                self.assertEqual(state(again["opened"]), state(docs["saved"]), out2[-3000:])

    def test_a_hatch_around_the_screw_keeps_it_as_an_island(self):
        # An associative hatch in a frame around the screw, the screw's
        # outline its island (its group's attribute definitions are hidden:
        # they show nothing and keep nothing clear); the palette changes
        # the screw's group: the hatch keeps its loops (the screw is still
        # there, dissolved or as a block), in the drawing saved and opened
        # again too, and one U gives back the step whole.
        frame = ["_line", "185,-30", "275,-30", "275,45", "185,45", "_c", "_-bhatch", "190,-25", ""]

        def loops(doc):
            return [sorted(tuple(round(c, 4) + 0.0 for c in v[:2]) for v in path.vertices)
                    for h in doc.modelspace().query("HATCH") for path in h.paths]

        for name, (choice, _) in OPERATIONS.items():
            with self.subTest(name):
                dwg = name.replace(" ", "") + "-hatched.dwg"
                out, docs = self.run_states(SCREW + frame + ["@before"] + on_screw(choice) +
                                            ["_saveas", "C:\\" + dwg, "@changed", "_u", "@undone"])
                before = loops(docs["before"])
                self.assertGreaterEqual(len(before), 2, out[-3000:])
                self.assertEqual(loops(docs["changed"]), before, out[-3000:])
                self.assertEqual(state(docs["undone"]), state(docs["before"]), out[-3000:])
                self.assertEqual(loops(docs["undone"]), before, out[-3000:])
                out, again = self.run_states(["@opened"], ["--open", os.path.join(self.root, "drives", "c", dwg)])
                self.assertEqual(loops(again["opened"]), before, out[-3000:])

    def test_a_hatched_circle_of_an_inserted_drawing_made_a_group_block(self):
        # A circle hatched by the suite in a drawing written out and inserted
        # again; the reference made a group by the work list's request, then
        # that group made a block by the palette. The hatch follows its
        # circle inside the palette's step: the DXFOUT after it changes
        # nothing, one U gives back the group, one REDO the block with its
        # hatch filling the circle, in the drawing saved and opened again too.
        drawing = ["_circle", "210,230", "35", "cv 1007 1 x", "210,230", "",
                   "_wblock", "C:\\hatched.dwg", "*", "_-insert", "C:\\hatched.dwg", "170,235", "1", "1", "0",
                   "cv 1000 5 x", "415,465", "^C", "cv 1002 17 arg", "", "^C"]
        to_block = ["UIACTION", TITLE, "expand 200 0", "UIACTION", TITLE, "rclick 200 0/hatched", "choose 32783"]

        def hatches_off_their_circles(doc):
            """Each hatch's outline points that lie off the circle of its block."""
            off = []
            for block in doc.blocks:
                circles = block.query("CIRCLE")
                for h in block.query("HATCH"):
                    points = [v[:2] for p in h.paths for v in getattr(p, "vertices", [])]
                    points += [e.start_point[:2] for p in h.paths for e in getattr(p, "edges", [])]
                    self.assertTrue(points and circles, f"{block.name}: hatch or circle missing")
                    for x, y in points:
                        if not any(abs(((x - c.dxf.center.x) ** 2 + (y - c.dxf.center.y) ** 2) ** 0.5 -
                                       c.dxf.radius) < 1e-6 for c in circles):
                            off.append((block.name, round(x, 4), round(y, 4)))
            return off

        out, docs = self.run_states(drawing + ["@before"] + to_block + ["@changed", "_u", "@undone", "_redo",
                                                                         "@redone", "_saveas", "C:\\blocked.dwg"])
        self.assertEqual(undo_names(out), ["CVGED_TOBLOCKREF"], out[-3000:])
        changed = docs["changed"]
        self.assertIn("hatched", [b.name for b in changed.blocks])
        # The drawing's own circle and hatch stay beside the reference.
        self.assertEqual(sorted(e.dxftype() for e in changed.modelspace()), ["CIRCLE", "HATCH", "INSERT"])
        self.assertEqual(state(docs["undone"]), state(docs["before"]), out[-3000:])
        self.assertEqual(state(docs["redone"]), state(changed), out[-3000:])
        for name in ("changed", "redone"):
            self.assertEqual(hatches_off_their_circles(docs[name]), [], name)
        out2, again = self.run_states(["@opened"], ["--open", os.path.join(self.root, "drives", "c", "blocked.dwg")])
        self.assertEqual(state(again["opened"]), state(changed), out2[-3000:])
        self.assertEqual(hatches_off_their_circles(again["opened"]), [])


if __name__ == "__main__":
    harness.main()
