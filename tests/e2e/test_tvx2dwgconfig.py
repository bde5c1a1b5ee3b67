"""Tvx2DwgConfig run from a script: the pages' actions, one a line, reach the
registry hive of the root; without input it writes only the defaults."""

import os
import re

import harness
from test_tvxopen import TarvixFile


def values(hive, key):
    """The text values of a key of a hive file, name -> text."""
    out = {}
    section = None
    for line in hive.splitlines():
        if line.startswith("["):
            section = line[1:-1]
            continue
        if section and section.endswith(key):
            # a text with its one terminating null is written quoted, any other as hex(1)
            m = re.match(r'"([^"]*)"="((?:[^"\\]|\\.)*)"$', line)
            if m:
                out[m.group(1)] = re.sub(r"\\(.)", r"\1", m.group(2))
                continue
            m = re.match(r'"([^"]*)"=hex\(1\):([0-9a-f,]*)', line)
            if m:
                data = bytes(int(b, 16) for b in m.group(2).split(",") if b)
                out[m.group(1)] = data.decode("utf-16-le").rstrip("\0")
    return out


class Tvx2DwgConfigScript(harness.E2ETest):
    def test_a_script_edits_and_writes_the_settings(self):
        r = harness.run(["Tvx2DwgConfig", "--root", self.root], stdin_text="")
        self.assertRan(r)
        self.assertEqual(values(self.registry(), "\\TVX2DWG\\Layer\\Pen2Layer"), {})
        self.assertEqual(len(values(self.registry(), "\\TVX2DWG\\Color\\Pen")), 8)

        script = "\n".join([
            "tab 4", "set 1008 5", "set 1007 KONTUR", "apply",
            "tab 5", "set 1012 40", "set 1013 DASHED", "set 1014 x.lin", "apply",
            "tab 1", "set 1039 12", "select 1028 3", "set 1005 ByBlock", "apply",
            "ok", "Yes", "Yes", ""])
        r = harness.run(["Tvx2DwgConfig", "--root", self.root], stdin_text=script)
        self.assertRan(r)
        hive = self.registry()
        self.assertEqual(values(hive, "\\TVX2DWG\\Layer\\Pen2Layer"), {"5": "KONTUR"})
        self.assertEqual(values(hive, "\\TVX2DWG\\Linestyle")["40"], "x.lin@DASHED")
        self.assertEqual(values(hive, "\\TVX2DWG\\Color\\Pen")["12"], "3")
        self.assertEqual(values(hive, "\\TVX2DWG\\Color\\LineWeight")["12"], "ByBlock")

    def test_ok_applies_a_loaded_profile_and_fields_change_only_what_was_changed(self):
        def run(*lines):
            r = harness.run(["Tvx2DwgConfig", "--root", self.root], stdin_text="\n".join(lines) + "\n")
            self.assertRan(r)
            return r

        # Pen 12 drawn ByBlock; an arrow the table does not know.
        run("tab 1", "set 1039 12", "select 1028 3", "set 1005 ByBlock", "apply", "ok", "Yes", "Yes")
        path = os.path.join(self.root, "registry", "HKLM.reg")
        with open(path, encoding="utf-8") as f:
            hive = f.read()
        at = hive.index("\\TVX2DWG\\Dimension\\Arrows]")
        with open(path, "w", encoding="utf-8") as f:
            f.write(hive[:at] + hive[at:].replace('"9"="."', '"9"="_MyArrow"', 1))
        # The pen typed and given another colour keeps its lineweight; OK on
        # the unknown arrow shown keeps it.
        run("tab 1", "set 1039 12", "select 1028 5", "apply",
            "tab 2", "select 1017 9", "press 1018", "ok", "apply", "ok", "Yes", "Yes")
        hive = self.registry()
        self.assertEqual(values(hive, "\\TVX2DWG\\Color\\Pen")["12"], "5")
        self.assertEqual(values(hive, "\\TVX2DWG\\Color\\LineWeight")["12"], "ByBlock")
        self.assertEqual(values(hive, "\\TVX2DWG\\Dimension\\Arrows")["9"], "_MyArrow")
        # A profile saved, then loaded and taken with OK alone, is written.
        run("tab 4", "set 1008 5", "set 1007 KONTUR", "apply", "tab 4", "mouse . rdown 3 3", "choose 57604",
            "C:\\p.t2a", "ok")
        self.assertEqual(values(self.registry(), "\\TVX2DWG\\Layer\\Pen2Layer"), {})
        run("tab 4", "mouse . rdown 3 3", "choose 57601", "C:\\p.t2a", "ok", "Yes", "Yes")
        self.assertEqual(values(self.registry(), "\\TVX2DWG\\Layer\\Pen2Layer"), {"5": "KONTUR"})

    def test_a_piped_run_shows_what_the_user_would_see(self):
        script = "\n".join(["tab 4", "frobnicate", "press", "check 99999", "cancel"])
        r = harness.run(["Tvx2DwgConfig", "--root", self.root], stdin_text=script)
        self.assertRan(r)
        out = r.stdout
        # The form when the sheet opens and after the change of page, not after other actions.
        self.assertEqual(out.count("[Tvx2Dwg Konfigurator]"), 2, out)
        self.assertLess(out.index("[Tvx2Dwg Konfigurator]"), out.index("action: tab 4"))
        self.assertIn("[Ebenen]", out[out.index("action: tab 4"):])
        for message in ('** Unknown dialog action "frobnicate" **', "** The action press needs a control **",
                        "** No control 99999 **"):
            self.assertIn(message, out)

    def test_the_first_ok_leaves_a_template_the_import_finds(self):
        # The configurator's first OK writes its own default template name;
        # the installation has that template too, so the import still works.
        r = harness.run(["Tvx2DwgConfig", "--root", self.root], stdin_text="ok\nYes\nYes\n")
        self.assertRan(r)
        # Input that ends at the second question: it is shown with the answer taken.
        r = harness.run(["Tvx2DwgConfig", "--root", self.root],
                        stdin_text="tab 4\nset 1008 5\nset 1007 KONTUR\napply\nok\nYes\n")
        self.assertRan(r)
        self.assertTrue(r.stdout.rstrip().endswith(
            "Die momentane Konfiguration in der Registry wird überschrieben !\nAnswer (Yes/No): No"), r.stdout)
        self.assertEqual(values(self.registry(), "\\TVX2DWG")["Template"], "corvane2006.dwt")
        t = TarvixFile()
        t.line(0, 0, 100, 0, pen=1)
        t.save(os.path.join(self.root, "drives", "c", "z", "welle.tvx"))
        r = self.cvhost(["--load", "cvacaddb24", "--load", "drafter24", "--script",
                         self.script("open.scr", ["TVXOPEN", "C:\\z\\welle.tvx"])])
        self.assertRan(r)
        self.assertNotIn("Die Vorlage", r.stdout)
        self.assertIn("Tarvix-Import: 1 Elemente, 1 Objekte erzeugt", r.stdout)


if __name__ == "__main__":
    harness.main()
