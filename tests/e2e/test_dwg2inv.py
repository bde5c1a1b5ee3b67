"""The transfer to the 3D modeller from cvhost: the test module dwg2invtestplugin
hands a picked LINE and CIRCLE, a base point and a factor to InvDwgImport; the
modeller double takes the temporary drawing, whose geometry is scaled and
moved, while the user's drawing keeps its entities."""

import os

import harness
from harness import read_dxf

DRAW = ["_line", "0,0", "10,0", "", "_circle", "10,10", "5"]
TRANSFER = ["DWG2INVTEST", "0,0", "15,10", "", "10,10", "2"]


class Dwg2Inv(harness.E2ETest):
    prefix = "cv-e2e-dwg2inv-"

    def transfer(self, modeller, extra):
        script = self.script("t.scr", DRAW + TRANSFER + extra)
        dxf = self.path("user.dxf")
        r = self.cvhost(["--modeller", modeller, "--load", "cvacaddb24", "--load", "CRVNDwg2Inv24", "--load",
                         "dwg2invtestplugin", "--script", script, "--dxf", dxf])
        self.assertRan(r)
        return r, read_dxf(dxf)

    def log(self):
        with open(os.path.join(self.root, "office", "modeller.log"), encoding="utf-8") as f:
            return f.read().splitlines()

    def written(self, out):
        """The temporary drawing the transfer wrote, exported as DXF by cvhost."""
        line = next(l for l in out.splitlines() if l.startswith("DoIt: "))
        status, path = line.split(" ", 2)[1:]
        self.assertEqual(status, "0x00000000", out)
        drive, rest = path.split(":\\", 1)
        local = os.path.join(self.root, "drives", drive.lower(), *rest.split("\\"))
        dxf = self.path("tmp.dxf")
        self.assertRan(self.cvhost(["--open", local, "--dxf", dxf, "--script", self.script("q.scr", [])]))
        return path, read_dxf(dxf)

    def assertScaledAndMoved(self, doc):
        lines = doc.modelspace().query("LINE")
        circles = doc.modelspace().query("CIRCLE")
        self.assertEqual((len(lines), len(circles)), (1, 1))
        self.assertEqual(sorted([tuple(round(c, 9) for c in lines[0].dxf.start)[:2],
                                 tuple(round(c, 9) for c in lines[0].dxf.end)[:2]]), [(-20, -20), (0, -20)])
        self.assertEqual(tuple(round(c, 9) for c in circles[0].dxf.center)[:2], (0, 0))
        self.assertAlmostEqual(circles[0].dxf.radius, 10, places=9)

    def assertUserDrawingKept(self, doc):
        line = doc.modelspace().query("LINE")[0]
        circle = doc.modelspace().query("CIRCLE")[0]
        self.assertEqual((tuple(line.dxf.start)[:2], tuple(line.dxf.end)[:2]), ((0, 0), (10, 0)))
        self.assertEqual(tuple(circle.dxf.center)[:2], (10, 10))
        self.assertEqual(circle.dxf.radius, 5)

    def test_opened_as_a_document(self):
        r, user = self.transfer("running:9.0", [])
        path, tmp = self.written(r.stdout)
        self.assertScaledAndMoved(tmp)
        self.assertUserDrawingKept(user)
        log = self.log()
        self.assertIn(f'document opened "{path}" (2 entities)', log)
        self.assertIn("CommandManager.StartCommand 2344", log)
        self.assertNotIn("[Dwg2Inv] Soll", r.stdout)

    def test_inserted_into_the_sketch_in_edit(self):
        r, user = self.transfer("sketch:8.0", ["Yes"])
        self.assertIn("[Dwg2Inv] Soll die Kontur in die aktuelle Inventor Skizze eingefügt werden?", r.stdout)
        path, tmp = self.written(r.stdout)
        self.assertScaledAndMoved(tmp)
        self.assertUserDrawingKept(user)
        log = self.log()
        self.assertIn("ControlDefinition.Execute SketchInsertAutoCADFileCmd", log)
        self.assertIn(f'sketch insert "{path}" (2 entities)', log)
        self.assertIn('  translator: ini "" inserting into sketch TRUE', log)

    def test_not_installed(self):
        script = self.script("t.scr", DRAW + TRANSFER + [""])
        r = self.cvhost(["--load", "cvacaddb24", "--load", "CRVNDwg2Inv24", "--load", "dwg2invtestplugin",
                         "--script", script])
        self.assertRan(r)
        self.assertIn("[Dwg2Inv] Autodesk Inventor (tm) ist nicht installiert.", r.stdout)
        self.assertIn("DoIt: 0x800401F3", r.stdout)


if __name__ == "__main__":
    harness.main()
