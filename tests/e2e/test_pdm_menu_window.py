"""The panels' window as the PDM's host finder sees it: the test plug-in
pdmmenuwindow opens "CV2007 Menu (<application>): [std.cvm]" owned by
cvhost's main window, and another process of the root finds it by its title
through EnumWindows."""

import os
import subprocess

import harness

TITLE = "CV2007 Menu (Corvane 2024): [std.cvm]"


class PdmMenuWindow(harness.E2ETest):
    prefix = "cv-e2e-menuwnd-"

    def find(self, env, title):
        return subprocess.run([harness.program("win_peer_child"), "send", title, "x"], env=env,
                              capture_output=True, text=True, timeout=harness.TIMEOUT)

    def test_another_process_finds_the_owned_menu_window(self):
        env = dict(os.environ, CORVANE_ROOT=self.root)
        host = subprocess.Popen([harness.program("cvhost"), "--root", self.root, "--serve", "--load",
                                 "pdmmenuwindow"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=env)
        try:
            self.assertTrue(self.announced(host), "cvhost did not announce itself")
            found = self.find(env, TITLE)
            self.assertEqual(found.returncode, 0, found.stdout + found.stderr)
            self.assertEqual(self.find(env, "CV2007 Menu (Anders): [std.cvm]").returncode, 2)
            out, err = host.communicate(b"PDMMENUWINDOW\nQUIT\n", timeout=harness.TIMEOUT)
            self.assertEqual(host.returncode, 0, out.decode() + err.decode())
            self.assertIn(f"PDMMENUWINDOW {TITLE} owned 1", out.decode())
        finally:
            if host.poll() is None:
                host.kill()
                host.communicate(timeout=harness.TIMEOUT)


if __name__ == "__main__":
    harness.main()
