"""The group editor palette driven through UIACTION: groups made with the test
module show in the tree sorted, the actual group marked; a label edit renames
the group in the drawing; a group stored as a symbol drawing leaves the file
and the symbol folder; the file dragged onto the drawing's view types the
insert request; and the palette's settings are written when cvhost ends."""

import os

import harness
from harness import read_dxf
from test_cvhost_picture import read_png

TITLE = "Corvane 2024  Gruppeneditor"
MODULES = ["--load", "cvacaddb24", "--load", "drafter24", "--load", "CRVNcvged18", "--load", "cvdbtestplugin"]


def ui(*actions):
    lines = []
    for a in actions:
        lines += ["UIACTION", TITLE, a]
    return lines


class CvgedPalette(harness.E2ETest):
    prefix = "cv-e2e-cvged-"

    def test_tree_rename_symbol_drop_and_settings(self):
        os.makedirs(os.path.join(self.root, "drives", "c", "Symbole"), exist_ok=True)
        # Two Tarvix drawings beside the symbol to come: one of a version the import reads, one older.
        for name, version in [("Welle alt.tvx", "3.9.9"), ("Welle neu.tvx", "4.0.0")]:
            with open(os.path.join(self.root, "drives", "c", "Symbole", name), "w") as f:
                f.write(f"Tarvix Drawing\n{version}\nA3\n1:2\n")
        lines = [
            "CVDBGROUPMODE", "1",
            "CVDBNEWGROUP", "Motor", "_line", "0,0", "100,0", "", "CVDBJOIN",
            "CVDBNEWGROUP", "Welle", "_circle", "50,50", "10", "CVDBJOIN",
            "CVDBGROUPUP",
        ]
        # Motor is the actual group; the drawing's branch is read again when opened.
        lines += ui("collapse 200 0", "expand 200 0", "expand 200 0/0", "show")
        lines += ["CVDBGROUPUP", "CVDBNEWGROUP", "Pumpe", "_line", "0,200", "100,200", "", "CVDBJOIN",
                  "CVDBGROUPUP"]
        lines += ui("collapse 200 0", "expand 200 0", "show")
        lines += ui("rename 200 0/0 Antrieb")
        lines += ui("rclick 200 0/0") + ["choose 32791", "C:\\Symbole\\Antrieb.dwg"]
        # The file page shows drive C; read again, its folder of symbols opens (folders sort first).
        lines += ui("tab 1", "select 201 0", "key 201 116", "expand 201 0/1", "show")
        # The preview of each Tarvix drawing as it is selected.
        lines += ui("select 201 0/1/1", "show", "select 201 0/1/2", "show", "drag 201 0/1/0")
        # The drop types the request last: what the engine then asks ends with the script.
        lines += ["drop view 0 50 50"]
        script = self.script("s.scr", lines)
        dxf = self.path("out.dxf")
        r = self.cvhost(MODULES + ["--script", script, "--dxf", dxf])
        self.assertRan(r)
        out = r.stdout

        # The tree: both groups sorted under the drawing, the actual group bold with image 3 at first.
        tree = out[out.rfind('[Gruppen]'):]
        self.assertRegex(out, r'\[-\] 0/0 "Motor" img 3( \*)? \(bold\)')
        self.assertIn('0/0/0 "Welle" img 2', out)
        self.assertLess(tree.find('"Motor"'), tree.find('"Pumpe"'))
        self.assertIn('0/1 "Pumpe" img 2', tree)

        # The label edit renamed the group in the drawing.
        doc = read_dxf(dxf)
        root = doc.rootdict["CV_ROOTGROUP_DICT"]
        self.assertIn("$CV$AAAAAntrieb", root.keys())

        # The symbol file and its folder as the next default.
        symbol = os.path.join(self.root, "drives", "c", "Symbole", "Antrieb.dwg")
        self.assertTrue(os.path.isfile(symbol), out)
        self.assertIn("C:\\\\Symbole\\\\", self.registry("HKCU"))

        # The file page lists it; dropping it on the view inserts it as a symbol.
        self.assertIn('"Antrieb.dwg" img 1', out)
        # The base folder "C:\\" ends with a backslash: its children's paths have it doubled.
        # The quoted path is one answer; the quotes do not reach the service.
        self.assertIn('Args: C:\\\\Symbole\\Antrieb.dwg', out)
        self.assertIn("Dropped: move", out)

        # The preview frame lists what is drawn on it now: the older drawing's version is marked,
        # and once the newer one is selected only its preview is there.
        self.assertIn("drawn: Tarvix-Zeichnung\n", out)
        self.assertIn("drawn: Version: 3.9.9(Version wird nicht unterstützt)\n", out)
        newer = out.rfind("drawn: Version: 4.0.0\n")
        self.assertGreater(newer, 0, out)
        end = out.find("\n[", newer)
        shown = out[out.rfind("\n[", 0, newer):end if end > 0 else len(out)]
        self.assertNotIn("3.9.9", shown)
        self.assertEqual(shown.count("drawn: Tarvix-Zeichnung"), 1, shown)
        self.assertIn("drawn: Format: A3\n", shown)

        # cvhost ended: the bar wrote its twelve values.
        hkcu = self.registry("HKCU")
        for name in ["VisibleAtStart", "DblclickActual", "DblclickHighlight", "DblclickZoom", "AutoSelect",
                     "ZoomFrame", "ZoomFramePosNr", "ZoomFramePartRef", "MiddleMouseAction", "BaseFolder",
                     "OnlyFoldersWithFiles", "CheckTvxExtension"]:
            self.assertIn(f'"{name}"', hkcu)
        self.assertAuditClean(doc)

    def test_the_palettes_picture_shows_its_tree(self):
        collapsed, expanded = self.path("collapsed.png"), self.path("expanded.png")
        lines = ["CVDBGROUPMODE", "1", "CVDBNEWGROUP", "Antriebswelle", "_line", "0,0", "100,0", "", "CVDBJOIN",
                 "CVDBGROUPUP"]
        lines += ui("collapse 200 0") + ["UIPICTURE", TITLE, collapsed]
        lines += ui("expand 200 0") + ["UIPICTURE", TITLE, expanded]
        self.assertRan(self.cvhost(MODULES + ["--script", self.script("s.scr", lines)]))
        # Opening the drawing's branch changes its marker and adds the group's line below it:
        # letters within those two lines of the tree, nothing elsewhere.
        pictures = [read_png(path) for path in (collapsed, expanded)]
        (width, height, before), (_, _, after) = pictures
        changed = [(x, y) for y in range(height) for x in range(width) if before[y][x] != after[y][x]]
        self.assertGreater(len(changed), 40)
        ys = [y for _, y in changed]
        self.assertLess(max(ys) - min(ys), 34)


if __name__ == "__main__":
    harness.main()
