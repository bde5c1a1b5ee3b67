"""The origin marker of a group made in a UCS (the parts of a divided line,
a group made of the work list, a group given a new origin, a group of a
circle, an arc or an ellipse) stands in the
UCS's plane with the UCS's axes, at the point the same steps give in the
world carried by the UCS; the same after the drawing is saved and opened in
a second process."""

import math

from ezdxf.math import UCS, Vec3

import harness
from harness import suite_modules

C, S = math.cos(math.radians(30)), math.sin(math.radians(30))


def axes(x, toward):
    x = Vec3(x).normalize()
    return x, (Vec3(toward) - x * x.dot(Vec3(toward))).normalize()


# Each UCS has its origin far from the others', so that the picks of one
# case reach none of the curves of another.
KINDS = [
    ("world", (0, 0, 0), ((1, 0, 0), (0, 1, 0))),
    ("about Z", (2000, 0, 0), ((C, S, 0), (-S, C, 0))),
    ("front view", (4000, 0, 0), ((1, 0, 0), (0, 0, 1))),
    ("about Y", (6000, 0, 0), ((C, 0, S), (0, 1, 0))),
    ("tilted", (8000, 0, 0), axes((2, 1, 1), (-1, 2, 1.5))),
]

# In each UCS: a line divided in two (its parts become a group, the marker at
# the first part's start), and a line made a group of its own through the
# work list, then given a new origin. The points are typed in the UCS.
STEPS = [
    "cv 1000 4 x", "0,0", "100,0", "^C",
    "cv 1000 69 x", "50,0", "2", "^C",
    "cv 1000 4 x", "200,50", "300,80", "^C",
    "cv 1000 5 x", "250,65", "^C", "cv 1002 2 arg", "Teil1", "^C",
    "cv 1000 4 x", "400,-60", "500,-90", "^C",
    "cv 1000 5 x", "450,-75", "^C", "cv 1002 2 arg", "Teil2", "^C",
    "cv 1000 92 x", "450,-75", "420,-40", "^C",
]
# Curves of every kind, each made a group of its own through the work list
# (off the lines' stretch of x, where a pick in the front view meets them):
# the marker stands at the curve's start (an arc's runs counterclockwise, from
# its first point here), for a circle the point at angle 0.
CURVES = [
    (["_circle", "650,-250", "30"], "680,-250", (680, -250, 0)),
    (["_arc", "760,-250", "730,-220", "700,-250"], "730,-220", (760, -250, 0)),
    (["_ellipse", "800,-250", "860,-250", "10"], "860,-250", (860, -250, 0)),
]
for i, (draw, pick, _) in enumerate(CURVES):
    STEPS += draw + ["cv 1000 5 x", pick, "^C", "cv 1002 2 arg", f"Kurve{i}", "^C"]
# Where the world's run puts the markers, in the UCS's own coordinates.
WORLD_MARKERS = [(0, 0, 0), (200, 50, 0), (420, -40, 0)] + [at for _, _, at in CURVES]


def typed(p):
    return ",".join(f"{c:.6f}" for c in p)


def ucs_lines(origin, x, y):
    o = Vec3(origin)
    return ["_ucs", "_3", typed(o), typed(o + Vec3(x) * 100), typed(o + Vec3(y) * 100)]


def in_order(found):
    return sorted(found, key=lambda m: tuple(round(c, 1) for c in m[0]))


def markers(doc):
    """Each group marker of the drawing: its point and its block's X and Z
    axes in the world."""
    found = []
    for ref in doc.modelspace().query("INSERT"):
        if ref.dxf.name.startswith("CV_GRP"):
            m = ref.matrix44()
            found.append((Vec3(m.origin), Vec3(m.ux).normalize(), Vec3(m.uz).normalize()))
    return in_order(found)


def carried(origin, x, y):
    """The world run's markers carried by the UCS."""
    ucs = UCS(origin=origin, ux=x, uy=y)
    return in_order([(ucs.to_wcs(Vec3(p)), ucs.ux, ucs.uz) for p in WORLD_MARKERS])


class GroupMarkersInTheUcs(harness.E2ETest):
    prefix = "cv-e2e-ucs-group-markers-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def assertSameMarkers(self, drawn, expected, out):
        self.assertEqual(len(drawn), len(expected), (drawn, expected, out[-2000:]))
        for got, want in zip(drawn, expected):
            self.assertTrue(all(a.isclose(b, abs_tol=1e-4) for a, b in zip(got, want)),
                            f"marker (point, X, Z) {got}, expected {want}")

    def test_markers_of_groups_made_in_a_ucs_follow_it_across_a_save(self):
        lines = []
        for name, origin, (x, y) in KINDS:
            lines += ucs_lines(origin, x, y) + STEPS + ["_ucs", "_w"]
        saved = self.path("gruppen.dwg")
        out, doc = self.session("made", lines, save=saved)
        drawn = markers(doc)
        for name, origin, (x, y) in KINDS:
            with self.subTest(ucs=name):
                mine = [m for m in drawn if min(KINDS, key=lambda k: (m[0] - Vec3(k[1])).magnitude)[0] == name]
                self.assertSameMarkers(mine, carried(origin, x, y), out)
        expected = in_order([m for _, origin, (x, y) in KINDS for m in carried(origin, x, y)])
        self.assertSameMarkers(drawn, expected, out)

        # Opened in a second process: the same markers.
        out, doc = self.session("again", [], open_dwg=saved)
        self.assertSameMarkers(markers(doc), expected, out)


if __name__ == "__main__":
    harness.main()
