"""Layer states in selections, with every module of the suite loaded (the
build's corvane-modules.txt, as scripts/run loads them): -LAYER freezes,
thaws, locks and unlocks; what lies on a frozen or off layer is taken by no
window, crossing, pick or "L" (the last shown entity), and the suite's
dimension does not link to it;
what lies on a locked layer is selected but left alone by MOVE and ERASE,
which say how many; BLOCK takes it into the block."""

import harness
from harness import suite_modules


# On layer 0: a line, its dimension and a circle; then the current layer is
# "Welle".
DRAW = ["_line", "0,0", "100,0", "",
        "cv 1000 24 x", "0,0", "100,0", "50,-20", "^C", "^C",
        "_circle", "87,5", "5",
        "-LAYER", "M", "Welle", ""]


def found(tag, expr):
    """A LISP line that prints tag:found or tag:none."""
    return f'(princ (if {expr} "{tag}:found" "{tag}:none"))'


def printed(tag, what):
    """What the line of `found` prints, then returns, for `what`: the echo
    of the line itself holds both words."""
    return f'{tag}:{what}"{tag}:{what}"'


# The ways a user reaches what lies on layer 0: (tag, script lines); each
# prints tag:found when it took something there.
PICKS = [
    ("window", [found("window", "(ssget \"_W\" '(-10 -30) '(110 20))")]),
    ("crossing", [found("crossing", "(ssget \"_C\" '(49 -1) '(51 1))")]),
    ("listed", [found("listed", "(ssget \"_X\" '((0 . \"CIRCLE\")))")]),
    ("last", [found("last", "(ssget \"_L\")")]),
]


