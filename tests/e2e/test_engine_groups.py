"""The engine's group commands end to end: a script builds a small tree of
groups with the test module's commands ("[ged]" lines show what the group
editor is told) and works on it with "cv 1000 <SubId> x" and picks; the DXF
shows the tree's keys and the member records in the entities' reactors."""

import harness
from harness import read_dxf

MODULES = ["--load", "cvacaddb24", "--load", "drafter24", "--load", "cvdbtestplugin"]

# Motor (the line at y=0) with its child Welle (y=20); Pumpe (x 200..300);
# a loose line at y=50; the root group actual at the end.
TREE = [
    "CVDBNEWGROUP", "Motor", "_line", "0,0", "100,0", "",
    "CVDBNEWGROUP", "Welle", "_line", "0,20", "100,20", "",
    "CVDBJOIN", "CVDBGROUPUP", "CVDBGROUPUP",
    "_line", "0,50", "100,50", "",
    "CVDBNEWGROUP", "Pumpe", "_line", "200,0", "300,0", "",
    "CVDBJOIN", "CVDBGROUPUP",
]


def members(doc, record):
    """The start points (y) of the lines whose reactors name the member record."""
    return sorted(e.dxf.start[1] for e in doc.modelspace().query("LINE")
                  if e.reactors and record.dxf.handle in e.reactors.get())


