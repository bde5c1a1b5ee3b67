"""The view, UCS and single-entity commands end to end through "cv 1000" and
the charts the work-list service builds: erase, erase a piece, projection
onto the UCS plane, a line made tangent, the current colour onto entities,
a UCS turned by a picked line; the DXF holds what they left."""

import math

import harness

MODULES = ["--load", "cvacaddb24", "--load", "drafter24", "--load", "enginetestplugin"]


def segments(msp):
    return sorted((tuple(round(c, 6) + 0.0 for c in l.dxf.start), tuple(round(c, 6) + 0.0 for c in l.dxf.end))
                  for l in msp.query("LINE"))


class EditEntities(harness.E2ETest):
    prefix = "cv-e2e-entities-"

    def run_script(self, lines):
        script = self.script("s.scr", lines)
        dxf = self.path("out.dxf")
        r = self.cvhost(MODULES + ["--script", script, "--dxf", dxf])
        self.assertRan(r)
        return r.stdout, harness.read_dxf(dxf)

    def test_erase_project_and_tangent(self):
        out, doc = self.run_script([
            "_line", "0,0", "30,0", "",
            "_line", "10,-5", "10,5", "",
            "_line", "20,-5", "20,5", "",
            "cv 1000 13 x", "15,0", "^C",                 # the piece between the crossings
            "_line", "0,50", "10,50", "",
            "cv 1000 12 x", "5,50", "^C",                 # erased whole
            "_line", "40,0,5", "50,0,8", "",
            "cv 1000 102 x", "45,0", "^C",                # down into the UCS plane
            "_circle", "100,0", "10",
            "_line", "80,3", "120,3", "",
            "cv 1000 77 x", "110,0", "115,3", "^C",       # tangent on top of the circle
        ])
        self.assertNotIn("Not implemented yet", out)
        self.assertEqual(segments(doc.modelspace()), [
            ((0, 0, 0), (10, 0, 0)), ((10, -5, 0), (10, 5, 0)), ((20, -5, 0), (20, 5, 0)),
            ((20, 0, 0), (30, 0, 0)), ((40, 0, 0), (50, 0, 0)), ((80, 10, 0), (120, 10, 0))], out)

    def test_colour_onto_entities_and_ucs_by_a_line(self):
        out, doc = self.run_script([
            "_line", "0,0", "10,0", "",
            "_line", "0,0", "8.660254,5", "",
            "SETVAR", "CECOLOR", "3",
            "CVTESTLISTCHART", "GetActualPropsChart", "5,0", "", "^C",
            "cv 1000 34 x", "4.330127,2.5",
        ])
        colours = {round(l.dxf.end[1], 3): l.dxf.color for l in doc.modelspace().query("LINE")}
        self.assertEqual(colours[0.0], 3, out)
        self.assertNotEqual(colours[5.0], 3, out)
        xdir = doc.header["$UCSXDIR"]
        self.assertAlmostEqual(xdir[0], math.cos(math.pi / 6), places=6, msg=out)
        self.assertAlmostEqual(xdir[1], 0.5, places=6, msg=out)


if __name__ == "__main__":
    harness.main()
