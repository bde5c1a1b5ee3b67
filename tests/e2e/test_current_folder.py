"""The programs' current folder: cvhost and the PDM double work in the
user's documents folder of the root, whatever Linux folder they are started
from. Relative names (a drawing saved by its default name, the PDM link's
error log) land there, and the Linux folder stays as it was; relative paths
on the command line still name files from where the program was started."""

import os
import subprocess

import harness
from harness import suite_modules


class CurrentFolder(harness.E2ETest):
    def setUp(self):
        super().setUp()
        self.here = self.path("here")
        os.mkdir(self.here)

    def documents(self, *names):
        return os.path.join(self.root, "drives", "c", "Users", "corvane", "Documents", *names)

    def run_here(self, args, stdin_text=None):
        return subprocess.run([harness.program(args[0])] + args[1:], input=stdin_text,
                              stdin=None if stdin_text is not None else subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=harness.TIMEOUT, cwd=self.here)

    def test_cvhost_writes_relative_names_into_the_documents_folder(self):
        # No PDM runs: the link's requests fail and go to its log.
        # QUIT, Yes, Enter at "Save drawing as <Drawing1.dwg>:" (the last line ends the Enter).
        self.script("s.scr", ["CRVNCMPINFO", "", "LINE", "0,0", "10,10", "", "QUIT", "Y", "", ""])
        r = self.run_here(["cvhost", "--root", self.root, "--load", "CRVNcmp24", "--script", "../s.scr"])
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(os.listdir(self.here), [])
        self.assertTrue(os.path.isfile(self.documents("Drawing1.dwg")), r.stdout)
        self.assertTrue(os.path.isfile(self.documents("log_dde.err")), r.stdout)

    def test_pdm_double_leaves_its_start_folder_as_it_was(self):
        self.write("pdm.cfg", "record part1\nfield FILE_NAME = C:\\part1.dwg\n")
        r = self.run_here(["pdmdouble", "--root", self.root, "--config", "../pdm.cfg"], stdin_text="")
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertTrue(r.stdout.startswith("ready "), r.stdout)
        self.assertEqual(os.listdir(self.here), [])

    def test_device_names_and_names_above_the_drive(self):
        # NUL takes the export; CON is refused with the reason; ".." stops at C:\.
        self.script("s.scr", ["LINE", "0,0", "10,10", "", "DXFOUT", "NUL", "DXFOUT", "CON",
                              "DXFOUT", "..\\..\\..\\..\\..\\up"])
        r = self.run_here(["cvhost", "--root", self.root, "--script", "../s.scr"])
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        self.assertIn("Unable to write CON.dxf: CON is a device, not a file", r.stdout + r.stderr)
        self.assertEqual(r.stderr.count("script line"), 1, r.stderr)
        self.assertTrue(os.path.isfile(os.path.join(self.root, "drives", "c", "up.dxf")))
        for name in ("NUL.dxf", "CON.dxf", "nul.dxf"):
            self.assertFalse(os.path.exists(self.documents(name)), name)
        self.assertEqual(os.listdir(self.here), [])
        # The root cvhost made is its user's alone.
        self.assertEqual(os.stat(self.root).st_mode & 0o777, 0o700)

    def test_every_name_of_the_root_keeps_its_rules(self):
        # The root given through a link: ".." still stops at C:\, and a name
        # the platform refuses is refused however a Linux path reaches a drive.
        real = self.path("real")
        os.mkdir(real, 0o700)
        named = self.path("named")
        os.symlink(real, named)
        clink = self.path("clink")
        os.symlink(os.path.join(real, "drives", "c"), clink)
        ways = ["/proc/self/cwd/via|cwd", clink + "/via|link", "/proc/self/root" + real + "/drives/c/via|proc",
                named + "/drives/c/via|named"]
        lines = ["LINE", "0,0", "10,10", "", "DXFOUT", "..\\" * 6 + "up"]
        for way in ways:
            lines += ["DXFOUT", way]
        self.script("s.scr", lines)
        r = self.run_here(["cvhost", "--root", named, "--script", "../s.scr"])
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        self.assertTrue(os.path.isfile(os.path.join(real, "drives", "c", "up.dxf")), r.stdout)
        self.assertFalse(os.path.exists(self.path("up.dxf")))
        made = [os.path.join(d, f) for d, _, files in os.walk(self.dir) for f in files if "via" in f]
        self.assertEqual(made, [])
        self.assertEqual(r.stdout.count("volume label syntax is incorrect"), len(ways), r.stdout)

    def test_a_linux_path_into_the_root_is_checked_where_it_lands(self):
        # Device names reached by a Linux path are devices as they are by a
        # Windows one, and ".." after a link leads where the system has it.
        clink = self.path("clink")
        os.symlink(os.path.join(self.root, "drives", "c"), clink)
        users = self.path("users")
        os.symlink(os.path.join(self.root, "drives", "c", "Users"), users)
        lines = ["LINE", "0,0", "10,10", ""]
        for name in (self.root + "/drives/c/aux", "/proc/self/cwd/CON.dxf", "/proc/self/cwd/lpt1",
                     clink + "/NUL.dxf", users + "/../x.dxf"):
            lines += ["DXFOUT", name]
        self.script("s.scr", lines)
        r = self.run_here(["cvhost", "--root", self.root] + suite_modules() + ["--script", "../s.scr"])
        for device in ("AUX", "CON", "LPT1"):
            self.assertIn(f"{device} is a device, not a file", r.stdout, r.stdout + r.stderr)
        made = sorted(os.path.relpath(os.path.join(d, f), self.dir) for d, _, files in os.walk(self.dir)
                      for f in files if f.lower().endswith(".dxf"))
        self.assertEqual(made, [os.path.join("root", "drives", "c", "x.dxf")])

    def test_quit_asks_before_replacing_an_earlier_drawing(self):
        # An earlier run left Drawing1.dwg; a later QUIT that saves under the
        # same name asks first: Yes replaces it, No asks for another name,
        # Esc ends QUIT with nothing written and the drawing still open.
        self.script("first.scr", ["LINE", "0,0", "10,10", "", "QUIT", "Y", "", ""])
        r = self.run_here(["cvhost", "--root", self.root, "--script", "../first.scr"])
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        earlier = self.documents("Drawing1.dwg")
        with open(earlier, "rb") as f:
            original = f.read()
        cases = [
            ("yes", ["Y"], True, None),
            ("no", ["N", "Other"], False, "Other.dwg"),
            ("esc", ["^C"], False, None),
        ]
        for case, answers, replaced, other in cases:
            with self.subTest(case):
                with open(earlier, "wb") as f:
                    f.write(original)
                self.script(case + ".scr", ["LINE", "0,0", "20,0", "", "LINE", "0,5", "20,5", "",
                                            "QUIT", "Y", ""] + answers + [""])
                r = self.run_here(["cvhost", "--root", self.root, "--script", "../" + case + ".scr"])
                self.assertIn("A drawing with this name already exists.", r.stdout, case)
                with open(earlier, "rb") as f:
                    self.assertEqual(f.read() != original, replaced, case + "\n" + r.stdout)
                if other:
                    self.assertTrue(os.path.isfile(self.documents(other)), r.stdout)

        # DXFOUT over an existing export asks too: No keeps it, Yes replaces it.
        for answer, replaced in (("N", False), ("Y", True)):
            with open(self.documents("x.dxf"), "w") as f:
                f.write("kept")
            self.script("dxf.scr", ["LINE", "0,0", "20,0", "", "DXFOUT", "x", answer, ""])
            r = self.run_here(["cvhost", "--root", self.root, "--script", "../dxf.scr"])
            self.assertIn("A file with this name already exists.", r.stdout)
            with open(self.documents("x.dxf")) as f:
                self.assertEqual(f.read() != "kept", replaced, answer + "\n" + r.stdout)


if __name__ == "__main__":
    harness.main()
