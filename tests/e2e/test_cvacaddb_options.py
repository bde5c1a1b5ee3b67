"""The settings dialogs of cvacaddb24 from a cvhost script: CVPROPSETTINGS
stores the property mask, the product's tab of the Options dialog stores its
values on OK and starts the real Tarvix configurator, which writes its
defaults into the conversion tree."""

import os

import harness

USER_KEY = r"[HKEY_CURRENT_USER\Software\Wexmoor Software Entwicklungs GmbH\Q9Z4\5.30]"
CONV_PENS = r"Wexmoor Software Entwicklungs GmbH\TVX2DWG\Color\Pen]"


class CvacaddbOptions(harness.E2ETest):
    prefix = "cv-e2e-cvdb-options-"

    def test_scripted_dialogs_store_their_values(self):
        script = self.script("options.scr", [
            "CVPROPSETTINGS", "uncheck 1010", "ok",
            "CVOPTIONS", "set 1043 4", "set 1045 20", "check 1050", "press 1039", "ok",
            "CVOPTIONS", "set 1047 77", "cancel",
            "",
        ])
        r = self.cvhost(["--load", "cvacaddb24", "--script", script])
        self.assertRan(r)
        self.assertNotIn("Startet nicht", r.stdout + r.stderr)
        user = self.registry("HKCU")
        self.assertIn(USER_KEY, user)
        self.assertIn('"ACTPROPSMASK"=dword:0000001d', user)
        self.assertIn('"LTScalePatterns"=dword:00000004', user)
        self.assertIn('"CenterAxisPct"=dword:00000014', user)
        # Cancel kept the value typed into the second dialog out.
        self.assertNotIn("MaxEchoEntities\"=dword:0000004d", user)
        # The cursor aid's flag is not written.
        self.assertNotIn("ShowCorvaneGroupnames", user)
        # The configurator ran (and ended on its empty input): its defaults are there.
        self.assertIn(CONV_PENS, self.registry("HKLM"))

    def test_a_number_out_of_range_is_reported_and_the_dialog_closes(self):
        script = self.script("range.scr", [
            "CVOPTIONS", "set 1043 9", "set 1045 25", "ok", "",
            "",
        ])
        r = self.cvhost(["--load", "cvacaddb24", "--script", script])
        self.assertRan(r)
        # The check answers in German, as the dialog speaks.
        self.assertIn("Bitte eine ganze Zahl zwischen 0 und 5 eingeben.", r.stdout)
        user = self.registry("HKCU")
        self.assertNotIn('"LTScalePatterns"', user)
        self.assertIn('"CenterAxisPct"=dword:00000019', user)
        # Without the configurator nothing writes the conversion tree.
        self.assertNotIn(CONV_PENS, self.registry("HKLM"))


    def test_input_keys_refuse_a_duplicate_or_empty_key(self):
        # A key another field uses at the same prompts, in either case, and an
        # empty one are refused with the dialog's message, the dialog stays
        # open and nothing is stored; keys of prompts that never meet may be
        # equal. The point input of the next session still takes its keys.
        modules = []
        with open(os.path.join(os.path.dirname(os.path.abspath(harness.BIN)), "corvane-modules.txt")) as f:
            for name in f.read().split():
                modules += ["--load", name]
        cases = [
            ("absolute X as relative X", "set 1066 X", 'Der Schlüssel "X" wird schon für "X-Wert (Relativ)" verwendet.'),
            ("length as angle", "set 1082 w", 'Der Schlüssel "w" wird schon für "Winkel" verwendet.'),
            ("empty length", 'set 1082 ""', "Bitte einen Schlüssel eingeben."),
            ("length of one blank", 'set 1082 " "', "Bitte einen Schlüssel eingeben."),
        ]
        for what, change, message in cases:
            with self.subTest(what):
                script = self.script("keys.scr", ["CVOPTIONS", "press 1057", change, "ok", "", "cancel", "cancel"])
                r = self.cvhost(modules + ["--script", script])
                self.assertRan(r)
                self.assertIn(message, r.stdout)
                self.assertNotIn(r"\Keys]", self.registry("HKCU"))
                line = self.script("line.scr", ["cv 1000 1 x", "0,0", "L", "10", "0", "^C"])
                dxf = self.path("line.dxf")
                self.assertRan(self.cvhost(modules + ["--script", line, "--dxf", dxf]))
                self.assertEqual(harness.line_segments(harness.read_dxf(dxf).modelspace()),
                                 [((0.0, 0.0), (10.0, 0.0))])
        # The radius may take the key of an ellipse axis or a trim length: the
        # circle's prompts never meet theirs (as the shipped R and A show).
        script = self.script("keys.scr", ["CVOPTIONS", "press 1057", "set 1084 A", "ok", "cancel"])
        r = self.cvhost(modules + ["--script", script])
        self.assertRan(r)
        self.assertIn('"Radius"="A"', self.registry("HKCU"))


if __name__ == "__main__":
    harness.main()
