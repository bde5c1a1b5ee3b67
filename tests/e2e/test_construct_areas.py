"""The area commands end to end through "cv": two areas added and one
subtracted through the host's boundary and mass-properties report, the
total shown by the utilities service; no report file is left behind; the
boundaries go into the work list; a solid hatch steps its colour."""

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
        ])
        self.assertIn("Area: 100.00", out)
        self.assertIn("Perimeter: 80.00", out)  # a subtracted area adds its boundary
        self.assertNotIn("fehlgeschlagen", out)
        left = [f for _, _, files in os.walk(self.root) for f in files if f.endswith(".mpr")]
        self.assertEqual(left, [])
        self.assertEqual(len(doc.modelspace().query("REGION")), 0)  # measured, then erased
        self.assertEqual(len(doc.modelspace().query("LWPOLYLINE")), 2, out)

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
