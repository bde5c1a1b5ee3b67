"""A dimension made at the drawing scale keeps its scale and its value when
the drawing is saved and opened in a second process, also where it is
linked to a part drawn at another scale: the dimension's first point lies
on a screw drawn at 1:1, its second on a line drawn at 1:5 that is erased
afterwards (an aligned, a chain and an ordinate dimension, in the world and
in a turned UCS). Opening the drawing catches linked dimensions up with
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
# (kind, its request; the value it shows, at 1:5)
DIMS = [("aligned", ["cv 1000 24 x", "95,293", "230,117.5", "187.5,220.25", "^C", "^C"], "1107.08"),
        ("chain", ["cv 1000 29 x", "95,293", "230,117.5", "187.5,220.25", "^C", "^C"], "1107.08"),
        ("ordinate", ["cv 1000 87 x", "95,293", "105,330", "230,117.5", "^C", "^C"], "675.00")]
# Each kind in the world and, the aligned one, in a UCS turned about Z.
TURNED = ["_ucs", "_z", "30"]
CASES = [(kind, [], lines, value) for kind, lines, value in DIMS] + [("aligned in a turned UCS", TURNED) + DIMS[0][1:]]
ERASE = ["_erase", "230,117.5", ""]


def dimensions(doc):
    """The dimensions of model space: {handle: (scale, texts shown)}."""
    found = {}
    for dim in doc.modelspace().query("DIMENSION"):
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
        for kind, ucs, lines, value in CASES:
            with self.subTest(kind):
                name = kind.replace(" ", "-")
                dwg = self.path(f"{name}.dwg")
                whole = self.path(f"{name}-whole.dwg")
                out, made = self.session(name, ucs + SCREW + CHAIN + LONGER + SCALE + LINE + lines + ERASE
                                         + ["_wblock", whole, "*"], save=dwg)
                dims = dimensions(made)
                # The one made at 1:5 (the chain's at 1:1 have no scale of their own).
                self.assertIn((5.0, [value]), dims.values(), out[-3000:])
                for how, path in (("reopened", dwg), ("written whole", whole)):
                    again, opened = self.session(f"{name}-{how.replace(' ', '-')}", [], open_dwg=path)
                    self.assertEqual(dimensions(opened), dims, f"{kind}, {how}: {again[-2000:]}")
                    self.assertNotIn("folgen der ohne Corvane", again)


# An angle between a line drawn at 1:1 and one drawn at the drawing scale,
# made at that scale: an aligned dimension between the ends of one of the
# lines links to it, and the angle follows that line, taking its scale.
FIRST, SECOND = "-10,50", "50,0"
AT_SCALE = ["cv 1000 24 x", "-10,10", "-10,100", "-30,50", "^C", "^C"]
AT_ONE = ["cv 1000 24 x", "0,0", "100,0", "50,-20", "^C", "^C"]
# (case, UCS, drawing scale, the angle's request, lines picked, the line
# dimensioned, the angle's scale then)
ANGLE_CASES = [("1:5", [], "5", 27, (FIRST, SECOND), AT_SCALE, 5.0),
               ("2:1", [], "0.5", 27, (FIRST, SECOND), AT_SCALE, 0.5),
               ("1:5 in a UCS off z 0", harness.ucs_lines(*harness.EVERY_UCS["moved off z 0"]), "5", 27,
                (FIRST, SECOND), AT_SCALE, 5.0),
               ("the line at 1:1 followed last", [], "5", 27, (SECOND, FIRST), AT_ONE, 1.0),
               ("the three-point request on two lines", [], "5", 28, (FIRST, SECOND), AT_SCALE, 5.0)]


def angle(scale, request, picks, dimensioned):
    return (["cv 1000 1 x", "0,0", "100,0", "^C", "cv 1006 0 x", scale, "^C", "cv 1000 1 x", "-10,10", "-10,100", "^C",
             f"cv 1000 {request} x", *picks, "30,30", "^C", "^C"] + dimensioned)


def kept(doc):
    """Each dimension's extended data ({application: [(code, value)]}), its
    scale and texts, in an order that no handle decides (WBLOCK of a
    selection gives new ones)."""
    shown = dimensions(doc)
    return sorted(repr(({app: [tuple(t) for t in tags] for app, tags in dim.xdata.data.items()} if dim.xdata else {},
                        shown[dim.dxf.handle])) for dim in doc.modelspace().query("DIMENSION"))


class AnglesKeepTheirScaleAcrossASave(harness.E2ETest):
    prefix = "cv-e2e-angle-scale-save-"

    def setUp(self):
        super().setUp()
        self.modules = harness.suite_modules()

    def test_an_angle_that_took_the_scale_of_its_line_keeps_it(self):
        for case, ucs, scale, request, picks, dimensioned, taken in ANGLE_CASES:
            with self.subTest(case):
                name = "".join(c if c.isalnum() else "-" for c in case)
                dwg = self.path(f"{name}.dwg")
                whole = self.path(f"{name}-whole.dwg")
                chosen = self.path(f"{name}-chosen.dwg")
                out, made = self.session(name, ucs + angle(scale, request, picks, dimensioned)
                                         + ["_wblock", whole, "*", "_wblock", chosen, "", "0,0", "_all", ""], save=dwg)
                dims = dimensions(made)
                # The angle took the scale of the line it followed last.
                angles = [d for d in made.modelspace().query("DIMENSION") if d.dimtype & 7 in (2, 5)]
                self.assertEqual(len(angles), 1, out[-3000:])
                self.assertEqual(dims[angles[0].dxf.handle], (taken, ["90%%d"]), out[-3000:])
                for how, path in (("reopened", dwg), ("written whole", whole), ("written chosen", chosen)):
                    again, opened = self.session(f"{name}-{how.replace(' ', '-')}", [], open_dwg=path)
                    self.assertEqual(kept(opened), kept(made), f"{case}, {how}: {again[-2000:]}")
                    self.assertNotIn("folgen der ohne Corvane", again)

    def test_an_angle_inserted_from_the_written_drawing_and_exploded_keeps_it(self):
        # The whole drawing written, inserted into another and exploded there:
        # the angle keeps its links to the lines and its scale, and so it
        # opens again once that drawing is saved.
        case = ANGLE_CASES[0]
        whole = self.path("whole.dwg")
        self.session("made", angle(*case[2:6]) + ["_wblock", whole, "*"])
        dwg = self.path("inserted.dwg")
        insert = ["_insert", whole, "0,0", "1", "1", "0", "_explode", "_l", ""]
        out, inserted = self.session("inserted", insert, save=dwg)
        scales = [scale for scale, texts in dimensions(inserted).values() if texts == ["90%%d"]]
        self.assertEqual(scales, [case[6]], out[-3000:])
        again, opened = self.session("opened", [], open_dwg=dwg)
        self.assertEqual(kept(opened), kept(inserted), again[-2000:])


if __name__ == "__main__":
    harness.main()
