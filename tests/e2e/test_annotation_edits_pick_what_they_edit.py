"""The host's annotation edits take, of what lies at the pick, what they can
edit: DDEDIT a text whose insertion point a line (a joint's, or one drawn
after it) runs through, DDATTE a block reference with attributes that a line
crosses at its insertion point, HATCHEDIT a hatch picked on its edge, where
its boundary runs; the suite's text edit does the same. The drawing is made
and saved in one process and edited in a second."""

import harness
from harness import suite_modules

# A text at 25,290 with a screw joint whose lines run through its insertion
# point (as a drafter's session left it), and a text at 100,200 with a line
# drawn after it through its insertion point.
TEXTS = ["cv 1000 50 x", "25,290", "Welle", "", "^C",
         "(C:fKelmonda)", "select libralist 1", "select screwlist 1", "select sizelist 2", "press butt5", "ok",
         "35,285", "35,285,20",
         "_text", "100,200", "2.5", "0", "Achse",
         "_line", "90,200", "110,200", "",
         # An associative hatch in the rectangle 200,0 240,20.
         "_line", "200,0", "240,0", "240,20", "200,20", "_c", "-hatch", "220,10", ""]
# A block B of one attribute NAME (and a circle; made first, of all there
# is), inserted at 50,50 as Anna, a line drawn after it across its
# insertion point.
BLOCK = ["-attdef", "", "NAME", "Name?", "X", "0,0", "2.5", "0",
         "_circle", "5,0", "3",
         "-block", "B", "0,0", "_all", "",
         "-insert", "B", "50,50", "1", "1", "0", "Anna",
         "_line", "40,50", "60,50", ""]

# (case, the edit's lines, the texts, the attribute values and whether the
# hatch is associative, as it leaves them).
CASES = [
    ("DDEDIT at a joint's line", ["_ddedit", "25,290", "Lager", ""], {"Lager", "Achse"}, ["Anna"], 1),
    ("DDEDIT at a line drawn after", ["_ddedit", "100,200", "Lager", ""], {"Welle", "Lager"}, ["Anna"], 1),
    ("DDATTE at a line drawn after", ["_ddatte", "50,50", "Berta"], {"Welle", "Achse"}, ["Berta"], 1),
    ("HATCHEDIT on the hatch's edge", ["-hatchedit", "240,10", "_di"], {"Welle", "Achse"}, ["Anna"], 0),
    ("suite text edit at a joint's line", ["cv 1000 71 x", "25,290", "Lager", "^C"], {"Lager", "Achse"},
     ["Anna"], 1),
]


class AnnotationEditsPickWhatTheyEdit(harness.E2ETest):
    prefix = "cv-e2e-annot-pick-"

    @property
    def modules(self):
        return suite_modules()

    def test_each_edit_takes_what_it_edits_where_a_line_shares_the_pick(self):
        dwg = self.path("made.dwg")
        self.session("made", BLOCK + TEXTS, save=dwg)
        for case, lines, texts, values, associative in CASES:
            with self.subTest(case):
                out, doc = self.session(case, lines, open_dwg=dwg)
                msp = doc.modelspace()
                self.assertNotIn("Object is not a text.", out)
                self.assertNotIn("Block has no attributes.", out)
                self.assertNotIn("select a hatch", out)
                self.assertEqual({t.dxf.text for t in msp.query("TEXT")}, texts, out)
                inserts = [i for i in msp.query("INSERT") if i.dxf.name == "B"]
                self.assertEqual([a.dxf.text for i in inserts for a in i.attribs], values, out)
                self.assertEqual([h.dxf.associative for h in msp.query("HATCH")], [associative], out)


if __name__ == "__main__":
    harness.main()
