"""A variant evaluated end to end: cvhost loads the probe plug-in, a script
selects a variant of a library written here word by word, evaluates it
through the input and choice dialogs, lists the element list, fills its face
with a polyface mesh and draws its preview into a dialog's image tile; a
second variant's assembly becomes a solid; ezdxf reads the drawing."""

import os
import re
import struct

import harness

INSTALL = os.path.join("drives", "c", "Program Files", "Wexmoor", "Corvane 2024")


class Library:
    """The variant library format: 16-bit words stored as value + 700."""

    def __init__(self):
        self.data = bytearray()

    def word(self, value):
        self.data += struct.pack("<h", value + 700)

    def record(self, tag, first, second, text=""):
        for v in (tag, first, second):
            self.word(v)
        for c in text:
            self.word(ord(c))
        self.word(16666)

    def length_record(self):
        at = len(self.data)
        self.record(15010, 0, 1, "       0")
        return at

    def patch_length(self, at, value):
        for i, c in enumerate("%8d" % value):
            self.data[at + 6 + 2 * i:at + 8 + 2 * i] = struct.pack("<h", ord(c) + 700)

    def entity(self, e):
        text, children = e if isinstance(e, tuple) else (e, [])
        self.record(16020, 0, 1)
        if text is not None:
            self.record(16030, 0, 0, text)
        if children:
            self.record(16040, len(children), 1)
            for c in children:
                self.entity(c)
            self.record(16041, 0, 1)
        self.record(16021, 0, 1)

    def table(self, lines):
        self.record(16000, len(lines), 1)
        for line in lines:
            self.record(16010, len(line), 1)
            for e in line:
                self.entity(e)
            self.record(16011, 0, 1)

    def variant(self, name, sections):
        start = len(self.data)
        self.record(15000, 0, 1, name)
        length = self.length_record()
        for tag, lines in sections:
            section_start = len(self.data)
            self.record(tag, 0, 1)
            section_length = self.length_record()
            self.table(lines)
            self.word(tag + 1)
            self.patch_length(section_length, len(self.data) - section_start)
        self.patch_length(length, len(self.data) - start)

    def build(self, variants):
        for v in (13678, 13236, 13458, 13008, 13703, 13404, 13008, 13238, 13568, 13348, 1, 2, 3):
            self.word(v)
        for name, sections in variants:
            self.variant(name, sections)
        return bytes(self.data)


def op(code, *params):
    return (code, [p for p in params])


# w: typed in; h: chosen from 20 and 30. A filled rectangle of w by h (its
# four lines face edges), a circle and a preview program over 200 x 50.
PLATE = ("Platte", [
    (15020, [["w", "h"], ["Breite", ""], ["0", "0"], [None, None]]),
    (15030, [["P1"]]),
    (15040, [[None, ("Hoehe", ["20", "30"])]]),
    (15050, [[op("3", "w", "0", "", "", "1")], [op("3", "0", "h", "", "", "1")],
             [op("3", "-w", "0", "", "", "1")], [op("3", "0", "-h", "", "", "1")],
             [op("1", "w/2", "h/2")], [op("6", "5")]]),
    (15060, [["0"], ["0"], ["200"], ["50"]]),
    (15070, [[op("3", "200", "50")], [op("1", "-200", "0")], [op("3", "100000", "0")]]),
])

# An assembly: a box 30 x 20 x 10 placed by matrix 1 (moved 5 along X), a
# sphere of the diameter d, and their union.
BLOCK = ("Block", [
    (15020, [["d"], ["Durchmesser"], ["0"], [None]]),
    (15030, [["B8"]]),
    (15040, [["8"]]),
    (15050, [[op("333", ("100", ["1", "0", "0", "0", "20", "30", "10"]),
                  ("101", ["0", "0", "0", "0", "d", "0", "0"]),
                  ("550", ["0", "1", "2", "0", "0", "0", "0"]))]]),
    (15060, [["0"], ["0"], ["30"], ["20"]]),
    (15070, []),
    (15100, [[(None, [(None, ["1", "0", "0", "0", "0", "1", "0", "0", "0", "0", "1", "0", "5", "0", "0", "1"])])]]),
])


