"""The Tarvix import end to end: a script runs TVXOPEN on a Tarvix drawing in
cvhost; the DXF export shows the converted entities with the colours and
lineweights of the default conversion settings, the German report
tvxconv.txt lands in the current folder (the user's documents folder of the
root, whatever Linux folder cvhost starts in), a bad file gives its alert and
changes nothing, and unloading the engine leaves the default settings tree."""

import os
import shutil
import struct
import subprocess

import harness

MODULES = ["--load", "cvacaddb24", "--load", "drafter24"]


class TarvixFile:
    """Writes a Tarvix drawing of version 607: big-endian numbers, records
    framed by runs of four 0xCC bytes."""

    def __init__(self):
        self.body = bytearray()
        self.next_id = 1
        self.begin(6)       # end of the layer records
        self.begin(30)      # section marker

    def begin(self, code):
        self.body += b"\xcc" * 4 + bytes([code])

    def base(self):
        self.body += struct.pack(">ii", self.next_id, 0x5EED5EED)
        self.next_id += 1
        self.body += struct.pack(">h", 0)               # no references
        self.body += struct.pack(">h", 0) + b"\x00"     # reserved text, flags
        self.body += struct.pack(">h", 0)               # no name

    def pen(self, pen, linetype=0, scale=1.0):
        self.base()
        self.body += bytes([0, linetype, pen, 1]) + struct.pack(">d", scale)

    def line(self, x1, y1, x2, y2, pen, code=11, linetype=0):
        self.begin(code)
        self.pen(pen, linetype)
        self.body += struct.pack(">dddd", x1, y1, x2, y2)
        if code == 31:
            self.body += struct.pack(">dddd", 0, 0, 0, 0)

    def arc(self, cx, cy, r, start, sweep, pen):
        self.begin(12)
        self.pen(pen)
        self.body += struct.pack(">ddddd", cx, cy, r, start, sweep)

    def ellipse(self, cx, cy, rx, ry, pen):
        self.begin(13)
        self.pen(pen)
        self.body += struct.pack(">ddddddd", cx, cy, rx, ry, 0.0, 0.0, 7.0)

    def marker(self, x, y):
        self.begin(8)
        self.pen(3)
        self.body += struct.pack(">ddhd", x, y, 1, 0.0) + struct.pack(">h", 0)

    def group(self):
        self.begin(15)
        self.base()
        self.body += struct.pack(">dddd", 0, 0, 10, 10)

    def end_list(self):
        self.begin(0xAA)

    def pattern_hatch(self, x, y, size):
        """A hatch with a pattern element of its own round a square: the
        pattern list (one line), its rectangle, the boundary lines."""
        self.begin(19)
        self.base()
        self.body += struct.pack(">h", 1)
        self.line(0, 0, 1, 1, pen=1)
        self.end_list()
        self.body += struct.pack(">dddd", x, y, x + size, y + size)
        corners = [(x, y), (x + size, y), (x + size, y + size), (x, y + size)]
        for (x1, y1), (x2, y2) in zip(corners, corners[1:] + corners[:1]):
            self.line(x1, y1, x2, y2, pen=1)
        self.end_list()

    def save(self, path):
        header = ("Tarvix Drawing 8\n6.0 7\nDIN 3\n1:1\nWelle\n24.12.98 10:30\n1.1.99\n0 0\n")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(header.encode("ascii") + bytes(self.body))


