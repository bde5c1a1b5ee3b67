"""The lists of parts that lie in blocks inside blocks, or whose group was
left with nothing but its marker, with every module of the suite and the
shipped list configuration: a bolted joint made a group block by the group
editor's palette, then the whole drawing WBLOCKed and brought back with
-INSERT; a screw's marker moved off it and copied alone, or its lines
erased. The part list, the position list and stuli.txt are read back, and
again after the saved drawing is reopened in a second process and exported
anew: the two agree."""

import os

import openpyxl

import harness
from harness import suite_modules

PALETTE = "Corvane 2024  Gruppeneditor"
# A bolted joint M8: screw, two washers and a nut.
JOINT = ["(C:fKelmonda)", "select libralist 1", "select screwlist 0", "select sizelist 0", "press butt1", "ok",
         "245,215", "245,120.5", "350,80"]
# A balloon on the joint's screw: number 1, article the joint's group name.
BALLOON = ["cv 1000 75 x", "245,170", "200,250", "", "", "", "", "", "", "^C"]
TO_BLOCK = ["UIACTION", PALETTE, "expand 200 0", "UIACTION", PALETTE, "rclick 200 0/Schraubverbindung",
            "choose 32783"]
WHOLE_INSERTED = ["_wblock", "C:\\b.dwg", "*", "_-insert", "C:\\b.dwg", "290,125", "1", "1", "0"]
EXPORT = ["CRVNPOSLIST", "CRVNPARTLIST", "cv 1003 15 x", "^C", "XLSAVE"]

NUT = ("Sechskantmutter", "ISO 4032")
WASHER = ("Scheibe", "ISO 7089")
SCREW = ("Sechskantschraube", "ISO 4017")
# A screw M8x30 at 100,100, its origin marker moved to 150,150.
SCREW_MOVED_MARKER = ["(C:fKelmonda)", "select libralist 0", "select varialist 0", "select valuelist 1", "ok",
                      "set edb1 30", "ok", "100,100", "0", "cv 1000 92 x", "100,100", "150,150", "^C"]


def joint_rows(copies):
    """The part list's rows of `copies` joints, and the position list's."""
    parts = [(*WASHER, 2 * copies, "M8", None), (*NUT, copies, "M8", None), (*SCREW, copies, "M8x145", None)]
    one = [(None, *WASHER, None, "M8", None), (None, *NUT, None, "M8", None), (None, *WASHER, None, "M8", None),
           (None, *SCREW, None, "M8x145", None)]
    return parts, one * copies


