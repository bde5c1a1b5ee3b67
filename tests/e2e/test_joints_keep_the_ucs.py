"""Bolted joints leave the user's UCS as they found it: a joint placed in 3D
in a UCS turned about Y builds its solids in the world and goes back to the
UCS, so that the next joint and a host line lie in that UCS as the same
recipe lies in the world, carried by the UCS; the UCS is the drawing's after a
save too, and UCS Previous still goes to the one before it."""

import math

import harness
from harness import suite_modules

JOINT = "KelmondaJoint07329581736402"

JOINT_3D = ["(C:fKelmonda)", "select libralist 1", "select sizelist 1", "select screwlist 0", "press butt5", "ok",
            "365,165", "365,165,45"]
JOINT_SIDE = ["(C:fKelmonda)", "select libralist 1", "select sizelist 0", "select screwlist 1", "press butt2", "ok",
              "200,200"]
LINE = ["_line", "0,0", "10,0", ""]
WORLDUCS = '(getvar "WORLDUCS")'


def _rot_y(deg):
    c, s = math.cos(math.radians(deg)), math.sin(math.radians(deg))
    return lambda v: (v[0] * c + v[2] * s, v[1], -v[0] * s + v[2] * c)


def _r(v):
    return tuple(round(c, 3) + 0.0 for c in v)


def placed(doc, side_only, point=lambda p: p):
    """The joints (those of the side view only where `side_only`) and the
    lines of model space, in world coordinates carried by `point` (a turn
    about the origin, so that it carries normals too): sorted (kind, points,
    normal) rows."""
    rows = []
    for e in doc.modelspace():
        if e.dxftype() == "LINE":
            rows.append(("LINE", tuple(sorted([_r(point(e.dxf.start)), _r(point(e.dxf.end))])), ()))
        elif e.dxftype() == "INSERT" and e.has_xdata(JOINT):
            view = [v for _, v in e.get_xdata(JOINT)][2]
            if side_only and view != 1:
                continue
            rows.append((f"JOINT {view}", (_r(point(e.ocs().to_wcs(e.dxf.insert))),), _r(point(e.dxf.extrusion))))
    return sorted(rows)


class JointsKeepTheUcs(harness.E2ETest):
    prefix = "cv-e2e-joints-keep-the-ucs-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_a_joint_in_3d_leaves_the_ucs_for_the_next_joint_and_line(self):
        turn = _rot_y(60)
        _, world = self.session("world", JOINT_3D + JOINT_SIDE + LINE)
        self.assertEqual({row[0] for row in placed(world, False)}, {"JOINT 1", "JOINT 4", "LINE"})
        out, turned = self.session("ucs", ["_ucs", "_y", "60"] + JOINT_3D + [WORLDUCS] + JOINT_SIDE + LINE
                                   + ["_ucs", "_p", WORLDUCS])
        self.assertIn(f"{WORLDUCS}\n0\n", out, "the 3D joint left the UCS")
        self.assertIn(f"{WORLDUCS}\n1\n", out, "UCS Previous goes back to the world the UCS was made in")
        self.assertEqual(placed(turned, False), placed(world, False, turn), out)

    def test_the_ucs_after_a_joint_in_3d_is_the_drawings_after_a_save(self):
        turn = _rot_y(60)
        _, world = self.session("world", JOINT_SIDE + LINE)
        dwg = self.path("joint.dwg")
        self.session("place", ["_ucs", "_y", "60"] + JOINT_3D, save=dwg)
        out, reopened = self.session("reopen", [WORLDUCS] + JOINT_SIDE + LINE, open_dwg=dwg)
        self.assertIn(f"{WORLDUCS}\n0\n", out, "the drawing was saved in the world")
        self.assertEqual(placed(reopened, True), placed(world, True, turn), out)


if __name__ == "__main__":
    harness.main()
