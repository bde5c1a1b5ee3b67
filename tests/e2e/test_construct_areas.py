"""The area commands end to end through "cv": two areas added and one
subtracted through the host's boundary and mass-properties report, the
total shown by the utilities service; no report file is left behind; the
boundaries go into the work list, and a measurement leaves them there; a
solid hatch steps its colour."""

import os

import harness

MODULES = ["--load", "cvacaddb24", "--load", "drafter24"]


class ConstructAreas(harness.E2ETest):
    prefix = "cv-e2e-areas-"
    modules = MODULES

    def test_mass_properties_and_boundaries(self):
        out, doc = self.run_script([
            "cv 1000 2 x", "0,0", "10,10", "20,0", "24,6", "^C",   # two rectangles
            "cv 1000 94 x", "5,5", "", "22,3", "", "^C",
            "cv 1000 95 x", "22,3", "", "^C",
            "cv 1005 20 x", "^C",
            "cv 1000 48 x", "5,5", "22,3", "^C",
            "cv 1000 94 x", "5,5", "", "^C",   # measured again: the boundaries stay
        ])
        self.assertIn("Area: 100.00", out)
        self.assertIn("Perimeter: 80.00", out)  # a subtracted area adds its boundary
        self.assertNotIn("fehlgeschlagen", out)
        left = [f for _, _, files in os.walk(self.root) for f in files if f.endswith(".mpr")]
        self.assertEqual(left, [])
        self.assertEqual(len(doc.modelspace().query("REGION")), 0)  # measured, then erased
        self.assertEqual(len(doc.modelspace().query("LWPOLYLINE")), 2, out)
        # A boundary in the work list, the other area measured: the work
        # list's offset still finds its boundary.
        out, doc = self.run_script([
            "cv 1000 2 x", "0,0", "10,10", "20,0", "24,6", "^C",
            "cv 1000 48 x", "5,5", "^C",
            "cv 1000 94 x", "22,3", "", "^C",
            "cv 1002 14 arg", "1", "5,5", "^C",
        ])
        self.assertNotIn("Cannot offset that object.", out)
        # The offset replaces the work list (its temporary boundary goes).
        made = doc.modelspace().query("LWPOLYLINE")
        self.assertEqual(len(made), 1, out)
        xs = sorted({round(p[0], 6) for p in made[0].get_points("xy")})
        self.assertEqual(xs, [1, 9], out)

    def test_solid_hatch_colour(self):
        out, doc = self.run_script([
            "cv 1000 2 x", "0,0", "10,10", "^C",
            "-BHATCH", "_P", "SOLID", "5,5", "",
            "cv 1000 68 x", "0,5", "0,5", "^C",
        ])
        hatches = doc.modelspace().query("HATCH")
        self.assertEqual(len(hatches), 1, out)
        self.assertEqual(hatches[0].dxf.color, 2, out)  # by layer, then 1, then 2


if __name__ == "__main__":
    harness.main()
