"""Pieces keep what their entity had, with every module of the suite loaded:
a dimensioned line at 1:3 broken, divided or partly erased leaves pieces with
the line's scale and with the dimension's links, so the dimension follows a
piece that moves; a radial dimension moved on its own keeps measuring its
arc, in the session and after a reopen. The pieces a box cut copies out
keep the scale too."""

import math
import os

import harness

APP = "CORVANEQ9Z4"


def suite():
    """The module arguments of every plug-in scripts/run loads."""
    with open(os.path.join(harness.BIN, "..", "corvane-modules.txt"), encoding="utf-8") as f:
        names = [n.strip() for n in f if n.strip()]
    return [a for n in names for a in ("--load", n)]


def scale_of(entity):
    """The suite's entity scale in its extended data (None without it)."""
    if not entity.has_xdata(APP):
        return None
    values = [v for _, v in entity.get_xdata(APP)]
    for i in range(len(values) - 1):
        if values[i] == 41:
            return values[i + 1]
    return None


class PiecesKeepLinks(harness.E2ETest):
    prefix = "cv-e2e-pieces-"
    modules = suite()

    def test_split_pieces_keep_scale_and_links(self):
        # (command, the pieces left of the line (0,0)-(100,0))
        cases = [
            ("break", ["cv 1000 86 x", "50,5", "70,0", "^C"], 2),
            ("divide", ["cv 1000 69 x", "70,0", "2", "^C"], 2),
            ("erase part", ["cv 1000 13 x", "70,0", "^C"], 1),
        ]
        for name, command, pieces in cases:
            with self.subTest(command=name):
                out, doc = self.run_script([
                    "cv 1006 0 x", "3",
                    "cv 1000 1 x", "0,0", "100,0", "^C",
                    "cv 1000 24 x", "0,0", "100,0", "50,-30", "^C",
                    "cv 1000 1 x", "50,-10", "50,10", "^C",
                    *command,
                    # the piece at the origin moves 10 to the left
                    "cv 1004 0 x", "10,0", "0,0", "-10,0", "@10,0", "^C",
                ])
                msp = doc.modelspace()
                parts = [l for l in msp.query("LINE") if abs(l.dxf.start.y) < 1e-9 and abs(l.dxf.end.y) < 1e-9]
                self.assertEqual(len(parts), pieces, out)
                self.assertEqual([scale_of(l) for l in parts], [3.0] * pieces, out)
                for l in parts:
                    self.assertTrue(l.reactors and l.reactors.get(), "a piece without its link")
                dim = msp.query("DIMENSION")[0]
                self.assertAlmostEqual(dim.dxf.defpoint2.x, -10, places=6, msg=out)

    def test_broken_curves_and_their_cut_pieces_keep_their_data(self):
        # A curve at 1:5 that also carries another application's data (as a
        # drawing from elsewhere may) is broken by the suite, and the piece
        # cut out is brought back: after a save and a reopen the rest and
        # that piece both carry the scale and the other data.
        # (curve, drawing it, a point on it, the cutter, its pick, the pick
        # on the curve, the kind of its pieces, how many)
        cases = [
            ("line", ["cv 1000 1 x", "0,0", "100,0", "^C"], "10,0",
             ["50,-10", "50,10"], "50,5", "70,0", "LINE", 3),
            ("arc", ["cv 1000 16 x", "60,0", "80,20", "100,0", "^C"], "80,20",
             ["80,-5", "80,30"], "80,25", "90,17.3205", "ARC", 3),
            ("circle", ["cv 1000 14 x", "0,0", "20,0", "^C"], "20,0",
             ["0,-30", "0,30"], "0,-25", "14.1421,14.1421", "ARC", 2),
            ("ellipse", ["cv 1000 22 x", "160,0", "170,0", "190,10", "^C"], "130,0",
             ["160,-20", "160,20"], "160,-15", "170,9.428", "ELLIPSE", 2),
        ]
        modules = self.modules + ["--load", "cvdbtestplugin"]
        for name, draw, on, cutter, cut_pick, pick, kind, count in cases:
            with self.subTest(curve=name):
                dwg = self.path(name + ".dwg")
                r = self.cvhost(modules + ["--save", dwg, "--script", self.script(name + ".scr", [
                    "cv 1006 0 x", "5",
                    *draw,
                    "CVDBXDATA", on, "ACAD", "1000", "kept", "1070", "7", "",
                    "cv 1000 1 x", *cutter, "^C",
                    "cv 1000 86 x", cut_pick, pick, "^C",
                    "cv 1003 1 x",
                ])])
                self.assertRan(r)
                dxf = self.path(name + ".dxf")
                self.assertRan(self.cvhost(self.modules + ["--open", dwg, "--dxf", dxf]))
                pieces = [e for e in harness.read_dxf(dxf).modelspace().query(kind)
                          if kind != "LINE" or abs(e.dxf.start.y - e.dxf.end.y) < 1e-9]
                self.assertEqual(len(pieces), count, r.stdout)
                for e in pieces:
                    self.assertEqual(scale_of(e), 5.0, r.stdout)
                    self.assertTrue(e.has_xdata("ACAD"), f"{kind} {e.dxf.handle} without the other data")
                    self.assertEqual([(t.code, t.value) for t in e.get_xdata("ACAD")], [(1000, "kept"), (1070, 7)])

    def test_cut_pieces_keep_the_scale(self):
        # A line at 1:3 crossing the box 0,0 10,10: the box cut's drawing
        # and the work list's piece both hold a piece with the line's scale.
        out, _ = self.run_script([
            "cv 1006 0 x", "3",
            "cv 1000 1 x", "-5,5", "15,5", "^C",
            "cv 1000 52 arg", "0,0", "10,10", "1,1",
        ])
        dxf = self.path("cut.dxf")
        self.assertRan(self.cvhost(["--open", os.path.join(self.root, "drives", "c", "temp", "CandP.dwg"),
                                    "--dxf", dxf, "--script", self.script("q.scr", [])]))
        pieces = harness.read_dxf(dxf).modelspace().query("LINE")
        self.assertEqual([scale_of(l) for l in pieces], [3.0], out)

    def test_a_radial_dimension_moved_alone_keeps_its_arc(self):
        draw = ["cv 1000 16 x", "300,0", "320,20", "340,0", "^C",
                "cv 1000 25 x", "320,20", "330,40", "^C"]
        move = ["_move", "330,40", "", "0,0", "30,0"]
        dwg = self.path("r.dwg")
        self.assertRan(self.cvhost(self.modules + ["--script", self.script("d.scr", draw), "--save", dwg]))
        # (where the move runs: in the drawing's first session, after a reopen)
        for reopened in (False, True):
            with self.subTest(reopened=reopened):
                dxf = self.path("r.dxf")
                if reopened:
                    args = ["--open", dwg, "--script", self.script("m.scr", move)]
                else:
                    args = ["--script", self.script("m.scr", draw + move)]
                r = self.cvhost(self.modules + args + ["--dxf", dxf])
                self.assertRan(r)
                dim = [d for d in harness.read_dxf(dxf).modelspace().query("DIMENSION") if d.dimtype & 7 == 4][0]
                centre, chord = dim.dxf.defpoint, dim.dxf.defpoint4
                self.assertAlmostEqual(centre.x, 320, places=6, msg=r.stdout)
                self.assertAlmostEqual(centre.y, 0, places=6)
                self.assertAlmostEqual(math.hypot(chord.x - 320, chord.y), 20, places=6)


if __name__ == "__main__":
    harness.main()
