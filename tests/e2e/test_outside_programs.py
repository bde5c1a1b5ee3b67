"""The outside programs of the stand-in machine in cvhost: the host's
mechanical add-on loaded by name, its objects in the saved drawing and the
DXF export, its log; the spreadsheet program and the modeller installed and
started by cvhost's options."""

import os

import harness

MECHANICAL = [
    '(arxload "acadm")',
    "AMPARTREF", "10,10", "Welle",
    "AMPARTREF", "40,10", "Scheibe",
    "'-amlayer", "l", "7",
    "AMPARTLIST", "100,0",
    "AMBALLOON", "_autoall", "all", "", "0,40",
    "AMAUTODIM", "_p", "_b", "_y", "_n", "_select", "all", "",
    "_ambom", "",
]


class OutsideProgramsTest(harness.E2ETest):
    def log(self, name):
        with open(os.path.join(self.root, "office", name), encoding="utf-8") as f:
            return f.read().splitlines()

    def registry(self, hive):
        with open(os.path.join(self.root, "registry", hive + ".reg"), encoding="utf-8") as f:
            return f.read()

    def test_mechanical_add_on_loaded_by_name(self):
        script = self.script("mech.scr", MECHANICAL)
        result = self.cvhost(["--script", script, "--save", self.path("m.dwg"), "--dxf", self.path("m.dxf")])
        self.assertRan(result)
        self.assertIn("Current layer: AM_7", result.stdout)
        self.assertIn("   1    1  Welle", result.stdout)
        doc = harness.read_dxf(self.path("m.dxf"))
        kinds = [e.dxftype() for e in doc.modelspace()]
        self.assertEqual(kinds.count("ACMPARTREF"), 2)
        self.assertEqual(kinds.count("ACMPARTLIST"), 1)
        self.assertEqual(kinds.count("ACMBALLOON"), 2)
        self.assertEqual(kinds.count("DIMENSION"), 2)
        has_errors, report = harness.audit_report(doc)
        self.assertFalse(has_errors, report)
        # Other readers keep the add-on's objects as entities of their own
        # classes; their common data stands in the AcDbEntity subclass.
        layers = {e.dxftype(): e.xtags.get_subclass("AcDbEntity").get_first_value(8) for e in doc.modelspace()
                  if e.dxftype().startswith("ACM")}
        self.assertEqual(layers["ACMPARTREF"], "AM_PAREF")
        self.assertEqual(layers["ACMPARTLIST"], "AM_7")
        self.assertEqual(self.log("mechanical.log"), [
            "acadm.arx loaded",
            "AMPARTREF at 10,10",
            "AMPARTREF at 40,10",
            "-AMLAYER l 7 -> AM_7",
            "AMPARTLIST at 100,0: 2 items",
            "AMBALLOON autoall: 2 balloons at 0,40",
            "AMAUTODIM PARALLEL BASELINE YES NO: 5 objects, 2 dimensions",
            "AMBOM: 2 items",
        ])
        # The saved drawing opens again with the add-on and keeps its objects.
        reopened = self.cvhost(["--load", "acadm", "--open", self.path("m.dwg"), "--script",
                                self.script("again.scr", ["_ambom", ""])])
        self.assertRan(reopened)
        self.assertIn("Bill of materials: 2 items", reopened.stdout)

    def test_without_the_add_on_its_commands_are_unknown(self):
        result = self.cvhost(["--script", self.script("none.scr", ["(arx)", "AMPARTLIST"])])
        self.assertNotIn("acadm.arx", result.stdout)
        self.assertIn("Unknown command", result.stdout)

    def test_programs_installed_and_started_by_options(self):
        result = self.cvhost(["--spreadsheet", "installed", "--modeller", "sketch:8.0", "--script",
                              self.script("empty.scr", [])])
        self.assertRan(result)
        classes = self.registry("HKCR")
        self.assertIn("[HKEY_CLASSES_ROOT\\Excel.Application\\CLSID]", classes)
        self.assertIn("[HKEY_CLASSES_ROOT\\Inventor.Application\\CLSID]", classes)
        self.assertIn('"RegistryVersion"="RegistryVersion8.0"', self.registry("HKCU"))
        self.assertEqual(self.log("modeller.log"), ["started by the user, a sketch in edit"])
        self.assertFalse(os.path.exists(os.path.join(self.root, "office", "spreadsheet.log")))
        bad = self.cvhost(["--modeller", "sometimes"])
        self.assertNotEqual(bad.returncode, 0)
        self.assertIn("option --modeller takes", bad.stderr)


if __name__ == "__main__":
    harness.main()
