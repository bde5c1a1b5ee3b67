"""The README's features in the session scripts/run starts: scripts/run
itself (around a stand-in build whose programs are the built ones) runs the
first example of each README section on a fresh root, with the modules and
the outside programs it gives cvhost."""

import os
import stat
import subprocess

import harness

SOURCE = os.environ.get("CORVANE_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))

# The build is there already: the stand-in cmake has nothing to do.
CMAKE = "#!/bin/sh\nexit 0\n"


class RunSession(harness.E2ETest):
    def setUp(self):
        super().setUp()
        self.build = self.path("build")
        os.makedirs(self.build)
        os.symlink(harness.BIN, os.path.join(self.build, "bin"))
        open(os.path.join(self.build, "build.ninja"), "w").close()
        with open(os.path.join(self.build, "CMakeCache.txt"), "w") as f:
            f.write("CORVANE_TESTS:BOOL=OFF\nCORVANE_BENCH:BOOL=OFF\n")
        with open(os.path.join(harness.BIN, "..", "corvane-modules.txt"), encoding="utf-8") as f:
            modules = f.read()
        with open(os.path.join(self.build, "corvane-modules.txt"), "w", encoding="utf-8") as f:
            f.write(modules)
        self.stub = self.path("stub")
        os.makedirs(self.stub)
        cmake = os.path.join(self.stub, "cmake")
        with open(cmake, "w", encoding="utf-8") as f:
            f.write(CMAKE)
        os.chmod(cmake, os.stat(cmake).st_mode | stat.S_IXUSR)

    def run_command(self, args):
        env = dict(os.environ, PATH=self.stub + os.pathsep + os.environ["PATH"], CORVANE_RUN_BUILD=self.build)
        return subprocess.run([os.path.join(SOURCE, "scripts", "run"), "--root", self.root] + args, env=env,
                              cwd=self.dir, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=harness.TIMEOUT)

    def test_each_section_s_first_example(self):
        proj = ["SAVEAS", "C:\\proj\\Welle.dwg"]
        # (README section, script lines, a text of its output, a file of the root it makes)
        cases = [
            ("Commands", None, "Corvane 2024", "drives/c/corvane-demo.png"),
            ("Drawing with the suite's requests", ["cv 1000 1 x", "0,0", "10,0", "^C", "_zoom", "_e"], "", None),
            ("The scaled properties", ["_circle", "0,0", "10", "PROPERTIES", "10,0", "", "Durchmesser", "30", ""],
             "[Corvane 2007] Durchmesser", None),
            ("The transfer to the 3D modeller",
             ["_line", "0,0", "10,0", "", "cv 1000 5 arg", "5,0", "^C", "cv 1002 24 arg"], "",
             "office/modeller.log"),
            ("The spreadsheet export", proj + ["CRVNOPENSTLFILE"], "", "drives/c/proj/Welle.xls"),
            ("Interactive use", ["ORTHOMODE", "1"], "Enter new value for ORTHOMODE <0>:", None),
        ]
        os.makedirs(os.path.join(self.root, "drives", "c", "proj"))
        for section, lines, text, made in cases:
            with self.subTest(section=section):
                if lines is None:
                    args = ["--script", os.path.join(SOURCE, "scripts", "demo.scr")]
                else:
                    args = ["--script", self.script("s.scr", lines)]
                r = self.run_command(args)
                self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
                self.assertIn(text, r.stdout)
                for wrong in ["Unknown command", "nicht installiert", "not registered"]:
                    self.assertNotIn(wrong, r.stdout + r.stderr)
                if made:
                    self.assertTrue(os.path.exists(os.path.join(self.root, *made.split("/"))),
                                    r.stdout + r.stderr)


if __name__ == "__main__":
    harness.main()
