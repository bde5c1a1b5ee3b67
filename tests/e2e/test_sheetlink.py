"""The spreadsheet export in cvhost: a saved drawing of block references with
attributes, an INI file in cvhost's current folder (the user's documents
folder of the root, found ahead of the installed one) with two configurations sharing each list's worksheet, the
position list and the part list written into the workbook beside the
drawing, saved with XLSAVE and read back with openpyxl."""

import os
import subprocess

import openpyxl

import harness

INI = """[Difference]
ExcelTemplate=C:\\Program Files\\Wexmoor\\Corvane 2024\\acad\\WexmoorSheetlink.xltx
Name0=Wellen
Attribute0=BlockName
Value0=WELLE*
Configuration0_PosList=PosListe
Configuration0_PartList=TeileListe
Name1=Schrauben
Attribute1=BlockName
Value1=*SCHRAUBE*
Configuration1_PosList=PosListe
Configuration1_PartList=TeileListe
[PosListe]
Worksheet=Positionsliste
RowOffset=2
A=POS
B=BEZ
C=NORM
D=ANZ
[TeileListe]
Worksheet=St\u00fcckliste
RowOffset=2
A=BEZ
B=NORM
SumAttribute=ANZ
SumRow=C
DifferenceFields=BEZ,NORM
"""


def attdef(tag, x, y):
    return ["ATTDEF", "", tag, tag, "", f"{x},{y}", "2.5", "0"]


def block(name, tags, x):
    lines = []
    for i, tag in enumerate(tags):
        lines += attdef(tag, x, 10 * i)
    return lines + ["-BLOCK", name, f"{x},0", "C", f"{x - 1},-1", f"{x + 40},{10 * len(tags)}", ""]


def insert(name, x, values):
    return ["-INSERT", name, f"{x},100", "1", "1", "0"] + values


