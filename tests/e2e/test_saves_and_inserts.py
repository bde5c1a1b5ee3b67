"""Drawing files inserted with the whole suite loaded, as a user meets them:
a drawing file inserted as a block or attached (its copy keeps nothing of
the file's drawing, which is gone once read), and a second insert of the
same file, which uses its block, or with a name given redefines it. Every
case goes through a save into a second process."""

import os

import harness
from harness import suite_modules

# A part drawing: a line with a dimension made a block and placed, and a
# line with a dimension in model space.
PART = ["_line", "0,0", "10,0", "",
        "cv 1000 24 x", "0,0", "10,0", "5,-6", "^C",
        "_-block", "innen", "0,0", "_all", "",
        "_-insert", "innen", "20,0", "1", "1", "0",
        "_line", "0,0", "0,10", "",
        "cv 1000 24 x", "0,0", "0,10", "-6,5", "^C",
        "_saveas", "C:\\proj\\teil.dwg"]


def block_contents(doc, name):
    return sorted(e.dxftype() for e in doc.blocks.get(name))


class SavesAndInserts(harness.E2ETest):
    prefix = "cv-e2e-saves-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def make_part(self):
        os.makedirs(self.drive("proj"), exist_ok=True)
        self.run_script(PART, name="part.scr")

    def test_an_inserted_or_attached_drawing_keeps_nothing_of_the_file_read(self):
        self.make_part()
        cases = {
            "insert": ["_-insert", "C:\\proj\\teil.dwg", "0,0", "1", "1", "0"],
            "attach": ["FILEDIA", "0", "_-xref", "_a", "C:\\proj\\teil.dwg", "0,0", "1", "1", "0"],
        }
        for i, (name, lines) in enumerate(cases.items()):
            with self.subTest(name):
                # The export, a UCS change and the save each read every copied
                # entity; the sanitizer ends the process at a freed one.
                saved = f"C:\\host{i}.dwg"
                out, doc = self.run_script(lines + ["_ucs", "_z", "30", "_saveas", saved])
                self.assertAuditClean(doc)
                self.assertEqual(block_contents(doc, "teil"), ["DIMENSION", "INSERT", "LINE"], out)
                self.assertEqual(block_contents(doc, "innen"), ["DIMENSION", "LINE"], out)
                pictures = [b for b in doc.blocks if b.name.startswith("*D")]
                self.assertEqual(len(pictures), 2, out)
                for picture in pictures:
                    self.assertIn("TEXT", block_contents(doc, picture.name), out)
                # The saved drawing opens in another process with the same blocks.
                out, doc = self.run_script(["_regen"], ["--open", self.drive(f"host{i}.dwg")], name="open.scr")
                self.assertAuditClean(doc)
                self.assertEqual(block_contents(doc, "teil"), ["DIMENSION", "INSERT", "LINE"], out)
                self.assertEqual([e.dxf.name for e in doc.modelspace().query("INSERT")], ["teil"], out)

    def test_a_file_inserted_again_uses_its_block_or_with_a_name_redefines_it(self):
        os.makedirs(self.drive("proj"), exist_ok=True)
        self.run_script(["_line", "0,0", "10,0", "", "_saveas", "C:\\proj\\teil.dwg"], name="part.scr")
        insert = lambda how, at: ["_-insert", how, at, "1", "1", "0"]
        out, doc = self.run_script(insert("C:\\proj\\teil.dwg", "0,0") + insert("C:\\proj\\teil.dwg", "0,20") +
                                   ["_saveas", "C:\\host.dwg"])
        self.assertNotIn("Unable to insert", out)
        self.assertEqual([e.dxf.insert[1] for e in doc.modelspace().query("INSERT")], [0, 20], out)
        # The part changes; the drawing that holds it, opened again, keeps its
        # block for the file, and takes the new one when the name is given.
        self.run_script(["_circle", "5,5", "2", "_qsave"], ["--open", self.drive("proj", "teil.dwg")],
                        name="change.scr")
        cases = [("C:\\proj\\teil.dwg", ["LINE"]), ("teil=C:\\proj\\teil.dwg", ["CIRCLE", "LINE"])]
        for how, contents in cases:
            with self.subTest(how):
                out, doc = self.run_script(insert(how, "0,40") + ["_line", "0,0", "5,5", ""],
                                           ["--open", self.drive("host.dwg")], name="again.scr")
                self.assertNotIn("Unable to insert", out)
                self.assertNotIn("Unknown command", out)
                self.assertEqual(block_contents(doc, "teil"), contents, out)
                self.assertEqual(len(doc.modelspace().query("INSERT")), 3, out)
                self.assertEqual(len(doc.modelspace().query("LINE")), 1, out)


if __name__ == "__main__":
    harness.main()
