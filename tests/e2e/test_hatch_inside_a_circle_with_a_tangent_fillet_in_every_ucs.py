"""A circle crossed by a chain and its parallel, the chain's line rounded
into the circle by the suite's fillet: the small fillet arc touches the
circle from inside. Hatched from a point inside the circle, the area is
the circle less the strip between the lines, bounded by the fillet arc
where the strip meets the circle; the way out along the circle and along
the arc leave that point in one direction, and the arc, curving far more,
turns away first. The same in every UCS and drawing scale, by the host's
HATCH and the suite's hatch request, and for the host's BOUNDARY at the
same point: the figure typed in a UCS gives the world's hatch and outline
moved by the UCS's matrix. The figure saved unhatched and hatched in a
second process gives the same."""

import math

import ezdxf
import harness
import test_hatch_text_islands_in_every_ucs as islands
from harness import EVERY_UCS, suite_modules

SCALES = ("1", "5", "0.5")
ROADS = {"HATCH": ["_-hatch"], "hatch request": ["cv 1007 1 x"]}


def point(*p):
    return harness.typed(p)


def cases():
    """Each road at each scale, a figure of its own 1000 apart: (x of it, road, scale)."""
    return [(1000 * k, road, scale) for k, (road, scale) in enumerate((r, s) for r in ROADS for s in SCALES)]


def drawn():
    """Each figure at its scale: a chain from (400, 80) to (100, 80) and up
    to (200, 200), the parallel 10 to its first line (in paper units), a
    circle about (0, 100) through (350, 200), and a fillet of 3 between the
    circle and the chain's first line, picked where the circle's right side
    runs past the lines."""
    lines = []
    for x, _, scale in cases():
        lines += ["cv 1006 0 x", scale, "^C",
                  "cv 1000 4 x", point(x + 400, 80), point(x + 100, 80), point(x + 200, 200), "^C",
                  "cv 1000 37 x", "10", point(x + 273.333333, 80), "^C",
                  "cv 1000 14 x", point(x, 100), point(x + 350, 200), "^C",
                  "cv 1000 40 x", "3", point(x + 349.69011, 206.037666), point(x + 273.333333, 80), "^C"]
    return lines


def hatched():
    """Each figure hatched from inside the circle, by its road at its scale,
    and its outline there drawn by BOUNDARY."""
    lines = []
    for x, road, scale in cases():
        lines += ["cv 1006 0 x", scale, "^C"] + ROADS[road] + [point(x + 30, 110), ""]
        lines += ["_-boundary", point(x + 30, 110), ""]
    return lines


def shapes(doc, matrix=None):
    """The drawing's hatches (islands.hatches) and its outlines of BOUNDARY,
    each as the loop of a hatch of its own (islands.loops), in the world
    (carried by `matrix` when given)."""
    scratch = ezdxf.new().modelspace()
    outlines = []
    for pl in doc.modelspace().query("LWPOLYLINE"):
        h = scratch.add_hatch(dxfattribs={"extrusion": pl.dxf.extrusion, "elevation": (0, 0, pl.dxf.elevation)})
        h.paths.add_polyline_path(pl.get_points("xyb"), is_closed=True)
        outlines.append(islands.loops(h, matrix))
    return islands.hatches(doc, matrix), sorted(outlines)


class HatchInsideACircleWithATangentFillet(harness.E2ETest):
    prefix = "cv-e2e-hatch-tangent-fillet-"

    @property
    def modules(self):
        return suite_modules()

    def twice(self, name, ucs):
        """The figures drawn, saved and hatched in one process, and hatched in
        a second that opens the saved drawing: cvhost's outputs and the
        drawings hatched in each."""
        saved = self.path(f"{name}.dwg")
        out, docs = self.run_states(ucs + drawn() + ["_saveas", saved] + hatched() + ["@made"])
        again, more = self.run_states(ucs + hatched() + ["@reopened"], extra=["--open", saved])
        docs.update(more)
        return out + again, docs

    def test_the_area_inside_the_circle_is_found_in_every_ucs_and_scale_and_after_a_reopen(self):
        out, world = self.twice("world", [])
        self.assertNotIn("boundary not found", out)
        for state in ("made", "reopened"):
            with self.subTest(ucs="world", state=state):
                found, outlines = shapes(world[state])
                self.assertEqual((len(found), len(outlines)), (len(cases()), len(cases())), out[-3000:])
                # One loop each: the circle less the strip, a little less than the circle.
                for loops in [h for h, _ in found] + outlines:
                    (size, *_), = loops
                    self.assertTrue(300 < size < 364.0055 * math.sqrt(math.pi), loops)
        for name, ucs in EVERY_UCS.items():
            with self.subTest(ucs=name):
                out, docs = self.twice(name, ["_ucs", "_w"] + harness.ucs_lines(*ucs))
                self.assertNotIn("boundary not found", out)
                matrix = harness.ucs_of(docs["made"]).matrix
                for state in ("made", "reopened"):
                    for made, moved in zip(shapes(docs[state]), shapes(world[state], matrix)):
                        self.assertEqual(harness.unmatched(made, moved, 1e-3), [], (state, out[-2000:]))


if __name__ == "__main__":
    harness.main()
