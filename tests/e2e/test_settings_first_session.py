"""The conversion settings as a user meets them on a new machine: the first
session with the whole suite converts colours to lineweights as every later
one; a user's arrow value named "07" survives both defaults writers; the
configurator's arrow dialog confirmed unchanged changes nothing; a profile
file loaded shows at once, and one that fails to load changes nothing."""

import os

import harness
from test_tvx2dwgconfig import values

TREE = r"HKEY_LOCAL_MACHINE\Software\Wexmoor Software Entwicklungs GmbH\TVX2DWG"
KEYS = ["Color\\Pen", "Color\\LineWeight", "Color\\Fill", "Dimension", "Dimension\\Arrows", "Group", "Layer",
        "Linestyle", "Text", "Text\\DIN1", "Text\\ISO3098-1", "Text\\mass", "Text\\std"]
# The configurator's arrow heads: what the dialog lists and the value stored.
ARROW_HEADS = ["", ".", "_ClosedBlank", "_Closed", "_Dot", "_Archtick", "_Oblique", "_Open", "_Origin",
               "_Origin2", "_Open90", "_Open30", "_DotSmall", "_DotBlank", "_Small", "_BoxBlank", "_BoxFilled",
               "_DatumBlank", "_DatumFilled", "_Integral", "_None"]


def suite():
    """The module arguments of every plug-in module scripts/run loads."""
    with open(os.path.join(harness.BIN, os.pardir, "corvane-modules.txt"), encoding="utf-8") as f:
        return [a for name in f.read().split() for a in ("--load", name)]


