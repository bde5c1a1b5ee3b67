"""The construction jigs end to end: CVTESTJIG of enginetestplugin builds the
chart that gives a jig the record its commands give it (entity picks, further
points), runs the jig's own state with its getter and prints the record. The
previews that the jigs leave in the drawing are checked in the DXF export;
what the marker and curve jigs only draw is checked by the engine's tests
(JigTestCommand_test.cpp), since cvhost does not show a drag."""

import math
import re

import harness

MODULES = ["--load", "cvacaddb24", "--load", "drafter24", "--load", "enginetestplugin"]


def xy(point):
    return tuple(round(c, 6) for c in tuple(point)[:2])


class EngineJigs(harness.E2ETest):
    prefix = "cv-e2e-engine-jigs-"

    def run_script(self, lines):
        dxf = self.path("out.dxf")
        r = self.cvhost(MODULES + ["--script", self.script("jigs.scr", lines), "--dxf", dxf])
        return r.stdout, re.findall(r"TESTREC [^\n]*", r.stdout), harness.read_dxf(dxf)

    def entities(self, doc, kind):
        return [e for e in doc.modelspace() if e.dxftype() == kind]

    def test_line_with_options_cancel_and_ortho(self):
        out, records, doc = self.run_script([
            # AX 50 and Enter hold X at 50 for the rest of the state
            "CVTESTJIG", "JigLine", "0,0", "AX", "50", "", "~30,20", "30,20",
            # W 30 40: 40 from the first point at 30 degrees, accepted at once;
            # the preview stays where the last sample left it (the line
            # command's action gives it the accepted end)
            "CVTESTJIG", "JigLine", "0,30", "~5,5", "W", "30", "40",
            # cancelled: the preview goes again
            "CVTESTJIG", "JigLine", "0,5", "~7,9", "^C",
            # ortho: the end is held to the UCS X axis through the first point
            "_setvar", "ORTHOMODE", "1",
            "CVTESTJIG", "JigLine", "0,-10", "~12,-8", "12,-7",
            "CVTESTJIG", "JigNothing",
        ])
        self.assertEqual(records, [
            "TESTREC option=X value=50 ids=1 points=0,0,0 50,20,0",
            "TESTREC option=0 value=0 ids=1 points=0,30,0 34.641,50,0",
            "TESTREC option=0 value=0 ids=1 points=0,-10,0 12,-10,0",
        ], out)
        self.assertIn('Unknown jig "JigNothing".', out)
        lines = sorted((xy(e.dxf.start), xy(e.dxf.end)) for e in self.entities(doc, "LINE"))
        self.assertEqual(lines, [((0, -10), (12, -10)), ((0, 0), (50, 20)),
                                 ((0, 30), (5, 5))])

    def test_the_coordinates_follow_the_drag(self):
        out, records, _ = self.run_script([
            # the coordinates at the cursor on, as the settings service sets them
            "CV", "1006", "106", "1",
            "CVTESTJIG", "JigLine", "0,0", "~30,20", "30,20",
        ])
        self.assertEqual(records, ["TESTREC option=0 value=0 ids=1 points=0,0,0 30,20,0"], out)
        self.assertRegex(out, r"(?m)^\[cursor\] 30\.00, 20\.00$")

    def test_construction_line(self):
        out, records, doc = self.run_script([
            "CVTESTJIG", "JigXLine", "-5,-5", "~-4,-3", "-3,-1",
        ])
        self.assertEqual(records, ["TESTREC option=p value=0 ids=1 points=-5,-5,0 -3,-1,0"], out)
        xlines = self.entities(doc, "XLINE")
        self.assertEqual(len(xlines), 1)
        self.assertEqual(xy(xlines[0].dxf.start), (-5, -5))
        d = xlines[0].dxf.unit_vector
        self.assertAlmostEqual(d[0], 1 / math.sqrt(5), places=6)
        self.assertAlmostEqual(d[1], 2 / math.sqrt(5), places=6)
        self.assertEqual(xlines[0].dxf.layer, "CV_HILFSELEMENTE")
        self.assertIn(xlines[0].dxf.linetype, ("ACAD_ISO07W100", "DOT"))

    def test_rectangle_and_polygon(self):
        out, records, doc = self.run_script([
            "CVTESTJIG", "JigRect", "1,1", "~4,4", "5,3",
            "_setvar", "POLYSIDES", "6",
            "CVTESTJIG", "JigPolygon", "20,0", "~28,0", "30,0",
        ])
        self.assertEqual(records, [
            "TESTREC option=p value=0 ids=4 points=1,1,0 5,3,0",
            "TESTREC option=p value=0 ids=6 points=20,0,0 30,0,0",
        ], out)
        lines = [(xy(e.dxf.start), xy(e.dxf.end)) for e in self.entities(doc, "LINE")]
        self.assertEqual(lines[:4], [((1, 1), (5, 1)), ((5, 1), (5, 3)), ((5, 3), (1, 3)), ((1, 3), (1, 1))])
        hexagon = lines[4:]
        self.assertEqual(len(hexagon), 6)
        for i, (start, end) in enumerate(hexagon):
            # polygon type 0: the cursor is a vertex, the sides follow at 60 degrees
            a = math.radians(60 * i)
            self.assertAlmostEqual(start[0], 20 + 10 * math.cos(a), places=5)
            self.assertAlmostEqual(start[1], 10 * math.sin(a), places=5)
            self.assertEqual(end, hexagon[(i + 1) % 6][0])

    def test_jigs_on_picked_entities(self):
        out, records, doc = self.run_script([
            "_line", "0,0", "10,0", "",
            "_line", "0,0", "0,10", "",
            "_line", "0,20", "10,20", "",
            "_circle", "50,0", "5",
            "_line", "20,0", "30,0", "",
            # two lines picked and their intersection: the bisector slides to the cursor
            "CVTESTJIG", "JigBisector", "5,0", "0,5", "0,0", "~3,3", "4,4",
            # the perpendicular from the cursor onto the picked line
            "CVTESTJIG", "JigPerpendicular", "5,20", "~3,24", "3,25",
            # the tangent from the cursor to the picked circle, nearer the pick point
            "CVTESTJIG", "JigTangent", "55,0", "~50,9", "50,10",
            # the centre axis of the picked line, its end slid to the cursor's height
            "CVTESTJIG", "JigCenterAxis", "22,0", "~25,3", "24,2",
        ])
        self.assertEqual(records, [
            "TESTREC option=p value=0 ids=3 points=5,0,0 0,5,0 0,0,0 4,4,0",
            "TESTREC option=p value=0 ids=2 points=5,20,0 3,25,0",
            "TESTREC option=p value=0 ids=2 points=55,0,0 50,10,0",
            "TESTREC option=p value=0 ids=2 points=22,0,0 24,2,0",
        ], out)
        lines = [(xy(e.dxf.start), xy(e.dxf.end)) for e in self.entities(doc, "LINE")]
        self.assertEqual(lines[4:], [
            ((0, 0), (4, 4)),
            ((3, 25), (3, 20)),
            ((50, 10), (round(50 + 5 * math.sqrt(3) / 2, 6), 2.5)),
            ((25, 0), (25, 2)),
        ])

    def test_every_jig_runs(self):
        # name, answers after the name, ids in the record when the jig's point is accepted
        cases = [
            ("JigLine", ["0,0", "5,5"], 1),
            ("JigXLine", ["0,0", "5,5"], 1),
            ("JigBisector", ["5,0", "0,5", "0,0", "3,3"], 3),
            ("JigCenterAxis", ["22,0", "25,2"], 2),
            ("JigPerpendicular", ["5,20", "3,25"], 2),
            ("JigTangent", ["55,0", "50,10"], 2),
            ("JigLineEntities", ["1,1", "2,2"], 0),
            ("JigRect", ["1,1", "2,2"], 4),
            ("JigPolygon", ["1,1", "2,2"], 5),
            ("JigCoord", ["1,1", "2,2"], 0),
            ("JigPosNr", ["1,1", "2,2"], 0),
            ("JigTrim", ["9,0", "7,0"], 1),
            ("JigCircle", ["1,1", "2,2"], 1),
            ("JigCircle3P", ["0,0", "4,0", "2,3"], 1),
            ("JigArc", ["0,0", "4,0", "0,4"], 1),
            ("JigArc3P", ["0,0", "4,0", "2,3"], 1),
            ("JigEllipse", ["0,0", "4,0", "2,3"], 1),
            # the dimension jigs: one id per measured point, then the dimension
            ("Jig2PointDim1", ["0,40", "5,45"], 2),
            ("Jig2PointDim2", ["0,40", "10,40", "5,45"], 3),
            ("JigContinueDim", ["0,40", "10,40", "5,45"], 3),
            ("JigNCDim", ["0,40", "10,40", "5,45"], 3),
            ("JigOrdDim", ["0,40", "5,48"], 2),
            ("JigEntityDim", ["5,0", "5,5"], 2),
            ("Jig2LineAngDim", ["5,0", "0,5", "3,3"], 3),
            ("Jig3PointAngDim", ["5,0", "0,5", "3,3"], 3),
            ("Jig3PointAngDimArc", ["80,20", "80,25"], 2),
            # the editing jigs: the picked dimension only; the dimension chart
            # made before them resumes after each and is cancelled
            ("JigMoveDimLine", ["5,-30", "5,-35", "^C"], 1),
            ("JigMoveDimText", ["5,-35", "7,-38", "^C"], 1),
        ]
        script = ["_line", "0,0", "10,0", "", "_line", "0,0", "0,10", "", "_line", "0,20", "10,20", "",
                  "_line", "20,0", "30,0", "", "_circle", "50,0", "5", "_setvar", "POLYSIDES", "5",
                  "_arc", "90,10", "80,20", "70,10"]
        for name, answers, _ in cases:
            if name == "JigMoveDimLine":
                script += ["cv 1000 24 x", "0,-20", "10,-20", "5,-30", "^C"]
            script += ["CVTESTJIG", name] + answers
        out, records, _ = self.run_script(script)
        self.assertEqual([int(re.search(r"ids=(\d+)", r).group(1)) for r in records],
                         [ids for _, _, ids in cases], out)
        self.assertNotIn("Unknown jig", out)

    def test_circle_leaves_its_placeholder(self):
        out, records, doc = self.run_script([
            "CVTESTJIG", "JigCircle", "3,4", "~6,4", "8,4",
            "CVTESTJIG", "JigCircle", "3,4", "~6,4", "^C",
        ])
        self.assertEqual(records, ["TESTREC option=p value=0 ids=1 points=3,4,0 8,4,0"], out)
        # the empty placeholder that the circle command gives its geometry
        circles = self.entities(doc, "CIRCLE")
        self.assertEqual(len(circles), 1, out)

    def test_trim_drag_is_undone_as_a_whole(self):
        out, records, doc = self.run_script([
            "_line", "0,0", "10,0", "",
            "_line", "0,5", "10,5", "",
            "CVTESTJIG", "JigTrim", "9,0", "~12,0", "7,0",
            "CVTESTJIG", "JigTrim", "1,5", "~-3,5", "2,5",
            "_u",
        ])
        self.assertEqual(records, [
            "TESTREC option=p value=0 ids=1 points=9,0,0 7,0,0",
            "TESTREC option=p value=0 ids=1 points=1,5,0 2,5,0",
        ], out)
        lines = sorted((xy(e.dxf.start), xy(e.dxf.end)) for e in self.entities(doc, "LINE"))
        # the first trim stays; undo gives the second line its shape before the drag
        self.assertEqual(lines, [((0, 0), (7, 0)), ((0, 5), (10, 5))])

    def test_dimension_drags_are_undone_as_a_whole(self):
        out, records, doc = self.run_script([
            "cv 1000 24 x", "0,0", "10,0", "5,10", "^C",
            "CVTESTJIG", "JigMoveDimLine", "5,10", "~5,25", "^C",
            # the dimension chart resumes after each accepted drag: cancelled
            "CVTESTJIG", "JigMoveDimLine", "5,10", "~5,14", "5,20", "^C",
            "CVTESTJIG", "JigMoveDimText", "5,20", "~9,30", "8,31", "^C",
            "_u", "_u",
        ])
        # the line drag leaves the old dimension line point and the text offset
        self.assertEqual(len(records), 2, out)
        self.assertRegex(records[0], r"ids=1 points=5,10,0 [-0-9.e]+,[-0-9.e]+,0 5,20,0$")
        self.assertRegex(records[1], r"ids=1 points=8,31,0$")
        dims = self.entities(doc, "DIMENSION")
        self.assertEqual(len(dims), 1, out)
        dim = dims[0]
        # undo gives the dimension back as it was before either drag
        self.assertEqual(xy(dim.dxf.defpoint), (5, 10), out)
        self.assertFalse(dim.dxf.dimtype & 128, out)

if __name__ == "__main__":
    harness.main()
