"""More of the suite's requests on a locked current layer, each compared
with the same on an unlocked one: the continued and running chains put
their members on one dimension line, texts and measures draw as there, and
the hatch and the work-list edits of what lies on the unlocked layer 0 do
as there."""

import harness
from test_locked_current_layer import CompareWithUnlocked

SQUARE = ["_line", "0,0", "100,0", "100,100", "0,100", "_c"]
LINE = ["_line", "0,0", "100,0", ""]

# (what, drawn first on layer 0, script lines of the request)
CASES = [
    ("continued chain", [], ["cv 1000 29 x", "0,0", "50,0", "25,40", "100,0", "150,0", "^C", "^C"]),
    ("running chain", [], ["cv 1000 63 x", "0,0", "50,0", "25,40", "100,0", "150,0", "^C", "^C"]),
    ("text", [], ["cv 1000 50 x", "0,80", "Hallo", "", "^C"]),
    ("measure", LINE, ["cv 1000 62 x", "0,0", "100,0", "^C"]),
    ("hatch", SQUARE, ["cv 1002 0 x", "^C", "cv 1007 1 x", "50,50", ""]),
    ("work-list move", LINE, ["cv 1004 0 x", "50,0", "0,0", "0,7", "@10,0", "^C"]),
    ("work-list copy", LINE, ["cv 1004 1 x", "50,0", "0,0", "0,7", "@10,0", "^C"]),
    ("work-list rotation", LINE, ["cv 1004 2 x", "50,0", "50,0", "60,0", "50,10", "^C"]),
]


class LockedLayerChainsAndEdits(CompareWithUnlocked, harness.E2ETest):
    prefix = "cv-e2e-locked-layer-more-"

    def test_requests_on_a_locked_layer_do_as_on_an_unlocked_one(self):
        self.compare(CASES)


if __name__ == "__main__":
    harness.main()