class LayerStates(harness.E2ETest):
    prefix = "cv-e2e-layer-states-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_frozen_and_off_entities_are_not_selected(self):
        # (case, the -LAYER answers that hide layer 0, those that show it
        #  again, the lines that ERASE ALL leaves)
        cases = [("frozen", ["F", "0"], ["T", "0"], [((0, 0), (100, 0))]), ("off", ["OFF", "0"], ["ON", "0"], [])]
        picks = [line for _, lines in PICKS for line in lines]
        for case, hide, show, after_all in cases:
            with self.subTest(case):
                dwg = self.path("hidden.dwg")
                self.session("hide", DRAW + ["-LAYER"] + hide + [""], save=dwg)
                # Reopened: no window or crossing takes them, nor do the
                # host's MOVE and ERASE (a pick), the suite's stretch, or a new
                # dimension's link; the drawing's own list (ssget "X") still
                # holds them.
                out, doc = self.session("hidden", picks + [
                    "_move", "_W", "-10,-30", "110,20", "",
                    "_erase", "50,0", "",
                    "_cutclip", "L", "",
                    "cv 1000 18 x", "95,-2", "105,2", "0,0", "10,0", "^C",
                    "cv 1000 24 x", "0,0", "100,0", "50,-40", "^C", "^C",
                ], open_dwg=dwg)
                for tag, _ in PICKS:
                    self.assertIn(printed(tag, "none" if tag != "listed" else "found"), out)
                msp = doc.modelspace()
                self.assertEqual(harness.line_segments(msp), [((0, 0), (100, 0))], out)
                # The last entity, the circle, is hidden: "L" takes nothing.
                self.assertEqual(len(msp.query("CIRCLE")), 1, out)
                new = [d for d in msp.query("DIMENSION") if d.dxf.layer == "Welle"][0]
                self.assertFalse(new.reactors and new.reactors.get(), out)
                out, _ = self.session("shown", ["-LAYER"] + show + [""] + picks, open_dwg=dwg)
                for tag, _ in PICKS:
                    self.assertIn(printed(tag, "found"), out)
                # An object snap finds the end only when it is shown.
                for hidden in (True, False):
                    out, _ = self.session("snap", (["-LAYER"] + show + [""] if not hidden else []) +
                                          ["_line", "_end", "99.95,0", "200,200", ""], open_dwg=dwg, errors=True)
                    self.assertEqual("No END found" in out, hidden, out)
                # "ALL" takes what is off, not what is frozen.
                out, doc = self.session("all", ["_erase", "ALL", ""], open_dwg=dwg)
                self.assertEqual(harness.line_segments(doc.modelspace()), after_all, out)

    def test_hidden_construction_lines_are_not_picked_but_still_cut(self):
        # Two horizontal construction lines at y 0 and 50 and two vertical
        # ones at x 10 and 20, on the construction layer, which the suite
        # makes switched off.
        out, doc = self.session("construct", [
            "cv 1000 59 x", "0,0", "10,0", "0,50", "10,50", "10,-5", "10,5", "20,-5", "20,5", "^C",
            "cv 1000 60 x", "15,0", "^C",                        # hidden: nothing picked
            "cv 1006 55 1", "^C",                                # shown (the chart resumed)
            "_chprop", "15,50", "", "LA", "0", "",                # one of them onto layer 0
            "cv 1006 55 0", "^C",                                # hidden again
            "cv 1000 60 x", "15,50", "^C",                       # crosses the hidden ones
            "cv 1006 55 1", "^C",
            "cv 1000 60 x", "15,0", "^C",
        ])
        self.assertEqual(harness.line_segments(doc.modelspace()), [((10, 0), (20, 0)), ((10, 50), (20, 50))], out)

    def test_locked_entities_are_selected_but_left_alone(self):
        dragged = "Elemente liegen auf gesperrten Layern und werden nicht gezogen."
        dragged_one = "1 Element liegt auf einem gesperrten Layer und wird nicht gezogen."
        # (command, its answers, what it says): each takes something on the
        # locked layer 0 and leaves it where it is.
        cases = [
            ("MOVE", ["_move", "_W", "-10,-30", "110,20", ""], "3 were on a locked layer."),
            ("ERASE", ["_erase", "87,10", ""], "1 was on a locked layer."),
            ("CHPROP", ["_chprop", "50,0", ""], "1 was on a locked layer."),
            ("EXPLODE", ["_explode", "50,-20", ""], "1 was on a locked layer."),
            ("suite erase", ["cv 1000 12 x", "50,0", "^C"],
             "1 Element liegt auf einem gesperrten Layer und bleibt unverändert."),
            ("suite trim", ["cv 1000 42 x", "99,0", "^C"], dragged_one),
            ("suite stretch", ["cv 1000 18 x", "95,-2", "105,2", "0,0", "10,0", "^C"], "2 " + dragged),
            ("suite move", ["cv 1004 0 x", "50,0", "0,0", "0,7", "@10,0", "^C"], dragged_one),
        ]
        dwg = self.path("locked.dwg")
        self.session("lock", DRAW + ["-LAYER", "LO", "0", ""], save=dwg)
        for case, lines, said in cases:
            with self.subTest(case):
                out, doc = self.session("edit", lines, open_dwg=dwg)
                self.assertIn(said, out)
                msp = doc.modelspace()
                self.assertEqual(harness.line_segments(msp), [((0, 0), (100, 0))], out)
                self.assertEqual([c.dxf.center.y for c in msp.query("CIRCLE")], [5], out)
                dim = msp.query("DIMENSION")[0]
                self.assertEqual((dim.dxf.defpoint2.x, dim.dxf.defpoint3.x), (0, 100), out)
        # Unlocked, the circle is erased.
        out, doc = self.session("unlocked", ["-LAYER", "U", "0", "", "_erase", "87,10", ""], open_dwg=dwg)
        self.assertEqual(len(doc.modelspace().query("CIRCLE")), 0, out)

    def test_copies_of_what_lies_on_a_locked_current_layer_go_where_the_user_said(self):
        # The line on the locked current layer 0 copied 30 up: the copy lies
        # there, not over the line (a copy on a locked layer could not be
        # moved). The current layer takes new work even when locked; from a
        # locked layer that is not current nothing is copied
        # (test_locked_copies).
        cases = [
            ("COPY", ["_copy", "50,0", "", "0,0", "0,30", ""]),
            ("ARRAY", ["_array", "50,0", "", "_r", "2", "1", "30"]),
            ("suite copy", ["cv 1004 1 x", "50,0", "0,0", "0,30", "@10,0", "^C"]),
        ]
        dwg = self.path("locked.dwg")
        self.session("lock", DRAW + ["-LAYER", "S", "0", "LO", "0", ""], save=dwg)
        for case, lines in cases:
            with self.subTest(case):
                copied = self.path("copied.dwg")
                out, _ = self.session("copy", lines, open_dwg=dwg, save=copied)
                out, doc = self.session("reopened", [], open_dwg=copied)
                self.assertEqual(harness.line_segments(doc.modelspace()),
                                 [((0, 0), (100, 0)), ((0, 30), (100, 30))], out)
                self.assertEqual({e.dxf.layer for e in doc.modelspace().query("LINE")}, {"0"}, out)
        # A part placed on a locked current layer, one of its lines copied
        # by the suite: the copy goes where it was sent and names no group.
        part = ["-LAYER", "M", "L2", "LO", "L2", "",
                "(C:fKelmonda)", "select libralist 0", "select varialist 0", "select valuelist 0", "ok",
                "set edb1 30", "ok", "65,120", "0",
                "cv 1004 1 x", "65,121.666667", "0,0", "75,-5", "@10,0", "^C"]
        copied = self.path("part.dwg")
        self.session("part", part, save=copied)
        out, doc = self.session("part-reopened", [], open_dwg=copied)
        self.assertIn("Keine Fehler in den Gruppen gefunden.", out)
        moved = [e for e in doc.modelspace().query("LINE") if e.dxf.start.x == 140]
        self.assertEqual([(tuple(e.dxf.start)[:2], tuple(e.dxf.end)[:2], e.reactors) for e in moved],
                         [((140, 120), (140, 110), None)], out)

    def test_dimensions_follow_what_moves_on_locked_layers(self):
        # A line on "Geo" and its linked dimension on "Mass"; one of the two
        # layers locked. What moves takes its dimension along, a dimension on
        # a locked layer included; what stays keeps it where it is.
        dragged = "1 Element liegt auf einem gesperrten Layer und wird nicht gezogen."
        stretch = ["cv 1000 18 x", "95,-2", "105,2", "0,0", "10,0", "^C"]
        # (case, locked layer, edit, what it says, the line's ends and the
        #  dimension's measured points after it)
        cases = [
            ("dimension locked, line moved", "Mass", ["_move", "50,0", "", "0,0", "0,-5"], "",
             ((0, -5), (100, -5))),
            ("dimension locked, line stretched", "Mass", stretch, dragged, ((0, 0), (110, 0))),
            ("line locked, stretched", "Geo", stretch, dragged, ((0, 0), (100, 0))),
            ("line locked, all moved", "Geo", ["_move", "_W", "-10,-30", "110,20", "", "0,0", "0,7"],
             "1 was on a locked layer.", ((0, 0), (100, 0))),
        ]
        for case, locked, edit, said, ends in cases:
            with self.subTest(case):
                dwg = self.path("dims.dwg")
                self.session("draw", [
                    "-LAYER", "M", "Geo", "", "_line", "0,0", "100,0", "",
                    "-LAYER", "M", "Mass", "",
                    "cv 1000 24 x", "0,0", "100,0", "50,-20", "^C", "^C",
                    "-LAYER", "S", "0", "LO", locked, "",
                ], save=dwg)
                out, doc = self.session("edit", edit, open_dwg=dwg, save=dwg)
                self.assertIn(said, out)
                self.assertTrue(doc.layers.get(locked).is_locked(), out)
                self.assertEqual(harness.line_segments(doc.modelspace()), [ends], out)
                # Saved, reopened and unlocked: the dimension reads the same.
                out, doc = self.session("unlocked", ["-LAYER", "U", locked, ""], open_dwg=dwg)
                dim = doc.modelspace().query("DIMENSION")[0]
                self.assertEqual((dim.dxf.layer, tuple(dim.dxf.defpoint2)[:2], tuple(dim.dxf.defpoint3)[:2]),
                                 ("Mass",) + ends, out)

    def test_block_takes_what_lies_on_a_locked_layer(self):
        # A line on the locked "Geo" and one on layer 0 made into a block:
        # both go into it and leave the drawing; U takes the block back and
        # brings both back, the layer still locked. Each crosses a save.
        draw = ["-LAYER", "M", "Geo", "", "_line", "0,0", "100,0", "",
                "-LAYER", "S", "0", "LO", "Geo", "", "_line", "0,10", "100,10", "",
                "-BLOCK", "B1", "0,0", "ALL", ""]
        lines = [((0, 0), (100, 0)), ((0, 10), (100, 10))]
        # (case, lines after the BLOCK, the lines left in the drawing, the block's)
        cases = [("made", [], [], lines), ("undone", ["_u"], lines, None)]
        for case, after, left, block in cases:
            with self.subTest(case):
                dwg = self.path("block.dwg")
                out, doc = self.session("block", draw + after, save=dwg)
                self.assertEqual(harness.line_segments(doc.modelspace()), left, out)
                self.assertTrue(doc.layers.get("Geo").is_locked(), out)
                out, doc = self.session("reopened", [], open_dwg=dwg)
                self.assertEqual(harness.line_segments(doc.modelspace()), left, out)
                if block:
                    self.assertEqual(harness.line_segments(doc.blocks.get("B1")), block, out)
                    self.assertEqual(sorted(e.dxf.layer for e in doc.blocks.get("B1")), ["0", "Geo"], out)
                else:
                    self.assertNotIn("B1", doc.blocks, out)

if __name__ == "__main__":
    harness.main()
