"""A dimension copied to the clipboard or written to a drawing in a UCS
turned about Z and moved off z 0, with every module of the suite loaded,
against the same steps in the world: an angular dimension of the suite
between two lines, its text reading along the UCS's x axis. Pasted at a
point, the copy lies where the world's copy lies in the world, moved by the
UCS (the clipboard's base point is the lower-left corner of what the
dimension shows, its text read along the same axis); the drawing written by
WBLOCK and inserted and exploded in the same UCS by a second process gives
back the dimension with its text reading along the UCS's x axis, not turned
by the UCS a second time."""

import math

import harness

UCS = ["_ucs", "_o", "40,-25,12", "_ucs", "_z", "30"]
TURN = 30.0
# Two lines and the angle between them, its text outside the lines' reach.
DRAW = ["_line", "102.640509,-90.45215", "37.706771,-59.089596", "",
        "_line", "98.715693,-133.363154", "67.353139,-198.296892", "",
        "cv 1000 27 x", "70.17364,-74.770873", "83.034416,-165.830023", "97.415941,-100.853889", "^C", "^C"]
PASTE = ["_copyclip", "_l", "", "_pasteclip", "-30,-60"]


def in_frame(doc, turned):
    """Each dimension's measured points and text position in the frame it
    was made in (the UCS's when `turned`) and the direction its text reads
    along there, in degrees counter-clockwise: sorted."""
    c, s = math.cos(math.radians(TURN)), math.sin(math.radians(TURN))

    def at(p):
        if not turned:
            return round(p.x, 3) + 0.0, round(p.y, 3) + 0.0
        x, y = p.x - 40.0, p.y + 25.0
        return round(x * c + y * s, 3) + 0.0, round(-x * s + y * c, 3) + 0.0

    out = []
    for d in doc.modelspace().query("DIMENSION"):
        reads = (-d.dxf.get("horizontal_direction", 0.0) - (TURN if turned else 0.0)) % 360.0
        out.append((at(d.dxf.defpoint), at(d.dxf.defpoint2), at(d.dxf.text_midpoint),
                    round(reads, 4) % 360.0 + 0.0))
    return sorted(out)


class DimensionsCopiedOutOfATurnedUcs(harness.E2ETest):
    prefix = "cv-e2e-dim-out-of-ucs-"

    def setUp(self):
        super().setUp()
        self.modules = harness.suite_modules()

    def test_a_pasted_dimension_lies_as_in_the_world(self):
        _, world = self.run_states(DRAW + PASTE + ["@pasted"])
        out, turned = self.run_states(UCS + DRAW + PASTE + ["@pasted"])
        expected = in_frame(world["pasted"], False)
        self.assertEqual(len(expected), 2)
        self.assertEqual(in_frame(turned["pasted"], True), expected, out[-2500:])

    def test_a_written_dimension_inserted_by_another_process_reads_along_the_ucs(self):
        expected = None
        for frame, turned in (([], False), (UCS, True)):
            name = "turned" if turned else "world"
            with self.subTest(name):
                dwg = f"C:\\{name}.dwg"
                self.session("write-" + name, frame + DRAW + ["_wblock", dwg, "", "0,0", "_l", ""])
                out, doc = self.session("insert-" + name, frame + ["_-insert", dwg, "-30,-60", "1", "1", "0",
                                                                   "_explode", "_l", ""])
                got = in_frame(doc, turned)
                self.assertEqual(len(got), 1, out[-2500:])
                if expected is None:
                    expected = got
                self.assertEqual(got, expected, out[-2500:])


if __name__ == "__main__":
    harness.main()
