"""The variant-parts plug-in end to end: on a fresh installation cvhost loads
brvKmd24, a script places a hexagon head screw M8 x 40 from the shipped
sample library, edits it and lifts it; KELMONDA.CFG keeps the choices and
ezdxf reads the tagged part. The sample library is the one kmdmake writes
from its description."""

import filecmp
import os
import shutil

import harness

INSTALL = os.path.join("drives", "c", "Program Files", "Wexmoor", "Corvane 2024")
APP = "KelmondaElem07329581736402"
SOURCE = os.environ.get("CORVANE_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))


class Kelmonda(harness.E2ETest):
    prefix = "cv-e2e-kelmonda-"

    def test_shipped_index_files_hold_no_path(self):
        # The index files go wherever the installation goes: no path of the
        # build tree in them, and the reader trusts them as they are.
        folder = os.path.join(SOURCE, "install", "files", "Kelmonda", "Normteile")
        for name in ("NORMTEIL", "VERSCHR"):
            with open(os.path.join(folder, name + ".JMP"), "rb") as f:
                shipped = f.read()
            self.assertTrue(shipped.startswith(b"\r\n"), name + ".JMP names a path")
            library = self.path(name + ".KMD")
            shutil.copyfile(os.path.join(folder, name + ".KMD"), library)
            with open(self.path(name + ".JMP"), "wb") as f:
                f.write(shipped)
            r = harness.run(["kmdlib", library])
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
            with open(self.path(name + ".JMP"), "rb") as f:
                self.assertEqual(f.read(), shipped, name + ".JMP was not trusted")
            # It lists what a scan of the library finds.
            os.remove(self.path(name + ".JMP"))
            self.assertEqual(harness.run(["kmdlib", library]).returncode, 0)
            with open(self.path(name + ".JMP"), "rb") as f:
                self.assertEqual(f.read().split(b"\r\n")[1:], shipped.split(b"\r\n")[1:], name)

            # Cut in half, the library is reported as damaged, not listed in part.
            with open(library, "rb") as f:
                whole = f.read()
            with open(library, "wb") as f:
                f.write(whole[:len(whole) // 2])
            r = harness.run(["kmdlib", library])
            self.assertNotEqual(r.returncode, 0, r.stdout)
            self.assertIn("error 8 Error: <invalid data in library>!", r.stdout)
            self.assertNotIn("variant ", r.stdout)

    def test_sample_library_is_the_description(self):
        out = self.path("NORMTEIL.KMD")
        r = harness.run(["kmdmake", os.path.join(SOURCE, "tools", "kmdmake", "NORMTEIL.txt"), out])
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        shipped = os.path.join(SOURCE, "install", "files", "Kelmonda", "Normteile", "NORMTEIL.KMD")
        self.assertTrue(filecmp.cmp(out, shipped, shallow=False),
                        "install/files/Kelmonda/Normteile/NORMTEIL.KMD differs from its description: "
                        "run kmdmake tools/kmdmake/NORMTEIL.txt on it")
        r = harness.run(["kmdlib", "--elements", out, "0", "1", "0", "40"])
        self.assertIn('request input "Schaftl/aenge l"', r.stdout)
        self.assertIn('text "M8x40" tag "GRÖßE"', r.stdout)

        cases = [
            ("variant V\nrow a\n", "error 2: a row outside a section"),
            ("variant V\nsection codes\nrow 3(1 2\n", "error 3: a sub-list is not closed"),
            ("variant V\nsection other\n", "error 2: unknown section other"),
            ("row a\n", "error 1: a row outside a section"),
            ("", "error 0: no variant"),
        ]
        for text, message in cases:
            r = harness.run(["kmdmake", self.write("bad.txt", text), self.path("bad.kmd")])
            self.assertEqual(r.returncode, 1, text)
            self.assertIn(message, r.stdout, text)

    def test_place_edit_and_lift_a_screw(self):
        script = self.script("kelmonda.scr", [
            "(C:fKelmonda)",
            "select varialist 0", "select valuelist 1", "ok",
            "set edb1 40", "ok",
            "100,50", "30",
            "(C:fKelmondaEdit (entlast))",
            "select valuelist 2", "ok",
            "set edb1 40", "ok",
            "(C:fKelmondaProp (entlast))",
            "set regionedb 25", "ok",
            "(KMD2AC13 0)",
            "(KMD2AC13)",
        ])
        dxf = self.path("out.dxf")
        r = self.cvhost(["--load", "brvKmd24", "--script", script, "--dxf", dxf])
        self.assertRan(r)
        out = r.stdout
        self.assertIn("Kelmonda - Elemente", out)
        self.assertIn("Kelmonda - Editor", out)
        self.assertIn("(19731)", out)
        self.assertIn("(0)", out)
        self.assertIn("Enter name of customization file to load: "
                      "C:\\Program Files\\Wexmoor\\Corvane 2024\\Kelmonda\\KELMONDA", out)
        self.assertEqual(out.count("Customization Group to unload: KELMONDA"), 1, "unloaded with the last drawing")

        kelmonda = os.path.join(self.root, INSTALL, "Kelmonda")
        with open(os.path.join(kelmonda, "KELMONDA.CFG"), "rb") as f:
            self.assertEqual(f.read(), b"KELMONDACONFIGFILE\n1000 0\n1001 0\n1002 0\n1003 2\n1050 1\n1055 0\n"
                                       b"2000 C:\\Program Files\\Wexmoor\\Corvane 2024\\Kelmonda\\KELMONDA.REG\n"
                                       b"2222 1\n")

        doc = harness.read_dxf(dxf)
        refs = list(doc.modelspace().query("INSERT"))
        self.assertEqual(len(refs), 1, "the edit replaced the part")
        ref = refs[0]
        self.assertTrue(ref.dxf.name.startswith("$KELMON"))
        self.assertAlmostEqual(ref.dxf.insert.x, 100)
        self.assertAlmostEqual(ref.dxf.insert.y, 50)
        self.assertAlmostEqual(ref.dxf.insert.z, 0.25)
        self.assertAlmostEqual(ref.dxf.rotation, 30)
        values = [v for _, v in ref.get_xdata(APP)]
        self.assertEqual(values[:5], ["{", 0, 0, 0, 2])
        self.assertIn("Selektor : M10", values)
        block = doc.blocks.get(ref.dxf.name)
        kinds = [e.dxftype() for e in block]
        self.assertIn("POLYLINE", kinds, "the filled head")
        self.assertEqual(kinds[-3:], ["ATTDEF"] * 3, "attribute definitions after the geometry")
        texts = {e.dxf.tag: e.dxf.text for e in block.query("ATTDEF")}
        self.assertEqual(texts["GRÖßE"], "M10x40")
        self.assertEqual(texts["NORM"], "ISO 4017")
        self.assertEqual(len(list(doc.modelspace().query("LINE"))), 0, "nothing left loose")
        self.assertAuditClean(doc)

    def test_suite_reactor_scales_and_groups_the_part(self):
        # With the suite's module loaded, the placement is watched: the new
        # reference takes the drawing scale and, with KMD2GroupMode on,
        # becomes a group of loose entities.
        for mode in (0, 1):
            script = self.script("suite.scr", [
                "CVDBVARS", "Scale", "2", "KMD2GroupMode", str(mode), "",
                "(C:FKELMONDA)",
                "select varialist 2", "select valuelist 1", "ok",
                "20,10", "0",
                "",
            ])
            dxf = self.path(f"suite{mode}.dxf")
            r = self.cvhost(["--load", "cvacaddb24", "--load", "cvdbtestplugin", "--load", "brvKmd24",
                             "--script", script, "--dxf", dxf])
            self.assertRan(r)
            # The menu goes with the closing drawing, past the suite's reactors.
            self.assertIn("Customization Group to unload: KELMONDA", r.stdout)
            doc = harness.read_dxf(dxf)
            parts = [e for e in doc.modelspace().query("INSERT") if e.dxf.name.startswith("$KELMON")]
            if mode == 0:
                self.assertEqual(len(parts), 1, r.stdout)
                self.assertAlmostEqual(parts[0].dxf.xscale, 0.5)
                self.assertTrue(parts[0].has_xdata(APP))
            else:
                self.assertEqual(parts, [], "the reference became a group")
                ys = [p.y for e in doc.modelspace().query("LINE") for p in (e.dxf.start, e.dxf.end)]
                self.assertAlmostEqual(min(ys), 6)
                self.assertAlmostEqual(max(ys), 14)
            self.assertAuditClean(doc)


if __name__ == "__main__":
    harness.main()
