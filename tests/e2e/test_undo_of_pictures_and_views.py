"""U and REDO give back a dimension's picture after a drag that remade it,
also of other pieces, and the view of the step they take back (a zoom made
by the step or after it, which is no step of its own). Run with every module
of the suite loaded (the build's corvane-modules.txt, as scripts/run loads
them)."""

import harness
from test_undo_and_changes import SuiteUndoTest, drawn, pictures


class UndoOfPicturesAndViews(SuiteUndoTest):
    prefix = "cv-e2e-undo-views-"

    def test_undo_gives_back_the_view_of_the_step_it_takes_back(self):
        # The Tarvix import zooms to the sheet after its request; a ZOOM typed alone is no step of its own,
        # so U after it takes back the line before it, and the view the line was drawn in.
        def view(doc):
            vport = doc.viewports.get("*Active")[0]
            return round(vport.dxf.center[0], 6), round(vport.dxf.center[1], 6), round(vport.dxf.height, 6)

        line = ["_line", "10,10", "50,10", ""]
        zoom = ["_zoom", "_c", "30,10", "80"]
        welle = "C:\\Program Files\\Wexmoor\\Corvane 2024\\samples\\welle.tvx"
        cases = {
            "Tarvix import": (line + zoom, ["cv 1001 3 arg", welle, "^C"], "CV"),
            "line, then a zoom": ([], line + zoom, "LINE"),
        }
        for name, (setup, step, said) in cases.items():
            with self.subTest(name):
                out, docs = self.states(setup + ["@before"] + step + ["@after", "_u", "@undone", "_redo", "@redone"],
                                        ("before", "after", "undone", "redone"))
                self.assertIn(f"Command: _u\n{said}\n", out)
                self.assertNotEqual(view(docs["after"]), view(docs["before"]), out)
                self.assertStepUndone(out, docs, lambda d: drawn(d) + [view(d)])

    def test_undo_of_a_dragged_dimension_line_or_text_gives_back_its_picture(self):
        # A radial dimension on an arc (picked on the arc), a linear one on a line; each dragged at its line
        # and at its text.
        arc = ["cv 1000 15 x", "400,0", "226.384,260.432", "0,200", "^C", "cv 1000 25 x", "130,158.333333",
               "140,128.333333", "^C"]
        line = ["_line", "100,100", "200,100", "", "cv 1000 24 x", "100,100", "200,100", "150,130", "^C"]
        cases = {
            "radial line": (arc, ["cv 1000 26 x", "200,100", "215,120", "^C"]),
            "radial text": (arc, ["cv 1000 30 x", "140.663239,129.66838", "155.663239,149.66838", "^C"]),
            "linear line": (line, ["cv 1000 26 x", "150,130", "150,160", "^C"]),
            "linear text": (line, ["cv 1000 30 x", "150,130", "170,150", "^C"]),
        }
        for name, (setup, drag) in cases.items():
            with self.subTest(name):
                out, docs = self.states(setup + ["@before"] + drag + ["@after", "_u", "@undone", "_redo", "@redone"],
                                        ("before", "after", "undone", "redone"))
                self.assertIn("Command: _u\nCV\n", out)
                self.assertStepUndone(out, docs, lambda d: drawn(d) + pictures(d))

    def test_undo_of_a_drag_that_changes_the_pieces_of_a_dimension_gives_back_its_picture(self):
        # Dragged off where its extension lines have no length, a dimension's picture gains them: a linear
        # one drawn through its own measured points, an angular one whose arc lies within its lines.
        through = ["cv 1000 24 x", "285,165", "385,65", "325,125", "^C"]
        corner = ["_line", "100,100", "300,100", "", "_line", "100,100", "100,300", "", "cv 1000 27 x", "200,100",
                  "100,200", "150,150", "^C"]
        cases = {
            "linear line": (through, ["cv 1000 26 x", "336.325825,116.325825", "336.325825,121.325825", "^C"]),
            "angular line": (corner, ["cv 1000 26 x", "150,150", "300,300", "^C"]),
        }
        for name, (setup, drag) in cases.items():
            with self.subTest(name):
                out, docs = self.states(setup + ["@before"] + drag + ["@after", "_u", "@undone", "_redo", "@redone"],
                                        ("before", "after", "undone", "redone"))
                self.assertGreater(len(pictures(docs["after"])), len(pictures(docs["before"])), out)
                self.assertIn("Command: _u\nCV\n", out)
                self.assertStepUndone(out, docs, lambda d: drawn(d) + pictures(d))


if __name__ == "__main__":
    harness.main()
