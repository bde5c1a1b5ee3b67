"""The suite's pick takes the entity whose drawn parts lie nearest to the
point, with every module of the suite loaded, as a user meets it: a
dimension or text spanning over the point by its extents is not nearer than
what is drawn there. Each case picks with the work list's pick and makes a
group of it; the group holds the entity the user pointed at."""

import os

import ezdxf

import harness
from harness import suite_modules

C = os.path.join("drives", "c")

# A drawing with one dimension (0,0)-(20,0), its line at y 5, written out; a
# new drawing then gets a chain of dimensions whose extents span over the
# place where the written drawing is inserted at (300,300).
# Each drawing of a case writes and inserts its own file ({n}).
SMALL = ["cv 1000 24 x", "0,0", "20,0", "10,5", "^C", "_wblock", "C:\\small{n}.dwg", "*", "_erase", "_all", ""]
CHAIN = ["cv 1000 29 x", "200,200", "400,200", "300,400", "500,200", "^C"]
INSERT = ["_-insert", "C:\\small{n}.dwg", "300,300", "1", "1", "0"]
# A model-space dimension whose line runs at y 306, just above the inserted
# dimension's line at 305.
ABOVE = ["cv 1000 24 x", "280,250", "340,250", "310,306", "^C"]

# ANSI31 at scale 1: lines at 45 degrees through the origin, 3.175 apart;
# (247.565637, 50) lies on one of them.
HATCHED = ["_line", "200,0", "300,0", "300,60", "200,60", "_c",
           "_-bhatch", "_p", "ANSI31", "1", "0", "250,30", "",
           "_line", "200,50.5", "300,50.5", ""]

# A circle turned about a point of it and divided into three arcs (a group);
# a dimension from the end of the first arc to the centre puts its text
# "15.00" over that arc. ON_ARC, typed in the UCS turned 30 degrees, lies on
# the first arc (40 degrees round it) inside the text's box.
DIVIDED = ["_circle", "25,80", "15",
           "cv 1004 2 x", "33.104535,92.622065", "33.104535,92.622065", "53.104535,107.622065",
           "38.104535,82.622065", "^C",
           "cv 1000 69 x", "30.240383,115.475842", "3", "^C",
           "cv 1000 24 x", "14.635848,115.844158", "22.135848,102.853777", "28.385848,119.348967", "^C"]
ON_ARC = "85.369212,80.610782"

# An arc drawn in a UCS turned 90 degrees about x, whose plane stands
# edge-on to the view (the world's plan): the view shows it as a stroke
# along x from 200 to 414. EDGE_AT shows on that stroke; in the UCS plane it
# lies some 200 units off the arc.
EDGE_ON = ["_ucs", "_x", "90", "cv 1000 15 x", "150,280", "200,0", "200,260", "^C"]
EDGE_AT = "299.672307,-189.579053"

CASES = [
    # name, drawing, pick, the kind grouped
    ("inserted dimension inside the extents of a model-space chain", SMALL + CHAIN + INSERT, "310,305", "INSERT"),
    ("inserted dimension just below a model-space dimension's line", SMALL + ABOVE + INSERT, "303,305.2", "INSERT"),
    ("model-space dimension's line over an inserted drawing", SMALL + ABOVE + INSERT, "303,305.8", "DIMENSION"),
    # The text's box holds the point; its insertion point lies far off, a
    # line passes half a unit away.
    ("text box", ["_line", "0,1.5", "100,1.5", "", "_text", "0,0", "5", "0", "Welle mit Passfeder"],
     "40,2", "TEXT"),
    # A dimension's text "40.00" centred on (20,11.875); a line half a unit
    # above the point.
    ("dimension text", ["cv 1000 24 x", "0,0", "40,0", "20,10", "^C", "_line", "0,12.9", "60,12.9", ""],
     "23,12.4", "DIMENSION"),
    # A line drawn right through the point under a text's box or a
    # dimension's text is picked there, as near as the area over it.
    ("line under a text", ["_text", "0,0", "5", "0", "Welle mit Passfeder", "_line", "0,2", "100,2", ""],
     "40,2", "LINE"),
    ("line under a dimension's text", ["cv 1000 24 x", "0,0", "40,0", "20,10", "^C",
                                       "_line", "0,12.4", "60,12.4", ""], "23,12.4", "LINE"),
    # An arc of a turned and divided circle under a dimension's text, the
    # point typed in a turned UCS: six decimals put it a little off the arc.
    ("arc under a dimension's text in a turned UCS", DIVIDED + ["_ucs", "_z", "30"], ON_ARC, "ARC"),
    ("arc in a UCS standing edge-on to the view", EDGE_ON, EDGE_AT, "ARC"),
    # A line 0.3 beside the stroke in the view, but nearer to the point in
    # the UCS plane: the pick takes what shows at the point.
    ("arc edge-on beside a line just off it in the view", EDGE_ON + ["_line", "200,0,-0.3", "400,0,-0.3", ""],
     EDGE_AT, "ARC"),
    ("circle edge-on", ["_ucs", "_x", "90", "_circle", "100,100", "50"], "120,40", "CIRCLE"),
    ("hatch pattern line", HATCHED, "247.565637,50", "HATCH"),
    # Between the pattern lines the line half a unit away is nearer.
    ("line inside a hatch", HATCHED, "249.8,50", "LINE"),
]


