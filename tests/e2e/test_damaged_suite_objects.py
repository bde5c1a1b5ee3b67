"""Drawings whose suite objects are damaged open with the suite loaded (the
modules of the build's corvane-modules.txt, as scripts/run loads them): an
object its class cannot read is set to its defaults with a line naming it,
and the group check at open counts each repair once, saying "Keine Fehler"
only when there were none."""

import struct
import zlib

import harness
from harness import read_dxf, suite_modules

NO_ERRORS = "Keine Fehler in den Gruppen gefunden."
REPAIRED = "Gruppeneintr\u00e4ge repariert."
REMOVED = "leere Gruppen entfernt."


def with_crc(data):
    """The drawing's bytes with their checksum made right again."""
    body = bytes(data[:-4])
    return body + struct.pack("<I", zlib.crc32(body) & 0xFFFFFFFF)


class DamagedSuiteObjects(harness.E2ETest):
    prefix = "cv-e2e-damaged-"

    def make(self, lines, modules=("--load", "cvacaddb24", "--load", "cvdbtestplugin")):
        """A drawing made by a script: its file and its DXF export."""
        dwg, dxf = self.path("d.dwg"), self.path("d.dxf")
        r = self.cvhost(list(modules) + ["--script", self.script("make.scr", lines), "--save", dwg, "--dxf", dxf])
        self.assertRan(r)
        return dwg, read_dxf(dxf)

    def open_with_suite(self, dwg, extra=()):
        dxf = self.path("opened.dxf")
        r = self.cvhost(suite_modules() + ["--open", dwg, "--dxf", dxf] + list(extra))
        self.assertRan(r)
        return r.stdout, read_dxf(dxf)

    def test_a_group_with_an_impossible_member_count_opens_repaired(self):
        dwg, doc = self.make(["CVDBNEWGROUP", "Motor", "_line", "0,0", "100,0", "", "_line", "0,10", "100,10", "",
                              "CVDBGROUPUP", "_circle", "50,50", "5"])
        lines = sorted(int(e.dxf.handle, 16) for e in doc.modelspace().query("LINE"))
        with open(dwg, "rb") as f:
            data = bytearray(f.read())
        members = struct.pack("<BIQQ", 3, 2, *lines)  # record version, member count, members
        self.assertEqual(data.count(members), 1)
        at = data.index(members)
        data[at + 1:at + 5] = struct.pack("<I", 0xFFFFFFF0)
        with open(dwg, "wb") as f:
            f.write(with_crc(data))

        out, opened = self.open_with_suite(dwg)
        self.assertRegex(out, r"d\.dwg: object [0-9A-F]+ \(CvGroup\) could not be read: set to its defaults")
        self.assertIn("1 " + REMOVED, out)
        self.assertNotIn(NO_ERRORS, out)
        self.assertEqual(sorted(e.dxftype() for e in opened.modelspace()), ["CIRCLE", "LINE", "LINE"])

    def test_links_to_missing_objects_are_counted_by_the_group_check(self):
        arc_pick, dim_pick = "109.9619470,0.8715574", "101.7364818,9.8480775"
        dwg, _ = self.make(["CVDBMAKE", "Arc", "100,0", "10", "0", "90",
                            "CVDBMAKE", "Radial", "100,0", dim_pick, "5",
                            "CVDBPROTO", "AttachDimEntReactor", dim_pick, arc_pick, "", ""])
        # The host alone erases the arc: the suite's link, which it keeps as
        # it was read, then names an object the drawing lacks.
        r = self.cvhost(["--open", dwg, "--script", self.script("erase.scr", ["_erase", arc_pick, "", ""]),
                         "--save", dwg])
        self.assertRan(r)

        saved = self.path("saved.dwg")
        out, _ = self.open_with_suite(dwg, ["--save", saved])
        self.assertIn("1 " + REPAIRED, out)
        self.assertNotIn(NO_ERRORS, out)
        # Repaired for good: the drawing saved then has nothing to repair.
        out, _ = self.open_with_suite(saved)
        self.assertIn(NO_ERRORS, out)


if __name__ == "__main__":
    harness.main()
