"""Variant-parts host services end to end: cvhost loads the probe plug-in,
a script tags a line with an element tag, reads it back, makes block names,
asks for the folders and the register paths, issues a command and answers a
typed input with an expression; ezdxf reads the tag from the DXF export."""

import os

import harness

INSTALL = os.path.join("drives", "c", "Program Files", "Wexmoor", "Corvane 2024")
APP = "KelmondaElem07329581736402"


class KmdProbe(harness.E2ETest):
    prefix = "cv-e2e-kmdprobe-"

    def test_probe_drives_the_services(self):
        # The first run lays out the installation; the register lies in its
        # Kelmonda folder, with one library that exists and one that does not.
        self.assertRan(self.cvhost(["--script", self.write("empty.scr", "")]))
        kelmonda = os.path.join(self.root, INSTALL, "Kelmonda")
        os.makedirs(os.path.join(kelmonda, "Schraube"), exist_ok=True)
        with open(os.path.join(kelmonda, "Schraube", "DIN933.KMD"), "wb") as f:
            f.write(b"\0" * 8)
        with open(os.path.join(kelmonda, "KELMONDA.REG"), "w", encoding="cp1252") as f:
            f.write("Schrauben;Schraube\\DIN933.KMD;\r\nFehlt;fehlt.kmd;\r\n")

        script = self.script("probe.scr", [
            "_line", "0,0", "10,0", "",
            '(kmdp_tag "Elem" (list 1 2 3) (list (list "Länge" "12") (list "Variante" "M8")))',
            '(kmdp_readtag "Elem")',
            "(kmdp_blockname 2)",
            '(kmdp_blockname 4 "Schraube")',
            "(kmdp_paths)",
            '(kmdp_register "KELMONDA.REG")',
            '(kmdp_command "ST2P2PST" "._line" (list 0 5) (list 5 5) "")',
            '(kmdp_input "dist" "Abstand: " "Messen")',
            "(kmdp_real)",
            '(kmdp_input "dist" "Abstand: " "Messen")',
            "Messen",
            "(Dorvanqualist)",
        ])
        dxf = self.path("out.dxf")
        r = self.cvhost(["--load", "kmdprobe", "--script", script, "--dxf", dxf])
        self.assertRan(r)
        out = r.stdout
        self.assertIn('(1 (1 2 3) ("Länge : 12" "Variante : M8"))', out)
        self.assertRegex(out, r'"\$KELMON\d+"')
        self.assertRegex(out, r'"\$KMDSchraube\d+"')
        base = "C:\\\\Program Files\\\\Wexmoor\\\\Corvane 2024\\\\Kelmonda\\\\"
        self.assertIn('(1 "%s" "%s" "C:\\\\")' % (base, base), out)
        self.assertIn('("%sSchraube\\\\DIN933.KMD")' % base, out)
        self.assertIn("(1 42.5)", out)
        self.assertIn("(2)", out)
        self.assertIn("kmdp_tag --> XDataWrite", out)

        doc = harness.read_dxf(dxf)
        lines = list(doc.modelspace().query("LINE"))
        self.assertEqual(len(lines), 2)
        tagged = [e for e in lines if e.has_xdata(APP)]
        self.assertEqual(len(tagged), 1)
        items = [v for _, v in tagged[0].get_xdata(APP)]
        self.assertEqual(items, ["{", 1, 2, 3, "}", "{", "L/aenge : 12", "Variante : M8", "}",
                                 "{", "}", "{", "}", "{", "}"])
        self.assertAuditClean(doc)

    def test_base_module_answers_the_folders(self):
        # The base module double is loaded; its reply to request 100 is set
        # by the script, 104 and 105 stay unanswered.
        script = self.script("base.scr", [
            '(setq BRVBASE_100 (list 1 "D:\\\\Basis"))',
            "(kmdp_paths)",
            "_line", "0,0", "10,0", "",
            '(kmdp_input "pick" "Teil: " nil "INSERT")', "5,0",
            '(kmdp_input "point" "Punkt: " nil)', "3,4",
            "(kmdp_attribs)",
        ])
        r = self.cvhost(["--load", "BRVBASE", "--load", "kmdprobe", "--script", script])
        self.assertRan(r)
        out = r.stdout
        self.assertIn('(0 "D:\\\\Basis\\\\" "" "")', out)
        self.assertIn("** Internal_104: <brevenkal basis seems to be dead>! **", out)
        self.assertIn("** Internal_105: <brevenkal basis seems to be dead>! **", out)
        self.assertIn("<invalid>", out)
        self.assertIn("(-1)", out)
        self.assertRegex(out, r"\(1 \(3(\.0*)? 4(\.0*)? 0(\.0*)?\)\)")


if __name__ == "__main__":
    harness.main()
