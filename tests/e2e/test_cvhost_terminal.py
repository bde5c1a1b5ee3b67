"""cvhost on a terminal (a pseudo-terminal here): Esc cancels the prompt and
never starts a numeric argument, an open LISP expression goes on with the
next line (Esc drops it whole), and the history of commands (not answers) is kept between
sessions in the root's user profile folder."""

import fcntl
import os
import pty
import select
import subprocess
import termios
import time

import harness

WAIT = 30


def controlling_terminal():
    """In the child: the pseudo-terminal becomes its controlling terminal, so
    that Ctrl-C typed there is SIGINT, as for a program started in a shell."""
    os.setsid()
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


class Terminal:
    def __init__(self, root, args=()):
        self.master, slave = pty.openpty()
        self.proc = subprocess.Popen([harness.program("cvhost"), "--root", root, *args], stdin=slave,
                                     stdout=slave, stderr=slave, close_fds=True, preexec_fn=controlling_terminal)
        os.close(slave)
        self.out = ""

    def read_until(self, text, after=0):
        """Reads until `text` appears in the output past position `after`."""
        end = time.time() + WAIT
        while text not in self.out[after:] and time.time() < end:
            ready, _, _ = select.select([self.master], [], [], 0.1)
            if ready:
                try:
                    self.out += os.read(self.master, 4096).decode("utf-8", "replace")
                except OSError:
                    break
        return text in self.out[after:]

    def type(self, keys, then):
        """Types `keys` and waits for `then` to appear after them."""
        mark = len(self.out)
        os.write(self.master, keys.encode())
        return self.read_until(then, mark)

    def close(self):
        try:
            self.proc.wait(timeout=WAIT)
        finally:
            os.close(self.master)
        return self.proc.returncode


class TerminalSession(harness.E2ETest):
    def test_esc_lisp_lines_and_history(self):
        t = Terminal(self.root)
        try:
            self.assertTrue(t.read_until("Command: "), t.out)
            self.assertTrue(t.type("_circle\r", "center point"), t.out)
            self.assertTrue(t.type("0,0\r", "radius"), t.out)
            # Esc cancels; Esc before a digit too (no numeric argument).
            self.assertTrue(t.type("\x1b", "*Cancel*"), t.out)
            self.assertTrue(t.type("\x1b5", "*Cancel*"), t.out)
            self.assertTrue(t.type("(setq a\r", "(_> "), t.out)
            self.assertTrue(t.type("(+ 40 2))\r", "42"), t.out)
            # Esc in an open expression drops it whole: none of its words runs.
            self.assertTrue(t.type("(list _erase\r", "(_> "), t.out)
            self.assertTrue(t.type("_all\r", "(_> "), t.out)
            self.assertTrue(t.type("\x1b", "unfinished LISP expression dropped"), t.out)
            self.assertTrue(t.read_until("Command: ", t.out.rindex("dropped")), t.out)
            self.assertNotIn("Select objects", t.out)
            self.assertTrue(t.type("_quit\r", "\n"), t.out)
        finally:
            self.assertEqual(t.close(), 0, t.out)
        history = os.path.join(self.root, "drives", "c", "Users", "corvane", ".cvhost_history")
        with open(history, encoding="utf-8") as f:
            self.assertEqual(f.read().split("\n")[:4], ["_circle", "(setq a", "(list _erase", "_quit"])

        # The next session recalls the last command with the up arrow.
        t = Terminal(self.root)
        try:
            self.assertTrue(t.read_until("Command: "), t.out)
            self.assertTrue(t.type("\x1b[A", "_quit"), t.out)
            os.write(t.master, b"\r")
        finally:
            self.assertEqual(t.close(), 0, t.out)

    def test_untouched_drawings_end_without_a_question(self):
        # The suite's module writes its tables into every new drawing; that
        # is no change: CLOSE of a QNEW drawing and QUIT ask nothing.
        t = Terminal(self.root, ["--load", "cvacaddb24"])
        try:
            self.assertTrue(t.read_until("Command: "), t.out)
            self.assertTrue(t.type("_qnew\r", "template file name"), t.out)
            self.assertTrue(t.type("\r", "Command: "), t.out)
            mark = len(t.out)
            os.write(t.master, b"_close\r")
            self.assertTrue(t.read_until("Command: ", mark), t.out)
            os.write(t.master, b"_quit\r")
            asked = t.read_until("Save changes")
            if asked:
                os.write(t.master, b"_no\r")
        finally:
            self.assertEqual(t.close(), 0, t.out)
        self.assertFalse(asked, t.out)

    def test_serving_on_a_terminal_shows_typing_once_and_counts_no_typos(self):
        # The terminal shows what is typed: the command line does not repeat
        # it, and a wrong answer at a message box is only asked again.
        t = Terminal(self.root, ["--serve"])
        try:
            self.assertTrue(t.read_until("Command: "), t.out)
            self.assertTrue(t.type("_line\r", "Specify first point:"), t.out)
            self.assertTrue(t.type("1,1\r", "Specify next point"), t.out)
            self.assertTrue(t.type("2,2\r", "Specify next point"), t.out)
            self.assertTrue(t.type("\r", "Command: "), t.out)
            self.assertEqual((t.out.count("1,1"), t.out.count("2,2")), (1, 1), t.out)
            self.assertTrue(t.type("(acad_colordlg 0 nil)\r", "Select Color"), t.out)
            self.assertTrue(t.type("ok\r", "Answer (OK)"), t.out)
            mark = len(t.out)
            self.assertTrue(t.type("x\r", "Please answer OK"), t.out)
            self.assertTrue(t.read_until("Answer (OK)", mark), t.out)
            os.write(t.master, b"OK\r")
            self.assertTrue(t.type("cancel\r", "Command: "), t.out)
            self.assertTrue(t.type("QUIT\r", "Save changes"), t.out)
            os.write(t.master, b"_no\r")
            self.assertTrue(t.read_until("_no"), t.out)
        finally:
            status = t.close()
        self.assertEqual(status, 0, t.out)
        self.assertNotIn("script line", t.out)
        self.assertNotIn("input error", t.out)

    def test_serving_on_a_terminal_cancels_on_esc_and_ctrl_c_as_interactively(self):
        t = Terminal(self.root, ["--serve"])
        try:
            self.assertTrue(t.read_until("Command: "), t.out)
            for key in ("\x1b", "\x03"):
                with self.subTest(key=repr(key)):
                    self.assertTrue(t.type("_line\r", "Specify first point:"), t.out)
                    mark = len(t.out)
                    self.assertTrue(t.type(key, "Command: "), t.out)
                    shown = t.out[mark:]
                    # The cancel on a line of its own, and nothing typed after it taken as a point.
                    self.assertRegex(shown, r"\n\*Cancel\*\r?\n", shown)
                    self.assertNotIn("Invalid point", shown)
            os.write(t.master, b"QUIT\r")
        finally:
            self.assertEqual(t.close(), 0, t.out)


if __name__ == "__main__":
    harness.main()
