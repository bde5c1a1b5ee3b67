"""External references end to end: a drawing saved by one cvhost run is
attached by the next one with -XREF from a script, the file named in quotes
with a blank in its folder; the DXF export has the external-reference block
with its path, and a saved and reopened drawing keeps it."""

import os

import harness
from harness import read_dxf


class CvhostXref(harness.E2ETest):
    prefix = "cv-e2e-xref-"

    def assertXrefBlock(self, doc, name, path):
        block = doc.blocks.get(name)
        self.assertIsNotNone(block)
        self.assertTrue(block.block.dxf.flags & 4)
        self.assertEqual(block.block.dxf.xref_path, path)
        refs = doc.modelspace().query("INSERT")
        self.assertEqual([r.dxf.name for r in refs], [name])
        return refs[0]

    def test_attach_export_save_and_reopen(self):
        folder = self.path("my drawings")
        os.makedirs(folder)
        part = os.path.join(folder, "a b.dwg")
        r = self.cvhost(["--script", self.script("part.scr", ["_circle", "0,0", "5", ""]), "--save", part])
        self.assertRan(r)

        host, dxf = self.path("host.dwg"), self.path("host.dxf")
        script = self.script("host.scr", [
            "_setvar", "FILEDIA", "0",
            f'._-xref _a "{part}"', "10,10", "2", "", "90",
            f'._-xref _a "{self.path("missing.dwg")}"',
            "",
        ])
        r = self.cvhost(["--script", script, "--save", host, "--dxf", dxf])
        self.assertRan(r)
        self.assertIn("Can't find file in search path: " + self.path("missing.dwg"), r.stdout)
        doc = read_dxf(dxf)
        self.assertAuditClean(doc)
        ref = self.assertXrefBlock(doc, "a b", part)
        self.assertAlmostEqual(ref.dxf.insert.x, 10)
        self.assertAlmostEqual(ref.dxf.xscale, 2)
        self.assertAlmostEqual(ref.dxf.rotation, 90)
        self.assertIsNone(doc.blocks.get("missing"))

        again = self.path("again.dxf")
        r = self.cvhost(["--open", host, "--dxf", again])
        self.assertRan(r)
        self.assertXrefBlock(read_dxf(again), "a b", part)


if __name__ == "__main__":
    harness.main()
