"""Ordinate dimension sets typed in a UCS at a drawing scale give the
drawing of the same typing in the world, moved by the UCS's matrix: their
origin, measured points, leader ends, texts and measured axis, the leader
also when it leaves the origin on a 45 degree border (which axis a border
takes must not depend on the UCS's rounding). The sets are saved, opened in
a second process, picked to add a member and to move a member's leader,
the line under a member turned, and compared again. One cvhost per UCS and process; the world's twin runs
the same."""

import math

import harness
import test_ordinates_and_turns_in_every_ucs as turns
from harness import EVERY_UCS, suite_modules

SCALES = ("0.5", "1", "5")
# The origin dimension's leader on each 45 degree border, and the axis it
# measures there: X for 45 < a <= 135 and 225 < a <= 315, Y for the rest.
LEADERS = [((25, 25), "Y"), ((-25, 25), "X"), ((-25, -25), "Y"), ((25, -25), "X")]
MEMBERS = [(-60, 35.5), (70.3, -20.7)]


def fmt(v):
    v = round(v, 6) + 0.0
    return str(int(v)) if v == int(v) else f"{v:.6f}".rstrip("0")


def point(p):
    return ",".join(fmt(c) for c in p)


def ucs_lines(ucs):
    o, x, y = ucs
    return ["_ucs", "_w", "_ucs", "_3", point(o), point(o[k] + 1000 * x[k] for k in range(3)),
            point(o[k] + 1000 * y[k] for k in range(3))]


# A view over the sets, so that a pick finds what lies under it.
VIEW = ["_zoom", "_w", "-100,-100", "4900,500"]


def origin_of(scale, leader):
    """Where a set starts: each set on x of its own, so that a pick in a
    UCS seen edge on (the front view from above) finds one set only."""
    return (100 + 400 * (len(LEADERS) * scale + leader), 100 + 150 * scale)


def leader_end(o, leader, p):
    """Where a member's leader ends: level with the origin dimension's."""
    (dx, dy), axis = LEADERS[leader]
    return (p[0], o[1] + dy) if axis == "X" else (o[0] + dx, p[1])


def on_leader(o, leader, p):
    """A point on a member's leader, halfway, where a pick finds it."""
    e = leader_end(o, leader, p)
    return ((p[0] + e[0]) / 2, (p[1] + e[1]) / 2)


def made():
    """Each scale's four sets, one per border of the origin's leader, on
    lines through their points."""
    lines = []
    sx, sy = MEMBERS[1]
    for k, scale in enumerate(SCALES):
        lines += ["cv 1006 0 x", scale, "^C"]
        for j, ((dx, dy), _) in enumerate(LEADERS):
            o = origin_of(k, j)
            members = [point((o[0] + mx, o[1] + my)) for mx, my in MEMBERS]
            # Lines through the measured points, to which the set links:
            # one from the origin to the first member, one from the second.
            lines += ["_line", point(o), members[0], "", "_line", members[1], point((o[0] + sx + 15, o[1] + sy)), ""]
            lines += ["cv 1000 87 x", point(o), point((o[0] + dx, o[1] + dy))] + members + ["^C", "^C"]
    return lines


def edited():
    """In each scale's first and last set: a member added by picking the
    first member, and the second member's leader moved, which the set
    follows; then in the first set the line from the origin to the first
    member turned about the origin by 45 degrees, which that member
    follows."""
    lines = []
    for k in range(len(SCALES)):
        for j in (0, len(LEADERS) - 1):
            o = origin_of(k, j)
            first, second = ((o[0] + mx, o[1] + my) for mx, my in MEMBERS)
            lines += ["cv 1000 88 x", point(on_leader(o, j, first)), point((o[0] + 120, o[1] + 55)), "^C", "^C"]
            dx, dy = LEADERS[j][0]
            e = leader_end(o, j, second)
            lines += ["cv 1000 26 x", point(on_leader(o, j, second)), point((e[0] + dx / 5, e[1] + dy / 5)), "^C"]
        o = origin_of(k, 0)
        turned = ((o[0] + MEMBERS[0][0] / 2, o[1] + MEMBERS[0][1] / 2), o, (o[0] + 100, o[1]), (o[0] + 100, o[1] + 100))
        lines += ["cv 1004 2 x"] + [point(p) for p in turned] + ["^C"]
    return lines


class OrdinateSetsInEveryUcsAndScale(harness.E2ETest):
    prefix = "cv-e2e-ordinate-ucs-"

    @property
    def modules(self):
        return suite_modules()

    def twice(self, name, ucs):
        """The sets made (state "made") and saved in one process, opened and
        edited in a second (states "opened" and "edited"): cvhost's output
        and the path of each state's drawing."""
        saved = self.path(f"{name}.dwg")
        self.run_states(ucs + VIEW + made() + ["@made", "_saveas", saved])
        paths = {"made": self.path(f"{self.runs}-made.dxf")}
        out, _ = self.run_states(ucs + VIEW + ["@opened"] + edited() + ["@edited"], extra=["--open", saved])
        paths.update({state: self.path(f"{self.runs}-{state}.dxf") for state in ("opened", "edited")})
        return out, paths

    def test_sets_typed_in_each_ucs_are_the_world_ones_moved_by_the_ucs(self):
        out, world = self.twice("world", [])
        dims = list(harness.read_dxf(world["made"]).modelspace().query("DIMENSION"))
        # The world's own: each border measures its axis.
        values = sorted(round(d.dxf.actual_measurement, 6) for d in dims)
        self.assertEqual(len(dims), len(SCALES) * len(LEADERS) * 3, out)
        self.assertEqual(values.count(0.0), len(SCALES) * len(LEADERS), values)
        for j, (_, axis) in enumerate(LEADERS):
            measured = sorted(round(d.dxf.actual_measurement, 6) for d in dims
                              if round(d.dxf.defpoint[0], 6) in {origin_of(k, j)[0] for k in range(len(SCALES))})
            expected = [abs(m[0 if axis == "X" else 1]) for m in MEMBERS]
            self.assertEqual(measured, sorted([0.0] * len(SCALES) + expected * len(SCALES)), axis)
        edited_dims = harness.read_dxf(world["edited"]).modelspace().query("DIMENSION")
        self.assertEqual(len(edited_dims), len(dims) + 6, out)
        # The member on the turned line went with it.
        c = math.sqrt(0.5)
        mx, my = MEMBERS[0]
        for k in range(len(SCALES)):
            o = origin_of(k, 0)
            at = (o[0] + c * (mx - my), o[1] + c * (mx + my))
            self.assertTrue(any(math.dist(tuple(d.dxf.defpoint2)[:2], at) < 1e-6 for d in edited_dims), (k, at))
        for name, ucs in EVERY_UCS.items():
            out, states = self.twice(name.replace(" ", "-"), ucs_lines(ucs))
            for state, path in states.items():
                with self.subTest(ucs=name, state=state):
                    doc = harness.read_dxf(path)
                    expected = turns.shapes(harness.read_dxf(world[state]), turns.ucs_of(doc).matrix)
                    self.assertEqual(turns.differences(turns.shapes(doc), expected), [], out[-3000:])


if __name__ == "__main__":
    harness.main()
