"""The suite as a drafter meets it with every module scripts/run loads: what
the prompts take (LISP functions, the rotation after a move, picks on
entities the suite did not draw, sizes of nothing), and the lists written
from balloons."""

import os
import subprocess

import openpyxl

import harness
from harness import suite_modules


# A hexagon head screw M8x40 from the shipped menu, placed at 100,50 unturned.
PART = ["(C:fKelmonda)", "select libralist 0", "select varialist 0", "select valuelist 1", "ok",
        "set edb1 40", "ok", "100,50", "0"]


class PromptsAndWords(harness.E2ETest):
    prefix = "cv-e2e-prompts-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_lisp_functions_as_the_platform(self):
        out, doc = self.run_script([
            "(rtos 1.23456 2 2)", "(rtos 17.5 1 3)", "(rtos 17.5 4 2)", "(rtos 17.5 5 2)",
            "_line", "0,0", "10,0", "",
            "_line", "0,10", "10,10", "",
            "(setq ss (ssget \"_X\"))",
            "(command \"_move\" ss \"\" \"0,0\" \"5,5\")",
            "_circle", "100,0", "5",
            "CHANGE", "10,15", "", "20,20",     # the nearer end of the upper line
            "CHANGE", "105,0", "", "100,8",     # the circle through the point
        ])
        for text in ('"1.23"', '"1.750E+01"', '"1\'-5 1/2\\""', '"17 1/2"'):
            self.assertIn(text, out)
        self.assertNotIn("bad argument type", out)
        self.assertEqual(harness.line_segments(doc.modelspace()),
                         [((5.0, 5.0), (15.0, 5.0)), ((5.0, 15.0), (20.0, 20.0))], out)
        self.assertAlmostEqual(doc.modelspace().query("CIRCLE")[0].dxf.radius, 8.0)

    def test_the_chamfer_shows_each_host_prompt_once(self):
        out, doc = self.run_script(["_line", "0,0", "100,0", "", "_line", "0,0", "0,100", "",
                                    "cv 1000 39 x", "2", "2", "50,0", "0,50", "^C"])
        self.assertEqual(out.count("Select first line or"), 1, out)
        self.assertEqual(out.count("Select second line or"), 1, out)
        self.assertIn(((2.0, 0.0), (0.0, 2.0)), harness.line_segments(doc.modelspace()), out)

    def test_the_rotation_after_a_move_takes_enter_and_a_typed_angle(self):
        # Enter keeps the direction, a typed number is the angle; the chart
        # then asks for the next target.
        for answer, expected in [("", ((20.0, 20.0), (30.0, 20.0))), ("90", ((20.0, 20.0), (20.0, 30.0))),
                                 ("0", ((20.0, 20.0), (30.0, 20.0)))]:
            with self.subTest(answer=answer):
                out, doc = self.run_script([
                    "cv 1000 1 x", "0,0", "10,0", "^C",
                    "cv 1004 0 x", "5,0", "0,0", "20,20", answer, "^C",
                ])
                self.assertNotIn("Kein Punkt gefunden", out)
                self.assertNotIn("Invalid point", out)
                self.assertIn("Drehrichtung: ", out)
                self.assertEqual(out.split("Drehrichtung: ", 1)[1].count("Zielpunkt: "), 1, out)
                self.assertEqual(harness.line_segments(doc.modelspace()), [expected], out)

    def test_the_group_editor_copy_takes_enter_and_a_cancel_changes_nothing(self):
        # A screw placed as a group, copied from the group editor's menu:
        # Enter at the rotation makes the copy; a copy cancelled there is the
        # menu item's step, which U takes back changing nothing.
        editor = ["UIACTION", "Corvane 2024  Gruppeneditor"]
        place = PART + editor + ["show"] + editor + ["rclick 200 0/0", "choose 32779", "200,50"]
        out, doc = self.run_script(place + ["", "^C"])
        self.assertNotIn("Kein Punkt gefunden", out)
        self.assertEqual(len(doc.rootdict["CV_ROOTGROUP_DICT"].keys()), 2, out)
        out, doc = self.run_script(place + ["^C", "U"])
        self.assertIn("Command: U\nGROUP\n", out)
        self.assertEqual(len(doc.rootdict["CV_ROOTGROUP_DICT"].keys()), 1, out)

    def test_a_standard_part_group_says_what_and_which_size(self):
        out, doc = self.run_script(PART + ["(C:fKelmonda)", "select libralist 0", "select varialist 0",
                                           "select valuelist 2", "ok", "set edb1 60", "ok", "200,50", "0"])
        names = sorted(doc.rootdict["CV_ROOTGROUP_DICT"].keys())
        self.assertEqual(len(names), 2, out)
        self.assertTrue(names[0].endswith("Sechskantschraube_ISO_4017_M8x40"), names)
        self.assertTrue(names[1].endswith("Sechskantschraube_ISO_4017_M10x60"), names)

    def test_writers_name_a_cause_in_one_wording(self):
        # (writer, verb of its message) x (cause, what is at the target).
        locked = self.path("locked")
        os.mkdir(locked)
        in_the_way = self.path("way")
        writers = [("PNGOUT", "write", "png"), ("DXFOUT", "write", "dxf"), ("SAVEAS", "save", "dwg")]
        causes = [("permission denied", locked), ("a folder of that name is in the way", in_the_way)]
        for command, verb, ext in writers:
            os.makedirs(os.path.join(in_the_way, "x." + ext))
        immutable = os.geteuid() == 0
        if immutable:
            subprocess.run(["chattr", "+i", locked], check=True)
        else:
            os.chmod(locked, 0o500)
        try:
            for command, verb, ext in writers:
                for words, folder in causes:
                    with self.subTest(command=command, cause=words):
                        target = os.path.join(folder, "x." + ext)
                        r = self.cvhost(["--script", self.script("w.scr", ["_line", "0,0", "1,1", "", command,
                                                                          target, "(princ)"])])
                        self.assertIn(f"Unable to {verb} {target}: {words}\n", r.stdout)
                        self.assertNotIn("already exists", r.stdout)
        finally:
            if immutable:
                subprocess.run(["chattr", "-i", locked], check=True)
            os.chmod(locked, 0o700)
        r = self.cvhost(["--script", self.script("o.scr", ["OPEN", os.path.join(in_the_way, "none.dwg")])])
        self.assertIn("Unable to open " + os.path.join(in_the_way, "none.dwg") + ": file not found", r.stdout)

    def test_german_texts_say_the_cause_with_their_umlauts(self):
        # The joint asks in German; a part's request shows its umlauts; a
        # missing Tarvix drawing is said to be missing; a missing menu is no
        # fatal fault.
        r = self.cvhost(self.modules + ["--script", self.script("g.scr", [
            "(C:fKelmonda)", "select libralist 1", "select sizelist 1", "ok", "0,0", "10,0", "40,0",
            "(C:fKelmonda)", "select libralist 0", "select varialist 0", "select valuelist 1", "ok",
            "set edb1 40", "ok", "100,50", "0",
            "TVXOPEN", "C:\\nix.tvx",
            "CRVNLOADMAINMENU", "C:\\nix.cvm",
            "CRVNUISYNC"])])
        out = r.stdout
        self.assertIn("Startpunkt der Verschraubung: ", out)
        self.assertNotIn("point of joint", out)
        self.assertIn('txt1  text "Schaftlänge l"', out)
        self.assertIn("C:\\nix.tvx\nDie Datei wurde nicht gefunden.", out)
        self.assertNotIn("errno", out)
        self.assertIn("Menüdatei kann nicht geöffnet werden: ", out)
        self.assertNotIn("Fatal", out)
        self.assertIn("Corvane Oberflächensynchronisation an", out)

    def test_files_that_cannot_be_used_are_said_with_their_reason(self):
        # A symbol drawing that is missing or holds nothing, and a missing
        # menu: the file and the reason in words, nothing inserted; a balloon
        # shows only the prompts it asks.
        empty = self.path("empty.scr")
        with open(empty, "w", encoding="utf-8") as f:
            f.write("_saveas\nC:\\detail.dwg\n")
        self.assertRan(self.cvhost(self.modules + ["--script", empty]))
        dxf = self.path("out.dxf")
        r = self.cvhost(self.modules + ["--dxf", dxf, "--script", self.script("m.scr", [
            "_line", "0,0", "100,0", "",
            "cv 1003 6 C:\\nix.dwg", "cv 1003 6 C:\\detail.dwg",
            "CRVNLOADMAINMENU", "C:\\gibtsnicht.cvm",
            "cv 1000 75 x", "50,0", "50,30", "", "", "", "", "", "", "^C"])])
        out = r.stdout
        self.assertIn("Die Symbolzeichnung kann nicht gelesen werden:\nC:\\nix.dwg\nDie Datei wurde nicht gefunden.", out)
        self.assertIn("Die Symbolzeichnung kann nicht gelesen werden:\nC:\\detail.dwg\n"
                      "Die Zeichnung enthält keine Elemente.", out)
        self.assertNotIn("eFileNotFound", out)
        self.assertIn("Menüdatei kann nicht geöffnet werden: ", out)
        self.assertIn("gibtsnicht.cvm\nDie Datei wurde nicht gefunden.", out)
        self.assertNotIn("Select block reference", out)
        self.assertIn("CV_POS_NORM <>: ", out)
        doc = harness.read_dxf(dxf)
        self.assertEqual(len(doc.modelspace().query("LINE")), 1, out)

    def test_commands_say_what_they_did(self):
        # A window into the work list, the transfer to the modeller (and with
        # the list empty again) and CVLWCONVERT each say what they did.
        r = self.cvhost(self.modules + ["--modeller", "running", "--script", self.script("s.scr", [
            "_line", "0,0", "10,0", "", "_line", "0,20", "10,20", "",
            "cv 1000 6 x", "-5,-5", "15,5", "^C",
            "cv 1002 24 arg", "cv 1002 24 arg", "CVLWCONVERT"])])
        self.assertRan(r)
        for line in ["In die Arbeitsliste aufgenommen: 1, in der Arbeitsliste: 1.",
                     "Elemente an das 3D-Programm übergeben: 1.",
                     "Die Arbeitsliste ist leer: nichts an das 3D-Programm übergeben.",
                     "Linienstärke nach Farbe gesetzt: 0 Elemente, 2 Bemaßungsstile."]:
            self.assertIn("\n" + line + "\n", r.stdout)

    def test_the_tarvix_file_dialog_says_it_was_cancelled(self):
        r = self.cvhost(self.modules + ["--script", self.script("f.scr", ["cv 1001 3 arg", "^C", "(princ)"])])
        after = r.stdout.split("File name: ", 1)[1]
        self.assertIn("*Cancel*", after.split("Command:", 1)[0], r.stdout)

    def test_a_cancelled_chart_is_a_step_of_its_own(self):
        # U takes back the cancelled request, naming it, and leaves the circle to the next U.
        out, doc = self.run_script(["_circle", "0,0", "5", "cv 1000 1 x", "0,0", "^C", "U"])
        self.assertIn("Command: U\nCV\n", out)
        self.assertEqual(len(doc.modelspace().query("CIRCLE")), 1)
        out, doc = self.run_script(["_circle", "0,0", "5", "cv 1000 1 x", "0,0", "^C", "U", "U"])
        self.assertIn("Command: U\nCV\nCommand: U\nCIRCLE\n", out)
        self.assertEqual(len(doc.modelspace().query("CIRCLE")), 0)

    def test_a_pick_on_a_host_line_keeps_the_drawing_scale(self):
        # At 1:5 a line the host drew carries no scale of the suite's: a point
        # picked on it, or its properties made current, leave the drawing at
        # 1:5, also in the saved drawing.
        saved = self.path("scale.dwg")
        for what, pick in [("point on its end", ["cv 1000 1 x", "50,0", "^C"]),
                           ("its properties made current", ["cv 1000 98 x", "25,0", "^C"])]:
            with self.subTest(what):
                script = self.script("s.scr", ["cv 1006 0 x", "5", "^C", "_line", "0,0", "50,0", ""] + pick +
                                     ["(cvgetscale)", "SAVEAS", saved])
                r = self.cvhost(self.modules + ["--script", script])
                self.assertRan(r)
                self.assertIn("(cvgetscale)\n5\n", r.stdout)
                r = self.cvhost(self.modules + ["--open", saved, "--script", self.script("t.scr", ["(cvgetscale)"])])
                self.assertIn("(cvgetscale)\n5\n", r.stdout)
                os.remove(saved)

    def test_sizes_of_nothing_are_refused(self):
        # A circle's radius, an ellipse's half-axes and an offset distance
        # are above 0; a fillet's radius and a chamfer's distances are 0 or
        # more: each refused answer is said and asked again.
        script = self.script("s.scr", [
            "cv 1000 14 x", "400,0", "R", "-5", "0", "5", "^C",
            "-STYLE", "Probe", "0,-60", "txt", "", "und", "1", "", "", "", "(princ)",
            "cv 1000 22 x", "200,200", "210,200", "A", "-10", "0", "10", "-5", "5", "^C",
            "_line", "0,100", "100,100", "", "_line", "0,100", "0,200", "",
            "cv 1000 41 x", "-3", "3", "5,105", "^C",
            "_line", "300,100", "400,100", "", "_line", "300,100", "300,200", "",
            "cv 1000 39 x", "-2", "2", "-1", "2", "350,100", "300,150", "^C",
            "_line", "0,-100", "100,-100", "",
            "cv 1000 37 x", "0", "-4", "4", "50,-99", "^C",
        ])
        dxf = self.path("out.dxf")
        r = self.cvhost(self.modules + ["--script", script, "--dxf", dxf])
        out, doc = r.stdout, harness.read_dxf(dxf)
        self.assertEqual(out.count("Value must be positive and nonzero."), 2 + 3 + 2, out)
        self.assertEqual(out.count("Value must be positive."), 3, out)
        self.assertEqual([round(c.dxf.radius, 6) for c in doc.modelspace().query("CIRCLE")], [5.0], out)
        ellipses = doc.modelspace().query("ELLIPSE")
        self.assertEqual(len(ellipses), 1, out)
        self.assertAlmostEqual(ellipses[0].dxf.major_axis.magnitude, 10.0, places=6)
        self.assertAlmostEqual(ellipses[0].dxf.ratio, 0.5, places=6)
        arcs = doc.modelspace().query("ARC")
        self.assertEqual([round(a.dxf.radius, 6) for a in arcs], [3.0], out)
        segments = harness.line_segments(doc.modelspace())
        self.assertTrue({((302.0, 100.0), (300.0, 102.0)), ((300.0, 102.0), (302.0, 100.0))} & set(segments), out)
        self.assertIn(((0.0, -96.0), (100.0, -96.0)), segments, out)
        self.assertIn("Invalid font name.", out)
        self.assertIn("Requires numeric value.", out)
        self.assertEqual(doc.styles.get("Probe").dxf.font, "txt")

    def test_balloon_quantities_are_numbers_in_both_lists(self):
        os.makedirs(os.path.join(self.root, "drives", "c", "proj"))
        script = self.script("b.scr", [
            "cv 1000 75 x", "5,0", "20,20", "7", "A-4711", "Welle", "3", "C45", "\"DIN 1\"", "^C",
            "SAVEAS", "C:\\proj\\Welle.dwg", "CRVNPOSLIST", "CRVNPARTLIST", "XLSAVE"])
        r = self.cvhost(self.modules + ["--spreadsheet", "installed", "--script", script])
        self.assertRan(r)
        with open(os.path.join(self.root, "drives", "c", "proj", "Welle.xls"), "rb") as f:
            book = openpyxl.load_workbook(f)
        positions = [[c.value for c in row] for row in book["Positionsliste"].iter_rows(min_row=2)]
        parts = [[c.value for c in row] for row in book["St\u00fcckliste"].iter_rows(min_row=2)]
        self.assertIn(3, [c for row in positions for c in row], positions)
        self.assertIn(3, [c for row in parts for c in row], parts)
        self.assertNotIn("3", [c for row in positions + parts for c in row])
        # A text that only looks like a number keeps its characters.
        self.assertIn("A-4711", [c for row in positions for c in row])


if __name__ == "__main__":
    harness.main()
