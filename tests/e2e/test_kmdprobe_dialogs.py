"""The variant-parts plug-in's texts and site dialogs end to end: cvhost loads
the probe plug-in on a fresh installation, whose language file is compiled at
the first drawing load; a script answers the colour, attribute-name,
line-definition, properties and language dialogs; the choice of language
holds in the next run, and ezdxf reads the part's new elevation."""

import os

import harness

INSTALL = os.path.join("drives", "c", "Program Files", "Wexmoor", "Corvane 2024")


class KmdProbeDialogs(harness.E2ETest):
    prefix = "cv-e2e-kmddialogs-"

    def test_texts_and_dialogs(self):
        script = self.script("dialogs.scr", [
            "(kmdp_lang)",
            '(kmdp_text 22 "x")',
            "(kmdp_text 141)",
            "(kmdp_text 200)",
            "(kmdp_color 7)", "press icon042", "ok",
            '(kmdp_attrmap "norm")',
            "(kmdp_attrdialog)", "set edb1_from NORM", "set edb1_to DIN", "ok",
            '(kmdp_attrmap "norm")',
            "(kmdp_linedefs)", "select llist1 1", "set edb3 3", "press tog3", "ok",
            "(kmdp_lineclass 1)",
            '(kmdp_setlayer "KONTUR")',
            "(kmdp_lineclass 1)",
            "_line", "0,0", "10,0", "",
            "._block", "TEIL", "0,0", "ALL", "",
            "._-insert", "TEIL", "5,5,0.3", "", "", "",
            "(kmdp_props)", "set regionedb abc", "set regionedb -5", "ok",
            "(kmdp_langdialog)", "select langlist 1", "ok",
            '(kmdp_text 22 "x")',
        ])
        dxf = self.path("out.dxf")
        r = self.cvhost(["--load", "kmdprobe", "--script", script, "--dxf", dxf])
        self.assertRan(r)
        out = r.stdout
        kelmonda = os.path.join(self.root, INSTALL, "Kelmonda")
        self.assertIn("Compiling C:\\Program Files\\Wexmoor\\Corvane 2024\\Kelmonda\\KMD2ACAD.LNG ...", out)
        self.assertIn('"DEUTSCH"', out)
        self.assertIn('"Abbruch"', out)
        self.assertIn('"überhöhte Mittellinie"', out)
        self.assertIn('"<invalid>"', out)
        self.assertIn("(1 42)", out)
        self.assertIn('"norm"', out)
        self.assertIn('"DIN"', out)
        self.assertIn('(1 "0" "BYLAYER" 256)', out)
        self.assertIn("'KONTUR' wird als aktueller Layer gespeichert!", out)
        self.assertIn('(1 "KONTUR" "BYLAYER" 256)', out)
        self.assertIn('"Cancel"', out)

        with open(os.path.join(kelmonda, "KELMONDA.ATR"), "rb") as f:
            self.assertEqual(f.read(), b"NORM\r\nDIN\r\n")
        with open(os.path.join(kelmonda, "KMD2ACAD.LTY"), "rb") as f:
            lty = f.read()
        self.assertEqual(len(lty), 7 * 336)
        self.assertEqual(lty[336 + 332:336 + 336], b"\x01\x00\x00\x00")
        self.assertTrue(os.path.isfile(os.path.join(kelmonda, "KMD2ACAD.LNC")))

        doc = harness.read_dxf(dxf)
        inserts = list(doc.modelspace().query("INSERT"))
        self.assertEqual(len(inserts), 1)
        self.assertAlmostEqual(inserts[0].dxf.insert.z, -0.05)
        self.assertAuditClean(doc)

        # The next run keeps English without compiling again.
        again = self.script("again.scr", ["(kmdp_lang)", '(kmdp_text 22 "x")', "(kmdp_text 5)"])
        r = self.cvhost(["--load", "kmdprobe", "--script", again])
        self.assertRan(r)
        self.assertNotIn("Compiling", r.stdout)
        self.assertIn('"ENGLISH"', r.stdout)
        self.assertIn('"Cancel"', r.stdout)
        self.assertIn('"Level"', r.stdout)


if __name__ == "__main__":
    harness.main()
