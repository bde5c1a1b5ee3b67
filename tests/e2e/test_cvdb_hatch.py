"""Associative hatches end to end: a script draws squares and hatches them
through the test module's CVDBHATCH (AcadDb::CreateHatch, which runs the
host's hatch editing on a carrier reference). The DXF holds the hatches and
the invisible boundary lines, and neither the carrier reference nor its
"$CVB" block; a pattern the host refuses makes nothing."""

import harness
from harness import read_dxf


class CvdbHatch(harness.E2ETest):
    prefix = "cv-e2e-hatch-"

    def run_script(self, lines):
        script = self.script("hatch.scr", lines + [""])
        dxf = self.path("h.dxf")
        r = self.cvhost(["--load", "cvacaddb24", "--load", "cvdbtestplugin", "--script", script, "--dxf", dxf])
        self.assertRan(r)
        return r.stdout, read_dxf(dxf)

    @staticmethod
    def square(x):
        return ["_line", f"{x},0", f"{x + 10},0", f"{x + 10},10", f"{x},10", "_c"]

    def test_square_leaves_one_hatch_and_four_invisible_lines(self):
        out, doc = self.run_script(self.square(0) + ["CVDBHATCH", "_all", "", "ANSI31", "2", "0", "0"])
        self.assertIn("CreateHatch: 0", out)
        msp = doc.modelspace()
        hatches = msp.query("HATCH")
        self.assertEqual(len(hatches), 1)
        self.assertEqual(hatches[0].dxf.pattern_name, "ANSI31")
        self.assertEqual(hatches[0].dxf.associative, 1)
        lines = msp.query("LINE")
        self.assertEqual(len(lines), 4)
        self.assertTrue(all(line.dxf.get("invisible", 0) == 1 for line in lines))
        self.assertEqual(len(msp.query("INSERT")), 0)
        self.assertEqual([b.name for b in doc.blocks if b.name.upper().startswith("$CVB")], [])
        self.assertAuditClean(doc)

    def test_user_lines_and_a_refused_pattern(self):
        out, doc = self.run_script(
            self.square(0) + ["CVDBHATCH", "_all", "", "_U", "3", "0.5", "1"]
            + self.square(20) + ["CVDBHATCH", "20,5", "", "NOSUCHPATTERN", "1", "0", "0"])
        self.assertIn("CreateHatch: 0", out)
        self.assertIn("CreateHatch: 3", out)
        msp = doc.modelspace()
        hatches = msp.query("HATCH")
        self.assertEqual(len(hatches), 1)
        # User-defined lines, crossed (the integer of "_U").
        self.assertEqual(hatches[0].dxf.pattern_type, 0)
        self.assertEqual(hatches[0].dxf.pattern_double, 1)
        lines = msp.query("LINE")
        self.assertEqual(len(lines), 8)
        hidden = [line for line in lines if line.dxf.get("invisible", 0) == 1]
        self.assertEqual(len(hidden), 4)
        self.assertTrue(all(line.dxf.start.x < 15 for line in hidden))
        self.assertEqual(len(msp.query("INSERT")), 0)
        self.assertEqual([b.name for b in doc.blocks if b.name.upper().startswith("$CVB")], [])


if __name__ == "__main__":
    harness.main()
