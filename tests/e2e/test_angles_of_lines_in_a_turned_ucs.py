"""The UCS, text and dimension angles taken from a picked line (`cv 1000 34`,
`81`, `82`) run along the line in a UCS turned over as in any other, as the
host's UCS OBject does."""

import math

import harness
from harness import suite_modules

XDIR = '(getvar "UCSXDIR")'


class AnglesOfLinesInATurnedUcs(harness.E2ETest):
    prefix = "cv-e2e-turned-angles-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_angles_along_the_picked_line(self):
        line = ["_line", "0,0", "100,50", ""]
        out, doc = self.session("angles", line + [
            "_ucs", "_x", "180",
            # A text along the line, then a dimension along it between its ends.
            "cv 1000 81 x", "50,-25", "^C",
            "cv 1000 50 x", "0,-80", "Hallo", "", "^C",
            "cv 1000 82 x", "50,-25", "^C",
            "cv 1000 24 x", "0,0", "100,-50", "80,-80", "^C",
            # The UCS's X axis along the line.
            "cv 1000 34 x", "50,-25", "^C", XDIR,
        ])
        along = (100 / math.hypot(100, 50), 50 / math.hypot(100, 50), 0.0)
        xdir = out.split(XDIR + "\n")[1].split("\n", 1)[0]
        self.assertEqual([round(float(c), 6) for c in xdir.strip("()").split()], [round(c, 6) for c in along], out)

        texts = doc.modelspace().query("TEXT")
        self.assertEqual(len(texts), 1, out)
        turn = math.radians(texts[0].dxf.rotation)
        direction = texts[0].ocs().to_wcs((math.cos(turn), math.sin(turn), 0))
        self.assertEqual([round(c, 6) + 0.0 for c in direction], [round(c, 6) for c in along], out)

        dims = doc.modelspace().query("DIMENSION")
        self.assertEqual(len(dims), 1, out)
        # Its dimension line runs along the line (either way).
        turn = math.radians(dims[0].dxf.angle)
        direction = dims[0].ocs().to_wcs((math.cos(turn), math.sin(turn), 0))
        self.assertAlmostEqual(abs(direction[0] * along[0] + direction[1] * along[1]), 1.0, places=6)


if __name__ == "__main__":
    harness.main()
