"""drafter24 end to end: cvhost loads cvacaddb24 and the engine, a script sends
requests with CV, drives the test chart of enginetestplugin through cancel,
"cv last" and legacy pairs, calls the LISP functions, CVVERSION and CVLOG, and
unloads the engine; without drafter.txt the engine loads without CV."""

import os
import re

import harness

LIB = os.path.join("drives", "c", "Program Files", "Wexmoor", "Corvane 2024", "lib", "Q9Z4")
MODULES = ["--load", "cvacaddb24", "--load", "drafter24"]


class EngineFrame(harness.E2ETest):
    prefix = "cv-e2e-engine-"

    def test_requests_charts_lisp_and_unload(self):
        script = self.script("engine.scr", [
            "CVTESTCHART", "1,2", "3,4", "^C",     # one round, cancelled in state 0
            "CV", "last", "5,5", "^C",             # resumed; cancelled in state 1
            "CV", "last", "6,6", "^C",             # resumed in state 1; round done
            "CV", "99", "99", "x",                 # no row: alert, no resume
            "cv 20 168 x ", "^C",                  # one line; no chart: alert, no resume
            "CV", "",                              # empty request
            "(cvgetscale)",
            "(cvgetscaletext)",
            "CVLOG", "Start", "2",
            "CVVERSION", "ok",
            "_arx", "_u", "drafter24",
            "CV",
        ])
        r = self.cvhost(MODULES + ["--load", "enginetestplugin", "--script", script])
        out = r.stdout
        self.assertIn("drafter24.arx loaded.", out)
        self.assertEqual(re.findall(r"TESTREC points=[^\n]*", out),
                         ["TESTREC points=1,2,0 3,4,0", "TESTREC points=5,5,0 6,6,0"])
        self.assertEqual(out.count("** Not implemented yet **"), 2)
        # Test point prompts: 2 + 1 cancelled + 1 (resume) + 1 cancelled
        # (state 1) + 1 (resume in state 1) + 1 (next round); neither 99/99
        # nor 20/168, which failed, resumed.
        self.assertEqual(out.count("Testpunkt 0: "), 4, out)
        self.assertEqual(out.count("Testpunkt 1: "), 3, out)
        self.assertIn("Fehlerhafte Eingabe", out)
        self.assertIn("(cvgetscale)\n1\n", out)
        self.assertIn('"1:1"', out)
        self.assertIn('Dialog "Corvane 2024 Version" action: ok', out)
        # After the unload CV is an unknown command.
        self.assertRegex(out, r'Unknown command "CV"')

    def test_missing_catalogue(self):
        self.assertRan(self.cvhost(["--load", "cvacaddb24", "--script", self.write("empty.scr", "")]))
        os.remove(os.path.join(self.root, LIB, "drafter.txt"))
        r = self.cvhost(MODULES + ["--script", self.script("cv.scr", ["CV", "TVXOPEN", "x.tvx"])])
        self.assertIn('Datei "drafter.txt" nicht gefunden.', r.stdout)
        self.assertRegex(r.stdout, r'Unknown command "CV"')
        # TVXOPEN still reaches the foreign drawing service, which names the
        # file it cannot open.
        self.assertIn("x.tvx\nDie Datei wurde nicht gefunden. **", r.stdout)


if __name__ == "__main__":
    harness.main()
