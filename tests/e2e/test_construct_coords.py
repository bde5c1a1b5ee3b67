"""Coordinate markers end to end through "cv": each marker is a block
"CV_COORD<n>_<k>" with its leader and shoulder and the attributes of its
number and its real-world coordinates from the UCS origin; a turned UCS is
refused with text 253. Position numbers are balloons "CV_POSNR<n>_<k>"
with the attributes of the library's layout file, opened in the host's
attribute dialog."""

import harness

MODULES = ["--load", "cvacaddb24", "--load", "drafter24"]


class ConstructCoords(harness.E2ETest):
    prefix = "cv-e2e-coords-"
    modules = MODULES

    def test_markers(self):
        out, doc = self.run_script([
            "UCS", "_o", "100,50",
            "cv 1000 84 x", "10,10", "30,20", "20,5", "0,0", "^C",
            "UCS", "_z", "30",
            "cv 1000 84 x", "5,5", "^C",
        ])
        inserts = doc.modelspace().query("INSERT")
        self.assertEqual([i.dxf.name for i in inserts], ["CV_COORD1_0", "CV_COORD2_0"], out)
        values = [{a.dxf.tag: a.dxf.text for a in i.attribs} for i in inserts]
        self.assertEqual(values[0]["CV_COORD1"], "1")
        self.assertEqual(values[0]["CV_COORDXPOS"].strip(), "10")
        self.assertEqual(values[0]["CV_COORDYPOS"].strip(), "10")
        self.assertEqual(values[1]["CV_COORDXPOS"], "%15s" % "20")
        self.assertEqual(values[1]["CV_COORD2"], "0.000000")
        self.assertEqual([a.dxf.tag for a in inserts[0].attribs],
                         ["CV_COORD1", "CV_COORDXPOS", "CV_COORDYPOS", "CV_COORD2"])
        self.assertEqual([a.is_invisible for a in inserts[0].attribs], [False, True, True, True])
        block = doc.blocks.get("CV_COORD1_0")
        self.assertEqual([e.dxf.tag for e in block.query("ATTDEF")],
                         ["CV_COORD1", "CV_COORD2", "CV_COORDXPOS", "CV_COORDYPOS"])
        self.assertEqual(len(block.query("LINE")), 2)  # leader and shoulder
        self.assertIn("** Das BKS ist gedreht; Koordinaten sind nicht m\u00f6glich. **", out)

    def test_position_numbers(self):
        out, doc = self.run_script([
            "LINE", "0,0", "10,0", "",
            "cv 1000 75 x", "5,0", "20,20", "", "", "", "", "", "", "^C",
        ])
        inserts = doc.modelspace().query("INSERT")
        self.assertEqual([i.dxf.name for i in inserts], ["CV_POSNR1_0"], out)
        self.assertEqual([a.dxf.tag for a in inserts[0].attribs],
                         ["CV_POS1", "CV_POS_ARTNR", "CV_POS_BENENNUNG", "CV_POS_MENGE", "CV_POS_WERKSTOFF",
                          "CV_POS_NORM"])
        self.assertEqual(inserts[0].attribs[0].dxf.text, "1")
        block = doc.blocks.get("CV_POSNR1_0")
        self.assertEqual(len(block.query("CIRCLE")), 1)
        self.assertEqual(len(block.query("LINE")), 1)  # the leader


if __name__ == "__main__":
    harness.main()
