"""Picks after the drawing changed: engine lines drawn, one moved, one
erased and the erase undone, then picked by "cv 1000 12" (erase whole) where
they are now and where one was before; the DXF holds what is left."""

import harness

MODULES = ["--load", "cvacaddb24", "--load", "drafter24"]


class PickAfterEdits(harness.E2ETest):
    prefix = "cv-e2e-pick-edits-"
    modules = MODULES

    def test_picks_find_entities_where_they_are_now(self):
        out, doc = self.run_script([
            "cv 1000 1 x", "0,0", "10,0", "^C",
            "cv 1000 1 x", "0,20", "10,20", "^C",
            "cv 1000 1 x", "0,40", "10,40", "^C",
            "_move", "5,20", "", "0,0", "100,0",       # the middle line to x 100..110
            "_erase", "5,0", "",                        # the first line erased ...
            "_u",                                       # ... and back
            "cv 1000 12 x", "5,20", "^C",              # where the moved line was: nothing
            "cv 1000 12 x", "105,20", "^C",            # where it is now: erased
            "cv 1000 12 x", "5,40", "^C",              # the last line: erased
        ])
        self.assertEqual(harness.line_segments(doc.modelspace()), [((0, 0), (10, 0))], out)


if __name__ == "__main__":
    harness.main()
