"""The drawing's named records of cvacaddb24 end to end: a cvhost script
through the test module cvdbtestplugin sets the arrow and text settings,
pushes them into the dimension variables, makes layers, a text style and a
linetype; the DXF export shows the layers, the style, the arrow block and
the suite's dimension styles."""

import math

import harness
from harness import read_dxf


class CvdbTables(harness.E2ETest):
    prefix = "cv-e2e-cvdbtables-"

    def run_script(self, lines):
        script = self.script("t.scr", lines)
        dxf = self.path("t.dxf")
        r = self.cvhost(["--load", "cvacaddb24", "--load", "cvdbtestplugin", "--script", script, "--dxf", dxf])
        self.assertRan(r)
        return r.stdout, read_dxf(dxf)

    def test_settings_arrows_layers_and_styles(self):
        out, doc = self.run_script([
            "CVDBVARS", "Scale", "2", "GroupMode", "1", "SaveCvData", "0", "KMD2GroupMode", "0",
            "DimArrowType", "0", "DimArrowStyle", "1", "DimArrowAngle", "2", "DimPrefix", "M", "",
            "(setvar \"DIMLFAC\" 0.001)",
            "CVDBARROWS",
            # The second time the arrow block is there already.
            "CVDBARROWS",
            "CVDBLAYER", "Teil/1 oben",
            "CVDBLAYER", "Teil/1 oben",
            "CVDBSTYLE", "CV_ISO", "",
            "CVDBLTYPE", "ACAD_ISO04W100",
            "CVDBLTYPE", "KEINE",
            "CVDBVPORTS", "CV4",
            "CVDBVPORTS", "CV4",
            "",
        ])
        for line in ("Scale: 2", "GroupMode: 1", "SaveCvData: 0", "KMD2GroupMode: 0", "DimArrowType: 0",
                     "DimArrowStyle: 1", "DimArrowAngle: 2", "DimPrefix: M"):
            self.assertIn(line, out)
        self.assertEqual(out.count("UpdateDimArrow: 0"), 1)
        self.assertEqual(out.count("UpdateDimArrow: 95"), 1)
        self.assertEqual(out.count("UpdateDimPrefixSuffix: 0"), 2)
        self.assertIn("CreateLayer: 0", out)
        self.assertIn("CreateLayer: 26", out)
        self.assertIn("CreateTextStyle: 0", out)
        self.assertIn("CreateLinetype: 0", out)
        self.assertIn("CreateLinetype: 22", out)
        self.assertEqual(out.count("CreateViewportConfiguration: 0"), 2)

        header = doc.header
        self.assertEqual(header["$DIMBLK1"], "_CLOSED30")
        self.assertEqual(header["$DIMBLK2"], "_CLOSED30")
        self.assertAlmostEqual(header["$DIMASZ"], 2.9)
        self.assertEqual(header["$DIMPOST"], "M<>m")

        layer = doc.layers.get("Teil_1_oben")
        self.assertEqual(layer.dxf.color, 7)
        self.assertEqual(layer.dxf.linetype.upper(), "CONTINUOUS")
        self.assertEqual(len([l for l in doc.layers if l.dxf.name.lower() == "teil_1_oben"]), 1)
        self.assertEqual(doc.styles.get("CV_ISO").dxf.font, "isoct.shx")
        self.assertIn("ACAD_ISO04W100", doc.linetypes)
        self.assertNotIn("KEINE", doc.linetypes)

        # Four tiles under one name, made once.
        tiles = doc.viewports.get_config("CV4")
        self.assertEqual(sorted((tuple(v.dxf.lower_left)[:2], tuple(v.dxf.upper_right)[:2]) for v in tiles),
                         [((0, 0), (0.5, 0.5)), ((0, 0.5), (0.5, 1)), ((0.5, 0), (1, 0.5)), ((0.5, 0.5), (1, 1))])

        # The arrow: a closed 30-degree triangle of three lines, tip at the base point.
        arrow = doc.blocks.get("_CLOSED30")
        self.assertEqual(tuple(arrow.block.dxf.base_point), (1, 0, 0))
        lines = list(arrow.query("LINE"))
        self.assertEqual(len(lines), 3)
        half = math.tan(math.radians(15))
        ends = sorted(tuple(round(c, 6) for c in p) for e in lines for p in (e.dxf.start, e.dxf.end))
        self.assertEqual(ends, sorted([(0, round(half, 6), 0), (0, round(-half, 6), 0), (1, 0, 0),
                                       (0, round(half, 6), 0), (1, 0, 0), (0, round(-half, 6), 0)]))
        for e in lines:
            self.assertEqual(e.dxf.layer, "0")
            self.assertEqual(e.dxf.color, 0)
            self.assertEqual(e.dxf.linetype.upper(), "BYBLOCK")

        # The suite's dimension styles, not made current.
        corvane = doc.dimstyles.get("corvane")
        self.assertAlmostEqual(corvane.dxf.dimasz, 3.5)
        self.assertEqual(corvane.dxf.dimtofl, 1)
        self.assertEqual(doc.dimstyles.get("corvane$4").dxf.dimtofl, 0)
        self.assertNotEqual(header.get("$DIMSTYLE", "Standard").lower(), "corvane")
        self.assertAuditClean(doc)


if __name__ == "__main__":
    harness.main()
