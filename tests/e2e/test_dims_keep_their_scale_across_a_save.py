"""A dimension made at the drawing scale keeps its scale and its value when
the drawing is saved and opened in a second process, also where it is
linked to a part drawn at another scale: the dimension's first point lies
on a screw drawn at 1:1, its second on a line drawn at 1:5 that is erased
afterwards. Opening the drawing catches linked dimensions up with
geometry changed without the suite; nothing changed here, and the
dimension stays as it was saved, in the drawing and as WBLOCK * wrote it."""

import harness

SCREW = ["(C:fKelmonda)", "select libralist 0", "select varialist 0", "select valuelist 2", "ok",
         "set edb1 50", "ok", "35,290", "0"]
CHAIN = ["cv 1000 29 x", "35,285", "85,285", "15,315", "10,245", "^C", "^C"]
# The screw made 60 long: the chain's last extension line follows its end.
LONGER = ["cv 1000 101 x", "51.666667,285", "select valuelist 0", "ok", "set edb1 60", "ok", "^C"]
SCALE = ["cv 1006 0 x", "5", "^C"]
LINE = ["cv 1000 1 x", "345,145", "115,90", "^C"]
# From the screw's corner, where the chain's extension line runs (the pick
# finds that dimension, of no scale of its own, and the link goes to the
# screw), to the middle of the line drawn at 1:5.
DIM = ["cv 1000 24 x", "95,293", "230,117.5", "187.5,220.25", "^C", "^C"]
ERASE = ["_erase", "230,117.5", ""]


def dimensions(doc):
    """The aligned dimensions of model space: {handle: (scale, text shown)}."""
    found = {}
    for dim in doc.modelspace().query("DIMENSION"):
        if dim.dimtype != 1:
            continue
        tags = [t.value for t in dim.get_xdata("CORVANEQ9Z4")] if dim.has_xdata("CORVANEQ9Z4") else []
        scale = next((tags[k + 1] for k in range(len(tags) - 1) if tags[k] == 41), 1.0)
        texts = [e.dxf.text if e.dxftype() == "TEXT" else e.text
                 for e in doc.blocks.get(dim.dxf.geometry) if e.dxftype() in ("TEXT", "MTEXT")]
        found[dim.dxf.handle] = (scale, texts)
    return found


class DimsKeepTheirScaleAcrossASave(harness.E2ETest):
    prefix = "cv-e2e-dim-scale-save-"

    def setUp(self):
        super().setUp()
        self.modules = harness.suite_modules()

    def test_a_dimension_beside_a_part_of_another_scale_keeps_its_value(self):
        dwg = self.path("drawing.dwg")
        whole = self.path("whole.dwg")
        out, made = self.session("made", SCREW + CHAIN + LONGER + SCALE + LINE + DIM + ERASE + ["_wblock", whole, "*"],
                                 save=dwg)
        dims = dimensions(made)
        self.assertEqual(len(dims), 1, out[-3000:])
        (scale, texts), = dims.values()
        # 221.42 drawing units at 1:5.
        self.assertEqual((scale, texts), (5.0, ["1107.08"]), out[-3000:])
        for name, path in (("reopened", dwg), ("written whole", whole)):
            with self.subTest(name):
                again, opened = self.session(name, [], open_dwg=path)
                self.assertEqual(dimensions(opened), dims, again[-2000:])
                self.assertNotIn("folgen der ohne Corvane", again)


if __name__ == "__main__":
    harness.main()
