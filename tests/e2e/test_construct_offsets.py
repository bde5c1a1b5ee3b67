"""Parallels, equidistants and perpendiculars end to end through "cv": the
offsets go through the host's offset command with the real-world distance
divided by the drawing's factor, OFFSETDIST reads the real-world distance
afterwards; CVTESTEQUI of enginetestplugin runs the equidistant charts on a
work list as the work-list service does, and they chain."""

import harness

MODULES = ["--load", "cvacaddb24", "--load", "drafter24", "--load", "enginetestplugin"]


def ys(msp):
    return sorted(round(l.dxf.start[1], 6) for l in msp.query("LINE") if l.dxf.start[1] == l.dxf.end[1])


class ConstructOffsets(harness.E2ETest):
    prefix = "cv-e2e-offsets-"
    modules = MODULES

    def test_parallels_and_perpendicular(self):
        out, doc = self.run_script([
            "LINE", "0,0", "100,0", "",
            "cv 1000 37 x", "10", "50,1", "^C",          # at 10 on the side of the pick
            "cv 1000 38 x", "50,0", "50,-7", "^C",       # through a point
            "cv 1000 36 x", "50,0", "30,40", "^C",       # perpendicular onto the line
            "(princ (strcat \"\\nDIST=\" (rtos (getvar \"OFFSETDIST\") 2 3)))",
        ])
        msp = doc.modelspace()
        self.assertEqual(ys(msp), [-7, 0, 10], out)
        perpendicular = [l for l in msp.query("LINE") if l.dxf.start[0] == l.dxf.end[0]]
        self.assertEqual(len(perpendicular), 1, out)
        self.assertEqual(tuple(perpendicular[0].dxf.start)[:2], (30, 40))
        self.assertEqual(tuple(perpendicular[0].dxf.end)[:2], (30, 0))
        self.assertIn("DIST=10", out)

    def test_equidistants_chain_on_the_work_list(self):
        out, doc = self.run_script([
            "LINE", "0,0", "100,0", "",
            "CVTESTEQUI", "14", "50,0", "", "5", "50,5", "50,20", "^C",
            "CVTESTEQUI", "15", "50,0", "", "50,-3", "50,-10", "^C",
        ])
        self.assertEqual(ys(doc.modelspace()), [-10, -3, 0, 5, 10], out)


if __name__ == "__main__":
    harness.main()
