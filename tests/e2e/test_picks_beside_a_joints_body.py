"""A pick meets a bolted joint's solid body where its edges and outlines
show, not anywhere in the box about it: a line picked beside a joint's body
(a body standing at a slant to the view, in a UCS tilted or turned about Y,
shows far narrower than its box; one standing along the view shows as its
circles, in the corner of its box) is what the host's ERASE, MOVE and COPY
and the suite's move and copy take, in the world and in every UCS whose
plane the view does not see edge-on, at the drawing scales 1:1, 1:2 and 5:1,
and after the drawing was saved and opened again in a second process. The
same session typed in the world then gives the drawing of the UCS's, carried
by the UCS."""

import math

import harness
from harness import EVERY_UCS, suite_modules
from ezdxf.math import UCS, Vec3

# A joint whose second point is typed with a z: its body stands along the
# UCS's z axis from the first point.
JOINT = ["(C:fKelmonda)", "select libralist 1", "select screwlist 1", "select sizelist 0", "press butt5", "ok"]
BASE = (340.0, 245.0)


def typed(p):
    return harness.typed(p)


def ucs_lines(ucs):
    return harness.ucs_lines(*ucs, reach=1.0)


def in_plane(ucs, world_xy):
    """The point of the UCS's plane (UCS coordinates) that the view, looking
    down the world's z axis, shows at `world_xy`."""
    o, x, y = (Vec3(v) for v in ucs)
    det = x.x * y.y - x.y * y.x
    dx, dy = world_xy[0] - o.x, world_xy[1] - o.y
    return ((dx * y.y - dy * y.x) / det, (x.x * dy - x.y * dx) / det)


def beside(ucs):
    """A point (UCS coordinates) of the plane that the view shows inside the
    box about the joint's body at BASE, 60 high along the UCS's z axis, but
    off what the body draws: the middle of its axis where it stands at a
    slant (a frustum draws its end circles), else the corner of its box,
    8 and 8 off its axis in the world."""
    u = UCS(origin=ucs[0], ux=ucs[1], uy=ucs[2])
    foot, top = u.to_wcs(Vec3(BASE[0], BASE[1], 0)), u.to_wcs(Vec3(BASE[0], BASE[1], 60))
    if math.hypot(top.x - foot.x, top.y - foot.y) > 20:
        mid = (foot + top) / 2
        return in_plane(ucs, (mid.x, mid.y))
    return in_plane(ucs, (foot.x + 8, foot.y + 8))


def steps(pick, command):
    """A line through `pick` (UCS coordinates, a third along it), the joint,
    then `command` with the pick."""
    a = (pick[0] - 30, pick[1] + 30)
    b = (pick[0] + 60, pick[1] - 60)
    lines = ["_line", typed(a), typed(b), ""] + JOINT + [typed(BASE), typed(BASE + (60.0,))]
    return lines, COMMANDS[command](typed(pick))


COMMANDS = {
    "ERASE": lambda p: ["_erase", p, ""],
    "MOVE": lambda p: ["_move", p, "", "0,0", "50,-15"],
    "COPY": lambda p: ["_copy", p, "", "0,0", "50,-15"],
    # The suite's move and copy ask for a turn after the target.
    "cv move": lambda p: ["cv 1004 0 x", p, "0,0", "50,-15", "@10,0", "^C"],
    "cv copy": lambda p: ["cv 1004 1 x", p, "0,0", "50,-15", "@10,0", "^C"],
}


def shapes(doc, carry=lambda p: p):
    """The lines of model space as sorted pairs of ends in the world, each
    end carried by `carry`, and the count of its solids."""
    rows = []
    for e in doc.modelspace().query("LINE"):
        rows.append(sorted((tuple(carry(Vec3(p))) for p in (e.dxf.start, e.dxf.end)), key=rounded))
    return sorted(rows, key=rounded), len(doc.modelspace().query("3DSOLID"))


def rounded(v):
    """A point or a row of them rounded, for an order that rounding does not turn."""
    return tuple(rounded(c) for c in v) if isinstance(v, (tuple, list)) else round(v, 3)


