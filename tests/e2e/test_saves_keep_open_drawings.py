"""The saves and exports with the whole suite loaded never replace the file
of a drawing open in the session: SAVEAS, QSAVE, the save QUIT and CLOSE
offer, WBLOCK, DXFOUT and PNGOUT refuse it and ask the name again; the
drawing's file opens in a second process as it was."""

import os

import harness
from harness import suite_modules


class SavesKeepOpenDrawings(harness.E2ETest):
    prefix = "cv-e2e-open-saves-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_no_save_or_export_replaces_the_file_of_an_open_drawing(self):
        self.run_script(["_circle", "5,5", "2", "_saveas", "C:\\A.dwg"], name="a.scr")
        with open(self.drive("A.dwg"), "rb") as f:
            before = f.read()
        new = ["_new", ".", "_line", "0,0", "10,0", ""]
        # What is typed after the new drawing's line: the answers that replaced
        # the open drawing's file (after the refusal they name another file,
        # or Esc ends), and whether the run ends with an export (QUIT and
        # CLOSE then ask nothing).
        cases = {
            "SAVEAS": (["_saveas", "C:\\A.dwg", "Yes"], True),
            "SAVEAS Esc": (["_saveas", "C:\\A.dwg", "^C"], True),
            "QSAVE": (["_qsave", "C:\\A.dwg", "Yes"], True),
            "QUIT": (["_quit", "_y", "C:\\A.dwg", "_y"], False),
            "CLOSE": (["_close", "_y", "C:\\A.dwg", "_y"], False),
            "WBLOCK": (["_wblock", "C:\\A.dwg", "Yes", "*"], True),
            "DXFOUT": (["_dxfout", "C:\\A.dwg", "Yes"], True),
            "PNGOUT": (["_pngout", "C:\\A.dwg", "C:\\B.png"], True),
        }
        for name, (typed, export) in cases.items():
            with self.subTest(name):
                script = self.script("s.scr", new + typed)
                args = self.modules + ["--open", self.drive("A.dwg"), "--script", script]
                r = self.cvhost(args + (["--dxf", self.path("out.dxf")] if export else []))
                # The refusal is the script's one input error.
                self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
                self.assertIn("cvhost: 1 input error(s) in the script", r.stderr)
                self.assertIn("A.dwg is the file of the drawing A.dwg, which is open in this session: "
                              "it is not replaced.", r.stdout)
                with open(self.drive("A.dwg"), "rb") as f:
                    self.assertEqual(f.read(), before, r.stdout)
                self.assertFalse(os.path.exists(self.drive("A.bak")), r.stdout)
                # The drawing reopens in another process as it was saved.
                out, doc = self.run_script([], ["--open", self.drive("A.dwg")], name="open.scr")
                self.assertEqual([e.dxftype() for e in doc.modelspace()], ["CIRCLE"], out)

    def test_suite_writes_never_replace_the_file_of_an_open_drawing(self):
        # Two drawings saved, then open in one session beside a new one, from
        # which the suite writes its cut and a contour onto their files.
        self.run_script(["_circle", "5,5", "2", "_saveas", "C:\\A.dwg"], name="a.scr")
        self.run_script(["_circle", "5,5", "3", "_saveas", "C:\\temp\\CandP.dwg"], name="c.scr")
        files = [self.drive("A.dwg"), self.drive("temp", "CandP.dwg")]
        before = []
        for path in files:
            with open(path, "rb") as f:
                before.append(f.read())
        out, _ = self.run_script(["_open", "C:\\temp\\CandP.dwg",
                                  "_new", ".",
                                  "_line", "2,2", "8,2", "",
                                  "_line", "20,0", "30,0", "",
                                  "cv 1000 52 arg", "0,0", "10,10", "1,1",
                                  '(setq cv_contourFile "C:/A.dwg")',
                                  "cv 1000 5 arg", "25,0", "^C",
                                  "cv 1000 1001 arg", "20,0", "Ja"],
                                 ["--open", self.drive("A.dwg")])
        for shown, title in [("C:/A.dwg", "A.dwg"), ("c:/temp/CandP.dwg", "CandP.dwg")]:
            self.assertIn(f"** {shown} is the file of the drawing {title}, which is open in this session: "
                          "it is not replaced. **", out)
        for path, old in zip(files, before):
            with open(path, "rb") as f:
                self.assertEqual(f.read(), old, path)
            self.assertFalse(os.path.exists(path[:-4] + ".bak"), path)
        # Each reopens in another process as it was saved.
        for path, radius in zip(files, [2, 3]):
            _, doc = self.run_script([], ["--open", path], name="open.scr")
            self.assertEqual([(e.dxftype(), e.dxf.radius) for e in doc.modelspace()], [("CIRCLE", radius)])


if __name__ == "__main__":
    harness.main()
