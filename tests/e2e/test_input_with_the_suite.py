"""Input with every module of the suite loaded (the build's
corvane-modules.txt, as scripts/run loads them): a call of a LISP function
that does not exist does nothing before its error."""

import harness
from harness import read_dxf
from test_undo_and_changes import suite_modules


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

if __name__ == "__main__":
    harness.main()
