"""What a drawing keeps between runs and what a run refuses up front: a
drawing reopened and closed untouched is not changed (also with the suite's
module loaded), the view is saved with the drawing and the DXF header holds
the real extents, and output files that cannot be written stop cvhost before
its script runs."""

import os
import re

import harness
from harness import read_dxf

SUITE = ["--load", "cvacaddb24"]


class DrawingState(harness.E2ETest):
    def dbmod_after(self, modules, dwg, lines):
        """DBMOD printed by a script run on the opened drawing."""
        script = self.script("mod.scr", lines + ['(princ (strcat "DBMOD=" (itoa (getvar "dbmod"))))'])
        r = self.cvhost(modules + ["--open", dwg, "--script", script])
        self.assertRan(r)
        return int(re.search(r"DBMOD=(\d+)", r.stdout).group(1))

    def test_an_untouched_drawing_is_unchanged(self):
        dwg = self.path("plain.dwg")
        self.assertRan(self.cvhost(SUITE + ["--script", self.script("d.scr", ["_line 0,0 10,10", ""]),
                                            "--save", dwg]))
        # (modules, script lines before the question, DBMOD)
        cases = [
            ([], [], 0),
            (SUITE, [], 0),
            (SUITE, ["_zoom _e"], 0),
            (SUITE, ['(setvar "ltscale" 1.0)'], 0),
            (SUITE, ["_circle 0,0 3"], 1),
            (SUITE, ['(setvar "ltscale" 2.0)'], 1),
        ]
        for modules, lines, expected in cases:
            with self.subTest(modules=modules, lines=lines):
                self.assertEqual(self.dbmod_after(modules, dwg, lines), expected)
        # Closing it untouched asks nothing.
        r = self.cvhost(SUITE + ["--open", dwg, "--script", self.script("q.scr", ["_quit"])])
        self.assertRan(r)
        self.assertNotIn("Save changes", r.stdout)

    def test_a_new_drawing_starts_unchanged(self):
        # What the suite's module writes into a new drawing (its tables and
        # styles), also when it is loaded later, is no change: neither CLOSE
        # of a QNEW drawing nor QUIT asks, though lines follow that would
        # answer the question.
        dbmod = '(princ (strcat "DBMOD=" (itoa (getvar "dbmod"))))'
        cases = [(SUITE, []), ([], ['(arxload "cvacaddb24")'])]
        for modules, lines in cases:
            with self.subTest(modules=modules, lines=lines):
                script = self.script("new.scr", lines + [dbmod, "_qnew", "", dbmod, "_close", "_quit",
                                                         "_circle 0,0 3"])
                r = self.cvhost(modules + ["--script", script])
                self.assertRan(r)
                self.assertEqual(re.findall(r"DBMOD=(\d+)", r.stdout), ["0", "0", "0", "0"])
                self.assertNotIn("Save changes", r.stdout)

    def test_the_view_and_extents_are_kept(self):
        dwg, png1 = self.path("v.dwg"), self.path("v1.png")
        script = self.script("v.scr", ["_line 0,0 1000,500", "", "_circle 1000,500 20", "_zoom _e",
                                       '(princ (strcat "VIEW=" (rtos (getvar "viewsize") 2 6)))'])
        r = self.cvhost(["--script", script, "--save", dwg, "--png", png1])
        self.assertRan(r)
        size = re.search(r"VIEW=([-0-9.]+)", r.stdout).group(1)
        self.assertNotEqual(float(size), 297.0)

        dxf, png2 = self.path("v.dxf"), self.path("v2.png")
        script = self.script("w.scr", ['(princ (strcat "VIEW=" (rtos (getvar "viewsize") 2 6)))'])
        r = self.cvhost(["--open", dwg, "--script", script, "--dxf", dxf, "--png", png2])
        self.assertRan(r)
        self.assertEqual(re.search(r"VIEW=([-0-9.]+)", r.stdout).group(1), size)
        with open(png1, "rb") as a, open(png2, "rb") as b:
            self.assertEqual(a.read(), b.read())
        header = read_dxf(dxf).header
        self.assertEqual([round(v, 6) for v in header["$EXTMIN"]][:2], [0.0, 0.0])
        self.assertEqual([round(v, 6) for v in header["$EXTMAX"]][:2], [1020.0, 520.0])

    def test_geometry_beyond_the_range_of_numbers_is_refused(self):
        dxf = self.path("o.dxf")
        script = self.script("o.scr", ["_line 0,0 400,300", "", "_circle 1e308,1e308 1e308", "^C",
                                       "_ellipse _c 1e308,0 -1e308,0 1", "^C", "_arc _c 1e308,0 -1e308,0 0,1", "^C",
                                       "_move", "_l", "", "-1e308,-1e308", "1e308,1e308", "^C", "_zoom _e"])
        r = self.cvhost(["--script", script, "--dxf", dxf])
        # Each refused value is an input error of the script; the drawing is still written.
        self.assertEqual(r.returncode, 1, r.stderr)
        # Every point beyond the range is refused at its prompt (the centres of
        # the ellipse and the arc, both points of the move); the answers that
        # follow are no points then.
        self.assertEqual(r.stdout.count("Value out of range."), 7, r.stdout)
        self.assertIn("cvhost: 9 input error(s) in the script", r.stderr)
        doc = read_dxf(dxf)
        self.assertEqual([e.dxftype() for e in doc.modelspace()], ["LINE"])
        self.assertEqual([round(v, 6) for v in doc.header["$EXTMAX"]][:2], [400.0, 300.0])

    def test_unwritable_outputs_are_refused_before_the_script(self):
        if os.geteuid() == 0:
            locked = "/proc"  # no file can be made there, even by root
        else:
            locked = self.path("locked")
            os.mkdir(locked)
            os.chmod(locked, 0o500)
        script = self.script("work.scr", ['(princ "SCRIPT-RAN")'])
        for option, name in (("--save", "a.dwg"), ("--dxf", "a.dxf"), ("--png", "a.png"),
                             ("--svg", "a.svg"), ("--dxf", "missing/a.dxf")):
            target = os.path.join(locked, name)
            with self.subTest(option=option, target=target):
                r = self.cvhost(["--script", script, option, target])
                self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
                self.assertNotIn("SCRIPT-RAN", r.stdout)
                self.assertTrue(r.stderr.startswith(f"cvhost: cannot write {target}: "), r.stderr)
                self.assertFalse(os.path.exists(target))
        # A folder as the output file.
        r = self.cvhost(["--script", script, "--dxf", self.dir])
        self.assertEqual(r.returncode, 1)
        self.assertIn("it is a folder", r.stderr)


if __name__ == "__main__":
    harness.main()