class KmdProbeEvaluate(harness.E2ETest):
    prefix = "cv-e2e-kmdeval-"

    def test_evaluation_face_and_preview(self):
        self.assertRan(self.cvhost(["--script", self.write("empty.scr", "")]))
        kelmonda = os.path.join(self.root, INSTALL, "Kelmonda")
        os.makedirs(kelmonda, exist_ok=True)
        with open(os.path.join(kelmonda, "PLATTE.KMD"), "wb") as f:
            f.write(Library().build([PLATE, BLOCK]))

        script = self.script("evaluate.scr", [
            '(kmdp_select "PLATTE.KMD" "Platte")',
            "(kmdp_evaluate 0 0 1 0)", "set edb1 40", "ok", "select list1 1",
            "(kmdp_elements)",
            "(kmdp_face 100 0)",
            "(kmdp_evaluate 0 0 1 0)", "press cancel",
            "(kmdp_preview 0)", "ok",
            '(kmdp_select "PLATTE.KMD" "Block")',
            "(kmdp_evaluate 0 0 1 0)",
            "(kmdp_assembly 200 0 0)",
        ])
        dxf = self.path("out.dxf")
        r = self.cvhost(["--load", "kmdprobe", "--script", script, "--dxf", dxf])
        self.assertRan(r)
        out = r.stdout
        self.assertIn("(1)\n", out)
        # The element list: the line class, four face lines, the circle at the middle.
        self.assertIn('(10000 1 1 0 0 0 0 40 0 0 0 "" "") (10000 1 1 0 0 40 0 40 30 0 0 "" "")', out)
        self.assertIn('(10002 1 0 0 0 20 15 5 0 0 0 "" "")', out)
        self.assertIn("<UserCancel>", out)
        # The preview: the tile, its background and origin fills, the diagonal
        # and a far line clipped to the tile.
        m = re.search(r"\((\d+) (\d+) \(\(0 0 \d+ \d+ -2\) \(\d+ \d+ \d+ \d+ 4\)\) \(\((\d+) (\d+) (\d+) (\d+) \d+\) "
                      r"\((\d+) (\d+) (\d+) (\d+) \d+\)\)\)", out)
        self.assertIsNotNone(m, out)
        w, h = int(m.group(1)), int(m.group(2))
        s = (max(w, h) - 4) / 200
        self.assertEqual(int(m.group(3)), 0)
        self.assertEqual(int(m.group(4)), int(125 * s))
        self.assertEqual(int(m.group(5)), int(200 * s))
        self.assertLessEqual(int(m.group(9)), w)

        # The assembly: one solid, the box and the sphere united.
        m = re.search(r"\(1 \(([-\d. ]+)\)\)", out)
        self.assertIsNotNone(m, out)
        self.assertEqual([float(v) for v in m.group(1).split()], [192, -8, -8, 235, 20, 10])

        doc = harness.read_dxf(dxf)
        self.assertAuditClean(doc)
        # The face: two triangles over the 40 x 30 rectangle at (100, 0), every edge hidden.
        meshes = [p for p in doc.modelspace().query("POLYLINE") if p.is_poly_face_mesh]
        self.assertEqual(len(meshes), 1)
        vertices, faces = (list(x) for x in meshes[0].indexed_faces())
        self.assertEqual(len(faces), 2)
        self.assertEqual(sorted({(v.dxf.location.x, v.dxf.location.y) for v in vertices}), [(100, 0), (100, 30), (140, 0), (140, 30)])
        self.assertEqual(len(doc.modelspace().query("3DSOLID")), 1)


if __name__ == "__main__":
    harness.main()
