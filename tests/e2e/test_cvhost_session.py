"""cvhost as a drafter meets it: a changed drawing is offered for saving
before it goes, a piped script always runs, bad roots and arguments stop
cvhost before anything runs, with messages in words."""

import os
import pwd
import re
import shutil
import stat
import subprocess
import tempfile

import harness
from harness import read_dxf

LINE = ["_line", "0,0", "10,0", ""]


class SaveChanges(harness.E2ETest):
    def kinds(self, dwg):
        out = self.path("check.dxf")
        r = self.cvhost(["--open", dwg, "--dxf", out])
        self.assertRan(r)
        return sorted(e.dxftype() for e in read_dxf(out).modelspace())

    def test_quit_and_close_ask_yes_no_cancel(self):
        dwg = self.path("kept.dwg")
        cases = [
            # (answers after the command, saved file expected, what the drawing holds)
            ("_quit", ["_yes", dwg], True, ["LINE"]),
            ("_quit", ["", dwg], True, ["LINE"]),      # Enter is Yes; a new drawing asks its name
            ("_close", ["_y", dwg], True, ["LINE"]),
            ("_quit", ["_no"], False, None),
            # Cancel keeps the session: the drawing is still there to be saved.
            ("_quit", ["_cancel", "_circle", "0,0", "5", "_saveas", dwg, "_quit"], True,
             ["CIRCLE", "LINE"]),
        ]
        for command, answers, saved, kinds in cases:
            with self.subTest(command=command, answers=answers):
                if os.path.exists(dwg):
                    os.remove(dwg)
                r = self.cvhost([], stdin_text="\n".join(LINE + [command] + answers) + "\n")
                self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
                self.assertIn("Save changes to Drawing1.dwg? [Yes/No/Cancel] <Yes>:", r.stdout)
                self.assertEqual(os.path.exists(dwg), saved, r.stdout)
                if saved:
                    self.assertEqual(self.kinds(dwg), kinds)

    def test_unchanged_drawing_and_exported_runs_do_not_ask(self):
        dxf = self.path("o.dxf")
        for args, script in (([], ["_quit"]), (["--dxf", dxf], LINE + ["_quit"])):
            with self.subTest(args=args):
                r = self.cvhost(args, stdin_text="\n".join(script) + "\n")
                self.assertRan(r)
                self.assertNotIn("Save changes", r.stdout)
        self.assertEqual([e.dxftype() for e in read_dxf(dxf).modelspace()], ["LINE"])


class PipedScript(harness.E2ETest):
    def test_piped_script_runs_with_save_and_dxf(self):
        dwg, dxf = self.path("p.dwg"), self.path("p.dxf")
        r = self.cvhost(["--save", dwg, "--dxf", dxf],
                        stdin_text="_circle\n0,0\n5\n_line\n0,0\n1,1\n\n")
        self.assertRan(r)
        kinds = sorted(e.dxftype() for e in read_dxf(dxf).modelspace())
        self.assertEqual(kinds, ["CIRCLE", "LINE"])
        self.assertTrue(os.path.getsize(dwg) > 0)


