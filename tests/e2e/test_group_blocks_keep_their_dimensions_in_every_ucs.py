"""A group holding dimensions of every kind made a block and back, with every
module of the suite loaded, in a UCS against the same steps in the world
moved by the UCS's matrix: made a block by a pick in a UCS turned about Z,
about Y, tilted, a front view and one moved with its origin off z 0, and in
the last one by the work list's groups to blocks, from the group editor
palette and at drawing scales 5 and 0.5 too; saved, opened in a second
process and turned back into a group by a pick, by the work list or taken
apart by the host's EXPLODE. Each dimension shows in the block reference as
it showed in the group (its text on the same side of its line and turned the
same way), after the opening as well, and so once more in model space again.
A drawing with a dimension inserted in a UCS and turned into a group or
exploded shows its dimension as the reference did, before and after a
save; a block the host's BLOCK made of dimensions in a UCS shows them as
they were."""

from ezdxf.math import UCS, Vec3

import harness

PALETTE = "Corvane 2024  Gruppeneditor"
# Two lines, one leaning past the UCS's Y axis (so that its dimension's text
# reads from the other side in a frame turned by 30 degrees against the
# UCS's), a circle and an arc through three points.
DRAWN = ["_line", "0,0", "-20,80", "", "_line", "0,0", "100,0", "", "_circle", "200,0", "20",
         "cv 1000 15 x", "250,0", "270,30", "300,0", "^C"]
# A dimension of each kind: of the leaning line picked, of its two ends, an
# angle of the two lines, the arc's angle, two ordinates from the lines'
# corner, a chain, the arc's radius, and last (its setting stays on) the
# circle's dimension with a tolerance.
LEANING = ["cv 1000 25 x", "-10,40", "-40,30", "^C", "^C"]
ARC_ANGLE = ["cv 1000 28 x", "270,30", "275,45", "^C", "^C"]
DIMENSIONS = (LEANING + ["cv 1000 24 x", "0,0", "-20,80", "-30,40", "^C", "^C",
                         "cv 1000 27 x", "50,0", "-10,40", "30,30", "^C", "^C"]
              + ARC_ANGLE + ["cv 1000 87 x", "0,0", "-5,-10", "-20,80", "^C", "^C",
                             "cv 1000 29 x", "0,0", "-20,80", "-30,40", "100,0", "^C", "^C",
                             "cv 1000 25 x", "255.86,28.28", "240,50", "^C", "^C",
                             "cv 1006 57 1", "^C", "cv 1000 25 x", "195.5,19.487", "190,40", "_a", "0.1", "-0.2",
                             "^C", "^C"])
# Everything the UCS's plane holds into the work list, the list made the
# group Teil2.
GROUPED = ["cv 1000 6 x", "-100000,-100000", "100000,100000", "^C", "cv 1002 2 arg", "Teil2", "^C"]
ON_LINE = "50,0"
TO_BLOCK = {
    "picked": ["cv 1002 0 x", "^C", "cv 1002 18 arg", ON_LINE, "", "^C"],
    "work list": ["cv 1002 0 x", "^C", "cv 1000 5 x", ON_LINE, "^C", "cv 1002 18 x", "Ja", "^C"],
    "palette": ["UIACTION", PALETTE, "expand 200 0", "UIACTION", PALETTE, "rclick 200 0/Teil2", "choose 32783"],
}
TO_GROUP = {
    "picked": ["cv 1002 0 x", "^C", "cv 1002 17 arg", ON_LINE, "", "^C"],
    "work list": ["cv 1002 0 x", "^C", "cv 1000 5 x", ON_LINE, "^C", "cv 1002 17 x", "Ja", "^C"],
    "host's EXPLODE": ["_explode", ON_LINE, ""],
}
# (UCS, drawing scale, way to the block, way back): by a pick in every UCS,
# by the work list and the palette and at other scales in the UCS moved off
# z 0; the way back by the work list after the block made by it.
CASES = [(frame, "1", "picked", "picked") for frame in harness.EVERY_UCS]
CASES += [("moved off z 0", "1", "work list", "work list"), ("moved off z 0", "1", "palette", "picked"),
          ("moved off z 0", "1", "picked", "host's EXPLODE"), ("about Z", "1", "picked", "host's EXPLODE")]
CASES += [("moved off z 0", scale, "picked", "picked") for scale in ("5", "0.5")]

# A drawing of a line leaning by 76 degrees and its dimension, written out
# in the world and inserted in the UCS (which turns the reference by the
# UCS's angle past the Y axis), then turned into a group.
def symbol(name):
    return ["_line", "0,0", "20,80", "", "cv 1000 25 x", "10,40", "40,30", "^C", "^C",
            "_wblock", f"C:\\{name}.dwg", "*", "_erase", "_all", ""]


def inserted(name):
    return ["_-insert", f"C:\\{name}.dwg", "100,50", "1", "1", "0"]


INSERT_TAKEN_APART = {"made a group": ["cv 1002 0 x", "^C", "cv 1002 17 arg", "100,50", "", "^C"],
                      "host's EXPLODE": ["_explode", "100,50", ""]}


# The leaning line's and the arc's dimensions made the block B1 by the
# host's BLOCK (from the UCS) and inserted.
HOST_BLOCK = ["_-block", "B1", "0,0", "_c", "-100000,-100000", "100000,100000", "",
              "_-insert", "B1", "10,10", "1", "1", "0"]


def scale_lines(scale):
    return ["cv 1006 0 x", scale, "^C"]


def rounded(p):
    return tuple(round(c, 4) + 0.0 for c in p)


