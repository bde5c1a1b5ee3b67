"""The DXF export of a drawing with one object of every class passes an
independent reader's audit (Debian's python3-ezdxf) without errors, and so
does cvhost's export of the same drawing read back."""

import harness
from harness import read_dxf, run

EXPECTED_KINDS = {"LINE", "CIRCLE", "ARC", "ELLIPSE", "POINT", "SOLID", "LWPOLYLINE", "POLYLINE", "SPLINE",
                  "TEXT", "MTEXT", "XLINE", "RAY", "INSERT", "HATCH", "DIMENSION", "3DSOLID"}


class DxfAudit(harness.E2ETest):
    def test_sample_drawing_and_cvhost_reexport_pass_the_audit(self):
        dwg, dxf = self.path("sample.dwg"), self.path("sample.dxf")
        r = run(["dbsample", dwg, dxf])
        self.assertRan(r)
        doc = read_dxf(dxf)
        self.assertAuditClean(doc)
        kinds = {e.dxftype() for e in doc.modelspace()}
        self.assertEqual(EXPECTED_KINDS - kinds, set(), "entity kinds missing from the export")
        self.assertIn("POSNR", doc.blocks)
        self.assertIn("CV_ROOTGROUP_DICT", doc.rootdict)
        self.assertEqual(doc.dxfversion, "AC1032")

        # The host program reads the drawing (its module classes are proxies there) and exports it again.
        again_dwg, again_dxf = self.path("again.dwg"), self.path("again.dxf")
        r = self.cvhost(["--open", dwg, "--save", again_dwg, "--dxf", again_dxf])
        self.assertRan(r)
        self.assertAuditClean(read_dxf(again_dxf))

    def test_draw_order_and_group_reach_the_reader(self):
        dwg, dxf = self.path("sample.dwg"), self.path("sample.dxf")
        self.assertRan(run(["dbsample", dwg, dxf]))
        again_dwg, again_dxf = self.path("again.dwg"), self.path("again.dxf")
        self.assertRan(self.cvhost(["--open", dwg, "--save", again_dwg, "--dxf", again_dxf]))
        for path in (dxf, again_dxf):
            doc = read_dxf(path)
            msp = doc.modelspace()
            # The sample puts its first line on top of the entities made before it (the
            # hatch is the last of them); entities made later draw above it.
            handles = [e.dxf.handle for e in msp]
            line = next(e.dxf.handle for e in msp if e.dxftype() == "LINE")
            hatch = next(e.dxf.handle for e in msp if e.dxftype() == "HATCH")
            drawn = [e.dxf.handle for e in msp.entities_in_redraw_order()]
            self.assertLess(handles.index(line), handles.index(hatch), path)
            self.assertGreater(drawn.index(line), drawn.index(hatch), path)
            group = doc.groups.get("SAMPLE")
            # The reader keeps a group's members as a set: their order is not compared.
            self.assertEqual(sorted(e.dxftype() for e in group), ["CIRCLE", "LINE"], path)
            self.assertEqual(group.dxf.description, "Linie und Kreis")


if __name__ == "__main__":
    harness.main()
