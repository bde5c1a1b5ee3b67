"""Transformation and the mechanical layers end to end, through the test
module's CVDBXFORM and CVDBMECH: a window of two lines copied by a
translation (the copies become the selection), one line moved in place, and
the add-on's layer asked for without and with the mechanical add-on loaded.
The DXF holds the lines where the transforms put them and the add-on's layer
only when the add-on was there."""

import harness
from harness import read_dxf


def lines(doc):
    return sorted((round(e.dxf.start.x, 6), round(e.dxf.start.y, 6), round(e.dxf.end.x, 6),
                   round(e.dxf.end.y, 6)) for e in doc.modelspace().query("LINE")
                  if e.dxf.start != e.dxf.end)


class CvdbXform(harness.E2ETest):
    prefix = "cv-e2e-xform-"

    def run_script(self, name, lines_, extra=()):
        script = self.script(name + ".scr", lines_)
        dxf = self.path(name + ".dxf")
        r = self.cvhost(["--load", "cvacaddb24", "--load", "cvdbtestplugin", *extra, "--script", script,
                         "--dxf", dxf])
        self.assertRan(r)
        return r.stdout, read_dxf(dxf)

    def test_copy_and_move_by_two_points(self):
        out, doc = self.run_script("xform", [
            "_line", "0,0", "100,0", "",
            "_line", "0,10", "100,10", "",
            # Both lines copied 100 up: the array holds the two copies.
            "CVDBXFORM", "W", "-10,-5", "110,15", "", "1", "0,0", "0,100",
            # The lower original moved 50 to the right in place.
            "CVDBXFORM", "W", "-10,-5", "110,5", "", "0", "0,0", "50,0",
            # Nothing selected: nothing to do, and nothing fails.
            "CVDBXFORM", "", "0", "0,0", "1,1",
            "",
        ])
        self.assertIn("TransformEntities: 0\nids: 2", out)
        self.assertIn("TransformEntities: 0\nids: 1", out)
        self.assertIn("TransformEntities: 0\nids: 0", out)
        self.assertEqual(lines(doc), [(0.0, 10.0, 100.0, 10.0), (0.0, 100.0, 100.0, 100.0),
                                      (0.0, 110.0, 100.0, 110.0), (50.0, 0.0, 150.0, 0.0)])
        self.assertAuditClean(doc)

    def test_mechanical_layer_without_and_with_the_add_on(self):
        # Without the add-on the user is told (the message box is answered
        # with Enter) and there is no layer.
        out, doc = self.run_script("nomech", ["CVDBMECH", "AM_CL", "", ""])
        self.assertIn("IsAvailable: 0\n", out)
        self.assertIn("\nGetMechanicalLayer: null\n", out)
        self.assertNotIn("AM_CL", [layer.dxf.name for layer in doc.layers])

        out, doc = self.run_script("mech", ["CVDBMECH", "am_cl", ""], extra=("--load", "acadm"))
        # The add-on's layer command talks in between.
        self.assertIn("IsAvailable: 1\n", out)
        self.assertIn("\nGetMechanicalLayer: AM_CL\n", out)
        self.assertIn("AM_CL", [layer.dxf.name for layer in doc.layers])
        # The current layer is the one before.
        self.assertEqual(doc.header.get("$CLAYER"), "0")
        self.assertAuditClean(doc)


if __name__ == "__main__":
    harness.main()
