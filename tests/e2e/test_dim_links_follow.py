"""Links that follow their own object, with every module of the suite loaded
(the build's corvane-modules.txt, as scripts/run loads them): a dimension
keeps its geometry through the host's OFFSET, a move of the dimension alone,
a crossing move, a break of its circle and edits made without the suite; an
associative hatch keeps its boundary through a move and its undo."""

import math
import os

import harness


def suite_modules():
    """--load for each module of the build's list, as scripts/run does."""
    with open(os.path.join(harness.BIN, "..", "corvane-modules.txt"), encoding="utf-8") as f:
        names = [n.strip() for n in f if n.strip()]
    return [a for n in names for a in ("--load", n)]


def dimensions(doc):
    return list(doc.modelspace().query("DIMENSION"))


def xy(p):
    return (round(p.x, 6) + 0.0, round(p.y, 6) + 0.0)


class DimLinksFollow(harness.E2ETest):
    prefix = "cv-e2e-links-follow-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def session(self, name, lines, open_dwg=None, save=None, modules=None):
        """One cvhost process: its output and the drawing it exported."""
        args = list(self.modules if modules is None else modules)
        if open_dwg:
            args += ["--open", open_dwg]
        args += ["--script", self.script(name + ".scr", lines), "--dxf", self.path(name + ".dxf")]
        if save:
            args += ["--save", save]
        r = self.cvhost(args)
        self.assertRan(r)
        return r.stdout, harness.read_dxf(self.path(name + ".dxf"))

    def test_offset_leaves_the_last_dimension_linked(self):
        draw = ["cv 1000 1 x", "0,0", "100,0", "^C", "^C",
                "cv 1000 24 x", "0,0", "100,0", "50,-20", "^C", "^C"]
        # (case, the OFFSET run after the dimension)
        cases = [
            ("offset made", ["_offset", "10", "50,0", "50,10", ""]),
            ("offset cancelled", ["_offset", "10", "^C"]),
        ]
        move = ["_move", "50,0", "", "0,0", "0,-5"]
        for case, offset in cases:
            with self.subTest(case):
                dwg = self.path("offset.dwg")
                # The line moved in the session of the OFFSET and again after a reopen.
                out, first = self.session("first", draw + offset + move, save=dwg)
                again, second = self.session("second", ["_move", "50,-5", "", "0,0", "0,-5"], open_dwg=dwg)
                for doc, y, text in ((first, -5, out), (second, -10, again)):
                    dim = dimensions(doc)[0]
                    self.assertEqual((xy(dim.dxf.defpoint2), xy(dim.dxf.defpoint3)), ((0, y), (100, y)), text)


if __name__ == "__main__":
    harness.main()