def dimensions(doc, matrix=None):
    """Each dimension as it shows in the world (moved by `matrix` when
    given), in model space or in a block a reference shows: where it lies
    (model or block), its kind, points and text position, and the texts
    (with their direction) and lines of its picture."""
    out = []

    def one(e, where, ref=None):
        def point(p):
            p = Vec3(p)
            p = ref.transform(p) if ref is not None else p
            return rounded(matrix.transform(p) if matrix is not None else p)

        def direction(v):
            v = ref.transform_direction(v) if ref is not None else v
            return (matrix.transform_direction(v) if matrix is not None else v).normalize()

        for p in e.doc.blocks.get(e.dxf.geometry) or []:
            kind = p.dxftype()
            if kind in ("TEXT", "MTEXT"):
                at = p.dxf.insert if kind == "MTEXT" else p.ocs().to_wcs(Vec3(p.dxf.insert))
                along = Vec3(p.dxf.text_direction) if kind == "MTEXT" and p.dxf.hasattr("text_direction") else \
                    p.ocs().to_wcs(Vec3.from_deg_angle(p.dxf.get("rotation", 0.0)))
                out.append((where, "text", p.text if kind == "MTEXT" else p.dxf.text,
                            [point(at), rounded(direction(along))]))
            elif kind == "LINE":
                out.append((where, "line", "", sorted([point(p.dxf.start), point(p.dxf.end)])))
        points = [e.dxf.defpoint, e.ocs().to_wcs(Vec3(e.dxf.text_midpoint))]
        points += [e.dxf.get(name) for name in ("defpoint2", "defpoint3", "defpoint4") if e.dxf.hasattr(name)]
        if e.dxf.hasattr("defpoint5"):
            points.append(e.ocs().to_wcs(Vec3(e.dxf.defpoint5)))
        out.append((where, "dimension", str(e.dimtype & 7), [point(p) for p in points]))

    for e in doc.modelspace():
        if e.dxftype() == "DIMENSION":
            one(e, "model")
        elif e.dxftype() == "INSERT" and not e.dxf.name.upper().startswith("CV_GRP"):
            for inner in doc.blocks.get(e.dxf.name):
                if inner.dxftype() == "DIMENSION":
                    one(inner, "block", e.matrix44())
    return sorted(out)


class GroupBlocksKeepTheirDimensions(harness.E2ETest):
    prefix = "cv-e2e-group-block-dims-"

    def setUp(self):
        super().setUp()
        self.modules = harness.suite_modules()

    def test_a_group_of_dimensions_made_a_block_and_back_in_every_ucs(self):
        for frame, scale, to_block, to_group in CASES:
            with self.subTest(ucs=frame, scale=scale, to_block=to_block, to_group=to_group):
                origin, x, y = harness.EVERY_UCS[frame]
                made = {}
                for name, ucs in (("world", []), ("ucs", harness.ucs_lines(origin, x, y))):
                    dwg = self.path(name + ".dwg")
                    _, block = self.session(name, ucs + scale_lines(scale) + DRAWN + DIMENSIONS + GROUPED
                                            + TO_BLOCK[to_block], save=dwg)
                    _, later = self.run_states(["@opened"] + TO_GROUP[to_group] + ["@group"], ["--open", dwg])
                    made[name] = (block, later["opened"], later["group"])
                matrix = UCS(origin=origin, ux=x, uy=y).matrix
                for k, (state, where) in enumerate((("made a block", "block"), ("opened again", "block"),
                                                    ("a group again", "model"))):
                    got = dimensions(made["ucs"][k])
                    # Every dimension of the group (the chain's two, the
                    # ordinates' two) where the state puts them.
                    self.assertEqual(len([d for d in got if d[0] == where and d[1] == "dimension"]), 10, state)
                    self.assertEqual(harness.unmatched(got, dimensions(made["world"][k], matrix), 1e-3), [], state)

    def test_a_block_made_by_the_host_in_a_ucs(self):
        for frame, (origin, x, y) in harness.EVERY_UCS.items():
            with self.subTest(ucs=frame):
                made = {}
                for name, ucs in (("world", []), ("ucs", harness.ucs_lines(origin, x, y))):
                    _, made[name] = self.session(name, ucs + DRAWN + LEANING + ARC_ANGLE + HOST_BLOCK)
                got = dimensions(made["ucs"])
                self.assertEqual([d[0] for d in got if d[1] == "dimension"], ["block", "block"])
                matrix = UCS(origin=origin, ux=x, uy=y).matrix
                self.assertEqual(harness.unmatched(got, dimensions(made["world"], matrix), 1e-3), [])

    def test_a_drawing_inserted_in_a_ucs_taken_apart(self):
        for frame, (origin, x, y) in harness.EVERY_UCS.items():
            for how, lines in INSERT_TAKEN_APART.items():
                with self.subTest(ucs=frame, taken_apart=how):
                    made = {}
                    for name, ucs in (("world", []), ("ucs", harness.ucs_lines(origin, x, y))):
                        dwg = self.path(name + ".dwg")
                        drawing = f"{frame}-{how}-{name}".replace(" ", "-").replace("'", "")
                        _, apart = self.session(name, symbol(drawing) + ucs + inserted(drawing) + lines, save=dwg)
                        _, opened = self.session(name + "-opened", [], open_dwg=dwg)
                        made[name] = (apart, opened)
                    matrix = UCS(origin=origin, ux=x, uy=y).matrix
                    for k, state in enumerate(("taken apart", "opened again")):
                        got = dimensions(made["ucs"][k])
                        self.assertEqual([d[0] for d in got if d[1] == "dimension"], ["model"], state)
                        self.assertEqual(harness.unmatched(got, dimensions(made["world"][k], matrix), 1e-3), [],
                                         state)

if __name__ == "__main__":
    harness.main()
