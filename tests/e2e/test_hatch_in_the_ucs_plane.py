"""A hatch made by the suite's hatch request around a picked point lies in
the plane of its boundary in every UCS: turned about Z, a front view, turned
about Y, tilted by three points, and with the origin moved off z 0. The
same steps typed in the world, carried by the UCS's matrix, give the same
loops (the outline and a circle as its island); a hatch saved in a tilted
UCS follows its island moved there in a second process."""

import harness
from ezdxf.math import OCS, Matrix44, Vec3
from harness import suite_modules

UCSS = [
    ("world", []),
    ("about Z", ["_ucs", "_z", "30"]),
    ("front view", ["_ucs", "_x", "90"]),
    ("about Y", ["_ucs", "_y", "60"]),
    ("three points", ["cv 1000 93 x", "200,100,0", "300,150,0", "150,150,80", "^C"]),
    ("origin moved", ["cv 1000 33 x", "10,20,30", "^C"]),
]

FIGURE = ["cv 1000 4 x", "0,0", "40,0", "40,20", "0,20", "0,0", "^C",
          "_circle", "30,10", "3"]
HATCH = ["cv 1007 1 x", "10,10", ""]
# A circle taken into the work list and hatched from there.
WORK_LIST_HATCH = ["_circle", "55,5", "3", "cv 1000 79 x", "58,5", "^C", "cv 1007 1 x", "^C"]
MOVE_ISLAND = ["_move", "33,10", "", "0,0", "0,3"]


def ucs_matrix(doc):
    """The UCS the drawing was exported in: UCS coordinates into the world's."""
    h = doc.header
    ux, uy = Vec3(h["$UCSXDIR"]), Vec3(h["$UCSYDIR"])
    return Matrix44.ucs(ux, uy, ux.cross(uy), Vec3(h["$UCSORG"]))


def hatch_of(doc):
    """The drawing's one hatch: its normal, its loops in the world (rounded,
    sorted): a polyline loop as its vertices, a circle as its centre and
    radius; and whether it is associative."""
    hatch, = doc.modelspace().query("HATCH")
    ocs = OCS(hatch.dxf.extrusion)
    z = hatch.dxf.elevation.z
    loops = []
    for path in hatch.paths:
        if hasattr(path, "vertices") and len(path.vertices) == 2 and all(abs(abs(v[2]) - 1) < 1e-9 for v in path.vertices):
            # A circle in two halves, wherever the halves meet.
            (x0, y0, _), (x1, y1, _) = path.vertices
            centre = rounded(ocs.to_wcs(((x0 + x1) / 2, (y0 + y1) / 2, z)))
            loops.append(("arcs", ((centre, round(((x1 - x0) ** 2 + (y1 - y0) ** 2) ** 0.5 / 2, 5)),)))
        elif hasattr(path, "vertices"):
            loops.append(("polyline", tuple(sorted(rounded(ocs.to_wcs((v[0], v[1], z))) for v in path.vertices))))
        else:
            loops.append(("arcs", tuple(sorted({(rounded(ocs.to_wcs((e.center.x, e.center.y, z))), round(getattr(e, "radius", -1.0), 5))
                                                for e in path.edges}))))
    return rounded(hatch.dxf.extrusion), sorted(loops), hatch.dxf.associative


def carried(world, matrix):
    normal, loops, assoc = world
    def point(kind, p):
        return (rounded(matrix.transform(p[0])), p[1]) if kind == "arcs" else rounded(matrix.transform(p))
    return (rounded(matrix.transform_direction(Vec3(normal)).normalize()),
            sorted((kind, tuple(sorted(point(kind, p) for p in items))) for kind, items in loops), assoc)


def rounded(p):
    return tuple(round(c, 5) + 0.0 for c in p)


class HatchInTheUcsPlane(harness.E2ETest):
    prefix = "cv-e2e-hatch-ucs-"

    @property
    def modules(self):
        return suite_modules()

    def test_the_hatch_lies_in_its_boundarys_plane_in_every_ucs(self):
        lines = []
        for case, ucs in UCSS:
            lines += ["_ucs", "_w"] + ucs + FIGURE + HATCH + [f"@{case}", "_erase", "_all", ""]
        out, docs = self.run_states(lines)
        self.assertNotIn("Valid hatch boundary not found", out)
        world = hatch_of(docs["world"])
        self.assertEqual(len(world[1]), 2, out)  # the outline and the circle
        for case, _ in UCSS[1:]:
            with self.subTest(case):
                doc = docs[case]
                self.assertEqual(hatch_of(doc), carried(world, ucs_matrix(doc)), out)

    def test_a_hatch_of_the_work_list_lies_in_its_boundarys_plane_in_every_ucs(self):
        lines = []
        for case, ucs in UCSS:
            lines += ["_ucs", "_w"] + ucs + WORK_LIST_HATCH + [f"@{case}", "_erase", "_all", ""]
        out, docs = self.run_states(lines)
        world = hatch_of(docs["world"])
        for case, _ in UCSS[1:]:
            with self.subTest(case):
                doc = docs[case]
                self.assertEqual(hatch_of(doc), carried(world, ucs_matrix(doc)), out)

    def test_a_hatch_saved_in_a_tilted_ucs_follows_its_island_there_after_a_reopen(self):
        dwg = self.path("tilted.dwg")
        self.session("tilted", UCSS[4][1] + FIGURE + HATCH, save=dwg)
        out, doc = self.session("moved", MOVE_ISLAND, open_dwg=dwg)
        # In the world: the outline, and the circle moved up by 3.
        world = ((0.0, 0.0, 1.0), [("arcs", (((30.0, 13.0, 0.0), 3.0),)),
                                   ("polyline", ((0.0, 0.0, 0.0), (0.0, 20.0, 0.0), (40.0, 0.0, 0.0), (40.0, 20.0, 0.0)))],
                 1)
        self.assertEqual(hatch_of(doc), carried(world, ucs_matrix(doc)), out)

if __name__ == "__main__":
    harness.main()
