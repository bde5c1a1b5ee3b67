"""The group tree end to end: a script makes named groups through the test
module's grouping commands, draws into them and looks at picks; the drawing's
DXF holds the tree under CV_ROOTGROUP_DICT with one member record per filled
group, named in the reactors of exactly its members. Opened again, the purge
keeps the members and removes the empty group, with its report."""

import harness
from harness import read_dxf

MESSAGES_250_253 = [
    "Gruppen werden gepr\u00fcft und leere Gruppen entfernt ...",
    "Gruppeneintr\u00e4ge repariert.",
    "Keine Fehler in den Gruppen gefunden.",
    "leere Gruppen entfernt.",
]


class CvacaddbGroups(harness.E2ETest):
    prefix = "cv-e2e-groups-"

    def test_group_tree_saved_exported_and_purged_at_open(self):
        script = self.script("groups.scr", [
            "CVDBNEWGROUP", "Motor 1",
            "_line", "0,0", "100,0", "",
            "_line", "0,10", "100,10", "",
            "CVDBGROUPUP",
            "CVDBNEWGROUP", "Pump",
            "_line", "0,50", "100,50", "",
            "CVDBNEWGROUP", "Welle",
            "_circle", "200,200", "10",
            "CVDBGROUPUP",
            "CVDBGROUPUP",
            "CVDBNEWGROUP", "Leer",
            "CVDBGROUPUP",
            "CVDBSHOWGROUP", "50,10",
            "CVDBSHOWGROUP", "210,200",
            "CVDBEXPAND", "-10,-5", "110,5",
            "CVDBGROUPMODE", "1",
            "CVDBEXPAND", "-10,-5", "110,5",
            "CVDBEXPAND", "-10,-5", "110,15",
            "",
        ])
        dwg, dxf = self.path("g.dwg"), self.path("g.dxf")
        r = self.cvhost(["--load", "cvacaddb24", "--load", "cvdbtestplugin", "--script", script,
                         "--save", dwg, "--dxf", dxf])
        self.assertRan(r)
        out = r.stdout
        self.assertNotIn("no group made", out)
        # The group editor's callback hears of each new group and each step up.
        self.assertIn("[ged] 1 Motor_1", out)
        self.assertIn("[ged] 1 Welle", out)
        self.assertIn("[ged] 4 Pump", out)
        self.assertIn("[ged] 4 *root*", out)
        self.assertIn("[cvdbtestplugin] group Motor_1", out)
        self.assertIn("[cvdbtestplugin] group Welle", out)
        # Without groups (GroupMode 0) a window is what it holds; with them a
        # window over one line of "Motor 1" does not take the group, over both
        # it does.
        self.assertIn("[cvdbtestplugin] expanded 1 of 1\nCommand: CVDBGROUPMODE", out)
        self.assertIn("[cvdbtestplugin] expanded 0 of 1", out)
        self.assertIn("[cvdbtestplugin] expanded 2 of 2", out)

        doc = read_dxf(dxf)
        objects = {e.dxf.handle: e for e in doc.objects}
        root = doc.rootdict["CV_ROOTGROUP_DICT"]
        self.assertEqual(sorted(root.keys()), ["$CV$AAAAMotor_1", "$CV$AAABPump", "$CV$AAACLeer"])
        pump = root["$CV$AAABPump"]
        self.assertEqual(sorted(pump.keys()), ["$CV$AAAAWelle", "CV_GRPMEMBERS"])

        def members(record):
            """Handles of the entities that name the record among their reactors."""
            return sorted(e.dxftype() for e in doc.modelspace()
                          if record.dxf.handle in (e.reactors.get() if e.reactors else []))

        expected = {
            "$CV$AAAAMotor_1": ["LINE", "LINE"],
            "$CV$AAABPump": ["LINE"],
        }
        for key, types in expected.items():
            record = root[key]["CV_GRPMEMBERS"]
            self.assertEqual(record.dxftype(), "CV_GROUP")
            self.assertEqual(members(record), types, key)
        welle = pump["$CV$AAAAWelle"]["CV_GRPMEMBERS"]
        self.assertEqual(welle.dxftype(), "CV_GROUP")
        self.assertEqual(members(welle), ["CIRCLE"])
        # Every entity but none twice: the records share no member.
        grouped = [e for e in doc.modelspace() if e.reactors and e.reactors.get()]
        self.assertEqual(len(grouped), 4)
        self.assertTrue(all(len(e.reactors.get()) == 1 for e in grouped))
        self.assertIn(welle.dxf.handle, objects)

        # Opened again: the purge keeps the members and removes "Leer".
        dwg2, dxf2 = self.path("g2.dwg"), self.path("g2.dxf")
        r = self.cvhost(["--load", "cvacaddb24", "--open", dwg, "--save", dwg2, "--dxf", dxf2])
        self.assertRan(r)
        text = r.stdout
        at250 = text.find(MESSAGES_250_253[0])
        self.assertGreaterEqual(at250, 0, text)
        # The empty group is the one error found.
        self.assertNotIn(MESSAGES_250_253[2], text[at250:])
        self.assertIn("1 " + MESSAGES_250_253[3], text[at250:])
        self.assertNotIn(MESSAGES_250_253[1], text)
        again = read_dxf(dxf2)
        root2 = again.rootdict["CV_ROOTGROUP_DICT"]
        self.assertEqual(sorted(root2.keys()), ["$CV$AAAAMotor_1", "$CV$AAABPump"])
        motor = root2["$CV$AAAAMotor_1"]["CV_GRPMEMBERS"]
        self.assertEqual(sorted(e.dxftype() for e in again.modelspace()
                                if motor.dxf.handle in (e.reactors.get() if e.reactors else [])),
                         ["LINE", "LINE"])
        self.assertAuditClean(again)


if __name__ == "__main__":
    harness.main()
