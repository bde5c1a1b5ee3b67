"""Standard parts made the suite's groups, with every module of the suite
loaded: a copied part edited leaves the original's attribute block in
place, a dimension on a part or a joint follows it through an edit and a
move, a copy of the work list ends the session cleanly, and the shipped
list configuration lists parts as groups and in blocks, one row per size
with its quantity."""

import os

import openpyxl

import harness
from test_palette_steps_and_dimensions import on_screw


def suite():
    """The module arguments of every plug-in scripts/run loads."""
    with open(os.path.join(harness.BIN, "..", "corvane-modules.txt"), encoding="utf-8") as f:
        names = [n.strip() for n in f if n.strip()]
    return [a for n in names for a in ("--load", n)]


def part(value, length, at):
    """A hexagon head screw from the shipped menu: size `value` of the list,
    `length` long, placed at `at` unturned."""
    return ["(C:fKelmonda)", "select libralist 0", "select varialist 0", f"select valuelist {value}", "ok",
            f"set edb1 {length}", "ok", at, "0"]


PART = part(1, 40, "100,50")
# A bolted joint M10 through plates from x 0 to 40.
JOINT = ["(C:fKelmonda)", "select libralist 1", "select sizelist 1", "ok", "0,0", "10,0", "40,0"]


def part_rows(workbook):
    """The part list's rows below its headings that hold anything."""
    rows = openpyxl.load_workbook(workbook)["St\u00fcckliste"].iter_rows(min_row=2, max_col=4)
    return [values for values in ([c.value for c in row] for row in rows) if any(values)]


