"""Input with every module of the suite loaded (the build's
corvane-modules.txt, as scripts/run loads them): a call of a LISP function
that does not exist does nothing before its error; a request resumes only
a chart the user left open, never after the user cancelled the request
and never one that a program ran."""

import harness
from harness import read_dxf, suite_modules
from test_kelmonda_groups import PART


class InputWithTheSuite(harness.E2ETest):
    prefix = "cv-e2e-input-suite-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def suite(self, lines, errors=0):
        """Runs a script with the whole suite: the output and the drawing;
        `errors` input errors of the script (a LISP error is one)."""
        dxf = self.path("out.dxf")
        r = self.cvhost(self.modules + ["--script", self.script("s.scr", lines), "--dxf", dxf])
        self.assertEqual(r.returncode, 1 if errors else 0, r.stdout + r.stderr)
        if errors:
            self.assertIn(f"{errors} input error(s) in the script", r.stderr)
        return r.stdout, read_dxf(dxf)

    def test_an_unknown_function_runs_none_of_its_arguments(self):
        drawing = ["_circle", "0,0", "5", "_line", "0,0", "10,0", ""]
        cases = [
            ('(defun C:CLR () (command "_erase" "_all" ""))', "DEFUN"),
            ('(nosuch (setq a 1) (command "_erase" "_all" ""))', "NOSUCH"),
        ]
        for expression, name in cases:
            with self.subTest(name):
                out, doc = self.suite(drawing + [expression, "(princ a)"], errors=1)
                self.assertIn(f"; error: no function definition: {name}\n", out)
                self.assertEqual(sorted(e.dxftype() for e in doc.modelspace()), ["CIRCLE", "LINE"], out)
                self.assertIn("Command: (princ a)\nnil", out)

    def test_a_request_resumes_only_a_chart_the_user_left_open(self):
        line = ["_line", "0,0", "0,20", ""]
        move = ["cv 1004 0 x", "0,10", "0,0", "40,0", "100,0", "^C"]
        after = ["_circle", "100,100", "5"]
        cases = [
            # (name, the script, the line's x after it, what must not follow the request)
            ("a cancelled request", line + move + ["cv 1006 0 x", "^C"] + after, 40, "Zielpunkt"),
            ("a request after a part's edit", PART + ["(C:fKelmondaEdit)", "120,46", "ok", "ok", "cv 1002 0 arg"] +
             line + after, 0, "Variantenteil zum Bearbeiten"),
        ]
        for name, script, x, refused in cases:
            with self.subTest(name):
                out, doc = self.suite(script)
                request = out.rfind("ExeId: 100")
                self.assertNotIn(refused, out[request:], out[-3000:])
                self.assertIn("Command: _circle", out[request:], out[-3000:])
                self.assertEqual(len(doc.modelspace().query("CIRCLE")), 1, out[-3000:])
                self.assertIn(((x, 0.0), (x, 20.0)), harness.line_segments(doc.modelspace()), out[-3000:])
        # A chart left open at its prompt comes back after a request that
        # ran, at its first prompt: the point typed before the cancel is gone.
        out, doc = self.suite(line + ["cv 1000 1 x", "50,0", "^C", "cv 1006 0 x", "2", "60,0", "70,0", "^C"])
        segments = harness.line_segments(doc.modelspace())
        self.assertIn(((60.0, 0.0), (70.0, 0.0)), segments, out[-3000:])
        self.assertEqual(len(segments), 2, out[-3000:])


if __name__ == "__main__":
    harness.main()
