"""The suite's polygon stretch of an associative hatch: the hatch takes its
shape from its boundary, so a polygon that catches a point of its outline
but not the circle's centre (the circle stays) leaves the hatch filling the
circle, in the world and in a UCS turned about Z (where the circle's start,
a point of the outline, lies elsewhere in the figure); a second process
reads it so from the saved drawing."""

import math

import harness
from harness import suite_modules

R = 50.0


def around(x, y, d=4):
    """A polygon about the point, typed closed by an empty answer."""
    return [f"{x - d:.6f},{y - d:.6f}", f"{x + d:.6f},{y - d:.6f}", f"{x + d:.6f},{y + d:.6f}",
            f"{x - d:.6f},{y + d:.6f}", ""]


def off_circle(doc):
    """How far the hatch's outline strays from the circle: the largest
    distance of a loop vertex from the circle's line."""
    [circle] = doc.modelspace().query("CIRCLE")
    [hatch] = doc.modelspace().query("HATCH")
    c = circle.dxf.center
    worst = 0.0
    for path in hatch.paths:
        for v in path.vertices:
            worst = max(worst, abs(math.hypot(v[0] - c[0], v[1] - c[1]) - circle.dxf.radius))
    return worst


class StretchOfAnAssociativeHatch(harness.E2ETest):
    prefix = "cv-e2e-stretch-hatch-"
    modules = suite_modules()

    def test_the_hatch_stays_with_a_circle_the_polygon_does_not_move(self):
        for turn in (0, 30):
            # The circle's start in the world's X direction, typed in the UCS.
            a = math.radians(-turn)
            start = (R * math.cos(a), R * math.sin(a))
            for k, (what, at) in enumerate((("at the circle's start", start), ("on the UCS's X axis", (R, 0.0)))):
                with self.subTest(turn=turn, polygon=what):
                    ucs = ["_ucs", "_z", str(turn)] if turn else []
                    lines = ucs + ["cv 1000 14 x", "0,0", f"{R},0", "^C", "_-hatch", "10,10", "",
                                   "cv 1000 43 x"] + around(*at) + ["0,0", "10,0", "^C", "_ucs", "_w",
                                                                     "_saveas", f"C:\\h{turn}-{k}.dwg"]
                    out, docs = self.run_states(lines + ["@after"])
                    self.assertLess(off_circle(docs["after"]), 1e-6, out)
                    # A second process reads it so, still associative.
                    out, doc = self.session("opened", [], open_dwg=self.drive(f"h{turn}-{k}.dwg"))
                    [hatch] = doc.modelspace().query("HATCH")
                    self.assertEqual(hatch.dxf.associative, 1, out)
                    self.assertLess(off_circle(doc), 1e-6, out)

if __name__ == "__main__":
    harness.main()
