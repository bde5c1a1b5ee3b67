"""Layer states in selections, with every module of the suite loaded (the
build's corvane-modules.txt, as scripts/run loads them): -LAYER freezes,
thaws, locks and unlocks; what lies on a frozen or off layer is taken by no
window, crossing or pick, and the suite's dimension does not link to it;
what lies on a locked layer is selected but left alone by MOVE and ERASE,
which say how many."""

import os

import harness


def suite_modules():
    """--load for each module of the build's list, as scripts/run does."""
    with open(os.path.join(harness.BIN, "..", "corvane-modules.txt"), encoding="utf-8") as f:
        names = [n.strip() for n in f if n.strip()]
    return [a for n in names for a in ("--load", n)]


# On layer 0: a line, its dimension and a circle; then the current layer is
# "Welle".
DRAW = ["_line", "0,0", "100,0", "",
        "cv 1000 24 x", "0,0", "100,0", "50,-20", "^C", "^C",
        "_circle", "87,5", "5",
        "-LAYER", "M", "Welle", ""]
WINDOW = "(princ (if (ssget \"_W\" '(-10 -30) '(110 20)) \"window:found\" \"window:none\"))"
PICK = "(princ (if (ssget \"_C\" '(49 -1) '(51 1)) \"pick:found\" \"pick:none\"))"


class LayerStates(harness.E2ETest):
    prefix = "cv-e2e-layer-states-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def session(self, name, lines, open_dwg=None, save=None):
        args = list(self.modules)
        if open_dwg:
            args += ["--open", open_dwg]
        args += ["--script", self.script(name + ".scr", lines + [""]), "--dxf", self.path(name + ".dxf")]
        if save:
            args += ["--save", save]
        r = self.cvhost(args)
        self.assertRan(r)
        return r.stdout, harness.read_dxf(self.path(name + ".dxf"))

    def test_frozen_and_off_entities_are_not_selected(self):
        # (case, the -LAYER answers that hide layer 0, those that show it again)
        cases = [("frozen", ["F", "0"], ["T", "0"]), ("off", ["OFF", "0"], ["ON", "0"])]
        for case, hide, show in cases:
            with self.subTest(case):
                dwg = self.path("hidden.dwg")
                self.session("hide", DRAW + ["-LAYER"] + hide + [""], save=dwg)
                # Reopened: no window, crossing or pick takes them, nor does
                # the host's MOVE, and a new dimension does not link to the line.
                out, doc = self.session("hidden", [
                    WINDOW, PICK,
                    "_move", "_W", "-10,-30", "110,20", "",
                    "cv 1000 24 x", "0,0", "100,0", "50,-40", "^C", "^C",
                ], open_dwg=dwg)
                self.assertIn("window:none", out)
                self.assertIn("pick:none", out)
                self.assertIn("0 found", out)
                new = [d for d in doc.modelspace().query("DIMENSION") if d.dxf.layer == "Welle"][0]
                self.assertFalse(new.reactors and new.reactors.get(), out)
                out, _ = self.session("shown", ["-LAYER"] + show + ["", WINDOW, PICK], open_dwg=dwg)
                self.assertIn("window:found", out)
                self.assertIn("pick:found", out)

    def test_locked_entities_are_selected_but_left_alone(self):
        dwg = self.path("locked.dwg")
        self.session("lock", DRAW + ["-LAYER", "LO", "0", ""], save=dwg)
        out, doc = self.session("move", [
            "_move", "_W", "-10,-30", "110,20", "",
            "_erase", "87,10", "",
            "-LAYER", "U", "0", "",
            "_erase", "87,10", "",
        ], open_dwg=dwg)
        self.assertIn("3 found", out)
        self.assertIn("3 were on a locked layer.", out)
        self.assertIn("1 was on a locked layer.", out)
        msp = doc.modelspace()
        line = msp.query("LINE")[0]
        self.assertEqual((line.dxf.start.x, line.dxf.end.x), (0, 100), out)
        # Unlocked, the circle is erased.
        self.assertEqual(len(msp.query("CIRCLE")), 0, out)


if __name__ == "__main__":
    harness.main()
