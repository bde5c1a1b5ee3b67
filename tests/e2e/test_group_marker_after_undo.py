"""A group's origin marker after U took back the step that first made the
suite's shared marker block: the next group made gets a marker whose block is
in the drawing, holds its point, and reads the same after a save and an open
in a second process."""

import os

import harness
from harness import suite_modules

C = os.path.join("drives", "c")

SCREW = ["(C:fKelmonda)", "select libralist 0", "select varialist 0", "select valuelist 2", "ok",
         "set edb1 40", "ok", "30,30", "0"]
LINE = ["cv 1000 1 x", "300,250", "200,150", "^C"]
DIVIDE = ["cv 1000 69 x", "243.333333,203.333333", "2", "^C"]


def markers(doc):
    """Each marker block reference in model space: its block's name and what
    that block holds, as comparable text."""
    names = {b.name for b in doc.blocks}
    shown = []
    for ref in doc.modelspace().query("INSERT"):
        name = ref.dxf.name
        if not name.startswith("CV_GRP"):
            continue
        held = sorted(f"{e.dxftype()} {e.dxf.layer}" for e in doc.blocks[name]) if name in names else None
        shown.append((name, held))
    return sorted(shown)


class GroupMarkerAfterUndo(harness.E2ETest):
    prefix = "cv-e2e-marker-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_marker_block_is_made_anew_after_undo(self):
        # What made the marker's block first, then taken back with U.
        cases = {
            "standard part": SCREW,
            "divide": LINE + DIVIDE,
        }
        for i, (name, first) in enumerate(cases.items()):
            with self.subTest(name):
                saved = os.path.join(self.root, C, f"m{i}.dwg")
                undos = ["_u"] * (2 if name == "divide" else 1)
                out, doc = self.run_script(first + undos + LINE + DIVIDE + ["_saveas", f"C:\\m{i}.dwg"])
                shown = markers(doc)
                self.assertTrue(shown, out)
                for block, held in shown:
                    self.assertIsNotNone(held, f"{block}: {out}")
                    self.assertIn("POINT DEFPOINTS", held, out)
                self.assertIn("DEFPOINTS", {layer.dxf.name for layer in doc.layers}, out)
                # A second process reads the same markers from the saved drawing.
                out2, reopened = self.run_script([], ["--open", saved])
                self.assertEqual(markers(reopened), shown, out2)


if __name__ == "__main__":
    harness.main()
