"""Drawings damaged on purpose open with the suite (the modules of the
build's corvane-modules.txt): settings that are no numbers, group markers
that name handles the drawing lacks, and dimension links that name
a group's record instead of the line are each repaired and counted by the
group check at open, never passed over with "Keine Fehler"; the sound parts
stay, and the drawing saved then opens in a new process without errors."""

import math
import os
import shutil
import struct
import sys

import harness
from harness import read_dxf, suite_modules

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sessions"))
import cvdwg  # noqa: E402  (the drawing file's reader the session tests share)

REPAIRED = "Gruppeneintr\u00e4ge repariert."
NO_ERRORS = "Keine Fehler in den Gruppen gefunden."
MISSING = 0xFFFF0  # a handle no object of the drawing has


def screw(at):
    return ["(C:fKelmonda)", "select libralist 0", "select varialist 0", "select valuelist 0", "ok",
            "set edb1 50", "ok", at, "0"]


# Two screws (each a group of 13 with its origin marker), the first one's
# shank edge dimensioned by the suite.
DRAWING = screw("115,270") + screw("115,370") + ["cv 20 41 x", "115,267", "165,267", "140,250"]


def settings_doubles(data):
    """Where the settings object's numbers lie in its data: the scale, the
    axonometric view's three parts, the text's obliquing and width, the
    dimension angle and the break width."""
    r = cvdwg._common(data)
    at = []
    r.take("B")
    at.append(r.pos)
    r.take("dQQQ5h")
    at += [r.pos, r.pos + 8, r.pos + 16]
    r.take("3d8hih")
    r.text()
    at += [r.pos, r.pos + 8]
    r.take("2d3h")
    r.text()
    r.take("3h")
    at.append(r.pos)
    r.take("d4h4i")
    at.append(r.pos)
    r.take("dQ")
    assert r.pos == len(data)
    return at


def markers_at(data):
    """Where a group record's origin marker lies in its data (the part
    reference follows it), and its first member."""
    r = cvdwg._common(data)
    r.take("B")
    members = [r.take("Q") for _ in range(r.take("I"))]
    r.take("B")
    r.text()
    return r.pos, members[0]


def nan_settings(handle, name, data):
    if name != "CorvaneVars":
        return data
    data = bytearray(data)
    for at in settings_doubles(bytes(data)):
        struct.pack_into("<d", data, at, math.nan)
    return bytes(data)


def marker(which, target):
    def change(handle, name, data):
        if name != "CvGroup":
            return data
        data = bytearray(data)
        at, first = markers_at(bytes(data))
        struct.pack_into("<Q", data, at + (8 if which == "part" else 0), first if target == "line" else MISSING)
        return bytes(data)
    return change


def dimension_links_to(record):
    def change(handle, name, data):
        if name != "DimEntReactor":
            return data
        data = bytearray(data)
        r, _ = cvdwg._reactor_body(bytes(data))
        struct.pack_into("<QQ", data, r.pos, record, record)
        return bytes(data)
    return change


class HostileDrawingsReported(harness.E2ETest):
    prefix = "cv-e2e-hostile-"

    def open_with_suite(self, dwg, name, save=None):
        dxf = self.path(name + ".dxf")
        r = self.cvhost(suite_modules() + ["--open", dwg, "--dxf", dxf] + (["--save", save] if save else []))
        self.assertRan(r)
        self.assertNotIn("Fatal error", r.stdout + r.stderr)
        return r.stdout, read_dxf(dxf)

    def sound_parts(self, doc, dwg):
        """What a repair must keep: the entities, each group's members and
        the dimension's points."""
        kinds = sorted(e.dxftype() for e in doc.modelspace())
        members = sorted(tuple(g[0]) for g in cvdwg.groups(dwg).values())
        dim = doc.modelspace().query("DIMENSION")[0]
        points = [tuple(round(c, 6) for c in p) for p in (dim.dxf.defpoint2, dim.dxf.defpoint3)]
        return kinds, members, points

    def test_each_repair_is_counted_and_the_sound_parts_stay(self):
        base = self.path("base.dwg")
        r = self.cvhost(suite_modules() + ["--script", self.script("make.scr", DRAWING), "--save", base,
                                           "--dxf", self.path("base.dxf")])
        self.assertRan(r)
        expected = self.sound_parts(read_dxf(self.path("base.dxf")), base)
        groups = sorted(cvdwg.groups(base))
        self.assertEqual(len(groups), 2)

        # (case, the damage, repairs counted at open)
        cases = [
            ("settings not numbers", nan_settings, 6),  # scale, view (as one), oblique, width, angle, break
            ("origin markers missing", marker("origin", "missing"), 2),
            ("part markers missing", marker("part", "missing"), 2),
            ("dimension linked to a group", dimension_links_to(groups[0]), 2),
        ]
        for name, damage, repairs in cases:
            with self.subTest(name):
                stem = name.replace(" ", "-")
                dwg, saved = self.path(stem + ".dwg"), self.path(stem + "-saved.dwg")
                shutil.copy(base, dwg)
                cvdwg.rewrite(dwg, damage)
                out, opened = self.open_with_suite(dwg, stem, save=saved)
                self.assertIn(f"\n{repairs} {REPAIRED}", out)
                self.assertNotIn(NO_ERRORS, out)
                self.assertEqual(self.sound_parts(opened, saved), expected)
                # Saved and opened in a new process: nothing left to repair.
                out, again = self.open_with_suite(saved, stem + "-again")
                self.assertIn(NO_ERRORS, out)
                self.assertNotIn(REPAIRED, out)
                self.assertEqual(self.sound_parts(again, saved), expected)
                settings = next(d for n, d in cvdwg.records(saved).values() if n == "CorvaneVars")
                numbers = [struct.unpack_from("<d", settings, at)[0] for at in settings_doubles(settings)]
                self.assertTrue(all(math.isfinite(v) for v in numbers), numbers)
                for record, (_, _, origin, part) in cvdwg.groups(saved).items():
                    self.assertNotIn(MISSING, (origin, part))


if __name__ == "__main__":
    harness.main()
