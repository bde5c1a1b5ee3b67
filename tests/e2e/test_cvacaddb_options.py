"""The settings dialogs of cvacaddb24 from a cvhost script: CVPROPSETTINGS
stores the property mask, the product's tab of the Options dialog stores its
values on OK and starts the real Tarvix configurator, which writes its
defaults into the conversion tree."""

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


if __name__ == "__main__":
    harness.main()
