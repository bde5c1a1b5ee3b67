"""The engine's first picking charts end to end: "cv 20 72" takes the drawing
scale from a picked entity whose scale CVSETSCALE set, and "cv 1000 96"
replaces a picked multiline by its lines in the multiline's group, as a
remembered chart that a cancel ends and "cv last" resumes."""

import harness

MODULES = ["--load", "cvacaddb24", "--load", "drafter24", "--load", "cvdbtestplugin"]


class SelectionCharts(harness.E2ETest):
    prefix = "cv-e2e-selcharts-"

    def test_scale_from_a_picked_entity(self):
        script = self.script("scale.scr", [
            "LINE", "0,0", "10,0", "",
            "LINE", "0,20", "10,20", "",
            "CVSETSCALE", "5,0", "", "2",          # the first line drawn at 1:2 ...
            "CVSETSCALE", "5,20", "", "0.5",       # ... the second at 2:1
            "cv 20 72 x 5,0",                     # the pick follows the request
            "(cvgetscaletext)",
            "cv 1000 49 x", "5,20",
            "(cvgetscaletext)",
            "cv 20 72 x", "^C",
            "(cvgetscaletext)",
        ])
        r = self.cvhost(MODULES + ["--script", script])
        self.assertRan(r)
        out = r.stdout
        # CVSETSCALE asks for each pick and for the Enter that ends it.
        self.assertEqual(out.count("Elemente wählen: "), 2 * 2 + 3, out)
        self.assertEqual(out.count("Neuer Maßstab"), 2, out)
        # The answer stands apart from its prompt; no count comes before the selection prompt.
        self.assertIn("Neuer Maßstab: 2\n", out)
        self.assertNotIn("0 found", out)
        texts = [line for line in out.splitlines() if line.startswith('"')]
        self.assertEqual(texts, ['"1:2"', '"2:1"', '"2:1"'], out)

    def test_multiline_exploded_into_its_group(self):
        script = self.script("mline.scr", [
            "CVDBNEWGROUP", "Teil",
            "CVDBMAKE", "Mline", "0,0", "20,0", "20,10", "",
            "CVDBMAKE", "Mline", "0,50", "20,50", "",
            "CVDBJOIN",
            "CVDBGROUPUP",
            "cv 1000 96 x", "10,0", "",           # picked, Enter: yes
            "0,50", "Nein",                       # the chart repeats; no: it stays
            "^C",                                 # cancelled
            "cv last", "^C",                      # resumed, cancelled again
            "CVDBSHOWGROUP", "10,0",
        ])
        dxf = self.path("out.dxf")
        r = self.cvhost(MODULES + ["--script", script, "--dxf", dxf])
        self.assertRan(r)
        out = r.stdout
        self.assertEqual(out.count("Multilinie wählen: "), 4, out)
        self.assertEqual(out.count("Multilinie auflösen? [Ja/Nein] <Ja>: "), 2, out)
        self.assertIn("[cvdbtestplugin] group Teil", out)
        doc = harness.read_dxf(dxf)
        msp = doc.modelspace()
        self.assertEqual(len(msp.query("MLINE")), 1, "the second one was kept")
        lines = msp.query("LINE")
        self.assertGreaterEqual(len(lines), 4)
        self.assertTrue(all(max(line.dxf.start.y, line.dxf.end.y) < 40 for line in lines))


if __name__ == "__main__":
    harness.main()
