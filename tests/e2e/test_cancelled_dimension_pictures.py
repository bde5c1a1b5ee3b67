"""A dimension request ended with Esc while its dimension follows the cursor
leaves nothing in the drawing, not even the block that pictured the
dimension; and when the request's chart is resumed after U took the request
back (the hatch request's emptying of the work list resumes it), ending it
again leaves the drawing as it was, so that one U after the hatch gives back
the drawing before it. With every module of the suite loaded."""

import harness
from harness import suite_modules

SQUARE = ["_line", "0,0", "100,0", "100,100", "0,100", "_c"]
OUTLINE = ["_circle", "500,500", "20"]

# Each dimension request and the answers that bring it to the prompt where
# its dimension follows the cursor.
DIMENSIONS = {
    "two-point": ("24", ["0,0", "100,0"]),
    "entity": ("25", ["50,0"]),
    "two-line angle": ("27", ["50,0", "0,50"]),
    "three-point angle": ("28", ["50,0", "0,50"]),
    "continued": ("29", ["0,0", "100,0"]),
    "running": ("63", ["0,0", "100,0"]),
    "ordinate": ("87", ["0,0"]),
}


def pictures(doc):
    """The blocks (name and what each holds) and what model space shows."""
    blocks = sorted((b.name, tuple(e.dxftype() for e in b)) for b in doc.blocks
                    if not b.name.lower().startswith(("*model", "*paper")))
    return blocks, [(e.dxftype(), e.dxf.handle) for e in doc.modelspace()]


def unshown(doc):
    """The dimension picture blocks that no dimension of model space shows."""
    shown = {e.dxf.geometry for e in doc.modelspace().query("DIMENSION")}
    return sorted(b.name for b in doc.blocks if b.name.upper().startswith("*D") and b.name not in shown)


class CancelledDimensionPictures(harness.E2ETest):
    prefix = "cv-e2e-dim-pictures-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_a_dimension_ended_while_it_follows_the_cursor_leaves_no_picture(self):
        for kind, (sub, answers) in DIMENSIONS.items():
            with self.subTest(kind):
                dwg = self.path("d.dwg")
                out, doc = self.session("s", SQUARE + [f"cv 1000 {sub} x"] + answers + ["^C"], save=dwg)
                self.assertEqual(unshown(doc), [], out)
                self.assertEqual(len(doc.modelspace().query("DIMENSION")), 0, out)
                # Nor is one saved: the drawing opened again holds none.
                out, doc = self.session("s", [], open_dwg=dwg)
                self.assertEqual(unshown(doc), [], out)

    def test_a_dimension_made_anew_in_the_other_kind_when_its_chart_resumes_leaves_no_old_picture(self):
        # The settings request turns aligned dimensions to rotated ones and
        # brings the chart back at its first prompt; its dimension is made
        # anew as a rotated one.
        start = SQUARE + ["cv 1006 4 x", "cv 1000 24 x", "0,0", "100,0", "^C", "cv 1006 2 x"]
        for case, end, made in (("ended", ["^C"], 0), ("placed", ["0,0", "100,0", "50,-20", "^C"], 1)):
            with self.subTest(case):
                dwg = self.path("d.dwg")
                out, doc = self.session("s", start + end, save=dwg)
                self.assertEqual(len(doc.modelspace().query("DIMENSION")), made, out)
                self.assertEqual(unshown(doc), [], out)
                out, doc = self.session("s", [], open_dwg=dwg)
                self.assertEqual(unshown(doc), [], out)

    def test_one_u_after_the_hatch_gives_back_the_drawing_when_the_hatch_resumed_a_taken_back_dimension(self):
        # U takes back the cancelled request alone, or UNDO 2 the lines it
        # picked too; either way the chart resumes where it was ended.
        for kind, (sub, answers) in DIMENSIONS.items():
            for undo in (["_u"], ["_undo", "2"]):
                with self.subTest(kind, undo=" ".join(undo)):
                    start = SQUARE + OUTLINE + [f"cv 1000 {sub} x"] + answers + ["^C"] + undo
                    _, before = self.session("s", start)
                    out, after = self.session("s", start + ["cv 1002 0 x", "^C", "cv 1007 1 x", "500,500", "", "_u"])
                    self.assertIn("-BHATCH", out.split("Command: _u")[-1])
                    self.assertEqual(pictures(after), pictures(before), out)
                    self.assertEqual(unshown(after), [], out)


if __name__ == "__main__":
    harness.main()
