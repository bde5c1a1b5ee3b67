"""A text whose box lies inside a traced boundary is an island of the hatch
(kept clear of it), and a text whose box reaches past the boundary is none
(the hatch would fill the part outside), in every UCS (turned about Z, a
front view, turned about Y, tilted by three points, the origin moved off
z 0) as in the world. The hatch is read back from a second process after a
save. (Whether a text took part depended on the text's world extents seen
in the tracing plane, so a hatch in a tilted UCS had other text islands
than the same hatch in the world.)"""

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

# A rectangle, a text centred inside it near its right side whose box
# reaches past that side, and a text ending just before that side.
FIGURE = ["cv 1000 4 x", "0,0", "40,0", "40,20", "0,20", "0,0", "^C",
          "_text", "_j", "_mc", "37,14", "2.5", "0", "ABCDEFGHIJ",
          "_text", "_j", "_mr", "39.5,5", "2.5", "0", "ABCDEFGHIJ"]
HATCHES = [
    ("suite hatch", ["cv 1007 1 x", "10,10", ""]),
    ("bhatch", ["_-bhatch", "10,10", ""]),
    ("hatch", ["_-hatch", "10,10", ""]),
]
TEXTBOX = 8  # the loop's flag of a text's box


def ucs_matrix(doc):
    """The UCS the drawing was exported in: UCS coordinates into the world's."""
    h = doc.header
    ux, uy = Vec3(h["$UCSXDIR"]), Vec3(h["$UCSYDIR"])
    return Matrix44.ucs(ux, uy, ux.cross(uy), Vec3(h["$UCSORG"]))


def loops_of(doc):
    """The drawing's one hatch: its loops in the world, each as whether it is
    a text's box and its vertices."""
    hatch, = doc.modelspace().query("HATCH")
    ocs = OCS(hatch.dxf.extrusion)
    z = hatch.dxf.elevation.z
    return sorted(((bool(path.path_type_flags & TEXTBOX), [Vec3(ocs.to_wcs((v[0], v[1], z))) for v in path.vertices])
                   for path in hatch.paths), key=lambda loop: loop[0])


def same_loops(a, b):
    """Loops of the same kinds through the same points (within 1e-6)."""
    return [text for text, _ in a] == [text for text, _ in b] and all(
        len(pa) == len(pb) and all(min(p.distance(q) for q in pb) < 1e-6 for p in pa)
        for (_, pa), (_, pb) in zip(a, b))


def carried(loops, matrix):
    return [(text, [matrix.transform(p) for p in pts]) for text, pts in loops]


class HatchTextIslandsInAUcs(harness.E2ETest):
    prefix = "cv-e2e-hatch-text-ucs-"

    @property
    def modules(self):
        return suite_modules()

    def test_a_text_reaching_past_the_boundary_is_an_island_in_every_ucs_after_a_reopen(self):
        for name, hatch in HATCHES:
            world = None
            for case, ucs in UCSS:
                with self.subTest(name, ucs=case):
                    tag = f"{name}-{case}".replace(" ", "-")
                    dwg = self.path(tag + ".dwg")
                    out, _ = self.session(tag, ucs + FIGURE + hatch, save=dwg)
                    self.assertNotIn("not found", out)
                    _, doc = self.session(tag + "-reopened", [], open_dwg=dwg)
                    loops = loops_of(doc)
                    # The rectangle, and the inner text's box as an island of its own.
                    self.assertEqual([text for text, _ in loops], [False, True], out)
                    if world is None:
                        world = loops
                        xs = [p.x for p in loops[1][1]]
                        self.assertLess(max(xs), 40.0)
                        self.assertLess(max(p.y for p in loops[1][1]), 10.0)  # the lower text
                    else:
                        self.assertTrue(same_loops(loops, carried(world, ucs_matrix(doc))), (loops, out))


if __name__ == "__main__":
    harness.main()
