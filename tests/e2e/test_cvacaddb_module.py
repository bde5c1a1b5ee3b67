"""cvacaddb24 end to end: cvhost lays out the default installation on a fresh
root, the module loads, a script draws and converts colours to lineweights,
the drawing with its settings object is saved, exported and opened again; a
missing message catalogue is reported and the host goes on."""

import os

import harness
from harness import read_dxf

PRODUCT_KEY = r"[HKEY_LOCAL_MACHINE\SOFTWARE\Wexmoor Software Entwicklungs GmbH\Q9Z4\5.30]"
LIB = os.path.join("drives", "c", "Program Files", "Wexmoor", "Corvane 2024", "lib", "Q9Z4")
CONV_TREE = r"HKEY_LOCAL_MACHINE\Software\Wexmoor Software Entwicklungs GmbH\TVX2DWG"


class CvacaddbModule(harness.E2ETest):
    prefix = "cv-e2e-cvdb-"

    def add_pen(self, pen, color, lineweight):
        # What the conversion configurator writes: pen -> colour, pen -> lineweight.
        with open(os.path.join(self.root, "registry", "HKLM.reg"), "a", encoding="utf-8") as f:
            f.write('\n[%s\\Color\\Pen]\n"%d"="%d"\n' % (CONV_TREE, pen, color))
            f.write('\n[%s\\Color\\LineWeight]\n"%d"="%d"\n' % (CONV_TREE, pen, lineweight))

    def test_draw_convert_save_and_reopen(self):
        # First start on an empty root: only the installation is laid out.
        r = self.cvhost(["--load", "cvacaddb24", "--script", self.write("empty.scr", "")])
        self.assertRan(r)
        reg = self.registry()
        self.assertIn(PRODUCT_KEY, reg)
        self.assertIn('"Location"="C:\\\\Program Files\\\\Wexmoor\\\\Corvane 2024\\\\"', reg)
        self.assertTrue(os.path.isfile(os.path.join(self.root, LIB, "cvacaddb.txt")))
        self.assertNotIn("cvacaddb.txt", r.stdout)
        self.add_pen(3, 1, 50)     # colour 1 draws 0.50 mm

        script = self.script("draw.scr", [
            '(setvar "CECOLOR" "1")',
            "_line", "0,0", "100,0", "",
            '(setvar "CECOLOR" "2")',
            "_circle", "50,25", "10",
            "CVDBAPPEND", "2",         # two lines through the module's drawing access
            "CVLWCONVERT",
            "",
        ])
        dwg, dxf = self.path("d.dwg"), self.path("d.dxf")
        r = self.cvhost(["--load", "cvacaddb24", "--load", "cvdbtestplugin", "--script", script,
                         "--save", dwg, "--dxf", dxf])
        self.assertRan(r)
        self.assertIn("cvacaddb24.arx loaded.", r.stdout)
        self.assertNotIn("CRVNLWconvert", r.stdout)
        self.assertNotIn("Sorry", r.stdout)

        doc = read_dxf(dxf)
        msp = doc.modelspace()
        weights = sorted((e.dxftype(), e.dxf.color, e.dxf.lineweight) for e in msp)
        # Colour 1 is converted; colour 2 has no pen and keeps ByLayer. The
        # module's two lines take the current colour 2.
        self.assertEqual(weights, [("CIRCLE", 2, -1), ("LINE", 1, 50), ("LINE", 2, -1), ("LINE", 2, -1)])
        # The module's entities carry the drawing scale in its extended data.
        tagged = [e for e in msp.query("LINE") if e.has_xdata("CORVANEQ9Z4")]
        self.assertEqual(len(tagged), 2)
        tags = [(t.code, t.value) for t in tagged[0].get_xdata("CORVANEQ9Z4")]
        self.assertEqual(tags, [(1002, "{"), (1070, 41), (1040, 1.0), (1002, "}")])
        # The settings object hangs under the named-objects dictionary.
        nod = doc.rootdict
        self.assertIn("CV_VARS", nod)
        self.assertEqual(nod["CV_VARS"].dxf.owner, nod.dxf.handle)
        self.assertAuditClean(doc)

        # The saved drawing opens again with the module loaded and is saved anew.
        dwg2, dxf2 = self.path("d2.dwg"), self.path("d2.dxf")
        r = self.cvhost(["--load", "cvacaddb24", "--open", dwg, "--save", dwg2, "--dxf", dxf2])
        self.assertRan(r)
        self.assertTrue(os.path.getsize(dwg2) > 0)
        again = read_dxf(dxf2)
        self.assertIn("CV_VARS", again.rootdict)
        self.assertEqual(sorted((e.dxftype(), e.dxf.color, e.dxf.lineweight) for e in again.modelspace()),
                         weights)

    # The modules named with --load are loaded before the drawing is read, so
    # the settings object comes back as itself, not as a proxy.
    def test_reopened_drawing_keeps_its_settings_object(self):
        script = self.write("one.scr", "CVDBAPPEND\n1\n")
        dxf = self.path("one.dxf")
        dwg = self.path("one.dwg")
        r = self.cvhost(["--load", "cvacaddb24", "--load", "cvdbtestplugin", "--script", script,
                         "--save", dwg, "--dxf", dxf])
        self.assertRan(r)
        handle = read_dxf(dxf).rootdict["CV_VARS"].dxf.handle

        dxf2 = self.path("two.dxf")
        r = self.cvhost(["--load", "cvacaddb24", "--load", "cvdbtestplugin", "--open", dwg, "--script", script,
                         "--dxf", dxf2])
        self.assertRan(r)
        again = read_dxf(dxf2).rootdict["CV_VARS"]
        self.assertEqual(again.dxf.handle, handle)

    def test_missing_catalogue_is_reported_and_the_host_goes_on(self):
        r = self.cvhost(["--script", self.write("empty.scr", "")])
        self.assertRan(r)
        os.remove(os.path.join(self.root, LIB, "cvacaddb.txt"))

        script = self.script("after.scr", ["_line", "0,0", "10,10", "", "CVLWCONVERT", ""])
        dxf = self.path("after.dxf")
        r = self.cvhost(["--load", "cvacaddb24", "--script", script, "--dxf", dxf])
        self.assertRan(r)
        self.assertIn('Datei "cvacaddb.txt" nicht gefunden.', r.stdout)
        self.assertIn("cvacaddb24.arx loaded.", r.stdout)
        # The module and the host still work: the command ran, the line is saved.
        self.assertIn("CVLWCONVERT", r.stdout)
        self.assertEqual([e.dxftype() for e in read_dxf(dxf).modelspace()], ["LINE"])
        # The installation is not laid out again over the missing file.
        self.assertFalse(os.path.exists(os.path.join(self.root, LIB, "cvacaddb.txt")))


if __name__ == "__main__":
    harness.main()
