"""Angle dimensions (between two lines and by three points) whose arc point
is typed on one of the lines: typed in a UCS they give the drawing of the
same typing in the world moved by the UCS's matrix, the arc in the same
quarter and the text on the same side. A point typed on a line in a UCS
comes out of it a rounding to one side of the line or the other, which
must not choose the quarter. The drawings are saved and opened in a second
process (which fits every linked dimension to its lines) and compared
again."""


import harness
from ezdxf.math import UCS, Vec3
from harness import EVERY_UCS, suite_modules


def fmt(v):
    v = round(v, 6) + 0.0
    return str(int(v)) if v == int(v) else f"{v:.6f}".rstrip("0")


def point(*p):
    return ",".join(fmt(c) for c in p)


def ucs_lines(ucs):
    o, x, y = ucs
    return ["_ucs", "_3", point(*o), point(*(o[k] + 1000 * x[k] for k in range(3))),
            point(*(o[k] + 1000 * y[k] for k in range(3)))]


def drawn():
    """At each vertex a line up and one to the right; an angle between the
    two lines and a three-point angle, each with its arc point on the line
    to the right (where a quarter ends)."""
    lines = ["_zoom", "_w", "-100,-100", "1300,700"]
    k = 0
    for ox, oy in ((20, 9), (137.5, 73.3), (311.25, 201.7)):
        for r in (55, 190):
            x, y = ox + 400 * (k % 3), oy + 300 * (k // 3)
            k += 1
            lines += ["_line", point(x, y + 20), point(x, y + 90), "",
                      "_line", point(x + 30, y), point(x + 240, y), "",
                      "cv 1000 27 x", point(x, y + 50), point(x + 100, y), point(x + r, y), "^C", "^C",
                      "cv 1000 28 x", point(x, y + 60), point(x + 110, y), point(x + r + 5, y), "^C", "^C"]
    return lines


def shapes(doc, matrix=None):
    """Each dimension as (kind, its points and text middle in the world),
    moved by `matrix` when given."""
    out = []
    for e in doc.modelspace().query("DIMENSION"):
        pts = [Vec3(e.dxf.get(n)) for n in ("defpoint", "defpoint2", "defpoint3", "defpoint4") if e.dxf.hasattr(n)]
        pts.append(e.ocs().to_wcs(e.dxf.text_midpoint))
        if matrix is not None:
            pts = [matrix.transform(p) for p in pts]
        out.append((e.dimtype & 7, [tuple(round(c, 4) + 0.0 for c in p) for p in pts]))
    return sorted(out)


class AnglesWithTheArcOnALineInEveryUcs(harness.E2ETest):
    prefix = "cv-e2e-arc-on-a-line-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_quarter_and_text_as_in_the_world(self):
        _, world = self.session("world", drawn())
        for name, ucs in EVERY_UCS.items():
            with self.subTest(ucs=name):
                saved = self.path(f"{name}.dwg")
                out, made = self.session(f"{name}-made", ucs_lines(ucs) + drawn(), save=saved)
                h = made.header
                matrix = UCS(origin=h["$UCSORG"], ux=h["$UCSXDIR"], uy=h["$UCSYDIR"]).matrix
                expected = shapes(world, matrix)
                self.assertEqual(len(expected), 12, out)
                self.assertEqual(shapes(made), expected, out)
                # Opened again in a second process: each dimension fitted to
                # its lines stays as it was.
                out, opened = self.session(f"{name}-opened", [], open_dwg=saved)
                self.assertEqual(shapes(opened), expected, out)


if __name__ == "__main__":
    harness.main()
