"""A fillet of radius 0 between a line and an arc of a very wide circle
(three points nearly in line make it: it runs almost the whole way round),
the arc picked far out: the line is extended to where it meets the arc and
the arc keeps its part from there that holds the pick. Far out the crossing
worked out on the line and on the arc differs by a rounding bigger than any
fixed hair, and which way that rounding points decided the sides kept: the
world said "Radius is too large." and a UCS kept the arc's short part. The
same by the host's FILLET and the suite's fillet, in every UCS and drawing
scale, on a drawing saved by one process and filleted by a second."""

import math

import harness
import test_ordinates_and_turns_in_every_ucs as turns
from harness import EVERY_UCS, suite_modules

ROADS = {"FILLET": ["_fillet", "_r", "0"], "suite's fillet": ["cv 1000 40 x", "0"]}
SCALES = ("1", "5")
ARC = ((150, 60), (360, 250), (105, 20))


def point(x, y):
    return harness.typed((x, y))


def circle_through(a, b, c):
    """Centre and radius of the circle through three points."""
    d = 2 * (a[0] * (b[1] - c[1]) + b[0] * (c[1] - a[1]) + c[0] * (a[1] - b[1]))
    sq = [p[0] ** 2 + p[1] ** 2 for p in (a, b, c)]
    ux = (sq[0] * (b[1] - c[1]) + sq[1] * (c[1] - a[1]) + sq[2] * (a[1] - b[1])) / d
    uy = (sq[0] * (c[0] - b[0]) + sq[1] * (a[0] - c[0]) + sq[2] * (b[0] - a[0])) / d
    return (ux, uy), math.hypot(a[0] - ux, a[1] - uy)


def cases():
    """Each road at each scale, a figure of its own 50000 apart (the circle is
    some 39000 across): (x of it, road, scale)."""
    return [(50000 * k, road, scale) for k, (road, scale) in enumerate((r, s) for r in ROADS for s in SCALES)]


def drawn():
    """Each figure: the arc from (150, 60) through (360, 250) to (105, 20),
    which goes round the far side of its circle, and the line from
    (170, 140) to (170, 190)."""
    lines = []
    for x, _, _ in cases():
        lines += ["cv 1000 16 x"] + [point(x + px, py) for px, py in ARC] + ["^C"]
        lines += ["_line", point(x + 170, 140), point(x + 170, 190), ""]
    return lines


def filleted():
    """Each figure filleted by its road at its scale: the arc picked far
    out on the circle's far side, the line near its start."""
    (cx, cy), r = circle_through(*ARC)
    far = (cx + r * math.cos(math.radians(72)), cy + r * math.sin(math.radians(72)))
    lines = []
    for x, road, scale in cases():
        lines += ["cv 1006 0 x", scale, "^C"] + ROADS[road]
        lines += [point(x + far[0], far[1]), point(x + 170, 156.666667)]
        lines += ["^C"] if road != "FILLET" else []
    return lines


class FilletOfRadius0OnAWideArc(harness.E2ETest):
    prefix = "cv-e2e-fillet-wide-arc-"
    maxDiff = None

    @property
    def modules(self):
        return suite_modules()

    def filleted_in_a_second_process(self, name, ucs):
        """The figures drawn and saved by one process, filleted by a second:
        its output and drawing."""
        saved = self.path(f"{name}.dwg")
        self.run_states(ucs + drawn() + ["_saveas", saved])
        return self.run_states(ucs + filleted() + ["@filleted"], extra=["--open", saved])

    def test_the_line_meets_the_arc_and_the_arc_keeps_its_picked_part_in_every_ucs(self):
        out, world = self.filleted_in_a_second_process("world", [])
        world_dxf = self.path(f"{self.runs}-filleted.dxf")
        self.assertNotIn("Radius is too large", out)
        (cx, cy), r = circle_through(*ARC)
        meet_y = cy - math.sqrt(r * r - (170 - cx) ** 2)
        arcs = sorted(world["filleted"].modelspace().query("ARC"), key=lambda a: a.dxf.center.x)
        lines = sorted(world["filleted"].modelspace().query("LINE"), key=lambda l: l.dxf.start.x)
        self.assertEqual((len(arcs), len(lines)), (len(cases()), len(cases())))
        for (x, road, scale), arc, line in zip(cases(), arcs, lines):
            with self.subTest(road=road, scale=scale):
                # The arc from the crossing round to its end: all but its first 0.08 degrees.
                self.assertAlmostEqual((arc.dxf.end_angle - arc.dxf.start_angle) % 360, 359.7445, places=3)
                for p, q in ((arc.start_point, (x + 170, meet_y)), (arc.end_point, (x + 105, 20)),
                             (line.dxf.start, (x + 170, meet_y)), (line.dxf.end, (x + 170, 190))):
                    self.assertAlmostEqual(math.dist((p[0], p[1]), q), 0.0, places=5)
        for name, ucs in EVERY_UCS.items():
            with self.subTest(ucs=name):
                out, docs = self.filleted_in_a_second_process(name, ["_ucs", "_w"] + harness.ucs_lines(*ucs))
                self.assertNotIn("Radius is too large", out)
                matrix = harness.ucs_of(docs["filleted"]).matrix
                # (The world's drawing read afresh: carrying it by the matrix changes it.)
                moved = turns.shapes(harness.read_dxf(world_dxf), matrix)
                self.assertEqual(turns.differences(turns.shapes(docs["filleted"]), moved, 1e-5), [])


if __name__ == "__main__":
    harness.main()
