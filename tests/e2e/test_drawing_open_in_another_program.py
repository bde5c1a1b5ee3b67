"""A drawing that one cvhost has open (with the suite, the modules of the
build's corvane-modules.txt) is locked for every other program of the root:
another cvhost opens it read-only, saying so, and refuses a save onto it
with its reason, the drawing left as the first one has it. The lock goes
when the first program ends, however it ends: killed, or ended with QUIT."""

import os
import signal
import subprocess
import time

import harness
from harness import suite_modules

DWG = "C:\\A.dwg"


class DrawingOpenInAnotherProgram(harness.E2ETest):
    prefix = "cv-e2e-locked-"
    modules = suite_modules()

    def serve(self):
        """The first program: cvhost serving with A.dwg open."""
        env = dict(os.environ, CORVANE_ROOT=self.root)
        p = subprocess.Popen([harness.program("cvhost"), "--root", self.root] + self.modules +
                             ["--open", DWG, "--serve"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, env=env)
        self.addCleanup(self.stop, p)
        self.assertTrue(self.announced(p), "cvhost did not announce itself")
        # It announces itself before it opens the drawing: wait for its lock.
        self.assertTrue(self.holds_lock(p), "cvhost did not lock the drawing")
        return p

    def holds_lock(self, p, wait=20):
        folder = os.path.join(self.root, "ipc", "locks")
        deadline = time.monotonic() + wait
        while p.poll() is None and time.monotonic() < deadline:
            for name in os.listdir(folder) if os.path.isdir(folder) else []:
                try:
                    with open(os.path.join(folder, name), encoding="utf-8") as f:
                        if f"process {p.pid}" in f.read():
                            return True
                except OSError:
                    pass
            time.sleep(0.05)
        return False

    def stop(self, p):
        if p.poll() is None:
            p.kill()
        p.communicate(timeout=harness.TIMEOUT)

    def test_a_drawing_open_in_another_program_is_not_replaced(self):
        self.session("made", ["_line", "0,0", "100,0", ""], save=self.drive("A.dwg"))
        with open(self.drive("A.dwg"), "rb") as f:
            made = f.read()
        for end in ("killed", "quit"):
            with self.subTest(end):
                first = self.serve()
                # The second program: SAVEAS onto it (refused, the name asked
                # again: Esc), then OPEN of it (read-only, saying so), QSAVE
                # and the save of --save (refused with the reason).
                r = self.session_process(end, ["_circle", "50,50", "10", "_saveas", DWG, "^C",
                                               "_open", DWG, "_line", "0,10", "100,10", "", "_qsave"],
                                         save=self.drive("A.dwg"))
                out = r.stdout + r.stderr
                self.assertNotEqual(r.returncode, 0, out)
                self.assertIn(f"** {DWG} is open in another program (cvhost, process {first.pid}): "
                              "it is not replaced. **", out)
                self.assertIn(f"{DWG} is open in another program (cvhost, process {first.pid}): "
                              "it is opened read-only.", out)
                self.assertIn(f"Unable to save {DWG}: another program has the file open "
                              f"(cvhost, process {first.pid})", out)
                self.assertIn("cannot save", out)
                with open(self.drive("A.dwg"), "rb") as f:
                    self.assertEqual(f.read(), made)
                self.assertFalse(os.path.exists(self.drive("A.bak")))

                # The first program ends: the drawing is free again, for
                # writing, in a new process.
                if end == "killed":
                    first.send_signal(signal.SIGKILL)
                else:
                    first.communicate(b"_quit\n", timeout=harness.TIMEOUT)
                first.wait(timeout=harness.TIMEOUT)
                out, doc = self.session(end + "-after", ["_open", DWG, "_line", "0,20", "100,20", "", "_qsave"])
                self.assertNotIn("another program", out)
                out, doc = self.session(end + "-saved", [], open_dwg=self.drive("A.dwg"))
                self.assertIn(((0.0, 20.0), (100.0, 20.0)), harness.line_segments(doc.modelspace()))
                self.session("back", ["_line", "0,0", "100,0", ""], save=self.drive("A.dwg"))
                os.remove(self.drive("A.bak"))
                with open(self.drive("A.dwg"), "rb") as f:
                    made = f.read()


if __name__ == "__main__":
    harness.main()
