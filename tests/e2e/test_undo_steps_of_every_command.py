"""Every command and every request of the suite is an undo step of its own,
also one that changes nothing or is cancelled: U takes it back naming it and
leaves the step before, which the next U takes. With UNDO Auto on, the
commands of one menu item (a panel's button) are one step. Run with every
module of the suite loaded (the build's corvane-modules.txt, as scripts/run
loads them)."""

import os

import harness
from harness import read_dxf, suite_modules
from test_undo_and_changes import drawn

LINE = ["_line", "15,285", "220,180", ""]
ADD = ["cv 1000 5 x", "117.5,232.5", "^C"]  # the line added to the work list


def taken(out):
    """What each U printed, in order."""
    mark = "Command: _u\n"
    return [out[i + len(mark):].split("\n", 1)[0] for i in range(len(out)) if out.startswith(mark, i)]


class UndoStepsOfEveryCommand(harness.E2ETest):
    prefix = "cv-e2e-undo-steps-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_each_undo_takes_back_its_own_step_naming_it(self):
        # (name, the steps: each its lines and what U says when it takes it back)
        cases = [
            ("three-point angle cancelled after a move",
             [(LINE, "LINE"), (["_move", "83.333333,250", "", "0,0", "-45,30"], "MOVE"),
              (["cv 1000 28 x", "38.333333,280", "23.333333,305", "^C"], "CV")]),
            ("three-point angle on nothing",
             [(["_circle", "100,100", "30"], "CIRCLE"), (["cv 1000 1 x", "400,200", "200,300", "^C"], "CV"),
              (["cv 1000 28 x", "280,111.666667", "285,81.666667", "^C"], "CV")]),
            ("break that breaks nothing",
             [(["cv 1000 16 x", "0,300", "100,100", "100,0", "^C"], "CV"),
              (["_line", "100,100", "300,100", ""], "LINE"), (["cv 1000 1 x", "200,100", "300,300", "^C"], "CV"),
              (["cv 1000 86 x", "103.535606,222.839122", "113.230046,60.570736", "^C"], "CV")]),
            ("work list add after requests",
             [(["cv 1000 1 x", "10,10", "50,10", "^C"], "CV"), (["cv 1000 14 x", "100,100", "110,100", "^C"], "CV"),
              (["cv 1000 5 x", "20,10", "^C"], "CV")]),
            ("work list add after a host line", [(LINE, "LINE"), (ADD, "CV")]),
            ("grouping the work list", [(LINE, "LINE"), (ADD, "CV"), (["cv 1002 2 arg", "Teil1", "^C"], "CV")]),
            ("mirror that mirrors nothing",
             [(["_line", "100,100", "200,100", ""], "LINE"), (["_line", "100,150", "200,200", ""], "LINE"),
              (["cv 1000 24 x", "100,100", "200,100", "150,130", "^C"], "CV"),
              (["cv 1004 4 x", "150,130", "150,175", "^C"], "CV")]),
            ("copy of a dimension after its text was put home",
             [(["_line", "100,100", "200,100", ""], "LINE"),
              (["cv 1000 63 x", "100,100", "200,100", "150,130", "150,100", "^C"], "CV"),
              (["cv 1000 31 x", "150,130", "^C"], "CV"),
              (["cv 1004 1 x", "150,130", "0,0", "-25,-100", "@10,0", "^C"], "CV")]),
            ("OFFSET after a mirror",
             [(["cv 1000 4 x", "5,215", "55,10", "365,175", "^C"], "CV"),
              (["cv 1004 4 x", "212.866667,32", "210.733333,48", "^C"], "CV"),
              (["_offset", "5", "215,42.666667", "220,22.666667", ""], "OFFSET")]),
            ("UCS restore of an unsaved name", [(LINE, "LINE"), (["_ucs", "_r", "nirgends"], "UCS")]),
            ("cancelled host command", [(LINE, "LINE"), (["_circle", "^C"], "CIRCLE")]),
            ("COPY after a request that changed nothing",
             [(LINE, "LINE"), (ADD, "CV"), (["_copy", "117.5,232.5", "", "0,0", "10,-20", ""], "COPY")]),
            ("OFFSET after a request that changed nothing",
             [(LINE, "LINE"), (ADD, "CV"), (["_offset", "5", "117.5,232.5", "120,200", ""], "OFFSET")]),
            ("PASTECLIP after a request that changed nothing",
             [(LINE, "LINE"), (ADD, "CV"), (["_copyclip", "117.5,232.5", "", "_pasteclip", "30,-40"], "PASTECLIP")]),
        ]
        for k, (name, steps) in enumerate(cases):
            with self.subTest(name):
                states = [self.path(f"{k}-s{i}.dxf") for i in range(len(steps) + 1)]
                undone = [self.path(f"{k}-u{i}.dxf") for i in range(len(steps))]
                lines = ["_dxfout", states[0]]
                for i, (step, _) in enumerate(steps):
                    lines += step + ["_dxfout", states[i + 1]]
                for i in reversed(range(len(steps))):
                    lines += ["_u", "_dxfout", undone[i]]
                r = self.cvhost(self.modules + ["--script", self.script("s.scr", lines)])
                out = r.stdout
                # A refused answer (a UCS not found, an object that cannot be
                # offset) counts as the script's error; nothing may run as a command.
                self.assertIn(r.returncode, (0, 1), out + r.stderr)
                self.assertNotIn("Unknown command", out)
                self.assertEqual(taken(out), [said for _, said in reversed(steps)], out)
                for i in reversed(range(len(steps))):
                    self.assertEqual(drawn(read_dxf(undone[i])), drawn(read_dxf(states[i])), f"U of step {i}\n{out}")

    def test_undo_auto_makes_a_menu_items_commands_one_step(self):
        # A panel with two buttons: two commands, and "Zurück" (UNDO 1).
        c = os.path.join(self.root, "drives", "c")
        os.makedirs(os.path.join(c, "m"), exist_ok=True)
        menu = ("Corvane Q9Z4 Menu\n5.30.0\n2\n0 0 200 60\n\n\n"
                "T\t0\t0\t\"_line 0,0 10,0  _circle 5,5 2\"\t\"Zwei\"\t0\t0\t0\n"
                "T\t0\t0\t\"_undo 1\"\t\"Zur\u00fcck\"\t1\t26\t0\n")
        with open(os.path.join(c, "m", "a.cvm"), "wb") as f:
            f.write(menu.encode("cp1252"))
        start = os.path.join(c, "Users", "corvane", ".Q9Z4ui-x64.f83")
        os.makedirs(os.path.dirname(start), exist_ok=True)
        with open(start, "wb") as f:
            f.write(b': START_MAIN_MENU "C:\\\\m\\\\a.cvm" ;\n')

        def press(button):
            return [a for how in ("down", "up") for a in ("UIACTION", "CV2007 Menu*", f"mouse {button} {how} 5 5")]

        before = ["_line", "0,100", "10,100", ""]
        cases = [
            # (name, the script, what each U says, the entities left)
            ("auto on", before + press(1001) + ["_u", "_u"], ["GROUP", "LINE"], 0),
            ("auto on, one U", before + press(1001) + ["_u"], ["GROUP"], 1),
            ("auto off", ["_undo", "_a", "_off"] + before + press(1001) + ["_u", "_u"], ["CIRCLE", "LINE"], 1),
            ("control one", ["_undo", "_c", "_o"] + before + press(1001) + ["_u"], ["CIRCLE"], 2),
            # The button's UNDO 1 takes back the step before it and leaves no step of its own.
            ("menu undo", before + ["_circle", "5,5", "2"] + press(1002) + ["_u"], ["LINE"], 0),
        ]
        for name, lines, said, left in cases:
            with self.subTest(name):
                dxf = self.path("out.dxf")
                r = self.cvhost(self.modules + ["--script", self.script("s.scr", lines), "--dxf", dxf])
                self.assertRan(r)
                self.assertEqual(taken(r.stdout), said, r.stdout)
                self.assertEqual(len(read_dxf(dxf).modelspace()), left, r.stdout)
                self.assertNotIn("Unknown command", r.stdout)


if __name__ == "__main__":
    harness.main()
