"""The work-list, drawing-access and group services end to end through "cv":
the filter selection makes every entity the work list and code 2 groups it;
the coordinate list file holds the markers sorted by number; the group
editor's id requests (the test module's CVTESTREQID) reach a group by id."""

import os

import harness

MODULES = ["--load", "cvacaddb24", "--load", "drafter24", "--load", "enginetestplugin"]


def marker(number, at, label):
    """A coordinate marker with the given number (the marker chart, which
    resumes after the setting, cancelled before it goes on)."""
    return ["cv 1006 82 arg", str(number), "^C", "cv 1000 84 x", at, label, "^C"]


class DirectServices(harness.E2ETest):
    prefix = "cv-e2e-direct-"
    modules = MODULES

    def test_work_list_group_and_coordinate_list(self):
        out, doc = self.run_script(
            marker(3, "10,10", "30,20") + marker(1, "50,50", "60,60") + marker(2, "70,70", "80,80") + [
                # Each request that answers 0 resumes the marker chart: cancelled.
                "cv 1003 16 C:\\temp\\k.txt", "^C",
                "_line", "0,0", "100,0", "",
                "cv 1002 7 arg", "^C",
                "cv 1002 2 arg", "Alles", "^C",
            ])
        with open(os.path.join(self.root, "drives", "c", "temp", "k.txt"), encoding="cp1252") as f:
            lines = f.read().splitlines()
        self.assertEqual([l.split(",")[0] for l in lines], [" 1", " 2", " 3"], out)
        self.assertEqual(lines[0].split(", ")[1:3], ["50.000000", "50.000000"])
        root = doc.rootdict["CV_ROOTGROUP_DICT"]
        self.assertEqual(list(root.keys()), ["$CV$AAAAAlles"], out)
        members = root["$CV$AAAAAlles"]["CV_GRPMEMBERS"]
        grouped = [e for e in doc.modelspace() if e.reactors and members.dxf.handle in e.reactors.get()]
        self.assertEqual(len(grouped), len(doc.modelspace().query("INSERT LINE")), out)

    def test_group_id_requests(self):
        out, doc = self.run_script([
            "_line", "0,0", "100,0", "",
            "cv 1002 7 arg", "cv 1002 2 arg", "Motor",
            "cv 1003 4 arg",  # the root group actual
            "CVTESTREQID", "1003", "20", "g", "50,0",
            "cv 1003 20 123456789",
            "_line", "0,50", "100,50", "",
            "cv 1003 5 arg",
        ])
        root = doc.rootdict["CV_ROOTGROUP_DICT"]
        motor = root["$CV$AAAAMotor"]["CV_GRPMEMBERS"]
        ys = sorted(e.dxf.start[1] for e in doc.modelspace().query("LINE")
                    if e.reactors and motor.dxf.handle in e.reactors.get())
        self.assertEqual(ys, [0.0, 50.0], "the second line joined Motor, made actual by its id")

    def test_filter_script(self):
        """Code 10 runs the installed filter script: it selects with code 7
        (the stored filter switched off: every entity) into the work list,
        which code 2 groups."""
        out, doc = self.run_script([
            "_line", "0,0", "100,0", "",
            "_line", "0,50", "100,50", "",
            "cv 1002 10 arg",
            "cv 1002 2 arg", "Gefiltert",
        ])
        self.assertIn("SubId: 71", out)
        root = doc.rootdict["CV_ROOTGROUP_DICT"]
        self.assertIn("$CV$AAAAGefiltert", list(root.keys()), out)
        members = root["$CV$AAAAGefiltert"]["CV_GRPMEMBERS"]
        ys = sorted(e.dxf.start[1] for e in doc.modelspace().query("LINE")
                    if e.reactors and members.dxf.handle in e.reactors.get())
        self.assertEqual(ys, [0.0, 50.0], out)
    def test_work_list_pick_with_the_host_filter(self):
        """With the filter flag on, code 7 selects through the LISP filter
        list of "newtmp": only the circle joins the work list that code 2 groups."""
        out, doc = self.run_script([
            "_line", "0,0", "100,0", "",
            "_circle", "50,50", "10",
            "(setq newtmp '((0 . \"CIRCLE\")))",
            "cv 1006 71 1",
            "cv 1002 7 arg",
            "cv 1002 2 arg", "Kreise",
        ])
        root = doc.rootdict["CV_ROOTGROUP_DICT"]
        self.assertIn("$CV$AAAAKreise", list(root.keys()), out)
        members = root["$CV$AAAAKreise"]["CV_GRPMEMBERS"]
        grouped = [e.dxftype() for e in doc.modelspace() if e.reactors and members.dxf.handle in e.reactors.get()]
        self.assertEqual(sorted(t for t in grouped if t != "INSERT"), ["CIRCLE"], out)


if __name__ == "__main__":
    harness.main()
