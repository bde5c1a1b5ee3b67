"""A pick where a line crosses an inserted drawing that holds a linked
dimension, with every module of the suite loaded, as a user meets it: the
suite measures the pick on copies of the drawing's entities, and neither the
pick nor U, UNDO n, UNDO Back or REDO after it changes the links of the
drawing's dimension; in a second process after a save the same; and the
links still hold after a save and an open (the drawing exploded, its
dimension follows its line), and the copies left nothing in the file."""

import os
import sys

import harness
from harness import suite_modules

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sessions"))
import cvdwg  # noqa: E402  (the reader of the stand-in's drawing file)

# A line with a dimension linked to its ends, the drawing written out and
# inserted at 50,200 (its line from 150,300 to 190,300), and a line of model
# space crossing it at 170,300: a pick there finds both equally near.
DRAWING = ["_line", "100,100", "140,100", "",
           "cv 1000 24 x", "100,100", "140,100", "120,90", "^C", "^C",
           "_wblock", "C:\\b1.dwg", "*", "_-insert", "C:\\b1.dwg", "50,200", "1", "1", "0",
           "_line", "170,280", "170,320", ""]
CROSSING = "170,300"
# Requests whose first point is picked at the crossing.
STEPS = {
    "line": ["cv 1000 1 x", CROSSING, "200,350", "^C"],
    "circle": ["cv 1000 14 x", CROSSING, "180,300", "^C"],
    "dimension": ["cv 1000 24 x", CROSSING, "170,320", "185,310", "^C", "^C"],
    "move": ["cv 1004 0 x", CROSSING, "0,0", "10,0", "@10,0", "^C"],
}


def xy(v):
    return (round(v.x, 6) + 0.0, round(v.y, 6) + 0.0)


class PicksOnInsertedDrawingsKeepTheirLinks(harness.E2ETest):
    prefix = "cv-e2e-insertlinks-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def written(self, name):
        return ["_wblock", f"C:\\{name}.dwg", "*"]

    def records(self, name):
        """The suite's records (dimension links, groups) of the drawing written as NAME."""
        path = self.drive(f"{name}.dwg")
        self.assertTrue(os.path.exists(path), name)
        return cvdwg.suite_records(path, settings=False)

    def assertSameRecords(self, expected, name, what):
        diffs = cvdwg.record_differences(self.records(expected), self.records(name))
        self.assertEqual(diffs, [], what)

    def assertLinksKept(self, before, name):
        """Each record of BEFORE is in NAME as it was (a step may add its own)."""
        old, now = self.records(before), self.records(name)
        changed = [line for line in cvdwg.record_differences(old, now) if not line.startswith("more:")]
        self.assertEqual(changed, [], f"{name}: the inserted drawing's links changed")

    def fresh(self, names):
        # WBLOCK asks before it replaces a file: each run writes afresh.
        for name in names:
            path = self.drive(f"{name}.dwg")
            if os.path.exists(path):
                os.remove(path)

    def test_picks_and_their_undo_leave_the_links(self):
        names = ("b1", "before", "once", "twice", "undone", "redone", "undone2", "redone2", "marked", "back")
        for case, step in STEPS.items():
            with self.subTest(case):
                self.fresh(names)
                lines = (DRAWING + self.written("before") + step + self.written("once") + step
                         + self.written("twice") + ["_u"] + self.written("undone") + ["_redo"] + self.written("redone")
                         + ["_undo", "2"] + self.written("undone2") + ["_redo"] + self.written("redone2")
                         + ["_undo", "_m"] + step + self.written("marked") + ["_undo", "_b"] + self.written("back"))
                out, _ = self.session("s", lines)
                self.assertLinksKept("before", "once")
                self.assertLinksKept("once", "twice")
                self.assertSameRecords("once", "undone", f"one U after {case}: {out[-800:]}")
                self.assertSameRecords("twice", "redone", "REDO")
                self.assertSameRecords("before", "undone2", "UNDO 2")
                self.assertSameRecords("twice", "redone2", "REDO after UNDO 2")
                self.assertLinksKept("twice", "marked")
                self.assertSameRecords("twice", "back", "UNDO Back to the mark")

    def test_undo_in_a_second_process_after_a_save(self):
        saved = self.drive("saved.dwg")
        self.session("first", DRAWING, save=saved)
        step = STEPS["line"]
        self.fresh(("before", "once", "twice", "undone"))
        lines = (self.written("before") + step + self.written("once") + step + self.written("twice") + ["_u"]
                 + self.written("undone"))
        out, _ = self.session("second", lines, open_dwg=saved)
        self.assertLinksKept("before", "once")
        self.assertSameRecords("once", "undone", f"one U: {out[-800:]}")

    def test_links_hold_after_a_save_and_an_open(self):
        # The pick, then a save; the second process explodes the inserted
        # drawing and moves its line down by 20: its dimension goes along.
        saved = self.drive("picked.dwg")
        self.session("first", DRAWING + STEPS["line"], save=saved)
        # The copies the pick was measured on left nothing in the file (the
        # pieces of a dimension copy's picture stayed, owned by nothing).
        objects = cvdwg.records(saved)
        unowned = [f"{name} {h:X}" for h, (name, data) in objects.items()
                   if name in ("AcDbLine", "AcDbSolid", "AcDbText")
                   and int.from_bytes(data[:8], "little") not in objects]
        out, doc = self.session("second", ["_explode", "190,300", "", "_move", "150,300", "", "0,0", "0,-20"],
                                open_dwg=saved)
        lines = sorted((xy(e.dxf.start), xy(e.dxf.end)) for e in doc.modelspace().query("LINE"))
        self.assertIn(((150.0, 280.0), (190.0, 280.0)), lines, out)
        measured = sorted((xy(d.dxf.defpoint2), xy(d.dxf.defpoint3)) for d in doc.modelspace().query("DIMENSION"))
        self.assertEqual(measured, [((100.0, 100.0), (140.0, 100.0)), ((150.0, 280.0), (190.0, 280.0))], out)
        self.assertEqual(unowned, [])


if __name__ == "__main__":
    harness.main()
