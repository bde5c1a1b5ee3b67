"""cvhost --serve: after its script it takes commands from standard input and
from other programs of the root (WM_COPYDATA to its main window "cvhost"),
serving them while it waits, and ends only at QUIT or SIGTERM."""

import os
import pty
import select
import signal
import subprocess
import threading
import time

import harness
from harness import read_dxf


class Serve(harness.E2ETest):
    def setUp(self):
        super().setUp()
        self.started = []

    def tearDown(self):
        # Before the root goes: a server still running is killed.
        for p in self.started:
            if p.poll() is None:
                p.kill()
            p.wait()
            for f in (p.stdin, p.stdout, p.stderr):
                f.close()
        super().tearDown()

    def start(self, args):
        env = dict(os.environ, CORVANE_ROOT=self.root)
        p = subprocess.Popen([harness.program("cvhost"), "--root", self.root, "--serve"] + args,
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        self.started.append(p)
        self.assertTrue(self.announced(p), "cvhost did not announce itself")
        return p, env

    def send(self, env, text):
        if len(text) > 65536:
            # Longer than an argument may be: sent from a file.
            name = self.path(f"sent{len(os.listdir(self.dir))}.txt")
            with open(name, "w", encoding="utf-8") as f:
                f.write(text)
            text = "@" + name
        return subprocess.run([harness.program("win_peer_child"), "send", "cvhost", text], env=env,
                              capture_output=True, text=True, timeout=harness.TIMEOUT)

    def test_input_and_copied_text_reach_the_command_line_until_quit(self):
        dxf = self.path("out.dxf")
        p, env = self.start(["--dxf", dxf])
        p.stdin.write(b"_line\n0,0\n10,0\n\n")
        p.stdin.flush()
        # The line is drawn before the text arrives: each waits its turn at the prompt.
        sent = self.send(env, "_circle\n0,0\n5\nQUIT")
        self.assertEqual(sent.returncode, 0, sent.stdout + sent.stderr)
        self.assertEqual(sent.stdout.strip(), "sent 1 1")
        out, err = p.communicate(timeout=harness.TIMEOUT)
        self.assertEqual(p.returncode, 0, out.decode() + err.decode())
        kinds = sorted(e.dxftype() for e in read_dxf(dxf).modelspace())
        self.assertEqual(kinds, ["CIRCLE", "LINE"])
        self.assertFalse(os.path.exists(os.path.join(self.root, "ipc", str(p.pid))))

    def test_another_program_drives_the_running_application(self):
        dxf = self.path("out.dxf")
        p, env = self.start(["--dxf", dxf])
        r = subprocess.run([harness.program("com_peer_child"), "app", "_circle 0,0 3\nQUIT\n"], env=env,
                           capture_output=True, text=True, timeout=harness.TIMEOUT)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("name cvhost", r.stdout)
        self.assertEqual(p.wait(timeout=harness.TIMEOUT), 0)
        self.assertEqual([e.dxftype() for e in read_dxf(dxf).modelspace()], ["CIRCLE"])

    def test_another_program_calls_the_application_by_its_dual_interfaces(self):
        dxf = self.path("out.dxf")
        p, env = self.start(["--dxf", dxf])
        r = subprocess.run([harness.program("com_peer_child"), "typed", "C:\\typed.dwg"], env=env,
                           capture_output=True, text=True, timeout=harness.TIMEOUT)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        lines = r.stdout.splitlines()
        for expected in ["application 00000000", "name cvhost", "add 00000000", "sendcommand 00000000",
                         "saveas 00000000", "fullname C:\\typed.dwg", "open 00000000", "active -1",
                         # a failure keeps its code and its text
                         "open missing 80004005", "error info Unable to open C:\\nowhere\\none.dwg: file not found",
                         "state 00000000", "quiescent -1", "one identity 1",
                         # interfaces the object lacks
                         "persist 80004002", "document as application 80004002",
                         "quit 00000000",
                         # the host gone: each proxy reports it
                         "after quit name 80010108", "after quit fullname 80010108",
                         "after quit quiescent 80010108", "after quit count 80010108"]:
            self.assertIn(expected, lines, r.stdout)
        self.assertEqual(p.wait(timeout=harness.TIMEOUT), 0)
        self.assertTrue(os.path.exists(os.path.join(self.root, "drives", "c", "typed.dwg")))
        self.assertEqual([e.dxftype() for e in read_dxf(dxf).modelspace()], ["CIRCLE"])

    def read_until(self, p, marker):
        """What cvhost writes until `marker` (or the time is up)."""
        seen = b""
        deadline = time.monotonic() + 10
        while marker not in seen and time.monotonic() < deadline:
            ready, _, _ = select.select([p.stdout], [], [], 0.1)
            if ready:
                chunk = os.read(p.stdout.fileno(), 65536)
                if not chunk:
                    break
                seen += chunk
        return seen

    def test_a_text_is_bounded_alike_however_it_is_sent(self):
        p, env = self.start([])
        # The same text of 2,400,160 characters in 41 lines, each way: refused
        # whole (by the window's sender already: it carries no more than the bound).
        text = ("(princ)" + " " * 59993 + "\n") * 40 + "x" * 120
        self.assertEqual(len(text), 2400160)
        self.assertNotEqual(self.send(env, text).returncode, 0)
        c = self.send_command(env, text)
        c.communicate(timeout=harness.TIMEOUT)
        self.assertNotEqual(c.returncode, 0)
        # A text still waiting from one way counts against a text of the other:
        # its first line takes seconds, the rest (a million characters) waits.
        rest = []
        reader = threading.Thread(target=lambda: rest.append(p.stdout.read()))
        reader.start()
        waiting = self.send(env, "y" * 1000000 + "\n" + "(setq aaaaaaaaaaaaaa 1)\n" * 41000)
        self.assertEqual(waiting.stdout.strip(), "sent 1 1")
        c = self.send_command(env, ("(princ)" * 142000 + "\n") * 2 + '(princ "came in")\n')
        c.communicate(timeout=harness.TIMEOUT)
        self.assertNotEqual(c.returncode, 0)
        p.send_signal(signal.SIGTERM)
        # The unknown command of the first line is an input error.
        self.assertEqual(p.wait(timeout=harness.TIMEOUT), 1)
        reader.join(timeout=harness.TIMEOUT)
        err = p.stderr.read()
        self.assertNotIn(b'(princ "came in")', rest[0])
        refusals = [l for l in err.decode().splitlines() if "cvhost: text" in l]
        self.assertEqual(refusals, [
            "cvhost: text sent to the command line: the text is longer than 2097152 characters",
            "cvhost: text sent to the command line: the command line has too much text waiting already"])

    def test_a_prompt_shows_when_asked_and_a_line_too_long_is_refused(self):
        dxf = self.path("out.dxf")
        p, env = self.start(["--dxf", dxf])
        p.stdin.write(b"_line\n")
        p.stdin.flush()
        # Before its answer is typed.
        self.assertIn(b"Specify first point:", self.read_until(p, b"Specify first point:"))
        _, err = p.communicate(input=b"x" * ((1 << 20) + 1) + b"\n0,0\n10,0\n\nQUIT\n",
                               timeout=harness.TIMEOUT)
        self.assertIn("cvhost: standard input: line 2 is longer than 1048576 characters", err.decode())
        self.assertEqual([e.dxftype() for e in read_dxf(dxf).modelspace()], ["LINE"])

    def assertServedUntilSigterm(self, p, env, seen):
        """While cvhost runs a long text whose start it has written (`seen`):
        what it writes is read all along (a full pipe would stop it), another
        program is served, and SIGTERM ends it there, before the text's last
        line."""
        rest = []
        reader = threading.Thread(target=lambda: rest.append(p.stdout.read()))
        reader.start()
        self.assertEqual(self.send(env, "(princ)").stdout.strip(), "sent 1 1")
        p.send_signal(signal.SIGTERM)
        self.assertEqual(p.wait(timeout=harness.TIMEOUT), 0)
        reader.join(timeout=harness.TIMEOUT)
        self.assertNotIn(b'(princ "end")', seen + rest[0])

    def send_command(self, env, text):
        """SendCommand of `text` on the active document by another program."""
        name = self.path(f"command{len(os.listdir(self.dir))}.txt")
        with open(name, "w", encoding="utf-8") as f:
            f.write(text)
        return subprocess.Popen([harness.program("com_peer_child"), "app", "@" + name], env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def test_texts_at_and_over_the_bounds_of_a_text_sent(self):
        p, env = self.start([])
        # (how the text goes, the text, taken)
        cases = [
            ("SendCommand", "\n" * 65537, False),
            ("SendCommand", "x" * ((2 << 20) + 1), False),
            ("window", "\x1b" * 65537, False),
            ("window", "\x1b" * 65536, True),  # a cancel counts as one line, as the README says
        ]
        for how, text, taken in cases:
            with self.subTest(how=how, size=len(text), first=repr(text[0])):
                if how == "window":
                    r = self.send(env, text)
                    out = r.stdout
                    self.assertEqual(out.strip() == "sent 1 1", taken, out)
                else:
                    c = self.send_command(env, text)
                    out, _ = c.communicate(timeout=harness.TIMEOUT)
                    self.assertEqual(c.returncode == 0, taken, out)
        p.send_signal(signal.SIGTERM)
        _, err = p.communicate(timeout=harness.TIMEOUT)
        refusals = [l for l in err.decode().splitlines() if "cvhost: text" in l]
        self.assertEqual(refusals, [
            "cvhost: text sent to the command line: the text has more than 65536 lines",
            "cvhost: text sent to the command line: the text is longer than 2097152 characters",
            "cvhost: text sent to the command line: the text has more than 65536 lines"])

    def test_a_long_text_of_sendcommand_lets_others_in_and_ends_at_sigterm(self):
        p, env = self.start([])
        # The longest text taken, which runs for seconds: its last line must
        # not be reached.
        c = self.send_command(env, '(princ "@")\n' * 65535 + '(princ "end")\n')
        self.assertServedUntilSigterm(p, env, self.read_until(p, b"(princ"))
        c.communicate(timeout=harness.TIMEOUT)

    def test_one_long_line_of_answers_lets_others_in_and_ends_at_sigterm(self):
        # The machine laid out first: the serving start is then quick.
        self.assertRan(self.cvhost(["--script", self.write("empty.scr", "")]))
        p, env = self.start([])
        # One line of the longest length taken, each blank ending an answer.
        line = "(princ)" + " " * ((1 << 20) - 30) + '(princ "end")\n'
        with open(self.path("line.txt"), "w", encoding="utf-8") as f:
            f.write(line)
        long_line = subprocess.Popen([harness.program("win_peer_child"), "send", "cvhost", "@" + self.path("line.txt")],
                                     env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.assertEqual(long_line.communicate(timeout=harness.TIMEOUT)[0].strip(), "sent 1 1")
        # Another program is served between the answers of the line.
        self.assertServedUntilSigterm(p, env, self.read_until(p, b"(princ)"))

    def test_sigterm_ends_it_and_the_end_of_input_does_not(self):
        p, env = self.start([])
        p.stdin.close()
        time.sleep(0.3)
        self.assertIsNone(p.poll())
        p.send_signal(signal.SIGTERM)
        self.assertEqual(p.wait(timeout=harness.TIMEOUT), 0)
        # No such window on the root any more.
        self.assertEqual(self.send(env, "QUIT").returncode, 2)

    def test_ctrl_c_at_a_terminal_cancels_and_the_drawing_stays(self):
        pid, fd = pty.fork()
        if pid == 0:
            try:
                os.execv(harness.program("cvhost"), ["cvhost", "--root", self.root, "--serve"])
            finally:
                os._exit(127)
        seen = b""

        def until(marker):
            nonlocal seen
            deadline = time.monotonic() + 30
            while marker not in seen and time.monotonic() < deadline:
                ready, _, _ = select.select([fd], [], [], 0.1)
                if ready:
                    try:
                        chunk = os.read(fd, 65536)
                    except OSError:
                        break
                    if not chunk:
                        break
                    seen += chunk
            self.assertIn(marker, seen, seen.decode(errors="replace"))
            # The next look starts after what was found.
            before = seen[:seen.index(marker)]
            seen = seen[seen.index(marker) + len(marker):]
            return before

        try:
            until(b"Command:")
            # One answer at a time: a Ctrl-C drops what is typed ahead, so the
            # second point must be taken before the cancel is pressed.
            os.write(fd, b"_line\n")
            until(b"Specify first point")
            os.write(fd, b"1,1\n")
            until(b"Specify next point")
            os.write(fd, b"7,3\n")
            until(b"Specify next point")
            os.write(fd, b"\x03")
            until(b"*Cancel*")
            # Esc cancels too, and the prompt shows as at the interactive
            # command line: without the terminal's "^[".
            os.write(fd, b"_line\n")
            until(b"Specify first point: ")
            os.write(fd, b"\x1b")
            self.assertNotIn(b"^[", until(b"*Cancel*"))
            os.write(fd, b"_quit\n")
            until(b"Save changes to Drawing1.dwg?")
            os.write(fd, b"N\n")
            _, status = os.waitpid(pid, 0)
            pid = 0
            self.assertTrue(os.WIFEXITED(status), f"ended by signal {os.WTERMSIG(status)}")
            self.assertEqual(os.WEXITSTATUS(status), 0)
        finally:
            if pid:
                os.kill(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
            os.close(fd)

    def test_a_cancel_in_sent_text_drops_its_unfinished_answer_and_keeps_the_line_ends(self):
        # As a button's macro "_line^M30,0^M40,10^C^C_circle^M20,20^M2^M" types it.
        dxf = self.path("out.dxf")
        p, env = self.start(["--dxf", dxf])
        r = subprocess.run([harness.program("com_peer_child"), "app",
                            "_line\r30,0\r40,10\x03\x03_circle\r20,20\r2\rQUIT\r"], env=env,
                           capture_output=True, text=True, timeout=harness.TIMEOUT)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        out, err = p.communicate(timeout=harness.TIMEOUT)
        self.assertEqual(p.returncode, 0, out.decode() + err.decode())
        self.assertNotIn(b"Unknown command", out)
        msp = read_dxf(dxf).modelspace()
        self.assertEqual([(tuple(c.dxf.center)[:2], c.dxf.radius) for c in msp.query("CIRCLE")],
                         [((20.0, 20.0), 2.0)])
        self.assertEqual(len(msp.query("LINE")), 0, "the unfinished point is dropped")


if __name__ == "__main__":
    harness.main()