class SheetlinkTest(harness.E2ETest):
    def cvhost_here(self, args):
        """cvhost with the module loaded, started in the test's folder."""
        return subprocess.run([harness.program("cvhost"), "--root", self.root, "--load", "WexmoorSheetlink24"] + args,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=harness.TIMEOUT,
                              cwd=self.dir)

    def test_position_and_part_lists_in_the_workbook_beside_the_drawing(self):
        documents = os.path.join(self.root, "drives", "c", "Users", "corvane", "Documents")
        os.makedirs(documents, exist_ok=True)
        with open(os.path.join(documents, "WexmoorSheetlink.ini"), "w", encoding="cp1252", newline="\r\n") as f:
            f.write(INI)
        os.makedirs(os.path.join(self.root, "drives", "c", "proj"))
        tags = ["POS", "BEZ", "NORM", "ANZ"]
        script = self.script("export.scr", (
            block("WELLE_40", tags, 0) + block("M_SCHRAUBE_M8", tags, 100) +
            block("WELLE_KURZ", tags[:3], 200) + block("SCHRAUBE_M6", tags, 300) +
            insert("WELLE_40", 0, ["1", "Welle", "DIN 1", "2"]) +
            insert("M_SCHRAUBE_M8", 50, ["2", "Schraube", "ISO 4017", "3"]) +
            insert("WELLE_KURZ", 100, ["3", "Welle", "DIN 1"]) +
            insert("SCHRAUBE_M6", 150, ["4", "nicht exportiert", "", "9"]) +
            insert("M_SCHRAUBE_M8", 200, ["5", "Schraube", "ISO 4017", "4"]) +
            insert("WELLE_40", 250, ["6", "=HYPERLINK(\"x\")", "-A1", "1"]) +
            ["SAVEAS", "C:\\proj\\Welle.dwg", "CRVNPOSLIST", "CRVNPARTLIST", "XLSAVE"]))
        result = self.cvhost_here(["--spreadsheet", "installed", "--script", script])
        self.assertRan(result)
        self.assertIn("Saved C:\\proj\\Welle.xls", result.stdout)
        workbook = os.path.join(self.root, "drives", "c", "proj", "Welle.xls")
        with open(workbook, "rb") as f:  # openpyxl judges a file name by its extension
            book = openpyxl.load_workbook(f)
        self.assertEqual(book.sheetnames, ["Positionsliste", "St\u00fcckliste"])
        # The columns this configuration writes (the template heads more).
        rows = lambda sheet, columns: [[c.value for c in row] for row in book[sheet].iter_rows(max_col=columns)]
        # One row per reference, both configurations in one sequence from
        # row 2 under the template's headings; texts stay texts, numbers are
        # numbers.
        self.assertEqual(rows("Positionsliste", 4), [
            ["Pos.", "Benennung", "Norm", "Menge"],
            [1, "Welle", "DIN 1", 2],
            [2, "Schraube", "ISO 4017", 3],
            [3, "Welle", "DIN 1", None],
            [5, "Schraube", "ISO 4017", 4],
            [6, "=HYPERLINK(\"x\")", "-A1", 1],
        ])
        self.assertEqual(book["Positionsliste"]["B6"].data_type, "s")
        # One row per group: the quantities add up ANZ, a reference without it
        # counts 1; they are numbers.
        self.assertEqual(rows("St\u00fcckliste", 3), [
            ["Benennung", "Norm", "Menge"],
            ["Welle", "DIN 1", 3],
            ["Schraube", "ISO 4017", 7],
            ["=HYPERLINK(\"x\")", "-A1", 1],
        ])
        with open(os.path.join(self.root, "office", "spreadsheet.log"), encoding="utf-8") as f:
            log = f.read()
        self.assertIn("Range.Item(6,B) = \"'=HYPERLINK(\"x\")\" [Positionsliste]", log)

    def test_a_list_that_matches_nothing_says_so(self):
        # The installed configuration knows no block "NOTIZ": one line says
        # how many were looked at and which file was read.
        os.makedirs(os.path.join(self.root, "drives", "c", "proj"))
        script = self.script("notiz.scr", block("NOTIZ", ["POS"], 0) + insert("NOTIZ", 0, ["1"]) +
                             ["SAVEAS", "C:\\proj\\Notiz.dwg", "CRVNPOSLIST"])
        result = self.cvhost(["--load", "WexmoorSheetlink24", "--spreadsheet", "installed", "--script", script])
        self.assertRan(result)
        self.assertIn("1 Blockreferenz untersucht, keine passt zur Konfiguration in "
                      "C:\\Program Files\\Wexmoor\\Corvane 2024\\acad\\WexmoorSheetlink.ini: nichts exportiert.",
                      result.stdout)
        # and makes no workbook.
        self.assertFalse(os.path.exists(os.path.join(self.root, "drives", "c", "proj", "Notiz.xls")))

    def test_the_configuration_is_the_one_found_at_the_module_load(self):
        # A configuration beside the drawing is not read: the module looks
        # for its file once, as it loads, before any drawing is open; one in
        # the documents folder (the current folder) is.
        ini = ("[Difference]\nExcelTemplate=C:\\Program Files\\Wexmoor\\Corvane 2024\\acad\\WexmoorSheetlink.xltx\n"
               "Name0=Notizen\nAttribute0=BlockName\nValue0=NOTIZ*\n"
               "Configuration0_PosList=PosListe\n[PosListe]\nRowOffset=5\nA=POS\n")
        # (folder of the file on drive C, whether it is read)
        for folder, read in [("proj", False), ("Users/corvane/Documents", True)]:
            with self.subTest(folder=folder):
                self.tearDown()
                self.setUp()
                proj = os.path.join(self.root, "drives", "c", "proj")
                os.makedirs(proj)
                self.assertRan(self.cvhost(["--script", self.script("make.scr", block("NOTIZ", ["POS"], 0) +
                                           insert("NOTIZ", 0, ["1"]) + ["SAVEAS", "C:\\proj\\Notiz.dwg"])]))
                with open(os.path.join(self.root, "drives", "c", folder, "WexmoorSheetlink.ini"), "w",
                          encoding="cp1252") as f:
                    f.write(ini)
                r = self.cvhost(["--load", "WexmoorSheetlink24", "--spreadsheet", "installed", "--open",
                                 os.path.join(proj, "Notiz.dwg"), "--script", self.script("list.scr", ["CRVNPOSLIST"])])
                self.assertRan(r)
                if read:
                    with open(os.path.join(self.root, "office", "spreadsheet.log"), encoding="utf-8") as f:
                        self.assertIn("Range.Item(5,A) = \"1\"", f.read())
                else:
                    self.assertIn("keine passt zur Konfiguration in C:\\Program Files\\Wexmoor\\Corvane 2024\\acad\\"
                                  "WexmoorSheetlink.ini", r.stdout)

    def test_unsaved_drawing_is_refused(self):
        result = self.cvhost_here(["--spreadsheet", "installed", "--script",
                                   self.script("new.scr", ["CRVNOPENSTLFILE"])])
        self.assertRan(result)
        self.assertIn("Zeichnung nicht gespeichert, bitte zuerst speichern!!", result.stdout)
        # The workbook named after the new drawing's name.
        self.assertIn("Die Excel-Datei Drawing1.xls kann nicht ge\u00f6ffnet werden!", result.stdout)
        self.assertFalse(os.path.exists(os.path.join(self.root, "office", "spreadsheet.log")))


if __name__ == "__main__":
    harness.main()
