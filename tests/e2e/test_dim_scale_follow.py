"""A dimension at a drawing scale other than 1:1 keeps its scale and its
DIMLFAC override when it follows a host LINE it is linked to (a LINE drawn
without the suite carries no scale of its own), with every module of the
suite loaded: in the session and, the same, after a save and a reopen in a
second process."""

import harness
from harness import suite_modules


def dimension(doc):
    dims = list(doc.modelspace().query("DIMENSION"))
    return dims[0] if len(dims) == 1 else None


def overrides(dim):
    """The DSTYLE override list as {code: value}."""
    tags = list(dim.get_xdata("ACAD")) if dim.has_xdata("ACAD") else []
    inside = [t.value for t in tags if t.code not in (1000, 1002)]
    return dict(zip(inside[0::2], inside[1::2]))


def shown_text(doc, dim):
    block = doc.blocks.get(dim.dxf.geometry)
    return [e.dxf.text if e.dxftype() == "TEXT" else e.text for e in block if e.dxftype() in ("TEXT", "MTEXT")]


class DimScaleFollow(harness.E2ETest):
    prefix = "cv-e2e-dim-scale-follow-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def check(self, case, scale, lines, lfac, text):
        """Draws at the scale, edits, saves; the dimension before the save and
        after a reopen keeps DIMLFAC and shows the scaled text."""
        dwg = self.path(case.replace(" ", "-") + ".dwg")
        out, first = self.session("first", ["cv 1006 0 x", scale, "^C"] + lines, save=dwg)
        again, second = self.session("second", [], open_dwg=dwg)
        for where, doc, said in (("in the session", first, out), ("reopened", second, again)):
            dim = dimension(doc)
            self.assertIsNotNone(dim, f"{case}, {where}: {said}")
            self.assertEqual(overrides(dim).get(144), lfac, f"{case}, {where}: {said}")
            if text is not None:
                self.assertEqual(shown_text(doc, dim), [text], f"{case}, {where}")
        self.assertEqual(overrides(dimension(first)), overrides(dimension(second)), case)

    def test_linear_dimension_keeps_its_scale_when_its_line_changes(self):
        draw = ["_line", "0,0", "100,0", "", "cv 1000 24 x", "0,0", "100,0", "50,-20", "^C", "^C"]
        move = ["_move", "50,0", "", "0,0", "0,-5"]
        # (case, scale answer, edits, DIMLFAC, text shown)
        cases = [
            ("moved at 1:5", "5", move, 5.0, "500.00"),
            ("moved at 2:1", "0.5", move, 0.5, "50.00"),
            ("moved twice at 1:5", "5", move + ["_move", "50,-5", "", "0,0", "10,0"], 5.0, "500.00"),
        ]
        for case, scale, edits, lfac, text in cases:
            with self.subTest(case):
                self.check(case, scale, draw + edits, lfac, text)

    def test_angular_dimension_keeps_its_scale_when_a_host_line_is_trimmed(self):
        draw = ["cv 1000 1 x", "300,50", "100,200", "^C",
                "_line", "250,150", "300,200", "",
                "cv 1000 27 x", "283.333333,165", "273.333333,76.666667", "258.333333,61.666667", "^C"]
        trim = ["cv 1000 42 x", "283.333333,165", "303.333333,165", "^C"]
        for case, scale, lfac in (("trimmed at 1:5", "5", 5.0), ("trimmed at 2:1", "0.5", 0.5)):
            with self.subTest(case):
                self.check(case, scale, draw + trim, lfac, None)


if __name__ == "__main__":
    harness.main()
