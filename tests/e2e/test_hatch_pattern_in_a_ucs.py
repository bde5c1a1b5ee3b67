"""A hatch made in a UCS lays its pattern in the UCS: its lines run at the
pattern's angle from the UCS's X axis and start at the UCS's origin, so the
same steps typed in the world, carried by the UCS's matrix, give the same
lines; for the host's HATCH, the suite's hatch request and the hatch of the
suite's work list, in every kind of UCS, and as HATCHEDIT turns it. The
pattern goes along with its hatch, also after a save in a second process; a
pick on a dimension that runs inside a hatch in a UCS turned about Y takes
the dimension, as in the world; an arc whose end lies on its start's ray is
the whole circle in a turned UCS, as in the world."""

import math

import harness
from ezdxf.math import OCS, Matrix44, Vec3
from harness import suite_modules

UCSS = [
    ("world", []),
    ("about Z", ["_ucs", "_z", "30"]),
    ("front view", ["_ucs", "_x", "90"]),
    ("about Y", ["_ucs", "_y", "60"]),
    ("three points", ["cv 1000 93 x", "200,100,0", "300,150,0", "150,150,80", "^C"]),
    ("origin moved", ["_ucs", "_z", "30", "cv 1000 33 x", "10,20,30", "^C"]),
]

CIRCLE = ["_circle", "30,10", "8"]
ROADS = {
    "HATCH": ["_-hatch", "30,10", ""],
    "hatch request": ["cv 1007 1 x", "30,10", ""],
    # The circle taken into the work list and hatched from there.
    "work list": ["cv 1000 79 x", "38,10", "^C", "cv 1007 1 x", "^C"],
}


def ucs_matrix(doc):
    """The UCS the drawing was exported in: UCS coordinates into the world's."""
    h = doc.header
    ux, uy = Vec3(h["$UCSXDIR"]), Vec3(h["$UCSYDIR"])
    return Matrix44.ucs(ux, uy, ux.cross(uy), Vec3(h["$UCSORG"]))


def families(hatch, matrix=None):
    """The hatch's pattern line families in the world (carried by `matrix`
    when given): the direction of the lines, their spacing and where they
    fall across it (as a point on a circle of the spacing's girth, alike
    whichever line a base point names), rounded."""
    ocs = OCS(hatch.dxf.extrusion)
    z = Vec3(hatch.dxf.elevation).z
    m = matrix or Matrix44()
    n = m.transform_direction(Vec3(ocs.uz)).normalize()
    out = []
    for line in hatch.pattern.lines:
        d = m.transform_direction(ocs.to_wcs(Vec3.from_deg_angle(line.angle))).normalize()
        base = m.transform(ocs.to_wcs(Vec3(line.base_point[0], line.base_point[1], z)))
        offset = m.transform_direction(ocs.to_wcs(Vec3(line.offset[0], line.offset[1], 0)))
        across = n.cross(d).normalize()
        spacing = abs(offset.dot(across))
        turn = 2 * math.pi * base.dot(across) / spacing
        out.append(rounded((*d, spacing, math.cos(turn), math.sin(turn))))
    return out


def rounded(p):
    return tuple(round(c, 5) + 0.0 for c in p)


