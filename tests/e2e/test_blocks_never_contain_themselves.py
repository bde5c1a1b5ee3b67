"""A block never comes to contain itself, with the modules of the build's
corvane-modules.txt loaded: inserting a drawing file that holds a block of
the block's own name (directly, in a block of its own, or through a block of
the working drawing) as that block, redefining it from such a file, or
attaching it as a reference, is refused ("Block teil references itself.")
and the drawing stays as it was, also once saved and opened again."""

import os

import harness
from harness import suite_modules

REFUSED = "Block teil references itself."


def block_entities(doc, name):
    """What the block holds: its lines by their ends, its references by their
    blocks (None when there is no such block)."""
    if name not in doc.blocks:
        return None
    return sorted(("INSERT", e.dxf.name) if e.dxftype() == "INSERT" else
                  (e.dxftype(), str([round(c, 6) for c in e.dxf.start]), str([round(c, 6) for c in e.dxf.end]))
                  for e in doc.blocks.get(name))


class BlocksNeverContainThemselves(harness.E2ETest):
    prefix = "cv-e2e-self-block-"
    modules = suite_modules()

    def file(self, name, lines):
        """Saves a drawing made by the lines as C:\\proj\\NAME.dwg; its host path."""
        dwg = self.drive("proj", name + ".dwg")
        os.makedirs(os.path.dirname(dwg), exist_ok=True)
        self.session(name, lines, save=dwg)
        return "C:\\proj\\" + name + ".dwg"

    def test_a_drawing_that_would_make_a_block_contain_itself_is_refused(self):
        # teil.dwg: its model space holds a reference of its own block teil;
        # nested.dwg: a reference of a block a that holds teil; outer.dwg: a
        # reference of a block x (of its own: a circle).
        teil = self.file("teil", ["_line", "0,0", "10,0", "", "_-block", "teil", "0,0", "5,0", "",
                                  "_-insert", "teil", "0,0", "1", "1", "0"])
        nested = self.file("nested", ["_line", "0,0", "10,0", "", "_-block", "teil", "0,0", "5,0", "",
                                      "_-insert", "teil", "0,0", "1", "1", "0",
                                      "_-block", "a", "0,0", "5,0", "", "_-insert", "a", "0,0", "1", "1", "0"])
        outer = self.file("outer", ["_circle", "0,0", "5", "_-block", "x", "0,0", "5,0", "",
                                    "_-insert", "x", "0,0", "1", "1", "0"])
        # The working drawing: a block teil of two lines, a block x holding
        # a reference of teil, and one reference of each.
        drawing = ["_line", "0,0", "20,20", "", "_line", "0,20", "20,0", "",
                   "_-block", "teil", "0,0", "C", "-1,-1", "21,21", "", "_-insert", "teil", "0,0", "1", "1", "0",
                   "_-insert", "teil", "50,0", "1", "1", "0", "_-block", "x", "0,0", "55,5", "",
                   "_-insert", "x", "0,50", "1", "1", "0"]
        cases = [
            ("redefined from a file holding it", drawing, ["_-insert", "teil=" + teil]),
            ("redefined from a file holding it in a block", drawing,
             ["_-insert", "teil=" + nested]),
            ("redefined through a block of the drawing", drawing,
             ["_-insert", "teil=" + outer]),
            ("inserted first", [], ["_-insert", teil]),
            ("attached as a reference", [], ["_-xref", "_a", teil]),
        ]
        for name, before, step in cases:
            with self.subTest(name):
                tag = name.replace(" ", "-")
                dwg, made = self.path(tag + ".dwg"), self.path(tag + "-made.dxf")
                r = self.session_process(tag, before + ["_dxfout", made] + step, save=dwg)
                out = r.stdout + r.stderr
                self.assertTrue(REFUSED in out and "Block teil redefined" not in out and "Fatal" not in out, out[-1500:])
                made, doc = harness.read_dxf(made), harness.read_dxf(self.path(tag + ".dxf"))
                self.assertEqual(block_entities(doc, "teil"), block_entities(made, "teil"))
                self.assertEqual(sorted(e.dxftype() for e in doc.modelspace()),
                                 sorted(e.dxftype() for e in made.modelspace()))
                self.assertAuditClean(doc)
                # The drawing saved then opens in a new process as it was,
                # and its references still explode into their pieces.
                _, opened = self.session(tag + "-opened", ["_explode", "ALL", ""], open_dwg=dwg)
                self.assertAuditClean(opened)
                self.assertEqual(block_entities(opened, "teil"), block_entities(made, "teil"))

if __name__ == "__main__":
    harness.main()
