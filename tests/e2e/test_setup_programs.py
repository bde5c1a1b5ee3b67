"""The set-up programs on a fresh machine: cvhost lays out the installation
and the host's registration; CreateCorvaneProfile, driven by a script,
writes the host profile from its template and the two shortcuts, whose
target starts cvhost with the profile and the drawing template."""

import os
import re
import subprocess

import harness
from test_tvxopen import TarvixFile

SOURCE = os.environ.get("CORVANE_SOURCE_DIR", "")
LOCATION = "C:\\Program Files\\Wexmoor\\Corvane 2024\\"


def native(root, windows_path):
    """The file of a Windows-style path on the stand-in machine."""
    drive, rest = windows_path.split(":", 1)
    return os.path.join(root, "drives", drive.lower(), *[p for p in rest.split("\\") if p])


def read_link(path):
    with open(path, encoding="utf-8") as f:
        return dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)


class CreateProfile(harness.E2ETest):
    def setUp(self):
        super().setUp()
        self.assertRan(self.cvhost([], stdin_text=""))

    def profile(self, lines):
        return harness.run(["CreateCorvaneProfile", "--root", self.root], stdin_text="\n".join(lines) + "\n")

    def arg_file(self, name="Corvane 2024"):
        return native(self.root, LOCATION + "acad\\" + name + ".arg")

    def links(self, name="Corvane 2024"):
        return (native(self.root, "C:\\Users\\Public\\Desktop\\" + name + ".lnk"),
                native(self.root, "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Corvane 2024\\"
                       + name + ".lnk"))

    def test_profile_and_shortcuts_start_the_host(self):
        r = self.profile(["ok"])
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        # The profile is the template with the four placeholders filled in.
        with open(os.path.join(SOURCE, "install", "files", "acad", "corvane2024.arg"), encoding="utf-8") as f:
            template = f.read().splitlines()
        with open(self.arg_file(), encoding="utf-8", newline="") as f:
            written = f.read()
        self.assertTrue(written.endswith("\r\n"))
        doubled = LOCATION.replace("\\", "\\\\")
        expected = [line.replace("<ACAD_VER>", "R24.0").replace("<ACAD_CURVER>", "ACAD-7101:407")
                    .replace("<CV_PROFILE>", "Corvane 2024").replace("<CV_INSTPATH>", doubled) for line in template]
        self.assertEqual(written.split("\r\n")[:-1], expected)

        for link in self.links():
            fields = read_link(link)
            self.assertEqual(fields["Path"], "C:\\Program Files\\Autodesk\\AutoCAD 2024\\acad.exe")
            self.assertEqual(fields["Arguments"], '/p "' + LOCATION + 'acad\\Corvane 2024.arg" /t "' + LOCATION
                             + 'template\\corvane2024.dwt"')
            self.assertEqual(fields["WorkingDirectory"], "C:\\Program Files\\Autodesk\\AutoCAD 2024\\UserDataCache\\")
            self.assertEqual(fields["IconLocation"], LOCATION + "bin\\CreateCorvaneProfile.exe")
            self.assertEqual(fields["Description"], "Corvane 2024 starten")

    def test_the_shortcut_starts_the_host_with_the_suite(self):
        self.assertEqual(self.profile(["ok"]).returncode, 0)
        fields = read_link(self.links()[0])
        # Every file the shortcut and its profile name is one the installation has.
        arguments = [a or b for a, b in re.findall(r'"([^"]*)"|(\S+)', fields["Arguments"])]
        self.assertEqual([arguments[0], arguments[2]], ["/p", "/t"])
        with open(self.arg_file(), encoding="utf-8") as f:
            named = re.findall(r'"\d+Startup"="([^"]*)"|"QnewTemplate"="([^"]*)"', f.read())
        for path in [arguments[1], arguments[3]] + [(a or b).replace("\\\\", "\\") for a, b in named]:
            self.assertTrue(os.path.isfile(native(self.root, path)), path)

        # Started as the shortcut says, the host loads every module of the suite,
        # takes the profile's support path and starts from the profile's template.
        script = ['(princ (strcat "ACAD=" (getenv "ACAD")))', "QNEW"]
        started = subprocess.run([native(self.root, fields["Path"]), "--root", self.root] + arguments,
                                 input="\n".join(script) + "\n", capture_output=True, text=True,
                                 timeout=harness.TIMEOUT)
        self.assertEqual(started.returncode, 0, started.stdout + started.stderr)
        with open(os.path.join(harness.BIN, os.pardir, "corvane-modules.txt"), encoding="utf-8") as f:
            for module in f.read().split():
                self.assertIn(module + ".arx loaded.", started.stdout)
        self.assertIn("ACAD=" + LOCATION + "acad;", started.stdout)
        self.assertNotIn("Enter template file name", started.stdout)
        self.assertNotIn("Unknown command", started.stdout)
        self.assertEqual(started.stderr, "")

    def test_answers_and_refusals(self):
        # (script, exit code, what the output holds, profile written, links written)
        cases = [
            (["uncheck 1002", "ok"], 0, "", False, False),
            # The names are editable only after a right click with Ctrl held.
            (["set 1003 Neu", "mouse . rdown 10 10", "set 1003 Neu", "cancel"], 0, "Control 1003 is read-only",
             False, False),
            (["mouse . rdown 10 10 ctrl", "set 1006 \"\"", "ok"], 0, "", True, False),
            (["mouse . rdown 10 10 ctrl", "set 1003 ..\\..\\x", "ok", "cancel"], 0,
             "kann kein Dateiname sein", False, False),
            (["mouse . rdown 10 10 ctrl", "set 1003 Neu", "ok"], 0, "", False, True),
            # A profile asked for without a name is refused; the dialog stays open.
            (["mouse . rdown 10 10 ctrl", "set 1003 \"\"", "ok", "ok", "cancel"], 0,
             "Profilnamen an.\nAnswer (OK): ok\nDialog \"Corvane 2024 (5.30) Profile erzeugen\" action: cancel",
             False, False),
        ]
        for script, code, text, profile, links in cases:
            with self.subTest(script=script):
                for path in (self.arg_file(),) + self.links():
                    if os.path.exists(path):
                        os.remove(path)
                r = self.profile(script)
                self.assertEqual(r.returncode, code, r.stdout + r.stderr)
                self.assertIn(text, r.stdout + r.stderr)
                self.assertEqual(os.path.exists(self.arg_file()), profile)
                self.assertEqual(all(os.path.exists(p) for p in self.links()), links)

        # An existing profile: No keeps it and the dialog open, Yes writes it again.
        self.assertEqual(self.profile(["ok"]).returncode, 0)
        os.remove(self.links()[0])
        r = self.profile(["ok", "No", "cancel"])
        self.assertIn("Das Profil Corvane 2024 existiert schon.", r.stdout + r.stderr)
        self.assertFalse(os.path.exists(self.links()[0]))
        r = self.profile(["ok", "Yes"])
        self.assertTrue(os.path.exists(self.links()[0]))

    def test_cvinstall_completes_an_older_installation(self):
        # A root laid out before the configurator's template was shipped, with
        # a file and a setting of the user's.
        acad = native(self.root, LOCATION + "acad")
        os.remove(os.path.join(acad, "corvane2006.dwt"))
        with open(os.path.join(acad, "cvfilter.scr"), "w", encoding="utf-8") as f:
            f.write("; mine\n")
        hives = (self.registry("HKLM"), self.registry("HKCU"))
        r = harness.run(["cvinstall", "--root", self.root])
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertTrue(os.path.isfile(os.path.join(acad, "corvane2006.dwt")))
        with open(os.path.join(acad, "cvfilter.scr"), encoding="utf-8") as f:
            self.assertEqual(f.read(), "; mine\n")
        self.assertEqual((self.registry("HKLM"), self.registry("HKCU")), hives)
        # The configurator's first OK names its template, and the import finds it.
        self.assertRan(harness.run(["Tvx2DwgConfig", "--root", self.root], stdin_text="ok\nYes\nYes\n"))
        t = TarvixFile()
        t.line(0, 0, 100, 0, pen=1)
        t.save(native(self.root, "C:\\z\\welle.tvx"))
        r = self.cvhost(["--load", "cvacaddb24", "--load", "drafter24", "--script",
                         self.script("open.scr", ["TVXOPEN", "C:\\z\\welle.tvx"])])
        self.assertRan(r)
        self.assertIn("Tarvix-Import: 1 Elemente, 1 Objekte erzeugt", r.stdout)

    def test_the_installation_alone_is_enough_for_the_profile(self):
        # cvinstall leaves the host's registration as well: CreateCorvaneProfile
        # finds the host without cvhost having started on the root.
        other = os.path.join(self.dir, "installed")
        r = harness.run(["cvinstall", "--root", other])
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        r = harness.run(["CreateCorvaneProfile", "--root", other], stdin_text="ok\n")
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertTrue(os.path.isfile(native(other, LOCATION + "acad\\Corvane 2024.arg")))
        host = native(other, "C:\\Program Files\\Autodesk\\AutoCAD 2024\\acad.exe")
        self.assertEqual(os.path.realpath(host), os.path.realpath(harness.program("cvhost")))

    def test_a_machine_without_the_suite_ends_with_exit_code_1(self):
        other = os.path.join(self.dir, "bare")
        r = harness.run(["CreateCorvaneProfile", "--root", other], stdin_text="ok\n")
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        self.assertIn("Key kann nicht gelesen werden:", r.stdout + r.stderr)


