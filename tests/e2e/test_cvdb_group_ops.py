"""Group operations end to end through the test module's commands: two lines
grouped from a window as "Getriebe" get an origin marker of CV_GRPBLK at the
first line's start that names the group's record among its reactors; a group
"Flange" becomes a reference of a block "Flange" holding its two lines and
leaves the tree, and converted back it is a group "Flange" again."""

import harness
from harness import read_dxf


class CvdbGroupOps(harness.E2ETest):
    prefix = "cv-e2e-groupops-"

    def test_window_group_block_and_back(self):
        script = self.script("ops.scr", [
            "CVDBGROUPMODE", "1",
            "_line", "0,0", "100,0", "",
            "_line", "0,10", "100,10", "",
            "CVDBGRPWIN", "-10,-5", "110,15", "Getriebe",
            "_line", "200,0", "300,0", "",
            "_line", "200,10", "300,10", "",
            "CVDBGRPWIN", "190,-5", "310,15", "Flange",
            "CVDBGRPZOOM", "250,0", "5",
            "CVDBGRP2BLK", "250,0",
            "CVDBGRPLIST",
            "",
        ])
        dwg, dxf = self.path("a.dwg"), self.path("a.dxf")
        r = self.cvhost(["--load", "cvacaddb24", "--load", "cvdbtestplugin", "--script", script,
                         "--save", dwg, "--dxf", dxf])
        self.assertRan(r)
        out = r.stdout
        self.assertIn("[cvdbtestplugin] grouped 0", out)
        self.assertIn("[ged] 1 Getriebe", out)
        self.assertIn("[cvdbtestplugin] blocked 0", out)
        # The zoom window round "Flange" with a margin of 5, as typed.
        self.assertIn("Command: '_zoom", out)
        self.assertIn("first corner: 195.000000,-5.000000\nSpecify opposite corner: 305.000000,15.000000", out)
        self.assertIn("GROUP(1): $CV$AAAAGetriebe", out)
        self.assertNotIn("Flange\n", out[out.find("CVDBGRPLIST"):])

        doc = read_dxf(dxf)
        root = doc.rootdict["CV_ROOTGROUP_DICT"]
        self.assertEqual(sorted(root.keys()), ["$CV$AAAAGetriebe"])
        record = root["$CV$AAAAGetriebe"]["CV_GRPMEMBERS"]
        inserts = [e for e in doc.modelspace() if e.dxftype() == "INSERT"]
        markers = [e for e in inserts if e.dxf.name == "CV_GRPBLK"]
        self.assertEqual(len(markers), 1)
        marker = markers[0]
        self.assertEqual(tuple(marker.dxf.insert)[:2], (0.0, 0.0))
        self.assertIn(record.dxf.handle, marker.reactors.get())
        flanges = [e for e in inserts if e.dxf.name == "Flange"]
        self.assertEqual(len(flanges), 1)
        self.assertEqual(sorted(e.dxftype() for e in doc.blocks["Flange"]), ["LINE", "LINE"])
        self.assertEqual(sorted(e.dxftype() for e in doc.modelspace() if e.dxftype() == "LINE"),
                         ["LINE", "LINE"])
        self.assertAuditClean(doc)

        # Back: the reference becomes the group "Flange".
        back = self.script("back.scr", ["CVDBBLK2GRP", "250,0", "CVDBGRPLIST", ""])
        dxf2 = self.path("b.dxf")
        r = self.cvhost(["--load", "cvacaddb24", "--load", "cvdbtestplugin", "--open", dwg,
                         "--script", back, "--dxf", dxf2])
        self.assertRan(r)
        self.assertIn("[ged] 1 Flange", r.stdout)
        again = read_dxf(dxf2)
        root2 = again.rootdict["CV_ROOTGROUP_DICT"]
        self.assertEqual(sorted(root2.keys()), ["$CV$AAAAGetriebe", "$CV$AAABFlange"])
        flange = root2["$CV$AAABFlange"]["CV_GRPMEMBERS"]
        self.assertEqual(sorted(e.dxftype() for e in again.modelspace()
                                if flange.dxf.handle in (e.reactors.get() if e.reactors else [])),
                         ["INSERT", "LINE", "LINE"])
        self.assertEqual([e for e in again.modelspace() if e.dxftype() == "INSERT"
                          and e.dxf.name == "Flange"], [])
        self.assertAuditClean(again)


if __name__ == "__main__":
    harness.main()
