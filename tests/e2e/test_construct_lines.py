"""The construction charts end to end through "cv": a rectangle by its
legacy pair, lines and a chain by their SubIds, each repeating until Esc,
"cv last" resuming the remembered chart; the DXF holds the lines with the
current colour, the type layer and the drawing scale pair."""

import harness

MODULES = ["--load", "cvacaddb24", "--load", "drafter24"]


def near(a, b, tol=1e-6):
    return all(abs(x - y) < tol for x, y in zip(a, b))


def segments(msp):
    return {(tuple(round(c, 6) for c in l.dxf.start)[:2], tuple(round(c, 6) for c in l.dxf.end)[:2])
            for l in msp.query("LINE")}


class ConstructLines(harness.E2ETest):
    prefix = "cv-e2e-construct-"
    modules = MODULES

    def test_rectangle_by_legacy_pair(self):
        out, doc = self.run_script(["SETVAR", "CECOLOR", "3", "cv 20 4 x", "100,300", "140,330", "^C"])
        lines = doc.modelspace().query("LINE")
        self.assertEqual(len(lines), 4, out)
        self.assertEqual(segments(doc.modelspace()), {
            ((100, 300), (140, 300)), ((140, 300), (140, 330)),
            ((140, 330), (100, 330)), ((100, 330), (100, 300))})
        for line in lines:
            self.assertEqual(line.dxf.color, 3)
            xdata = line.get_xdata("CORVANEQ9Z4")
            self.assertTrue(any(code == 1040 for code, _ in xdata), xdata)

    def test_lines_and_chain_repeat_and_resume(self):
        out, doc = self.run_script([
            "cv 1000 1 x", "0,0", "10,0", "5,5", "5,5", "0,10", "20,10", "^C",  # one refused
            "cv 1000 4 x", "0,50", "10,50", "10,60", "^C",
            "cv last", "30,30", "40,30", "^C",  # resumes the chain at its last point
        ])
        self.assertEqual(segments(doc.modelspace()), {
            ((0, 0), (10, 0)), ((0, 10), (20, 10)),
            ((0, 50), (10, 50)), ((10, 50), (10, 60)),
            ((10, 60), (30, 30)), ((30, 30), (40, 30))}, out)  # the chain goes on


if __name__ == "__main__":
    harness.main()
