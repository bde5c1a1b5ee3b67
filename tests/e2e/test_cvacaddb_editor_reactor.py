"""The editor reactor end to end: a script groups two lines, copies them with
COPY, writes them out with WBLOCK and saves the drawing with SAVEAS without
the suite's data. The copy gets a group of its own under a fresh key, the
written drawing holds the group, the settings object and the dimension
reactor dictionary, and the drawing saved without the suite's data holds
none of them."""

import os

import harness
from harness import read_dxf


class CvacaddbEditorReactor(harness.E2ETest):
    prefix = "cv-e2e-edreactor-"

    def test_copy_wblock_and_saveas_treat_groups_and_settings(self):
        part, kept, bare = self.path("part.dwg"), self.path("kept.dwg"), self.path("bare.dwg")
        script = self.script("reactor.scr", [
            "CVDBGROUPMODE", "1",
            "CVDBNEWGROUP", "Motor 1",
            "_line", "0,0", "100,0", "",
            "_line", "0,10", "100,10", "",
            "CVDBGROUPUP",
            "_copy", "ALL", "", "0,0", "0,100", "",
            "_wblock", part, "", "0,0", "W", "-10,-5", "110,15", "",
            "_saveas", kept,
            "CVDBVARS", "SaveCvData", "0", "",
            "_saveas", bare,
            "",
        ])
        dxf = self.path("after.dxf")
        r = self.cvhost(["--load", "cvacaddb24", "--load", "cvdbtestplugin", "--script", script])
        self.assertRan(r)

        def export(dwg, name):
            out = self.path(name)
            r = self.cvhost(["--load", "cvacaddb24", "--open", dwg, "--dxf", out])
            self.assertRan(r)
            return read_dxf(out)

        def members(doc, record):
            return sorted((round(e.dxf.start.y), e.dxftype()) for e in doc.modelspace()
                          if record.dxf.handle in (e.reactors.get() if e.reactors else []))

        # COPY: the copies are a group of their own, named after the original.
        doc = export(kept, "kept.dxf")
        root = doc.rootdict["CV_ROOTGROUP_DICT"]
        self.assertEqual(sorted(root.keys()), ["$CV$AAAAMotor_1", "$CV$AAABMotor_1"], r.stdout)
        self.assertEqual(members(doc, root["$CV$AAAAMotor_1"]["CV_GRPMEMBERS"]),
                         [(0, "LINE"), (10, "LINE")])
        self.assertEqual(members(doc, root["$CV$AAABMotor_1"]["CV_GRPMEMBERS"]),
                         [(100, "LINE"), (110, "LINE")])
        self.assertAuditClean(doc)

        # WBLOCK: the written drawing holds the group of the written lines,
        # the settings and the dimension reactor dictionary.
        written = export(part, "part.dxf")
        self.assertIn("CV_VARS", written.rootdict)
        self.assertIn("CV_OBJREACTOR_DICT", written.rootdict)
        wroot = written.rootdict["CV_ROOTGROUP_DICT"]
        self.assertEqual(list(wroot.keys()), ["$CV$AAAAMotor_1"])
        self.assertEqual(members(written, wroot["$CV$AAAAMotor_1"]["CV_GRPMEMBERS"]),
                         [(0, "LINE"), (10, "LINE")])

        # SAVEAS with SaveCvData 0: none of the suite's data is saved.
        r = self.cvhost(["--open", bare, "--dxf", dxf])
        self.assertRan(r)
        plain = read_dxf(dxf)
        for key in ("CV_VARS", "CV_OBJREACTOR_DICT", "CV_ROOTGROUP_DICT"):
            self.assertNotIn(key, plain.rootdict)
        self.assertEqual(len(plain.modelspace().query("LINE")), 4)

    def test_saveas_without_program_data_keeps_it_in_the_open_drawing(self):
        """However SAVEAS without the suite's data ends (saved, cancelled,
        failed on a folder that is not there), the open drawing keeps its
        settings, dimension reactors and groups, so that a later save with
        the data writes them; one U after the save brings back no second
        copy. Only the file written without the data lacks them."""
        keys = ("CV_VARS", "CV_OBJREACTOR_DICT", "CV_ROOTGROUP_DICT")
        cases = {
            "ended": ["_saveas", "C:\\bare.dwg"],
            "cancelled": ["_saveas", "^C"],
            "failed": ["_saveas", "C:\\nix\\da.dwg"],
            "undone": ["_saveas", "C:\\bare.dwg", "_u"],
        }
        for case, save in cases.items():
            with self.subTest(case):
                later, dxf = self.path(case + ".dwg"), self.path(case + ".dxf")
                script = self.script(case + ".scr", [
                    "CVDBGROUPMODE", "1",
                    "CVDBNEWGROUP", "Motor 1",
                    "_line", "0,0", "100,0", "",
                    "_line", "0,10", "100,10", "",
                    "CVDBGROUPUP",
                    "CVDBVARS", "SaveCvData", "0", "",
                ] + save + [
                    "CVDBVARS", "SaveCvData", "1", "",
                    "_saveas", later,
                    "",
                ])
                r = self.cvhost(["--load", "cvacaddb24", "--load", "cvdbtestplugin", "--script", script,
                                 "--dxf", dxf])
                self.assertNotIn("can't access TheCorvaneVars", r.stdout, case)
                # The open drawing, and the file saved later with the data.
                r2 = self.cvhost(["--load", "cvacaddb24", "--open", later, "--dxf", self.path(case + "-2.dxf")])
                self.assertRan(r2)
                for doc in (read_dxf(dxf), read_dxf(self.path(case + "-2.dxf"))):
                    for key in keys:
                        self.assertIn(key, doc.rootdict, case + "\n" + r.stdout)
                    self.assertEqual(list(doc.rootdict["CV_ROOTGROUP_DICT"].keys()), ["$CV$AAAAMotor_1"], case)
                    vars_kind = doc.rootdict["CV_VARS"].dxftype()
                    self.assertEqual(len(doc.objects.query(vars_kind)), 1, case)
                if "C:\\bare.dwg" in save:
                    bare = os.path.join(self.root, "drives", "c", "bare.dwg")
                    r3 = self.cvhost(["--open", bare, "--dxf", self.path(case + "-bare.dxf")])
                    self.assertRan(r3)
                    plain = read_dxf(self.path(case + "-bare.dxf"))
                    for key in keys:
                        self.assertNotIn(key, plain.rootdict, case)
                    os.remove(bare)

if __name__ == "__main__":
    harness.main()
