"""regsvr registers an in-process server into the root's HKEY_CLASSES_ROOT
and removes it again."""

import os

import harness


class RegsvrTest(harness.E2ETest):
    def regsvr(self, *args):
        return harness.run(["regsvr", "--root", self.root] + list(args))

    def test_register_and_unregister(self):
        server = harness.program("comtestserver.so")
        result = self.regsvr(server)
        self.assertRan(result)
        self.assertIn("DllRegisterServer", result.stdout)
        hive = self.registry("HKCR")
        self.assertIn("CorvaneTest.Calculator.1", hive)
        self.assertIn('"ThreadingModel"="Apartment"', hive)
        self.assertIn(os.path.basename(server), hive)

        self.assertRan(self.regsvr("/u", "/s", server))
        hive = self.registry("HKCR")
        self.assertNotIn("CorvaneTest", hive)
        self.assertNotIn("6A1F0C10", hive)

    def test_failures_have_their_status(self):
        self.assertEqual(self.regsvr("--help").returncode, 0)
        self.assertEqual(self.regsvr().returncode, 1)
        missing = self.regsvr(self.path("missing.so"))
        self.assertEqual(missing.returncode, 1)
        self.assertEqual(missing.stderr, f"regsvr: cannot read {self.path('missing.so')}: file not found\n")
        self.assertEqual(self.regsvr(self.dir).returncode, 1)
        garbage = self.regsvr(self.write("garbage.so", "not a library"))
        self.assertEqual(garbage.returncode, 3)
        self.assertIn("failed to load", garbage.stderr)
        # A library without the entry point.
        self.assertEqual(self.regsvr("/s", harness.program("libhost_win.so")).returncode, 4)


if __name__ == "__main__":
    harness.main()
