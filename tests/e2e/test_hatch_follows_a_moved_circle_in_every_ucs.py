"""Two circles of radius 45 overlapping, the left one's start (its point at
angle 0) inside the right one: hatched from inside the right circle, the
area is the right circle less the left one. The right circle moved by
MOVE or by the suite's move, turn, mirror or stretch, far enough that the
hatch's point lies outside it: the hatch follows its circles (the right circle, moved,
less the left one) and stays associative, by the host's HATCH and the
suite's hatch request, in the world and in every UCS, in the process that
drew it and in a second one that opens it saved. In a UCS the circles
start where the axes of their own plane put them, which the UCS turns: the
hatch must follow whichever circle's start lies on its outline."""

import math

import harness
import test_hatch_text_islands_in_every_ucs as islands
from harness import EVERY_UCS, suite_modules

ROADS = {"HATCH": ["_-hatch"], "hatch request": ["cv 1007 1 x"]}
# Each edit of the right circle (picked at its right end, 145,100): its
# lines, the distance of the two centres after it, and whether the hatch
# follows. The suite's move, its turn about the left centre by 30 degrees,
# its stretch of a window about the right centre. Its mirror about the
# upright line through the left centre puts the circle where the hatch's
# point, carried as by a move, would lie in the other area (inside the
# left circle): the hatch does not follow there, it keeps its area and says
# that it follows no more, as before.
EDITS = {
    "MOVE": (["_move", "{145,100}", "", "0,0", "0,60"], math.hypot(60, 60), True),
    "suite move": (["cv 1004 0 x", "{145,100}", "0,0", "0,60", "10,60", "^C"], math.hypot(60, 60), True),
    "turn": (["cv 1004 2 x", "{145,100}", "{40,100}", "{100,100}", "{91.961524,130}", "^C"], 60.0, True),
    "stretch": (["cv 1000 18 x", "{90,90}", "{150,150}", "0,0", "0,60", "^C"], math.hypot(60, 60), True),
    "mirror": (["cv 1004 4 x", "{145,100}", "{40,-30}", "^C"], 60.0, False),
}
R = 45.0


def cases():
    """Each road and edit, a figure of its own 1000 apart: (x of it, road, edit)."""
    return [(1000 * k, road, edit) for k, (road, edit) in enumerate((r, e) for r in ROADS for e in EDITS)]


def point(x, text):
    a, b = (float(v) for v in text.strip("{}").split(","))
    return harness.typed((x + a, b))


def drawn():
    lines = []
    for x, road, _ in cases():
        lines += ["_circle", point(x, "100,100"), "45", "_circle", point(x, "40,100"), "45",
                  "_line", point(x, "40,-60"), point(x, "40,-10"), ""]
        lines += ROADS[road] + [point(x, "130,100"), ""]
    return lines


def edited():
    lines = []
    for x, _, edit in cases():
        lines += [point(x, line) if line.startswith("{") else line for line in EDITS[edit][0]]
    return lines


def less_lens(d):
    """The area of a circle of radius R less its lens with another at the
    distance d, as the side of a square."""
    lens = 2 * R * R * math.acos(d / (2 * R)) - d / 2 * math.sqrt(4 * R * R - d * d)
    return math.sqrt(math.pi * R * R - lens)


class HatchFollowsAMovedCircleInEveryUcs(harness.E2ETest):
    prefix = "cv-e2e-hatch-moved-circle-"

    @property
    def modules(self):
        return suite_modules()

    def test_the_hatch_follows_its_moved_circle_in_every_ucs_and_after_a_reopen(self):
        for name, ucs in ({"world": None} | EVERY_UCS).items():
            frame = [] if ucs is None else ["_ucs", "_w"] + harness.ucs_lines(*ucs)
            saved = self.path(f"{name}.dwg")
            out, docs = self.run_states(frame + drawn() + ["_saveas", saved] + edited() + ["@once"])
            again, more = self.run_states(frame + edited() + ["@reopened"], extra=["--open", saved])
            docs.update(more)
            followed = [e for _, _, e in cases() if EDITS[e][2]]
            for state, text in (("once", out), ("reopened", again)):
                with self.subTest(ucs=name, state=state):
                    self.assertEqual(text.count("associativity removed"), len(cases()) - len(followed), text[-2000:])
                    found = docs[state].modelspace().query("HATCH")
                    self.assertEqual(len(found), len(cases()), text[-2000:])
                    self.assertEqual(sum(1 for h in found if h.dxf.associative), len(followed))
                    # One loop each, each edit's area once for each road (the
                    # mirror's the area before it).
                    sizes = sorted(size for h in found for size, *_ in islands.loops(h))
                    want = sorted(less_lens(EDITS[e][1]) for _, _, e in cases())
                    for got, w in zip(sizes, want):
                        self.assertAlmostEqual(got, w, delta=1e-3)


if __name__ == "__main__":
    harness.main()
