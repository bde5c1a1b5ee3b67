"""The work list, the cut and the exports end to end through "cv 1000": a box
cut written to the cut-and-paste drawing, the contour drawing a caller named
in cv_contourFile, and a cut cancelled at its base point handed to the
modeller double; each written drawing is read back as DXF."""

import os

import harness

MODULES = ["--load", "cvacaddb24", "--load", "drafter24", "--load", "CRVNDwg2Inv24"]
DRAW = [
    "_line", "2,2", "8,2", "",       # inside the box
    "_line", "-5,5", "15,5", "",     # crossing it twice
    "_line", "20,0", "30,0", "",     # outside
]


def segments(msp):
    out = []
    for l in msp.query("LINE"):
        a = tuple(round(c, 6) + 0.0 for c in l.dxf.start)[:2]
        b = tuple(round(c, 6) + 0.0 for c in l.dxf.end)[:2]
        out.append(tuple(sorted([a, b])))
    return sorted(out)


class WorkListCut(harness.E2ETest):
    prefix = "cv-e2e-worklist-"

    def local(self, path):
        drive, rest = path.replace("/", "\\").split(":\\", 1)
        return os.path.join(self.root, "drives", drive.lower(), *rest.split("\\"))

    def read_drawing(self, path):
        dxf = self.path(os.path.basename(path.replace("\\", "/")) + ".dxf")
        self.assertRan(self.cvhost(["--open", self.local(path), "--dxf", dxf,
                                    "--script", self.script("q.scr", [])]))
        return harness.read_dxf(dxf)

    def run_script(self, lines, extra=()):
        dxf = self.path("out.dxf")
        r = self.cvhost(list(extra) + MODULES + ["--script", self.script("s.scr", lines), "--dxf", dxf])
        self.assertRan(r)
        return r.stdout, harness.read_dxf(dxf)

    def test_box_cut_and_contour(self):
        out, doc = self.run_script(DRAW + [
            "cv 1000 52 arg", "0,0", "10,10", "1,1",
            '(setq cv_contourFile "C:/temp/k.dwg")',
            "cv 1000 5 arg", "25,0", "^C",
            "cv 1000 1001 arg", "20,0",
        ])
        self.assertNotIn("Not implemented yet", out)
        # The user's drawing keeps its three lines and no copy.
        self.assertEqual(len(doc.modelspace().query("LINE")), 3, out)
        # The cut: the inside line whole and the crossing line's inside piece,
        # with the base point as the insertion base.
        cut = self.read_drawing("C:/temp/CandP.dwg")
        self.assertEqual(segments(cut.modelspace()), [((0, 5), (10, 5)), ((2, 2), (8, 2))], out)
        self.assertEqual(tuple(cut.header["$INSBASE"])[:2], (1, 1))
        contour = self.read_drawing("C:/temp/k.dwg")
        self.assertEqual(segments(contour.modelspace()), [((20, 0), (30, 0))], out)
        self.assertEqual(tuple(contour.header["$INSBASE"])[:2], (20, 0))

    def test_cut_pieces_to_the_modeller(self):
        out, doc = self.run_script(DRAW + [
            "cv 1000 52 arg", "0,0", "10,10", "^C",     # cancelled at the base point
            "cv 1000 103 arg", "1,1",
        ], extra=["--modeller", "running:9.0"])
        # The copies are gone again; the user's lines stay.
        self.assertEqual(len(doc.modelspace().query("LINE")), 3, out)
        with open(os.path.join(self.root, "office", "modeller.log"), encoding="utf-8") as f:
            log = f.read().splitlines()
        opened = [l for l in log if l.startswith("document opened ")]
        self.assertEqual(len(opened), 1, log)
        self.assertTrue(opened[0].endswith("(2 entities)"), opened)
        # The modeller's temporary drawing: the two cut pieces, moved so that
        # the base point lies at the origin.
        path = opened[0].split('"')[1]
        tmp = self.read_drawing(path)
        self.assertEqual(segments(tmp.modelspace()), [((-1, 4), (9, 4)), ((1, 1), (7, 1))], out)

    def test_exports_take_the_world_base_point_under_a_ucs(self):
        # Everything given in a UCS moved to 100,100: the base points are the
        # world points, as for the cut.
        out, doc = self.run_script(["UCS", "_o", "100,100"] + DRAW + [
            "cv 1000 52 arg", "0,0", "10,10", "^C",
            "cv 1000 103 arg", "1,1",
            '(setq cv_contourFile "C:/temp/u.dwg")',
            "cv 1000 5 arg", "25,0", "^C",
            "cv 1000 1001 arg", "20,0",
        ], extra=["--modeller", "running:9.0"])
        contour = self.read_drawing("C:/temp/u.dwg")
        self.assertEqual(segments(contour.modelspace()), [((120, 100), (130, 100))], out)
        self.assertEqual(tuple(contour.header["$INSBASE"])[:2], (120, 100))
        with open(os.path.join(self.root, "office", "modeller.log"), encoding="utf-8") as f:
            opened = [l for l in f.read().splitlines() if l.startswith("document opened ")]
        self.assertEqual(len(opened), 1, opened)
        tmp = self.read_drawing(opened[0].split('"')[1])
        self.assertEqual(segments(tmp.modelspace()), [((-1, 4), (9, 4)), ((1, 1), (7, 1))], out)


if __name__ == "__main__":
    harness.main()
