"""The DXF export of a drawing with one object of every class passes an
independent reader's audit (Debian's python3-ezdxf) without errors."""

import os
import subprocess
import sys
import tempfile

import ezdxf


def audit(dxf: str) -> bool:
    doc = ezdxf.readfile(dxf)
    auditor = doc.audit()
    for err in auditor.errors:
        print("error:", err.code, err.message)
    for fix in auditor.fixes:
        print("fixed:", fix.code, fix.message)
    return not auditor.has_errors


def main() -> int:
    bindir = os.environ.get("CORVANE_BIN", "")
    program = os.path.join(bindir, "dbsample")
    if not os.path.exists(program):
        print(f"dbsample not found in {bindir!r}")
        return 1
    with tempfile.TemporaryDirectory() as tmp:
        dwg = os.path.join(tmp, "sample.dwg")
        dxf = os.path.join(tmp, "sample.dxf")
        run = subprocess.run([program, dwg, dxf], capture_output=True, text=True, timeout=120)
        if run.returncode != 0:
            print(run.stdout, run.stderr)
            return 1
        doc = ezdxf.readfile(dxf)
        auditor = doc.audit()
        for err in auditor.errors:
            print("error:", err.code, err.message)
        for fix in auditor.fixes:
            print("fixed:", fix.code, fix.message)
        if auditor.has_errors:
            return 1
        kinds = {e.dxftype() for e in doc.modelspace()}
        expected = {"LINE", "CIRCLE", "ARC", "ELLIPSE", "POINT", "SOLID", "LWPOLYLINE", "POLYLINE", "SPLINE",
                    "TEXT", "MTEXT", "XLINE", "RAY", "INSERT", "HATCH", "DIMENSION"}
        missing = expected - kinds
        if missing:
            print("entity kinds missing from the export:", sorted(missing))
            return 1
        if "POSNR" not in doc.blocks or "CV_ROOTGROUP_DICT" not in doc.rootdict:
            print("block or dictionary missing from the export")
            return 1
        if doc.dxfversion != "AC1032":
            print("unexpected version", doc.dxfversion)
            return 1
        # The host program reads the drawing (its module classes are proxies there) and exports it again.
        cvhost = os.path.join(bindir, "cvhost")
        if os.path.exists(cvhost):
            again_dwg = os.path.join(tmp, "again.dwg")
            again_dxf = os.path.join(tmp, "again.dxf")
            root = os.path.join(tmp, "root")
            run = subprocess.run([cvhost, "--root", root, "--open", dwg, "--save", again_dwg, "--dxf", again_dxf],
                                 capture_output=True, text=True, timeout=120, stdin=subprocess.DEVNULL)
            if run.returncode != 0 or not os.path.exists(again_dxf):
                print("cvhost failed:", run.returncode, run.stdout, run.stderr)
                return 1
            if not audit(again_dxf):
                return 1
    print("DXF export audited without errors")
    return 0


if __name__ == "__main__":
    sys.exit(main())
