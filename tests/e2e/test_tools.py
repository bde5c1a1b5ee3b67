"""The developer tools and the dialog programs from the command line: every
program in bin/ gives the usage and exit 0 for --help (and -h), the usage on
the error output and exit 2 for an unknown option or an option without its
value, the option named in one wording; a missing file, a folder or an
unreadable file gives one line on the error output and exit 1; failures say
what happened, with an ended last line; file arguments are found from the
folder the program was started in."""

import os
import shutil
import subprocess

import harness


class Tools(harness.E2ETest):
    def test_answers_and_exit_codes(self):
        forth = self.write("ok.f83", "1 2 + DROP\n")
        bad_forth = self.write("bad.f83", "1 DROP\nNO-SUCH-WORD\n")
        long_forth = self.write("long.f83", ": COUNT-UP 0 1000 0 DO 1+ LOOP DROP ; COUNT-UP\n")
        garbage = self.write("garbage.bin", "not a library at all\n")
        unreadable = self.write("secret.bin", "x")
        os.chmod(unreadable, 0)
        missing = self.path("missing.bin")
        afile = self.write("afile", "x")
        bad_rc = self.write("bad.rc", "100 DIALOG 0, 0, 10, 10\nBEGIN SLIDER 1, 0, 0, 1, 1\nEND\n")
        env = {"CORVANE_ROOT": self.root}
        sample = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "fuzz", "kmdlib", "seeds",
                              "kmdlib_fuzz", "sample.kmd")

        # (arguments, exit code, stream, text it holds)
        cases = [
            (["f83run", "--help"], 0, "stdout", "usage: f83run FILE..."),
            (["tvxload", "--help"], 0, "stdout", "usage: tvxload FILE..."),
            (["kmdlib", "--help"], 0, "stdout", "usage: kmdlib LIBRARY"),
            (["Tvx2DwgConfig", "--help"], 0, "stdout", "usage: Tvx2DwgConfig [--root DIR]"),
            (["f83run"], 1, "stderr", "usage: f83run"),
            (["tvxload"], 1, "stderr", "usage: tvxload"),
            (["kmdlib"], 1, "stderr", "usage: kmdlib"),
            (["Tvx2DwgConfig", "--bogus"], 2, "stderr", "usage: Tvx2DwgConfig"),
            (["CreateCorvaneProfile", "--help"], 0, "stdout", "usage: CreateCorvaneProfile [--root DIR]"),
            (["CorvaneAppMgr", "--bogus"], 2, "stderr", "CorvaneAppMgr: unknown option --bogus"),
            (["dbsample", "--help"], 0, "stdout", "usage: dbsample DRAWING.dwg DRAWING.dxf"),
            (["dbsample"], 1, "stderr", "usage: dbsample"),
            (["dbsample", "--bogus", "a.dwg", "a.dxf"], 2, "stderr", "usage: dbsample"),
            (["pdmdouble", "--help"], 0, "stdout", "usage: pdmdouble --root DIR --config FILE [--script FILE]"),
            (["pdmdouble", "--bogus"], 2, "stderr", "usage: pdmdouble"),
            (["regsvr", "nosuch"], 1, "stderr", "regsvr: cannot read nosuch: file not found"),
            (["regsvr", "--bogus", "x"], 2, "stderr", "usage: regsvr"),
            (["f83run", forth], 0, "stderr", ""),
            (["f83run", bad_forth], 1, "stdout", "NO-SUCH-WORD"),
            (["f83run", bad_forth], 1, "stderr", f"f83run: {bad_forth}:2: "),
            (["f83run", "--max-steps", "100", long_forth], 1, "stdout", "Step limit exceeded"),
            (["f83run", "--max-steps", "0", long_forth], 0, "stderr", ""),
            (["f83run", "--max-steps", "many", forth], 1, "stderr", "f83run: --max-steps needs a count"),
            (["f83run", missing], 1, "stderr", f"f83run: cannot read {missing}: file not found"),
            (["f83run", self.dir], 1, "stderr", f"f83run: cannot read {self.dir}: it is a folder"),
            (["tvxload", self.dir], 1, "stderr", f"tvxload: cannot read {self.dir}: it is a folder"),
            (["tvxload", missing], 1, "stderr", "file not found"),
            (["tvxload", afile], 1, "stderr",
             f"tvxload: cannot read {afile}: not a Tarvix drawing (its first line is not \"Tarvix Drawing\")"),
            (["kmdlib", self.dir], 1, "stderr", f"kmdlib: cannot read {self.dir}: it is a folder"),
            (["kmdlib", missing], 1, "stderr", "file not found"),
            (["kmdlib", garbage], 1, "stdout", "error 42 Error: <"),
            (["Tvx2DwgConfig", "--root", afile], 1, "stderr", f"the root {afile} is not a folder"),
            (["Tvx2DwgConfig", "--root", self.root], 0, "stderr", ""),
            (["kmdlib", "--formula", "1/0"], 1, "stdout", "error "),
            (["kmdlib", "--elements", sample, "0", "0", "0"], 0, "stdout",
             'element 10500 0 0 0 0 0 class 1 face 0 text "" tag ""\n'
             'element 10000 8 0 8 40 0 class 1 face 0 text "" tag ""\nend 0 0\n'),
            (["kmdlib", "--elements", sample, "0", "x", "0"], 1, "stderr", "usage: kmdlib"),
            (["cvmenu", "--help"], 0, "stdout", "usage: cvmenu [--root DIR]"),
            (["cvrc", "--help"], 0, "stdout", "usage: cvrc SCRIPT.rc OUTPUT.cpp"),
            (["cvrc"], 1, "stderr", "usage: cvrc"),
            (["cvrc", missing, self.path("out.cpp")], 1, "stderr", f"cvrc: cannot read {missing}"),
            (["cvrc", bad_rc, self.path("out.cpp")], 1, "stderr", "line 2: unknown control statement SLIDER"),
            (["cvmenu"], 1, "stderr", "usage: cvmenu"),
            (["cvmenu", "--press", "x", "std.cvm"], 1, "stderr", "usage: cvmenu"),
            (["cvmenu", "--root", afile, "std.cvm"], 1, "stderr", f"the root {afile} is not a folder"),
            (["cvmenu", "--root", self.root, "missing.cvm"], 1, "stderr", "cvmenu: missing.cvm: no menu read"),
            (["cvmenu", "--root", self.root, "missing.cvm"], 1, "stdout", "werden: missing.cvm"),
            (["cvmenu", "--root", self.root, "--profile", "Nichtda"], 1, "stderr", "cvmenu: no profile Nichtda"),
            (["cvmenu", "--root", self.root, "--press", "99", "std.cvm"], 1, "stderr", "cvmenu: no button 99"),
        ]
        if os.geteuid() != 0:
            cases += [
                (["f83run", unreadable], 1, "stderr", "permission denied"),
                (["tvxload", unreadable], 1, "stderr", "permission denied"),
                (["kmdlib", unreadable], 1, "stderr", "permission denied"),
            ]
        for args, code, stream, text in cases:
            with self.subTest(args=args):
                r = run_env(args, env)
                out = r.stdout if stream == "stdout" else r.stderr
                self.assertEqual(r.returncode, code, r.stdout + r.stderr)
                self.assertIn(text, out)
                if code == 1 and stream == "stderr" and "usage" not in text:
                    self.assertEqual(r.stderr.count("\n"), 1, r.stderr)
                if code != 0:
                    self.assertTrue(r.stdout.endswith("\n") or not r.stdout, repr(r.stdout))


    def test_every_program_answers_help_and_an_unknown_option_alike(self):
        programs = {name for name in os.listdir(harness.BIN) if is_program(name) and not is_test_program(name)}
        self.assertEqual(programs, set(USER_PROGRAMS), "every program in bin/ is one of USER_PROGRAMS or a test's")
        env = {"CORVANE_ROOT": self.root}
        for name in USER_PROGRAMS:
            with self.subTest(program=name):
                r = run_env([name, "--help"], env)
                self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
                self.assertIn(f"usage: {name}".lower(), r.stdout.lower())
                r = run_env([name, "-h"], env)
                self.assertEqual(r.returncode, 0, "-h: " + r.stdout + r.stderr)
                self.assertIn(f"usage: {name}".lower(), r.stdout.lower())
                for option in ["--bogus", "-z"]:
                    r = run_env([name, option, "x"], env)
                    self.assertEqual(r.returncode, 2, option + ": " + r.stdout + r.stderr)
                    self.assertIn(f"{name}: unknown option {option}\n", r.stderr)
                    self.assertIn(f"usage: {name}".lower(), r.stderr.lower())

    def test_the_fuzz_script_answers_help_and_refuses_a_wrong_time_without_building(self):
        top = os.environ.get("CORVANE_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
        build = self.path("fuzz-build")
        env = dict(os.environ, CORVANE_FUZZ_BUILD=build)
        for args, code, stream, text in [(["-h"], 0, "stdout", "scripts/fuzz [SECONDS] [TARGET...]"),
                                         (["--help"], 0, "stdout", "scripts/fuzz [SECONDS] [TARGET...]"),
                                         (["ten"], 2, "stderr", "a whole number (not 'ten')")]:
            with self.subTest(args=args):
                r = subprocess.run([os.path.join(top, "scripts", "fuzz")] + args, stdin=subprocess.DEVNULL,
                                   capture_output=True, text=True, timeout=60, env=env)
                self.assertEqual(r.returncode, code, r.stdout + r.stderr)
                self.assertIn(text, getattr(r, stream))
                self.assertFalse(os.path.exists(build), "nothing is built")

    def test_an_option_without_its_value_is_named(self):
        env = {"CORVANE_ROOT": self.root}
        # (program, the options before the last one, the option left without its value)
        cases = [(name, [], "--root") for name in ["cvhost", "cvinstall", "regsvr", "pdmdouble", "Tvx2DwgConfig",
                                                    "CreateCorvaneProfile", "CorvaneAppMgr", "cvmenu"]]
        cases += [("pdmdouble", ["--root", self.root], "--config"), ("pdmdouble", ["--config", "c"], "--script"),
                  ("cvmenu", [], "--start"), ("cvmenu", [], "--cmdactive"), ("cvmenu", ["std.cvm"], "--press"),
                  ("cvhost", [], "--load"), ("f83run", [], "--max-steps"), ("kmdlib", [], "--formula"),
                  ("kmdlib", [], "--elements")]
        for name, before, option in cases:
            with self.subTest(program=name, option=option):
                r = run_env([name] + before + [option], env)
                self.assertEqual(r.returncode, 2, r.stdout + r.stderr)
                self.assertIn(f"{name}: option {option} needs a value\n", r.stderr)
                self.assertIn(f"usage: {name}".lower(), r.stderr.lower())

    def test_file_arguments_are_found_from_the_starting_folder(self):
        shutil.copyfile(os.path.join(FILES, "lib", "Q9Z4", "menu", "std.cvm"), self.path("t.cvm"))
        shutil.copyfile(os.path.join(FILES, "samples", "welle.tvx"), self.path("w.tvx"))
        shutil.copyfile(os.path.join(FILES, "Kelmonda", "Normteile", "NORMTEIL.KMD"), self.path("n.kmd"))
        os.symlink(os.path.join(harness.BIN, "Setwatch.so"), self.path("mine.so"))
        self.write("ok.f83", "1 2 + DROP\n")
        shutil.copyfile(os.path.join(FILES, "..", "..", "tools", "kmdmake", "NORMTEIL.txt"), self.path("d.txt"))
        self.write("a.rc", "STRINGTABLE\nBEGIN\n 1 \"a\"\nEND\n")
        self.write("s.scr", "_line\n0,0\n1,1\n\n")
        # (arguments, text of the output)
        cases = [
            (["cvmenu", "--root", self.root, "t.cvm"], "menu own"),
            (["tvxload", "w.tvx"], "load 0"),
            (["kmdlib", "n.kmd"], "variant Scheibe"),
            (["f83run", "ok.f83"], ""),
            (["kmdmake", "d.txt", "d.kmd"], ""),
            (["cvrc", "a.rc", "a.cpp"], ""),
            (["dbsample", "s.dwg", "s.dxf"], ""),
            (["regsvr", "--root", self.root, "mine.so"], "succeeded"),
            (["cvhost", "--root", self.root, "--script", "s.scr", "--dxf", "s2.dxf"], ""),
        ]
        for args, text in cases:
            with self.subTest(args=args):
                r = subprocess.run([harness.program(args[0])] + args[1:], cwd=self.dir, stdin=subprocess.DEVNULL,
                                   capture_output=True, text=True, timeout=harness.TIMEOUT)
                self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
                self.assertIn(text, r.stdout)
        for made in ["d.kmd", "a.cpp", "s.dwg", "s.dxf", "s2.dxf"]:
            self.assertTrue(os.path.isfile(self.path(made)), made)


# The programs a user runs, each in bin/; the others there are tests' helpers.
USER_PROGRAMS = ["cvhost", "cvinstall", "pdmdouble", "Tvx2DwgConfig", "CreateCorvaneProfile", "CorvaneAppMgr",
                 "cvmenu", "cvrc", "dbsample", "f83run", "kmdlib", "kmdmake", "regsvr", "tvxload"]
TEST_HELPERS = {"com_peer_child", "dde_peer_child", "fakebitmapeditor", "ui_child_program", "ui_dialog_app",
                "win_peer_child", "win_wmain_child"}


def is_program(name):
    path = os.path.join(harness.BIN, name)
    return os.path.isfile(path) and os.access(path, os.X_OK) and not name.endswith(".so")


def is_test_program(name):
    """The tests, the benchmarks and the tests' helpers, built beside the programs."""
    return name in TEST_HELPERS or name.endswith(("_tests", "_bench")) or name.startswith("bench_")
FILES = os.path.join(os.environ.get("CORVANE_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", "..")),
                     "install", "files")


def run_env(args, env):
    """A tool run with `env` added to the environment, without input."""
    full = dict(os.environ)
    full.update(env)
    return subprocess.run([harness.program(args[0])] + args[1:], stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=harness.TIMEOUT, env=full)


if __name__ == "__main__":
    harness.main()
