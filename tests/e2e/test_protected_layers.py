"""What the drafter protects stays as it is, with every module of the suite
loaded (as scripts/run loads them): a command that would change what lies on
a locked layer leaves it exactly as it was, adds nothing in its place, and
says how many it left (the host's commands in the host's words, the suite's
in German, one and several each in its own words); what lies on a frozen or
off layer is taken by no cut and by no "every entity" of the work list, and
a frozen layer is not made current."""

import harness
from harness import suite_modules

ONE = "1 Element liegt auf einem gesperrten Layer und bleibt unverändert."
TWO = "2 Elemente liegen auf gesperrten Layern und bleiben unverändert."
HOST_ONE = "1 was on a locked layer."

# On layer GEO: the line 0,0 100,0 with two lines crossing it at x 30 and
# 70, a line up from its end (a corner at 100,0), a text and a dimension of
# the upright line; on layer 0 a dimension linked to the line and an upright
# line at x -10 (a mirror axis). Then GEO is locked.
DRAW = ["-LAYER", "M", "GEO", "",
        "_line", "0,0", "100,0", "", "_line", "30,-10", "30,10", "", "_line", "70,-10", "70,10", "",
        "_line", "100,0", "100,40", "",
        "_text", "0,50", "2.5", "0", "Welle",
        "cv 1000 24 x", "100,0", "100,40", "120,20", "^C", "^C",
        "-LAYER", "S", "0", "",
        "cv 1000 24 x", "0,0", "100,0", "50,-20", "^C", "^C",
        "_line", "-10,0", "-10,10", "",
        "-LAYER", "LO", "GEO", ""]

# (case, the command's lines, what it says): each would change the locked line
# 0,0 100,0 (the corners also the upright line, the text edits the text,
# DIMOVERRIDE the upright line's dimension).
CASES = [
    ("break", ["cv 1000 86 x", "30,5", "50,0", "^C"], ONE),
    ("divide", ["cv 1000 69 x", "50,0", "^C"], ONE),
    ("piece erase", ["cv 1000 13 x", "50,0", "^C"], ONE),
    ("suite erase", ["cv 1000 12 x", "50,0", "^C"], ONE),
    ("suite corner", ["cv 1000 41 x", "5", "100,0", "^C"], TWO),
    ("suite fillet", ["cv 1000 40 x", "5", "90,0", "100,20", "^C"], TWO),
    ("suite chamfer", ["cv 1000 39 x", "5", "5", "90,0", "100,20", "^C"], TWO),
    ("suite mirror", ["cv 1004 4 x", "50,0", "", "-10,5", "^C"], ONE),
    ("suite text edit", ["cv 1000 71 x", "1,51", "^C"], ONE),
    ("suite projection", ["cv 1000 102 x", "50,0", "^C"], ONE),
    ("suite current properties", ["cv 1002 21 x", "50,0", "^C"], ONE),
    ("suite linetype scale", ["cv 1002 22 x", "50,0", "^C"], ONE),
    ("PEDIT", ["_pedit", "50,0", "^C"], HOST_ONE),
    ("FILLET", ["_fillet", "_r", "5", "90,0", "^C"], HOST_ONE),
    ("CHAMFER", ["_chamfer", "90,0", "^C"], HOST_ONE),
    # What these do not take (a text) is left on a locked layer with the same words.
    ("PEDIT of a text", ["_pedit", "1,51", "^C"], HOST_ONE),
    ("FILLET of a text", ["_fillet", "1,51", "^C"], HOST_ONE),
    ("DDEDIT", ["_ddedit", "1,51", "^C"], HOST_ONE),
    ("CUTCLIP", ["_cutclip", "50,0", ""], HOST_ONE),
    ("DIMOVERRIDE", ["_dimoverride", "DIMCLRD", "1", "", "120,20", ""], HOST_ONE),
    # The upright line's dimension, its line or text dragged or its text put home.
    ("suite dimension line", ["cv 1000 26 x", "120,20", "130,25", "^C"], ONE),
    ("suite dimension text", ["cv 1000 30 x", "120,20", "130,25", "^C"], ONE),
    ("suite dimension text home", ["cv 1000 31 x", "120,20", "^C"], ONE),
]


