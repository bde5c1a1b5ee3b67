"""The logical point getters end to end: CVTESTINPUT of enginetestplugin runs
one state of GetLogicalPoint or one of its members with a sampler on a record
filled from a selection and a base point (LASTPOINT), and prints the record:
typed options with one and two values, the circle, rotation, dimension and
trim members, and Enter snapping with the intersection of GetLogicalPointTM."""

import re

import harness

MODULES = ["--load", "cvacaddb24", "--load", "drafter24", "--load", "enginetestplugin"]


class EngineLogicalPoint(harness.E2ETest):
    prefix = "cv-e2e-engine-lp-"

    def run_script(self, lines):
        r = self.cvhost(MODULES + ["--script", self.script("input.scr", lines)])
        return r.stdout, re.findall(r"TESTREC [^\n]*", r.stdout)

    def test_typed_options_and_members(self):
        out, records = self.run_script([
            "_line", "0,0", "10,0", "",
            "_line", "5,1", "5,10", "",
            # two values: a point relative to the base point
            "CVTESTINPUT", "GetLogicalPoint", "Sampler", "", "1,2", "X", "10", "5",
            # one value constrains the next pick
            "CVTESTINPUT", "GetLogicalPoint", "Sampler", "", "1,2", "AY", "4", "", "7,7",
            # a diameter from the last point
            "CVTESTINPUT", "GetCirclePoint", "Sampler", "", "1,2", "D", "6",
            # an angle for the rotation: the last point as it is
            "CVTESTINPUT", "GetPointDragRot", "SamplerRotateEntities", "ALL", "", "1,2", "W", "30",
            # the dimension getter hands on the entity under the pick
            "CVTESTINPUT", "GetDimPoint", "Sampler", "", "", "5,0",
            # a trim length as typed, at the cursor
            "CVTESTINPUT", "GetTrimPoint", "SamplerTrim", "2,0", "", "9,0", "~8,0", "A", "2.5",
            # the moved entities follow a constrained drag
            "CVTESTINPUT", "GetPointDrag", "SamplerMoveEntities", "ALL", "", "1,2", "X", "10", "", "7,7",
            # a half-axis without the two axis points keeps the cursor
            "CVTESTINPUT", "GetEllipsePoint", "Sampler", "", "1,2", "~3,4", "B", "3", "4",
        ])
        self.assertEqual(records, [
            "TESTREC option=k value=0 ids=0 points=1,2,0 11,7,0",
            "TESTREC option=Y value=4 ids=0 points=1,2,0 7,4,0",
            "TESTREC option=0 value=0 ids=0 points=1,2,0 4,2,0",
            "TESTREC option=w value=0.523599 ids=2 points=1,2,0 1,2,0",
            "TESTREC option=p value=0 ids=1 points=5,0,0",
            "TESTREC option=a value=2.5 ids=1 points=9,0,0 8,0,0",
            "TESTREC option=x value=11 ids=2 points=1,2,0 11,7,0",
            "TESTREC option=k value=0 ids=0 points=1,2,0 3,4,0",
        ], out)

    def test_enter_snaps(self):
        out, records = self.run_script([
            "_line", "0,0", "10,0", "",
            "_line", "5,1", "5,10", "",
            # nearest point on the line under the cursor
            "CVTESTINPUT", "GetLogicalPoint", "Sampler", "", "", "~5,3", "",
            # with the line picked before: their extended intersection
            "CVTESTINPUT", "GetLogicalPointTM", "Sampler", "2,0", "", "", "~5,3", "",
            # nothing near: text 11, asked again, cancelled
            "CVTESTINPUT", "GetLogicalPoint", "Sampler", "", "", "~500,500", "", "^C",
            "(getvar \"APERTURE\")",
        ])
        self.assertEqual(records, [
            "TESTREC option=n value=0 ids=0 points=5,3,0",
            "TESTREC option=p value=0 ids=1 points=5,0,0",
        ], out)
        self.assertEqual(out.count("Kein Punkt gefunden."), 1, out)
        self.assertIn("(getvar \"APERTURE\")\n10\n", out)


if __name__ == "__main__":
    harness.main()
