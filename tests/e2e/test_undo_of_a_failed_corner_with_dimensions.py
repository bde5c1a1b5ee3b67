"""A FILLET or CHAMFER that fails in a tilted UCS after it set its radius or
distances turns its curves into the UCS and back: the suite's dimensions on
them follow at the command's end, in its own undo step. One U takes back
the command, naming it, with the radius or distances it set, and REDO
brings it back; a DXFOUT after it is no undo step. The same after a save,
and in a second process that opens the saved drawing."""

import harness
from harness import read_dxf, suite_modules
from test_undo_and_changes import drawn
from test_undo_steps_of_every_command import taken

# A UCS whose plane is none of the world's (origin, a point on X, one in XY).
TILTED = ["_ucs", "_3", "0,0,0", "816.496581,408.24829,408.24829", "-572.077554,667.423812,476.731295"]

# A chain of lines rounded by a fillet of radius 5; a line apart; a suite
# dimension on the rounding arc.
ARC_WITH_DIMENSION = [
    "_line", "25,120", "360,290", "",
    "_orthomode", "1",
    "cv 1000 4 x", "230,5", "270,290", "80,160", "^C",
    "_fillet", "_r", "5", "230,100", "136.666667,176.666667",
    "cv 1000 1 x", "165,15", "55,130", "^C",
    "cv 1000 25 x", "228.887448,219.03006", "198.887448,214.03006", "^C", "^C",
]
# The line apart and the arc do not meet.
FAILED_FILLET = ["_fillet", "_r", "0", "165,53.333333", "228.887448,219.03006"]

# Two parallel lines, the first with a suite dimension on its ends.
PARALLEL_WITH_DIMENSION = [
    "_line", "0,0", "100,0", "",
    "_line", "0,40", "100,40", "",
    "cv 1000 24 x", "0,0", "100,0", "50,-20", "^C", "^C",
]
FAILED_CHAMFER = ["_chamfer", "_d", "5", "10", "30,0", "70,40"]


class UndoOfAFailedCornerWithDimensions(harness.E2ETest):
    prefix = "cv-e2e-failed-corner-undo-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_one_u_takes_back_the_failed_corner_with_its_setting(self):
        cases = [
            # (name, the drawing, the failing step, its name, its message, the settings it changed: before, after)
            ("fillet radius", ARC_WITH_DIMENSION, FAILED_FILLET, "FILLET", "The objects do not meet.",
             {"$FILLETRAD": (5.0, 0.0)}),
            ("chamfer distances", PARALLEL_WITH_DIMENSION, FAILED_CHAMFER, "CHAMFER", "Lines are parallel.",
             {"$CHAMFERA": (0.0, 5.0), "$CHAMFERB": (0.0, 10.0)}),
        ]
        for k, (name, drawing, step, command, message, settings) in enumerate(cases):
            for saved in (False, True):
                with self.subTest(name, saved=saved):
                    dwg = self.path(f"{k}-{saved}.dwg")
                    before, after, undone, redone = (self.path(f"{k}-{saved}-{s}.dxf") for s in "baur")
                    lines = TILTED + drawing + ["_dxfout", before] + step
                    if saved:
                        lines += ["_saveas", dwg]
                    lines += ["_dxfout", after, "_u", "_dxfout", undone, "_redo", "_dxfout", redone]
                    r = self.cvhost(self.modules + ["--script", self.script("s.scr", lines)])
                    out = r.stdout
                    self.assertIn(r.returncode, (0, 1), out + r.stderr)
                    self.assertIn(message, out)
                    self.assertEqual(taken(out), [command], out)
                    self.assertIn(f"Command: _redo\n{command}\n", out)
                    docs = {s: read_dxf(p) for s, p in (("b", before), ("a", after), ("u", undone), ("r", redone))}
                    for var, (was, now) in settings.items():
                        self.assertEqual(docs["b"].header[var], was, var)
                        self.assertEqual(docs["a"].header[var], now, var)
                        self.assertEqual(docs["u"].header[var], was, f"{var} after U\n{out}")
                        self.assertEqual(docs["r"].header[var], now, f"{var} after REDO\n{out}")
                    self.assertEqual(drawn(docs["u"]), drawn(docs["b"]))
                    self.assertEqual(drawn(docs["r"]), drawn(docs["a"]))
                    if not saved:
                        continue
                    # The saved drawing in a second process: as the step left
                    # it, and a DXFOUT there is no step U could take back.
                    again, back = self.path(f"{k}-again.dxf"), self.path(f"{k}-back.dxf")
                    r = self.cvhost(self.modules + ["--open", dwg, "--script",
                                                    self.script("t.scr", ["_dxfout", again, "_u", "_dxfout", back])])
                    self.assertIn(r.returncode, (0, 1), r.stdout + r.stderr)
                    self.assertNotIn("DXFOUT", taken(r.stdout), r.stdout)
                    for doc in (read_dxf(again), read_dxf(back)):
                        self.assertEqual(drawn(doc), drawn(docs["a"]))
                        for var, (_, now) in settings.items():
                            self.assertEqual(doc.header[var], now, var)


if __name__ == "__main__":
    harness.main()
