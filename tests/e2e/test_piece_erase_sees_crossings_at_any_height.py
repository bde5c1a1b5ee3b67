"""The suite's piece erase and the work list's piece take the crossings a
curve shows in the UCS's plane, whatever the height of what crosses it: a
screw's axis, drawn above its outline, cuts the head's line where it crosses
it, in the world as in a tilted UCS or one moved off z 0. Picked below the
axis, the head's line loses the piece up to the axis and keeps the rest."""

import harness
from ezdxf.math import Vec3

SCALE = ["cv 1006 0 x", "0.5", "^C"]
SCREW = ["(C:fKelmonda)", "select libralist 0", "select varialist 0", "select valuelist 2", "ok", "set edb1 35", "ok",
         "165,55", "0"]
# (frame, UCS lines) of the frames the steps run in: their points are typed
# in the UCS, so the screw and the pick lie alike in each.
FRAMES = [
    ("world", []),
    ("tilted", ["_ucs", "_3", "0,0,0", "816.496581,408.24829,408.24829", "-572.077554,667.423812,476.731295"]),
    ("moved off z 0", ["_ucs", "_o", "40,-25,12", "_ucs", "_z", "30"]),
]
# The head's line at x 152.2 from y 39 to 71 (in the UCS), picked at y 49.7,
# below the axis at y 55: the suite's piece erase takes the piece up to the
# axis and leaves the upper one in its place; the work list's piece is the
# lower one, drawn beside the whole line. (what, lines, the head line goes)
ERASES = [
    ("piece erase", ["cv 1000 13 x", "152.2,49.666667", "^C"], True),
    ("work list piece", ["cv 1002 0 x", "^C", "cv 1000 83 x", "152.2,49.666667", "^C"], False),
]


class PieceEraseAtAnyHeight(harness.E2ETest):
    prefix = "cv-e2e-piece-heights-"

    def setUp(self):
        super().setUp()
        self.modules = harness.suite_modules()

    def test_the_head_line_is_cut_at_the_axis_in_every_frame(self):
        for frame, ucs in FRAMES:
            for what, lines, goes in ERASES:
                with self.subTest(frame=frame, what=what):
                    out, states = self.run_states(ucs + SCALE + SCREW + ["@placed"] + lines + ["@after"])
                    placed = {e.dxf.handle: e for e in states["placed"].modelspace().query("LINE")}
                    after = {e.dxf.handle: e for e in states["after"].modelspace().query("LINE")}
                    heads = [e for e in placed.values() if abs(length(e) - 32.0) < 1e-6]
                    gone = [h for h in placed if h not in after]
                    new = [after[h] for h in after if h not in placed]
                    self.assertEqual(len(new), 1, out[-1500:])
                    self.assertAlmostEqual(length(new[0]), 16.0, places=6, msg=out[-1500:])
                    # The piece lies on one of the head lines, from one of its ends to its middle.
                    head = next(e for e in heads if on_segment(new[0], e))
                    self.assertEqual(gone, [head.dxf.handle] if goes else [], out[-1500:])
                    middle = (Vec3(head.dxf.start) + Vec3(head.dxf.end)) / 2
                    self.assertTrue(any(Vec3(p).isclose(middle, abs_tol=1e-6) for p in (new[0].dxf.start, new[0].dxf.end)))


def length(line):
    return (Vec3(line.dxf.end) - Vec3(line.dxf.start)).magnitude


def on_segment(piece, line):
    a, b = Vec3(line.dxf.start), Vec3(line.dxf.end)
    for p in (Vec3(piece.dxf.start), Vec3(piece.dxf.end)):
        if abs((p - a).magnitude + (b - p).magnitude - (b - a).magnitude) > 1e-6:
            return False
    return True


if __name__ == "__main__":
    harness.main()
