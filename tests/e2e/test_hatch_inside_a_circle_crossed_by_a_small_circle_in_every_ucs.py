"""A wide circle and a small one reaching out of it by a hair near its
right side (the small circle's far side 0.034 beyond the wide one):
hatched from a point inside the wide circle, the area is the wide circle
less the small one, one loop made of the wide circle's long arc and the
small circle's inner arc, which leave their crossings nearly in one
direction. The same in every UCS and drawing scale, by the host's HATCH
and the suite's hatch request, and for the host's BOUNDARY at the same
point: the figure typed in a UCS gives the world's hatch and outline moved
by the UCS's matrix. The figure saved unhatched and hatched in a second
process gives the same. The suite's erase of a piece cuts the small circle
at both crossings likewise."""

import math

import harness
import test_ordinates_and_turns_in_every_ucs as turns
import test_hatch_inside_a_circle_with_a_tangent_fillet_in_every_ucs as tangent
from harness import EVERY_UCS, suite_modules

# Each road (HATCH, the suite's hatch request) at each scale, a figure of its own 1000 apart.
ROADS, cases, point = tangent.ROADS, tangent.cases, tangent.point
WIDE = math.hypot(345, 40)


def drawn():
    """Each figure at its scale: the suite's circle about (0, 50) through
    (345, 90) and the host's circle of radius 5 about (340, 10)."""
    lines = []
    for x, _, scale in cases():
        lines += ["cv 1006 0 x", scale, "^C",
                  "cv 1000 14 x", point(x, 50), point(x + 345, 90), "^C",
                  "_circle", point(x + 340, 10), "5"]
    return lines


def hatched():
    """Each figure hatched from inside the wide circle, by its road at its
    scale, and its outline there drawn by BOUNDARY."""
    lines = []
    for x, road, scale in cases():
        lines += ["cv 1006 0 x", scale, "^C"] + ROADS[road] + [point(x + 20, 50), ""]
        lines += ["_-boundary", point(x + 20, 50), ""]
    return lines


class HatchInsideACircleCrossedByASmallCircle(harness.E2ETest):
    prefix = "cv-e2e-hatch-small-circle-"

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

    def test_the_wide_circle_less_the_small_one_is_found_in_every_ucs_and_scale_and_after_a_reopen(self):
        out, world = self.twice("world", [])
        self.assertNotIn("boundary not found", out)
        # The wide circle less the part of the small one inside it, as the size of a square.
        size = math.sqrt(math.pi * (WIDE**2 - 5**2))
        for state in ("made", "reopened"):
            with self.subTest(ucs="world", state=state):
                found, outlines = tangent.shapes(world[state])
                self.assertEqual((len(found), len(outlines)), (len(cases()), len(cases())), out[-3000:])
                for loops in [h for h, _ in found] + outlines:
                    (got, *_), = loops
                    self.assertAlmostEqual(got, size, delta=0.05, msg=loops)
        for name, ucs in EVERY_UCS.items():
            with self.subTest(ucs=name):
                out, docs = self.twice(name, ["_ucs", "_w"] + harness.ucs_lines(*ucs))
                self.assertNotIn("boundary not found", out)
                matrix = harness.ucs_of(docs["made"]).matrix
                for state in ("made", "reopened"):
                    for made, moved in zip(tangent.shapes(docs[state]), tangent.shapes(world[state], matrix)):
                        self.assertEqual(harness.unmatched(made, moved, 1e-3), [], (state, out[-2000:]))

    def test_the_piece_of_the_small_circle_inside_the_wide_one_is_erased_in_every_ucs(self):
        lines = drawn()[:10] + ["cv 1000 13 x", point(335, 10), "^C", "@erased"]
        out, world = self.run_states(lines)
        arcs = world["erased"].modelspace().query("ARC")
        self.assertEqual(len(arcs), 1, out[-2000:])
        # The cap outside the wide circle: 13.42 degrees of the small one.
        self.assertAlmostEqual((arcs[0].dxf.end_angle - arcs[0].dxf.start_angle) % 360, 13.4197, places=3)
        world_dxf = self.path(f"{self.runs}-erased.dxf")
        for name, ucs in EVERY_UCS.items():
            with self.subTest(ucs=name):
                _, docs = self.run_states(["_ucs", "_w"] + harness.ucs_lines(*ucs) + lines)
                matrix = harness.ucs_of(docs["erased"]).matrix
                moved = turns.shapes(harness.read_dxf(world_dxf), matrix)
                self.assertEqual(turns.differences(turns.shapes(docs["erased"]), moved, 1e-5), [])


if __name__ == "__main__":
    harness.main()
