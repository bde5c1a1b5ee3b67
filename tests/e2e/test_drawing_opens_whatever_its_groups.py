"""A drawing whose group check at open takes a dimensioned line out of its
group opens with the suite (the modules of the build's corvane-modules.txt):
a group that lists itself, another group (a ring of two) or the settings
record in the slot of the line is repaired, the count said, the dimension
follows its line, and the drawing saved then opens without errors."""

import struct
import zlib

import harness
from harness import read_dxf, suite_modules

REPAIRED = "Gruppeneintr\u00e4ge repariert."
NO_ERRORS = "Keine Fehler in den Gruppen gefunden."


def screw(at):
    return ["(C:fKelmonda)", "select libralist 0", "select varialist 0", "select valuelist 0", "ok",
            "set edb1 50", "ok", at, "0"]


# Two screws (their shank edges at y 267 and 367), the first one's edge
# dimensioned by the suite.
DRAWING = screw("115,270") + screw("115,370") + ["cv 20 41 x", "115,267", "165,267", "140,250"]


def handle(e):
    return int(e.dxf.handle, 16)


def with_slots(data, slots):
    """The drawing's bytes with member slots of group records replaced
    (member handle -> handle put in its place), its checksum made right."""
    data = bytearray(data)
    for old, new in slots.items():
        places = []
        for count in range(1, 64):
            head = struct.pack("<BI", 3, count)  # record version, member count
            at = data.find(head)
            while at >= 0:
                members = struct.unpack_from(f"<{count}Q", data, at + 5)
                if old in members:
                    places.append(at + 5 + 8 * members.index(old))
                at = data.find(head, at + 1)
        assert len(places) == 1, (old, places)
        struct.pack_into("<Q", data, places[0], new)
    body = bytes(data[:-4])
    return body + struct.pack("<I", zlib.crc32(body) & 0xFFFFFFFF)


class DrawingOpensWhateverItsGroups(harness.E2ETest):
    prefix = "cv-e2e-open-groups-"

    def open_with_suite(self, dwg, name, script=(), save=None):
        dxf = self.path(name + ".dxf")
        args = suite_modules() + ["--open", dwg, "--script", self.script(name + ".scr", list(script)),
                                  "--dxf", dxf] + (["--save", save] if save else [])
        r = self.cvhost(args)
        self.assertRan(r)
        self.assertNotIn("Fatal error", r.stdout + r.stderr)
        return r.stdout, read_dxf(dxf)

    def assertDimensionOn(self, doc, y, out):
        dim = doc.modelspace().query("DIMENSION")[0]
        self.assertEqual([tuple(round(c, 6) for c in p)[:2] for p in (dim.dxf.defpoint2, dim.dxf.defpoint3)],
                         [(115, y), (165, y)], out[-2000:])

    def test_a_repair_that_takes_a_dimensioned_line_out_of_its_group(self):
        base = self.path("base.dwg")
        r = self.cvhost(suite_modules() + ["--script", self.script("make.scr", DRAWING), "--save", base,
                                           "--dxf", self.path("base.dxf")])
        self.assertRan(r)
        made = read_dxf(self.path("base.dxf"))
        lines = {round(e.dxf.start[1]): e for e in made.modelspace().query("LINE") if e.dxf.start[0] == 115}
        edge, other_edge = lines[267], lines[367]
        group = int(next(h for h in edge.reactors.get() if made.entitydb[h].dxftype() == "CV_GROUP"), 16)
        other_group = int(other_edge.reactors.get()[0], 16)
        settings = handle(made.objects.query("CV_VARS")[0])
        # The edge moved 5 down without the suite: its dimension is behind.
        r = self.cvhost(["--open", base, "--script", self.script("move.scr", ["_move", "140,267", "", "0,0", "0,-5"]),
                         "--save", base])
        self.assertRan(r)
        with open(base, "rb") as f:
            drawing = f.read()

        cases = [
            ("itself", {handle(edge): group}),
            ("ring", {handle(edge): other_group, handle(other_edge): group}),
            ("settings", {handle(edge): settings}),
        ]
        for name, slots in cases:
            with self.subTest(name):
                dwg, saved = self.path(name + ".dwg"), self.path(name + "-saved.dwg")
                with open(dwg, "wb") as f:
                    f.write(with_slots(drawing, slots))
                out, opened = self.open_with_suite(dwg, name, save=saved)
                self.assertRegex(out, r"\n\d+ " + REPAIRED)
                self.assertEqual(len(opened.modelspace().query("LINE")), 16)
                self.assertDimensionOn(opened, 262, out)
                # Saved and opened in a new process: nothing left to repair,
                # and the dimension follows its line when the suite moves it.
                out, again = self.open_with_suite(saved, name + "-again", ["_move", "140,262", "", "0,0", "0,-10"])
                self.assertIn(NO_ERRORS, out)
                self.assertDimensionOn(again, 252, out)


if __name__ == "__main__":
    harness.main()
