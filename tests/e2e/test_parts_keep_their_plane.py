"""A standard part and a bolted joint placed in one UCS and edited in another,
after a save and a reopen, with every module of the suite loaded: each stands
where the same steps put it in the world, carried by the UCS it was placed in
(a part at its point and its region, a joint at its typed points in the UCS
plane), and the dialogs of the edit show the region the part was given."""

import math
import re

from ezdxf.math import UCS, Vec3

import harness
from harness import suite_modules
from test_ucs_placement import screw, shapes


def _three_points(o, x, y):
    o, x, y = Vec3(o), Vec3(x), Vec3(y)
    ux = (x - o).normalize()
    uz = ux.cross(y - o).normalize()
    return UCS(origin=o, ux=ux, uy=uz.cross(ux))


def _turned(ux, uy, origin=(0, 0, 0)):
    return UCS(origin=origin, ux=ux, uy=uy)


C30, S30 = math.cos(math.radians(30)), math.sin(math.radians(30))
C60, S60 = math.cos(math.radians(60)), math.sin(math.radians(60))

# (name, the commands that make it, the UCS they make)
UCSS = [
    ("world", [], UCS()),
    ("Z 30", ["_ucs", "_z", "30"], _turned((C30, S30, 0), (-S30, C30, 0))),
    ("X 90", ["_ucs", "_x", "90"], _turned((1, 0, 0), (0, 0, 1))),
    ("Y 60", ["_ucs", "_y", "60"], _turned((C60, 0, -S60), (0, 1, 0))),
    ("3 points", ["_ucs", "_3", "10,20,5", "60,40,30", "0,60,20"],
     _three_points((10, 20, 5), (60, 40, 30), (0, 60, 20))),
    ("O 0,0,10", ["_ucs", "_o", "0,0,10"], UCS(origin=(0, 0, 10))),
]

# A joint from the shipped joint library: M10, first screw, side view, at 0,0 along X.
JOINT = ["(C:fKelmonda)", "select libralist 1", "select sizelist 1", "select screwlist 0", "press butt1",
         "ok", "0,0", "10,0", "40,0"]
# World points on the screw's shank and on a washer of the joint, as the world run places them.
SCREW_AT = (120, 46, 0.25)
JOINT_AT = (-6.9, 3, 0.02)


def typed(point):
    return ",".join(f"{c:.6f}" for c in point)


def pick(ucs, world):
    """A world point as a pick typed in a UCS: the point of the UCS plane
    that the view (down the world's Z axis) shows over it."""
    p, n = Vec3(world), ucs.uz
    return ucs.from_wcs(p + Vec3(0, 0, -(p - ucs.origin).dot(n) / n.z))


def edits(screw_at, joint_at):
    """The screw made 60 long and lifted to region 40, its properties shown,
    and the joint given the second screw, picked at points typed in the
    session's UCS."""
    return ["cv 1000 101 x", typed(screw_at), "set regionedb 40", "ok", "set edb1 60", "ok", "^C",
            "(C:fKelmondaProp)", typed(screw_at), "ok",
            "cv 1000 101 x", typed(joint_at), "select screwlist 1", "ok", "^C"]


def carried(doc, ucs):
    """The shapes of a world drawing carried by a UCS's matrix."""
    return shapes(doc, lambda p: tuple(ucs.to_wcs(Vec3(p))), lambda v: tuple(ucs.direction_to_wcs(Vec3(v))))


class PartsKeepTheirPlane(harness.E2ETest):
    prefix = "cv-e2e-parts-plane-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_placed_in_one_ucs_edited_in_another_after_a_reopen(self):
        lifted = (SCREW_AT[0], SCREW_AT[1], 0.40)
        out, world = self.session("world", screw("100,50", region=25) + JOINT + edits(SCREW_AT, JOINT_AT))
        self.assertNotIn("Joint not built", out)
        self.assertEqual(len([e for e in world.modelspace().query("INSERT") if e.dxf.name == "CV_GRPBLK"]), 1, out)
        # Each placed in one and edited in another; picks need a UCS that the
        # view does not see on edge (not X 90).
        names = {name: (commands, ucs) for name, commands, ucs in UCSS}
        pairs = [("world", "Z 30"), ("Z 30", "Y 60"), ("X 90", "3 points"), ("Y 60", "O 0,0,10"),
                 ("3 points", "world"), ("O 0,0,10", "Z 30")]
        for placed, edited in pairs:
            (commands, ucs), (again, other) = names[placed], names[edited]
            with self.subTest(placed=placed, edited=edited):
                dwg = self.path("placed.dwg")
                self.session("place", commands + screw("100,50", region=25) + JOINT, save=dwg)
                # The picks: the world run's points carried by the placing UCS,
                # typed in the editing one; the properties pick the lifted part.
                at = [pick(other, ucs.to_wcs(Vec3(p))) for p in (SCREW_AT, lifted, JOINT_AT)]
                steps = edits(at[0], at[2])
                steps[steps.index("(C:fKelmondaProp)") + 1] = typed(at[1])
                # The drawing opens in the UCS it was saved in.
                out, doc = self.session("edit", ["_ucs", "_w"] + again + steps, open_dwg=dwg)
                self.assertNotIn("Joint not built", out)
                self.assertIn("Joint-Editor", out)
                # The edit shows the region the part was placed with, the
                # properties the one the edit gave it.
                shown = re.findall(r'regionedb  edit_box "Ebene" = "(-?\d+)"', out)
                self.assertEqual(shown[:2], ["25", "40"], out)
                self.assertEqual(shapes(doc), carried(world, ucs), out)


if __name__ == "__main__":
    harness.main()