class AppManager(harness.E2ETest):
    KEY = "[HKEY_CURRENT_USER\\Software\\Wexmoor Software Entwicklungs GmbH\\Q9Z4\\5.30\\AppMgr"

    def manager(self, lines):
        r = harness.run(["CorvaneAppMgr", "--root", self.root], stdin_text="\n".join(lines) + "\n")
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        return r.stdout + r.stderr

    def profile_values(self, name):
        """The values of an application's key in the user hive, None when it is missing."""
        text = self.registry("HKCU")
        head = self.KEY + "\\" + name + "]"
        if head not in text:
            return None
        body = text.split(head, 1)[1].split("\n[", 1)[0]
        values = {}
        for line in body.strip().splitlines():
            key, value = line.split("=", 1)
            values[key.strip('"')] = int(value.split(":", 1)[1], 16) if value.startswith("dword:") else value
        return values

    def test_profiles_are_added_edited_made_current_and_deleted(self):
        out = self.manager(["press 4", "set 1002 Mechanik", "ok", "press 4", "ok", "ok"])
        self.assertEqual(self.profile_values("Mechanik"),
                         {"MainMenuX": 0, "MainMenuY": 0, "MainMenuWidth": 656, "MainMenuHeight": 137,
                          "SubMenuX": 656, "SubMenuY": 0, "SubMenuWidth": 396, "SubMenuHeight": 137})
        self.assertNotIn(self.KEY + "\\]", self.registry("HKCU"), "an empty name adds nothing")

        # With a title bar the heights are shown with it; OK without changes keeps them.
        hive = os.path.join(self.root, "registry", "HKCU.reg")
        with open(hive, encoding="utf-8") as f:
            text = f.read()
        text = text.replace('"SubMenuHeight"=dword:00000089', '"SubMenuHeight"=dword:00000089\n"MenuBarHeight"=dword:00000014')
        with open(hive, "w", encoding="utf-8") as f:
            f.write(text)
        out = self.manager(["select 1001 0", "press 5", "?", "ok", "ok"])
        self.assertIn('1007   edit           = "157"', out)
        self.assertEqual(self.profile_values("Mechanik")["MainMenuHeight"], 137)
        self.assertEqual(self.profile_values("Mechanik")["SubMenuHeight"], 137)
        out = self.manager(["select 1001 0", "press 5", "set 1006 700", "set 1007 177", "ok", "ok"])
        self.assertEqual(self.profile_values("Mechanik")["MainMenuWidth"], 700)
        self.assertEqual(self.profile_values("Mechanik")["MainMenuHeight"], 157)

        # Current, then deleted: the name stays current; the about box from the system menu.
        out = self.manager(["select 1001 0", "press 3", "press 6", "?", "sysmenu 16", "?", "ok", "ok"])
        self.assertIn('"CurrentAppName"="Mechanik"', self.registry("HKCU"))
        self.assertIsNone(self.profile_values("Mechanik"))
        self.assertIn('1000   edit           = "Mechanik"', out)
        self.assertIn("CorvaneAppMgr Version 1.0", out)

    def test_a_panel_keeps_one_row_of_buttons(self):
        # Heights below one row of buttons are refused as widths are, so the
        # panels of the next session still show their buttons.
        modules = []
        with open(os.path.join(os.path.dirname(os.path.abspath(harness.BIN)), "corvane-modules.txt")) as f:
            for name in f.read().split():
                modules += ["--load", name]
        panels = modules + ["--load", "q9z4uitestplugin", "--script", self.script("p.scr", ["CVUIPANELS"])]
        self.assertRan(self.cvhost(panels))
        for field, height in (("1007", "0"), ("1011", "25")):
            out = self.manager(["select 1001 0", "press 5", f"set {field} {height}", "ok", "?", "cancel", "ok"])
            self.assertIn("Bitte eine ganze Zahl zwischen 26 und 32767 eingeben.", out, field)
        r = self.cvhost(panels)
        self.assertRan(r)
        shown = re.findall(r'^panel (main|sub) ".*" -?\d+ -?\d+ \d+ (\d+) \d+$', r.stdout, re.M)
        self.assertEqual(shown, [("main", "137"), ("sub", "137")], r.stdout)

    def edit_hive(self, old, new):
        hive = os.path.join(self.root, "registry", "HKCU.reg")
        with open(hive, encoding="utf-8") as f:
            text = f.read()
        self.assertIn(old, text)
        with open(hive, "w", encoding="utf-8") as f:
            f.write(text.replace(old, new))

    def test_unsound_names_and_heights(self):
        # A name with a backslash is refused with a message; the dialog stays open.
        out = self.manager(["press 4", "set 1002 Werk\\Halle", "ok", "ok", "?", "cancel", "ok"])
        self.assertIn("kann kein Applikationsname sein", out)
        self.assertIn("1002   edit           = \"Werk\\Halle\"", out)
        self.assertNotIn(self.KEY + "\\Werk", self.registry("HKCU"))

        # A height below the title bar and one row of buttons is refused with
        # the range, the title bar's height included; the stored height stays.
        self.manager(["press 4", "set 1002 Mechanik", "ok", "ok"])
        self.edit_hive('"SubMenuHeight"=dword:00000089',
                       '"SubMenuHeight"=dword:00000089\n"MenuBarHeight"=dword:00000014')
        for height in ("5", "45"):
            out = self.manager(["select 1001 0", "press 5", "set 1007 " + height, "ok", "?", "cancel", "ok"])
            self.assertIn("Bitte eine ganze Zahl zwischen 46 und 32767 eingeben.", out, height)
            self.assertEqual(self.profile_values("Mechanik")["MainMenuHeight"], 137, height)

        # A panel narrower than one button would not show: the width is refused
        # with the range, the dialog stays open and the stored width stays.
        for width in ("0", "25", "4294967295"):
            out = self.manager(["select 1001 0", "press 5", "set 1006 " + width, "ok", "?", "cancel", "ok"])
            self.assertIn("Bitte eine ganze Zahl zwischen 26 und 32767 eingeben.", out, width)
            self.assertEqual(self.profile_values("Mechanik")["MainMenuWidth"], 656, width)

        # A current application longer than a new name may be does not keep OK from closing.
        long_name = "Applikation" * 13
        self.edit_hive('"CurrentAppName"="Corvane 2024"', '"CurrentAppName"="' + long_name + '"')
        out = self.manager(["?", "ok"])
        self.assertIn('1000   edit           = "' + long_name + '"', out)
        self.assertNotIn("nicht mehr als", out)


if __name__ == "__main__":
    harness.main()
