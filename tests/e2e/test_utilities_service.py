"""The utilities service end to end: "cv 1005" requests from a script choose
the sheet in its dialogs, set the UCS by its Z axis with OSMODE kept whole,
hand a file name to LISP escaped, and place the mass-property text."""

import re

import harness

MODULES = ["--load", "cvacaddb24", "--load", "drafter24"]


class UtilitiesService(harness.E2ETest):
    prefix = "cv-e2e-utilities-"

    def test_sheet_dialogs_set_the_limits(self):
        script = self.script("sheets.scr", [
            "cv 1005 0 x", "press 213", "ok",            # DIN A2
            "(getvar \"LIMMAX\")",
            "cv 1005 1 x", "set 212 500", "set 213 300", "ok",   # free sheet
        ])
        dxf = self.path("out.dxf")
        r = self.cvhost(MODULES + ["--script", script, "--dxf", dxf])
        self.assertRan(r)
        self.assertIn("(594 420)", r.stdout)
        doc = harness.read_dxf(dxf)
        self.assertEqual(tuple(doc.header["$LIMMIN"])[:2], (0.0, 0.0))
        self.assertEqual(tuple(doc.header["$LIMMAX"])[:2], (500.0, 300.0))

    def test_sheet_dialogs_show_the_sheet_in_a_moved_and_turned_ucs(self):
        # The limits lie in the world; the view shows the whole sheet, its
        # middle in the view's centre, whatever UCS is current.
        script = self.script("sheets-ucs.scr", [
            "_ucs", "_o", "50,50", "_ucs", "_z", "30",
            "cv 1005 0 x", "press 213", "ok",            # DIN A2
            "(getvar \"VIEWCTR\")",
            "cv 1005 1 x", "set 212 500", "set 213 300", "ok",   # free sheet
            "(getvar \"VIEWCTR\")",
        ])
        r = self.cvhost(MODULES + ["--script", script])
        self.assertRan(r)
        centres = re.findall(r"\(([-\d.e]+) ([-\d.e]+) [-\d.e]+\)", r.stdout)
        self.assertEqual([(round(float(x), 6), round(float(y), 6)) for x, y in centres[-2:]],
                         [(297.0, 210.0), (250.0, 150.0)], r.stdout)

    def test_ucs_osmode_and_mass_property_text(self):
        script = self.script("utils.scr", [
            "(setvar \"OSMODE\" 16391)",
            "cv 1005 8 x",                               # Z along world -Y
            "(getvar \"OSMODE\")",
            "cv 1005 10 x",                              # and back to world Z
            "cv 1005 8 x",
            "cv 1005 21 x", "^C",                        # the text's drag cancelled: it stays
        ])
        dxf = self.path("out.dxf")
        r = self.cvhost(MODULES + ["--script", script, "--dxf", dxf])
        self.assertRan(r)
        out = r.stdout
        self.assertIn("16391", out)
        self.assertNotIn("Not implemented yet", out)
        self.assertIn("Zielpunkt", out)
        doc = harness.read_dxf(dxf)
        x = doc.header["$UCSXDIR"]
        y = doc.header["$UCSYDIR"]
        z = (x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0])
        self.assertEqual(tuple(round(v, 9) + 0.0 for v in z), (0.0, -1.0, 0.0))
        texts = doc.modelspace().query("MTEXT")
        self.assertEqual(len(texts), 1)
        # DXF writes a caret as "^ ".
        self.assertIn("Area: 0.00 mm^2\\PPerimeter: 0.00 mm\\P", texts[0].text.replace("^ ", "^"))

    def test_file_name_reaches_lisp_as_one_string(self):
        # The function is another module's; here the host reports it missing,
        # which shows the whole name arrived as one escaped string.
        script = self.script("lisp.scr", ["cv 1005 7 c:\\tvx\\a\"b.dwg"])
        r = self.cvhost(MODULES + ["--script", script])
        out = r.stdout
        self.assertIn('(cv_insert_contour "c:\\\\tvx\\\\a\\"b.dwg")', out)
        self.assertEqual(out.count("; error:"), 1, out)
        self.assertIn("no function definition: CV_INSERT_CONTOUR", out)


if __name__ == "__main__":
    harness.main()
