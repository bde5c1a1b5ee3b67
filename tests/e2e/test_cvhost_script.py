"""cvhost end to end: a script draws, undoes and redoes, the drawing is
saved and exported, the DXF is read back with ezdxf; bad input ends cvhost
with a failure and no output files."""

import os
import subprocess
import sys
import tempfile
import unittest

import ezdxf

BIN = os.environ.get("CORVANE_BIN", "")
CVHOST = os.path.join(BIN, "cvhost")


def run(args, root, timeout=120):
    return subprocess.run([CVHOST, "--root", root] + args, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=timeout)


class CvhostScript(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="cv-e2e-")
        self.dir = self.tmp.name
        self.root = os.path.join(self.dir, "root")

    def tearDown(self):
        self.tmp.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, text):
        with open(self.path(name), "w", encoding="utf-8") as f:
            f.write(text)
        return self.path(name)

    def test_script_draws_undoes_saves_and_exports(self):
        script = self.write("draw.scr", "\n".join([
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
        ]))
        dwg, dxf = self.path("out.dwg"), self.path("out.dxf")
        r = run(["--script", script, "--save", dwg, "--dxf", dxf], self.root)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("Command:", r.stdout)
        self.assertTrue(os.path.getsize(dwg) > 0)

        doc = ezdxf.readfile(dxf)
        auditor = doc.audit()
        self.assertEqual(len(auditor.errors), 0, [str(e) for e in auditor.errors])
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
        r = run(["--open", dwg, "--dxf", dxf2], self.root)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        again = sorted(e.dxftype() for e in ezdxf.readfile(dxf2).modelspace())
        self.assertEqual(again, kinds)

    def test_test_module_command_runs_from_a_script(self):
        script = self.write("mod.scr", "\n".join([
            "EDTESTDRAW", "10,10", "Circle", "",
            "EDTESTDRAW", "0,0", "Line", "10,15",   # the pick erases the circle
            "",
        ]))
        dwg, dxf = self.path("mod.dwg"), self.path("mod.dxf")
        r = run(["--load", "edtestplugin", "--script", script, "--save", dwg, "--dxf", dxf], self.root)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("[edtestplugin] kInitAppMsg", r.stdout)
        self.assertIn("[edtestplugin] kUnloadAppMsg", r.stdout)
        kinds = [e.dxftype() for e in ezdxf.readfile(dxf).modelspace()]
        self.assertEqual(kinds, ["LINE"])
        # The saved drawing holds what the module drew.
        again = self.path("mod-again.dxf")
        r = run(["--open", dwg, "--dxf", again], self.root)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        line = ezdxf.readfile(again).modelspace().query("LINE")[0]
        self.assertAlmostEqual(line.dxf.end.x, 10.0, places=9)

    def test_unreadable_drawing_fails_without_output(self):
        bad = self.write("bad.dwg", "this is not a drawing")
        out_dwg, out_dxf = self.path("o.dwg"), self.path("o.dxf")
        for opened in (bad, self.path("missing.dwg")):
            r = run(["--open", opened, "--save", out_dwg, "--dxf", out_dxf], self.root)
            self.assertNotEqual(r.returncode, 0)
            self.assertIn("cvhost:", r.stderr)
            self.assertFalse(os.path.exists(out_dwg))
            self.assertFalse(os.path.exists(out_dxf))

    def test_missing_script_and_bad_lines_fail(self):
        r = run(["--script", self.path("nope.scr"), "--save", self.path("x.dwg")], self.root)
        self.assertNotEqual(r.returncode, 0)
        self.assertFalse(os.path.exists(self.path("x.dwg")))

        script = self.write("bad.scr", "_line\n0,0\nnot-a-point\n5,5\n\nFOOBAR\n")
        r = run(["--script", script], self.root)
        self.assertNotEqual(r.returncode, 0)
        self.assertIn('Unknown command "FOOBAR"', r.stdout)

        r = run(["--load", "no_such_module", "--script", self.write("empty.scr", "")], self.root)
        self.assertNotEqual(r.returncode, 0)

    def test_help_and_version(self):
        r = subprocess.run([CVHOST, "--help"], capture_output=True, text=True, timeout=60)
        self.assertEqual(r.returncode, 0)
        self.assertIn("--script FILE", r.stdout)
        r = subprocess.run([CVHOST, "--version"], capture_output=True, text=True, timeout=60)
        self.assertEqual(r.returncode, 0)
        r = subprocess.run([CVHOST, "--frobnicate"], capture_output=True, text=True, timeout=60)
        self.assertEqual(r.returncode, 2)


if __name__ == "__main__":
    unittest.main(verbosity=2)
