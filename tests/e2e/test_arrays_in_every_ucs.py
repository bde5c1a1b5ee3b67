"""The host's ARRAY typed in a UCS gives what the same recipe gives in the
world, carried by the UCS's matrix: polar rows about a centre typed in the
UCS, turned about its Z axis, their copies turned or not (upright copies move
with the middle of their extents along the UCS's axes), and rectangular
rows along its axes. One cvhost process per UCS; the world run is the
reference."""

import harness
from harness import suite_modules
from test_ordinates_and_turns_in_every_ucs import differences, shapes, ucs_of

UCSS = {
    "moved off z 0": ["_ucs", "_o", "-40,25,12"],
    "about Z": ["_ucs", "_z", "30"],
    "about Y": ["_ucs", "_y", "60"],
    "front view": ["_ucs", "_x", "90"],
    "tilted": ["_ucs", "_3", "10,20,30", "110,70,80", "-20,120,60"],
    "moved and turned": ["_ucs", "_3", "-40,25,12", "808.048096,554.919264,12", "-569.919264,873.048096,12"],
}

# Each array takes the shape drawn just before it (the last), so that no
# pick depends on the view.
ARC = ["cv 1000 16 x", "150,100", "100,150", "50,100", "^C"]
LINE = ["_line", "200,80", "240,110", ""]

ARRAYS = [
    # Polar, copies kept upright, a part of a turn clockwise.
    *ARC, "_array", "_l", "", "_p", "110,125", "6", "-120", "_n",
    # Polar, copies turned, a full turn.
    *LINE, "_array", "_l", "", "_p", "0,0", "3", "", "_y",
    # Polar, copies kept upright, a full turn.
    *ARC, "_array", "_l", "", "_p", "300,0", "4", "", "_n",
    # Rectangular, rows and columns along the UCS axes.
    *ARC, "_array", "_l", "", "_r", "2", "3", "-40", "30",
    # A turned text, kept upright about a centre a quarter turn on.
    "_text", "20,-40", "5", "15", "Teil", "_array", "_l", "", "_p", "-30,-60", "3", "90", "_n",
]
UPRIGHT = ARRAYS[:13]


class ArraysInEveryUcs(harness.E2ETest):
    prefix = "cv-e2e-ucs-array-"

    @property
    def modules(self):
        return suite_modules()

    def test_each_array_typed_in_a_ucs_is_the_world_one_carried_by_the_ucs(self):
        self.maxDiff = None
        _, world = self.session("world", ARRAYS)
        self.assertEqual(len(world.modelspace()), 6 + 3 + 4 + 6 + 3, "the world run made its copies")
        for name, ucs in UCSS.items():
            with self.subTest(ucs=name):
                out, doc = self.session(name.replace(" ", "-"), ucs + ARRAYS)
                expected = shapes(harness.read_dxf(self.path("world.dxf")), ucs_of(doc).matrix)
                self.assertEqual(differences(shapes(doc), expected), [], out[-2000:])

    def test_an_arc_saved_in_a_tilted_ucs_arrays_in_it_after_opening(self):
        # Drawn in the UCS and saved; opened in a second process, arrayed
        # upright there in the same UCS (made anew from the world).
        tilted = UCSS["tilted"]
        saved = self.path("arc.dwg")
        self.session("made", tilted + ARC, save=saved)
        _, world = self.session("world", UPRIGHT)
        out, doc = self.session("opened", ["_ucs", "_w"] + tilted + UPRIGHT[5:], open_dwg=saved)
        expected = shapes(world, ucs_of(doc).matrix)
        self.maxDiff = None
        self.assertEqual(differences(shapes(doc), expected), [], out[-2000:])


if __name__ == "__main__":
    harness.main()
