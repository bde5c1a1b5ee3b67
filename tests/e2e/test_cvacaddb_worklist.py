"""The work list end to end: a script selects two lines into the work list and
groups them (the group manager asks the name), makes a second group actual
and shows it with the group colour mode 2, which hides the rest of the
drawing. The DXF holds the new group with exactly the two lines, and the
hidden entities invisible."""

import harness
from harness import read_dxf


class CvacaddbWorkList(harness.E2ETest):
    prefix = "cv-e2e-worklist-"

    def test_group_from_the_work_list_and_the_hidden_rest(self):
        script = self.script("worklist.scr", [
            "_line", "0,0", "100,0", "",
            "_line", "0,10", "100,10", "",
            "_circle", "200,200", "10",
            # A window over both lines; nothing else is asked before the name.
            "CVDBGROUP", "W", "-10,-5", "110,15", "", "Pumpe 1",
            # An empty selection groups nothing and asks no name.
            "CVDBGROUP", "",
            "CVDBNEWGROUP", "Welle",
            "_line", "0,50", "100,50", "",
            "CVDBJOIN",
            "CVDBGROUPCOLOR", "2",
            "",
        ])
        dxf = self.path("w.dxf")
        r = self.cvhost(["--load", "cvacaddb24", "--load", "cvdbtestplugin", "--script", script,
                         "--dxf", dxf])
        self.assertRan(r)
        out = r.stdout
        self.assertIn("SelectByUser: 5100\nNumWorkListEntities: 2", out)
        self.assertIn("[ged] 1 Pumpe_1", out)
        self.assertIn("CreateGroupFromList: 0\nNumWorkListEntities: 0", out)
        self.assertIn("SelectByUser: -5001\nNumWorkListEntities: 0", out)
        self.assertIn("SetEntityColor: 0", out)

        doc = read_dxf(dxf)
        root = doc.rootdict["CV_ROOTGROUP_DICT"]
        self.assertEqual(sorted(root.keys()), ["$CV$AAAAPumpe_1", "$CV$AAABWelle"])
        record = root["$CV$AAAAPumpe_1"]["CV_GRPMEMBERS"]
        members = [e for e in doc.modelspace()
                   if record.dxf.handle in (e.reactors.get() if e.reactors else [])]
        # Besides the two lines, the group's origin marker at the first line's start.
        markers = [e for e in members if e.dxftype() == "INSERT"]
        self.assertEqual([(e.dxf.name, tuple(e.dxf.insert)[:2]) for e in markers], [("CV_GRPBLK", (0.0, 0.0))])
        self.assertEqual(sorted((e.dxftype(), e.dxf.start.y) for e in members if e.dxftype() != "INSERT"),
                         [("LINE", 0.0), ("LINE", 10.0)])
        # "Welle" is shown alone: everything else is hidden.
        shown = [(e.dxftype(), e.dxf.start.y) for e in doc.modelspace()
                 if e.dxftype() in ("LINE", "CIRCLE") and e.dxf.get("invisible", 0) == 0]
        self.assertEqual(shown, [("LINE", 50.0)])
        hidden = sorted((e.dxftype(), e.dxf.center.y if e.dxftype() == "CIRCLE" else e.dxf.start.y)
                        for e in doc.modelspace() if e.dxf.get("invisible", 0) == 1
                        and e.dxftype() in ("LINE", "CIRCLE")
                        and (e.dxftype() == "CIRCLE" or e.dxf.start != e.dxf.end))
        self.assertEqual(hidden, [("CIRCLE", 200.0), ("LINE", 0.0), ("LINE", 10.0)])
        self.assertAuditClean(doc)


if __name__ == "__main__":
    harness.main()
