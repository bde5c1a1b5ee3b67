"""Chains of lines and their corners in a UCS made by three points: the
same inputs give the world's drawing carried by the UCS, in the session and
in a second process that opens the saved drawing and goes on. A point typed
at 45 degrees under ORTHOMODE takes the X axis as in the world (in a chain
and in the suite's rotation); a 3D joint built in the UCS leaves the UCS
(and its history) as it was; a dimension point where a line's end and a
group's marker meet takes the same of the two as in the world, so the
drawing scale stays."""

import math

from ezdxf.math import UCS, Vec3

import harness
from harness import suite_modules

C, S = math.cos(math.radians(30)), math.sin(math.radians(30))


def axes(x, y):
    """Unit X axis along x and Y axis in the plane of x and y."""
    x = Vec3(x).normalize()
    z = x.cross(Vec3(y)).normalize()
    return x, z.cross(x)


# Origin and axes of each UCS, made with UCS 3 from points typed with six
# decimals, as a drafter types them.
UCSS = {
    "turned about Z": ((0, 0, 0), (C, S, 0), (-S, C, 0)),
    "moved off z 0": ((40, -25, 12), (C, S, 0), (-S, C, 0)),
    "tilted": ((0, 0, 0),) + axes((2, 1, 1), (-1, 2, 1.5)),
}


def ucs_lines(o, x, y):
    def at(d):
        return ",".join(f"{o[k] + 1000 * d[k]:.6f}" for k in range(3))
    return ["_ucs", "_3", ",".join(f"{c:.6f}" for c in o), at(x), at(y)]


def lines_of(doc, matrix=None):
    """The LINEs as (start, end) in the world, carried by `matrix` when given."""
    out = []
    for line in doc.modelspace().query("LINE"):
        a, b = Vec3(line.dxf.start), Vec3(line.dxf.end)
        if matrix is not None:
            a, b = matrix.transform(a), matrix.transform(b)
        out.append((a, b))
    return out


def arcs_of(doc):
    return sorted(round(a.dxf.radius, 6) for a in doc.modelspace().query("ARC"))


