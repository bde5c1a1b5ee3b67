"""The suite's trim moves the end of an arc that the view shows nearer to the
pick, and its break cuts an arc at the crossing the view shows nearer: the
view looks along the world's Z axis whatever the UCS, so in a UCS whose
plane it sees edge-on (a front view) or at a slant that end or crossing may
lie farther from the pick in the UCS's plane. Typed in any UCS at drawing
scale 5, the edits give the drawing that the same input gives in the world
under a view turned with the UCS too (the world's view seeing the drawing as
the UCS's does), carried by the UCS's matrix; under a view turned to face
the UCS, the drawing the world's plan view gives. The curves are drawn in
one process and saved, with the view; a second process opens the drawing
and edits them."""

import re

from ezdxf.math import UCS

import harness
from harness import EVERY_UCS, suite_modules, typed, ucs_lines

SCALE = ["cv 1006 0 x", "5", "^C"]

# A three-point arc turned about a point beside it, and a rectangle around
# it; then the arc trimmed twice. The second pick lies 52.5 from the arc's
# end and 187 from its start in the UCS's plane; a front view shows it 5.5
# from the start and 44.9 from the end, and the start follows.
DRAWN = ["cv 1000 16 x", "250,30", "250,220", "170,250", "^C",
         "cv 1004 2 x", "293.56559,118.098472", "293.56559,118.098472", "293.56559,88.098472",
         "298.56559,133.098472", "^C",
         "cv 1000 2 x", "310,285", "75,80", "^C"]
TRIMS = ["cv 1000 42 x", "314.199248,152.630827", "334.199248,162.630827", "^C",
         "cv 1000 42 x", "324.165226,-18.992337", "339.165226,-33.992337", "^C"]
# The arc in the front view after the trims: its end kept, its start moved.
FRONT_TRIMMED = {(340.5118, 0.0, -31.97), (369.0793, 0.0, -46.1092)}

# Beside it, an arc of 245 degrees about (1050,50) cut twice by a steep line
# and broken where it is picked at 120 degrees: a front view shows the
# upper crossing nearer, the plane has the lower one nearer.
BROKEN = ["cv 1000 16 x", "1078.284271,78.284271", "1010,50", "1063.680806,12.412295", "^C",
          "cv 1000 1 x", "1020,-10", "1060,110", "^C"]
BREAK = ["cv 1000 86 x", "1056,98", "1030,84.641016", "^C"]


def rounded(p):
    return tuple(round(c, 4) + 0.0 for c in p)


def shapes(entities):
    """The lines and arcs as shapes in the world: a line's ends, an arc's
    centre, radius and ends (whichever way its normal points)."""
    out = []
    for e in entities:
        kind = e.dxftype()
        if kind == "LINE":
            out.append((kind,) + tuple(sorted([rounded(e.dxf.start), rounded(e.dxf.end)])))
        elif kind == "ARC":
            out.append((kind, rounded(e.ocs().to_wcs(e.dxf.center)), round(e.dxf.radius, 4))
                       + tuple(sorted([rounded(e.start_point), rounded(e.end_point)])))
    return sorted(out)


def z_axis(x, y):
    return (x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0])


def view_of(x, y):
    """The world's view direction seen from the UCS of axes x and y: the view
    point that shows the world's drawing as the UCS's view shows the UCS's."""
    return typed((x[2], y[2], z_axis(x, y)[2]))


class TrimAndBreakAsTheViewShows(harness.E2ETest):
    maxDiff = None
    prefix = "cv-e2e-trim-seen-"

    @property
    def modules(self):
        return suite_modules()

    def edited(self, name, first):
        """The drawing of `first` and DRAWN saved, opened in a second process,
        trimmed and broken: its output (which ends with the view direction
        asked there) and drawing."""
        saved = self.path(name + ".dwg")
        self.session(name + "-drawn", first + SCALE + DRAWN + BROKEN, save=saved)
        return self.session(name, TRIMS + BREAK + ['(getvar "VIEWDIR")'], open_dwg=saved)

    def test_trim_and_break_in_a_ucs_are_the_worlds_under_the_view_turned_with_it(self):
        for name, (origin, x, y) in EVERY_UCS.items():
            with self.subTest(name):
                out, made = self.edited(name.replace(" ", "-"), ucs_lines(origin, x, y))
                _, world = self.edited(name.replace(" ", "-") + "-world", ["_-vpoint", view_of(x, y)])
                moved = list(world.modelspace())
                for e in moved:
                    e.transform(UCS(origin=origin, ux=x, uy=y).matrix)
                got = shapes(made.modelspace())
                self.assertEqual(got, shapes(moved), out[-3000:])
                self.assertEqual(sum(1 for s in got if s[0] == "ARC"), 3, got)
                if name == "front view":
                    trimmed = [s for s in got if s[0] == "ARC" and s[2] == 125.0062]
                    self.assertEqual([set(s[3:]) for s in trimmed], [FRONT_TRIMMED], got)

    def test_a_view_turned_to_face_the_ucs_is_kept_with_the_drawing(self):
        # A drafter turns the view to look at the UCS's plane (VPOINT 0,0,1
        # typed in it) and saves: opened again, the view still faces the
        # plane, and the trims and breaks take what they took in the world.
        for name, (origin, x, y) in EVERY_UCS.items():
            with self.subTest(name):
                out, made = self.edited(name.replace(" ", "-") + "-facing",
                                        ucs_lines(origin, x, y) + ["_-vpoint", "0,0,1"])
                _, world = self.edited(name.replace(" ", "-") + "-plan", [])
                # The view looks along the UCS's Z axis, as it was left.
                asked = re.search(r'\(getvar "VIEWDIR"\)\s*\(([^)]*)\)', out)
                self.assertTrue(asked, out[-500:])
                self.assertEqual([round(float(c), 6) + 0.0 for c in asked.group(1).split()],
                                 [round(c, 6) + 0.0 for c in z_axis(x, y)])
                moved = list(world.modelspace())
                for e in moved:
                    e.transform(UCS(origin=origin, ux=x, uy=y).matrix)
                self.assertEqual(shapes(made.modelspace()), shapes(moved), out[-3000:])


if __name__ == "__main__":
    harness.main()
