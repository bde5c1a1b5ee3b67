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


def found(tag, expr):
    """A LISP line that prints tag:found or tag:none."""
    return f'(princ (if {expr} "{tag}:found" "{tag}:none"))'


# The ways a user reaches what lies on layer 0: (tag, script lines); each
# prints tag:found when it took something there.
PICKS = [
    ("window", [found("window", "(ssget \"_W\" '(-10 -30) '(110 20))")]),
    ("crossing", [found("crossing", "(ssget \"_C\" '(49 -1) '(51 1))")]),
    ("listed", [found("listed", "(ssget \"_X\" '((0 . \"CIRCLE\")))")]),
]


class LayerStates(harness.E2ETest):
    prefix = "cv-e2e-layer-states-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def session(self, name, lines, open_dwg=None, save=None, errors=False):
        args = list(self.modules)
        if open_dwg:
            args += ["--open", open_dwg]
        args += ["--script", self.script(name + ".scr", lines + [""]), "--dxf", self.path(name + ".dxf")]
        if save:
            args += ["--save", save]
        r = self.cvhost(args)
        if not errors:
            self.assertRan(r)
        return r.stdout, harness.read_dxf(self.path(name + ".dxf"))

    def test_frozen_and_off_entities_are_not_selected(self):
        # (case, the -LAYER answers that hide layer 0, those that show it
        #  again, the lines that ERASE ALL leaves)
        cases = [("frozen", ["F", "0"], ["T", "0"], [((0, 0), (100, 0))]), ("off", ["OFF", "0"], ["ON", "0"], [])]
        picks = [line for _, lines in PICKS for line in lines]
        for case, hide, show, after_all in cases:
            with self.subTest(case):
                dwg = self.path("hidden.dwg")
                self.session("hide", DRAW + ["-LAYER"] + hide + [""], save=dwg)
                # Reopened: no window or crossing takes them, nor do the
                # host's MOVE and ERASE (a pick), the suite's stretch, or a new
                # dimension's link; the drawing's own list (ssget "X") still
                # holds them.
                out, doc = self.session("hidden", picks + [
                    "_move", "_W", "-10,-30", "110,20", "",
                    "_erase", "50,0", "",
                    "cv 1000 18 x", "95,-2", "105,2", "0,0", "10,0", "^C",
                    "cv 1000 24 x", "0,0", "100,0", "50,-40", "^C", "^C",
                ], open_dwg=dwg)
                for tag, _ in PICKS:
                    self.assertIn(tag + (":none" if tag != "listed" else ":found"), out)
                msp = doc.modelspace()
                self.assertEqual(harness.line_segments(msp), [((0, 0), (100, 0))], out)
                new = [d for d in msp.query("DIMENSION") if d.dxf.layer == "Welle"][0]
                self.assertFalse(new.reactors and new.reactors.get(), out)
                out, _ = self.session("shown", ["-LAYER"] + show + [""] + picks, open_dwg=dwg)
                for tag, _ in PICKS:
                    self.assertIn(tag + ":found", out)
                # An object snap finds the end only when it is shown.
                for hidden in (True, False):
                    out, _ = self.session("snap", (["-LAYER"] + show + [""] if not hidden else []) +
                                          ["_line", "_end", "99.95,0", "200,200", ""], open_dwg=dwg, errors=True)
                    self.assertEqual("No END found" in out, hidden, out)
                # "ALL" takes what is off, not what is frozen.
                out, doc = self.session("all", ["_erase", "ALL", ""], open_dwg=dwg)
                self.assertEqual(harness.line_segments(doc.modelspace()), after_all, out)

    def test_hidden_construction_lines_are_not_picked_but_still_cut(self):
        # Two horizontal construction lines at y 0 and 50 and two vertical
        # ones at x 10 and 20, on the construction layer, which the suite
        # makes switched off.
        out, doc = self.session("construct", [
            "cv 1000 59 x", "0,0", "10,0", "0,50", "10,50", "10,-5", "10,5", "20,-5", "20,5", "^C",
            "cv 1000 60 x", "15,0", "^C",                        # hidden: nothing picked
            "cv 1006 55 1", "^C",                                # shown (the chart resumed)
            "_chprop", "15,50", "", "LA", "0", "",                # one of them onto layer 0
            "cv 1006 55 0", "^C",                                # hidden again
            "cv 1000 60 x", "15,50", "^C",                       # crosses the hidden ones
            "cv 1006 55 1", "^C",
            "cv 1000 60 x", "15,0", "^C",
        ])
        self.assertEqual(harness.line_segments(doc.modelspace()), [((10, 0), (20, 0)), ((10, 50), (20, 50))], out)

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

    def test_a_dimension_on_a_locked_layer_follows_its_line(self):
        # The line on layer 0, its dimension on the locked layer "Mass".
        dwg = self.path("dims-locked.dwg")
        self.session("draw", [
            "_line", "0,0", "100,0", "",
            "-LAYER", "M", "Mass", "",
            "cv 1000 24 x", "0,0", "100,0", "50,-20", "^C", "^C",
            "-LAYER", "S", "0", "LO", "Mass", "",
        ], save=dwg)
        out, doc = self.session("move", ["_move", "50,0", "", "0,0", "0,-5"], open_dwg=dwg, save=dwg)
        dim = doc.modelspace().query("DIMENSION")[0]
        self.assertEqual(dim.dxf.layer, "Mass")
        self.assertEqual((dim.dxf.defpoint2.y, dim.dxf.defpoint3.y), (-5, -5), out)
        # The layer stays locked, and the dimension keeps its value when it is unlocked.
        self.assertTrue(doc.layers.get("Mass").is_locked(), out)
        out, doc = self.session("unlocked", ["-LAYER", "U", "Mass", ""], open_dwg=dwg)
        dim = doc.modelspace().query("DIMENSION")[0]
        self.assertEqual((dim.dxf.defpoint2.y, dim.dxf.defpoint3.y), (-5, -5), out)


if __name__ == "__main__":
    harness.main()
