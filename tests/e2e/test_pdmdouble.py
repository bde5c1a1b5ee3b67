"""The PDM double beside cvhost: it sees cvhost's main window, its own host
application defines AIMDUPDATEALLTITLEBLOCKS in cvhost, and a stand-in of the
link's host plug-in in a serving cvhost talks to it by DDE and takes its
callback."""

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
            self.assertTrue(self.announced(host), "cvhost did not announce itself")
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

    def test_a_serving_host_and_the_pdm_meet_by_dde_and_callback(self):
        env = dict(os.environ, CORVANE_ROOT=self.root)
        config = self.path("pdm.cfg")
        with open(config, "w") as f:
            f.write("record part1\nfield FILE_NAME = C:\\docs\\part1.dwg\n")
        verbs = self.path("verbs.txt")
        with open(verbs, "w") as f:
            f.write("serve 120\n")
        pdm = subprocess.Popen([harness.program("pdmdouble"), "--config", config, "--script", verbs],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        host = None
        try:
            self.assertTrue(pdm.stdout.readline().decode().startswith("ready "))
            host = subprocess.Popen([harness.program("cvhost"), "--root", self.root, "--serve", "--load",
                                     "pdmlinktest"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, env=env)
            host.stdin.write(b"PDMFRONT\nPDMTEXT\nPDMCONNECT\npart1\n")
            host.stdin.flush()
            # The connect does not wait: the PDM hands its callback over while cvhost waits for input.
            log = os.path.join(self.root, "pdm", "pdm.log")
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline:
                if os.path.exists(log):
                    with open(log, encoding="utf-8") as f:
                        if "HANDOVER" in f.read():
                            break
                time.sleep(0.1)
            host.stdin.write(b"PDMCALLBACK\nQUIT\n")
            host.stdin.flush()
            out, err = host.communicate(timeout=harness.TIMEOUT)
            out = out.decode()
            self.assertEqual(host.returncode, 0, out + err.decode())
            lines = [line.strip() for line in out.splitlines()]
            self.assertEqual([line for line in lines if line.startswith("PDM")],
                             ["PDMEXEC 0", "PDMTEXT 0 COMPASS-Anbindung", "PDMEXEC 0", "PDMLINK version 600",
                              "PDMCALLBACK Anbindung des Zeichenprogramms an COMPASS"])
            with open(log, encoding="utf-8") as f:
                self.assertEqual(f.read().splitlines(), [
                    'DDE EXECUTE "front" -> ack',
                    'DDE REQUEST "#TxCRVN103" -> "COMPASS-Anbindung"',
                    "DDE EXECUTE \"___ForRela(db=Folder_EngineeringDocument FILE_NAME='part1' m_EditDocFile)\" -> ack",
                    'CALLBACK Evaluate "$_CMPXVER" -> "600"',
                    'HANDOVER part1 "Instance:Corvane 2024" -> 0x00000000',
                    'CALLBACK GetText "CRVN104" -> "Anbindung des Zeichenprogramms an COMPASS"',
                ])
        finally:
            for p in (host, pdm):
                if p is not None and p.poll() is None:
                    p.kill()
                if p is not None:
                    p.communicate(timeout=harness.TIMEOUT)


if __name__ == "__main__":
    harness.main()