class KelmondaGroupsSuite(harness.E2ETest):
    prefix = "cv-e2e-kmdgroups-"
    modules = suite()

    def test_a_copy_of_the_work_list_ends_the_session_cleanly(self):
        r = self.cvhost(self.modules + ["--script", self.script("s.scr", PART + [
            "cv 1000 6 x", "80,30", "160,70", "^C",
            "cv 1004 1 x", "0,0", "200,0", "@10,0", "^C",
        ])])
        self.assertRan(r)
        self.assertNotIn("Fatal error", r.stdout + r.stderr)
        self.assertIn("Customization Group to unload: KELMONDA", r.stdout)

    def test_an_edited_copy_leaves_the_original_its_attribute_block(self):
        dwg = self.path("c.dwg")
        dxf = self.path("c.dxf")
        r = self.cvhost(self.modules + ["--script", self.script("s.scr", PART + [
            "cv 1006 39 1",
            "_copy", "ALL", "", "0,0", "@0,100", "",
            "cv 1000 101 x", "142,150", "ok", "set edb1 40", "ok", "^C",
        ]), "--save", dwg, "--dxf", dxf])
        self.assertRan(r)
        doc = harness.read_dxf(dxf)
        markers = [i for i in doc.modelspace().query("INSERT")]
        self.assertEqual(len(markers), 2, r.stdout)
        for marker in markers:
            self.assertTrue(marker.dxf.name.startswith("CV_GRPATTBLK"), marker.dxf.name)
            self.assertIn(marker.dxf.name, doc.blocks)
            tags = {a.dxf.tag: a.dxf.text for a in marker.attribs}
            self.assertEqual(tags.get("GRÖßE"), "M8x40", r.stdout)
        # The saved drawing opens with its groups sound.
        r = self.cvhost(self.modules + ["--open", dwg, "--script", self.script("q.scr", ["_quit"])])
        self.assertRan(r)
        self.assertIn("Keine Fehler in den Gruppen gefunden.", r.stdout)

    def test_a_dimension_on_a_part_follows_it_through_an_edit_and_a_move(self):
        # The shank of the part placed at 100,50 runs from 100,46 to 140,46.
        dwg = self.path("d.dwg")
        r = self.cvhost(self.modules + ["--script", self.script("s.scr", PART + [
            "cv 1000 24 x", "100,46", "140,46", "120,20", "^C",
            "cv 1000 101 x", "120,46", "ok", "set edb1 40", "ok", "^C",
        ]), "--save", dwg, "--dxf", self.path("d.dxf")])
        self.assertRan(r)

        def measured(doc):
            dim = doc.modelspace().query("DIMENSION")[0]
            return [(round(p.x, 6), round(p.y, 6)) for p in (dim.dxf.defpoint2, dim.dxf.defpoint3)]

        def shank_ends(doc):
            return [((round(l.dxf.start.x, 6), round(l.dxf.start.y, 6)), (round(l.dxf.end.x, 6), round(l.dxf.end.y, 6)))
                    for l in doc.modelspace().query("LINE")]

        # After the edit the dimension measures the shank of the part as it now lies.
        doc = harness.read_dxf(self.path("d.dxf"))
        first, second = measured(doc)
        self.assertIn((first, second), shank_ends(doc), r.stdout)
        # A move of the part (picked on its end face, in a second session) takes the dimension along.
        r = self.cvhost(self.modules + ["--open", dwg, "--script", self.script("m.scr", [
            "cv 1004 0 x", f"{second[0]},{second[1] + 4}", "0,0", "0,100", "@10,0", "^C",
        ]), "--dxf", self.path("m.dxf")])
        self.assertRan(r)
        self.assertEqual(measured(harness.read_dxf(self.path("m.dxf"))),
                         [(first[0], first[1] + 100), (second[0], second[1] + 100)], r.stdout)

    def test_a_dimension_on_a_joint_follows_it_through_an_edit_and_a_move(self):
        # (name, the measured points, an edit before the save): the screw's
        # axis runs from -10.4,0 to 52.4,0 on the joint's level above the
        # plane; its shank's upper edge from -2,5 to 50.4,5, where the pick
        # takes the washer's and the nut's face lines through those corners.
        edit = ["cv 1000 101 x", "20,5", "ok", "^C"]
        cases = [
            ("the screw's axis", ("-10.4,0", "52.4,0"), []),
            ("the shank's corners, edited", ("-2,5", "50.4,5"), edit),
        ]
        for name, (first, second), before_save in cases:
            with self.subTest(name):
                dwg = self.path("j.dwg")
                r = self.cvhost(self.modules + ["--script", self.script("s.scr", JOINT + [
                    "cv 1006 39 1",
                    "cv 1000 24 x", first, second, "20,30", "^C",
                ] + before_save), "--save", dwg])
                self.assertRan(r)
                # The move in a second session takes the dimension along.
                dxf = self.path("j.dxf")
                r = self.cvhost(self.modules + ["--open", dwg, "--script", self.script("m.scr", [
                    "cv 1004 0 x", "20,-5", "0,0", "0,100", "@10,0", "^C",
                ]), "--dxf", dxf])
                self.assertRan(r)
                dim = harness.read_dxf(dxf).modelspace().query("DIMENSION")[0]
                expected = [tuple(float(c) + d for c, d in zip(p.split(","), (0, 100))) for p in (first, second)]
                self.assertEqual([(round(p.x, 6), round(p.y, 6)) for p in (dim.dxf.defpoint2, dim.dxf.defpoint3)],
                                 expected, r.stdout)

    def test_the_shipped_part_list_counts_parts_in_every_form(self):
        # (the drawing, the part list's (quantity, size, designation) rows)
        cases = [
            ("grouped parts", [*part(0, 35, "0,0"), *part(0, 35, "0,100"), *part(1, 40, "0,200")],
             [(1, "M8x40", "Sechskantschraube"), (2, "M6x35", "Sechskantschraube")]),
            ("a joint made a block", [*JOINT, "cv 1000 6 x", "-300,-300", "300,300", "^C", "cv 1002 18 x", "Ja", "^C"],
             [(1, "M10", "Sechskantmutter"), (1, "M10x52.4", "Sechskantschraube"), (2, "M10", "Scheibe")]),
        ]
        proj = os.path.join(self.root, "drives", "c", "proj")
        os.makedirs(proj)
        for n, (name, drawing, expected) in enumerate(cases):
            with self.subTest(drawing=name):
                r = self.cvhost(self.modules + ["--spreadsheet", "installed", "--script", self.script("s.scr", [
                    *drawing, "SAVEAS", f"C:\\proj\\Teile{n}.dwg", "CRVNPARTLIST", "XLSAVE",
                ])])
                self.assertRan(r)
                self.assertNotIn("nichts exportiert", r.stdout)
                with open(os.path.join(proj, f"Teile{n}.xls"), "rb") as f:
                    book = openpyxl.load_workbook(f)
                rows = [[c.value for c in row] for row in book["St\u00fcckliste"].iter_rows(min_row=2, max_col=4)]
                self.assertEqual(sorted((row[2], row[3], row[0]) for row in rows if any(row)), expected, r.stdout)

    def test_a_part_list_exported_again_after_the_last_part_went_is_emptied(self):
        # One screw listed; in a second process its group dissolved in the
        # palette (no part is left) or the screw erased, and the list
        # exported again: the workbook keeps its headings and no row.
        proj = os.path.join(self.root, "drives", "c", "proj")
        os.makedirs(proj)
        cases = [("dissolved in the palette", on_screw("32780")),
                 ("erased", ["_erase", "_w", "0,-50", "300,150", ""])]
        for n, (name, gone) in enumerate(cases):
            with self.subTest(name):
                dwg = f"C:\\proj\\Teile{n}.dwg"
                xls = os.path.join(proj, f"Teile{n}.xls")
                r = self.cvhost(self.modules + ["--spreadsheet", "installed", "--script", self.script("s.scr", [
                    *PART, "SAVEAS", dwg, "CRVNPARTLIST", "XLSAVE"])])
                self.assertRan(r)
                with open(xls, "rb") as f:
                    self.assertEqual(len(part_rows(f)), 1, r.stdout[-3000:])
                r = self.cvhost(self.modules + ["--spreadsheet", "installed", "--open", dwg, "--script",
                                                self.script("again.scr", [*gone, "_qsave", "CRVNPARTLIST", "XLSAVE"])])
                self.assertRan(r)
                self.assertIn("nichts exportiert", r.stdout)
                with open(xls, "rb") as f:
                    headings = [c.value for c in openpyxl.load_workbook(f)["St\u00fcckliste"][1]]
                self.assertTrue(any(headings))
                with open(xls, "rb") as f:
                    self.assertEqual(part_rows(f), [], r.stdout[-3000:])

    def test_a_part_in_a_group_of_the_users_is_listed_once_and_stays_editable(self):
        # A screw and a line made one group by a window, with the setting that
        # selections take whole groups off (as a drawing starts) and on; the
        # list and the edits in a second process.
        proj = os.path.join(self.root, "drives", "c", "proj")
        os.makedirs(proj)
        for n, mode in enumerate(["0", "1"]):
            with self.subTest(group_mode=mode):
                dwg = f"C:\\proj\\Gruppe{n}.dwg"
                r = self.cvhost(self.modules + ["--script", self.script("s.scr", [
                    "cv 1006 39 " + mode, *PART, "_line 0,0 200,0 ",
                    "cv 1006 39 " + mode, "cv 1000 6 x", "-10,-10", "210,70", "^C",
                    "cv 1002 2 arg", "Baugruppe", "^C", "SAVEAS", dwg,
                ])])
                self.assertRan(r)
                dxf = self.path(f"g{n}.dxf")
                r = self.cvhost(self.modules + ["--spreadsheet", "installed", "--open", dwg, "--script",
                                                self.script("e.scr", [
                    "CRVNPARTLIST", "XLSAVE",
                    "cv 1000 101 x", "120,46", "ok", "set edb1 60", "ok", "^C",
                    "(C:fKelmondaProp)", "150,46", "set regionedb 10", "ok",
                ]), "--dxf", dxf])
                self.assertRan(r)
                with open(os.path.join(proj, f"Gruppe{n}.xls"), "rb") as f:
                    rows = [[c.value for c in row]
                            for row in openpyxl.load_workbook(f)["St\u00fcckliste"].iter_rows(min_row=2, max_col=4)]
                self.assertEqual([(row[2], row[3]) for row in rows if any(row)], [(1, "M8x40")], r.stdout[-3000:])
                # The edit made the screw 60 long and the properties lifted
                # it; the user's line stays; the screw is still in the group.
                doc = harness.read_dxf(dxf)
                self.assertNotIn("unzulässiges Element!", r.stdout)
                sizes = [{a.dxf.tag: a.dxf.text for a in m.attribs}.get("GRÖßE")
                         for m in doc.modelspace().query("INSERT")]
                self.assertEqual([s for s in sizes if s], ["M8x60"], r.stdout[-3000:])
                lines = doc.modelspace().query("LINE")
                self.assertGreater(max(max(l.dxf.start.x, l.dxf.end.x) for l in lines if l.dxf.end.x != 200), 160.0)
                self.assertEqual({round(l.dxf.start.z, 6) for l in lines if l.dxf.end.x == 200}, {0.0})
                self.assertNotIn(0.0, {round(l.dxf.start.z, 6) for l in lines if l.dxf.end.x != 200})
                users = [k for k in doc.rootdict["CV_ROOTGROUP_DICT"].keys() if k.endswith("Baugruppe")]
                self.assertEqual(len(users), 1)
                inside = doc.rootdict["CV_ROOTGROUP_DICT"][users[0]].keys()
                self.assertTrue(any("Sechskantschraube" in k for k in inside), list(inside))


if __name__ == "__main__":
    harness.main()
