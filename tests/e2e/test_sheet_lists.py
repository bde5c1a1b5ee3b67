"""A sheet's lists as the workshop reads them, with every module of the
suite and the shipped list configuration: a title block stored as a group
with attribute definitions and inserted as a symbol, parts with balloons, and
a sub-assembly of parts with a balloon of its own, stored as a symbol and
WBLOCKed, brought back with the symbol insertion and with -INSERT. The
position list, the part list and stuli.txt are read back, and again after the
saved drawing is reopened in a second process and exported anew."""

import os

import openpyxl

import harness
from harness import suite_modules


def attdef(tag, x, y):
    return ["ATTDEF", "", tag, tag, "", f"{x},{y}", "2.5", "0"]


def part(variant, size, at, length=None):
    """A standard part of the shipped library: variant 0 screw, 1 nut, 2
    washer; size 0 M6, 1 M8, 2 M10."""
    return ["(C:fKelmonda)", "select libralist 0", f"select varialist {variant}", f"select valuelist {size}", "ok",
            *([f"set edb1 {length}", "ok"] if length else []), at, "0"]


def balloon(on, at, name):
    """A balloon on the part at `on`: number as drawn, article as the part's
    group gives it, the name typed."""
    return ["cv 1000 75 x", on, at, "", "", name, "", "", "", "^C"]


# The frame: two rectangles, a text and three attribute definitions made a
# group and stored as a symbol. The sub-assembly: a screw, two nuts and a
# washer M6 with a balloon on the washer (number 1 in its drawing), grouped
# and stored as a symbol, then WBLOCKed.
SYMBOLS = [
    "cv 1000 2 x", "0,0", "400,280", "^C", "cv 1000 2 x", "250,0", "400,40", "^C",
    "_text", "255,30", "2.5", "0", "Getriebe",
    *attdef("TITEL", 255, 20), *attdef("ZNR", 255, 10), *attdef("MASSSTAB", 330, 10),
    "cv 1000 6 x", "-10,-10", "410,290", "^C", "cv 1002 2 arg", "Rahmen", "^C",
    "cv 1000 51 x", "400,280", "0,0", "C:\\sym\\Rahmen.dwg", "^C",
    "_erase", "ALL", "",
    *part(0, 0, "300,100", 30), *part(1, 0, "350,100"), *part(2, 0, "380,100"), *part(1, 0, "410,100"),
    *balloon("380,100", "380,130", "Scheibe M6"),
    "cv 1000 6 x", "280,80", "430,140", "^C", "cv 1002 2 arg", "BG", "^C",
    "cv 1000 51 x", "380,100", "280,80", "C:\\sym\\BG.dwg", "^C",
    "_wblock", "C:\\sym\\BGW.dwg", "", "280,80", "_w", "280,80", "430,140", "", "_regen",
]

SHEET = [
    "cv 1003 6 C:\\sym\\Rahmen.dwg", "", "", "", "0,0", "0", "^C",
    *part(1, 1, "50,200"), *part(2, 1, "100,200"), *part(0, 2, "150,200", 40),
    *balloon("50,200", "50,240", "Mutter"), *balloon("100,200", "100,240", "Scheibe"),
    *balloon("150,200", "150,240", ""),
    "cv 1003 6 C:\\sym\\BG.dwg", "0,50", "0", "^C",
    "_-insert", "C:\\sym\\BGW.dwg", "0,0", "1", "1", "0",
]

EXPORT = ["CRVNPOSLIST", "CRVNPARTLIST", "cv 1003 15 x", "^C", "XLSAVE"]

