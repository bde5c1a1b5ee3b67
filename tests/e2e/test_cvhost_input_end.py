"""Input that is cancelled or runs out: an unfinished LISP expression is
dropped whole (none of its words runs as a command) with one error naming the
line where it started, and a dialog program's question left unanswered at the
end of its input counts as Cancel, so nothing is written."""

import re

import harness
from harness import read_dxf
from test_tvx2dwgconfig import values


class UnfinishedLisp(harness.E2ETest):
    def test_cancel_or_end_drops_the_expression(self):
        # (script lines after the circle, the line the error names)
        cases = [
            ("cancelled", ["(list _erase _all", "^C", ""], 2),
            ("cancelled on a later line", ["(list", "_erase _all", "^C"], 2),
            ("end of input", ["(list _erase", "_all", "_line", "0,0", "5,5", ""], 2),
            ("after a closed expression", ["(setq a 1) (list _erase _all"], 2),
        ]
        for name, lines, line in cases:
            with self.subTest(name):
                script = self.script("s.scr", ["_circle 0,0 5"] + lines)
                dxf = self.path("s.dxf")
                r = self.cvhost(["--script", script, "--dxf", dxf])
                self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
                kinds = [e.dxftype() for e in read_dxf(dxf).modelspace()]
                self.assertEqual(kinds, ["CIRCLE"], r.stdout)
                self.assertNotIn("Select objects", r.stdout)
                errors = [l for l in r.stderr.splitlines() if l.startswith("cvhost: script line")]
                self.assertEqual(errors, [f"cvhost: script line {line}: ; error: unfinished LISP "
                                          f"expression (from line {line}) dropped"], r.stderr)

    def test_a_closed_expression_over_lines_still_runs(self):
        script = self.script("ok.scr", ["(setq r", "(+ 2 3))", '(command "_circle" "0,0" r)'])
        dxf = self.path("ok.dxf")
        r = self.cvhost(["--script", script, "--dxf", dxf])
        self.assertRan(r)
        radii = [round(c.dxf.radius, 6) for c in read_dxf(dxf).modelspace().query("CIRCLE")]
        self.assertEqual(radii, [5.0], r.stdout)


def hive_values(hive, key):
    """The value lines of one key of a hive file, in their order."""
    m = re.search(r"^\[[^\]]*" + re.escape(key) + r"\]\n(.*?)(?:\n\n|\Z)", hive, re.S | re.M)
    return m.group(1).splitlines() if m else []


class UnansweredQuestions(harness.E2ETest):
    def test_dialog_programs_cancel_when_input_runs_out(self):
        self.assertRan(harness.run(["Tvx2DwgConfig", "--root", self.root], stdin_text=""))
        before = self.registry()
        # (actions, what is shown last)
        cases = [
            (["tab 4", "set 1008 5", "set 1007 KONTUR", "apply", "ok"], "schreiben?"),
            (["tab 4", "set 1008 5", "set 1007 KONTUR", "apply", "ok", "Yes"], "überschrieben"),
            (["tab 4", "set 1008 5", "set 1007 KONTUR"], "action:"),
        ]
        for actions, shown in cases:
            with self.subTest(actions=actions):
                r = harness.run(["Tvx2DwgConfig", "--root", self.root], stdin_text="\n".join(actions))
                self.assertRan(r)
                self.assertIn(shown, r.stdout)
                self.assertEqual(self.registry(), before)

    def test_untouched_values_keep_their_text_and_order(self):
        self.assertRan(harness.run(["Tvx2DwgConfig", "--root", self.root], stdin_text=""))
        before = self.registry()
        script = ["tab 4", "set 1008 5", "set 1007 KONTUR", "apply", "ok", "Yes", "Yes"]
        self.assertRan(harness.run(["Tvx2DwgConfig", "--root", self.root], stdin_text="\n".join(script)))
        after = self.registry()
        self.assertNotEqual(after, before)
        self.assertEqual(values(after, "\\TVX2DWG\\Layer\\Pen2Layer"), {"5": "KONTUR"})
        for key in ("TVX2DWG\\Text", "TVX2DWG\\Text\\DIN1", "TVX2DWG\\Group", "TVX2DWG\\Linestyle"):
            with self.subTest(key=key):
                self.assertTrue(hive_values(before, key))
                self.assertEqual(hive_values(after, key), hive_values(before, key))


if __name__ == "__main__":
    harness.main()
