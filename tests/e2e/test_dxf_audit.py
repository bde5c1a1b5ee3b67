"""The DXF export of a drawing with one object of every class passes an
independent reader's audit (Debian's python3-ezdxf) without errors, and so
does cvhost's export of the same drawing read back."""

import harness
from harness import read_dxf, run

EXPECTED_KINDS = {"LINE", "CIRCLE", "ARC", "ELLIPSE", "POINT", "SOLID", "LWPOLYLINE", "POLYLINE", "SPLINE",
                  "TEXT", "MTEXT", "XLINE", "RAY", "INSERT", "HATCH", "DIMENSION"}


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


if __name__ == "__main__":
    harness.main()
