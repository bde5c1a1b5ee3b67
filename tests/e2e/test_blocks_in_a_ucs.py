"""Blocks, written drawings and the clipboard in a turned or moved UCS, with
every module of the suite loaded (the build's corvane-modules.txt, as
scripts/run loads them): what is made a block, written out or copied in a
UCS and put back in the same UCS at its base point, scale 1, rotation 0,
lies where it lay, also after a save in a second process."""

import math
import os

import harness
from harness import suite_modules

# (name, the commands that make the UCS)
UCSS = [
    ("UCS Z 30, origin moved", ["_ucs", "_o", "10,20,5", "_ucs", "_z", "30"]),
    ("UCS X 90", ["_ucs", "_x", "90"]),
    ("UCS Y 90", ["_ucs", "_y", "90"]),
]

# What is drawn in the UCS: a chain of two lines, a circle and a text; the
# lower-left corner of it all (in the UCS) is its first point, 5,5.
SOURCE = ["_line", "5,5", "40,5", "40,25", "",
          "_circle", "20,15", "6",
          "_text", "12,18", "2.5", "15", "Teil"]
BASE = "5,5"


def _r(v):
    return tuple(round(c, 3) + 0.0 for c in v)


def shapes(doc):
    """What the model space shows, references taken apart, in world
    coordinates: sorted (kind, points, plane) rows."""
    rows = []

    def add(e):
        kind = e.dxftype()
        if kind == "INSERT":
            for sub in e.virtual_entities():
                add(sub)
        elif kind == "LINE":
            rows.append((kind, tuple(sorted([_r(e.dxf.start), _r(e.dxf.end)])), ()))
        elif kind in ("CIRCLE", "TEXT"):
            ocs = e.ocs()
            at = e.dxf.insert if kind == "TEXT" else e.dxf.center
            turn = math.radians(e.dxf.get("rotation", 0)) if kind == "TEXT" else 0
            size = e.dxf.height if kind == "TEXT" else e.dxf.radius
            rows.append((kind, (_r(ocs.to_wcs(at)), round(size, 3)),
                         (_r(e.dxf.extrusion), _r(ocs.to_wcs((math.cos(turn), math.sin(turn), 0))))))
        else:
            rows.append((kind, (), ()))
    for e in doc.modelspace():
        add(e)
    return sorted(rows)


class BlocksInAUcs(harness.E2ETest):
    prefix = "cv-e2e-blocks-ucs-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()
        os.makedirs(os.path.join(self.root, "drives", "c", "temp"), exist_ok=True)

    def run_suite(self, name, lines, open_dwg=None, save=None):
        """Runs the script; its output and each DXFOUT it names, read."""
        args = list(self.modules)
        if open_dwg:
            args += ["--open", open_dwg]
        args += ["--script", self.script(name + ".scr", lines)]
        if save:
            args += ["--save", save]
        r = self.cvhost(args)
        self.assertRan(r)
        return r.stdout

    def test_what_is_put_back_in_the_ucs_it_was_taken_in_lies_where_it_lay(self):
        for i, (ucs, commands) in enumerate(UCSS):
            with self.subTest(ucs=ucs):
                out = lambda n: self.path(f"{n}{i}.dxf")  # noqa: E731
                dwg = self.path(f"kept{i}.dwg")
                written = f"C:\\temp\\teil{i}.dwg"
                erase = ["_erase", "_all", ""]
                log = self.run_suite("first", commands + SOURCE + [
                    "_dxfout", out("source"),
                    # A block made of it, inserted at its base point.
                    "_-block", "TEIL", BASE, "_all", "",
                    "_-insert", "TEIL", BASE, "1", "1", "0",
                    "_dxfout", out("block"), *erase,
                    # Written out as a drawing, inserted from the file.
                    *SOURCE, "_wblock", written, "", BASE, "_all", "", *erase,
                    "_-insert", written, BASE, "1", "1", "0",
                    "_dxfout", out("wblock"), *erase,
                    # Copied to the clipboard and pasted at its lower-left corner.
                    *SOURCE, "_copyclip", "_all", "", *erase,
                    "_pasteclip", BASE,
                    "_dxfout", out("paste"), *erase, "_regen",
                ], save=dwg)
                source = shapes(harness.read_dxf(out("source")))
                self.assertEqual(len(source), 4, log)
                for step in ("block", "wblock", "paste"):
                    with self.subTest(ucs=ucs, step=step):
                        self.assertEqual(shapes(harness.read_dxf(out(step))), source, log)

                # Across the save: the block of the kept drawing, and the
                # written file in a new drawing, put back in the same UCS.
                log = self.run_suite("second", [
                    "_-insert", "TEIL", BASE, "1", "1", "0", "_dxfout", out("block2")], open_dwg=dwg)
                with self.subTest(ucs=ucs, step="block reopened"):
                    self.assertEqual(shapes(harness.read_dxf(out("block2"))), source, log)
                log = self.run_suite("third", commands + [
                    "_-insert", written, BASE, "1", "1", "0", "_dxfout", out("wblock2")])
                with self.subTest(ucs=ucs, step="file in a new drawing"):
                    self.assertEqual(shapes(harness.read_dxf(out("wblock2"))), source, log)


if __name__ == "__main__":
    harness.main()
