"""Pieces stay where their entity was, with every module of the suite loaded:
a line of a user's group or of a standard part that is divided, broken or
partly erased, or a dimension of a user's group that is exploded, leaves its
pieces in that group, and the group with its name is still there when the
drawing is saved and opened in a second process. A line of no group divided
still gives its parts a group "CV_TEILE" of their own."""

import re

import harness
from harness import group_members, suite_modules

# A line from (350,100) to (295,215), moved there, made the group "Teil1"
# through the work list.
GROUPED = [
    "cv 1000 1 x", "260,55", "205,170", "^C",
    "_move", "241.666667,93.333333", "", "0,0", "90,45",
    "cv 1000 5 x", "331.666667,138.333333", "^C",
    "cv 1002 2 arg", "Teil1", "^C",
]
# A line of no group across it, at y 157.5 (the grouped line's middle).
ACROSS = ["cv 1000 1 x", "280,157.5", "370,157.5", "^C"]
ON_LINE = "331.666667,138.333333"
# A dimension made the group "Teil1".
DIMENSION = [
    "cv 1000 1 x", "0,0", "100,0", "^C",
    "cv 1000 24 x", "0,0", "100,0", "50,-30", "^C",
    "cv 1000 5 x", "50,-30", "^C",
    "cv 1002 2 arg", "Teil1", "^C",
]
# A screw M6x40 at 100,100: its shank's lower edge runs from 100,97 to
# 140,97; a line of no group crosses it at x 120.
SCREW = ["(C:fKelmonda)", "select libralist 0", "select varialist 0", "select valuelist 0", "ok",
         "set edb1 40", "ok", "100,100", "0"]
SCREW_NAME = "Sechskantschraube_ISO_4017_M6x40"
SCREW_KINDS = ["ATTDEF"] * 3 + ["INSERT"] + ["LINE"] * 9 + ["POLYLINE"]
DOWN_AT_120 = ["cv 1000 1 x", "120,90", "120,110", "^C"]


class PiecesKeepGroups(harness.E2ETest):
    prefix = "cv-e2e-pieces-groups-"

    def reopened(self, lines):
        """Runs the lines on a fresh root, saves, and opens the drawing in a
        second process: its output and the drawing as it reads then."""
        dwg, dxf = self.path("g.dwg"), self.path("g.dxf")
        r = self.cvhost(suite_modules() + ["--script", self.script("s.scr", lines), "--save", dwg])
        self.assertRan(r)
        again = self.cvhost(suite_modules() + ["--open", dwg, "--dxf", dxf, "--script", self.script("q.scr", [])])
        self.assertRan(again)
        return r.stdout + again.stdout, harness.read_dxf(dxf)

    def test_pieces_of_a_grouped_line_stay_in_its_group_across_a_save(self):
        # (name, what is drawn, the command on the grouped entity, the groups
        # after it: a group's origin marker is one of its members)
        teil1 = lambda lines: {"Teil1": ["INSERT"] + ["LINE"] * lines}
        cases = [
            ("divide", GROUPED, ["cv 1000 69 x", ON_LINE, "2", "^C"], teil1(2)),
            ("divide in 3", GROUPED, ["cv 1000 69 x", ON_LINE, "3", "^C"], teil1(3)),
            ("break", GROUPED + ACROSS, ["cv 1000 86 x", "360,157.5", ON_LINE, "^C"], teil1(2)),
            ("erase part", GROUPED + ACROSS, ["cv 1000 13 x", ON_LINE, "^C"], teil1(1)),
            ("explode a dimension", DIMENSION, ["_explode", "50,-30", "", ""],
             {"Teil1": ["LINE"] * 3 + ["SOLID", "SOLID", "TEXT"]}),
            ("divide a screw's line", SCREW, ["cv 1000 69 x", "130,97", "2", "^C"], {SCREW_NAME: SCREW_KINDS}),
            ("break a screw's line", SCREW + DOWN_AT_120, ["cv 1000 86 x", "120,108", "130,97", "^C"],
             {SCREW_NAME: SCREW_KINDS}),
        ]
        for name, drawn, command, expected in cases:
            with self.subTest(name):
                out, doc = self.reopened(drawn + command)
                self.assertIsNone(re.search(r"\d+ leere Gruppen entfernt", out), out[-3000:])
                self.assertEqual(group_members(doc), expected, out[-3000:])

    def test_parts_of_a_line_of_no_group_form_their_own_group(self):
        out, doc = self.reopened(["cv 1000 1 x", "0,0", "100,0", "^C", "cv 1000 69 x", "30,0", "2", "^C"])
        self.assertEqual(group_members(doc), {"CV_TEILE": ["INSERT", "LINE", "LINE"]}, out[-3000:])

    def test_a_divide_done_again_after_u_gives_its_new_group_a_marker_with_a_block(self):
        # U takes back the first divide with the marker's block it made; the
        # second divide's group gets a marker whose block is there, in the
        # session and in the drawing saved and opened again (with nothing
        # for the opening's group check to repair).
        line, divide = ["cv 1000 1 x", "0,0", "90,0", "^C"], ["cv 1000 69 x", "30,0", "2", "^C"]
        dwg, before, after = self.path("g.dwg"), self.path("a.dxf"), self.path("b.dxf")
        r = self.cvhost(suite_modules() + ["--script", self.script("s.scr", line + divide + ["_u"] + divide),
                                           "--dxf", before, "--save", dwg])
        self.assertRan(r)
        again = self.cvhost(suite_modules() + ["--open", dwg, "--dxf", after, "--script", self.script("q.scr", [])])
        self.assertRan(again)
        self.assertIn("Keine Fehler in den Gruppen gefunden", again.stdout)
        markers = []
        for path in (before, after):
            doc = harness.read_dxf(path)
            self.assertEqual(group_members(doc), {"CV_TEILE": ["INSERT", "LINE", "LINE"]})
            inserts = list(doc.modelspace().query("INSERT"))
            self.assertEqual(len(inserts), 1)
            name = inserts[0].dxf.name
            self.assertIn(name, doc.blocks, f"the marker names no block: {name!r}")
            self.assertEqual([e.dxftype() for e in doc.blocks[name]], ["POINT"])
            markers.append(name)
        self.assertEqual(markers[0], markers[1])

if __name__ == "__main__":
    harness.main()