class EngineGroups(harness.E2ETest):
    prefix = "cv-e2e-groups-"

    def test_group_tree_commands(self):
        script = self.script("tree.scr", TREE + [
            "cv 1000 100 x", "50,20", "^C",             # find: the group below the root
            "cv 1000 47 x", "250,0", "Antrieb", "^C",   # rename Pumpe
            "cv 1000 45 x", "50,20",                    # step down into Motor, once
            "cv 1000 99 x", "50,50", "^C",              # the loose line joins Motor
            "cv 1000 17 x", "50,20", "", "^C",          # dissolve Welle into Motor
            "CVDBGROUPUP",
        ])
        dxf = self.path("tree.dxf")
        r = self.cvhost(MODULES + ["--script", script, "--dxf", dxf])
        self.assertRan(r)
        out = r.stdout
        for line in ["[ged] 8 Motor", "[ged] 9 Pumpe", "[ged] 2 Antrieb", "[ged] 4 Motor",
                     "[ged] 9 Welle", "[ged] 6 Welle"]:
            self.assertIn(line, out)
        self.assertEqual(out.count("\nGruppe wählen: "), 1, "step down asks once")

        doc = read_dxf(dxf)
        root = doc.rootdict["CV_ROOTGROUP_DICT"]
        self.assertEqual(sorted(root.keys()), ["$CV$AAAAMotor", "$CV$AAABAntrieb"])
        motor = root["$CV$AAAAMotor"]
        self.assertEqual(list(motor.keys()), ["CV_GRPMEMBERS"], "Welle is dissolved")
        self.assertEqual(members(doc, motor["CV_GRPMEMBERS"]), [0.0, 20.0, 50.0])
        self.assertEqual(members(doc, root["$CV$AAABAntrieb"]["CV_GRPMEMBERS"]), [0.0])
        self.assertAuditClean(doc)

    def edit_part(self, group_mode, answer, unload=False, scale=2, pick="202,0"):
        """Places a variant part at 1:scale (at 1:2 at 200,0: the point filter
        doubles the cursor's distance), as a group or as the reference, and
        edits it with "cv 1000 101"; the output and the DXF."""
        lines = ["CVDBVARS", "KMD2GroupMode", str(group_mode), "Scale", str(scale), "",
                 "(C:FKELMONDA)", "100,0"]
        if unload:
            lines += ['(arxunload "kmdplacedouble")']
        lines += ["cv 1000 101 x", pick, answer, "^C"]
        script = self.script("edit.scr", lines)
        dxf = self.path("edit.dxf")
        r = self.cvhost(MODULES + ["--load", "kmdplacedouble", "--script", script, "--dxf", dxf])
        self.assertRan(r)
        doc = read_dxf(dxf)
        self.assertAuditClean(doc)
        return r.stdout, doc

    def test_variant_part_edit(self):
        # A variant part held as a group goes to the edit as a group block;
        # the edited part comes back as a group.
        out, doc = self.edit_part(1, "300,0")
        self.assertIn("Neuer Einf\u00fcgepunkt: 300,0", out)
        root = doc.rootdict["CV_ROOTGROUP_DICT"]
        self.assertEqual(len(root.keys()), 1, out)
        record = root[list(root.keys())[0]]["CV_GRPMEMBERS"]
        grouped = [e for e in doc.modelspace().query("LINE") if record.dxf.handle in e.reactors.get()]
        self.assertEqual([tuple(e.dxf.start)[:2] for e in grouped], [(300.0, 0.0)])

        # An edit that places nothing, a cancelled one, or no edit command at
        # all: the part is a group again, at its size (10 at 1:2).
        for answer, unload in [("", False), ("^C", False), ("", True)]:
            with self.subTest(answer=answer, unload=unload):
                out, doc = self.edit_part(1, answer, unload)
                lines = doc.modelspace().query("LINE")
                self.assertEqual([(tuple(e.dxf.start)[:2], tuple(e.dxf.end)[:2]) for e in lines],
                                 [((200.0, 0.0), (205.0, 0.0))], out)
                root = doc.rootdict["CV_ROOTGROUP_DICT"]
                self.assertEqual(len(root.keys()), 1)
                record = root[list(root.keys())[0]]["CV_GRPMEMBERS"]
                self.assertIn(record.dxf.handle, lines[0].reactors.get())
                self.assertEqual([i.dxf.name for i in doc.modelspace().query("INSERT")], ["CV_GRPBLK"])

        # A part held as its reference goes to the edit as it is; the new
        # reference is no group.
        out, doc = self.edit_part(0, "300,0", scale=1, pick="105,0")
        inserts = [(i.dxf.name, tuple(i.dxf.insert)[:2]) for i in doc.modelspace().query("INSERT")]
        self.assertEqual(inserts, [("$KELMON000001", (100.0, 0.0)), ("$KELMON000001", (300.0, 0.0))], out)
        self.assertEqual(list(doc.rootdict["CV_ROOTGROUP_DICT"].keys()), [])

    def test_part_references_without_the_companion(self):
        # Each pick asks the group manager, which says that the mechanical
        # add-on is missing, also when it is asked whether a group has a
        # part reference; the charts go on. A group without a part
        # reference cannot be the first of the attaching chart.
        script = self.script("noparts.scr", TREE + [
            "cv 1000 104 x", "50,0", "OK", "250,0", "OK", "^C",
            "cv 1000 107 x", "50,0", "OK", "250,0", "OK", "^C",
            "cv 1000 106 x", "50,0", "OK", "^C",
        ])
        r = self.cvhost(MODULES + ["--script", script])
        self.assertRan(r)
        out = r.stdout
        self.assertEqual(out.count("Mechanik-Zusatzmodul ist nicht verf\u00fcgbar"), 5, out)
        self.assertEqual(out.count("** Die Gruppe hat keine Teilereferenz. **"), 2, out)
        self.assertEqual(out.count("Gruppe f\u00fcr die Teilereferenz w\u00e4hlen: "), 3)
        self.assertEqual(out.count("Gruppe mit Teilereferenz w\u00e4hlen: "), 3)

    def test_part_references_and_balloons(self):
        script = self.script("parts.scr", TREE + [
            "cv 1000 104 x", "50,0", "", "^C",            # Motor: a new part (its name asked)
            # Pumpe, then Motor again (declined), for Motor's part; a miss
            # stays, a pick in the root starts over.
            "cv 1000 107 x", "50,0", "250,0", "50,20", "No", "500,500", "50,50", "^C",
            "cv 1000 105 x", "250,0", "", "^C",           # its edit
            "CVTESTGROUPCHART", "CreateBalloonChart", "50,0",   # ends after the request
            "cv 1000 108 x", "0,0", "^C",                 # a balloon is no part list
            "cv 1000 109 x", "50,0", "0,0",               # the balloon's edit ends the chart
        ])
        dxf = self.path("parts.dxf")
        r = self.cvhost(MODULES + ["--load", "acadm", "--load", "enginetestplugin", "--script", script,
                                   "--dxf", dxf])
        self.assertRan(r)
        out = r.stdout
        with open(self.path("root/office/mechanical.log"), encoding="utf-8") as f:
            log = f.read()
        self.assertIn('CreatePartRef 0,0 "Motor" existing 0', log)
        self.assertEqual(log.count('"Antrieb"'), 0)
        self.assertEqual(log.count('CreatePartRef 0,0 "Pumpe" existing '), 1, log)
        self.assertIn("Soll sie ersetzt werden?", out)
        # The pick in the root let the first group go: the chart asked for one again.
        self.assertEqual(out.count("Gruppe mit Teilereferenz w\u00e4hlen: "), 2, out)
        self.assertEqual(log.count("CreatePartRef"), 2, "declined: the old one stays")
        self.assertIn("Command: _amballoon", out)
        self.assertIn("AMEDIT ACMBALLOON", log)
        self.assertEqual(out.count("St\u00fcckliste w\u00e4hlen: "), 2, out)
        self.assertEqual(out.count("\nPositionsnummer w\u00e4hlen: "), 2, out)
        doc = read_dxf(dxf)
        self.assertEqual(len(doc.modelspace().query("ACMPARTREF")), 2)
        self.assertEqual(len(doc.modelspace().query("ACMBALLOON")), 1)
        self.assertAuditClean(doc)

    def test_origin_draw_order_symbol_and_group_block(self):
        script = self.script("blocks.scr", TREE + [
            "cv 1000 92 x", "50,20", "100,50", "^C",     # Motor's origin, picked through Welle
            "cv 1000 74 x", "250,0", "^C",               # Pumpe to the back
            # As the drawing-access service builds it; the remembered chart
            # comes back after it and is cancelled.
            "CVTESTGROUPCHART", "GroupSetOriginChart2", "250,0", "300,10", "^C",
            # Pumpe as a symbol, then again: the folder used last is
            # proposed; the dialog cancelled, then the chart.
            "cv 1000 51 x", "250,0", "200,0", "C:\\Pumpe.dwg", "250,0", "200,0", "^C", "^C",
            "CVTESTGROUPCHART", "Group2BlockRefChart", "50,0", "", "^C",
        ])
        dxf = self.path("blocks.dxf")
        r = self.cvhost(MODULES + ["--load", "enginetestplugin", "--script", script, "--dxf", dxf])
        self.assertRan(r)
        out = r.stdout
        self.assertIn("[Symbol speichern] *.dwg <Pumpe.dwg>", out)
        self.assertIn("[Symbol speichern] *.dwg <C:\\Pumpe.dwg>", out)
        self.assertIn("[ged] 9 Motor", out)
        self.assertIn("[ged] 3", out)

        doc = read_dxf(dxf)
        root = doc.rootdict["CV_ROOTGROUP_DICT"]
        self.assertEqual(list(root.keys()), ["$CV$AAABPumpe"], "Motor is a group block now")
        pumpe = root["$CV$AAABPumpe"]["CV_GRPMEMBERS"]
        inserts = {(e.dxf.name, tuple(e.dxf.insert)[:2]): e for e in doc.modelspace().query("INSERT")}
        self.assertEqual(sorted(inserts), [("CV_GRPBLK", (300.0, 10.0)), ("Motor", (100.0, 50.0))],
                         "Motor's origin carried into its group block")
        self.assertIn(pumpe.dxf.handle, inserts[("CV_GRPBLK", (300.0, 10.0))].reactors.get())
        # Pumpe's line is the first (bottom) of the sort table.
        order = sorted(doc.modelspace().get_redraw_order(), key=lambda pair: int(pair[1], 16))
        pumpe_line = [e for e in doc.modelspace().query("LINE") if e.dxf.start[0] == 200.0][0]
        self.assertEqual(order[0][0], pumpe_line.dxf.handle)
        self.assertAuditClean(doc)

        # The symbol drawing holds Pumpe's line, with the base point given.
        symbol_dxf = self.path("symbol.dxf")
        r = self.cvhost(["--open", "C:\\Pumpe.dwg", "--dxf", symbol_dxf])
        self.assertRan(r)
        symbol = read_dxf(symbol_dxf)
        lines = symbol.modelspace().query("LINE")
        self.assertEqual([(tuple(e.dxf.start)[:2], tuple(e.dxf.end)[:2]) for e in lines],
                         [((200.0, 0.0), (300.0, 0.0))])
        self.assertEqual(tuple(symbol.header["$INSBASE"])[:2], (200.0, 0.0))

    def test_draw_order_moves_whole_groups_only_in_group_mode(self):
        # Welle's line to the top: alone with the group mode off, with all of
        # Motor (its topmost group below the root) while it is on.
        for mode, top in [("0", {20.0, 200.0}), ("1", {0.0, 20.0})]:
            with self.subTest(group_mode=mode):
                script = self.script("order.scr", TREE + [f"cv 1006 39 {mode}", "cv 1000 72 x", "50,20", "^C"])
                dxf = self.path("order.dxf")
                r = self.cvhost(MODULES + ["--script", script, "--dxf", dxf])
                self.assertRan(r)
                msp = read_dxf(dxf).modelspace()
                sort = dict(msp.get_redraw_order())
                lines = sorted(msp.query("LINE"), key=lambda e: int(sort.get(e.dxf.handle, e.dxf.handle), 16))
                # Lines are told apart by where they start: y, or x for Pumpe's.
                key = [e.dxf.start[0] if e.dxf.start[0] else e.dxf.start[1] for e in lines]
                self.assertEqual(set(key[-2:]), top, r.stdout)


if __name__ == "__main__":
    harness.main()
