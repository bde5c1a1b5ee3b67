"""The entity protocol of cvacaddb24 end to end: a cvhost script through the
test module cvdbtestplugin trims, lengthens and splits curves, marks,
restores and queries block references, turns a hatch and mirrors a text;
the DXF export shows the results."""

import math

import harness
from harness import read_dxf


def line_ends(doc):
    return sorted((tuple(round(c, 6) for c in e.dxf.start), tuple(round(c, 6) for c in e.dxf.end))
                  for e in doc.modelspace().query("LINE"))


class CvdbProtocols(harness.E2ETest):
    prefix = "cv-e2e-cvdbproto-"

    def run_script(self, lines):
        script = self.script("p.scr", lines)
        dxf = self.path("p.dxf")
        r = self.cvhost(["--load", "cvacaddb24", "--load", "cvdbtestplugin", "--script", script, "--dxf", dxf])
        self.assertRan(r)
        return r.stdout, read_dxf(dxf)

    def test_curves_trim_lengthen_and_split(self):
        out, doc = self.run_script([
            # A line cut by two crossing lines: its middle is trimmed away,
            # then what is left at the start is lengthened by 5.
            "_line", "0,0", "100,0", "",
            "_line", "30,-10", "30,10", "",
            "_line", "60,-10", "60,10", "",
            "CVDBTRIM", "50,0",
            "CVDBLENGTHEN", "10,0", "End", "Relative", "5",
            # A circle split at two points, then trimmed by a line: the
            # short arc on the right stays.
            "_circle", "200,0", "10",
            "_line", "205,-20", "205,20", "",
            "CVDBPROTO", "SplitAtPoints", "190,0", "200,10", "200,-10", "",
            "CVDBTRIM", "190,0",
            # An elliptical arc, trimmed right of a crossing line.
            "CVDBMAKE", "Ellipse", "300,0", "320,0", "0.5", "0", "180",
            "CVDBPROTO", "GetDefPointKind", "300,10", "280,0",
            "_line", "300,-5", "300,20", "",
            "CVDBTRIM", "310,8.660254037844386",
            # A closed 2D polyline: a point inside, vertices 0 and 2 moved.
            "CVDBMAKE", "Polyline2d", "Y", "0,100", "0", "40,100", "0", "40,140", "0", "0,140", "0", "",
            "CVDBPROTO", "IsPointInside", "20,100", "20,120",
            "CVDBPROTO", "IsPointInside", "20,100", "60,120",
            "CVDBPROTO", "MoveDefiningPoints", "20,100", "0", "2", "", "0,-10,0",
            "",
        ])
        self.assertIn("TrimAtPoint: 0", out)
        self.assertIn("GetLengthenPoint: 35,0,0", out)
        self.assertIn("SplitAtPoints: - | 200,10,0;200,-10,0 | 2", out)
        self.assertIn("GetDefPointKind: 2", out)
        self.assertIn("IsPointInside: 1", out)
        self.assertIn("IsPointInside: 0", out)
        self.assertEqual(out.count("TrimAtPoint: 0"), 3)

        lines = line_ends(doc)
        self.assertIn(((0, 0, 0), (35, 0, 0)), lines)
        self.assertIn(((60, 0, 0), (100, 0, 0)), lines)
        self.assertNotIn(((0, 0, 0), (100, 0, 0)), lines)
        self.assertEqual(len(doc.modelspace().query("CIRCLE")), 0)
        arcs = doc.modelspace().query("ARC")
        self.assertEqual(len(arcs), 1)
        arc = arcs[0]
        self.assertAlmostEqual(arc.dxf.radius, 10)
        self.assertAlmostEqual(arc.dxf.start_angle % 360, 300, places=6)
        self.assertAlmostEqual(arc.dxf.end_angle % 360, 60, places=6)
        # The arc keeps the circle's drawing scale in the suite's data.
        tags = [(t.code, t.value) for t in arc.get_xdata("CORVANEQ9Z4")]
        self.assertIn((1070, 41), tags)
        ellipses = doc.modelspace().query("ELLIPSE")
        self.assertEqual(len(ellipses), 1)
        self.assertAlmostEqual(ellipses[0].dxf.start_param, math.pi / 2)
        self.assertAlmostEqual(ellipses[0].dxf.end_param, math.pi)
        poly = doc.modelspace().query("POLYLINE")[0]
        self.assertEqual([tuple(v.dxf.location) for v in poly.vertices],
                         [(0, 90, 0), (40, 100, 0), (40, 130, 0), (0, 140, 0)])
        self.assertAuditClean(doc)

    def test_block_references_hatches_and_texts(self):
        block = lambda name, x: [
            "_line", f"{x},0", f"{x + 10},0", "",
            "_circle", f"{x},20", "2",
            "-BLOCK", name, f"{x},0", f"{x + 5},0", f"{x},22", "",
        ]
        out, doc = self.run_script(
            block("MARKED", 1000) + block("SHOWN", 2000) + [
                "-INSERT", "MARKED", "700,0", "1", "1", "0",
                "-INSERT", "SHOWN", "700,100", "1", "1", "0",
                # Mark the first; mark and restore the second.
                "CVDBPROTO", "SetDisplayMode", "705,0", "3", "Y",
                "CVDBPROTO", "SetDisplayMode", "705,100", "3", "Y",
                "CVDBPROTO", "SetDisplayMode", "705,100", "0", "N",
                "CVDBPROTO", "GetClosestPoint", "705,0", "704,3", "0,0,1", "N",
                # Hatch data whose boundary handle resolves to nothing: no hatch block.
                "CVDBXDATA", "705,100", "ACAD", "1000", "HATCH", "1000", "_U", "1005", "FFFF", "",
                "CVDBPROTO", "GetHatchBlockData", "705,100",
                # A hatch turned with RotateHatch 0 keeps its pattern angle.
                "CVDBMAKE", "Hatch", "ANSI31", "15", "500,0", "520,0", "520,20", "500,20", "",
                "CVDBVARS", "RotateHatch", "0", "TextLayer", "TEXTE", "",
                "CVDBPROTO", "TransformEntity", "520,10", "Rotate", "500,0", "90",
                # A narrow text mirrored keeps its width; a multiline text
                # goes on the text layer.
                "_text", "10,200", "2.5", "0", "Hello",
                "CVDBPROTO", "TransformEntity", "11,201", "Mirror", "0,0", "0,10",
                "CVDBMAKE", "MText", "0,300", "Some text",
                "CVDBPROTO", "ApplyTypeLayer", "0,300",
                "CVDBPROTO", "GetClosestPoint", "0,300", "50,50", "0,0,1", "N",
                "",
            ])
        self.assertIn("GetClosestPoint: 0 | 704,0,0", out)
        self.assertIn("GetHatchBlockData: 0 |  | 0", out)
        self.assertIn("GetClosestPoint: 0 | 0,300,0", out)
        msp = doc.modelspace()
        inserts = {e.dxf.name: e for e in msp.query("INSERT")}
        self.assertEqual(inserts["MARKED"].dxf.color, 6)
        self.assertNotEqual(inserts["SHOWN"].dxf.color, 6)
        # Marked: the block's entities show the reference's colour (by
        # block) and keep their own as pen; restored: their own colour, no pen.
        for e in doc.blocks.get("MARKED"):
            self.assertEqual(e.dxf.color, 0)
            self.assertIn((1070, 62), [(t.code, t.value) for t in e.get_xdata("CORVANEQ9Z4")])
        for e in doc.blocks.get("SHOWN"):
            self.assertEqual(e.dxf.color, 256)
            if e.has_xdata("CORVANEQ9Z4"):
                self.assertNotIn((1070, 62), [(t.code, t.value) for t in e.get_xdata("CORVANEQ9Z4")])
        hatch = msp.query("HATCH")[0]
        self.assertAlmostEqual(hatch.dxf.pattern_angle, 15)
        xs = sorted(round(v[0], 6) for v in hatch.paths[0].vertices)
        self.assertEqual(xs, [480, 480, 500, 500])
        text = msp.query("TEXT")[0]
        self.assertAlmostEqual(text.dxf.width, 1.0)
        self.assertAlmostEqual(text.dxf.insert[0], -10)
        self.assertEqual(msp.query("MTEXT")[0].dxf.layer, "TEXTE")
        self.assertAuditClean(doc)


if __name__ == "__main__":
    harness.main()
