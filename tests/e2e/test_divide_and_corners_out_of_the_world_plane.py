"""Divides, breaks, piece erases, fillets and chamfers (the suite's charts
and the host's FILLET and CHAMFER) of lines, arcs and circles drawn in a UCS
out of the world's plane (turned about Y, a front view, tilted by three
points) make the pieces that the same recipe makes in the world, carried by
the UCS's matrix; a circle is divided from the UCS's X direction as a
circle in the world is from the world's. The curves are drawn in one
process and saved; a second process opens the drawing and edits them.

Each case has a band of its own along the UCS's X axis, so that what one
case draws is never under another case's picks: the view looks along the
world's Z axis whatever the UCS, and in a front view every curve of the UCS
plane shows as a stroke along the world's X axis."""

import harness
from ezdxf.math import UCS, Vec3
from harness import suite_modules


def _ucs_by_three_points(origin, on_x, in_xy):
    o = Vec3(origin)
    x = (Vec3(on_x) - o).normalize()
    toward = Vec3(in_xy) - o
    return UCS(origin=o, ux=x, uy=(toward - x * toward.dot(x)).normalize())


# The UCS command of each and its matrix.
UCSS = {
    "about Y": (["_ucs", "_y", "-30"], UCS(ux=(0.8660254037844387, 0, 0.5), uy=(0, 1, 0))),
    "front view": (["_ucs", "_x", "90"], UCS(ux=(1, 0, 0), uy=(0, 0, 1))),
    "tilted": (["_ucs", "_3", "10,20,30", "110,70,80", "-20,120,60"],
               _ucs_by_three_points((10, 20, 30), (110, 70, 80), (-20, 120, 60))),
}

ARC = [(0, 0), (50, 50), (100, 0)]     # centre (50,0), radius 50
CHAIN = [(0, 0), (100, 50), (160, 0)]  # a corner at (100,50)

# (name, what is drawn, the edit): points in the case's band.
CASES = [
    ("cv divide arc", [("arc", ARC)], ["cv 1000 69 x", (50, 50), "3", "^C"]),
    ("cv divide circle", [("circle", (50, 50), (80, 50))], ["cv 1000 69 x", (80, 50), "4", "^C"]),
    ("cv fillet corner", [("chain", CHAIN)], ["cv 1000 41 x", "10", (100, 50), "^C"]),
    ("cv fillet arc and line", [("arc", ARC), ("chain", [(100, 0), (150, 60)])],
     ["cv 1000 40 x", "10", (50, 50), (125, 30), "^C"]),
    ("cv chamfer", [("chain", CHAIN)], ["cv 1006 36 0", "^C", "cv 1000 39 x", "5", "10", (50, 25), (130, 25), "^C"]),
    ("FILLET lines", [("chain", CHAIN)], ["_fillet", "_r", "10", (50, 25), (130, 25)]),
    ("FILLET arc and line", [("arc", ARC), ("chain", [(100, 0), (150, 60)])],
     ["_fillet", "_r", "10", (50, 50), (125, 30)]),
    ("CHAMFER", [("chain", CHAIN)], ["_chamfer", "_d", "5", "10", (50, 25), (130, 25)]),
    ("cv break arc", [("arc", ARC), ("chain", [(120, -20), (60, 70)])],
     ["cv 1000 86 x", (114, -11), (14.644661, 35.355339), "^C"]),
    ("cv erase part of an arc", [("arc", ARC), ("chain", [(120, -20), (60, 70)]), ("chain", [(-20, -10), (20, 60)])],
     ["cv 1000 13 x", (50, 50), "^C"]),
]
BAND = 400


def typed(k, p):
    return f"{p[0] + BAND * k:g},{p[1]:g}"


def drawing_lines():
    lines = []
    for k, (_, shapes, _) in enumerate(CASES):
        for kind, *points in shapes:
            if kind == "arc":
                lines += ["cv 1000 16 x"] + [typed(k, p) for p in points[0]] + ["^C"]
            elif kind == "circle":
                lines += ["cv 1000 14 x", typed(k, points[0]), typed(k, points[1]), "^C"]
            else:
                lines += ["cv 1000 4 x"] + [typed(k, p) for p in points[0]] + ["^C"]
    return lines