# Pos., Benennung, Norm, Menge, Größe, Artikelnummer: one row per part, the
# balloon's number and article in its part's row; the parts of the
# sub-assembly once for each insertion; the frame nowhere.
POSITIONS = [
    (1, "Sechskantmutter", "ISO 4032", None, "M8", "Sechskantmutter_ISO_4032_M8"),
    (2, "Scheibe", "ISO 7089", None, "M8", "Scheibe_ISO_7089_M8"),
    (3, "Sechskantschraube", "ISO 4017", None, "M10x40", "Sechskantschraube_ISO_4017_M10x40"),
    (None, "Sechskantschraube", "ISO 4017", None, "M6x30", None),
    (None, "Sechskantmutter", "ISO 4032", None, "M6", None),
    (4, "Scheibe", "ISO 7089", None, "M6", "Scheibe_ISO_7089_M6"),
    # The balloon inside the -INSERTed sub-assembly's block names the same
    # washer as the one the symbol brought, which has the 4: its 1 is a
    # row of its own after that washer's, not lost.
    (1, "Scheibe M6", None, None, None, "Scheibe_ISO_7089_M6"),
    (None, "Sechskantmutter", "ISO 4032", None, "M6", None),
    (None, "Sechskantschraube", "ISO 4017", None, "M6x30", None),
    (None, "Sechskantmutter", "ISO 4032", None, "M6", None),
    (None, "Scheibe", "ISO 7089", None, "M6", None),
    (None, "Sechskantmutter", "ISO 4032", None, "M6", None),
]
# Benennung, Norm, Menge, Größe, Artikelnummer: each part once with its count.
PARTS = [
    ("Sechskantmutter", "ISO 4032", 1, "M8", "Sechskantmutter_ISO_4032_M8"),
    ("Scheibe", "ISO 7089", 1, "M8", "Scheibe_ISO_7089_M8"),
    ("Sechskantschraube", "ISO 4017", 1, "M10x40", "Sechskantschraube_ISO_4017_M10x40"),
    ("Sechskantschraube", "ISO 4017", 2, "M6x30", None),
    ("Sechskantmutter", "ISO 4032", 4, "M6", None),
    ("Scheibe", "ISO 7089", 2, "M6", "Scheibe_ISO_7089_M6"),
]
# The balloons in the drawing: the one brought in with the symbol took the
# next free number, with a block of its own name; the one inside the block of
# the -INSERTed sub-assembly keeps its 1.
STULI = ["'CV_POSNR1_0',1", "'CV_POSNR2_0',2", "'CV_POSNR3_0',3", "'CV_POSNR4_0',4", "'CV_POSNR1_0',1"]


