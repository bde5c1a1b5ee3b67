"""The group attribute and Inventor import settings dialogs end to end: a
cvhost script opens CVGRPATTSETTINGS and CVINVIMPSETTINGS, edits them as a
user would and presses OK or Cancel; the per-user registry holds exactly
what was confirmed."""

import os

import harness

USER = r"HKEY_CURRENT_USER\Software\Wexmoor Software Entwicklungs GmbH\Q9Z4\5.30"
ATTS = USER + r"\DefaultGroupAttributes"


def section(reg, key):
    """The lines of one key of a .reg text (empty when the key is missing)."""
    lines, inside = [], False
    for line in reg.splitlines():
        if line.startswith("["):
            inside = line == "[" + key + "]"
            continue
        if inside and line.strip():
            lines.append(line)
    return lines


class GroupDialogs(harness.E2ETest):
    prefix = "cv-e2e-grpdlg-"

    def run_script(self, name, lines):
        r = self.cvhost(["--load", "cvacaddb24", "--script", self.script(name, lines)])
        self.assertRan(r)
        return r

    def test_group_attribute_settings(self):
        self.run_script("att.scr", [
            "CVGRPATTSETTINGS",
            "uncheck 1018", "uncheck 1015", "set 1022 Joint %s",
            "rclick 1028", "choose 1029",          # new attribute
            "set 1032 POS", "set 1033 1", "check 1036", "ok",
            "rclick 1028", "choose 1029",
            "set 1032 BENENNUNG", "set 1033 Welle", "ok",
            "select 1028 1", "rclick 1028", "choose 1031",   # edit POS (second by name)
            "set 1033 2", "ok",
            "ok",
            "CVGRPATTSETTINGS", "uncheck 1019", "select 1028 0", "key 1028 Delete", "cancel",
        ])
        reg = self.registry("HKCU")
        atts = section(reg, ATTS)
        self.assertIn('"GrpCreateAttRecursive"=dword:00000000', atts)
        self.assertIn('"GrpCreateAttLeafs"=dword:00000001', atts)   # the cancelled untick is lost
        self.assertIn('"GrpRemoveAttRecursive"=dword:00000000', atts)
        self.assertIn('"KMDJointName"="Joint %s"', section(reg, USER))
        self.assertEqual(section(reg, ATTS + r"\POS"), ['"Value"="2"', '"Invisible"=dword:00000001'])
        self.assertEqual(section(reg, ATTS + r"\BENENNUNG"),
                         ['"Value"="Welle"', '"Invisible"=dword:00000000'])

    def test_inventor_import_settings(self):
        ini = os.path.join(self.root, "drives", "c", "imp.ini")
        r = self.run_script("inv.scr", [
            "CVINVIMPSETTINGS", "set 1067 C:\\temp\\inv2.dwg", "cancel",
            "CVINVIMPSETTINGS", "set 1069 C:\\imp.ini", "set 1067 C:\\temp\\inv2.dwg", "ok",
        ])
        user = section(self.registry("HKCU"), USER)
        self.assertIn(r'"InventorImportIniFile"="C:\\imp.ini"', user)
        self.assertIn(r'"InventorImportTmpDWGFile"="C:\\temp\\inv2.dwg"', user)
        self.assertFalse(os.path.exists(ini))
        # Editing a missing configuration file starts nothing and says so.
        r = self.run_script("edit.scr", ["CVINVIMPSETTINGS", "press 1081", "OK", "cancel"])
        self.assertIn("Keine vorhandene INI-Datei", r.stdout)


if __name__ == "__main__":
    harness.main()