class PicksBesideAJointsBody(harness.E2ETest):
    prefix = "cv-e2e-picks-beside-a-joints-body-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def check(self, name, ucs, scale, command):
        pick = beside(ucs) if ucs else (BASE[0] + 8, BASE[1] + 8)
        drawn, edit = steps(pick, command)
        frame = ucs_lines(ucs) if ucs else []
        scale_lines = ["cv 1006 0 x", scale, "^C"]
        out, made = self.session(name, frame + scale_lines + drawn + edit)
        # The line, in the UCS, where the command leaves it.
        a, b = ((pick[0] - 30, pick[1] + 30, 0.0), (pick[0] + 60, pick[1] - 60, 0.0))
        moved = sorted(((p[0] + 50, p[1] - 15, 0.0) for p in (a, b)), key=rounded)
        expected = {"ERASE": [], "MOVE": [moved], "cv move": [moved], "COPY": [sorted((a, b), key=rounded), moved]}
        expected["cv copy"] = expected["COPY"]
        lines, solids = shapes(made, harness.ucs_of(made).from_wcs)
        self.assertEqual(solids, 5, f"the pick took a solid of the joint\n{out[-1500:]}")
        self.assertEqual(harness.unmatched(lines, expected[command], 1e-3), [], out[-1500:])
        if ucs:
            # Carried by the UCS the drawing was made in (its axes as typed).
            _, world = self.session(name + "-world", scale_lines + drawn + edit)
            lines, _ = shapes(made)
            carried, count = shapes(world, harness.ucs_of(made).to_wcs)
            self.assertEqual(count, solids)
            self.assertEqual(harness.unmatched(lines, carried, 1e-3), [],
                             "the UCS run is not the world's carried by the UCS")

    def test_each_command_takes_the_line_beside_a_joints_body_in_the_world(self):
        for command in COMMANDS:
            with self.subTest(command=command):
                self.check("w-" + command.replace(" ", ""), None, "1", command)

    def test_a_line_beside_a_joints_body_is_picked_in_every_ucs_at_every_scale(self):
        # In a front view the UCS's plane shows as a stroke, and a body
        # standing on it shows on that stroke: no pick there lies off it.
        kinds = [k for k in EVERY_UCS if k != "front view"]
        for i, kind in enumerate(kinds):
            for j, scale in enumerate(("1", "0.5", "5")):
                command = ("MOVE", "ERASE", "cv copy")[(i + j) % 3]
                with self.subTest(ucs=kind, scale=scale, command=command):
                    self.check(f"u{i}{j}", EVERY_UCS[kind], scale, command)

    def test_the_found_move_in_a_tilted_ucs_and_after_a_save(self):
        # The session that found it: a rectangle, the joint, and a MOVE of
        # the rectangle's left side at drawing scale 1:2.
        ucs = EVERY_UCS["tilted"]
        frame = ucs_lines(ucs) + ["cv 1006 0 x", "0.5", "^C"]
        drawn = ["cv 1000 2 x", "300,80", "360,265", "^C"] + JOINT + ["340,245", "340,245,60"]
        move = ["_move", "300,203.333333", "", "0,0", "50,-15"]
        moved = sorted([[(300.0, 80.0, 0.0), (360.0, 80.0, 0.0)], [(360.0, 80.0, 0.0), (360.0, 265.0, 0.0)],
                        [(300.0, 265.0, 0.0), (360.0, 265.0, 0.0)], [(350.0, 65.0, 0.0), (350.0, 250.0, 0.0)]])
        _, at_once = self.session("at-once", frame + drawn + move)
        dwg = self.path("joint.dwg")
        self.session("place", frame + drawn, save=dwg)
        out, reopened = self.session("reopened", move, open_dwg=dwg)
        for name, doc in (("in one process", at_once), ("after a save", reopened)):
            with self.subTest(name):
                lines, solids = shapes(doc, harness.ucs_of(doc).from_wcs)
                self.assertEqual(solids, 5)
                self.assertEqual(harness.unmatched(lines, moved, 1e-3), [], out[-1500:])


if __name__ == "__main__":
    harness.main()
