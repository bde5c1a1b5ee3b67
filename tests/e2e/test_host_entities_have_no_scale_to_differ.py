"""Lines the host drew carry no scale of the suite, so they differ in scale
from nothing: in a drawing at 1:5, with the modules of the build's
corvane-modules.txt, a dimension from a free point to the end of such a line,
one between the ends of two of them and a chain through them are made, in
the session that drew them and in a new one that opened the drawing saved."""

import harness
from harness import suite_modules

DIFFER = "Die Elemente haben verschiedene Ma\u00dfst\u00e4be."
DRAWING = ["cv 1006 0 x 5", "_line", "300,1000", "400,1000", "", "_line", "300,900", "400,900", ""]
DIMENSIONS = [
    "cv 20 41 x", "150,1000", "300,1000", "225,1030", "^C",            # free point to a host line's end
    "cv 20 41 x", "300,900", "400,1000", "450,950", "^C",              # ends of two host lines
    "cv 20 57 x", "150,900", "300,900", "225,870", "400,900", "^C",    # a chain through host line ends
]


class HostEntitiesHaveNoScaleToDiffer(harness.E2ETest):
    prefix = "cv-e2e-host-scale-"
    modules = suite_modules()

    def measured(self, doc):
        return sorted(round(d.dxf.actual_measurement, 6) for d in doc.modelspace().query("DIMENSION"))

    def test_dimensions_to_lines_the_host_drew_in_a_scaled_drawing(self):
        dwg = self.path("d.dwg")
        out, doc = self.session("drawn", DRAWING + DIMENSIONS)
        self.assertNotIn(DIFFER, out)
        self.assertEqual(len(doc.modelspace().query("DIMENSION")), 4, out[-3000:])
        made = self.measured(doc)

        self.session("saved", DRAWING, save=dwg)
        out, doc = self.session("opened", DIMENSIONS, open_dwg=dwg)
        self.assertNotIn(DIFFER, out)
        self.assertEqual(self.measured(doc), made, out[-3000:])


if __name__ == "__main__":
    harness.main()