class HatchPatternInAUcs(harness.E2ETest):
    prefix = "cv-e2e-hatch-pattern-ucs-"

    @property
    def modules(self):
        return suite_modules()

    def test_the_pattern_runs_from_the_ucs_x_axis_and_origin_for_every_road_and_ucs(self):
        for road, hatch in ROADS.items():
            lines = []
            for case, ucs in UCSS:
                lines += ["_ucs", "_w"] + ucs + CIRCLE + hatch + [f"@{case}", "_erase", "_all", ""]
            out, docs = self.run_states(lines)
            world, = docs["world"].modelspace().query("HATCH")
            for case, _ in UCSS[1:]:
                with self.subTest(road=road, ucs=case):
                    doc = docs[case]
                    made, = doc.modelspace().query("HATCH")
                    self.assertEqual(families(made), families(world, ucs_matrix(doc)), out)

    def test_hatchedit_turns_the_pattern_from_the_ucs_x_axis(self):
        # Picked where a line of the pattern (45 degrees, 1 apart, through
        # the UCS's origin) runs; turned to 15 degrees. (A front view sees
        # the hatch on edge, where its boundary takes the pick.)
        edit = ["_-hatch", "_p", "_u", "45", "1", "_n", "30,5", "",
                "_-hatchedit", f"30,{30 - 14 * math.sqrt(2):.6f}", "_p", "_u", "15", "1", "_n"]
        cases = [u for u in UCSS if u[0] != "front view"]
        lines = []
        for case, ucs in cases:
            lines += ["_ucs", "_w"] + ucs + CIRCLE + edit + [f"@{case}", "_erase", "_all", ""]
        out, docs = self.run_states(lines)
        world, = docs["world"].modelspace().query("HATCH")
        self.assertAlmostEqual(world.dxf.pattern_angle, 15.0, msg=out)
        for case, _ in cases[1:]:
            with self.subTest(case):
                doc = docs[case]
                made, = doc.modelspace().query("HATCH")
                self.assertEqual(families(made), families(world, ucs_matrix(doc)), out)

    def test_the_pattern_goes_with_its_hatch_copied_in_a_second_process(self):
        # Made in a UCS turned and moved off the world's origin, saved, then
        # copied in another process: the copy's lines are the original's
        # moved by the copy's displacement.
        dwg = self.path("moved.dwg")
        self.session("made", UCSS[5][1] + CIRCLE + ROADS["HATCH"], save=dwg)
        out, doc = self.session("copied", ["_ucs", "_w", "_copy", "_all", "", "0,0", "7.3,2.1", ""], open_dwg=dwg)
        original, copy = doc.modelspace().query("HATCH")
        self.assertEqual(families(copy), families(original, Matrix44.translate(7.3, 2.1, 0)), out)
        self.assertNotEqual(families(copy), families(original), out)

    def test_a_pick_on_a_dimension_inside_a_hatch_in_a_ucs_turned_about_y_takes_the_dimension(self):
        # The dimension's line runs through the hatch drawn after it; the
        # pick on it lies halfway between two lines of the pattern (45
        # degrees, 1 apart): the copy takes the dimension, not the hatch.
        dimension = ["cv 1000 24 x", "24,6", "36,6", "30,12", "^C", "^C"]
        hatch = ["_-hatch", "_p", "_u", "45", "1", "_n", "30,5", ""]
        x = 12 + 12.5 * math.sqrt(2)
        lines = []
        for case, ucs in (UCSS[0], UCSS[3]):
            lines += ["_ucs", "_w"] + ucs + CIRCLE + dimension + hatch + [
                "_copy", f"{x:.6f},12", "", "0,0", "0,50", "", f"@{case}", "_erase", "_all", ""]
        out, docs = self.run_states(lines)
        for case in ("world", "about Y"):
            with self.subTest(case):
                msp = docs[case].modelspace()
                self.assertEqual((len(msp.query("DIMENSION")), len(msp.query("HATCH"))), (2, 1), out)

    def test_an_arc_ending_on_its_start_ray_is_the_whole_circle_in_a_turned_ucs(self):
        arc = ["cv 1000 15 x", "390,45", "270,105", "380,50", "^C"]
        lines = []
        for case, ucs in UCSS[:2]:
            lines += ["_ucs", "_w"] + ucs + arc + [f"@{case}", "_erase", "_all", ""]
        out, docs = self.run_states(lines)
        for case in ("world", "about Z"):
            with self.subTest(case):
                a, = docs[case].modelspace().query("ARC")
                self.assertEqual(a.dxf.start_angle, a.dxf.end_angle, out)


if __name__ == "__main__":
    harness.main()
