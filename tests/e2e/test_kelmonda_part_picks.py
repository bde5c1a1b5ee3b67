"""Which part an edit takes, with every module of the suite loaded: the
plug-in's edit and properties given an entity name take that entity's part,
whatever else lies at its point; what was a part until its group was
dissolved is no part to edit, and the edit says so and adds nothing; a part
whose marker EXPLODE was asked to take apart is still the part (the marker
cannot be exploded), and the edit edits it."""

import harness
from test_kelmonda_groups import ELEM, GroupsTest, markers


def screw(length, at="100,50"):
    return ["(C:fKelmonda)", "select libralist 0", "select varialist 0", "select valuelist 1", "ok",
            f"set edb1 {length}", "ok", at, "0"]


NUT = ["(C:fKelmonda)", "select libralist 0", "select varialist 1", "select valuelist 1", "ok", "100,50", "0"]


def sizes(doc):
    return sorted({a.dxf.tag: a.dxf.text for a in m.attribs}["GRÖßE"] for m in markers(doc, ELEM))


class KelmondaPartPicks(GroupsTest):
    prefix = "cv-e2e-kelmonda-part-picks-"

    def test_an_entity_name_takes_that_entitys_part(self):
        # (name, what is placed, the command on (entlast), what it leaves:
        # the screws' sizes, the levels of the lines: the line's 0, the
        # parts' regions 0 and 10 and what they were lifted by)
        line = ["_line 80,50 160,50 "]
        cases = [
            ("edit beside a line through the point", line + screw(40),
             ["(C:fKelmondaEdit (entlast))", "ok", "set edb1 60", "ok"], ["M8x60"], {0.0, 10.0}),
            ("edit of the last of two at one point", screw(40) + screw(50),
             ["(C:fKelmondaEdit (entlast))", "ok", "set edb1 60", "ok"], ["M8x40", "M8x60"], {0.0, 10.0}),
            ("properties beside a line through the point", line + screw(40),
             ["(C:fKelmondaProp (entlast))", "set regionedb 25", "ok"], ["M8x40"], {0.0, 0.25, 10.25}),
        ]
        for name, placed, command, expected, lifts in cases:
            with self.subTest(name):
                out, after = self.drawing(placed + command, "after")
                self.assertNotIn("unzulässiges Element!", out)
                self.assertEqual(sizes(after), expected, out[-3000:])
                self.assertEqual({round(l.dxf.start.z, 6) for l in after.modelspace().query("LINE")}, lifts)

    def test_a_dissolved_part_is_no_part_to_edit_an_exploded_one_is(self):
        # (name, what is done to the placed nut, whether it is a part after)
        palette = ["UIACTION", "Corvane 2024  Gruppeneditor", "expand 200 0", "UIACTION",
                   "Corvane 2024  Gruppeneditor", "rclick 200 0/Sechskantmutter_ISO_4032_M8", "choose 32780"]
        cases = [("dissolved through the palette", palette, False),
                 ("exploded", ["_explode", "_w", "80,30", "120,70", "", ""], True)]

        def kinds(doc):
            return sorted((e.dxftype(), e.dxf.name if e.dxftype() == "INSERT" else "") for e in doc.modelspace())

        for name, step, part in cases:
            with self.subTest(name):
                saved = self.path("nut.dwg")
                _, before = self.drawing(NUT + step, "before", save=saved)
                self.assertEqual(len(markers(before, ELEM)), 1 if part else 0)
                out, after = self.drawing(["cv 1000 101 x", "100,54", "^C"], "edited", open_file=saved)
                if part:
                    self.assertNotIn("unzulässiges Element!", out)
                    self.assertIn("Kelmonda - Editor", out, out[-3000:])
                else:
                    self.assertIn("unzulässiges Element!", out, out[-3000:])
                self.assertEqual(kinds(after), kinds(before), out[-3000:])

    def test_a_pick_in_a_turned_ucs_takes_what_lies_at_the_point(self):
        # An M12x30 at 370,95: its head's right face runs from 370,104 to
        # 370,86. A long line from 210,45 to 395,225 passes far from 370,98,
        # but its extents hold the point. Under a UCS moved to 65,50 and
        # turned by 45 degrees, 370,98 is typed as 249.608694,-181.726443:
        # the pick takes the face, not the line.
        placed = screw(30, "370,95")
        placed[3] = "select valuelist 3"
        turned = ["_line", "210,45", "395,225", "", "_ucs", "_o", "65,50", "_ucs", "_z", "45"]
        at = "249.608694,-181.726443"
        cases = [
            ("the part edit", ["cv 1000 101 x", at, "select valuelist 2", "ok", "set edb1 40", "ok", "^C"],
             ["M10x40"], 1),
            ("the erase of the whole part", ["cv 1006 39 1", "cv 1000 12 x", at, "^C"], [], 1),
        ]
        for name, command, expected, lines in cases:
            with self.subTest(name):
                out, after = self.drawing(placed + turned + command, "after")
                self.assertNotIn("unzulässiges Element!", out)
                self.assertEqual(sizes(after), expected, out[-3000:])
                kept = [l for l in after.modelspace().query("LINE") if l.dxf.start.isclose((210, 45, 0))]
                self.assertEqual(len(kept), lines, out[-3000:])



if __name__ == "__main__":
    harness.main()