class NestedSheetLists(harness.E2ETest):
    prefix = "cv-e2e-sheet-lists-nested-"

    def run_suite(self, lines, opened=None):
        args = suite_modules() + ["--spreadsheet", "installed", "--script", self.script("s.scr", lines)]
        r = self.cvhost(args + (["--open", opened] if opened else []))
        self.assertEqual(r.returncode, 0, r.stdout[-3000:] + r.stderr[-3000:])
        self.assertNotIn("input error", r.stderr, r.stderr[-3000:])
        return r.stdout

    def lists(self, stuli=True):
        with open(self.drive("proj", "Getriebe.xls"), "rb") as f:
            book = openpyxl.load_workbook(f)
        rows = lambda sheet, n: [tuple(c.value for c in row) for row in book[sheet].iter_rows(min_row=2, max_col=n)
                                 if any(c.value is not None for c in row)]
        if not stuli:
            return rows("Positionsliste", 6), rows("St\u00fcckliste", 5), None
        with open(self.drive("Users", "corvane", "Documents", "stuli.txt"), encoding="cp1252") as f:
            stuli = f.read().split()
        return rows("Positionsliste", 6), rows("St\u00fcckliste", 5), stuli

    def exported_twice(self, lines):
        """The lists of the drawing `lines` make, as exported at once and
        after a reopening in a second process."""
        os.makedirs(self.drive("proj"), exist_ok=True)
        for made in (("proj", "Getriebe.dwg"), ("proj", "Getriebe.xls"), ("b.dwg",)):
            if os.path.exists(self.drive(*made)):
                os.remove(self.drive(*made))
        self.run_suite(lines + ["_saveas", "C:\\proj\\Getriebe.dwg", *EXPORT])
        yield "exported", self.lists()
        os.remove(self.drive("proj", "Getriebe.xls"))
        os.remove(self.drive("Users", "corvane", "Documents", "stuli.txt"))
        self.run_suite(EXPORT, self.drive("proj", "Getriebe.dwg"))
        yield "reopened and exported again", self.lists()

    def test_a_joint_block_inside_an_inserted_drawing_lists_its_parts(self):
        # The joint block in model space and its copy inside the inserted
        # drawing's block each list the joint's four parts; U takes the
        # insertion back, REDO brings it again, EXPLODE of the inserted
        # drawing leaves the joint block in model space beside the first.
        cases = {
            "inserted": ([], 2),
            "insertion undone": (["_u"], 1),
            "insertion undone and redone": (["_u", "_redo"], 2),
            "inserted drawing exploded": (["_explode", "_last", ""], 2),
        }
        for name, (after, copies) in cases.items():
            parts, positions = joint_rows(copies)
            for kind, (got_positions, got_parts, stuli) in self.exported_twice(JOINT + TO_BLOCK + WHOLE_INSERTED
                                                                               + after):
                with self.subTest(name, kind=kind):
                    self.assertEqual(got_parts, parts)
                    self.assertEqual(got_positions, positions)
                    self.assertEqual(stuli, [])

    def test_a_ballooned_joint_block_inside_an_inserted_drawing_keeps_its_balloon(self):
        # The balloon on the joint names the joint, no part: it has a row of
        # its own in the position list, one in each copy of the drawing, and
        # a record in stuli.txt for each.
        balloon_row = (1, None, None, None, None, "Schraubverbindung")
        parts, positions = joint_rows(2)
        for kind, (got_positions, got_parts, stuli) in self.exported_twice(JOINT + BALLOON + TO_BLOCK
                                                                           + WHOLE_INSERTED):
            with self.subTest(kind):
                self.assertEqual(got_parts, [(None, None, None, None, "Schraubverbindung")] + parts)
                self.assertEqual(got_positions, [balloon_row] + positions[:4] + [balloon_row] + positions[4:])
                self.assertEqual(stuli, ["'CV_POSNR1_0',1"] * 2)


    def test_a_marker_left_alone_in_its_group_is_no_part_before_a_reopening_as_after(self):
        # The screw's marker moved off it and copied alone (by COPY or
        # ARRAY) lands in a group of its own that holds nothing else; the
        # screw's lines erased leave its marker so. The check of the group
        # tree at the next opening removes such a group with its marker: the
        # lists leave it out already, so the reopened drawing's lists are the
        # same. The marker copied alone where it was not moved lands in no
        # group and stays a part; U of the erase gives the screw back.
        one = ([(*SCREW, 1, "M8x30", None)], [(None, *SCREW, None, "M8x30", None)])
        two = ([(*SCREW, 2, "M8x30", None)], [(None, *SCREW, None, "M8x30", None)] * 2)
        screw = SCREW_MOVED_MARKER[:9]
        far = screw + ["cv 1000 92 x", "100,100", "200,200", "^C"]  # outside the erase's window
        cases = {
            "copied": (SCREW_MOVED_MARKER + ["_copy", "150,150", "", "0,0", "50,0", ""], one),
            # The suite's mirror and copy take no marker alone.
            "the suite's mirror": (SCREW_MOVED_MARKER + ["_line", "200,0", "200,300", "", "cv 1004 4 x", "150,150",
                                                         "200,100", "^C"], one),
            "the suite's copy": (SCREW_MOVED_MARKER + ["cv 1004 1 x", "150,150", "0,0", "50,0", "^C"], one),
            "arrayed": (SCREW_MOVED_MARKER + ["_array", "150,150", "", "_r", "1", "3", "30"], one),
            "copied, undone and redone": (SCREW_MOVED_MARKER + ["_copy", "150,150", "", "0,0", "50,0", "", "_u",
                                                                "_redo"], one),
            "its lines erased": (far + ["_erase", "_w", "0,0", "190,190", ""], ([], [])),
            "its lines erased, undone": (far + ["_erase", "_w", "0,0", "190,190", "", "_u"], one),
            "copied where it was not moved": (screw + ["_copy", "100,100", "", "0,0", "50,0", ""], two),
            # A balloon, and the screw made a block, each gathered alone into
            # a group of the user's: a member, no marker, kept at the opening.
            "a balloon alone in a group": (["cv 1000 75 x", "180,250", "200,230", "", "", "", "", "", "", "^C",
                                            "cv 1000 5 x", "186,244", "^C", "cv 1002 2 arg", "Teil1", "^C"],
                                           ([], [(1, None, None, None, None, None)])),
            "a part's block alone in a group": (screw + ["cv 1002 0 x", "^C", "cv 1002 18 arg", "100,100", "",
                                                         "^C", "cv 1002 0 x", "^C", "cv 1000 5 x", "100,100",
                                                         "^C", "cv 1002 2 arg", "Teil1", "^C"], one),
        }
        export = ["CRVNPOSLIST", "CRVNPARTLIST", "XLSAVE"]
        os.makedirs(self.drive("proj"), exist_ok=True)
        for name, (lines, (parts, positions)) in cases.items():
            for made in ("Getriebe.dwg", "Getriebe.xls"):
                if os.path.exists(self.drive("proj", made)):
                    os.remove(self.drive("proj", made))
            self.run_suite(lines + ["_saveas", "C:\\proj\\Getriebe.dwg", *export])
            for kind in ("exported", "reopened and exported again"):
                if kind != "exported":
                    if os.path.exists(self.drive("proj", "Getriebe.xls")):
                        os.remove(self.drive("proj", "Getriebe.xls"))
                    self.run_suite(export, self.drive("proj", "Getriebe.dwg"))
                with self.subTest(name, kind=kind):
                    # A list that finds no part makes no workbook.
                    got_positions, got_parts, _ = (self.lists(stuli=False)
                                                   if os.path.exists(self.drive("proj", "Getriebe.xls")) else
                                                   ([], [], None))
                    self.assertEqual(got_parts, parts)
                    self.assertEqual(got_positions, positions)


if __name__ == "__main__":
    harness.main()
