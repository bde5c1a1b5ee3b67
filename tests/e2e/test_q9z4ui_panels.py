"""The panel windows end to end: the panel plug-in makes the application and
loads the start menus (a user's start file names its own), a button pressed with
UIACTION draws a line, a toggle's look is seen in a UIPICTURE (stable facts
only: the colour inside its frame), and CVUISAVE writes a new menu file that
cvmenu reads back."""

import os
import re
import struct

import harness
from harness import run
from test_cvhost_picture import read_png

C = os.path.join("drives", "c")


def bmp24(width, height, rgb):
    row = (width * 3 + 3) // 4 * 4
    pixels = b"".join(bytes((rgb[2], rgb[1], rgb[0])) * width + b"\0" * (row - width * 3)
                      for _ in range(height))
    return (b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54)
            + struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, 0, 0, 0, 0, 0) + pixels)


class Panels(harness.E2ETest):
    def setUp(self):
        super().setUp()
        menu = ("Corvane Q9Z4 Menu\n5.30.0\n2\n0 0 200 60\n\n\n"
                "T\t0\t0\t\"_line 0,0 10,10 \"\t\"Linie\"\t0\t0\t0\n"
                "G\t21\t1\t\"arg\"\t\"Schalter\"\t5\t26\t0\n")
        self.put("m\\a.cvm", menu.encode("cp1252"))
        tarvix = ("Tarvix Menu\n4.4 A\n-\n-\n-\n"
                  "G+ 20 2 Ortho\targ\t24x24+24+0\t" + " ".join(["ffff"] * 48) + "\n")
        self.put("m\\t.mnu", tarvix.encode("cp1252"))
        self.put("m\\a.cvm_bitmaps\\0005_off.bmp", bmp24(24, 24, (255, 0, 0)))
        self.put("m\\a.cvm_bitmaps\\0005_on.bmp", bmp24(24, 24, (0, 0, 255)))
        # Forth texts take a backslash doubled.
        start = ': START_MAIN_MENU "C:\\\\m\\\\a.cvm" ;\n: 21_1 DROP "_redraw" 1 ;\n'
        self.put("Users\\corvane\\.Q9Z4ui-x64.f83", start.encode("cp1252"))

    def start(self, lines, png=None):
        script = self.script("s.scr", lines)
        args = ["--load", "CRVNQ9Z4ui18", "--load", "q9z4uitestplugin", "--script", script,
                "--dxf", self.path("out.dxf")]
        return self.cvhost(args)

    def test_start_press_look_and_save(self):
        # The second picture's file has a blank in its name and is given quoted.
        png_off, png_on = self.path("off.png"), self.path("on picture.png")
        r = self.start(["CVUIPANELS",
                        "UIPICTURE", "CV2007 Menu*", png_off,
                        "UIACTION", "CV2007 Menu*", "mouse 1001 down 5 5",
                        "UIACTION", "CV2007 Menu*", "mouse 1001 up 5 5",
                        "UIACTION", "CV2007 Menu*", "mouse 1002 down 5 5",
                        "UIACTION", "CV2007 Menu*", "mouse 1002 up 5 5",
                        "UIPICTURE", "CV2007 Menu*", '"' + png_on + '"',
                        "CVUIFORTH", "\"C:\\\\m\\\\t.mnu\" LOAD_SUB_MENU",
                        "CVUISAVE", "sub", "C:\\m\\neu.cvm",
                        "CVUIPANELS"])
        self.assertRan(r)
        out = r.stdout
        self.assertRegex(out, r'panel main "CV2007 Menu \(Corvane 2024\): \[C:\\m\\a\.cvm\]" -?\d+ -?\d+ \d+ \d+ 2')
        self.assertIn('button 1001 "0_0" 0 0 26 26 up bitmap 0', out)
        self.assertIn('button 1002 "21_1" 26 0 26 26 up bitmap 5', out)
        self.assertIn('button 1002 "21_1" 26 0 26 26 down bitmap 5', out)
        # A Tarvix menu, saved, is an own menu under its new name.
        self.assertIn('panel sub "CV2007 Menu (Corvane 2024): [C:\\m\\neu.cvm]"', out)
        # The pressed button drew its line.
        doc = harness.read_dxf(self.path("out.dxf"))
        lines = [(tuple(e.dxf.start)[:2], tuple(e.dxf.end)[:2]) for e in doc.modelspace().query("LINE")]
        self.assertEqual(lines, [((0.0, 0.0), (10.0, 10.0))])
        # The toggle showed its off picture, then, pressed, its on picture.
        for path, colour in [(png_off, (255, 0, 0)), (png_on, (0, 0, 255))]:
            width, height, rows = read_png(path)
            inside = [rows[y][x] for y in range(height) for x in range(width) if rows[y][x] == colour]
            self.assertEqual(len(inside), 24 * 24, path)
        # The saved menu reads back: its button, with pictures under a number it drew.
        r = run(["cvmenu", "--root", self.root, "C:\\m\\neu.cvm"])
        self.assertEqual(r.returncode, 0, r.stderr)
        buttons = [l for l in r.stdout.splitlines() if l.startswith("button ")]
        self.assertEqual(len(buttons), 1, r.stdout)
        found = re.search(r'button 1 G 20 2 "arg" "" (\d+) 24 0 (\d{4,5})_off\.bmp (\d{4,5})_on\.bmp', buttons[0])
        self.assertTrue(found, buttons[0])
        folder = os.path.join(self.root, C, "m", "neu.cvm_bitmaps")
        self.assertEqual(sorted(os.listdir(folder)), [found.group(2) + "_off.bmp", found.group(2) + "_on.bmp"])

    def test_buttons_follow_the_drawing_and_unload_is_clean(self):
        # The toggle 21/1 shows orthogonal mode.
        words = ': ORTHOMODE_0 0 1 21 ;\n: ORTHOMODE_1 0 1 21 ;\n'
        with open(os.path.join(self.root, C, "Users", "corvane", ".Q9Z4ui-x64.f83"), "ab") as f:
            f.write(words.encode("cp1252"))
        r = self.start(["SETVAR", "ORTHOMODE", "1", "CVUIPANELS",
                        "CRVNUINOSYNC", "SETVAR", "ORTHOMODE", "0", "CVUIPANELS",
                        "CRVNLOADMAINMENU", "", "CVUIPANELS",
                        "CRVNUISYNC", "CVUIPANELS",
                        "ARX", "U", "CRVNQ9Z4ui18",
                        "SETVAR", "ORTHOMODE", "1", "-LAYER", "M", "NEU", ""])
        self.assertRan(r)
        states = re.findall(r'button 1002 "21_1" 26 0 26 26 (up|down)', r.stdout)
        self.assertEqual(states, ["down", "down", "down", "up"], r.stdout)
        self.assertIn("Corvane Oberflächensynchronisation aus", r.stdout)
        self.assertIn("CRVNQ9Z4ui18 unloaded.", r.stdout)

    def test_installed_words_show_typed_requests_variables_and_presses(self):
        # The dimension menu of the installation in the main panel.
        words = ': START_MAIN_MENU "P_DIM2.cvm" ;\n: START_SUB_MENU "C:\\\\m\\\\a.cvm" ;\n'
        with open(os.path.join(self.root, C, "Users", "corvane", ".Q9Z4ui-x64.f83"), "ab") as f:
            f.write(words.encode("cp1252"))
        script = self.script("s.scr", [
            "CVUIPANELS",
            "cv", "1006", "57", "1",
            "SETVAR", "DIMBLK1", "_OPEN30",
            "UIACTION", "CV2007 Menu*", "mouse 1017 down 5 5",
            "UIACTION", "CV2007 Menu*", "mouse 1017 up 5 5",
            "CVUIPANELS"])
        r = self.cvhost(["--load", "cvacaddb24", "--load", "drafter24", "--load", "CRVNQ9Z4ui18",
                         "--load", "q9z4uitestplugin", "--script", script])
        self.assertRan(r)

        def states(text):
            found = re.findall(r'button \d+ "(1006_\d+)" \d+ \d+ 26 26 (up|down)', text)
            return {name: state for name, state in found}
        before, after = r.stdout.split("Command: cv", 1)
        self.assertEqual(states(before)["1006_57"], "up", before)
        shown = states(after.split("Command: CVUIPANELS", 1)[1])
        # The typed request, the variable and the pressed toggle each show.
        self.assertEqual(shown["1006_57"], "down")
        self.assertEqual(shown["1006_7"], "down")
        self.assertEqual(shown["1006_14"], "down")
        self.assertEqual(shown["1006_6"], "up")
        self.assertEqual(shown["1006_58"], "down")

    def test_editor_changes_a_command_that_the_saved_menu_keeps(self):
        editor = "Corvane Q9Z4 Men*"
        r = self.start(["UIACTION", "CV2007 Menu*", "mouse 1001 rdown 5 5 ctrl",
                        "UIACTION", "CV2007 Menu*", "mouse 1002 down 5 5",
                        "UIACTION", "CV2007 Menu*", "mouse 1002 up 5 5",
                        "UIACTION", editor, "press 1006",
                        "UIACTION", editor, 'set 1004 "_circle 5,5 2 "',
                        "UIACTION", editor, "set 1037 Kreis",
                        "UIACTION", editor, "press 1015",
                        "UIACTION", editor, "press 1024", "C:\\m\\a.cvm", "Yes",
                        "UIACTION", editor, "press 1025",
                        "CRVNLOADMAINMENU", "C:\\m\\a.cvm",
                        "UIACTION", "CV2007 Menu*", "mouse 1002 down 5 5",
                        "UIACTION", "CV2007 Menu*", "mouse 1002 up 5 5"])
        self.assertRan(r)
        with open(os.path.join(self.root, C, "m", "a.cvm"), encoding="cp1252") as f:
            self.assertIn('T\t0\t0\t"_circle 5,5 2 "\t"Kreis"', f.read())
        doc = harness.read_dxf(self.path("out.dxf"))
        circles = [(tuple(c.dxf.center)[:2], c.dxf.radius) for c in doc.modelspace().query("CIRCLE")]
        self.assertEqual(circles, [((5.0, 5.0), 2.0)])

    def test_caret_answers_run_and_a_menu_load_keeps_or_takes_blanks(self):
        # A parameter chaining answers with ^M draws its line when pressed.
        editor = "Corvane Q9Z4 Men*"
        with open(os.path.join(self.root, C, "m", "a.cvm"), "rb") as f:
            self.put("my menus\\b c.cvm", f.read())
        r = self.start(["UIACTION", "CV2007 Menu*", "mouse 1001 rdown 5 5 ctrl",
                        "UIACTION", "CV2007 Menu*", "mouse 1002 down 5 5",
                        "UIACTION", "CV2007 Menu*", "mouse 1002 up 5 5",
                        "UIACTION", editor, "press 1006",
                        "UIACTION", editor, "set 1004 _line^M0,0^M10,10^M^M",
                        "UIACTION", editor, "press 1015",
                        "UIACTION", editor, "press 1024", "C:\\m\\a.cvm", "Yes",
                        "UIACTION", editor, "press 1025",
                        "CRVNLOADMAINMENU", "C:\\m\\a.cvm",
                        "UIACTION", "CV2007 Menu*", "mouse 1002 down 5 5",
                        "UIACTION", "CV2007 Menu*", "mouse 1002 up 5 5",
                        "^C",
                        # A menu that cannot be read leaves the loaded one.
                        "CRVNLOADMAINMENU", "C:\\nix\\da.cvm", "CVUIPANELS",
                        # Names with blanks, plain and quoted.
                        "CRVNLOADMAINMENU", "C:\\my menus\\b c.cvm", "CVUIPANELS",
                        "CRVNLOADSUBMENU", '"C:\\my menus\\b c.cvm"', "CVUIPANELS"])
        self.assertRan(r)
        self.assertNotIn("Unknown command", r.stdout)
        lines = [(tuple(e.dxf.start)[:2], tuple(e.dxf.end)[:2])
                 for e in harness.read_dxf(self.path("out.dxf")).modelspace().query("LINE")]
        self.assertEqual(lines, [((0.0, 0.0), (10.0, 10.0))])
        missing, plain, quoted = r.stdout.split("Command: CVUIPANELS")[1:4]
        self.assertIn("Menüdatei kann nicht geöffnet werden: ", r.stdout)
        self.assertNotIn("Fatal", r.stdout)
        self.assertRegex(missing, r'panel main "[^"]*a\.cvm\]" .* 2\n')
        self.assertRegex(plain, r'panel main "[^"]*my menus\\b c\.cvm\]" .* 2\n')
        self.assertRegex(quoted, r'panel sub "[^"]*my menus\\b c\.cvm\]" .* 2\n')


if __name__ == "__main__":
    harness.main()