def grouped_kinds(doc, group):
    """The kinds of the members of a group of the suite named ... group
    (its origin marker left out)."""
    records = set()

    def walk(d):
        for key, entry in d.items():
            if entry.dxftype() != "DICTIONARY":
                continue
            if key.endswith(group) and "CV_GRPMEMBERS" in entry:
                records.add(entry["CV_GRPMEMBERS"].dxf.handle)
            walk(entry)

    if "CV_ROOTGROUP_DICT" in doc.rootdict:
        walk(doc.rootdict["CV_ROOTGROUP_DICT"])
    return sorted(e.dxftype() for e in doc.modelspace()
                  if e.reactors and records & set(e.reactors.get())
                  and not (e.dxftype() == "INSERT" and e.dxf.name == "CV_GRPBLK"))


def pick_and_group(at):
    return ["cv 1000 5 x", at, "^C", "cv 1002 2 arg", "Teil2", "^C"]


class PicksOnWhatIsDrawn(harness.E2ETest):
    prefix = "cv-e2e-drawnpick-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_the_pick_takes_what_is_drawn_at_the_point(self):
        for i, (name, drawing, at, kind) in enumerate(CASES):
            with self.subTest(name):
                lines = [line.format(n=i) for line in drawing]
                out, doc = self.run_exported(f"case{i}", lines + pick_and_group(at))
                self.assertEqual(grouped_kinds(doc, "Teil2"), [kind], out)

    def test_a_group_member_under_a_dimension_text_is_renamed_and_erased(self):
        # The suite's group rename takes the arcs' group at the point and
        # asks for its new name; the host's ERASE takes the arc there.
        lines = DIVIDED + ["_ucs", "_z", "30", "cv 1000 47 x", ON_ARC, "Welle", "^C"]
        out, doc = self.run_exported("rename", lines)
        self.assertNotIn("Point or option keyword required", out)
        self.assertEqual(grouped_kinds(doc, "Welle"), ["ARC", "ARC", "ARC"], out)
        out, doc = self.run_exported("erase", DIVIDED + ["_ucs", "_z", "30", "_erase", ON_ARC, ""])
        kinds = sorted(e.dxftype() for e in doc.modelspace() if e.dxftype() in ("ARC", "DIMENSION"))
        self.assertEqual(kinds, ["ARC", "ARC", "DIMENSION"], out)

    def test_the_suites_picks_take_an_arc_seen_edge_on(self):
        # Each of the suite's pick routes, and the host's crossing, at the
        # stroke the edge-on arc shows: (name, lines, kinds left in the
        # drawing, kinds grouped as Teil2).
        cases = [
            ("entity dimension", ["cv 1000 25 x", EDGE_AT, "320,-150", "^C"], ["ARC", "DIMENSION"], []),
            ("divide", ["cv 1000 69 x", EDGE_AT, "3", "^C"], ["ARC", "ARC", "ARC"], []),
            ("work-list window around it", ["cv 1000 6 x", "190,-300", "420,300", "^C",
                                            "cv 1002 2 arg", "Teil2", "^C"], ["ARC"], ["ARC"]),
            ("host crossing", ["_erase", "_c", "290,-189,5", "310,-189,-5", ""], [], []),
        ]
        for i, (name, lines, kinds, grouped) in enumerate(cases):
            with self.subTest(name):
                out, doc = self.run_exported(f"edge{i}", EDGE_ON + lines)
                drawn = sorted(e.dxftype() for e in doc.modelspace() if e.dxftype() in ("ARC", "DIMENSION"))
                self.assertEqual(drawn, kinds, out)
                self.assertEqual(grouped_kinds(doc, "Teil2"), grouped, out)
                self.assertNotIn("Point or option keyword required", out)

    def test_an_arc_seen_edge_on_is_picked_in_the_drawing_opened_again(self):
        # The UCS is kept with the drawing: the pick in a second process
        # shows the arc where the first one drew it.
        saved = os.path.join(self.root, C, "edge.dwg")
        self.run_exported("first", EDGE_ON + ["_saveas", "C:\\edge.dwg"])
        out, doc = self.run_exported("second", pick_and_group(EDGE_AT), ["--open", saved])
        self.assertEqual(grouped_kinds(doc, "Teil2"), ["ARC"], out)

    def test_an_inserted_dimension_is_picked_in_a_drawing_opened_again(self):
        # The dimensions of the inserted drawing show pictures read from the
        # file: the pick in a second process measures those.
        saved = os.path.join(self.root, C, "over.dwg")
        lines = [line.format(n="") for line in SMALL + CHAIN + INSERT]
        self.run_exported("first", lines + ["_saveas", "C:\\over.dwg"])
        out, doc = self.run_exported("second", pick_and_group("310,305"), ["--open", saved])
        self.assertEqual(grouped_kinds(doc, "Teil2"), ["INSERT"], out)

    def test_a_marker_just_off_a_slanted_plane_shows_beside_the_point(self):
        # A point, and two references of a block of a point at one typed
        # point, the second lifted 0.06 along the UCS's z and drawn last (as
        # a part's marker lies over its origin). Where the UCS's plane faces
        # the view the two show at one place and the pick takes the one on
        # top; where it lies at a slant or edge-on the lifted one shows
        # beside the point and the pick takes the one in the plane. ERASE
        # takes the point, EXPLODE the reference, each where it is typed:
        # (name, the UCS command, the height of the exploded point in the UCS).
        cases = [
            ("world", ["_ucs", "_w"], 0.06),
            ("about Z", ["_ucs", "_z", "30"], 0.06),
            ("moved off z 0", ["_ucs", "_3", "40,-25,12", "906.025404,475,12", "-460,841.025404,12"], 0.06),
            ("about Y", ["_ucs", "_y", "-60"], 0.0),
            ("about X, a front view", ["_ucs", "_x", "90"], 0.0),
            ("about X by 30", ["_ucs", "_x", "30"], 0.0),
            ("tilted by three points", ["_ucs", "_3", "0,0,0", "816.496581,408.248290,408.248290",
                                        "-557.086015,576.314843,590.761514"], 0.0),
        ]
        marker = ["_point", "0,0", "_-block", "PB", "0,0", "0,0", "",
                  "_point", "50,40", "_-insert", "PB", "100,40", "1", "1", "0",
                  "_-insert", "PB", "100,40,0.06", "1", "1", "0", "_line", "150,10", "150,70", ""]
        for i, (name, ucs, height) in enumerate(cases):
            with self.subTest(name):
                out, doc = self.run_exported(f"slant{i}", ucs + marker + ["_erase", "50,40", "",
                                                                         "_explode", "100,40", ""])
                m = ezdxf.math.UCS(origin=doc.header["$UCSORG"], ux=doc.header["$UCSXDIR"],
                                   uy=doc.header["$UCSYDIR"])
                points = [m.from_wcs(e.dxf.location) for e in doc.modelspace().query("POINT")]
                self.assertEqual([tuple(round(c, 6) + 0 for c in p) for p in points], [(100, 40, height)], out)
                self.assertEqual(len(doc.modelspace().query("INSERT")), 1, out)
                self.assertEqual(len(doc.modelspace().query("LINE")), 1, out)


if __name__ == "__main__":
    harness.main()
