"""EXPLODE of a member of a group that keeps its members' places (a drawing
inserted and made a group), with every module of the suite loaded, as a
user meets it: U, UNDO 1 and UNDO Back to a mark give back the member in its
group with its place, REDO the exploded pieces in the group, in one process
and in a second one that opened the drawing saved before."""

import os
import sys

import harness
from harness import suite_modules

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sessions"))
import cvdwg  # noqa: E402  (the reader of the stand-in's drawing file)

# A line and a dimension of it, the drawing written out, inserted at 50,200
# and made a group (which keeps each member's place in the block).
DRAWING = ["_line", "100,100", "140,100", "",
           "cv 1000 24 x", "100,100", "140,100", "120,90", "^C", "^C",
           "_wblock", "C:\\b1.dwg", "*", "_-insert", "C:\\b1.dwg", "50,200", "1", "1", "0",
           "cv 1002 0 x", "^C", "cv 1002 17 arg", "190,300", "", "^C"]
# The dimension of the inserted drawing (its dimension line).
EXPLODE = ["_explode", "170,290", ""]


class UndoOfExplodeInGroups(harness.E2ETest):
    prefix = "cv-e2e-explodeundo-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def written(self, name):
        return ["_wblock", f"C:\\{name}.dwg", "*"]

    def records(self, name):
        """The groups of the drawing written as NAME (members and markers),
        and the places of their members."""
        path = self.drive(f"{name}.dwg")
        self.assertTrue(os.path.exists(path), name)
        return cvdwg.groups(path), cvdwg.places(path)

    def group_of_insert(self, name):
        """The group made of the inserted drawing: its members and their places."""
        groups, places = self.records(name)
        found = [(set(m), {h: places.get(h) for h in m}) for m, block, _o, _p in groups.values() if block == "b1"]
        self.assertEqual(len(found), 1, groups)
        return found[0]

    def check(self, steps, open_dwg=None, lines=DRAWING):
        # WBLOCK asks before it replaces a file: each run writes afresh.
        for name in ("b1", "before", "after", "undone", "redone"):
            if open_dwg is None or name != "b1":
                path = self.drive(f"{name}.dwg")
                if os.path.exists(path):
                    os.remove(path)
        out, _ = self.session("s", (lines if open_dwg is None else []) + steps, open_dwg=open_dwg)
        before = self.group_of_insert("before")
        after = self.group_of_insert("after")
        # The dimension's place among the entities of the inserted block.
        self.assertIn(1, before[1].values(), before)
        self.assertNotIn(1, after[1].values(), "the exploded dimension left its group")
        return out, before, after

    def test_undo_gives_back_the_member_with_its_place(self):
        cases = {
            "U": ["_u"],
            "UNDO 1": ["_undo", "1"],
            "UNDO Back to a mark": ["_undo", "_m"],
        }
        for name, undo in cases.items():
            with self.subTest(name):
                back = ["_undo", "_b"] if name.endswith("mark") else undo
                mark = undo if name.endswith("mark") else []
                steps = self.written("before") + mark + EXPLODE + self.written("after") + back + \
                    self.written("undone") + ["_redo"] + self.written("redone")
                _, before, after = self.check(steps)
                self.assertEqual(self.group_of_insert("undone"), before)
                self.assertEqual(self.group_of_insert("redone"), after)

    def test_undo_in_a_second_process_after_a_save(self):
        saved = self.drive("saved.dwg")
        self.session("first", DRAWING, save=saved)
        steps = self.written("before") + EXPLODE + self.written("after") + ["_u"] + self.written("undone")
        _, before, _ = self.check(steps, open_dwg=saved)
        self.assertEqual(self.group_of_insert("undone"), before)


if __name__ == "__main__":
    harness.main()
