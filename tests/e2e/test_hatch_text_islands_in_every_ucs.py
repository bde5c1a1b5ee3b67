"""Texts inside a hatch's boundary are kept clear of the hatch as islands of
their own only where their box lies inside the area, clear of its islands:
a text reaching across the outline or into a circle island is not, since
the loops fill by parity and its box would fill what lies outside the
outline or inside the circle. The same in every UCS and drawing scale: the
figure typed in a UCS gives the world's hatch moved by the UCS's matrix,
for the host's HATCH and the suite's hatch request, with its pattern; after
a save, a second process moves the circle, which the hatch follows, and
the hatch read back is again the world's moved."""

import math

import harness
import test_hatch_pattern_in_a_ucs as pattern
from ezdxf import path as paths
from ezdxf.math import Vec3
from harness import EVERY_UCS, suite_modules

SCALES = ("1", "5", "0.5")
ROADS = {"HATCH": ["_-hatch"], "hatch request": ["cv 1007 1 x"]}
# A text box loop's flag in a hatch's boundary paths.
TEXTBOX = 8


def point(*p):
    return harness.typed(p)


def ucs_lines(ucs):
    return ["_ucs", "_w"] + harness.ucs_lines(*ucs)


def cases():
    """Each road at each scale, a figure of its own 200 apart: (x of it, road, scale)."""
    return [(200 * k, road, scale) for k, (road, scale) in enumerate((r, s) for r in ROADS for s in SCALES)]


def made():
    """An outline of 120 by 70 with a circle island and three texts: one
    inside, turned by 30 degrees; one turned by 20 degrees that reaches
    across the outline's right side; one that starts inside the circle and
    reaches out of it. Hatched from inside, by each road at its scale."""
    lines = []
    for x, road, scale in cases():
        lines += ["cv 1006 0 x", scale, "^C",
                  "_line", point(x, 0), point(x + 120, 0), point(x + 120, 70), point(x, 70), "_c",
                  "_circle", point(x + 30, 35), "8",
                  "_text", point(x + 60, 45), "4", "30", "Lager",
                  "_text", point(x + 70, 30), "5", "20", "Welle Welle Welle",
                  "_text", point(x + 33, 33), "3", "0", "Welle"]
        lines += ROADS[road] + [point(x + 20, 15), ""]
    return lines


def moved():
    """Each circle moved up and right by 5, which its hatch follows."""
    lines = []
    for x, _, _ in cases():
        lines += ["_move", point(x + 38, 35), "", "0,0", "5,5"]
    return lines


def outline(boundary, z):
    """A boundary path's points in its plane: a polyline path's arcs (by
    their bulges) sampled on their circles, others flattened by ezdxf (whose
    arcs are curves close to a circle only to some 1e-4 of the radius)."""
    if not hasattr(boundary, "vertices"):
        return [Vec3(v) for v in paths.from_hatch_edge_path(boundary).flattening(1e-5)]
    pts, n = [], len(boundary.vertices)
    for k, (x, y, bulge) in enumerate(boundary.vertices):
        pts.append(Vec3(x, y, z))
        if abs(bulge) < 1e-12:
            continue
        x1, y1, _ = boundary.vertices[(k + 1) % n]
        sweep = 4 * math.atan(bulge)
        chord = math.hypot(x1 - x, y1 - y)
        r = chord / (2 * math.sin(abs(sweep) / 2))
        d = chord / 2 / math.tan(sweep / 2)
        cx, cy = (x + x1) / 2 - (y1 - y) / chord * d, (y + y1) / 2 + (x1 - x) / chord * d
        a = math.atan2(y - cy, x - cx)
        pts += [Vec3(cx + r * math.cos(a + sweep * i / 720), cy + r * math.sin(a + sweep * i / 720), z)
                for i in range(1, 720)]
    return pts


def loops(hatch, matrix=None):
    """A hatch's loops as regions in the world (carried by `matrix` when
    given): each by its area (as a length) and centroid, whichever vertex
    it starts at, with whether it is a text's box; sorted."""
    ocs = hatch.ocs()
    out = []
    for boundary in hatch.paths:
        pts = outline(boundary, Vec3(hatch.dxf.elevation).z)
        area = cx = cy = 0.0
        for a, b in zip(pts, pts[1:] + pts[:1]):
            c = a.x * b.y - b.x * a.y
            area, cx, cy = area + c, cx + (a.x + b.x) * c, cy + (a.y + b.y) * c
        centre = ocs.to_wcs(Vec3(cx / (3 * area), cy / (3 * area), pts[0].z))
        if matrix is not None:
            centre = matrix.transform(centre)
        out.append((round(math.sqrt(abs(area) / 2), 4), *(round(c, 4) + 0.0 for c in centre),
                    bool(boundary.path_type_flags & TEXTBOX)))
    return sorted(out)


def hatches(doc, matrix=None):
    """Every hatch of the drawing: its loops and its pattern's line
    families in the world, sorted."""
    return sorted((loops(h, matrix), sorted(pattern.families(h, matrix))) for h in doc.modelspace().query("HATCH"))


class HatchTextIslandsInEveryUcs(harness.E2ETest):
    prefix = "cv-e2e-hatch-text-islands-"

    @property
    def modules(self):
        return suite_modules()

    def twice(self, name, ucs):
        """The figures hatched and saved in one process, the circles moved in
        a second: cvhost's outputs and the drawings of both states."""
        saved = self.path(f"{name}.dwg")
        out, docs = self.run_states(ucs + made() + ["@made", "_saveas", saved])
        again, more = self.run_states(ucs + moved() + ["@moved"], extra=["--open", saved])
        docs.update(more)
        return out + again, docs

    def test_text_islands_lie_inside_the_area_in_every_ucs_and_scale_and_after_a_reopen(self):
        out, world = self.twice("world", [])
        self.assertNotIn("boundary not found", out)
        for state in ("made", "moved"):
            with self.subTest(ucs="world", state=state):
                found = world[state].modelspace().query("HATCH")
                self.assertEqual(len(found), len(cases()), out)
                for h in found:
                    # The outline, the circle and the box of the text inside.
                    flags = [p.path_type_flags & TEXTBOX for p in h.paths]
                    self.assertEqual((len(flags), sum(1 for f in flags if f)), (3, 1), (state, loops(h)))
                    box, = (p for p in h.paths if p.path_type_flags & TEXTBOX)
                    x0 = min(v[0] for p in h.paths for v in getattr(p, "vertices", []))
                    self.assertTrue(all(x0 < v[0] < x0 + 120 and 0 < v[1] < 70 for v in box.vertices),
                                    (state, box.vertices))
        for name, ucs in EVERY_UCS.items():
            with self.subTest(ucs=name):
                out, docs = self.twice(name, ucs_lines(ucs))
                matrix = harness.ucs_of(docs["made"]).matrix
                for state in ("made", "moved"):
                    self.assertEqual(harness.unmatched(hatches(docs[state]), hatches(world[state], matrix), 1e-3), [],
                                     (state, out[-2000:]))


if __name__ == "__main__":
    harness.main()
