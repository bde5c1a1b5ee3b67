"""A curve divided after a part was placed: its pieces become the group
CV_TEILE, which the group editor palette shows in the drawing's branch,
opened already by the part's group, once the branch is opened again; the
palette's "Bezugspunkt ändern" on it puts the group's origin marker at the
point typed, in every UCS as the same steps put it in the world carried by
the UCS, and the drawing opened in a second process keeps it there."""

import math

from ezdxf.math import UCS, Vec3

import harness
from harness import suite_modules, ucs_axes

TITLE = "Corvane 2024  Gruppeneditor"
C, S = math.cos(math.radians(30)), math.sin(math.radians(30))


KINDS = [
    ("world", (0, 0, 0), ((1, 0, 0), (0, 1, 0))),
    ("about Z", (0, 0, 0), ((C, S, 0), (-S, C, 0))),
    ("front view", (0, 0, 0), ((1, 0, 0), (0, 0, 1))),
    ("about Y", (0, 0, 0), ((C, 0, S), (0, 1, 0))),
    ("tilted", (0, 0, 0), ucs_axes((2, 1, 1), (-1, 2, 1.5))),
    ("moved off z 0", (40, -25, 12), ((C, S, 0), (-S, C, 0))),
]

# A screw placed from the parts library (its group opens the drawing's
# branch of the palette), an arc divided in two, the new origin of the
# pieces' group chosen from its menu in the palette. Points typed in the UCS.
SCREW = ["(C:fKelmonda)", "select libralist 0", "select varialist 0", "select valuelist 0", "ok",
         "set edb1 30", "ok", "145,25", "0"]
DIVIDED = ["cv 1000 15 x", "310,225", "205,160", "320,155", "^C",
           "cv 1000 69 x", "237.210052,125.242176", "2", "^C"]
NEW_ORIGIN = ["UIACTION", TITLE, "expand 200 0", "UIACTION", TITLE, "rclick 200 0/CV_TEILE",
              "choose 32789", "95,155", "^C"]
TYPED = (95, 155, 0)


def typed(p):
    return ",".join(f"{c:.6f}" for c in p)


def ucs_lines(origin, x, y):
    o = Vec3(origin)
    return ["_ucs", "_3", typed(o), typed(o + Vec3(x) * 100), typed(o + Vec3(y) * 100)]


def origin_markers(doc):
    """Where the origin markers of the groups without attributes stand, in the world."""
    return [Vec3(ref.matrix44().origin) for ref in doc.modelspace().query("INSERT")
            if ref.dxf.name == "CV_GRPBLK"]


class PaletteOriginOfADividedCurveInEveryUcs(harness.E2ETest):
    prefix = "cv-e2e-palette-origin-ucs-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_the_new_origin_stands_where_the_world_run_carried_by_the_ucs_puts_it(self):
        for name, origin, (x, y) in KINDS:
            with self.subTest(ucs=name):
                tag = name.replace(" ", "-")
                saved = self.path(tag + ".dwg")
                out, doc = self.session(tag, ucs_lines(origin, x, y) + SCREW + DIVIDED + NEW_ORIGIN, save=saved)
                self.assertNotIn("No tree item", out)
                want = UCS(origin=origin, ux=x, uy=y).to_wcs(Vec3(TYPED))
                got = origin_markers(doc)
                self.assertEqual(len(got), 1, out[-3000:])
                self.assertTrue(got[0].isclose(want, abs_tol=1e-6), f"marker at {got[0]}, expected {want}")

                # Opened in a second process: the marker where it was put.
                out, doc = self.session(tag + "-again", [], open_dwg=saved)
                got = origin_markers(doc)
                self.assertEqual(len(got), 1, out[-3000:])
                self.assertTrue(got[0].isclose(want, abs_tol=1e-6), f"marker at {got[0]}, expected {want}")


if __name__ == "__main__":
    harness.main()
