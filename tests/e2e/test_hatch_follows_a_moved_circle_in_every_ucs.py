"""Two circles of radius 45 overlapping, the left one's start (its point at
angle 0) inside the right one: hatched from inside the right circle, the
area is the right circle less the left one. The right circle moved, or
turned about the left one's centre by the suite, far enough that the hatch's point
lies outside it: the hatch follows its circles (the right circle, moved,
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
# Each edit of the right circle (picked at its right end, 145,100), with the
# distance of the two centres after it.
EDITS = {
    "MOVE": (["_move", "{145,100}", "", "0,0", "0,60"], math.hypot(60, 60)),
    # The suite's turn about the left centre, by 30 degrees.
    "turn": (["cv 1004 2 x", "{145,100}", "{40,100}", "{100,100}", "{91.961524,130}", "^C"], 60.0),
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
        lines += ["_circle", point(x, "100,100"), "45", "_circle", point(x, "40,100"), "45"]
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
            for state, text in (("once", out), ("reopened", again)):
                with self.subTest(ucs=name, state=state):
                    self.assertNotIn("associativity removed", text, text[-2000:])
                    found = docs[state].modelspace().query("HATCH")
                    self.assertEqual(len(found), len(cases()), text[-2000:])
                    self.assertTrue(all(h.dxf.associative for h in found))
                    # One loop each, each edit's area once for each road.
                    sizes = sorted(size for h in found for size, *_ in islands.loops(h))
                    want = sorted(less_lens(EDITS[edit][1]) for _, _, edit in cases())
                    for got, w in zip(sizes, want):
                        self.assertAlmostEqual(got, w, delta=1e-3)


if __name__ == "__main__":
    harness.main()
