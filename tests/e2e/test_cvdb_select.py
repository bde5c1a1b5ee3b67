"""Entity selection end to end: the test module's CVDBSELECT sets a type list
as the entity filter and picks one entity. A pick of another type repeats the
prompt; the type list compares whole names, case ignored ("LWPOLYLINE" does
not take a LINE); PICKSTYLE is the user's again afterwards and the drawing is
unchanged."""

import re

import harness
from harness import read_dxf


class CvdbSelect(harness.E2ETest):
    prefix = "cv-e2e-select-"

    def test_single_pick_with_a_type_list(self):
        script = self.script("select.scr", [
            '(setvar "PICKSTYLE" 2)',
            "_line", "0,0", "10,0", "",
            "_circle", "50,50", "5",
            "CVDBSELECT", "LWPOLYLINE", "5,0", "^C",
            "CVDBSELECT", "CIRCLE", "5,0", "55,50",
            "CVDBSELECT", "line,arc", "5,0",
            "CVDBSELECT", "", "300,300",
            '(getvar "PICKSTYLE")',
            "",
        ])
        dxf = self.path("select.dxf")
        r = self.cvhost(["--load", "cvacaddb24", "--load", "cvdbtestplugin", "--script", script,
                         "--dxf", dxf])
        self.assertRan(r)
        out = r.stdout
        results = re.findall(r"SelectByUser: (-?\d+)\nGetNumEntities: (\d+)", out)
        # Cancelled after the refused line; the circle after the refused line;
        # the line by a lower-case list; a pick on nothing.
        self.assertEqual(results, [("-5002", "0"), ("5100", "1"), ("5100", "1"), ("-5001", "0")], out)
        runs = out.split("Command: CVDBSELECT")[1:]
        self.assertEqual([run.count("Select entity:") for run in runs], [2, 2, 1, 1], out)
        self.assertIn('(getvar "PICKSTYLE")\n2', out)

        doc = read_dxf(dxf)
        self.assertEqual(sorted(e.dxftype() for e in doc.modelspace()), ["CIRCLE", "LINE"])


if __name__ == "__main__":
    harness.main()
