"""Bolted joints end to end: on a fresh installation cvhost loads brvKmd24, a
script chooses the shipped joint library in the main dialog, places an M10
joint in the side view, edits it to another screw, and places a joint in 3D;
the first joint writes KMDJOINT.CFG and ezdxf reads the tagged joints. The
shipped joint library is the one kmdmake writes from its description. A
joint placed in 3D in a UCS leaves the user's UCS as it was."""

import filecmp
import os

import ezdxf

import harness

INSTALL = os.path.join("drives", "c", "Program Files", "Wexmoor", "Corvane 2024")
JOINT = "KelmondaJoint07329581736402"
SOURCE = os.environ.get("CORVANE_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))


class KelmondaJoint(harness.E2ETest):
    prefix = "cv-e2e-kelmonda-joint-"

    def test_joint_library_is_the_description(self):
        out = self.path("VERSCHR.KMD")
        r = harness.run(["kmdmake", os.path.join(SOURCE, "tools", "kmdmake", "VERSCHR.txt"), out])
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        shipped = os.path.join(SOURCE, "install", "files", "Kelmonda", "Normteile", "VERSCHR.KMD")
        self.assertTrue(filecmp.cmp(out, shipped, shallow=False),
                        "install/files/Kelmonda/Normteile/VERSCHR.KMD differs from its description: "
                        "run kmdmake tools/kmdmake/VERSCHR.txt on it")
        # The screw's first request is its shank length; its solid is an assembly.
        r = harness.run(["kmdlib", "--elements", out, "0", "1", "0", "35"])
        self.assertIn('request input "Schaftl/aenge l"', r.stdout)
        self.assertIn('text "M10x35" tag "GRÖßE"', r.stdout)
        r = harness.run(["kmdlib", "--elements", out, "0", "1", "4", "35"])
        self.assertIn("component 102", r.stdout)

    def test_place_edit_and_place_in_3d(self):
        script = self.script("joint.scr", [
            "(C:fKelmonda)",
            "select libralist 1",
            "select sizelist 1", "ok",
            "0,0", "10,0", "40,0",
            "(C:fKelmondaEdit (entlast))",
            "select screwlist 1", "ok",
            "(C:fKelmonda)",
            "press butt5", "ok",
            "0,100,0", "0,100,60",
        ])
        dxf = self.path("out.dxf")
        r = self.cvhost(["--load", "brvKmd24", "--script", script, "--dxf", dxf])
        self.assertRan(r)
        out = r.stdout
        self.assertIn("Joint-Editor", out)
        self.assertIn("Angle_XY: <0.000000>", out)
        self.assertNotIn("Joint not built", out)

        kelmonda = os.path.join(self.root, INSTALL, "Kelmonda")
        with open(os.path.join(kelmonda, "KMDJOINT.CFG"), "rb") as f:
            self.assertEqual(f.read()[:26], b"KMDJOINTCONFIGFILE\n1000 4\n")

        doc = harness.read_dxf(dxf)
        joints = [e for e in doc.modelspace().query("INSERT") if e.has_xdata(JOINT)]
        self.assertEqual(len(joints), 2, "the edit replaced the first joint")
        side, solid = joints
        values = [v for _, v in side.get_xdata(JOINT)]
        self.assertEqual(values[:3], ["{", 1, 0])
        texts = [v for v in values if isinstance(v, str) and " : " in v]
        self.assertEqual(len(texts), 15)
        self.assertTrue(texts[0].endswith(": Verschraubungen"), texts[0])
        self.assertTrue(texts[1].endswith(": M10"), texts[1])
        self.assertTrue(texts[2].endswith(": 40.000000000000000"), texts[2])
        self.assertTrue(texts[6].endswith(": Zylinderschraube ISO 4762"), texts[6])
        self.assertTrue(texts[10].endswith(": <NONE>"), texts[10])
        self.assertTrue(side.dxf.name.startswith("$KELMON"))
        parts = [e for e in doc.blocks.get(side.dxf.name) if e.dxftype() == "INSERT"]
        self.assertEqual(len(parts), 4, "screw, two washers and the nut")

        self.assertEqual([v for _, v in solid.get_xdata(JOINT)][:3], ["{", 1, 4])
        solids = [e for p in doc.blocks.get(solid.dxf.name) if p.dxftype() == "INSERT"
                  for e in doc.blocks.get(p.dxf.name) if e.dxftype() == "3DSOLID"]
        self.assertGreaterEqual(len(solids), 4, "the parts of the 3D joint are solids")
        self.assertAuditClean(doc)


def in_ucs(doc, p):
    """A world point of the drawing in its current UCS, rounded."""
    h = doc.header
    m = ezdxf.math.UCS(origin=h["$UCSORG"], ux=h["$UCSXDIR"], uy=h["$UCSYDIR"])
    return tuple(round(c, 6) + 0 for c in m.from_wcs(p))


class JointInAUcs(harness.E2ETest):
    prefix = "cv-e2e-kelmonda-joint-ucs-"

    def test_a_3d_joint_leaves_the_users_ucs(self):
        # (name, the UCS, its X axis in the world, what follows the joint's
        # placing) and then a line typed in the UCS, in this process and in
        # a second one that opens the saved drawing: each lies in the UCS's
        # plane.
        edit = ["(C:fKelmondaEdit (entlast))", "select sizelist 1", "ok"]
        cases = [
            ("about Y", ["_ucs", "_y", "-30"], (0.866025, 0, 0.5), []),
            ("tilted by three points", ["_ucs", "_3", "10,20,5", "826.496581,428.248290,413.248290",
                                        "-466.004556,679.438932,421.226373"], (0.816497, 0.408248, 0.408248), []),
            ("about Y, edited", ["_ucs", "_y", "-30"], (0.866025, 0, 0.5), edit),
        ]
        joint = ["(C:fKelmonda)", "select libralist 1", "select screwlist 1", "select sizelist 2",
                 "press butt5", "ok", "305,140", "305,140,60"]
        for i, (name, ucs, xdir, then) in enumerate(cases):
            with self.subTest(name):
                saved = os.path.join(self.root, "drives", "c", f"joint{i}.dwg")
                lines = ucs + joint + then + ["_line", "0,0", "50,0", "", "_saveas", f"C:\\joint{i}.dwg"]
                out, first = self.session(f"first{i}", lines, modules=harness.suite_modules())
                self.assertNotIn("Joint not built", out)
                self.assertEqual(tuple(round(c, 6) + 0 for c in first.header["$UCSXDIR"]), xdir, out[-2000:])
                line = first.modelspace().query("LINE")[-1]
                self.assertEqual([in_ucs(first, line.dxf.start), in_ucs(first, line.dxf.end)],
                                 [(0, 0, 0), (50, 0, 0)], out[-2000:])
                out, second = self.session(f"second{i}", ["_line", "0,10", "50,10", ""],
                                           open_dwg=saved, modules=harness.suite_modules())
                line = second.modelspace().query("LINE")[-1]
                self.assertEqual([in_ucs(first, line.dxf.start), in_ucs(first, line.dxf.end)],
                                 [(0, 10, 0), (50, 10, 0)], out[-2000:])


if __name__ == "__main__":
    harness.main()
