"""A copy adds nothing to a locked layer, with every module of the suite
loaded (as scripts/run loads them): a copy of what lies on a locked layer
that is not the current one (COPY, ARRAY, OFFSET, the clipboard, the suite's
copies, turned and mirrored copies, rows, parallels and equidistants) is not
made, and the command says so (the host's in its words, the suite's in
German). The current layer takes new work even when locked: there the copy
is made, and U and REDO take it back and bring it again."""

import harness
from harness import suite_modules

ONE = "1 Element liegt auf einem gesperrten Layer und bleibt unverändert."
HOST_ONE = "1 was on a locked layer."

# On layer GEO the line 0,0 100,0; layer 0 current; GEO locked.
DRAW = ["-LAYER", "M", "GEO", "", "_line", "0,0", "100,0", "", "-LAYER", "S", "0", "LO", "GEO", ""]

# (case, the command's lines, what it says): each would copy the locked line.
CASES = [
    ("COPY", ["_copy", "50,0", "", "0,0", "0,30", ""], HOST_ONE),
    ("COPY by window", ["_copy", "_w", "-10,-10", "110,10", "", "0,0", "0,30", ""], HOST_ONE),
    ("ARRAY rectangular", ["_array", "50,0", "", "_r", "2", "1", "30"], HOST_ONE),
    ("ARRAY polar", ["_array", "50,0", "", "_p", "0,50", "3", "", "_y"], HOST_ONE),
    ("OFFSET", ["_offset", "5", "50,0", "50,10", ""], HOST_ONE),
    ("PASTECLIP", ["_copyclip", "50,0", "", "_pasteclip", "10,10"], HOST_ONE),
    ("suite copy", ["cv 1004 1 x", "50,0", "0,0", "0,30", "@10,0", "^C"], ONE),
    ("suite turned copy", ["cv 1004 3 x", "50,0", "0,0", "10,0", "0,10", "^C"], ONE),
    ("suite mirrored copy", ["cv 1004 5 x", "50,0", "", "-10,5", "^C"], ONE),
    ("suite row turned", ["cv 1004 6 x", "50,0", "0,0", "0,30", "-45", "2", "^C"], ONE),
    ("suite parallel", ["cv 1000 37 x", "5", "50,0", "^C"], ONE),
    ("suite parallel through", ["cv 1000 38 x", "50,0", "50,10", "^C"], ONE),
    ("suite equidistant", ["cv 1000 5 x", "50,0", "^C", "cv 1002 14 x", "5", "50,10", "^C", "cv 1002 0 x", "^C"],
     ONE),
]


def geo(doc):
    """The lines on GEO as (start, end) pairs, sorted."""
    return sorted((tuple(round(v, 6) for v in e.dxf.start)[:2], tuple(round(v, 6) for v in e.dxf.end)[:2])
                  for e in doc.modelspace().query("LINE") if e.dxf.layer == "GEO")


class LockedCopies(harness.E2ETest):
    prefix = "cv-e2e-locked-copies-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_no_copy_of_what_lies_on_a_locked_layer_and_it_is_said(self):
        dwg = self.path("locked.dwg")
        self.session("draw", DRAW, save=dwg)
        copied = self.path("copied.dwg")
        for case, edit, words in CASES:
            with self.subTest(case):
                # The answers after a refused pick find nothing to answer.
                out, doc = self.session("copy", edit, open_dwg=dwg, save=copied, errors=True)
                self.assertIn(words, out)
                self.assertEqual([e.dxftype() for e in doc.modelspace()], ["LINE"], out)
                # A second process after the save: still the one line;
                # unlocked, the copy is made where it was sent.
                out, doc = self.session("reopened", ["-LAYER", "U", "GEO", "", "cv 1004 1 x", "50,0", "0,0", "0,30",
                                                     "@10,0", "^C"], open_dwg=copied)
                self.assertEqual(geo(doc), [((0, 0), (100, 0)), ((0, 30), (100, 30))], out)

    def test_a_paste_of_what_was_copied_before_the_lock_adds_nothing_to_it(self):
        # The line copied to the clipboard while GEO was open, then GEO
        # locked: the paste leaves the piece for GEO out and says so; the
        # saved drawing holds the one line in a second process.
        dwg = self.path("pasted.dwg")
        lines = ["-LAYER", "M", "GEO", "", "_line", "0,0", "100,0", "", "-LAYER", "S", "0", "", "_copyclip", "50,0", "",
                 "-LAYER", "LO", "GEO", "", "_pasteclip", "10,10"]
        out, doc = self.session("paste", lines, save=dwg)
        self.assertIn(HOST_ONE, out)
        self.assertEqual(geo(doc), [((0, 0), (100, 0))], out)
        out, doc = self.session("reopened", [], open_dwg=dwg)
        self.assertEqual(geo(doc), [((0, 0), (100, 0))], out)

    def test_copies_on_a_locked_current_layer_are_made_and_undone(self):
        # GEO current and locked: the row of two turned copies lies on it;
        # U takes the row back, REDO brings it again, and it is saved.
        dwg = self.path("current.dwg")
        row = ["cv 1004 6 x", "50,0", "0,0", "0,30", "0", "2", "^C"]
        out, docs = self.run_states(DRAW + ["-LAYER", "S", "GEO", ""] + row + ["@row", "_u", "@undone", "_redo",
                                                                                 "@redone"], extra=["--save", dwg])
        two = [((0, 0), (100, 0)), ((0, 30), (100, 30)), ((0, 60), (100, 60))]
        self.assertEqual(geo(docs["row"]), two, out)
        self.assertNotIn("bleibt unverändert", out)
        self.assertEqual(geo(docs["undone"]), [((0, 0), (100, 0))], out)
        self.assertEqual(geo(docs["redone"]), two, out)
        out, doc = self.session("reopened", [], open_dwg=dwg)
        self.assertEqual(geo(doc), two, out)

    def test_what_a_frozen_or_off_layer_holds_is_not_copied(self):
        # The line on GEO frozen, then off (GEO not locked): a pick on it
        # or a window over it finds nothing, so nothing is copied.
        for state in ("F", "OFF"):
            with self.subTest(state):
                lines = ["-LAYER", "M", "GEO", "", "_line", "0,0", "100,0", "", "-LAYER", "S", "0", state, "GEO", "",
                         "cv 1004 6 x", "50,0", "^C", "_copy", "50,0", "", "", "_offset", "5", "50,0", "50,10", "",
                         "_copy", "_w", "-10,-10", "110,10", "", "0,0", "0,30", "",
                         "_array", "_w", "-10,-10", "110,10", "", "_r", "2", "1", "30"]
                out, doc = self.session(f"hidden-{state}", lines, errors=True)
                self.assertEqual(geo(doc), [((0, 0), (100, 0))], out)


if __name__ == "__main__":
    harness.main()
