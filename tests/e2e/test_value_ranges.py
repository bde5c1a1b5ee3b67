"""Values out of range end to end. A point, distance, radius, angle or scale
beyond the range the host takes (or whose geometry would leave it) is refused
at its prompt and makes nothing, at the host's commands and the engine's
requests alike; a settings entry refuses a value outside its range with a
message and keeps the old value, and a cancel changes nothing."""

import harness

MODULES = ["--load", "cvacaddb24", "--load", "drafter24"]
OUT_OF_RANGE = "Value out of range."
NOT_POSITIVE = "Value must be positive and nonzero."


class ValueRanges(harness.E2ETest):
    prefix = "cv-e2e-ranges-"
    modules = MODULES

    def run_lines(self, lines):
        """cvhost on the lines (refused answers count as input errors); its
        output and the drawing as exported."""
        script = self.script("s.scr", lines)
        dxf = self.path("out.dxf")
        r = self.cvhost(self.modules + ["--script", script, "--dxf", dxf])
        self.assertIn(r.returncode, (0, 1), r.stdout + r.stderr)
        return r.stdout, harness.read_dxf(dxf)

    def test_geometry_out_of_range_is_refused_at_its_prompt(self):
        # (what, script lines); each case makes nothing and says why.
        cases = [
            ("line end beyond by @", ["_line 1e150,0 @1e150,0", "^C"]),
            ("line to the far side", ["_line 1e308,0 -1e308,0", "^C"]),
            ("circle radius", ["_circle 0,0 1e308", "^C"]),
            ("circle by a relative polar point", ["_circle 0,0 @1e151<45", "^C"]),
            ("move displacement", ["_point 0,0", "_move", "_l", "", "0,0", "1e200,0", "^C"]),
            ("engine circle radius", ["cv 1000 14 x", "20,20", "R", "1e160", "^C"]),
            ("engine circle diameter", ["cv 1000 14 x", "20,20", "D", "1e308", "^C"]),
            ("engine line end by @", ["cv 1000 1 x", "0,0", "@1e308,0", "^C"]),
            ("engine line by length and angle", ["cv 1000 1 x", "0,0", "L", "10", "1e200", "^C"]),
            # Values the host takes, but whose point the drawing scale puts beyond the range.
            ("engine line by offsets at 1:0.000001",
             ["cv 1006 0 x", "0.000001", "^C", "cv 1000 1 x", "0,0", "X", "1e150", "0", "^C"]),
        ]
        for what, lines in cases:
            with self.subTest(what):
                out, doc = self.run_lines(lines)
                self.assertIn(OUT_OF_RANGE, out)
                made = [e.dxftype() for e in doc.modelspace() if e.dxftype() != "POINT"]
                self.assertEqual(made, [], out)

    def test_huge_values_are_echoed_short(self):
        out, doc = self.run_lines(["cv 1000 1 x", "0,0", "X", "1e150", "5", "^C"])
        self.assertIn(": x: 1e+150 y: ", out)
        self.assertNotIn("0" * 40, out)
        self.assertEqual(harness.line_segments(doc.modelspace()), [((0.0, 0.0), (1e150, 5.0))])

    def test_settings_refuse_values_outside_their_range(self):
        # (setting, script lines, the message, the LISP expression read afterwards, its value)
        dimpost = ["cv 1006 24 x"]
        cases = [
            ("text height 0", ["cv 1006 47 arg", "0", "^C"], NOT_POSITIVE, '(getvar "TEXTSIZE")', "2.5"),
            ("text height -3", ["cv 1006 47 arg", "-3", "^C"], NOT_POSITIVE, '(getvar "TEXTSIZE")', "2.5"),
            ("text height 1e308", ["cv 1006 47 arg", "1e308", "^C"], OUT_OF_RANGE, '(getvar "TEXTSIZE")', "2.5"),
            ("text height 4 after a refusal", ["cv 1006 47 arg", "0", "4"], NOT_POSITIVE,
             '(getvar "TEXTSIZE")', "4"),
            ("drawing scale 0", ["cv 1006 0 x", "0", "^C"], NOT_POSITIVE, "(cvgetscale)", "1"),
            ("drawing scale -2", ["cv 1006 0 x", "-2", "^C"], NOT_POSITIVE, "(cvgetscale)", "1"),
            ("drawing scale 1e308", ["cv 1006 0 x", "1e308", "^C"], OUT_OF_RANGE, "(cvgetscale)", "1"),
            ("drawing scale 1e7", ["cv 1006 0 x", "1e7", "^C"], OUT_OF_RANGE, "(cvgetscale)", "1"),
            ("inverse scale 0", ["cv 1006 33 x", "0", "^C"], NOT_POSITIVE, "(cvgetscale)", "1"),
            ("decimals 9", ["cv 1006 19 arg", "9", "^C"], OUT_OF_RANGE, '(getvar "DIMDEC")', "2"),
            ("position number 0", ["cv 1006 73 arg", "0", "^C"], NOT_POSITIVE, None, None),
            ("text oblique 89", ["cv 1006 69 arg", "89", "^C"], OUT_OF_RANGE, None, None),
            ("pitch cancelled", dimpost + ["cv 1006 25 x", "^C"], None, '(getvar "DIMPOST")', '"%%c<>"'),
            ("pitch of 31 characters", dimpost + ["cv 1006 25 x", "1" * 31, "^C"],
             "Bitte nicht mehr als 30 Zeichen eingeben.", '(getvar "DIMPOST")', '"%%c<>"'),
            ("pitch by Enter", dimpost + ["cv 1006 25 x", ""], None, '(getvar "DIMPOST")', '"M<>x"'),
            ("pitch 1.5", dimpost + ["cv 1006 25 x", "1.5"], None, '(getvar "DIMPOST")', '"M<>x1.5"'),
        ]
        for what, lines, message, expr, value in cases:
            with self.subTest(what):
                out, _ = self.run_lines(lines + ([expr] if expr else []))
                if message:
                    self.assertIn(message, out)
                if expr:
                    self.assertIn(f"{expr}\n{value}\n", out)

    def test_entity_scale_out_of_range_is_refused(self):
        out, doc = self.run_lines(["_line 0,0 10,0", "", "CVSETSCALE", "_l", "", "1e7", "0", "5"])
        self.assertIn(OUT_OF_RANGE, out)
        self.assertIn(NOT_POSITIVE, out)

    def test_long_group_name_is_cut_to_the_key(self):
        name = "G" * 140
        out, doc = self.run_lines(["_line 0,0 100,0", "", "cv 1002 7 arg", "cv 1002 2 arg", name])
        root = doc.rootdict["CV_ROOTGROUP_DICT"]
        self.assertEqual(list(root.keys()), ["$CV$AAAA" + "G" * 132], out)


if __name__ == "__main__":
    harness.main()
