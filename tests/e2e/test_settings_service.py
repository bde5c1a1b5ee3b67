"""The settings service end to end: a cvhost script changes drawing settings
with CV 1006 requests (numbers answered at their prompts), and the DXF export
and getvar show them; a code without a row alerts and the script goes on."""

import os

import harness

MODULES = ["--load", "cvacaddb24", "--load", "drafter24"]


class SettingsService(harness.E2ETest):
    prefix = "cv-e2e-settings-"

    def test_cv_1006_changes_header_and_system_variables(self):
        script = self.script("settings.scr", [
            "cv 1006 18 arg", "3.5",      # DIMTXT
            "cv 1006 19 arg", "3",        # DIMDEC, DIMADEC, DIMTDEC
            "CV", "1006", "20", "0",       # trailing zeros shown
            "cv 1006 47 arg", "5",        # TEXTSIZE
            "cv 1006 77 arg",             # MIRRTEXT on
            "cv 1006 29 arg", "Ja",       # unit factor 0.001, dimensions follow
            "cv 1006 42 arg", "4",        # HPSPACE
            "cv 1006 113 0",              # TRIMMODE off
            "cv 1006 117 arg",            # no row
            "(getvar \"HPSPACE\")",
            "(getvar \"TRIMMODE\")",
            "(getvar \"DIMTDEC\")",
            "(getvar \"DIMZIN\")",
        ])
        dxf = self.path("out.dxf")
        r = self.cvhost(MODULES + ["--script", script, "--dxf", dxf])
        self.assertRan(r)
        out = r.stdout
        self.assertIn("Höhe der Maßzahl <2.500000>: ", out)
        self.assertIn("Bestehende Bemaßungen anpassen?", out)
        self.assertEqual(out.count("** Not implemented yet **"), 1, out)
        self.assertIn("(getvar \"HPSPACE\")\n4", out)
        self.assertIn("(getvar \"TRIMMODE\")\n0", out)
        # every dimension variable of the header is a system variable
        self.assertIn("(getvar \"DIMTDEC\")\n3", out)
        self.assertIn("(getvar \"DIMZIN\")\n0", out)
        self.assertTrue(os.path.isfile(dxf))
        header = harness.read_dxf(dxf).header
        self.assertAlmostEqual(header["$DIMTXT"], 3.5)
        self.assertEqual(header["$DIMDEC"], 3)
        self.assertEqual(header["$DIMADEC"], 3)
        self.assertEqual(header["$DIMTDEC"], 3)
        self.assertEqual(header["$DIMZIN"] & 8, 0)
        self.assertAlmostEqual(header["$TEXTSIZE"], 5.0)
        self.assertEqual(header["$MIRRTEXT"], 1)
        self.assertAlmostEqual(header["$DIMLFAC"], 0.001)


if __name__ == "__main__":
    harness.main()