def edit_lines():
    return [typed(k, a) if isinstance(a, tuple) else a for k, (_, _, edit) in enumerate(CASES) for a in edit]


def shape(e):
    """An entity as a shape in the world: kind and rounded numbers, the same
    whichever way its plane's normal points."""
    kind = e.dxftype()
    if kind == "LINE":
        return kind, tuple(sorted(tuple(round(c, 4) + 0.0 for c in p) for p in (e.dxf.start, e.dxf.end)))
    if kind in ("ARC", "CIRCLE"):
        n = Vec3(e.dxf.extrusion).normalize()
        turned = next(c for c in (n.z, n.y, n.x) if abs(c) > 1e-9) < 0
        nums = [*e.ocs().to_wcs(e.dxf.center), e.dxf.radius, *(-n if turned else n)]
        if kind == "ARC":
            ends = [e.start_point, e.end_point]
            nums += [*ends[::-1 if turned else 1][0], *ends[::-1 if turned else 1][1]]
        return kind, tuple(round(c, 4) + 0.0 for c in nums)
    if kind == "INSERT":
        # A group's marker, at the group's origin.
        return kind, tuple(round(c, 4) + 0.0 for c in e.ocs().to_wcs(e.dxf.insert))
    return kind, ()


class DivideAndCornersOutOfTheWorldPlane(harness.E2ETest):
    prefix = "cv-e2e-divide-corners-ucs-"

    @property
    def modules(self):
        return suite_modules()

    def test_pieces_in_a_ucs_are_the_worlds_carried_by_it_after_a_save(self):
        _, world = self.session("world", drawing_lines() + edit_lines())
        kinds = sorted(e.dxftype() for e in world.modelspace() if e.dxftype() in ("LINE", "ARC", "CIRCLE"))
        # Every edit made something: the arc in three, the circle in four
        # (each a group with its marker), three roundings, the arc broken in
        # two, a piece of the last arc erased.
        self.assertEqual(kinds.count("CIRCLE"), 0)
        self.assertEqual(kinds.count("ARC"), 3 + 4 + 1 + 2 + 1 + 2 + 2 + 1, kinds)
        self.assertEqual(len(world.modelspace().query("INSERT")), 2)
        for name, (command, matrix) in UCSS.items():
            with self.subTest(name):
                saved = self.path(name.replace(" ", "-") + ".dwg")
                self.session(name + "-drawn", command + drawing_lines(), save=saved)
                out, doc = self.session(name, edit_lines(), open_dwg=saved)
                twin = harness.read_dxf(self.path("world.dxf")).modelspace()
                for e in twin:
                    e.transform(matrix.matrix)
                expected = sorted(shape(e) for e in twin)
                self.assertEqual(sorted(shape(e) for e in doc.modelspace()), expected, out[-2000:])

    def test_a_corner_refused_out_of_the_world_plane_keeps_its_lines_groups_and_dimension(self):
        # Two pieces of a divided line, in line with each other, dimensioned
        # from their joint: a fillet at the joint is refused, and both stay in
        # their group and under the dimension, as in the world, also after a
        # save.
        for name in ("world", "front view", "tilted"):
            with self.subTest(name):
                saved = self.path(name.replace(" ", "-") + "-refused.dwg")
                out, doc = self.session(name + "-refused", UCSS.get(name, ([],))[0] + [
                    "cv 1000 1 x", "0,0", "200,0", "^C",
                    "cv 1000 69 x", "50,0", "2", "^C",
                    "cv 1000 24 x", "100,0", "200,0", "150,-20", "^C", "^C",
                    "cv 1000 41 x", "3", "100,0", "^C"], save=saved)
                _, again = self.session(name + "-reopened", [], open_dwg=saved)
                for drawing in (doc, again):
                    db = drawing.entitydb
                    kinds = [sorted(db[r].dxftype() for r in (e.reactors.get() if e.reactors else []))
                             for e in sorted(drawing.modelspace().query("LINE"), key=lambda e: e.dxf.handle)]
                    self.assertEqual(kinds, [["CV_ENTDIMREACTOR", "CV_GROUP"]] * 2, out[-1500:])


if __name__ == "__main__":
    harness.main()