class TvxOpen(harness.E2ETest):
    prefix = "cv-e2e-tvxopen-"

    def cvhost_here(self, args):
        """cvhost on the test's root with the test's folder as current folder."""
        return subprocess.run([harness.program("cvhost"), "--root", self.root] + args,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=harness.TIMEOUT, cwd=self.dir)

    def documents(self, name):
        return os.path.join(self.root, "drives", "c", "Users", "corvane", "Documents", name)

    def drawing_path(self, name):
        return os.path.join(self.root, "drives", "c", "zeichnungen", name)

    def test_default_settings_conversion(self):
        t = TarvixFile()
        t.line(0, 0, 100, 0, pen=1)
        t.line(0, 0, 0, 50, pen=2, code=31, linetype=1)
        t.arc(50, 50, 10, 0.0, 1.5, pen=3)
        t.arc(80, 50, 5, 0.0, 6.5, pen=4)
        t.ellipse(20, 80, 10, 5, pen=1)
        t.marker(5, 5)
        t.group()
        t.line(1, 1, 9, 9, pen=2)
        t.end_list()
        t.end_list()
        # In a folder whose name has a blank: the name is given quoted.
        t.save(self.drawing_path(os.path.join("alte teile", "welle.tvx")))
        dxf = self.path("out.dxf")
        r = self.cvhost_here(MODULES + ["--script", self.script("open.scr", [
            "TVXOPEN", '"c:\\zeichnungen\\alte teile\\welle.tvx"']), "--dxf", dxf])
        self.assertRan(r)
        doc = harness.read_dxf(dxf)
        entities = list(doc.modelspace())
        kinds = sorted(e.dxftype() for e in entities)
        # The Tarvix group became a group of the system with its origin mark.
        self.assertEqual(kinds, ["ARC", "CIRCLE", "ELLIPSE", "INSERT", "LINE", "LINE", "LINE", "POINT"], r.stdout)
        lines = [e for e in entities if e.dxftype() == "LINE"]
        # Pen 1: colour 1 and 0.25 mm; pen 2: colour 5 and 0.35 mm.
        first = next(e for e in lines if e.dxf.end.x == 100)
        self.assertEqual(first.dxf.color, 1)
        self.assertEqual(first.dxf.lineweight, 25)
        tangent = next(e for e in lines if e.dxf.end.y == 50)
        self.assertEqual(tangent.dxf.color, 5)
        self.assertEqual(tangent.dxf.lineweight, 35)
        # Layers by Tarvix layer number (no comments, nothing configured);
        # linetype 1 is the host's ISO dashed line.
        self.assertEqual(first.dxf.layer, "1")
        self.assertEqual(tangent.dxf.linetype.upper(), "ACAD_ISO02W100")
        self.assertIn("ACAD_ISO02W100", [lt.dxf.name.upper() for lt in doc.linetypes])
        arc = next(e for e in entities if e.dxftype() == "ARC")
        self.assertEqual(arc.dxf.color, 7)
        self.assertEqual(arc.dxf.lineweight, 50)
        # The marker takes pen 1.
        point = next(e for e in entities if e.dxftype() == "POINT")
        self.assertEqual(point.dxf.color, 1)
        self.assertFalse(os.path.exists(self.path("tvxconv.txt")))
        with open(self.documents("tvxconv.txt"), "rb") as f:
            report = f.read()
        self.assertTrue(report.startswith(b"Tarvix-Zeichnung: c:\\zeichnungen\\alte teile\\welle.tvx\r\n"), report)
        self.assertIn(b"Linien\t\t3\t0\tTangenten: 1\r\n", report)
        self.assertIn(b"Kreisb\xf6gen\t1\t0\tEckenrundungen: 0\r\n", report)
        self.assertIn(b"Gruppen\t\t1\t0\tLeer: 0\r\n", report)
        self.assertIn(b"Gesamt:\t\t8\t0\r\n", report)
        # A new drawing set up from the sheet: the zoom to its limits is queued.
        self.assertIn("Specify opposite corner: 420.000000,297.000000", r.stdout)
        # The report named as the platform names files.
        self.assertIn("Tarvix-Import: 8 Elemente, 8 Objekte erzeugt, 0 übersprungen, 0 Fehler; Protokoll: "
                      "C:\\Users\\corvane\\Documents\\tvxconv.txt\n", r.stdout)
        self.assertNotIn("Warnung", r.stdout)

    def test_pattern_dialog_answered_in_the_script(self):
        # Two hatches with equal pattern elements: the dialog asks once, its
        # answer is remembered for the second.
        t = TarvixFile()
        t.pattern_hatch(0, 0, 20)
        t.pattern_hatch(40, 0, 20)
        t.save(self.drawing_path("muster.tvx"))
        dxf = self.path("out.dxf")
        r = self.cvhost_here(MODULES + ["--script", self.script("open.scr", [
            "TVXOPEN", "c:\\zeichnungen\\muster.tvx",
            "set hatch_scale 3", "set hatch_angle 45", "ok"]), "--dxf", dxf])
        self.assertRan(r)
        hatches = harness.read_dxf(dxf).modelspace().query("HATCH")
        self.assertEqual(len(hatches), 2, r.stdout)
        for h in hatches:
            self.assertEqual(h.dxf.pattern_name, "ANSI31")
            self.assertAlmostEqual(h.dxf.pattern_scale, 3)
            self.assertAlmostEqual(h.dxf.pattern_angle, 45)
            self.assertEqual(h.dxf.associative, 1)

    def test_a_cut_file_and_an_unwritable_report_are_warnings(self):
        t = TarvixFile()
        t.line(0, 0, 100, 0, pen=1)
        t.line(0, 0, 0, 50, pen=2)
        t.end_list()
        whole = bytes(t.body)
        t.save(self.drawing_path("ganz.tvx"))
        # The second line's record cut in the middle of its coordinates.
        t.body = bytearray(whole[:whole.rindex(b"\xcc" * 4) - 20])
        t.save(self.drawing_path("kurz.tvx"))
        documents = os.path.dirname(self.documents("tvxconv.txt"))
        os.makedirs(documents, exist_ok=True)

        def lock():
            # The current folder refuses new files: a folder without write
            # access, or for root, who writes anywhere, one of /proc.
            if os.geteuid() == 0:
                shutil.rmtree(documents)
                os.symlink("/proc", documents)
            else:
                os.chmod(documents, 0o500)

        # (file, before the run, lines at least, warnings)
        cases = [
            ("kurz.tvx", None, 1, ["endet mitten in einem Element"]),
            ("ganz.tvx", lock, 2, ["Das Protokoll ", "tvxconv.txt konnte nicht geschrieben werden"]),
        ]
        for name, before, kinds, warnings in cases:
            with self.subTest(name=name):
                if before:
                    before()
                dxf = self.path("out.dxf")
                script = self.script("open.scr", ["TVXOPEN", "c:\\zeichnungen\\" + name])
                r = subprocess.run([harness.program("cvhost"), "--root", self.root] + MODULES +
                                   ["--script", script, "--dxf", dxf], stdin=subprocess.DEVNULL,
                                   capture_output=True, text=True, timeout=harness.TIMEOUT, cwd=self.dir)
                self.assertRan(r)
                # What was read before the cut is converted.
                lines = harness.read_dxf(dxf).modelspace().query("LINE")
                self.assertGreaterEqual(len(lines), kinds)
                self.assertIn((100.0, 0.0), [(l.dxf.end.x, l.dxf.end.y) for l in lines])
                self.assertIn("Tarvix-Import: ", r.stdout)
                shown = [l for l in r.stdout.splitlines() if l.startswith("Warnung: ")]
                self.assertEqual(len(shown), 1, r.stdout)
                for part in warnings:
                    self.assertIn(part, shown[0])

    def test_bad_file_and_defaults_at_unload(self):
        path = self.drawing_path("fremd.tvx")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(b"Kein Tarvix\n")
        dxf = self.path("out.dxf")
        r = self.cvhost_here(MODULES + ["--script", self.script("bad.scr", [
            "TVXOPEN", "c:\\zeichnungen\\fremd.tvx",
            "_arx", "_u", "drafter24"]), "--dxf", dxf])
        self.assertRan(r)
        self.assertIn("Huhu Die Datei ist keine Tarvix Zeichnung:", r.stdout)
        self.assertIn("errno = -3", r.stdout)
        self.assertEqual(len(list(harness.read_dxf(dxf).modelspace())), 0)
        self.assertFalse(os.path.exists(self.documents("tvxconv.txt")))
        with open(os.path.join(self.root, "registry", "HKLM.reg"), encoding="utf-8") as f:
            hive = f.read()
        linestyles = hive[hive.index("TVX2DWG\\Linestyle]"):]
        linestyles = linestyles[:linestyles.index("\n\n")]
        self.assertIn('"37"=', linestyles)
        self.assertNotIn('"36"=', linestyles)


if __name__ == "__main__":
    harness.main()
