"""A dimension on a part of a bolted joint whose group the group editor made
a block reference follows the part the joint's edit makes anew in its place
(the washer it measured, not its twin), as it does when the joint is made a
block and a group again; also across a save, in a second process, before
the edit or after it."""

import itertools

import harness
from harness import suite_modules

PALETTE = "Corvane 2024  Gruppeneditor"

# A bolted joint M8 from 100,50 along Y, two alike washers in it: the upper
# spans x 92..108 at y 107.5..109.1, the lower x 92..108 at y 48.4..50. The
# group editor lists both by the same name, the upper first.
JOINT = ["cv 1006 39 1", "(C:fKelmonda)", "select libralist 1", "select sizelist 1", "select screwlist 0",
         "press butt1", "ok", "100,50", "100,73", "100,107.5"]


def washer_block(item):
    return ["UIACTION", PALETTE, "expand 200 0", "UIACTION", PALETTE, "expand 200 0/0", "UIACTION", PALETTE,
            f"rclick 200 0/0/{item}", "choose 32783"]


# The joint's edit with another screw: its parts are made anew. Or the
# joint made a block and a group again: the washer's reference comes back as
# a group in the place among the joint's parts it had.
EDITS = [
    ("edited", ["cv 1000 101 x", "100,80", "select sizelist 1", "select screwlist 1", "ok", "^C"]),
    ("a block and a group again", ["cv 1002 18 x", "100,80", "Ja", "^C", "cv 1002 17 arg", "100,80", "", "^C"]),
]

# (washer, its item in the group editor, a dimension of its outer edge, a
# move of its sides and that edge by 0,-100, the dimension's points after it)
CASES = [
    ("upper", 0, ["cv 1000 24 x", "92,107.5", "108,107.5", "100,90", "^C"],
     ["_move", "92,108.3", "108,108.3", "92.7,107.5", "", "0,0", "0,-100"], [((92.0, 7.5), (108.0, 7.5))]),
    ("lower", 1, ["cv 1000 24 x", "92,48.4", "108,48.4", "100,30", "^C"],
     ["_move", "92,49.2", "108,49.2", "92.7,48.4", "", "0,0", "0,-100"], [((92.0, -51.6), (108.0, -51.6))]),
]


def measured(doc):
    return [tuple((round(p.x, 4) + 0.0, round(p.y, 4) + 0.0) for p in (d.dxf.defpoint2, d.dxf.defpoint3))
            for d in doc.modelspace().query("DIMENSION")]


class JointPartBlockLinks(harness.E2ETest):
    prefix = "cv-e2e-joint-part-block-links-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_dimension_follows_the_part_made_anew(self):
        for (name, item, dimension, move, moved), (how, edit) in itertools.product(CASES, EDITS):
            with self.subTest(f"{name} washer, {how}"):
                blocked = JOINT + dimension + washer_block(item)
                out, doc = self.session("one", blocked + edit + move)
                self.assertEqual(measured(doc), moved, out[-3000:])
                # Saved with the washer a block, edited and moved in a second
                # process; edited, saved, and moved in a second process.
                for saved, then in [(blocked, edit + move), (blocked + edit, move)]:
                    dwg = self.path("saved.dwg")
                    self.session("saved", saved, save=dwg)
                    out, doc = self.session("reopened", then, open_dwg=dwg)
                    self.assertEqual(measured(doc), moved, out[-3000:])


if __name__ == "__main__":
    harness.main()
