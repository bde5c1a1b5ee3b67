"""The input point filters end to end: CVDBPOINT of the test module asks one
point with the coordinate filter installed, and cvhost shows what the filter
drew next to the cursor ([cursor]) and the tooltip it set ([tooltip]); the
double of the variant-parts placement commands places a part whose insertion
point follows the cursor in drawing units while the drawing scale is not 1."""

import re

import harness
from harness import read_dxf


class CvacaddbPointFilter(harness.E2ETest):
    prefix = "cv-e2e-pointfilter-"

    def test_coordinates_and_group_names_at_the_cursor(self):
        script = self.script("point.scr", [
            "CVDBNEWGROUP", "Motor 1",
            "_line", "0,0", "100,0", "",
            "CVDBGROUPUP",
            "CVDBPOINT", "1", "10,20",
            "_setvar", "DIMLFAC", "0.001",
            "_setvar", "DIMDEC", "3",
            "CVDBVARS", "Scale", "2", "",
            "CVDBPOINT", "3", "50,0",
            "CVDBPOINT", "-1", "70,0",
            "CVDBPOINT", "-1", "_end", "99.9,0",
            "CVDBPOINT", "2", "60,60",
            "CVDBPOINT", "0", "50,0",
            "",
        ])
        r = self.cvhost(["--load", "cvacaddb24", "--load", "cvdbtestplugin", "--script", script])
        self.assertRan(r)
        out = r.stdout
        runs = out.split("Command: CVDBPOINT")[1:]
        self.assertEqual(len(runs), 6, out)

        def lines(run, tag):
            return re.findall(r"^\[" + tag + r"\] (.*)$", run, re.M)

        # Coordinates only: as typed, scale 1, DIMLFAC 1, two decimals.
        self.assertEqual(lines(runs[0], "cursor"), ["10.00, 20.00"])
        self.assertEqual(lines(runs[0], "tooltip"), [])
        self.assertIn("ShowCvCoordinates: 1\nShowGroupNames: 0", runs[0])
        # Both: metres of scale 2, and the group of the line under the cursor.
        self.assertEqual(lines(runs[1], "cursor"), ["0.100m, 0.000m"])
        self.assertEqual(lines(runs[1], "tooltip"), ["Gruppe: Motor_1"])
        self.assertIn("ShowCvCoordinates: 1\nShowGroupNames: 1", runs[1])
        # -1 keeps both flags.
        self.assertEqual(lines(runs[2], "cursor"), ["0.140m, 0.000m"])
        self.assertEqual(lines(runs[2], "tooltip"), ["Gruppe: Motor_1"])
        self.assertIn("ShowCvCoordinates: 1\nShowGroupNames: 1", runs[2])
        # Snapped to the line's end: the snapped point's coordinates, and the
        # host's own tooltip ("Endpoint") keeps the group name away.
        self.assertEqual(lines(runs[3], "cursor"), ["0.200m, 0.000m"])
        self.assertEqual(lines(runs[3], "tooltip"), [])
        self.assertIn("acedGetPoint: 100,0", runs[3])
        # Group names alone, nothing under the cursor: nothing shown.
        self.assertEqual(lines(runs[4], "cursor") + lines(runs[4], "tooltip"), [])
        self.assertIn("ShowCvCoordinates: 0\nShowGroupNames: 1", runs[4])
        self.assertEqual(lines(runs[5], "cursor") + lines(runs[5], "tooltip"), [])
        self.assertIn("ShowCvCoordinates: 0\nShowGroupNames: 0", runs[5])
        # The points themselves stay the user's.
        self.assertIn("acedGetPoint: 50,0", runs[1])
        self.assertIn("acedGetPoint: 70,0", runs[2])

    def place(self, lines, modules):
        script = self.script("place.scr", lines + [""])
        dxf = self.path("place.dxf")
        r = self.cvhost(sum((["--load", m] for m in modules), []) + ["--script", script, "--dxf", dxf])
        self.assertRan(r)
        doc = read_dxf(dxf)
        self.assertAuditClean(doc)
        inserts = doc.modelspace().query("INSERT")
        return r.stdout, doc, [(i.dxf.name, round(i.dxf.insert.x, 6), round(i.dxf.insert.y, 6)) for i in inserts]

    def test_variant_parts_follow_the_cursor_in_drawing_units(self):
        out, doc, inserts = self.place([
            # The parts stay block references: no group is made of them.
            "CVDBVARS", "Scale", "2", "KMD2GroupMode", "0", "",
            "_line", "0,0", "10,10", "",
            "(C:FKELMONDA)", "20,10",
            "(C:FKELMONDA)", "40,10",
        ], ["cvacaddb24", "cvdbtestplugin", "kmdplacedouble"])
        # Twice the cursor's distance from the last point.
        self.assertEqual(inserts, [("$KELMON000001", 30, 10), ("$KELMON000002", 50, 10)], out)
        self.assertIn("Einf\u00fcgepunkt: ", out)
        block = doc.blocks.get("$KELMON000001")
        self.assertEqual([e.dxftype() for e in block], ["LINE"])
        ref = doc.modelspace().query("INSERT")[0]
        self.assertTrue(ref.has_xdata("KelmondaElem07329581736402"))

    def test_variant_parts_at_scale_1_are_placed_where_given(self):
        out, _, inserts = self.place([
            "CVDBVARS", "Scale", "1", "KMD2GroupMode", "0", "",
            "_line", "0,0", "10,10", "",
            "(C:FKELMONDA)", "20,10",
        ], ["cvacaddb24", "cvdbtestplugin", "kmdplacedouble"])
        self.assertEqual(inserts, [("$KELMON000001", 20, 10)], out)

    def test_a_cancelled_placement_places_nothing(self):
        out, _, inserts = self.place(["(C:FKELMONDA)", "^C"], ["kmdplacedouble"])
        self.assertEqual(inserts, [], out)


if __name__ == "__main__":
    harness.main()