class SettingsFirstSession(harness.E2ETest):
    prefix = "cv-e2e-first-"

    def configurator(self, lines):
        r = harness.run(["Tvx2DwgConfig", "--root", self.root], stdin_text="\n".join(lines) + "\n")
        self.assertRan(r)
        return r.stdout

    def tree(self):
        hive = self.registry()
        return {key: values(hive, "\\TVX2DWG\\" + key) for key in KEYS}

    def add_values(self, key, pairs):
        with open(os.path.join(self.root, "registry", "HKLM.reg"), "a", encoding="utf-8") as f:
            f.write("\n[%s\\%s]\n" % (TREE, key))
            for name, text in pairs:
                f.write('"%s"="%s"\n' % (name, text))

    def test_the_first_session_converts_and_hatches_as_the_second(self):
        draw = ["_line", "0,0", "10,0", "", "_chprop", "l", "", "_c", "1", "",
                "_line", "0,9", "10,9", "", "_chprop", "l", "", "_c", "3", "",
                "CVLWCONVERT",
                # The preset of lines at 45 degrees hatches a frame: the hatch
                # takes pen 1's lineweight, the current one stays the user's.
                "cv 1000 2 x", "100,0", "160,30", "^C", "cv 1007 1 x", "130,15", "",
                '(princ (strcat "CELWEIGHT=" (itoa (getvar "CELWEIGHT"))))']
        for session in ("first", "second"):
            with self.subTest(session=session):
                dxf = self.path(session + ".dxf")
                r = self.cvhost(suite() + ["--script", self.script(session + ".scr", draw), "--dxf", dxf])
                msp = harness.read_dxf(dxf).modelspace()
                weights = sorted(l.dxf.lineweight for l in msp.query("LINE") if l.dxf.start[0] < 50)
                self.assertEqual(weights, [25, 70], r.stdout)
                self.assertEqual([h.dxf.lineweight for h in msp.query("HATCH")], [25], r.stdout)
                self.assertIn("CELWEIGHT=-1", r.stdout)
        # The library alone, without the engine, on a new machine converts the same.
        alone = os.path.join(self.dir, "alone")
        dxf = self.path("alone.dxf")
        r = harness.run(["cvhost", "--root", alone, "--load", "cvacaddb24", "--script",
                         self.script("alone.scr", draw[:draw.index("CVLWCONVERT") + 1]), "--dxf", dxf])
        self.assertRan(r)
        weights = sorted(l.dxf.lineweight for l in harness.read_dxf(dxf).modelspace().query("LINE"))
        self.assertEqual(weights, [25, 70], r.stdout)

    def test_an_arrow_named_07_is_what_the_configurator_shows_and_keeps(self):
        self.assertRan(self.cvhost(["--script", self.write("empty.scr", "")], stdin_text=""))
        self.add_values("Dimension\\Arrows", [("07", "_Open30")])
        # Both writers of the defaults run: the engine at its load, the configurator at its start.
        self.assertRan(self.cvhost(suite() + ["--script", self.write("empty.scr", "")]))
        out = self.configurator(["tab 2", "show", "mouse . rdown 2 2", "choose 32772", "Yes", "cancel"])
        self.assertIn(" 7  Geschlossen 90° | Offen 30\n", out)
        arrows = values(self.registry(), "\\TVX2DWG\\Dimension\\Arrows")
        seven = {name: text for name, text in arrows.items() if name.lstrip("0") == "7"}
        self.assertEqual(list(seven.values()), ["_Open30"], arrows)

    def test_the_arrow_dialog_confirmed_unchanged_keeps_every_arrow(self):
        self.configurator(["ok"])
        for start in range(0, len(ARROW_HEADS), 16):
            heads = ARROW_HEADS[start:start + 16]
            with self.subTest(heads=heads):
                self.add_values("Dimension\\Arrows", [(str(row), head) for row, head in enumerate(heads)])
                before = values(self.registry(), "\\TVX2DWG\\Dimension\\Arrows")
                script = ["tab 2"]
                for row in range(len(heads)):
                    script += ["select 1017 %d" % row, "press 1018", "ok"]
                self.configurator(script + ["apply", "mouse . rdown 2 2", "choose 32772", "Yes", "cancel"])
                self.assertEqual(values(self.registry(), "\\TVX2DWG\\Dimension\\Arrows"), before)

    def test_a_loaded_profile_shows_on_the_page_in_view(self):
        os.makedirs(os.path.join(self.root, "drives", "c", "t"), exist_ok=True)
        self.configurator([
            "set 1039 2", "select 1028 4", "apply",
            "mouse . rdown 2 2", "choose 57604", r"C:\t\p1.t2a",
            "set 1039 2", "select 1028 5", "apply",
            "mouse . rdown 2 2", "choose 57601", "No", r"C:\t\p1.t2a",
            "set 1039 3", "select 1028 6", "apply",
            "mouse . rdown 2 2", "choose 32772", "Yes", "cancel"])
        pens = values(self.registry(), "\\TVX2DWG\\Color\\Pen")
        self.assertEqual((pens["2"], pens["3"]), ("4", "6"))

    def test_a_profile_that_fails_to_load_changes_nothing(self):
        os.makedirs(os.path.join(self.root, "drives", "c", "t"), exist_ok=True)
        with open(os.path.join(self.root, "drives", "c", "t", "bad.t2a"), "wb") as f:
            f.write(b"\x07\x00\x00\x00kein Profil")
        self.configurator(["set 1039 12", "select 1028 3", "apply", "ok", "Yes", "Yes"])
        saved = self.tree()
        self.assertEqual(saved["Color\\Pen"]["12"], "3")
        cases = [(r"C:\t\bad.t2a", "ist keine Tvx2Dwg-Profildatei"),
                 (r"C:\t\fehlt.t2a", "kann nicht gelesen werden")]
        for name, why in cases:
            with self.subTest(name=name):
                out = self.configurator(["mouse . rdown 2 2", "choose 57601", name, "OK",
                                         "mouse . rdown 2 2", "choose 32772", "Yes", "cancel"])
                self.assertIn(why, out)
                self.assertIn("Die Einstellungen bleiben unverändert.", out)
                self.assertNotIn("Failed to open document.", out)
                self.assertEqual(self.tree(), saved)


if __name__ == "__main__":
    harness.main()
