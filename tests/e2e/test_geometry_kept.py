"""What one command leaves for the next, with every module of the suite
loaded (the build's corvane-modules.txt, as scripts/run loads them): joints
placed and edited in a turned or lifted UCS that a reopened drawing or U
brought back, the UCS history around a joint, a block inserted with a typed
rotation in a turned UCS, the host's single pick among entities that lie
over a line, and the second corner of a window given without a cursor."""

import math

import harness
from harness import suite_modules


def place_joint(picks):
    """A new side-view joint of the shipped library in region 5 by three picks."""
    return ["(C:fKelmonda)", "select libralist 1", "select sizelist 1", "set regionedb 5", "ok"] + picks


# The joint of a drawing that holds one: the first entity (its group's block).
EDIT_UNCHANGED = ['(C:fKelmondaEdit (ssname (ssget "X") 0))', "ok"]


def rotated(x, y, degrees):
    a = math.radians(degrees)
    return x * math.cos(a) - y * math.sin(a), x * math.sin(a) + y * math.cos(a)


def lines(doc):
    """The LINEs of the model space in the world, rounded (z included)."""
    return sorted((tuple(round(c, 3) + 0.0 for c in e.dxf.start), tuple(round(c, 3) + 0.0 for c in e.dxf.end))
                  for e in doc.modelspace().query("LINE"))


class GeometryKept(harness.E2ETest):
    prefix = "cv-e2e-geometry-kept-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def session(self, name, lines, open_dwg=None, save=None, modules=None):
        out, doc = super().session(name, lines, open_dwg, save, modules)
        self.assertNotIn("Joint not built", out)
        return out, doc

    def test_joints_in_a_reopened_turned_or_lifted_ucs(self):
        ucs_picks = ["5,5", "15,5", "45,5"]
        z30 = [",".join(f"{c:.6f}" for c in rotated(*map(float, p.split(",")), 30)) for p in ucs_picks]
        cases = [
            # (case, UCS of the first session, the picks in the world, the world's
            # lines carried into the UCS)
            ("UCS Z 30", ["_ucs", "_z", "30"], z30, lambda p: p),
            ("UCS O 0,0,10", ["_ucs", "_o", "0,0,10"], ucs_picks, lambda p: (p[0], p[1], round(p[2] + 10, 3))),
        ]
        for case, ucs, world_picks, carry in cases:
            with self.subTest(case):
                dwg = self.path("joint.dwg")
                _, first = self.session("first", ucs + place_joint(ucs_picks), save=dwg)
                # Reopened: the joint edited unchanged, then a new one at the same UCS picks.
                _, second = self.session("second", EDIT_UNCHANGED + place_joint(ucs_picks), open_dwg=dwg)
                # The same points placed in the world UCS, carried into the UCS plane.
                _, world = self.session("world", place_joint(world_picks))
                # The edited joint stands where the first stood, the new one where
                # the world's stands, carried by the UCS.
                carried = [(carry(a), carry(b)) for a, b in lines(world)]
                self.assertEqual(lines(second), sorted(lines(first) + carried))

    def test_worlducs_follows_the_ucs_back_by_reopen_and_undo(self):
        worlducs = '(getvar "WORLDUCS")'
        dwg = self.path("turned.dwg")
        # The host's own: U brings the UCS back only without the suite's modules.
        out, _ = self.session("turn", ["_ucs", "_z", "30", worlducs, "_ucs", "_w", "_u", worlducs], save=dwg,
                              modules=[])
        self.assertEqual(out.count(worlducs + "\n0"), 2, out)
        out, _ = self.session("reopen", [worlducs], open_dwg=dwg)
        self.assertIn(worlducs + "\n0", out)

    def test_a_joint_leaves_the_ucs_history_and_follows_its_picks(self):
        with self.subTest("history"):
            out, _ = self.session("history", ["_ucs", "_z", "30", "_ucs", "_z", "30"] +
                                  place_joint(["0,0", "10,0", "40,0"]) + ["_ucs", "_p", '(getvar "UCSXDIR")'])
            self.assertIn('(getvar "UCSXDIR")\n(0.866025', out, "UCS P goes back one turn of 30")
        with self.subTest("tilted"):
            # Under a UCS turned about X the joint lies in the UCS plane along the
            # picks: the one placed at the same picks in the world, turned with the UCS.
            picks = ["0,0", "10,10", "40,40"]
            _, tilted = self.session("tilted", ["_ucs", "_x", "60"] + place_joint(picks))
            c, n = math.cos(math.radians(60)), math.sin(math.radians(60))
            _, world = self.session("world", place_joint(picks))

            def turn(p):
                return tuple(round(v, 3) + 0.0 for v in (p[0], p[1] * c - p[2] * n, p[1] * n + p[2] * c))

            self.assertEqual(lines(tilted), sorted((turn(e.dxf.start), turn(e.dxf.end))
                                                   for e in world.modelspace().query("LINE")))

    def test_insert_rotation_is_a_ucs_angle(self):
        for typed, world in [("0", 30.0), ("15", 45.0)]:
            with self.subTest(typed=typed):
                _, doc = self.session("insert", [
                    "_line", "0,0", "5,0", "",
                    "_block", "bb", "0,0", "2,0", "",
                    "_ucs", "_z", "30",
                    "-INSERT", "bb", "10,0", "1", "1", typed,
                ])
                ref, = doc.modelspace().query("INSERT")
                self.assertAlmostEqual(ref.dxf.rotation % 360, world, places=6)
                self.assertAlmostEqual(ref.dxf.insert.x, 10 * math.cos(math.radians(30)), places=6)
                self.assertAlmostEqual(ref.dxf.insert.y, 5.0, places=6)

    def test_single_pick_takes_the_line_under_what_lies_over_it(self):
        cases = [
            # (case, the drawing, the pick on a line, what is left)
            ("dimension", ["cv 1000 1 x", "0,0", "100,50", "^C",
                           "cv 1000 24 x", "0,0", "100,50", "40,40", "^C"],
             "50,25", {"DIMENSION": 1}),
            ("hatch boundary", ["_line", "0,0", "60,0", "60,30", "0,30", "_c",
                                "_-bhatch", "30,15", ""],
             "30,0", {"HATCH": 1, "LINE": 3}),
            ("block", ["_line", "5,15", "15,5", "",
                       "_line", "20,0", "0,0", "0,20", "",
                       "_block", "ll", "0,0", "10,0", "0,10", "",
                       "-INSERT", "ll", "0,0", "1", "1", "0"],
             "10,10", {"INSERT": 1}),
            ("turned text", ["_line", "15,2", "25,2", "",
                             "_text", "0,0", "5", "45", "A LONG TEXT HERE"],
             "20,2", {"TEXT": 1}),
        ]
        for case, drawing, pick, left in cases:
            with self.subTest(case):
                out, doc = self.session("pick", drawing + ["_erase", pick, "", "(princ)"])
                kinds = {}
                for e in doc.modelspace():
                    kinds[e.dxftype()] = kinds.get(e.dxftype(), 0) + 1
                self.assertEqual(kinds, left, out)

    def test_window_corner_without_cursor_is_asked_again(self):
        out, doc = self.session("window", [
            "_line", "0,0", "10,0", "", "_line", "0,5", "10,5", "", "_line", "50,50", "60,50", "",
            "cv 1000 6 x", "40,40", "mb2", "70,70", "^C",
            "cv 1002 1 x", "Ja",
        ])
        self.assertEqual(harness.line_segments(doc.modelspace()),
                         [((0, 0), (10, 0)), ((0, 5), (10, 5))], out)


if __name__ == "__main__":
    harness.main()
