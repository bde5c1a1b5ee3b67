"""Undo around the clipboard with every module of the suite loaded: a copy
to the clipboard changes nothing in the drawing, so it is no undo step even
when the suite marks the groups it writes out; U and UNDO n after it take
back the commands before it, the edit of a standard part included with the
block it made, also across a save."""

import os

import harness
from test_undo_and_changes import SuiteUndoTest, drawn

# An M8 screw of 30 placed at 50,270, edited to 45 by a pick on it; a circle.
SCREW = ["(C:fKelmonda)", "select libralist 0", "select varialist 0", "select valuelist 2", "ok", "set edb1 30",
         "ok", "50,270", "0"]
PICK = "43.6,267.333333"
EDIT = ["cv 1000 101 x", PICK, "select valuelist 1", "ok", "set edb1 45", "ok", "^C"]
CIRCLE = ["cv 1000 14 x", "145,240", "205,295", "^C"]


def blocks(doc):
    """The block definitions besides the layouts, each with what it holds."""
    return sorted((b.name, sorted(e.dxftype() for e in b)) for b in doc.blocks
                  if not b.name.upper().startswith(("*MODEL", "*PAPER")))


def shown(doc):
    return drawn(doc), blocks(doc)


class UndoAroundTheClipboard(SuiteUndoTest):
    prefix = "cv-e2e-undo-clipboard-"

    def test_a_copy_to_the_clipboard_is_no_step_of_undo(self):
        saved = self.drive("proj", "pasted.dwg")
        lines = (SCREW + ["@placed"] + EDIT + ["@edited"] + CIRCLE + ["@circle", "_copyclip", PICK, "", "@copied"] +
                 ["_u", "@undone", "_redo", "@redone", "_pasteclip", "-55,15", "@pasted", "_undo", "3", "@back"])
        names = ["placed", "edited", "circle", "copied", "undone", "redone", "pasted", "back"]
        script = []
        for line in lines:
            script += ["_dxfout", self.path(f"{line[1:]}.dxf")] if line.startswith("@") else [line]
        os.makedirs(os.path.dirname(saved), exist_ok=True)
        out, _ = self.run_script(script, extra=["--save", saved])
        docs = {name: harness.read_dxf(self.path(f"{name}.dxf")) for name in names}
        state = {name: shown(doc) for name, doc in docs.items()}
        # The edit replaced the part's block; the copy changed nothing.
        self.assertNotEqual(state["edited"][1], state["placed"][1], out)
        self.assertEqual(state["copied"], state["circle"], out)
        # U after the copy takes back the circle, REDO brings it again.
        self.assertIn("Command: _u\nCV\n", out)
        self.assertNotIn("COPYCLIP", out)
        self.assertEqual(state["undone"], state["edited"], out)
        self.assertEqual(state["redone"], state["circle"], out)
        self.assertNotEqual(state["pasted"], state["circle"], out)
        # UNDO 3 takes the paste, the circle and the edit: the part's first
        # block is back, the edited one gone.
        self.assertIn("PASTECLIP\nCV\nCV\n", out)
        self.assertEqual(state["back"], state["placed"], out)

        # The drawing saved after UNDO 3 holds the part as placed, in the
        # next session too.
        dxf = self.path("reopened.dxf")
        self.assertRan(self.cvhost(self.modules + ["--open", saved, "--dxf", dxf]))
        self.assertEqual(shown(harness.read_dxf(dxf)), state["placed"], out)

if __name__ == "__main__":
    harness.main()
