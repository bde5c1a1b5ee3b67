"""The suite's fillets, corner and chamfer of lines that carry a dimension,
typed in a UCS, give what the same recipe gives in the world, carried by the
UCS's matrix, in every UCS kind and at drawing scale 1, 5 and 0.5: a chain
drawn with ORTHOMODE on (held to the UCS's axes) filleted at the middles of
its lines, two parallel lines filleted by a half circle, a corner and a
chamfer, each dimension following the end its line got. Saved and opened in
a second process, each dimension is still linked to its line: a move of the
line takes it along, alike in the world and in the UCS."""

import harness
from harness import EVERY_UCS, suite_modules, ucs_lines
from test_ordinates_and_turns_in_every_ucs import differences, shapes, ucs_of

# Each recipe works away from the others and picks each line where it lies.
RECIPE = [
    # Held by ORTHOMODE to 100,100 - 100,200 - 220,200.
    "_orthomode", "1",
    "cv 1000 4 x", "100,100", "110,200", "220,190", "^C",
    "_orthomode", "0",
    "cv 1000 24 x", "100,100", "100,200", "60,150", "^C", "^C",
    "cv 1000 40 x", "10", "100,150", "160,200", "^C",
    # Parallel lines: the radius gives way to the half circle between them,
    # and the shorter line, the dimensioned one, is lengthened to the other.
    "cv 1000 1 x", "300,100", "300,250", "^C",
    "cv 1000 1 x", "380,100", "380,170", "^C",
    "cv 1000 24 x", "380,100", "380,170", "420,130", "^C", "^C",
    "cv 1000 40 x", "3", "300,200", "380,130", "^C",
    "cv 1000 4 x", "500,100", "500,200", "600,260", "^C",
    "cv 1000 24 x", "500,100", "500,200", "460,150", "^C", "^C",
    "cv 1000 41 x", "10", "500,200", "^C",
    "cv 1000 4 x", "700,100", "700,200", "800,260", "^C",
    "cv 1000 24 x", "700,100", "700,200", "660,150", "^C", "^C",
    "cv 1000 39 x", "10", "5", "700,150", "750,230", "^C",
]
# Each dimensioned line moved by a pick at a point it keeps.
MOVES = [line for at in ("100,120", "380,120", "500,120", "700,120")
         for line in ("_move", at, "", "0,0", "20,-10")]
SCALES = ("1", "5", "0.5")


class CornersOfDimensionedLinesInEveryUcs(harness.E2ETest):
    prefix = "cv-e2e-dimensioned-corners-"

    @property
    def modules(self):
        return suite_modules()

    def test_each_corner_typed_in_a_ucs_is_the_world_one_carried_by_the_ucs(self):
        self.maxDiff = None
        for scale in SCALES:
            recipe = ["cv 1006 0 x", scale, "^C"] + RECIPE
            lines = recipe + ["@world"]
            for name, (origin, x, y) in EVERY_UCS.items():
                lines += ["_erase", "_all", "", "_ucs", "_w"] + ucs_lines(origin, x, y) + recipe + ["@" + name]
            _, docs = self.run_states(lines)
            world = docs.pop("world")
            self.assertEqual(len(world.modelspace().query("DIMENSION")), 4)
            self.assertEqual(len(world.modelspace().query("ARC")), 3)
            for name, doc in docs.items():
                with self.subTest(ucs=name, scale=scale):
                    # The world run read afresh: shapes() moves what it reads.
                    world = harness.read_dxf(self.path(f"{self.runs}-world.dxf"))
                    self.assertEqual(differences(shapes(doc), shapes(world, ucs_of(doc).matrix)), [])

    def test_each_dimension_stays_linked_to_its_line_in_a_second_process(self):
        # Not in the front view: seen edge-on from above, a line along the
        # UCS's Y axis shows as a dot that the dimension's lines pass too,
        # and MOVE's pick takes what the view shows.
        self.maxDiff = None
        frames = [("world", None)] + [(n, u) for n, u in EVERY_UCS.items() if n != "front view"]
        for scale in ("0.5", "5"):
            moved = {}
            for name, ucs in frames:
                saved = self.path(f"{name}-{scale}.dwg")
                self.session("made", (ucs_lines(*ucs) if ucs else []) + ["cv 1006 0 x", scale, "^C"] + RECIPE,
                             save=saved)
                _, moved[name] = self.session(f"moved-{name}-{scale}", MOVES, open_dwg=saved)
            world = moved.pop("world")
            # Each dimension moved with its line: both measured points on the
            # line's new place, at the ends the corner left it.
            ends = {tuple(round(c, 6) for c in p) for line in world.modelspace().query("LINE")
                    for p in (line.dxf.start, line.dxf.end)}
            dims = world.modelspace().query("DIMENSION")
            self.assertEqual(sorted(round(d.dxf.defpoint2.x, 6) for d in dims), [120, 400, 520, 720])
            for dim in dims:
                self.assertEqual(round(dim.dxf.defpoint2.x, 6), round(dim.dxf.defpoint3.x, 6))
                for point in (dim.dxf.defpoint2, dim.dxf.defpoint3):
                    self.assertIn(tuple(round(c, 6) for c in point), ends)
            for name, doc in moved.items():
                with self.subTest(ucs=name, scale=scale):
                    world = harness.read_dxf(self.path(f"moved-world-{scale}.dxf"))
                    self.assertEqual(differences(shapes(doc), shapes(world, ucs_of(doc).matrix)), [])


if __name__ == "__main__":
    harness.main()
