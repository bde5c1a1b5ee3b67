"""Boundaries, hatches and mass properties from a cvhost script: an
associative pattern hatch around an internal point with a circle as its
island, regions traced by BOUNDARY, and the MASSPROP report file; the DXF
export carries the hatch's loops, boundary objects, pattern lines and seed
point, the regions' loops in their modeller data, and passes the reader's audit.
Elliptical and spline edges of traced loops reach the DXF as such."""

import re

from ezdxf.acis import api as acis
from ezdxf.math import BSpline, Vec2
from ezdxf.acis import sab

import harness
from harness import read_dxf, run


def distance_to_polyline(p, points):
    best = float("inf")
    for a, b in zip(points, points[1:]):
        ab = b - a
        t = max(0.0, min(1.0, (p - a).dot(ab) / ab.dot(ab)))
        best = min(best, p.distance(a + ab * t))
    return best


def region_loops(region):
    """The loops of a region's modeller data: per loop, the start points of
    its edges; and the kinds of its curves."""
    loops = []
    for body in acis.load_dxf(region):
        for lump in body.lumps():
            for shell in lump.shells():
                for face in shell.faces():
                    for loop in face.loops():
                        loops.append([tuple(round(v, 9) for v in c.edge.start_vertex.point.location)
                                      for c in loop.coedges()])
    curves = [r.name for r in sab.parse_sab(region.sab).entities if r.name.endswith("curve")]
    return loops, curves

FIGURE = [
    "_line", "0,0", "40,0", "40,20", "0,20", "_c",
    "_circle", "20,10", "4",
]


class HatchBoundary(harness.E2ETest):
    def test_hatch_regions_and_report(self):
        report = self.path("massprop.mpr")
        script = self.script("h.scr", FIGURE + [
            "_-bhatch", "_p", "ANSI31", "2", "15", "5,5", "",
            # As the engine asks for a measurement: island detection off, a region.
            "_-boundary", "_a", "_i", "_N", "", "_o", "_R", "", "5,5", "20,10", "",
            "_massprop", "_l", "", "_y", report,
            "_-boundary", "60,60", "",  # outside every loop: nothing made
        ])
        dxf = self.path("h.dxf")
        r = self.cvhost(["--script", script, "--dxf", dxf])
        self.assertRan(r)
        self.assertIn("no boundary found", r.stdout)

        doc = read_dxf(dxf)
        self.assertAuditClean(doc)
        msp = doc.modelspace()
        handles = {e.dxftype(): [] for e in msp}
        for e in msp:
            handles[e.dxftype()].append(e.dxf.handle)
        self.assertEqual(len(handles["REGION"]), 2)
        # The outline: four straight edges counter-clockwise; the circle: two arcs.
        outline, circle = (region_loops(r) for r in msp.query("REGION"))
        self.assertEqual(outline, ([[(0, 0, 0), (40, 0, 0), (40, 20, 0), (0, 20, 0)]], ["straight-curve"] * 4))
        self.assertEqual(len(circle[0]), 1)
        self.assertEqual(sorted(circle[0][0]), [(16, 10, 0), (24, 10, 0)])
        self.assertEqual(circle[1], ["ellipse-curve"] * 2)
        hatch = msp.query("HATCH")[0]
        self.assertEqual(hatch.dxf.pattern_name, "ANSI31")
        self.assertEqual(hatch.dxf.associative, 1)
        self.assertEqual(len(hatch.paths), 2)  # the outline and the circle as its island
        sources = sorted(h for p in hatch.paths for h in p.source_boundary_objects)
        self.assertEqual(sources, sorted(handles["LINE"] + handles["CIRCLE"]))
        for e in msp.query("LINE CIRCLE"):  # each boundary knows its hatch
            self.assertIn(hatch.dxf.handle, e.get_reactors())
        self.assertEqual(len(hatch.pattern.lines), 1)
        line = hatch.pattern.lines[0]
        self.assertAlmostEqual(line.angle, 60.0)
        self.assertEqual([tuple(p) for p in hatch.seeds], [(5.0, 5.0)])

        # The report as the engine scans it: "Area: %lf" ... with the host's labels.
        with open(report, "rb") as f:
            raw = f.read()
        self.assertTrue(raw.endswith(b"\r\n"))  # a Windows text file
        text = raw.decode("cp1252")
        area = float(re.search(r"^Area:\s*(\S+)", text, re.M).group(1))
        self.assertAlmostEqual(area, 3.14159265 * 16, places=3)
        self.assertRegex(text, r"Centroid:\s+X: 20\.0000\r\n\s+Y: 10\.0000\r\n")
        self.assertIn("Principal moments and X-Y directions about centroid:", text)

    def test_elliptical_and_spline_edges(self):
        # The sample drawing has a whole ellipse about (200, 50) and a spline
        # from (0, 300) to (90, 320); a line along its chord cuts it.
        dwg = self.path("sample.dwg")
        self.assertRan(run(["dbsample", dwg, self.path("sample.dxf")]))
        script = self.script("e.scr", [
            "_line", "0,300", "90,320", "",
            "_-bhatch", "200,50", "30,315", "",
            "_-boundary", "_a", "_o", "_r", "", "200,50", "", "",
        ])
        dxf = self.path("e.dxf")
        self.assertRan(self.cvhost(["--open", dwg, "--script", script, "--dxf", dxf]))
        doc = read_dxf(dxf)
        self.assertAuditClean(doc)
        hatch = [h for h in doc.modelspace().query("HATCH") if len(h.paths) == 2][0]
        ellipse, cut = hatch.paths
        self.assertEqual([e.type for e in ellipse.edges], [3])  # one whole elliptical edge
        e = ellipse.edges[0]
        self.assertEqual((tuple(e.center), tuple(e.major_axis), e.ratio), ((200, 50), (30, 0), 0.5))
        self.assertEqual((e.start_angle, e.end_angle, e.ccw), (0, 360, True))
        # The spline's piece above the line, joined to it end to end.
        self.assertEqual(sorted(e.type for e in cut.edges), [1, 4])
        line = [e for e in cut.edges if e.type == 1][0]
        spline = [e for e in cut.edges if e.type == 4][0]
        self.assertEqual(spline.degree, 3)
        ends = {tuple(round(v, 9) for v in p) for p in (spline.control_points[0], spline.control_points[-1])}
        self.assertEqual(ends, {tuple(round(v, 9) for v in p) for p in (line.start, line.end)})
        self.assertEqual(len(spline.knot_values), len(spline.control_points) + 4)
        # Ends and all, the piece lies on the drawing's spline itself.
        piece = BSpline(spline.control_points, order=4, knots=spline.knot_values)
        whole = [Vec2(p) for p in doc.modelspace().query("SPLINE")[0].construction_tool().flattening(1e-7)]
        for t in (0.0, 0.25, 0.5, 0.75, 1.0):
            self.assertLess(distance_to_polyline(Vec2(piece.point(piece.max_t * t)), whole), 1e-6)
        # A region of the ellipse: one elliptical edge in its modeller data.
        region = doc.modelspace().query("REGION")[0]
        loops, curves = region_loops(region)
        self.assertEqual((len(loops), len(loops[0]), curves), (1, 1, ["ellipse-curve"]))
        data = [r for r in sab.parse_sab(region.sab).entities if r.name == "ellipse-curve"][0].data
        centre, normal, major, ratio = (t.value for t in data[1:5])  # after the pattern pointer
        self.assertEqual((tuple(centre), tuple(normal), tuple(major), ratio),
                         ((200, 50, 0), (0, 0, 1), (30, 0, 0), 0.5))


if __name__ == "__main__":
    harness.main()
