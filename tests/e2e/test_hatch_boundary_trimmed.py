"""An associative hatch whose boundary the suite's trim reshapes, with every
module of the suite loaded. The trim's drag reshapes the picked line with
undo recording off and the hatch follows it at once: one U after the trim
gives back the line and the hatch as they were, one REDO the trimmed state,
and the hatch given back keeps following its boundaries after a save and a
reopening."""

import harness
from harness import suite_modules

# A rectangle over a circle; the hatch fills the circle below the rectangle,
# bounded by the circle and three sides of the rectangle.
DRAW = ["cv 1000 2 x", "380,140", "170,190", "^C",
        "cv 1000 14 x", "200,100", "200,200", "^C",
        "cv 1002 0 x", "^C",
        "cv 1007 1 x", "240,65", ""]
# The left side of the rectangle, its lower end trimmed up: the hatch's
# outline opens and it follows the circle alone.
TRIMS = {
    "typed": ["cv 1000 42 x", "170,156.666667", "185,171.666667", "^C"],
    "dragged": ["cv 1000 42 x", "170,156.666667", "~175,180", "~190,165", "185,171.666667", "^C"],
}


def hatch_state(doc):
    """The hatch's boundary: its associativity, the lines and circle each loop
    names (by their geometry) and its vertices, rounded."""
    msp = doc.modelspace()
    by_handle = {e.dxf.handle: e for e in msp}

    def named(handle):
        e = by_handle.get(handle)
        if e is None:
            return ("missing", handle)
        if e.dxftype() == "LINE":
            return ("LINE",) + tuple(round(c, 6) for c in (*e.dxf.start.vec2, *e.dxf.end.vec2))
        return (e.dxftype(),)

    hatch, = msp.query("HATCH")
    loops = []
    for path in hatch.paths:
        vertices = tuple(tuple(round(c, 6) for c in v) for v in getattr(path, "vertices", []))
        loops.append((sorted(named(h) for h in path.source_boundary_objects), vertices))
    return hatch.dxf.associative, loops


class HatchBoundaryTrimmed(harness.E2ETest):
    prefix = "cv-e2e-hatch-trim-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_one_u_gives_back_the_hatch_a_trim_of_its_boundary_reshaped(self):
        _, before = self.session("before", DRAW)
        for how, trim in TRIMS.items():
            with self.subTest(how):
                _, trimmed = self.session(how + "-trimmed", DRAW + trim)
                self.assertNotEqual(hatch_state(trimmed), hatch_state(before))
                _, undone = self.session(how + "-undone", DRAW + trim + ["_u"])
                self.assertEqual(hatch_state(undone), hatch_state(before))
                _, redone = self.session(how + "-redone", DRAW + trim + ["_u", "_redo"])
                self.assertEqual(hatch_state(redone), hatch_state(trimmed))

    def test_the_hatch_given_back_follows_its_boundaries_after_a_reopening(self):
        saved = self.path("undone.dwg")
        self.session("first", DRAW + TRIMS["dragged"] + ["_u"], save=saved)
        _, before = self.session("before", DRAW)
        _, reopened = self.session("reopened", [], open_dwg=saved)
        self.assertEqual(hatch_state(reopened), hatch_state(before))
        # Moved whole in a second process, the hatch goes with its outline.
        move = ["_move", "_all", "", "0,0", "10,0"]
        _, moved = self.session("moved", move, open_dwg=saved)
        _, moved_before = self.session("moved-before", DRAW + move)
        self.assertEqual(hatch_state(moved), hatch_state(moved_before))

if __name__ == "__main__":
    harness.main()
