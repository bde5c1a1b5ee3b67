"""UNDO's groups and REDO as a drafter meets them, with every module of the
suite loaded: a BEgin/End group with nothing in it is a step of its own that
U takes (naming it GROUP), not the work before it; one REDO replays all that
one UNDO took back (UNDO n, UNDO Back with its mark), and what REDO brought
back is saved and opens again as it was."""

import os
import re

import harness
from harness import suite_modules

LINE = ["_line", "0,0", "10,0", ""]
MOVE = ["_move", "l", "", "0,0", "5,0"]


def lines(doc):
    return sorted((round(e.dxf.start.x, 6) + 0.0, round(e.dxf.end.x, 6) + 0.0)
                  for e in doc.modelspace().query("LINE"))


def said(out, command):
    """What each run of the command said, in order."""
    return re.findall(rf"Command: {command}\n([^\n]*)", out)


class UndoGroupsAndRedo(harness.E2ETest):
    prefix = "cv-e2e-undo-redo-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_an_empty_group_is_the_step_u_takes(self):
        dwg = os.path.join(self.root, "drives", "c", "g.dwg")
        # (the group's set-up, what the U after it say)
        cases = {
            "BEgin, End": (["_undo", "_be", "_undo", "_e"], ["GROUP", "CIRCLE"]),
            "BEgin twice, End": (["_undo", "_be", "_undo", "_be", "_undo", "_e"], ["GROUP", "GROUP", "CIRCLE"]),
        }
        for name, (group, undone) in cases.items():
            with self.subTest(name):
                out, docs = self.run_states(LINE + ["_circle", "50,50", "5"] + group + ["_u", "@first"] +
                                            ["_u"] * (len(undone) - 1) + ["@last"])
                self.assertEqual(said(out, "_u"), undone, out[-3000:])
                self.assertEqual(len(docs["first"].modelspace().query("CIRCLE")), 1, out[-3000:])
                self.assertEqual(len(docs["last"].modelspace().query("CIRCLE")), 0, out[-3000:])
        # The circle the U left is saved and opens again.
        self.run_states(LINE + ["_circle", "50,50", "5", "_undo", "_be", "_undo", "_e", "_u", "_saveas", dwg])
        _, again = self.run_states(["@opened"], ["--open", dwg])
        self.assertEqual(len(again["opened"].modelspace().query("CIRCLE")), 1)

    def test_one_redo_replays_a_whole_undo(self):
        moved = [(10.0, 20.0)]
        # (what takes the moves back, the line after the first REDO)
        cases = {
            "UNDO Back": (["_undo", "m"] + MOVE + MOVE + ["_undo", "b"]),
            "UNDO 2": (MOVE + MOVE + ["_undo", "2"]),
        }
        for name, undo in cases.items():
            with self.subTest(name):
                dwg = os.path.join(self.root, "drives", "c", name.replace(" ", "") + ".dwg")
                out, docs = self.run_states(LINE + undo + ["@undone", "_redo", "@redone", "_redo", "_u", "@u",
                                                           "_saveas", dwg])
                self.assertEqual(lines(docs["undone"]), [(0.0, 10.0)], out[-3000:])
                self.assertEqual(lines(docs["redone"]), moved, out[-3000:])
                self.assertEqual(said(out, "_redo"), ["MOVE", "Nothing to redo"], out[-3000:])
                # U after the REDO takes back one move again.
                self.assertEqual(lines(docs["u"]), [(5.0, 15.0)], out[-3000:])
                _, again = self.run_states(["@opened"], ["--open", dwg])
                self.assertEqual(lines(again["opened"]), [(5.0, 15.0)])
        # A single U is one REDO's as before.
        out, docs = self.run_states(LINE + MOVE + MOVE + ["_u", "_u", "_redo", "@one"])
        self.assertEqual(lines(docs["one"]), [(5.0, 15.0)], out[-3000:])


if __name__ == "__main__":
    harness.main()
