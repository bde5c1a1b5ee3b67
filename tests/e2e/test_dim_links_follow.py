"""Links that follow their own object, with every module of the suite loaded
(the build's corvane-modules.txt, as scripts/run loads them): a dimension
keeps its geometry through the host's OFFSET, a move of the dimension alone,
a crossing move, a break of its circle and edits made without the suite; an
associative hatch keeps its boundary through a move and its undo."""

import itertools
import math

import harness
from ezdxf.math import Vec3
from harness import EVERY_UCS, suite_modules, ucs_lines


def dimensions(doc):
    return list(doc.modelspace().query("DIMENSION"))


def xy(p):
    return (round(p.x, 6) + 0.0, round(p.y, 6) + 0.0)


class DimLinksFollow(harness.E2ETest):
    prefix = "cv-e2e-links-follow-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_offset_leaves_the_last_dimension_linked(self):
        draw = ["cv 1000 1 x", "0,0", "100,0", "^C", "^C",
                "cv 1000 24 x", "0,0", "100,0", "50,-20", "^C", "^C"]
        # (case, the OFFSET run after the dimension)
        cases = [
            ("offset made", ["_offset", "10", "50,0", "50,10", ""]),
            ("offset cancelled", ["_offset", "10", "^C"]),
        ]
        move = ["_move", "50,0", "", "0,0", "0,-5"]
        for case, offset in cases:
            with self.subTest(case):
                dwg = self.path("offset.dwg")
                # The line moved in the session of the OFFSET and again after a reopen.
                out, first = self.session("first", draw + offset + move, save=dwg)
                again, second = self.session("second", ["_move", "50,-5", "", "0,0", "0,-5"], open_dwg=dwg)
                for doc, y, text in ((first, -5, out), (second, -10, again)):
                    dim = dimensions(doc)[0]
                    self.assertEqual((xy(dim.dxf.defpoint2), xy(dim.dxf.defpoint3)), ((0, y), (100, y)), text)

    def test_three_point_angular_moved_alone_keeps_its_angle(self):
        draw = ["_line", "0,0", "50,0", "", "_line", "0,0", "0,50", "",
                "cv 1000 28 x", "25,0", "0,35", "15,15", "^C", "^C"]
        a = math.radians(-30)
        on_arc = f"{15 * math.cos(a) - 15 * math.sin(a):.6f},{15 * math.sin(a) + 15 * math.cos(a):.6f}"
        move = ["_move", "15,15", "", "0,0", "100,0"]
        leg = ["_move", "0,40", "", "0,0", "10,0"]
        # (case, the drawing reopened first, the edits, where the vertex is then)
        cases = [
            ("moved", False, move, (0, 0)),
            ("moved after reopen", True, move, (0, 0)),
            ("moved in UCS Z 30", False, ["_ucs", "_z", "30", "_move", on_arc, "", "0,0", "30,0"], (0, 0)),
            ("moved, then a leg moved", True, move + leg, (10, 0)),
        ]
        dwg = self.path("angle.dwg")
        self.session("draw", draw, save=dwg)
        for case, reopened, edits, vertex in cases:
            with self.subTest(case):
                if reopened:
                    out, doc = self.session("edit", edits, open_dwg=dwg)
                else:
                    out, doc = self.session("edit", draw + edits)
                dim = [d for d in dimensions(doc) if d.dimtype & 7 == 5][0]
                v, p1, p2 = dim.dxf.defpoint4, dim.dxf.defpoint2, dim.dxf.defpoint3
                u1, u2 = (p1.x - v.x, p1.y - v.y), (p2.x - v.x, p2.y - v.y)
                angle = math.degrees(math.acos((u1[0] * u2[0] + u1[1] * u2[1]) / math.hypot(*u1) / math.hypot(*u2)))
                self.assertAlmostEqual(angle, 90, places=6, msg=out)
                self.assertEqual(xy(v), vertex, out)

    def test_two_line_angular_moved_alone_opens_as_it_was_left(self):
        # Two lines meeting at 0,0 and the angle between them; the arc passes
        # through 15,15, where the dimension is picked to be moved alone.
        draw = ["_line", "0,0", "50,0", "", "_line", "0,0", "0,50", "",
                "cv 1000 27 x", "25,0", "0,35", "15,15", "^C", "^C"]
        # (case, the edits of the dimension alone)
        cases = [
            ("moved", ["_move", "15,15", "", "0,0", "100,0"]),
            ("moved in UCS Z 90", ["_ucs", "_z", "90", "_move", "15,-15", "", "0,0", "-10,25"]),
        ]

        def angle(doc):
            d = [d for d in dimensions(doc) if d.dimtype & 7 == 2][0]
            legs = [d.dxf.defpoint2, d.dxf.defpoint3, d.dxf.defpoint4, d.dxf.defpoint]
            return [xy(p) for p in legs + [d.dxf.defpoint5, d.dxf.text_midpoint]]

        _, drawn = self.session("drawn", draw)
        for case, edits in cases:
            with self.subTest(case):
                dwg = self.path("angle.dwg")
                out, edited = self.session("edited", draw + edits, save=dwg)
                again, reopened = self.session("reopened", [], open_dwg=dwg)
                # The legs lie on the lines, as drawn; the drawing opens as it was left.
                self.assertEqual(angle(edited)[:4], angle(drawn)[:4], out)
                self.assertEqual(angle(reopened), angle(edited), again)

    def test_radius_moved_alone_past_the_end_of_its_arc_opens_as_it_was_left(self):
        # A quarter arc about 0,0 of radius 100 and its radius, the text at
        # 80,90; the dimension moved alone so that its text lies where the arc
        # does not reach. It keeps measuring its arc, its chord point at the
        # arc's nearer end and its text turned onto the ray through it; the
        # drawing opens as it was left. Typed in the world, in a turned UCS,
        # by the suite's move of the work list in a tilted one and at 1:5;
        # and the session found: an arc drawn in a UCS turned by 45 degrees,
        # its radius moved in a UCS set by a line.
        arc = ["_arc", "100,0", "70.710678,70.710678", "0,100",
               "cv 1000 25 x", "70.710678,70.710678", "80,90", "^C", "^C"]
        move = ["_move", "L", "", "0,0", "50,-150"]
        listed = ["cv 1002 0 x", "^C", "cv 1000 5 x", "80,90", "^C", "cv 1004 0 x", "0,0", "50,-150", "@10,0", "^C"]
        found = ["cv 1000 2 x", "230,260", "40,280", "^C", "cv 1000 33 x", "-100,-25", "^C", "_ucs", "_z", "45",
                 "cv 1000 15 x", "200,300", "330,115", "300,200", "^C", "_ucs", "_w",
                 "cv 1000 25 x", "52.393953,293.413202", "57.393953,273.413202", "^C", "^C",
                 "cv 1000 34 x", "40,276", "^C", "_move", "288.847036,-59.639122", "", "0,0", "-10,90"]
        tilted = ucs_lines(*EVERY_UCS["tilted"])
        # (case, the lines)
        cases = [
            ("moved in the world", arc + move),
            ("moved in UCS Z 90", ["_ucs", "_z", "90"] + arc + move),
            ("the work list moved in a tilted UCS", tilted + arc + listed),
            ("moved at 1:5 in UCS Z 30", ["cv 1006 0 x", "5", "^C", "_ucs", "_z", "30"] + arc + move),
            ("the session found", found),
        ]

        def radius(doc):
            d = dimensions(doc)[0]
            text = d.ocs().to_wcs(d.dxf.text_midpoint)
            shown = [d.ocs().to_wcs(e.dxf.insert) for e in doc.blocks.get(d.dxf.geometry) if e.dxftype() == "TEXT"]
            return [tuple(round(c, 6) + 0.0 for c in p) for p in [d.dxf.defpoint, d.dxf.defpoint4, text] + shown]

        for case, lines in cases:
            with self.subTest(case):
                dwg = self.path("radius.dwg")
                out, edited = self.session("edited", lines, save=dwg)
                again, reopened = self.session("reopened", [], open_dwg=dwg)
                self.assertEqual(radius(reopened), radius(edited), again)
                self.assertNotIn("Bemaßungen folgen", again)
                # Text and chord point on one ray from the centre.
                centre, chord, text = (Vec3(p) for p in radius(edited)[:3])
                self.assertAlmostEqual((text - centre).normalize().distance((chord - centre).normalize()), 0,
                                       places=6, msg=out[-3000:])

    def test_radii_and_angles_moved_turned_mirrored_or_scaled_alone_go_back_onto_their_geometry(self):
        # Drawn in the world: a radius of a quarter arc, the three-point angle
        # of that arc, the three-point angle of two lines and the angle between
        # them. Each dimension moved alone in a front view and in a tilted UCS
        # (out of the plane of its geometry), turned (also out of that plane),
        # mirrored and scaled alone with the work list: it goes back onto its
        # geometry at once and
        # measures what it was made for; the drawing opens as it was left.
        # Radius and three-point angle come back into the plane of their
        # geometry; the angle between two lines, as a linear dimension's
        # line, keeps the plane it was moved to (and is not turned out of it
        # here).
        arc = ["_arc", "100,0", "70.710678,70.710678", "0,100"]
        lines = ["_line", "0,0", "50,0", "", "_line", "0,0", "0,50", ""]
        # (kind, its lines, a point on the dimension, what it measures, whether it comes back into the plane)
        kinds = [("radius", arc + ["cv 1000 25 x", "70.710678,70.710678", "80,90", "^C", "^C"], "80,90", 100, True),
                 ("angle of an arc", arc + ["cv 1000 28 x", "70.710678,70.710678", "80,90", "^C", "^C"], "80,90",
                  math.pi / 2, True),
                 ("angle of two lines", lines + ["cv 1000 28 x", "25,0", "0,35", "15,15", "^C", "^C"], "15,15",
                  math.pi / 2, True),
                 ("angle between two lines", lines + ["cv 1000 27 x", "25,0", "0,35", "15,15", "^C", "^C"], "15,15",
                  math.pi / 2, False)]
        moved = ["_move", "L", "", "0,0", "20,-30"]

        def listed(at, transform):
            return ["cv 1002 0 x", "^C", "cv 1000 5 x", at, "^C"] + transform

        # (case, the edit of the dimension picked at a point)
        edits = [("moved in a front view", lambda at: ["_ucs", "_x", "90"] + moved),
                 ("moved in a tilted UCS", lambda at: ucs_lines(*EVERY_UCS["tilted"]) + moved),
                 ("turned with the work list", lambda at: listed(at, ["cv 1004 2 x", "0,0", "10,0", "-10,10", "^C"])),
                 ("mirrored with the work list",
                  lambda at: listed(at, ["_line", "0,0", "100,-40", "", "cv 1004 4 x", "50,-20", "^C"])),
                 ("scaled to 1:5 with the work list",
                  lambda at: ["cv 1006 0 x", "5", "^C"] + listed(at, ["cv 1004 8 x", "0,0", "Ja", "^C"])),
                 ("turned out of its plane with the work list",
                  lambda at: listed(at, ucs_lines(*EVERY_UCS["about Y"]) + ["cv 1004 2 x", "0,0", "10,0", "-10,10",
                                                                            "^C"]))]

        def state(doc):
            d = dimensions(doc)[0]
            points = [d.dxf.get(a) for a in ("defpoint", "defpoint2", "defpoint3", "defpoint4") if d.dxf.hasattr(a)]
            points.append(d.ocs().to_wcs(d.dxf.text_midpoint))
            return round(d.dxf.actual_measurement, 6), [tuple(round(c, 6) + 0.0 for c in p) for p in points]

        for (kind, draw, at, value, flat), (case, edit) in itertools.product(kinds, edits):
            if not flat and "out of its plane" in case:
                continue
            with self.subTest(kind=kind, case=case):
                dwg = self.path("alone.dwg")
                out, edited = self.session("edited", draw + edit(at), save=dwg)
                again, reopened = self.session("reopened", [], open_dwg=dwg)
                self.assertEqual(state(reopened), state(edited), again)
                measured, points = state(edited)
                self.assertAlmostEqual(measured, value, places=6, msg=out[-3000:])
                if flat:
                    self.assertEqual([p[2] for p in points], [0.0] * len(points), out[-3000:])

    def test_radius_and_angle_of_an_arc_turned_out_of_its_plane_turn_with_it(self):
        # A quarter arc with its radius and its three-point angle, the arc
        # turned with the work list about the Z axis of a UCS turned about Y:
        # both dimensions follow it into its new plane, and the drawing opens
        # as it was left.
        draw = ["_arc", "100,0", "70.710678,70.710678", "0,100",
                "cv 1000 25 x", "70.710678,70.710678", "80,90", "^C", "^C",
                "cv 1000 28 x", "70.710678,70.710678", "60,110", "^C", "^C",
                "cv 1002 0 x", "^C", "cv 1000 5 x", "96.592583,25.881905", "^C"]
        turn = ucs_lines(*EVERY_UCS["about Y"]) + ["cv 1004 2 x", "0,0", "10,0", "-10,10", "^C"]
        dwg = self.path("turned.dwg")
        out, edited = self.session("edited", draw + turn, save=dwg)
        again, reopened = self.session("reopened", [], open_dwg=dwg)

        def state(doc):
            return [(d.dxftype(), tuple(round(c, 6) + 0.0 for c in d.dxf.extrusion),
                     [tuple(round(c, 6) + 0.0 for c in d.dxf.get(a))
                      for a in ("defpoint", "defpoint2", "defpoint3", "defpoint4", "text_midpoint") if d.dxf.hasattr(a)])
                    for d in list(edited.modelspace().query("ARC")) + dimensions(doc)]
        arc, radius, angle = state(edited)
        self.assertNotEqual(arc[1], (0.0, 0.0, 1.0), out[-3000:])
        self.assertEqual((radius[1], angle[1]), (arc[1], arc[1]), out[-3000:])
        self.assertEqual(state(reopened), state(edited), again)

    def test_a_dimension_at_the_end_two_lines_share_follows_the_first_in_every_ucs(self):
        # A line ending where a second one starts, and a dimension from that
        # end: in the world the pick there takes the first line drawn, and so
        # it must in a UCS, where the rounding of its turn put the point a
        # hair nearer the one or the other line. The first line moved (typed
        # in the UCS), the dimension's point follows it; again after a reopen.
        # (angle of the UCS about Z, the shared end, the first line's start,
        # the second's end)
        cases = [(60, (5, 5), (5, 205), (170, 0)), (45, (115, 155), (230, 5), (150, 10)),
                 (135, (170, 290), (275, 175), (70, 125)), (15, (80, 40), (0, 175), (280, 270))]

        def typed(p):
            return f"{p[0]:g},{p[1]:g}"
        for angle, end, start, other in cases:
            with self.subTest(angle=angle, end=end):
                c, s = math.cos(math.radians(angle)), math.sin(math.radians(angle))
                at = (start[0] + (end[0] - start[0]) / 3, start[1] + (end[1] - start[1]) / 3)
                ucs = ["_ucs", "_w", "_ucs", "_z", str(angle)]
                draw = ucs + ["_line", typed(start), typed(end), "", "_line", typed(end), typed(other), "",
                              "cv 1000 24 x", typed(end), typed(other), typed((end[0] - 40, end[1] + 60)), "^C", "^C"]
                dwg = self.path("shared.dwg")
                out, first = self.session("first", draw + ["_move", f"{at[0]:.6f},{at[1]:.6f}", "", "0,0", "0,20"],
                                          save=dwg)
                again, second = self.session("second", ucs + ["_move", f"{at[0]:.6f},{at[1] + 20:.6f}", "", "0,0",
                                                              "0,20"], open_dwg=dwg)
                for doc, dy, text in ((first, 20, out), (second, 40, again)):
                    u = (end[0], end[1] + dy)
                    self.assertEqual(xy(dimensions(doc)[0].dxf.defpoint2),
                                     (round(u[0] * c - u[1] * s, 6) + 0.0, round(u[0] * s + u[1] * c, 6) + 0.0),
                                     text[-2000:])

    def test_crossing_move_keeps_linked_ends_on_their_geometry(self):
        # A closed outline 70 long and a horizontal dimension over it, its
        # left end on the left face; the crossing window takes the right end
        # and the dimension, not the left face.
        draw = ["cv 1006 2 x",
                "_line", "0,-3.5", "0,3.5", "70,3.5", "70,-3.5", "_c",
                "cv 1000 24 x", "0,-3.5", "70,3.5", "35,15", "^C", "^C"]
        move = ["(sssetfirst nil (ssget \"_C\" '(50 -20) '(75 20)))", '(command "_move" "0,0" "10,0")']
        dwg = self.path("outline.dwg")
        self.session("draw", draw, save=dwg)
        # (case, the drawing reopened first)
        for case, reopened in (("in the session", False), ("after a reopen", True)):
            with self.subTest(case):
                if reopened:
                    out, doc = self.session("move", move, open_dwg=dwg)
                else:
                    out, doc = self.session("move", draw + move)
                dim = dimensions(doc)[0]
                self.assertEqual((xy(dim.dxf.defpoint2), xy(dim.dxf.defpoint3)), ((0, -3.5), (80, 3.5)), out)

    def test_diameter_dimension_follows_the_arc_left_of_its_circle(self):
        # At 1:5 a circle with a diameter dimension, broken at a cut line
        # through it: the arc left of the circle carries both points.
        draw = ["cv 1006 0 x", "5",
                "cv 1000 14 x", "0,0", "20,0", "^C", "^C",
                "cv 1000 25 x", "20,0", "40,20", "^C", "^C",
                "cv 1000 1 x", "25,0", "-25,0", "^C", "^C",
                "cv 1000 86 x", "25,0", "0,20", "^C", "^C"]
        dwg = self.path("circle.dwg")
        self.session("draw", draw, save=dwg)
        for case, reopened in (("in the session", False), ("after a reopen", True)):
            with self.subTest(case):
                move = ["_move", "0,20", "", "0,0", "0,30"]
                if reopened:
                    out, doc = self.session("move", move, open_dwg=dwg)
                else:
                    out, doc = self.session("move", draw + move)
                arc = doc.modelspace().query("ARC")[0]
                self.assertEqual(xy(arc.dxf.center), (0, 30), out)
                dim = dimensions(doc)[0]
                p1, p2 = dim.dxf.defpoint2, dim.dxf.defpoint3
                # Both points on the moved arc's circle, a diameter apart.
                self.assertAlmostEqual(math.hypot(p1.x, p1.y - 30), 20, places=6, msg=out)
                self.assertAlmostEqual(math.hypot(p2.x, p2.y - 30), 20, places=6, msg=out)
                self.assertAlmostEqual(math.hypot(p2.x - p1.x, p2.y - p1.y), 40, places=6, msg=out)

    def test_diameter_points_on_two_halves_lose_their_links_with_a_word(self):
        out, doc = self.session("divide", [
            "cv 1000 14 x", "0,0", "20,0", "^C", "^C",
            "cv 1000 25 x", "20,0", "40,20", "^C", "^C",
            "cv 1000 69 x", "0,20", "2", "^C", "^C",
            "_move", "0,20", "", "0,0", "0,30"])
        self.assertIn("2 Bemaßungspunkte liegen auf keinem Teil mehr", out)
        # The dimension stays as it was made, on neither half.
        dim = dimensions(doc)[0]
        self.assertEqual((xy(dim.dxf.defpoint2), xy(dim.dxf.defpoint3)),
                         ((8.944272, -17.888544), (-8.944272, 17.888544)), out)
    def test_associative_hatch_follows_its_boundary_and_u_brings_it_back(self):
        def hatch(doc):
            """The hatch as comparable text: associative, seeds, its loops'
            vertices and how many boundary objects each loop names."""
            h = doc.modelspace().query("HATCH")[0]
            paths = []
            for p in h.paths:
                vertices = sorted(tuple(round(c, 6) + 0.0 for c in v[:2]) for v in p.vertices)
                paths.append((vertices, len(p.source_boundary_objects)))
            return h.dxf.associative, [tuple(round(c, 6) + 0.0 for c in s[:2]) for s in h.seeds], paths

        draw = ["_circle", "90,0", "5", "_-bhatch", "_p", "ANSI31", "1", "0", "90,0", ""]
        move = ["_move", "95,0", "", "90,0", "95,5"]
        _, drawn = self.session("draw", draw)
        self.assertEqual(drawn.modelspace().query("HATCH")[0].dxf.associative, 1)
        dwg = self.path("hatch.dwg")
        out, moved = self.session("moved", draw + move, save=dwg)
        state = hatch(moved)
        self.assertEqual(state[0], 1, out)
        self.assertEqual(state[2], [([(90, 5), (100, 5)], 1)], out)
        # U takes the move back with what the hatch did.
        out, undone = self.session("undone", draw + move + ["_u"])
        self.assertEqual(hatch(undone), hatch(drawn), out)
        # Reopened, the hatch follows again, and U brings back the saved one.
        out, again = self.session("again", ["_move", "100,5", "", "0,0", "5,5", "_u"], open_dwg=dwg)
        self.assertEqual(hatch(again), state, out)
        out, again = self.session("again", ["_move", "100,5", "", "0,0", "5,5"], open_dwg=dwg)
        self.assertEqual(hatch(again)[2], [([(95, 10), (105, 10)], 1)], out)
        # A move that opens the loop leaves the hatch without its boundary;
        # U gives the boundary back to it.
        square = ["_line", "0,0", "10,0", "10,10", "0,10", "_c",
                  "_-bhatch", "_p", "ANSI31", "1", "0", "5,5", ""]
        _, before = self.session("square", square)
        out, opened = self.session("opened", square + ["_move", "10,5", "", "0,0", "50,0"])
        self.assertEqual(hatch(opened)[0], 0, out)
        out, undone = self.session("undone", square + ["_move", "10,5", "", "0,0", "50,0", "_u"])
        self.assertEqual(hatch(undone), hatch(before), out)

    def test_dimensions_catch_up_with_edits_made_without_the_suite(self):
        draw = ["cv 1000 1 x", "0,0", "100,0", "^C", "^C",
                "cv 1000 24 x", "0,0", "100,0", "50,-20", "^C", "^C",
                "cv 1000 1 x", "0,50", "60,50", "^C", "^C",
                "cv 1000 24 x", "0,50", "60,50", "30,70", "^C", "^C"]
        dwg = self.path("plain.dwg")
        self.session("draw", draw, save=dwg)
        # Reopened unchanged: nothing to tell.
        out, _ = self.session("unchanged", [], open_dwg=dwg)
        self.assertNotIn("Bemaßungen folgen", out)
        # Without the suite: one line stretched, the other erased.
        self.session("bare", ["_move", "100,0", "", "0,0", "0,-5", "_erase", "30,50", ""],
                     open_dwg=dwg, save=dwg, modules=[])
        out, doc = self.session("reopened", [], open_dwg=dwg, save=dwg)
        self.assertIn("2 Bemaßungen folgen der ohne Corvane geänderten Geometrie.", out)
        dims = sorted(dimensions(doc), key=lambda d: d.dxf.defpoint2.y)
        self.assertEqual((xy(dims[0].dxf.defpoint2), xy(dims[0].dxf.defpoint3)), ((0, -5), (100, -5)), out)
        # The dimension of the erased line keeps its place, without its link.
        self.assertEqual((xy(dims[1].dxf.defpoint2), xy(dims[1].dxf.defpoint3)), ((0, 50), (60, 50)), out)
        # Once caught up, the next open has nothing to tell.
        out, _ = self.session("again", [], open_dwg=dwg)
        self.assertNotIn("Bemaßungen folgen", out)

    def test_an_erase_made_with_the_suite_is_nothing_to_catch_up_with(self):
        # The measured line erased with the suite loaded (its erase, the
        # host's, or erased and brought back by U), saved and reopened:
        # nothing changed without the suite, nothing to tell; the dimension
        # stays where it was.
        draw = ["cv 1000 1 x", "0,0", "100,0", "^C", "^C",
                "cv 1000 24 x", "0,0", "100,0", "50,-20", "^C", "^C"]
        cases = [("the suite's erase", ["cv 1000 12 x", "50,0", "^C"]),
                 ("the host's erase", ["_erase", "50,0", ""]),
                 ("erased and undone", ["_erase", "50,0", "", "_u"])]
        for name, erase in cases:
            with self.subTest(name):
                dwg = self.path("erased.dwg")
                self.session("erased", draw + erase, save=dwg)
                out, doc = self.session("reopened", [], open_dwg=dwg)
                self.assertNotIn("Bemaßungen folgen", out)
                dim = dimensions(doc)[0]
                self.assertEqual((xy(dim.dxf.defpoint2), xy(dim.dxf.defpoint3)), ((0, 0), (100, 0)), out)


if __name__ == "__main__":
    harness.main()