class SheetLists(harness.E2ETest):
    prefix = "cv-e2e-sheet-lists-"

    def run_suite(self, lines, opened=None):
        args = suite_modules() + ["--spreadsheet", "installed", "--script", self.script("s.scr", lines)]
        r = self.cvhost(args + (["--open", opened] if opened else []))
        self.assertRan(r)
        return r.stdout

    def assertRan(self, r):
        self.assertEqual(r.returncode, 0, r.stdout[-3000:] + r.stderr[-3000:])
        self.assertNotIn("input error", r.stderr, r.stderr[-3000:])

    def lists(self, stuli=True):
        with open(self.drive("proj", "Getriebe.xls"), "rb") as f:
            book = openpyxl.load_workbook(f)
        rows = lambda sheet, n: [tuple(c.value for c in row) for row in book[sheet].iter_rows(min_row=2, max_col=n)]
        if not stuli:
            return rows("Positionsliste", 6), rows("St\u00fcckliste", 5), None
        with open(self.drive("Users", "corvane", "Documents", "stuli.txt"), encoding="cp1252") as f:
            stuli = f.read().split()
        return rows("Positionsliste", 6), rows("St\u00fcckliste", 5), stuli

    def test_the_lists_of_a_sheet_with_a_title_block_balloons_and_a_sub_assembly(self):
        os.makedirs(self.drive("sym"))
        os.makedirs(self.drive("proj"))
        self.run_suite(SYMBOLS)
        out = self.run_suite(SHEET + ["_saveas", "C:\\proj\\Getriebe.dwg", *EXPORT])
        for name, opened in [("exported", None), ("reopened and exported again", self.drive("proj", "Getriebe.dwg"))]:
            with self.subTest(name):
                if opened:
                    os.remove(self.drive("Users", "corvane", "Documents", "stuli.txt"))
                    self.run_suite(EXPORT, opened)
                positions, parts, stuli = self.lists()
                self.assertEqual(positions, POSITIONS)
                self.assertEqual(parts, PARTS)
                self.assertEqual(stuli, STULI)
        words = [line for line in out.splitlines() if line.startswith("Position")]
        self.assertIn("Positionsnummer 1 ist schon vergeben, die eingef\u00fcgte erh\u00e4lt 4.", words)
        # The WBLOCKed sub-assembly brings its balloon's number 1 unchanged
        # inside its block: the part list names it.
        self.assertIn("Position 1 bezeichnet verschiedene Teile: Sechskantmutter_ISO_4032_M8 und "
                      "Scheibe_ISO_7089_M6.", words)

    def test_a_whole_drawing_inserted_twice_lists_its_parts_once_per_insertion(self):
        # A screw stored as a symbol and inserted, a screw with a balloon,
        # the whole drawing WBLOCKed and brought back twice with -INSERT, a
        # second screw: the drawing shows three M8x30 of its own and three
        # in each insertion, the balloon's copies marking the same part, in
        # both lists and in stuli.txt.
        os.makedirs(self.drive("sym"))
        os.makedirs(self.drive("proj"))
        lines = [*part(0, 1, "120,190", 30), "cv 1000 51 x", "130,192", "120,190", "C:\\sym\\S.dwg", "^C",
                 "cv 1003 6 C:\\sym\\S.dwg", "", "", "", "375,225", "0", "^C",
                 *part(0, 1, "325,165", 30), *balloon("325,165", "345,185", ""),
                 "_wblock", "C:\\sym\\B.dwg", "*", "_-insert", "C:\\sym\\B.dwg", "285,115", "1", "1", "0",
                 "_-insert", "B", "600,-200", "1", "1", "0",
                 *part(0, 2, "30,105", 50), "_saveas", "C:\\proj\\Getriebe.dwg", *EXPORT]
        self.run_suite(lines)
        screw = ("Sechskantschraube", "ISO 4017")
        article = "Sechskantschraube_ISO_4017_M8x30"
        marked = (1, *screw, None, "M8x30", article)
        plain = (None, *screw, None, "M8x30", None)
        for name, opened in [("exported", None), ("reopened and exported again", self.drive("proj", "Getriebe.dwg"))]:
            with self.subTest(name):
                if opened:
                    os.remove(self.drive("proj", "Getriebe.xls"))
                    os.remove(self.drive("Users", "corvane", "Documents", "stuli.txt"))
                    self.run_suite(EXPORT, opened)
                positions, parts, stuli = self.lists()
                self.assertEqual(sorted(positions, key=str),
                                 sorted([marked] * 3 + [plain] * 6 + [(None, *screw, None, "M10x50", None)], key=str))
                self.assertEqual(parts, [(*screw, 9, "M8x30", article), (*screw, 1, "M10x50", None)])
                self.assertEqual(stuli, ["'CV_POSNR1_0',1"] * 3)

    def test_balloons_on_alike_parts_each_give_one_its_number_in_the_position_list(self):
        # Two screws alike (one group name, which the balloons' article
        # gives) ballooned 1 and 2: each row takes one number, none is lost;
        # a third alike screw takes the first; a second balloon on one screw
        # has a row of its own. Also after a reopening.
        os.makedirs(self.drive("proj"))
        screw = ("Sechskantschraube", "ISO 4017", None, "M8x30")
        article = "Sechskantschraube_ISO_4017_M8x30"
        two = [*part(0, 1, "100,100", 30), *part(0, 1, "100,200", 30),
               *balloon("100,100", "80,130", ""), *balloon("100,200", "80,230", "")]
        one_two = [*part(0, 1, "100,100", 30), *balloon("100,100", "80,130", ""),
                   *balloon("100,100", "120,130", "Lager")]
        cases = {
            "two alike screws": (two, [(1, *screw, article), (2, *screw, article)]),
            "three alike screws, two ballooned": (two + part(0, 1, "100,300", 30),
                                                  [(1, *screw, article), (2, *screw, article), (1, *screw, article)]),
            # More balloons than parts: the second number shows in no part's
            # row, so it is listed as a balloon of its own, not lost.
            "one screw, two balloons": (one_two, [(1, *screw, article), (2, "Lager", None, None, None, article)]),
            "one screw, two balloons, the second undone": (one_two + ["_u"], [(1, *screw, article)]),
            "one screw, two balloons, the second undone and redone": (
                one_two + ["_u", "_redo"], [(1, *screw, article), (2, "Lager", None, None, None, article)]),
        }
        for name, (lines, expected) in cases.items():
            for kind, opened in [("exported", None), ("reopened and exported again", True)]:
                with self.subTest(name, kind=kind):
                    if opened:
                        os.remove(self.drive("proj", "Getriebe.xls"))
                        self.run_suite(["CRVNPOSLIST", "XLSAVE"], self.drive("proj", "Getriebe.dwg"))
                    else:
                        for made in ("Getriebe.dwg", "Getriebe.xls"):
                            if os.path.exists(self.drive("proj", made)):
                                os.remove(self.drive("proj", made))
                        self.run_suite(lines + ["_saveas", "C:\\proj\\Getriebe.dwg", "CRVNPOSLIST", "XLSAVE"])
                    positions, _, _ = self.lists(stuli=False)
                    self.assertEqual(positions, expected)

    def test_balloons_made_groups_are_no_parts(self):
        # A balloon layout of the user's with a size: a balloon made a group
        # leaves a group marker with the balloon's attributes, a size among
        # them; neither list counts it as a part, also after a reopening.
        os.makedirs(self.drive("proj"))
        os.makedirs(self.drive("Users", "corvane"), exist_ok=True)
        with open(self.drive("Users", "corvane", "cvposnr.txt"), "wb") as f:
            f.write("CV_POS_ARTNR|Artikelnummer\nCV_POS_BENENNUNG|Benennung\nGR\u00d6\u00dfE|Gr\u00f6\u00dfe\n"
                    .encode("cp1252"))
        lines = [*part(0, 2, "130,105", 30), "cv 1000 75 x", "140,100", "110,100", "", "", "", "", "^C",
                 "cv 1000 75 x", "0,0", "20,20", "", "", "Welle", "M20", "^C",
                 "cv 1000 75 x", "0,50", "20,70", "", "", "Lager", "", "^C",
                 # Two made groups by picks, one through the work list.
                 "cv 1002 0 x", "^C", "cv 1002 17 arg", "110,100", "", "20,20", "", "^C",
                 "cv 1000 5 x", "20,70", "^C", "cv 1002 17 arg", "", "^C",
                 "_saveas", "C:\\proj\\Getriebe.dwg", "CRVNPOSLIST", "CRVNPARTLIST", "XLSAVE"]
        out = self.run_suite(lines)
        self.assertEqual(out.count("in Gruppen umwandeln?"), 3, out[-3000:])
        for name, opened in [("exported", None), ("reopened and exported again", self.drive("proj", "Getriebe.dwg"))]:
            with self.subTest(name):
                if opened:
                    os.remove(self.drive("proj", "Getriebe.xls"))
                    self.run_suite(["CRVNPOSLIST", "CRVNPARTLIST", "XLSAVE"], opened)
                positions, parts, _ = self.lists(stuli=False)
                self.assertEqual(positions, [(None, "Sechskantschraube", "ISO 4017", None, "M10x30", None)])
                self.assertEqual(parts, [("Sechskantschraube", "ISO 4017", 1, "M10x30", None)])


if __name__ == "__main__":
    harness.main()
