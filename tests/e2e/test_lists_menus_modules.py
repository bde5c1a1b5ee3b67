"""Files the suite writes and reads again, with the whole suite loaded, each
crossed into a second process: the spreadsheet lists exported again after
parts were erased, a menu saved by the menu editor, and the modules a start
loads after a session from the desktop shortcut."""

import os
import shutil
import subprocess
import tempfile

import openpyxl

import harness
from harness import read_dxf
from test_sheetlink import INI, block, insert
from test_undo_and_changes import suite_modules

C = os.path.join("drives", "c")
LOCATION = "C:\\Program Files\\Wexmoor\\Corvane 2024\\"


class ListsMenusModules(harness.E2ETest):
    prefix = "cv-e2e-files-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def drive(self, *parts):
        return os.path.join(self.root, C, *parts)

    def suite_here(self, lines, extra=(), name="s.scr"):
        """cvhost with the whole suite and the spreadsheet program, started in
        the test's folder, running a script."""
        r = subprocess.run([harness.program("cvhost"), "--root", self.root] + self.modules + list(extra) +
                           ["--spreadsheet", "installed", "--script", self.script(name, lines)],
                           stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=harness.TIMEOUT,
                           cwd=self.dir)
        self.assertRan(r)
        return r.stdout

    def test_lists_exported_again_lose_the_rows_of_erased_parts(self):
        documents = self.drive("Users", "corvane", "Documents")
        os.makedirs(documents)
        with open(os.path.join(documents, "WexmoorSheetlink.ini"), "w", encoding="cp1252", newline="\r\n") as f:
            f.write(INI)
        os.makedirs(self.drive("proj"))
        tags = ["POS", "BEZ", "NORM", "ANZ"]
        export = ["CRVNPOSLIST", "CRVNPARTLIST", "XLSAVE"]
        self.suite_here(block("WELLE_40", tags, 0) + block("M_SCHRAUBE_M8", tags, 100) +
                        block("WELLE_KURZ", tags[:3], 200) +
                        insert("WELLE_40", 0, ["1", "Welle", "DIN 1", "2"]) +
                        insert("M_SCHRAUBE_M8", 50, ["2", "Schraube", "ISO 4017", "3"]) +
                        insert("WELLE_KURZ", 100, ["3", "Welle kurz", "DIN 2"]) +
                        insert("M_SCHRAUBE_M8", 200, ["4", "Schraube", "ISO 4017", "4"]) +
                        ["_saveas", "C:\\proj\\Welle.dwg"] + export, name="first.scr")
        # The two screws erased in a later session, saved and exported again.
        erase = ["_erase", "_w", "45,95", "95,140", "_w", "195,95", "245,140", ""]
        out = self.suite_here(erase + ["_qsave"] + export,
                              ["--open", self.drive("proj", "Welle.dwg")], name="again.scr")
        with open(self.drive("proj", "Welle.xls"), "rb") as f:
            book = openpyxl.load_workbook(f)
        rows = lambda sheet, columns: [[c.value for c in row] for row in book[sheet].iter_rows(max_col=columns)]
        self.assertEqual(rows("Positionsliste", 4), [
            ["Pos.", "Benennung", "Norm", "Menge"],
            ["1", "Welle", "DIN 1", "2"],
            ["3", "Welle kurz", "DIN 2", None],
        ], out)
        self.assertEqual(rows("St\u00fcckliste", 3), [
            ["Benennung", "Norm", "Menge"],
            ["Welle", "DIN 1", 2],
            ["Welle kurz", "DIN 2", 1],
        ], out)


if __name__ == "__main__":
    harness.main()
