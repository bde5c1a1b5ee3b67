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
from harness import read_dxf, suite_modules
from test_sheetlink import INI, block, insert

LOCATION = "C:\\Program Files\\Wexmoor\\Corvane 2024\\"


class ListsMenusModules(harness.E2ETest):
    prefix = "cv-e2e-files-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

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
        os.makedirs(documents, exist_ok=True)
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
            [1, "Welle", "DIN 1", 2],
            [3, "Welle kurz", "DIN 2", None],
        ], out)
        self.assertEqual(rows("St\u00fcckliste", 3), [
            ["Benennung", "Norm", "Menge"],
            ["Welle", "DIN 1", 2],
            ["Welle kurz", "DIN 2", 1],
        ], out)

    def test_a_menu_the_editor_saved_with_line_ends_loads_and_its_button_runs(self):
        menu = ("Corvane Q9Z4 Menu\n5.30.0\n2\n0 0 200 60\n\n\n"
                "T\t0\t0\t\"_line 0,0 10,10 \"\t\"Linie\"\t0\t0\t0\n"
                "G\t21\t1\t\"arg\"\t\"Schalter\"\t5\t26\t0\n")
        start = ': START_MAIN_MENU "C:\\\\m\\\\a.cvm" ;\n'
        for path, text in [(("m", "a.cvm"), menu), (("Users", "corvane", ".Q9Z4ui-x64.f83"), start)]:
            os.makedirs(self.drive(*path[:-1]), exist_ok=True)
            with open(self.drive(*path), "w", encoding="cp1252", newline="") as f:
                f.write(text)
        panel, editor = "CV2007 Menu*", "Corvane Q9Z4 Men*"
        press = ["UIACTION", panel, "mouse 1002 down 5 5", "UIACTION", panel, "mouse 1002 up 5 5"]
        # The second button becomes a command whose answers end with ^M, and
        # the menu is saved over its file.
        r = self.cvhost(self.modules + ["--script", self.script("edit.scr", [
            "UIACTION", panel, "mouse 1001 rdown 5 5 ctrl"] + press + [
            "UIACTION", editor, "press 1006",
            "UIACTION", editor, "set 1004 _line^M0,0^M10,10^M^M",
            "UIACTION", editor, "press 1015",
            "UIACTION", editor, "press 1024", "C:\\m\\a.cvm", "Yes",
            "UIACTION", editor, "press 1025"])])
        self.assertRan(r)
        with open(self.drive("m", "a.cvm"), encoding="cp1252", newline="") as f:
            saved = f.read()
        self.assertIn('\t"_line^M0,0^M10,10^M^M"\t', saved)
        # A new session loads the menu at its start; the button draws the line.
        r = self.cvhost(self.modules + ["--script", self.script("press.scr", press),
                                        "--dxf", self.path("out.dxf")])
        self.assertRan(r)
        self.assertNotIn("Fatal", r.stdout + r.stderr)
        lines = [(tuple(e.dxf.start)[:2], tuple(e.dxf.end)[:2])
                 for e in read_dxf(self.path("out.dxf")).modelspace().query("LINE")]
        self.assertEqual(lines, [((0.0, 0.0), (10.0, 10.0))], r.stdout)

    def test_a_start_loads_the_modules_of_the_build_that_runs(self):
        build = os.path.dirname(harness.BIN)
        other = tempfile.mkdtemp(prefix="other-build-", dir=build)
        self.addCleanup(shutil.rmtree, other, True)
        # Another build of the suite: the same files under another folder.
        other_bin = os.path.join(other, "bin")
        os.makedirs(other_bin)
        for name in os.listdir(harness.BIN):
            source = os.path.join(harness.BIN, name)
            if os.path.isfile(source) and not os.path.islink(source):
                os.link(source, os.path.join(other_bin, name))
        run = lambda program, args, stdin="": subprocess.run(
            [program, "--root", self.root] + args, input=stdin, capture_output=True, text=True,
            timeout=harness.TIMEOUT)
        # That build lays the root out, writes the profile and its shortcut,
        # and runs one session as the shortcut starts it.
        self.assertRan(run(os.path.join(other_bin, "cvhost"), []))
        self.assertRan(run(os.path.join(other_bin, "CreateCorvaneProfile"), [], "ok\n"))
        self.assertRan(run(os.path.join(other_bin, "cvhost"),
                           ["/p", LOCATION + "acad\\Corvane 2024.arg", "/t", LOCATION + "template\\corvane2024.dwt"]))
        # Then it is gone; this build starts with its modules, as scripts/run does.
        shutil.rmtree(other)
        r = self.cvhost(self.modules + ["--script", self.script("s.scr", ["_line", "0,0", "1,1", ""])])
        self.assertRan(r)
        self.assertNotIn("cannot load module", r.stderr)
        for module in self.modules[1::2]:
            self.assertIn(module + ".arx loaded.", r.stdout)
            link = self.drive("Program Files", "Wexmoor", "Corvane 2024", "bin", module + ".arx")
            self.assertTrue(os.path.samefile(link, os.path.join(harness.BIN, module + ".so")), module)
        # A module of another file than the one loaded is not loaded, and the start says so.
        elsewhere = tempfile.mkdtemp(prefix="other-module-", dir=build)
        self.addCleanup(shutil.rmtree, elsewhere, True)
        shutil.copyfile(os.path.join(harness.BIN, "cvacaddb24.so"), os.path.join(elsewhere, "cvacaddb24.so"))
        r = self.cvhost(["--load", "cvacaddb24", "--load", os.path.join(elsewhere, "cvacaddb24.so")], stdin_text="")
        self.assertRan(r)
        self.assertIn("cvacaddb24.arx is already loaded from ", r.stderr)
        self.assertIn(os.path.join(elsewhere, "cvacaddb24.so") + " is not loaded", r.stderr)


if __name__ == "__main__":
    harness.main()