def snapshot(doc):
    """Every entity of model space by handle, with all its DXF values."""
    return {e.dxf.handle: (e.dxftype(), sorted((k, str(v)) for k, v in e.dxf.all_existing_dxf_attribs().items()))
            for e in doc.modelspace()}


class ProtectedLayers(harness.E2ETest):
    prefix = "cv-e2e-protected-layers-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_commands_leave_what_lies_on_a_locked_layer_as_it_is_and_say_so(self):
        dwg = self.path("locked.dwg")
        self.session("draw", DRAW, save=dwg)
        # One process: each command, a mark on the command line, the drawing.
        lines = ["@before"]
        for case, edit, _ in CASES:
            lines += [f'(princ "<<{case}>>")'] + edit + [f"@{case}"]
        out, docs = self.run_states(lines, extra=["--open", dwg, "--save", dwg])
        before = snapshot(docs["before"])
        said = {chunk.split(">>", 1)[0]: chunk for chunk in out.split("<<")[1:]}
        for case, _, words in CASES:
            with self.subTest(case):
                self.assertEqual(snapshot(docs[case]), before, said[case])
                self.assertIn(words, said[case])
        # Saved and reopened, unlocked, the line moved up: it is one line,
        # and its dimension follows it.
        out, doc = self.session("moved", ["-LAYER", "U", "GEO", "", "_move", "50,0", "", "0,0", "0,10"],
                                open_dwg=dwg)
        msp = doc.modelspace()
        self.assertEqual([s for s in harness.line_segments(msp) if s[0][1] == s[1][1]], [((0, 10), (100, 10))], out)
        dim = [d for d in msp.query("DIMENSION") if d.dxf.layer == "0"][0]
        self.assertEqual((tuple(dim.dxf.defpoint2)[:2], tuple(dim.dxf.defpoint3)[:2]), ((0, 10), (100, 10)), out)

    def test_hidden_work_is_not_cut_listed_or_made_current(self):
        # Layer H frozen holds a line at y 0 and a circle, layer K (off) a
        # line at y 10; on layer 0 an upright line from y -30 to 30 crossing
        # them and a line at y -20.
        dwg = self.path("hidden.dwg")
        self.session("draw", [
            "-LAYER", "M", "H", "", "_line", "0,0", "40,0", "", "_circle", "60,0", "5",
            "-LAYER", "M", "K", "", "_line", "0,10", "40,10", "",
            "-LAYER", "S", "0", "F", "H", "OFF", "K", "",
            "_line", "20,-30", "20,30", "", "_line", "0,-20", "40,-20", "",
        ], save=dwg)

        def upright(doc):
            return [s for s in harness.line_segments(doc.modelspace()) if s[0][0] == s[1][0] == 20]

        def layers(doc):
            return sorted((e.dxftype(), e.dxf.layer) for e in doc.modelspace())

        def current(doc):
            self.assertEqual(doc.header["$CLAYER"], "0")
            self.assertEqual([e.dxf.layer for e in doc.modelspace().query("LINE") if e.dxf.start.y == 50], ["0"])

        # (case, lines, what it says, the check of the drawing)
        cases = [
            # A piece erased between the cuts: the hidden lines cut nothing.
            ("cut", ["cv 1000 13 x", "20,-5", "^C"], "",
             lambda doc: self.assertEqual(upright(doc), [((20, -30), (20, -20))])),
            # A frozen layer is not made current: the next line lands on 0.
            ("current", ["-LAYER", "_s", "H", "", "_line", "50,50", "60,50", ""],
             "Cannot set current layer to a frozen layer.", current),
            # Every entity into the work list, the list erased: what is
            # shown goes, the hidden stays.
            ("every entity", ["cv 1002 7 arg", "^C", "^C", "cv 1002 1 x", "Ja"], "",
             lambda doc: self.assertEqual(layers(doc), [("CIRCLE", "H"), ("LINE", "H"), ("LINE", "K")])),
        ]
        after = self.path("after.dwg")
        for case, lines, said, check in cases:
            with self.subTest(case):
                out, doc = self.session(case.replace(" ", "-"), lines, open_dwg=dwg, save=after, errors=True)
                self.assertIn(said, out)
                check(doc)
                # The same across a save.
                out, doc = self.session("reopened", [], open_dwg=after)
                check(doc)


if __name__ == "__main__":
    harness.main()