class BadArguments(harness.E2ETest):
    def test_bad_roots_stop_before_anything_runs(self):
        afile = self.write("afile", "x")
        locked = self.path("locked")
        os.mkdir(locked)
        os.chmod(locked, stat.S_IRUSR | stat.S_IXUSR)
        try:
            self.check_bad_roots(afile, locked)
        finally:
            os.chmod(locked, stat.S_IRWXU)

    def check_bad_roots(self, afile, locked):
        cases = [
            (afile, "is not a folder"),
            (os.path.join(afile, "below"), "cannot create the root"),
        ]
        if os.geteuid() != 0:
            cases.append((locked, "permission denied"))
        out = self.path("o.dxf")
        for root, message in cases:
            with self.subTest(root=root):
                r = harness.run(["cvhost", "--root", root, "--dxf", out],
                                stdin_text="_line\n0,0\n1,1\n\n")
                self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
                self.assertIn(message, r.stderr)
                self.assertEqual(r.stderr.count("\n"), 1, r.stderr)
                self.assertEqual(r.stdout, "")
                self.assertFalse(os.path.exists(out))

    def test_a_drawing_named_alone_is_opened(self):
        dwg = self.path("named.dwg")
        self.assertRan(self.cvhost(["--save", dwg], stdin_text="\n".join(LINE) + "\n"))
        dxf = self.path("named.dxf")
        r = self.cvhost([dwg, "--dxf", dxf])
        self.assertRan(r)
        self.assertEqual([e.dxftype() for e in read_dxf(dxf).modelspace()], ["LINE"])

    def test_open_failures_say_what_happened(self):
        notdwg = self.write("text.dwg", "this is not a drawing")
        cases = [
            (self.dir, "is a folder"),
            (notdwg, "not a drawing file [eNotADrawingFile]"),
            (self.path("missing.dwg"), "file not found"),
        ]
        for opened, message in cases:
            with self.subTest(opened=opened):
                r = self.cvhost(["--open", opened])
                self.assertEqual(r.returncode, 1)
                self.assertIn(message, r.stderr)

    def test_damaged_drawing_is_named_as_damaged(self):
        dwg = self.path("d.dwg")
        self.assertRan(self.cvhost(["--save", dwg], stdin_text="\n".join(LINE) + "\n"))
        with open(dwg, "rb") as f:
            data = bytearray(f.read())
        data[len(data) // 2] ^= 0xFF
        with open(dwg, "wb") as f:
            f.write(bytes(data))
        r = self.cvhost(["--open", dwg])
        self.assertEqual(r.returncode, 1)
        self.assertIn("the file is damaged (checksum)", r.stderr)

    def test_failed_load_is_reported_once(self):
        r = self.cvhost(["--load", "nosuchmodule"], stdin_text="")
        self.assertEqual(r.returncode, 1)
        lines = [l for l in (r.stdout + r.stderr).splitlines() if "nosuchmodule" in l]
        self.assertEqual(len(lines), 1, r.stdout + r.stderr)


class RootOfAnotherUser(harness.E2ETest):
    """A root that another user made, or that others may write, is refused
    before anything is read or written there; the root without HOME is a
    folder of the user's own."""

    def run_as_victim(self, args, env, stdin_text="_line\n0,0\n1,1\n\n", uid=None):
        full = {k: v for k, v in os.environ.items() if k not in ("HOME", "CORVANE_ROOT")}
        full.update(env)
        who = {} if uid in (None, os.geteuid()) else {"user": uid, "group": uid, "extra_groups": []}
        return subprocess.run([harness.program(args[0])] + args[1:], input=stdin_text, env=full,
                              capture_output=True, text=True, timeout=harness.TIMEOUT, **who)

    def assertRefused(self, r, root, why):
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        self.assertIn(f"the root {root} {why}", r.stderr)
        self.assertEqual(r.stderr.count("\n"), 1, r.stderr)
        self.assertFalse(os.path.exists(os.path.join(root, "drives")), os.listdir(root))

    def test_the_root_without_home_is_made_for_the_user_alone(self):
        # A shared folder as /tmp is, on a way open to every user (the test's
        # own temporary folder may lie inside one that only its owner enters).
        tmp = tempfile.mkdtemp(prefix="cv-e2e-shared-", dir="/tmp")
        self.addCleanup(shutil.rmtree, tmp, True)
        os.chmod(tmp, 0o1777)
        root = os.path.join(tmp, f"corvane-{os.geteuid()}")
        if os.geteuid() == 0:
            # Another user makes the folder first, open to all.
            subprocess.run(["mkdir", "-m", "777", root], user=65534, check=True)
            r = self.run_as_victim(["cvhost", "--save", "C:\\secret.dwg"], {"TMPDIR": tmp})
            self.assertRefused(r, root, "belongs to another user")
            subprocess.run(["rmdir", root], user=65534, check=True)
        r = self.run_as_victim(["cvhost", "--save", "C:\\secret.dwg"], {"TMPDIR": tmp})
        self.assertRan(r)
        self.assertEqual(stat.S_IMODE(os.stat(root).st_mode), 0o700)
        self.assertTrue(os.path.isfile(os.path.join(root, "drives", "c", "secret.dwg")))

    def other_user(self, *command):
        subprocess.run(list(command), user=65534, check=True)

    def shared_folder(self):
        """A folder as /tmp is: every user makes folders of their own in it,
        none may move another's."""
        shared = tempfile.mkdtemp(prefix="cv-e2e-two-", dir="/tmp")
        self.addCleanup(shutil.rmtree, shared, True)
        os.chmod(shared, 0o1777)
        return shared

    def test_entries_planted_while_the_root_was_open_are_refused(self):
        if os.geteuid() != 0:
            self.skipTest("another user is needed: only root may act as one here")
        shared = self.shared_folder()
        root = os.path.join(shared, "vr")
        os.mkdir(root)
        os.chmod(root, 0o777)
        self.assertRefused(self.run_as_victim(["cvhost", "--root", root], {}), root,
                           "may be written by other users: make it yours alone (chmod go-w")
        # Meanwhile another user links registry and drives to folders of their own.
        theirs = os.path.join(shared, "theirs")
        self.other_user("mkdir", "-m", "777", theirs)
        for entry in ("registry", "drives"):
            self.other_user("mkdir", "-m", "777", os.path.join(theirs, entry))
            self.other_user("ln", "-s", os.path.join(theirs, entry), os.path.join(root, entry))
        os.chmod(root, 0o755)
        r = self.run_as_victim(["cvhost", "--root", root, "--save", "C:\\secret.dwg"], {})
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        self.assertIn(f"the root {root} has an entry registry that is a link out of the root", r.stderr)
        self.assertEqual(r.stderr.count("\n"), 1, r.stderr)
        for entry in ("registry", "drives"):
            self.assertEqual(os.listdir(os.path.join(theirs, entry)), [], entry)

    def test_a_root_in_a_folder_others_may_write_is_refused(self):
        if os.geteuid() != 0:
            self.skipTest("another user is needed: only root may act as one here")
        # The victim's root in another user's folder open to all, without the
        # sticky bit: that user could move it away and put their own there.
        theirs = os.path.join(self.shared_folder(), "theirs")
        self.other_user("mkdir", "-m", "777", theirs)
        root = os.path.join(theirs, "vr")
        os.mkdir(root, 0o700)
        r = self.run_as_victim(["cvhost", "--root", root, "--save", "C:\\secret.dwg"], {})
        self.assertRefused(r, root, f"lies in {theirs}, which other users may write")

    def as_user(self, uid, *command):
        who = {} if uid == os.geteuid() else {"user": uid, "group": uid, "extra_groups": []}
        subprocess.run(list(command), check=True, **who)

    def test_a_root_in_a_folder_of_another_user_is_refused(self):
        if os.geteuid() != 0:
            self.skipTest("two users are needed: only root may act as others here")
        # The second victim is a user without an account: an id no one has.
        spare = next(uid for uid in range(61000, 65000) if uid not in {p.pw_uid for p in pwd.getpwall()})
        victims = [os.geteuid()]
        if subprocess.run(["test", "-x", harness.program("cvhost")], user=spare, group=spare,
                          extra_groups=[]).returncode == 0:
            victims.append(spare)
        for victim in victims:
            # Another user's folder, open to all, then closed (or sticky): its
            # owner may still move the victim's root away and put a folder of
            # their own in its place while the victim works.
            for mode in ("755", "1777"):
                with self.subTest(victim=victim, mode=mode):
                    pub = os.path.join(self.shared_folder(), "pub")
                    self.other_user("mkdir", "-m", "777", pub)
                    root = os.path.join(pub, "vr")
                    self.as_user(victim, "mkdir", "-m", "700", root)
                    self.other_user("chmod", mode, pub)
                    r = self.run_as_victim(["cvhost", "--root", root, "--save", "C:\\secret.dwg"], {}, uid=victim)
                    self.assertRefused(r, root, f"lies in {pub}, which belongs to another user")
            # A way through root's folders and the victim's own is taken.
            with self.subTest(victim=victim, way="own"):
                own = os.path.join(self.shared_folder(), "own")
                self.as_user(victim, "mkdir", "-m", "755", own)
                root = os.path.join(own, "vr")
                r = self.run_as_victim(["cvhost", "--root", root, "--save", "C:\\secret.dwg"], {}, uid=victim)
                self.assertRan(r)
                self.assertEqual(os.stat(os.path.join(root, "drives", "c", "secret.dwg")).st_uid, victim)

    def test_every_program_refuses_a_root_others_may_write(self):
        shared = self.path("shared")
        os.mkdir(shared)
        os.chmod(shared, 0o777)
        roots = [(shared, "may be written by other users: make it yours alone (chmod go-w")]
        if os.geteuid() == 0:
            theirs = self.path("theirs")
            os.mkdir(theirs, 0o755)
            os.chown(theirs, 65534, 65534)
            roots.append((theirs, "belongs to another user: give a root of your own"))
            mine = os.path.join(theirs, "vr")
            os.mkdir(mine, 0o700)
            roots.append((mine, f"lies in {theirs}, which belongs to another user"))
        for root, why in roots:
            for args, env in ((["cvhost", "--root", root], {}), (["cvhost"], {"CORVANE_ROOT": root}),
                              (["cvmenu", "--root", root, "std.cvm"], {}),
                              (["kmdlib", "x.kmd"], {"CORVANE_ROOT": root})):
                with self.subTest(root=root, args=args, env=env):
                    self.assertRefused(self.run_as_victim(args, env), root, why)


class CommandLine(harness.E2ETest):
    def test_listing_lisp_lines_and_failing_lines(self):
        script = ["SETVAR", "?", "LIM*",
                  "(setq total", "(+ 40", "2))",
                  "_nosuchcommand",
                  "_circle", "0,0", "5"]
        r = self.cvhost([], stdin_text="\n".join(script) + "\n")
        self.assertEqual(r.returncode, 1)
        self.assertRegex(r.stdout, r"\nLIMMAX +420(\.0*)?,297\n")
        self.assertNotIn("DBMOD", r.stdout)
        self.assertIn("\n42\n", r.stdout)
        self.assertEqual(r.stderr.splitlines()[0],
                         'cvhost: script line 7: Unknown command "NOSUCHCOMMAND".')
        # The run ends its last line without an empty one.
        self.assertFalse(r.stdout.endswith("\n\n"), repr(r.stdout[-40:]))


    def test_the_record_of_failing_lines_keeps_the_last_few_cut_to_a_line(self):
        script = ["_nosuch" + "x" * 4000 + str(i) for i in range(1, 101)]
        r = self.cvhost([], stdin_text="\n".join(script) + "\n")
        self.assertEqual(r.returncode, 1)
        errors = r.stderr.splitlines()
        self.assertEqual(errors[-1], "cvhost: 100 input error(s) in the script")
        listed = [line for line in errors if line.startswith("cvhost: script line")]
        self.assertEqual(len(listed), 64)
        self.assertTrue(listed[0].startswith('cvhost: script line 37: Unknown command "NOSUCHXXX'), listed[0])
        self.assertTrue(listed[-1].startswith("cvhost: script line 100: "), listed[-1])
        self.assertTrue(all(len(line) < 300 and line.endswith("...") for line in listed), listed[-1])


class CommandList(harness.E2ETest):
    def test_every_host_command_is_in_the_editors_readme(self):
        r = harness.run(["cvhost", "--commands"])
        self.assertRan(r)
        names = r.stdout.split()
        self.assertIn("LINE", names)
        self.assertIn("QUIT", names)
        readme = os.path.join(os.environ["CORVANE_SOURCE_DIR"], "host", "ed", "README.md")
        with open(readme, encoding="utf-8") as f:
            words = set(re.findall(r"[-A-Z]+", f.read()))
        self.assertEqual([n for n in names if n not in words], [])
        self.assertIn("PROPERTIES", names)

    def test_module_commands_are_listed_with_their_module(self):
        r = harness.run(["cvhost", "--root", self.root, "--load", "cvacaddb24", "--load", "drafter24",
                         "--commands"])
        self.assertRan(r)
        lines = r.stdout.splitlines()
        for line in ("LINE", "PROPERTIES", "TVXOPEN (drafter24)", "CVSETSCALE (drafter24)",
                     "CVOPTIONS (cvacaddb24)"):
            self.assertIn(line, lines)
        self.assertNotIn("loaded", r.stdout)


class Installed(harness.E2ETest):
    def test_installed_cvhost_runs_with_its_modules(self):
        prefix = self.path("prefix")
        r = subprocess.run(["cmake", "--install", os.getcwd(), "--prefix", prefix],
                           capture_output=True, text=True, timeout=harness.TIMEOUT)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        host = os.path.join(prefix, "bin", "cvhost")
        dxf = self.path("i.dxf")
        r = subprocess.run([host, "--root", self.root, "--load", "cvacaddb24", "--dxf", dxf],
                           input="\n".join(LINE) + "\n", capture_output=True, text=True,
                           timeout=harness.TIMEOUT)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("cvacaddb24.arx loaded.", r.stdout)
        self.assertEqual([e.dxftype() for e in read_dxf(dxf).modelspace()], ["LINE"])


if __name__ == "__main__":
    harness.main()
