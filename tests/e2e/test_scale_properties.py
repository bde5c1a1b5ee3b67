"""The scaled properties in cvhost's property palette (PROPERTIES): a circle
shows its radius, diameter, circumference and area multiplied by its drawing
scale, a typed diameter sets the radius, read-only and bad values are
refused, and the DXF export keeps the result."""

import math
import re

import harness
from harness import read_dxf


class ScaleProperties(harness.E2ETest):
    prefix = "cv-e2e-scale-"

    def run_script(self, lines):
        script = self.script("s.scr", lines)
        dxf = self.path("s.dxf")
        r = self.cvhost(["--load", "cvacaddb24", "--load", "CRVNscale18", "--script", script, "--dxf", dxf])
        return r, read_dxf(dxf)

    @staticmethod
    def listed(out):
        """The values of every listing, in order: [(name, value), ...]."""
        return [(m.group(1), float(m.group(2)))
                for m in re.finditer(r"\[Corvane 2007\] (\S+) = (\S+)", out)]

    def test_scaled_values_listed_and_a_diameter_set(self):
        r, doc = self.run_script([
            "_circle", "0,0", "5",
            "_line", "20,0", "23,4", "",
            # The scale of the circle: 2.
            "PROPERTIES", "5,0", "", "Maßstab", "2", "",
            # Listed in the scaled units; the diameter typed as 30.
            "PROPERTIES", "5,0", "", "Durchmesser", "30", "",
            "PROPERTIES", "21.5,2", "", "", "",
        ])
        self.assertRan(r)
        values = self.listed(r.stdout)
        second = dict(values[5:10])
        self.assertEqual(second["Radius"], 10)
        self.assertEqual(second["Durchmesser"], 20)
        self.assertAlmostEqual(second["Umfang"], 20 * math.pi, places=9)
        self.assertAlmostEqual(second["Fläche"], 100 * math.pi, places=9)
        self.assertEqual(second["Maßstab"], 2)
        self.assertEqual(dict(values[10:]), {"Länge": 5, "Maßstab": 1})
        self.assertIn("Länge = 5 (read-only)", r.stdout)
        circles = doc.modelspace().query("CIRCLE")
        self.assertEqual(len(circles), 1)
        self.assertAlmostEqual(circles[0].dxf.radius, 7.5, places=12)

    def test_read_only_and_bad_values_are_refused(self):
        r, doc = self.run_script([
            "_circle", "0,0", "5",
            "_line", "20,0", "23,4", "",
            "PROPERTIES", "5,0", "", "Radius", "0", "-3", "nan", "", "",
            "PROPERTIES", "21.5,2", "", "Länge", "",
        ])
        self.assertEqual(r.stdout.count("Invalid value for Radius"), 3, r.stdout)
        self.assertIn("Property Länge is read-only", r.stdout)
        self.assertIn("4 input error(s)", r.stderr)
        self.assertAlmostEqual(doc.modelspace().query("CIRCLE")[0].dxf.radius, 5.0, places=12)

if __name__ == "__main__":
    harness.main()
