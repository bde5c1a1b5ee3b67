"""Dimensions on standard parts and bolted joints, with every module of the
suite loaded: a part's or a joint's size changed in its edit keeps each
dimension on the same line and end of the rebuilt part, which then reads
the new size and follows a move after a reopen; a group made a block and
taken back keeps its links to itself, and no other part takes them."""

import harness
from harness import suite_modules

SCALE_1_5 = ["cv 1006 0 x", "5"]


def part(at, length=40, value=1):
    """A hexagon head screw from the shipped menu, size `value` of its list
    (1: M8), `length` long, placed at `at` unturned."""
    return ["(C:fKelmonda)", "select libralist 0", "select varialist 0", f"select valuelist {value}", "ok",
            f"set edb1 {length}", "ok", at, "0"]


# An M10 bolted joint through plates from x 0 to x 40.
JOINT = ["(C:fKelmonda)", "select libralist 1", "select sizelist 1", "ok", "0,0", "10,0", "40,0"]


def dimension(first, second, line):
    return ["cv 1000 24 x", first, second, line, "^C"]


def measured(doc):
    """The measured points of each dimension, in the order they were made."""
    return [tuple((round(p.x, 4) + 0.0, round(p.y, 4) + 0.0) for p in (d.dxf.defpoint2, d.dxf.defpoint3))
            for d in doc.modelspace().query("DIMENSION")]


def lines(doc):
    return {tuple((round(p.x, 4) + 0.0, round(p.y, 4) + 0.0) for p in (l.dxf.start, l.dxf.end))
            for l in doc.modelspace().query("LINE")}


class PartDimensionLinks(harness.E2ETest):
    prefix = "cv-e2e-part-dim-links-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def run_drawing(self, name, script, open_file=None, save=None):
        dxf = self.path(name + ".dxf")
        args = self.modules + (["--open", open_file] if open_file else [])
        args += ["--script", self.script(name + ".scr", script), "--dxf", dxf] + (["--save", save] if save else [])
        r = self.cvhost(args)
        self.assertRan(r)
        self.assertNotIn("Fatal error", r.stdout + r.stderr)
        return r.stdout, harness.read_dxf(dxf)

    def test_a_size_change_keeps_each_dimension_on_its_element(self):
        # (name, what is placed, the dimensions (first, second, line), the
        # edit, the measured points after it, a pick on the part for the
        # move after the reopen): a part's length, a joint's size.
        cases = [
            # At 1:5 the shank of the M8x40 runs from 0,0.8 to 8,0.8, its end face from 8,-0.8 to 8,0.8.
            ("a part's length", SCALE_1_5 + part("0,0"),
             [("0,0.8", "8,0.8", "4,5"), ("8,-0.8", "8,0.8", "12,0")],
             ["cv 1000 101 x", "4,0", "ok", "set edb1 60", "ok", "^C"],
             [((0.0, 0.8), (12.0, 0.8)), ((12.0, -0.8), (12.0, 0.8))], "6,0.8"),
            ("a joint's size", JOINT,
             [("-2,5", "50.4,5", "20,30")],
             ["cv 1000 101 x", "20,5", "select sizelist 2", "ok", "^C"],
             # M12: the shank's edge lies at y 6 and reaches from under the head to the screw's end.
             [((-2.5, 6.0), (53.3, 6.0))], "20,-6"),
        ]
        for name, placed, dims, edit, expected, pick in cases:
            with self.subTest(name):
                dwg = self.path("p.dwg")
                script = placed + ["cv 1006 39 1"] + [s for d in dims for s in dimension(*d)] + edit
                out, doc = self.run_drawing("edit", script, save=dwg)
                after = measured(doc)
                self.assertEqual(after, expected, out[-3000:])
                # Each measures the line and end it measured before.
                for first, second in after:
                    self.assertTrue({(first, second), (second, first)} & lines(doc), (first, second))
                # The move after a reopen takes every dimension along.
                out, moved = self.run_drawing("move", ["cv 1004 0 x", pick, "0,0", "0,100", "@10,0", "^C"],
                                              open_file=dwg)
                self.assertEqual(measured(moved), [tuple((x, y + 100.0) for x, y in d) for d in after], out[-3000:])

    def test_links_kept_for_a_block_stay_with_it(self):
        # The shank of the screw at 100,50 runs from 100,46 to 140,46 and
        # 100,54 to 140,54. The first screw is made a block and that undone;
        # a second screw placed and moved then takes nothing of its links.
        dwg = self.path("b.dwg")
        out, doc = self.run_drawing("block", part("100,50") + ["cv 1006 39 1"] + dimension("100,54", "140,54", "120,70") + [
            "cv 1002 18 x", "120,46", "Ja", "^C", "_u",
            *part("300,50"),
            "cv 1004 0 x", "320,46", "0,0", "0,100", "@10,0", "^C",
        ], save=dwg)
        self.assertEqual(measured(doc), [((100.0, 54.0), (140.0, 54.0))], out[-3000:])
        # In a second session the dimension follows the first screw.
        out, moved = self.run_drawing("move", ["cv 1004 0 x", "120,46", "0,0", "0,100", "@10,0", "^C"],
                                      open_file=dwg)
        self.assertEqual(measured(moved), [((100.0, 154.0), (140.0, 154.0))], out[-3000:])
    def test_a_piece_erased_from_a_part_keeps_its_place_for_the_edit(self):
        # An M6x40 at 230,90: its head's left edge runs from 226,85 to 226,95,
        # its right face from 230,95 to 230,85. The lower half of the left edge
        # is erased (cv 1000 13); a chain dimension measures the rest's middle,
        # another the right face; then the part becomes an M12x60 (picked in a
        # moved UCS), whose head runs from x 222.5 to 230, y 81 to 99. The rest
        # of the edge stands for the whole edge, and the face after it in the
        # part stays the face.
        dwg = self.path("e.dwg")
        out, doc = self.run_drawing("edit", part("230,90", 40, 0) + [
            "cv 1000 13 x", "226,88.333333", "^C",
            "cv 1000 29 x", "230,85", "248.6,32", "200,75", "226,92.5", "^C",
            *dimension("230,85", "230,95", "245,90"),
            "_ucs", "_o", "80,-50",
            "cv 1000 101 x", "150,140", "select valuelist 3", "ok", "set edb1 60", "ok", "^C",
        ], save=dwg)
        expected = [((230.0, 81.0), (248.6, 32.0)), ((248.6, 32.0), (222.5, 90.0)), ((230.0, 81.0), (230.0, 99.0))]
        self.assertEqual(measured(doc), expected, out[-3000:])
        # In a second session the dimensions follow the part.
        out, moved = self.run_drawing("move", ["_ucs", "_w", "cv 1004 0 x", "260,84", "0,0", "0,100", "@10,0", "^C"],
                                      open_file=dwg)
        shifted = [tuple((x, y + 100.0) if (x, y) != (248.6, 32.0) else (x, y) for x, y in d) for d in expected]
        self.assertEqual(measured(moved), shifted, out[-3000:])


if __name__ == "__main__":
    harness.main()
