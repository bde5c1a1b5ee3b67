"""The PDM link's host plug-in CRVNcmp24 in cvhost beside the PDM double:
what goes by DDE (the connect request of an opened drawing, the PDM's texts,
"front") and the host's entry under its application profile, by which the PDM
finds it."""

import os
import subprocess

import harness


class PdmLink(harness.E2ETest):
    def start_pdm(self, config, verbs):
        env = dict(os.environ, CORVANE_ROOT=self.root)
        pdm = subprocess.Popen([harness.program("pdmdouble"), "--config", self.write("pdm.cfg", config),
                                "--script", self.write("verbs.txt", verbs)],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        self.assertTrue(pdm.stdout.readline().decode().startswith("ready "))
        return pdm

    def pdm_log(self):
        with open(os.path.join(self.root, "pdm", "pdm.log"), encoding="utf-8") as f:
            return f.read().splitlines()

    def test_an_opened_drawing_asks_the_pdm_and_the_commands_use_its_texts(self):
        # The drawing first, then the PDM and cvhost with the link on the same root.
        self.assertRan(self.cvhost(["--save", "C:\\part1.dwg"], stdin_text=""))
        pdm = self.start_pdm("record part1\nfield FILE_NAME = C:\\part1.dwg\n", "serve 60\n")
        try:
            script = self.script("s.scr", ["CRVNCMPINFO", "", "CRVNSWITCHTOCMP"])
            r = self.cvhost(["--load", "CRVNcmp24", "--open", "C:\\part1.dwg", "--script", script])
            self.assertRan(r)
            self.assertNotIn("Failed to register.", r.stdout)
            self.assertIn("[COMPASS-Anbindung] Version: 3.1\nAnbindung des Zeichenprogramms an COMPASS",
                          r.stdout)
            log = [line for line in self.pdm_log() if line.startswith("DDE")]
            self.assertEqual(log, [
                "DDE EXECUTE \"___ForRela(db=Folder_EngineeringDocument FILE_NAME='part1' m_EditDocFile)\" -> ack",
                'DDE REQUEST "#TxCRVN103" -> "COMPASS-Anbindung"',
                'DDE REQUEST "#TxCRVN104" -> "Anbindung des Zeichenprogramms an COMPASS"',
                'DDE REQUEST "#TxCRVN105" -> "Version"',
                'DDE EXECUTE "front" -> ack',
            ])
        finally:
            pdm.kill()
            pdm.communicate(timeout=harness.TIMEOUT)

    def test_the_pdm_finds_the_host_of_its_application(self):
        env = dict(os.environ, CORVANE_ROOT=self.root)
        host = subprocess.Popen([harness.program("cvhost"), "--root", self.root, "--serve", "--load", "CRVNcmp24"],
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        try:
            self.assertTrue(self.announced(host), "cvhost did not announce itself")
            verbs = self.write("verbs.txt", "wait-host Corvane 2024 10\n")
            r = subprocess.run([harness.program("pdmdouble"), "--config", self.write("pdm.cfg", "version 600\n"),
                                "--script", verbs], env=env, capture_output=True, text=True,
                               timeout=harness.TIMEOUT)
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
            self.assertEqual(r.stdout.splitlines()[-1], "host Corvane 2024 found")
        finally:
            host.terminate()
            host.communicate(timeout=harness.TIMEOUT)


if __name__ == "__main__":
    harness.main()
