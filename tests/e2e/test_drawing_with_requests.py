"""Drawing with the suite's requests, as the README tells it: an input key
before a value at a point prompt (a bare number is no point), Esc and
"cv last", a service request that resumes the remembered chart, and a pick
that ends after one entity in the default select mode."""

import harness

MODULES = ["--load", "cvacaddb24", "--load", "drafter24"]


class DrawingWithRequests(harness.E2ETest):
    prefix = "cv-e2e-requests-"

    def test_keys_requests_and_picks(self):
        script = self.script("requests.scr", [
            "cv 1000 14 x", "200,0", "D", "20", "^C",  # circle: D, then a diameter
            "cv 1000 1 x", "10,10", "X", "30", "40",   # line: X, then 30 and 40 from the start
            "50",                                      # a bare number is no point
            "^C",                                      # Esc: the chart is remembered
            "cv last", "0,0", "L", "10", "90",         # resumed: L, a length, then its angle
            "^C",
            "cv 1006 0 x", "2",                        # scale 1:2; the line chart resumes
            "100,100", "110,100", "^C",
            "cv 1004 0 x", "0,5",                      # move: one pick ends the selection
            "0,0", "100,0", "110,0", "^C",             # base, target, direction kept
        ])
        dxf = self.path("out.dxf")
        r = self.cvhost(MODULES + ["--script", script, "--dxf", dxf])
        # The bare number is the script's one input error.
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        self.assertIn("script line 11: Invalid point.", r.stderr)
        self.assertIn("1 input error(s) in the script", r.stderr)
        self.assertIn("Elemente zum Verschieben wählen: 0,5\nBasispunkt: 0,0", r.stdout)
        msp = harness.read_dxf(dxf).modelspace()
        self.assertEqual(harness.line_segments(msp), [
            ((10, 10), (40, 50)),      # X 30 40 from the start point
            ((100, 0), (100, 10)),     # L 10 at 90 degrees, then moved by 100
            ((100, 100), (110, 100)),  # drawn by the resumed chart
        ])
        self.assertEqual([(tuple(c.dxf.center)[:2], c.dxf.radius) for c in msp.query("CIRCLE")],
                         [((200, 0), 10)])

    def test_lines_keep_the_drawing_scale(self):
        # A line through the origin (of scale 1) lies where no point is
        # typed: the points typed below identify what lies at them, the
        # line being drawn is never what lies there, and every line and
        # the circle after them are drawn at 1:5.
        script = self.script("scale.scr", [
            "_line", "-5,0", "5,0", "",
            "cv 1006 0 x", "5", "^C",
            "cv 1000 1 x", "0,100", "10,100", "^C",              # typed points
            "cv 1000 1 x", "0,150", "~10,150", "10,150", "^C",   # picked where the cursor was
            "cv 1000 4 x", "0,200", "10,200", "10,210", "^C",    # a chain of lines
            "cv 1000 14 x", "100,0", "R", "10", "^C",            # radius 10 at 1:5
        ])
        dxf = self.path("out.dxf")
        r = self.cvhost(MODULES + ["--script", script, "--dxf", dxf])
        self.assertRan(r)
        msp = harness.read_dxf(dxf).modelspace()
        drawn = [e for e in msp.query("LINE") if e.dxf.start.y > 50]
        self.assertEqual(len(drawn), 4, r.stdout)
        self.assertEqual([scale_of(e) for e in drawn], [5, 5, 5, 5], r.stdout)
        circles = msp.query("CIRCLE")
        self.assertEqual([(c.dxf.radius, scale_of(c)) for c in circles], [(2, 5)], r.stdout)


def scale_of(entity):
    tags = entity.get_xdata("CORVANEQ9Z4")
    return next(value for code, value in tags if code == 1040)


if __name__ == "__main__":
    harness.main()
