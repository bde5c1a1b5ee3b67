"""An assembly part (a variant whose view is a solid) placed from the main
dialog with every module of the suite loaded (the build's
corvane-modules.txt, as scripts/run loads them), at drawing scales other
than 1:1, in the world and in a UCS: the part stands at the insertion point
the user gives, drawn at the drawing's scale about it."""

import itertools
import math
import os

import harness
from test_kmdprobe_evaluate import BLOCK, Library
from harness import suite_modules

KELMONDA = os.path.join("drives", "c", "Program Files", "Wexmoor", "Corvane 2024", "Kelmonda")

# The solid of the variant "Block" in its own terms: a box of 30 x 20 x 10
# moved 5 along X, united with a sphere of diameter 16 at the origin; the
# host takes a solid's extents from the boxes of its pieces, turned with it.
BOXES = [((5, 0, 0), (35, 20, 10)), ((-8, -8, -8), (8, 8, 8))]


def _rot_z(deg):
    c, s = math.cos(math.radians(deg)), math.sin(math.radians(deg))
    return lambda v: (v[0] * c - v[1] * s, v[0] * s + v[1] * c, v[2])


# (name, the commands, a UCS direction in the world, the UCS origin)
UCSS = [
    ("world", [], lambda v: v, (0, 0, 0)),
    ("UCS Z 30, origin moved", ["_ucs", "_o", "20,-10,0", "_ucs", "_z", "30"], _rot_z(30), (20, -10, 0)),
]
# (name, the drawing scale as the settings take it)
SCALES = [("1:5", 5.0), ("2:1", 0.5)]


class KelmondaAssembly(harness.E2ETest):
    prefix = "cv-e2e-kelmonda-assembly-"

    def test_an_assembly_part_stands_at_the_point_given(self):
        # The first run lays out the installation; the library joins its register.
        self.assertRan(self.cvhost(["--script", self.write("empty.scr", "")]))
        kelmonda = os.path.join(self.root, KELMONDA)
        with open(os.path.join(kelmonda, "Normteile", "BAUGR.KMD"), "wb") as f:
            f.write(Library().build([BLOCK]))
        with open(os.path.join(kelmonda, "KELMONDA.REG"), "ab") as f:
            f.write(b"Baugruppen;Normteile\\BAUGR.KMD;\n")

        for (ucs, commands, turn, origin), (name, scale) in itertools.product(UCSS, SCALES):
            with self.subTest(ucs=ucs, scale=name):
                dxf = self.path("out.dxf")
                script = self.script("s.scr", ["cv 1006 0 x", f"{scale:g}", *commands,
                                               "(C:fKelmonda)", "select libralist 2", "select varialist 0", "ok",
                                               "100,50", "_zoom", "_e"])
                r = self.cvhost(suite_modules() + ["--script", script, "--dxf", dxf])
                self.assertRan(r)
                self.assertIn("Einf\u00fcgepunkt: 100,50", r.stdout)
                doc = harness.read_dxf(dxf)
                # The part's group has its origin at the point given.
                at = tuple(o + c for o, c in zip(origin, turn((100, 50, 0))))
                markers = [tuple(round(c, 6) + 0.0 for c in m.dxf.insert)
                           for m in doc.modelspace().query("INSERT") if m.dxf.name.startswith("CV_GRP")]
                self.assertEqual(markers, [tuple(round(c, 6) + 0.0 for c in at)], r.stdout)
                # The solid at the drawing's scale, about that point.
                points = [turn(tuple(c / scale for c in corner))
                          for box in BOXES for corner in itertools.product(*zip(*box))]
                low = tuple(round(a + min(p[i] for p in points), 6) + 0.0 for i, a in enumerate(at))
                high = tuple(round(a + max(p[i] for p in points), 6) + 0.0 for i, a in enumerate(at))
                box = [tuple(round(c, 6) + 0.0 for c in doc.header[v]) for v in ("$EXTMIN", "$EXTMAX")]
                self.assertEqual(box, [low, high], r.stdout)


if __name__ == "__main__":
    harness.main()
