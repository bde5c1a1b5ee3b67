"""A chain member whose new point lies level with the point it measures from
(a dimension that reads 0), its points typed with six decimals, in the world
and in turned and tilted UCSs: the host's EXPLODE gives the pieces its exact
twin gives (extension lines and text, no dimension line, no arrows), never a
line of no length; also when a second process explodes it after a save, and
through U and REDO."""

import math

import harness

# The drafter's recipe: the suite's UCS by three points (turned and turned
# over), a running dimension whose second member lies level with its base,
# a sample imported, and the host's EXPLODE of that member.
UCS_3P = ["cv 1000 93 x", "295,115", "60,240", "350,105", "^C"]
RUNNING = ["cv 1000 63 x", "160.889405,100.177839", "176.339671,91.959612", "165.889405,85.177839",
           "157.132501,93.11486", "^C", "^C"]
IMPORT = ["cv 1001 3 arg", "C:\\Program Files\\Wexmoor\\Corvane 2024\\samples\\welle.tvx", "^C"]
EXPLODE = ["_explode", "-53.379265,325.529594", ""]

# The chain along a direction 28 degrees off the UCS's x axis from A to B,
# its next point 8 across from its anchor (A for a running chain, B for a
# continued one), typed rounded: the new member measures a few ten-millionths.
_T = math.radians(28)
_U, _V = (math.cos(_T), math.sin(_T)), (-math.sin(_T), math.cos(_T))


def _at(p, d, s):
    return (p[0] + s * d[0], p[1] + s * d[1])


_A = (60.0, 40.0)
_B = _at(_A, _U, 20)
CHAINS = {
    "running": ["cv 1000 63 x", harness.typed(_A), harness.typed(_B), harness.typed(_at(_A, _V, -10)),
                harness.typed(_at(_A, _V, 8)), "^C", "^C"],
    "continued": ["cv 1000 29 x", harness.typed(_A), harness.typed(_B), harness.typed(_at(_A, _V, -10)),
                  harness.typed(_at(_B, _V, 8)), "^C", "^C"],
}
FRAMES = {
    "world": [],
    "three points": UCS_3P,
    "turned about z": harness.ucs_lines(*harness.EVERY_UCS["about Z"]),
    "tilted": harness.ucs_lines(*harness.EVERY_UCS["tilted"]),
    "moved off z 0 at 2:1": ["cv 1006 0 x", "0.5"] + harness.ucs_lines(*harness.EVERY_UCS["moved off z 0"]),
}


def short_lines(doc):
    """The lengths of model space's LINEs shorter than a thousandth."""
    lengths = [(e.dxf.end - e.dxf.start).magnitude for e in doc.modelspace().query("LINE")]
    return [l for l in lengths if l < 1e-3]


def kinds(doc):
    """How many entities of each kind model space holds."""
    found = {}
    for e in doc.modelspace():
        found[e.dxftype()] = found.get(e.dxftype(), 0) + 1
    return found


class DimensionsMeasuringNothingExplode(harness.E2ETest):
    prefix = "cv-e2e-zero-dim-"

    def setUp(self):
        super().setUp()
        self.modules = harness.suite_modules()

    def test_the_recipe_explodes_the_member_without_a_zero_line_through_undo_and_redo(self):
        out, states = self.run_states(UCS_3P + RUNNING + IMPORT + ["@imported"] + EXPLODE + ["@exploded", "_u",
                                                                                             "@undone", "_redo",
                                                                                             "@redone"])
        self.assertEqual(kinds(states["imported"])["DIMENSION"], 2, out[-3000:])
        exploded = states["exploded"]
        self.assertEqual(kinds(exploded)["DIMENSION"], 1, out[-3000:])
        self.assertEqual([t.dxf.text for t in exploded.modelspace().query("TEXT")], ["0.00"])
        # Its extension line and text: no dimension line, no arrows.
        self.assertEqual(short_lines(exploded), [])
        self.assertEqual(len(exploded.modelspace().query("SOLID")), 0)
        self.assertEqual(kinds(states["undone"]), kinds(states["imported"]))
        self.assertEqual(kinds(states["redone"]), kinds(exploded))
        self.assertEqual(short_lines(states["redone"]), [])

    def test_a_second_process_explodes_the_saved_member_without_a_zero_line(self):
        saved = self.path("chain.dwg")
        self.session("made", UCS_3P + RUNNING, save=saved)
        out, doc = self.session("exploded", ["_explode", "_l", ""], open_dwg=saved)
        self.assertEqual(kinds(doc)["DIMENSION"], 1, out[-3000:])
        self.assertEqual(short_lines(doc), [])
        self.assertEqual([t.dxf.text for t in doc.modelspace().query("TEXT")], ["0.00"])

    def test_chains_explode_as_their_exact_twins_in_every_frame(self):
        # The twin: the same chain along the world's x axis, exactly level.
        exact = ["cv 1000 63 x", "60,40", "80,40", "60,30", "60,48", "^C", "^C"]
        _, twin = self.run_states(exact + ["_explode", "_all", "", "@twin"])
        expected = kinds(twin["twin"])
        self.assertEqual(short_lines(twin["twin"]), [])
        for frame, lines in FRAMES.items():
            for chain, chart in CHAINS.items():
                with self.subTest(frame=frame, chain=chain):
                    out, states = self.run_states(lines + chart + ["_explode", "_all", "", "@exploded"])
                    self.assertEqual(short_lines(states["exploded"]), [], out[-3000:])
                    self.assertEqual(kinds(states["exploded"]), expected, out[-3000:])


if __name__ == "__main__":
    harness.main()
