"""The PDM double beside cvhost: it sees cvhost's main window, and its own
host application defines AIMDUPDATEALLTITLEBLOCKS in cvhost."""

import os
import subprocess
import time

import harness


class PdmDouble(harness.E2ETest):
    def test_the_title_block_command_of_its_host_application(self):
        script = self.path("s.scr")
        with open(script, "w") as f:
            f.write("AIMDUPDATEALLTITLEBLOCKS\n")
        r = harness.run(["cvhost", "--root", self.root, "--load", "pdmtitleblocks",
                         "--script", script])
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("TITLEBLOCKS ", r.stdout)

    def test_it_finds_the_window_of_a_serving_host(self):
        env = dict(os.environ, CORVANE_ROOT=self.root)
        host = subprocess.Popen([harness.program("cvhost"), "--root", self.root, "--serve"],
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        try:
            entry = os.path.join(self.root, "ipc", str(host.pid))
            deadline = time.monotonic() + 20
            while not os.path.exists(entry) and host.poll() is None and time.monotonic() < deadline:
                time.sleep(0.05)
            self.assertTrue(os.path.exists(entry), "cvhost did not announce itself")
            config = self.path("pdm.cfg")
            with open(config, "w") as f:
                f.write("version 600\n")
            verbs = self.path("verbs.txt")
            with open(verbs, "w") as f:
                f.write("windows\nwait-host Corvane 2024 0\n")
            r = subprocess.run([harness.program("pdmdouble"), "--config", config, "--script", verbs], env=env,
                               capture_output=True, text=True, timeout=harness.TIMEOUT)
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
            lines = r.stdout.splitlines()
            self.assertTrue(lines[0].startswith("ready "), r.stdout)
            self.assertIn('window "cvhost"', lines)
            # Without the host plug-in of the link nothing is registered as the application's instance.
            self.assertEqual(lines[-1], "host Corvane 2024 not found")
        finally:
            host.terminate()
            host.communicate(timeout=harness.TIMEOUT)


if __name__ == "__main__":
    harness.main()
