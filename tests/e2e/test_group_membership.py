"""Group membership read both ways, with every module of the suite loaded: a
line copied from a bolted joint while no module of the suite ran keeps its
original's group reactor, which no group lists. Opened with the suite, the
group check repairs it and counts it, and an erase of the copy takes the
copy alone, never the original joint."""

import harness
from test_kelmonda_groups import BOLTED
from harness import suite_modules

# A screw of length 50 placed from the menu, then edited to length 45.
EDITED_SCREW = ["(C:fKelmonda)", "select libralist 0", "select varialist 0", "select valuelist 0", "ok",
                "set edb1 50", "ok", "115,270", "0",
                "cv 1000 101 x", "115,271.666667", "select valuelist 0", "ok", "set edb1 45", "ok", "^C"]
# One edge of the edited screw copied 65 up.
COPY_EDGE = ["_copy", "145,273", "", "0,0", "5,65", ""]


def marker_links(doc):
    """The group markers (INSERTs of a group attribute block) by handle, with
    the groups they name."""
    return {e.dxf.handle: tuple(e.reactors.get() if e.reactors else ())
            for e in doc.modelspace().query("INSERT") if e.dxf.name.upper().startswith("CV_GRPATTBLK")}


class GroupMembership(harness.E2ETest):
    prefix = "cv-e2e-group-membership-"

    def run_drawing(self, name, modules, script, open_file, save=None):
        dxf = self.path(name + ".dxf")
        args = modules + (["--open", open_file] if open_file else [])
        args += ["--script", self.script(name + ".scr", script), "--dxf", dxf] + (["--save", save] if save else [])
        r = self.cvhost(args)
        self.assertRan(r)
        self.assertNotIn("Fatal error", r.stdout + r.stderr)
        return r.stdout, harness.read_dxf(dxf)

    def test_a_copy_made_without_the_suite_is_no_member_of_the_joint(self):
        dwg = self.path("j.dwg")
        _, placed = self.run_drawing("placed", suite_modules(), BOLTED, None, save=dwg)
        joint = harness.line_segments(placed.modelspace())
        # Without the suite: one line of the joint (the screw's shank edge at y 5) copied 100 up.
        self.run_drawing("copied", [], ["_copy", "20,5", "", "0,0", "0,100"], dwg, save=dwg)
        # With the suite, picks taking whole groups: the erase takes the copy
        # only; the check at open has repaired it.
        out, erased = self.run_drawing("erased", suite_modules(), ["cv 1006 39 1", "cv 1000 12 x", "20,105", "^C"],
                                       dwg)
        self.assertEqual(harness.line_segments(erased.modelspace()), joint, out[-3000:])
        self.assertIn("1 Gruppeneinträge repariert.", out)

    def test_a_copied_piece_of_an_edited_part_leaves_the_part_its_marker(self):
        for name, after in [("copied", []), ("undone", ["_u"]), ("redone", ["_u", "_redo"])]:
            with self.subTest(name):
                dwg = self.path(name + ".dwg")
                out, saved = self.run_drawing(name, suite_modules(), EDITED_SCREW + COPY_EDGE + after, None,
                                              save=dwg)
                links = marker_links(saved)
                self.assertEqual(len(links), 1, out[-3000:])
                out, opened = self.run_drawing(name + "-opened", suite_modules(), [], dwg)
                self.assertIn("Keine Fehler in den Gruppen gefunden.", out)
                self.assertNotIn("repariert", out)
                self.assertEqual(marker_links(opened), links)


if __name__ == "__main__":
    harness.main()
