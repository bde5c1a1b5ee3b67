"""cvmenu end to end: on a fresh root the installed start files and menus read
without warning or default picture; a Tarvix menu and a user's start file with
an override word; pressed buttons print what they send; profile geometry."""

import re

import harness
from harness import run


class Cvmenu(harness.E2ETest):
    def cvmenu(self, args):
        return run(["cvmenu", "--root", self.root] + list(args))

    def test_installed_menus_read_cleanly(self):
        for menu in ["std.cvm", "P_DIM2.cvm", "std_m.cvm", "P_DIM2_m.cvm"]:
            r = self.cvmenu([menu])
            self.assertEqual(r.returncode, 0, r.stderr)
            lines = r.stdout.splitlines()
            head = re.fullmatch(r"menu own (\d+) .*\\menu\\" + re.escape(menu), lines[0])
            self.assertTrue(head, lines[0])
            buttons = [l for l in lines if l.startswith("button ")]
            self.assertEqual(len(buttons), int(head.group(1)))
            self.assertEqual(len(buttons), len(lines) - 1, r.stdout)
            for line in buttons:
                self.assertNotIn("defbut", line)

    def test_dimension_settings_press(self):
        r = self.cvmenu(["--press", "5", "--press", "16", "--press", "16", "P_DIM2.cvm"])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn('button 16 G 1006 57 "0" "Toleranzangabe" 16 0 26 0016_off.bmp 0016_on.bmp comp 16',
                      r.stdout)
        sends = [l for l in r.stdout.splitlines() if l.startswith("send ")]
        self.assertEqual(sends, ["send cv 1006 6 arg ", "send cv 1006 57 1 ", "send cv 1006 57 0 "])

    def test_escapes_only_when_cmdactive_is_exactly_1(self):
        for active, sent in [("1", "send \\e\\ecv 1006 6 arg "), ("2", "send cv 1006 6 arg "),
                             ("3", "send cv 1006 6 arg "), ("36", "send cv 1006 6 arg ")]:
            r = self.cvmenu(["--cmdactive", active, "--press", "5", "P_DIM2.cvm"])
            self.assertEqual(r.returncode, 0, r.stderr)
            sends = [l for l in r.stdout.splitlines() if l.startswith("send ")]
            self.assertEqual(sends, [sent], active)

    def test_tarvix_menu_and_override_word(self):
        words = " ".join(["ffff"] * 48)
        menu = self.path("t.mnu")
        with open(menu, "wb") as f:
            f.write(("Tarvix Menu\n4.4 A\n-\n-\n-\n"
                     "R5-2,0,0,2 1006 6 Pfeil\t1\t17x2+3+4\t0001 8000 0 0x1\n"
                     "G+ 20 2 Ortho\targ\t24x24+24+0\t" + words + "\n").encode("cp1252"))
        # Without a menu path no name resolves, not even an absolute one.
        start = self.write("start.f83", ': MENU_PATH "" ;\n: 20_2 DROP "_ortho" 1 ;\n')
        r = self.cvmenu(["--start", start, "--cmdactive", "1", "--press", "1", "--press", "2", menu])
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = r.stdout.splitlines()
        self.assertEqual(lines[0], "menu tarvix 2 " + menu)
        self.assertEqual(lines[1], 'button 1 R5 1006 6 "1" "Pfeil" 3 4 17 2 2,0,0,2 comp 1')
        self.assertEqual(lines[2], 'button 2 G 20 2 "arg" "Ortho" 24 0 24 24 1,0,0,1 comp 2')
        sends = [l for l in lines if l.startswith("send ")]
        self.assertEqual(sends, ["send \\e\\ecv 1006 6 1 ", "send _ortho", "send  "])

    def test_profile(self):
        r = self.cvmenu(["--profile"])
        self.assertEqual(r.stdout.splitlines(), ["main 0 0 656 137", "sub 656 0 396 137"])
        r = self.cvmenu(["--profile", "Corvane 2024"])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.splitlines(), ["main 0 0 656 137", "sub 656 0 396 137"])
        # A profile that is not there is named, and nothing is made for it.
        r = self.cvmenu(["--profile", "Nichtda"])
        self.assertEqual((r.returncode, r.stdout, r.stderr), (1, "", "cvmenu: no profile Nichtda\n"))
        self.assertNotIn("Nichtda", self.registry("HKCU"))


if __name__ == "__main__":
    harness.main()
