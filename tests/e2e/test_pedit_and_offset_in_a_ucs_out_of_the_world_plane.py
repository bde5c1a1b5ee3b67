"""PEDIT and OFFSET of curves drawn in a UCS out of the world's plane (turned
about Y, a front view, tilted by three points): the polyline lies where the
line or arc lay, and the offset is made in the curve's plane, by the
distance, to the side picked: as the same in the world moved by the UCS."""

import math

import harness
from harness import suite_modules

UCSS = {
    "about Y": (["_ucs", "_y", "-30"], None, None, None),
    "front view": (["_ucs", "_x", "90"], None, None, None),
    "tilted": (["_ucs", "_3", "10,20,30", "110,70,80", "-20,120,60"], (10, 20, 30), (110, 70, 80), (-20, 120, 60)),
}


def sub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def unit(v):
    n = math.sqrt(sum(c * c for c in v))
    return tuple(c / n for c in v)


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def frame(case):
    """The UCS's origin and axes in the world."""
    if case == "about Y":
        c, s = math.cos(math.radians(30)), math.sin(math.radians(30))
        return (0, 0, 0), (c, 0, s), (0, 1, 0)
    if case == "front view":
        return (0, 0, 0), (1, 0, 0), (0, 0, 1)
    _, o, p2, p3 = UCSS[case]
    x = unit(sub(p2, o))
    y = unit(cross(cross(x, sub(p3, o)), x))
    return o, x, y


def rounded(p):
    return tuple(round(c, 5) + 0.0 for c in p)


# The arc, counter-clockwise about the UCS's Z from 340,0 to 300,0, makes a
# polyline from there with a bulge of 1.
STEPS = [
    "_line", "0,0", "100,0", "",
    "_pedit", "50,0", "", "",
    "_line", "0,50", "100,50", "",
    "_offset", "10", "50,50", "50,70", "",
    "_circle", "200,0", "20",
    "_offset", "5", "220,0", "230,30", "",
    "_line", "500,0", "500,100", "",
    "_offset", "10", "500,50", "530,40", "",
    "_arc", "300,0", "320,20", "340,0",
    "_pedit", "320,20", "", "",
]


class PeditAndOffsetOutOfTheWorldPlane(harness.E2ETest):
    prefix = "cv-e2e-ucs-pedit-offset-"

    @property
    def modules(self):
        return suite_modules()

    def test_polylines_and_offsets_lie_in_the_plane_of_the_curve(self):
        lines = []
        for ucs, *_ in UCSS.values():
            lines += ucs + STEPS + ["_ucs", "_w"]
        out, doc = self.run_script(lines)
        self.assertNotIn("Cannot offset that object.", out)
        msp = doc.modelspace()
        for case in UCSS:
            with self.subTest(case):
                o, x, y = frame(case)
                z = cross(x, y)

                def world(u, v):
                    return rounded(tuple(o[i] + u * x[i] + v * y[i] for i in range(3)))

                polylines = [pl for pl in msp.query("LWPOLYLINE")
                             if rounded(pl.dxf.extrusion) == rounded(z)]
                got = sorted((tuple(rounded(p) for p in pl.vertices_in_wcs()),
                              tuple(round(b, 5) + 0.0 for *_, b in pl.get_points("xyb"))) for pl in polylines)
                self.assertEqual(got, sorted([((world(0, 0), world(100, 0)), (0.0, 0.0)),
                                              ((world(340, 0), world(300, 0)), (1.0, 0.0))]), out)
                ends = {frozenset((rounded(l.dxf.start), rounded(l.dxf.end))) for l in msp.query("LINE")}
                self.assertIn(frozenset((world(0, 60), world(100, 60))), ends, out)
                self.assertIn(frozenset((world(510, 0), world(510, 100))), ends, out)
                circles = {(rounded(c.ocs().to_wcs(c.dxf.center)), round(c.dxf.radius, 5))
                           for c in msp.query("CIRCLE") if rounded(c.dxf.extrusion) == rounded(z)}
                self.assertEqual(circles, {(world(200, 0), 20.0), (world(200, 0), 25.0)}, out)


if __name__ == "__main__":
    harness.main()
