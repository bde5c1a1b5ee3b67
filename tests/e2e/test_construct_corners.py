"""Chamfers and fillets end to end through "cv": the settings are asked
once per chart in real-world units, the host's commands get drawing units
and the settings read the real-world values afterwards; a fillet the host
refuses (an ellipse) is reported with text 112."""

import math

import harness

MODULES = ["--load", "cvacaddb24", "--load", "drafter24"]


class ConstructCorners(harness.E2ETest):
    prefix = "cv-e2e-corners-"
    modules = MODULES

    def test_fillets_and_chamfer(self):
        out, doc = self.run_script([
            "LINE", "0,0", "100,0", "", "LINE", "0,10", "0,100", "",
            "cv 1000 41 x", "5", "2,2", "^C",                       # corner pick
            "CIRCLE", "220,12", "10", "LINE", "200,0", "300,0", "",
            "cv 1000 40 x", "3", "250,0", "230,12", "^C",           # line and circle
            "LINE", "400,0", "500,0", "", "LINE", "400,10", "400,100", "",
            "CHAMMODE", "1",                                         # the variable as a command
            "cv 1000 39 x", "4", "45", "450,0", "400,50", "^C",     # length and angle
            "cv 1000 22 x", "650,20", "660,20", "658,26", "^C", "LINE", "600,0", "700,0", "",
            "cv 1000 40 x", "", "650,0", "658,20", "^C",            # an ellipse: refused
            "(princ (strcat \"\\nRAD=\" (rtos (getvar \"FILLETRAD\") 2 3)"
            " \" ANG=\" (rtos (getvar \"CHAMFERD\") 2 6)))",
        ])
        msp = doc.modelspace()
        arcs = sorted((round(a.dxf.center[0], 6), round(a.dxf.center[1], 6), round(a.dxf.radius, 6))
                      for a in msp.query("ARC"))
        self.assertEqual(arcs[0], (5, 5, 5), out)
        self.assertEqual(len(arcs), 2, out)
        self.assertAlmostEqual(arcs[1][2], 3)
        self.assertEqual(len(msp.query("CIRCLE")), 1)  # the circle stays whole
        segments = {(tuple(round(c, 6) for c in l.dxf.start)[:2], tuple(round(c, 6) for c in l.dxf.end)[:2])
                    for l in msp.query("LINE")}
        self.assertIn(((5, 0), (100, 0)), segments)
        self.assertIn(((0, 5), (0, 100)), segments)
        self.assertIn(((404, 0), (400, 4)), segments)  # 4 along the first line at 45 degrees
        self.assertIn(((600, 0), (700, 0)), segments)  # the refused fillet changed nothing
        self.assertEqual(out.count("Die Abrundung ist nicht m\u00f6glich."), 1, out)
        self.assertIn("RAD=3", out)
        self.assertIn("ANG=%.6f" % (math.pi / 4), out)


if __name__ == "__main__":
    harness.main()
