"""The transform commands end to end through "cv 1004": move, rotate with
copies, N-copy, mirror with copies, the repeat chart and the scale command
on picked entities, and the symbol placement of CVTESTSYMBOL; the DXF holds
the lines where the commands put them."""

import harness

MODULES = ["--load", "cvacaddb24", "--load", "drafter24", "--load", "enginetestplugin"]


class EditTransform(harness.E2ETest):
    prefix = "cv-e2e-transform-"
    modules = MODULES

    def test_move_rotate_copy_and_repeat(self):
        out, doc = self.run_script([
            "cv 1000 1 x", "0,0", "10,0", "^C",
            "cv 1004 0 x", "5,0", "0,0", "20,20", "30,20", "^C",         # moved, not turned
            "cv 1004 3 x", "25,20", "20,20", "30,20", "20,30", "^C",     # a turned copy
            "cv 1004 6 x", "20,25", "20,20", "40,20", "", "2", "^C",     # two more in a row
        ])
        self.assertEqual(harness.line_segments(doc.modelspace()), sorted([
            ((20, 20), (30, 20)), ((20, 20), (20, 30)),
            ((40, 20), (40, 30)), ((60, 20), (60, 30))]), out)
        self.assertNotIn("Not implemented yet", out)

    def test_mirror_with_copies_and_its_repeat(self):
        out, doc = self.run_script([
            "cv 1000 1 x", "10,0", "20,0", "^C",
            "cv 1000 1 x", "0,-50", "0,50", "^C",
            "cv 1004 5 x", "15,0", "0,10", "^C",                          # mirrored copy at x = 0
            "cv 1000 1 x", "10,30", "20,30", "^C",
            "cv 1004 7 x", "15,30", "^C",                                # the mirror again, as a copy
        ])
        self.assertEqual(harness.line_segments(doc.modelspace()), sorted([
            ((10, 0), (20, 0)), ((0, -50), (0, 50)), ((-10, 0), (-20, 0)),
            ((10, 30), (20, 30)), ((-10, 30), (-20, 30))]), out)

    def test_scale_by_the_drawing_scale(self):
        out, doc = self.run_script([
            "cv 1000 1 x", "10,0", "20,0", "^C",
            "CVSETSCALE", "15,0", "", "4",                              # drawn at 1:4
            "cv 1004 8 x", "15,0", "0,0", "Ja", "^C",                   # now at 1:1
        ])
        self.assertEqual(harness.line_segments(doc.modelspace()), [((40, 0), (80, 0))], out)

    def test_the_rescale_question_shows_the_default_that_enter_takes(self):
        out, doc = self.run_script([
            "_line", "0,20", "100,20", "",
            "cv 1006 0 x", "2", "^C",
            "cv 1004 8 x", "50,20", "0,20", "", "^C",             # Enter: nothing changes
        ])
        self.assertIn("Symbol beibehalten? [Ja/Nein] <Nein>: ", out)
        self.assertEqual(harness.line_segments(doc.modelspace()), [((0, 20), (100, 20))], out)

    def test_esc_takes_the_highlight_off_the_picked_line(self):
        # The picture after Esc in the move and in the window stretch is the
        # one before: the picked line is no longer drawn dashed.
        before, moved, stretched = self.path("before.png"), self.path("moved.png"), self.path("stretched.png")
        self.run_script([
            "cv 1000 1 x", "0,0", "100,0", "^C", "_zoom _e", "PNGOUT", before,
            "cv 1004 0 x", "50,0", "^C", "PNGOUT", moved,
            "cv 1000 18 x", "40,-5", "60,5", "^C", "PNGOUT", stretched,
        ])
        with open(before, "rb") as f:
            picture = f.read()
        for after in (moved, stretched):
            with open(after, "rb") as f:
                self.assertTrue(f.read() == picture, f"{after} differs from {before}")

    def test_symbol_placement_moves_then_copies(self):
        out, doc = self.run_script([
            "(setq cv_setgroupname \"Gruppe\")",
            "cv 1000 1 x", "-1000,-1000", "-990,-1000", "^C",
            "CVTESTSYMBOL", "-995,-1000", "", "-1000,-1000",
            "0,0", "10,0", "0,50", "0,60", "^C",
            # The next chart takes the place of the remembered symbol chart.
            "cv 1000 1 x", "^C",
            "(princ (strcat \"[\" cv_setgroupname \"]\"))",
        ])
        self.assertEqual(harness.line_segments(doc.modelspace()), sorted([
            ((0, 0), (10, 0)), ((0, 50), (0, 60))]), out)
        self.assertIn("[]", out)


if __name__ == "__main__":
    harness.main()
