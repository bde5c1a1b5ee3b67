"""The suite's parallel through a typed point (cv 1000 38), typed in a UCS,
gives what the same recipe gives in the world, carried by the UCS's matrix:
a point typed on the picked line itself makes no copy on top of the line in
any UCS kind or drawing scale (the point carried into the world's frame is
rounded off the line by a hair), and a point beside it makes the parallel."""

import harness
from harness import EVERY_UCS, suite_modules, ucs_lines
from test_ordinates_and_turns_in_every_ucs import differences, shapes, ucs_of

RECIPE = [
    "cv 1000 2 x", "255,50", "20,95", "^C",
    # Through a point on the left edge: nothing is made.
    "cv 1000 38 x", "20,65", "20,55", "^C",
    "cv 1000 2 x", "15,275", "65,190", "^C",
    "cv 1000 38 x", "15,218.333333", "15,193.333333", "^C",
    # Through a point beside the bottom edge: the parallel.
    "cv 1000 38 x", "100,50", "130,40", "^C",
]


class ParallelThroughAPointOnItsLineInEveryUcs(harness.E2ETest):
    prefix = "cv-e2e-parallel-through-"

    @property
    def modules(self):
        return suite_modules()

    def test_no_copy_on_the_line_and_the_parallel_beside_it_as_in_the_world(self):
        self.maxDiff = None
        for scale in ("1", "0.5"):
            recipe = ["cv 1006 0 x", scale, "^C"] + RECIPE
            _, world = self.session(f"world-{scale}", recipe, errors=True)
            # Two rectangles and the one parallel.
            self.assertEqual(len(world.modelspace().query("LINE")), 9)
            for name, ucs in EVERY_UCS.items():
                with self.subTest(ucs=name, scale=scale):
                    out, doc = self.session(f"{name}-{scale}", ucs_lines(*ucs) + recipe, errors=True)
                    # Each point on its line is refused as such, and nothing else is.
                    self.assertEqual(out.count("The point lies on the object."), 2)
                    self.assertEqual(len(doc.modelspace().query("LINE")), 9)
                    world = harness.read_dxf(self.path(f"world-{scale}.dxf"))
                    self.assertEqual(differences(shapes(doc), shapes(world, ucs_of(doc).matrix)), [])

if __name__ == "__main__":
    harness.main()
