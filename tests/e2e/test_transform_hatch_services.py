"""The transform and hatch services end to end: a script makes the pick-first
set with ssget and sssetfirst, which the work list takes in with select mode
0; "cv 1004 7" repeats the stored transform on it and "cv 1007" hatches it,
or prepares the host's own hatch command when the work list is empty."""

import harness

MODULES = ["--load", "cvacaddb24", "--load", "drafter24", "--load", "enginetestplugin"]


class TransformHatchServices(harness.E2ETest):
    prefix = "cv-e2e-services-"
    modules = MODULES

    def run_script(self, lines):
        return super().run_script(lines + [""])

    def test_repeat_with_copies(self):
        out, doc = self.run_script([
            "_line", "0,0", "10,0", "",
            "_line", "0,5", "10,5", "",
            "CVTESTREPEAT", "20,0", "1", "3", "0",   # step 20 along x, copying, 3 times; select mode 0
            "(sssetfirst nil (ssget \"_X\"))",
            "cv 1004 7 x",
        ])
        starts = sorted((round(line.dxf.start.x, 6), round(line.dxf.start.y, 6))
                        for line in doc.modelspace().query("LINE"))
        self.assertEqual(starts, [(x, y) for x in (0, 20, 40, 60) for y in (0, 5)], out)

    def test_chart_code_and_code_without_a_chart(self):
        # Code 0 starts the move chart on picked entities (cancelled at
        # once); code 9 has no chart.
        out, doc = self.run_script(["_line", "0,0", "10,0", "", "cv 1004 0 x", "^C", "cv 1004 9 x"])
        self.assertIn("Elemente zum Verschieben w", out)
        self.assertEqual(out.count("Not implemented yet"), 1, out)
        self.assertEqual(len(doc.modelspace().query("LINE")), 1)

    def test_work_list_hatch_and_interactive_hatch(self):
        out, doc = self.run_script([
            "CIRCLE", "5,5", "3",
            "CIRCLE", "25,5", "3",
            "CVTESTREPEAT", "0,0", "0", "1", "0",
            "(sssetfirst nil (ssget \"_W\" '(-1 -1) '(31 11)))",
            "cv 1007 5 x",                             # one solid hatch over both circles
            "_line", "0,50", "10,50", "10,60", "0,60", "_c",
            "cv 1007 1 x", "5,55", "",                 # the host's hatch command, lines at 45 degrees
            "(getvar \"hpname\")",
        ])
        msp = doc.modelspace()
        hatches = msp.query("HATCH")
        self.assertEqual(len(hatches), 2, out)
        solid = [h for h in hatches if h.dxf.solid_fill == 1]
        lines = [h for h in hatches if h.dxf.solid_fill == 0]
        self.assertEqual(len(solid), 1)
        self.assertEqual(len(solid[0].paths), 2)
        self.assertEqual(solid[0].dxf.associative, 1)
        self.assertEqual(len(lines), 1)
        self.assertEqual(lines[0].dxf.pattern_type, 0)  # user-defined
        self.assertAlmostEqual(lines[0].dxf.pattern_angle, 45.0)
        self.assertIn('"_U"', out)
        self.assertEqual([c.dxf.get("invisible", 0) for c in msp.query("CIRCLE")], [0, 0])


if __name__ == "__main__":
    harness.main()
