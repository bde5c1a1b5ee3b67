"""A group's origin set in a UCS (`cv 1000 92`) and a balloon placed in one
(`cv 1000 75`) lie in the UCS plane along its X axis, as texts placed there
do, in every kind of UCS, with every module of the suite loaded."""

import math

from ezdxf.math import Vec3

import harness
from harness import suite_modules
from test_parts_keep_their_plane import UCSS, typed
from test_ucs_placement import screw


def frame(entity, angle):
    """An entity's extrusion and the world direction of its rotation."""
    turn = math.radians(angle)
    return (Vec3(entity.dxf.extrusion).normalize(), entity.ocs().to_wcs(Vec3(math.cos(turn), math.sin(turn), 0)))


class MarkersInTheUcsPlane(harness.E2ETest):
    prefix = "cv-e2e-ucs-markers-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def assertAlong(self, entity, angle, ucs, what):
        normal, along = frame(entity, angle)
        self.assertTrue(normal.isclose(ucs.uz, abs_tol=1e-6), f"{what}: extrusion {normal}, UCS Z {ucs.uz}")
        self.assertTrue(along.isclose(ucs.ux, abs_tol=1e-6), f"{what}: along {along}, UCS X {ucs.ux}")

    def test_group_origin_and_balloon_follow_the_ucs(self):
        for name, commands, ucs in UCSS[1:]:
            with self.subTest(ucs=name):
                # A screw placed in the world, its shank's lower edge on the
                # world X axis, where every UCS here can pick it.
                shank = typed(ucs.from_wcs(Vec3(120, 0, 0)))
                out, doc = self.session("marks", screw("100,4") + commands + [
                    "cv 1000 92 x", shank, "110,60", "^C",
                    "cv 1000 75 x", "5,-30", "20,-10", "", "", "", "", "", "", "^C",
                ])
                markers = [e for e in doc.modelspace().query("INSERT") if e.dxf.name.startswith("CV_GRPATTBLK")]
                self.assertEqual(len(markers), 1, out)
                marker = markers[0]
                self.assertTrue(Vec3(marker.ocs().to_wcs(marker.dxf.insert)).isclose(
                    ucs.to_wcs(Vec3(110, 60, 0)), abs_tol=1e-6), out)
                self.assertAlong(marker, marker.dxf.rotation, ucs, "origin marker")

                balloons = doc.modelspace().query("INSERT[name=='CV_POSNR1_0']")
                self.assertEqual(len(balloons), 1, out)
                number = balloons[0].get_attrib("CV_POS1")
                self.assertEqual(number.dxf.text, "1")
                self.assertAlong(number, number.dxf.rotation, ucs, "balloon number")
                definition = [e for e in doc.blocks.get("CV_POSNR1_0").query("ATTDEF")
                              if e.dxf.tag == "CV_POS1"][0]
                self.assertAlong(definition, definition.dxf.rotation, ucs, "balloon definition")


if __name__ == "__main__":
    harness.main()
