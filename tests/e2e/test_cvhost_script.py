"""cvhost end to end: a script draws, undoes and redoes, the drawing is
saved and exported, the DXF is read back with ezdxf; bad input ends cvhost
with a failure and no output files."""

import os

import harness
from harness import read_dxf, run


class CvhostScript(harness.E2ETest):
    def test_script_draws_undoes_saves_and_exports(self):
        script = self.script("draw.scr", [
            "_line", "0,0", "100,0", "100,50", "",
            "_circle", "50,25", "10",
            "_arc", "0,60", "50,80", "100,60",
            "_text", "10,-20", "3.5", "0", "Corvane stand-in host",
            "_circle", "200,200", "5",
            "_u",                      # takes back the last circle
            "_circle", "300,300", "7",
            "_u", "_redo",             # the circle comes back
            "(setq answer 42)",
            "_zoom", "_e",
            "",
        ])
        dwg, dxf = self.path("out.dwg"), self.path("out.dxf")
        r = self.cvhost(["--script", script, "--save", dwg, "--dxf", dxf])
        self.assertRan(r)
        self.assertIn("Command:", r.stdout)
        self.assertTrue(os.path.getsize(dwg) > 0)

        doc = read_dxf(dxf)
        self.assertAuditClean(doc)
        msp = doc.modelspace()
        kinds = sorted(e.dxftype() for e in msp)
        self.assertEqual(kinds, ["ARC", "CIRCLE", "CIRCLE", "LINE", "LINE", "TEXT"])
        self.assertEqual(msp.query("TEXT")[0].dxf.text, "Corvane stand-in host")
        radii = sorted(round(c.dxf.radius, 6) for c in msp.query("CIRCLE"))
        self.assertEqual(radii, [7.0, 10.0])
        arc = msp.query("ARC")[0]
        self.assertAlmostEqual(arc.dxf.center.x, 50.0, places=6)

        # The saved drawing opens again and exports the same entities.
        dxf2 = self.path("again.dxf")
        r = self.cvhost(["--open", dwg, "--dxf", dxf2])
        self.assertRan(r)
        again = sorted(e.dxftype() for e in read_dxf(dxf2).modelspace())
        self.assertEqual(again, kinds)

    def test_test_module_command_runs_from_a_script(self):
        script = self.script("mod.scr", [
            "EDTESTDRAW", "10,10", "Circle", "",
            "EDTESTDRAW", "0,0", "Line", "10,15",   # the pick erases the circle
            "",
        ])
        dwg, dxf = self.path("mod.dwg"), self.path("mod.dxf")
        r = self.cvhost(["--load", "edtestplugin", "--script", script, "--save", dwg, "--dxf", dxf])
        self.assertRan(r)
        self.assertIn("[edtestplugin] kInitAppMsg", r.stdout)
        self.assertIn("[edtestplugin] kUnloadAppMsg", r.stdout)
        kinds = [e.dxftype() for e in read_dxf(dxf).modelspace()]
        self.assertEqual(kinds, ["LINE"])
        # The saved drawing holds what the module drew.
        again = self.path("mod-again.dxf")
        r = self.cvhost(["--open", dwg, "--dxf", again])
        self.assertRan(r)
        line = read_dxf(again).modelspace().query("LINE")[0]
        self.assertAlmostEqual(line.dxf.end.x, 10.0, places=9)

    def test_read_only_drawing_works_but_keeps_its_file(self):
        dwg = self.path("ro.dwg")
        self.assertRan(self.cvhost(["--script", self.script("one.scr", ["_line", "0,0", "1,1", ""]),
                                    "--save", dwg]))
        with open(dwg, "rb") as f:
            before = f.read()
        more = self.script("more.scr", ["_circle", "5,5", "2", ""])

        # Saved over its own file: refused, the file stays as it was.
        r = self.cvhost(["--open", dwg, "--read-only", "--script", more, "--save", dwg])
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("read-only", r.stderr)
        with open(dwg, "rb") as f:
            self.assertEqual(f.read(), before)

        # Under another name it is saved with what the script drew.
        copy, dxf = self.path("copy.dwg"), self.path("copy.dxf")
        r = self.cvhost(["--open", dwg, "--read-only", "--script", more, "--save", copy, "--dxf", dxf])
        self.assertRan(r)
        self.assertEqual(sorted(e.dxftype() for e in read_dxf(dxf).modelspace()), ["CIRCLE", "LINE"])

        # The OPEN command's read-only choice.
        reopen = self.script("reopen.scr", ["_open", "_r", dwg, "_qsave", "", ""])
        r = self.cvhost(["--script", reopen])
        self.assertNotEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("read-only", r.stdout)
        with open(dwg, "rb") as f:
            self.assertEqual(f.read(), before)

    def test_unreadable_drawing_fails_without_output(self):
        bad = self.write("bad.dwg", "this is not a drawing")
        out_dwg, out_dxf = self.path("o.dwg"), self.path("o.dxf")
        for opened in (bad, self.path("missing.dwg")):
            r = self.cvhost(["--open", opened, "--save", out_dwg, "--dxf", out_dxf])
            self.assertNotEqual(r.returncode, 0)
            self.assertIn("cvhost:", r.stderr)
            self.assertFalse(os.path.exists(out_dwg))
            self.assertFalse(os.path.exists(out_dxf))

    def test_missing_script_and_bad_lines_fail(self):
        r = self.cvhost(["--script", self.path("nope.scr"), "--save", self.path("x.dwg")])
        self.assertNotEqual(r.returncode, 0)
        self.assertFalse(os.path.exists(self.path("x.dwg")))

        script = self.write("bad.scr", "_line\n0,0\nnot-a-point\n5,5\n\nFOOBAR\n")
        r = self.cvhost(["--script", script])
        self.assertNotEqual(r.returncode, 0)
        self.assertIn('Unknown command "FOOBAR"', r.stdout)

        r = self.cvhost(["--load", "no_such_module", "--script", self.write("empty.scr", "")])
        self.assertNotEqual(r.returncode, 0)

    def test_lisp_for_scripts_that_select_and_count(self):
        script = self.script("count.scr", [
            "_line 0,0 10,0", "", "_circle 5,5 2",
            '(setq ss (ssget "_X"))',
            '(princ (strcat "N=" (itoa (sslength ss))))',
            '(if (ssname ss 0) (princ "HAS0") (princ "NO0"))',
            '(if (ssname ss 9) (princ "HAS9") (princ "NO9"))',
            '(command "_erase" (entlast) "")',
            '(princ (strcat "HD=" (getenv "HOMEDRIVE")))',
            '(if (getenv "CV_NO_SUCH_VARIABLE") (princ "ENV?") (princ "NOENV"))',
            '(princ (strcat "V=" (getvar "acadver")))',
        ])
        dxf = self.path("count.dxf")
        r = self.cvhost(["--script", script, "--dxf", dxf])
        self.assertRan(r)
        for shown in ("N=2", "HAS0", "NO9", "HD=C:", "NOENV", "V=24.0"):
            self.assertIn(shown, r.stdout)
        # The last entity, the circle, is gone.
        self.assertEqual([e.dxftype() for e in read_dxf(dxf).modelspace()], ["LINE"])

        bad = self.script("bad.scr", ["(sslength 5)", "(ssname)", "(getenv 1)"])
        r = self.cvhost(["--script", bad])
        self.assertEqual(r.returncode, 1)
        for message in ("bad argument type: lselsetp", "too few arguments", "bad argument type: stringp"):
            self.assertIn(message, r.stdout)

    def test_help_and_version(self):
        r = run(["cvhost", "--help"], timeout=60)
        self.assertEqual(r.returncode, 0)
        self.assertIn("--script FILE", r.stdout)
        r = run(["cvhost", "--version"], timeout=60)
        self.assertEqual(r.returncode, 0)
        r = run(["cvhost", "--frobnicate"], timeout=60)
        self.assertEqual(r.returncode, 2)


if __name__ == "__main__":
    harness.main()