class ChainsInEveryUcs(harness.E2ETest):
    prefix = "cv-e2e-chains-ucs-"

    def assertSameLines(self, got, expected, msg):
        """The same lines either way round, their ends a hundred-thousandth
        apart at most (the UCS's axes are typed with six decimals)."""
        def alike(p, q):
            def near(a, b):
                return a.isclose(b, abs_tol=1e-5)
            return near(p[0], q[0]) and near(p[1], q[1]) or near(p[0], q[1]) and near(p[1], q[0])
        rest = list(expected)
        for line in got:
            match = next((e for e in rest if alike(line, e)), None)
            if match is None:
                self.fail(f"line {line} not expected among {rest}\n{msg}")
            rest.remove(match)
        self.assertEqual(rest, [], msg)

    @property
    def modules(self):
        return suite_modules()

    def test_an_ortho_chain_typed_at_45_degrees_is_the_worlds_carried_by_the_ucs(self):
        # The first corner lies as far along X as along Y from the start.
        chain = ["_orthomode", "1", "cv 1000 4 x", "60,295", "145,210", "200,100", "^C"]
        _, world = self.session("world", chain)
        for name, (o, x, y) in UCSS.items():
            with self.subTest(name):
                matrix = UCS(origin=o, ux=x, uy=y).matrix
                expected = lines_of(world, matrix)
                saved = self.path(name + ".dwg")
                out, doc = self.session(name, ucs_lines(o, x, y) + chain, save=saved)
                self.assertSameLines(lines_of(doc), expected, out)
                # The same chain again in a second process, in the UCS the
                # drawing kept: it lies on the first.
                out, doc = self.session(name + "-again", ["_erase", "_all", ""] + chain, open_dwg=saved)
                self.assertSameLines(lines_of(doc), expected, out)

    def test_a_turn_held_by_ortho_at_45_degrees_is_the_worlds_carried_by_the_ucs(self):
        # The suite's rotation about 0,0 from the X axis toward a point as far
        # along -X as along Y: held to the axes, it turns by 180 degrees.
        o, x, y = UCSS["moved off z 0"]
        matrix = UCS(origin=o, ux=x, uy=y).matrix
        for k in (16, 52):
            with self.subTest(k=k):
                turn = ["cv 1000 1 x", "10,10", "50,20", "^C", "_orthomode", "1",
                        "cv 1004 2 x", "30,15", "0,0", "30,0", f"{-k},{k}", "^C"]
                _, world = self.session(f"turn-world-{k}", turn)
                out, doc = self.session(f"turn-{k}", ucs_lines(o, x, y) + turn)
                self.assertSameLines(lines_of(doc), lines_of(world, matrix), out)

    def test_a_3d_joint_built_in_a_ucs_leaves_the_ucs_and_its_history(self):
        o, x, y = UCSS["turned about Z"]
        matrix = UCS(origin=o, ux=x, uy=y).matrix
        joint = ["(C:fKelmonda)", "select libralist 1", "select screwlist 1", "select sizelist 1", "press butt5",
                 "ok", "90,60", "90,60,20"]
        line = ["cv 1000 4 x", "200,0", "400,0", "^C"]
        saved = self.path("joint.dwg")
        out, doc = self.session("joint", ["_ucs", "_z", "30"] + joint + line + ["_ucs", "_p"] + line, save=saved)
        self.assertNotIn("Joint not built", out)
        in_ucs = (matrix.transform(Vec3(200, 0, 0)), matrix.transform(Vec3(400, 0, 0)))
        in_world = (Vec3(200, 0, 0), Vec3(400, 0, 0))
        # The first line in the UCS; UCS P then takes back the UCS made
        # before the joint, and the second line lies in the world.
        self.assertSameLines(lines_of(doc), [in_ucs, in_world], out)

        # Saved after the joint in the UCS: the drawing opens in the UCS.
        saved = self.path("joint-ucs.dwg")
        self.session("joint-ucs", ["_ucs", "_z", "30"] + joint, save=saved)
        out, doc = self.session("joint-ucs-again", line, open_dwg=saved)
        self.assertSameLines(lines_of(doc), [in_ucs], out)

    def test_a_dimension_point_on_a_line_end_and_a_group_marker_keeps_the_drawing_scale(self):
        # At scale 1:0.5 a host line, moved, is divided: its pieces make a
        # group whose marker (at scale 1) lies on the first piece's start. A
        # chain dimension to that point picks the piece, as in the world, and
        # a fillet of radius 5 is then 10 in the drawing.
        o, x, y = UCSS["tilted"]
        steps = ["cv 1006 0 x", "0.5", "^C",
                 "_line", "280,110", "310,160", "", "_move", "290,128.333333", "", "0,0", "-80,55",
                 "cv 1000 69 x", "210,183.333333", "3", "^C",
                 "cv 1000 29 x", "230,215", "200,165", "250,150", "^C", "^C"]

        def fillet(dx):
            def at(u, v):
                return f"{u + dx},{v}"
            return ["cv 1000 4 x", at(310, 300), at(50, 100), at(300, 50), "^C",
                    "cv 1000 40 x", "5", at(180, 200), at(175, 75), "^C"]
        for name, ucs in [("world", []), ("tilted", ucs_lines(o, x, y))]:
            with self.subTest(name):
                saved = self.path(name + "-scale.dwg")
                out, doc = self.session(name + "-scale", ucs + steps + fillet(0), save=saved)
                self.assertEqual(arcs_of(doc), [10.0], out)
                # The scale is the drawing's: a second process goes on with it.
                out, doc = self.session(name + "-scale-again", fillet(400), open_dwg=saved)
                self.assertEqual(arcs_of(doc), [10.0, 10.0], out)


if __name__ == "__main__":
    harness.main()
