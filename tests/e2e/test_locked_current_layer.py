"""The suite's drawing requests on a locked current layer: new entities may
be drawn there, so each request draws what it draws on an unlocked layer,
whole, and the layer stays locked. A cancelled request leaves no preview."""

import os

import harness
from harness import suite_modules

LOCKED = ["_-layer", "_m", "L2", "_s", "0", "_lo", "L2", "", "_-layer", "_m", "L2", ""]
UNLOCKED = ["_-layer", "_m", "L2", ""]

# (what, script lines of the request)
REQUESTS = [
    ("line", ["cv 1000 1 x", "10,10", "40,50", "^C"]),
    ("chain of lines", ["cv 1000 4 x", "200,0", "100,200", "300,200", "^C"]),
    ("rectangle", ["cv 1000 2 x", "0,0", "20,10", "^C"]),
    ("polygon", ["cv 1000 23 x", "6", "100,100", "120,100", "^C"]),
    ("circle", ["cv 1000 14 x", "200,0", "200,10", "^C"]),
    ("circle through three points", ["cv 1000 15 x", "500,0", "510,0", "500,10", "^C"]),
    ("arc", ["cv 1000 16 x", "400,0", "410,10", "420,0", "^C"]),
    ("ellipse", ["cv 1000 21 x", "300,0", "310,0", "300,10", "^C"]),
    ("linear dimension", ["cv 1000 24 x", "0,0", "40,0", "20,20", "^C"]),
    ("part", ["(C:fKelmonda)", "select libralist 0", "select varialist 0", "select valuelist 0", "ok",
              "set edb1 40", "ok", "345,100", "0"]),
    ("joint", ["(C:fKelmonda)", "select libralist 1", "select sizelist 1", "ok", "0,0", "10,0", "40,0"]),
    ("cancelled line", ["cv 1000 1 x", "10,10", "^C"]),
    ("cancelled polygon", ["cv 1000 23 x", "6", "0,0", "^C"]),
]


def shape(doc):
    """Model space as comparable text: kind and rounded geometry."""
    out = []
    for e in doc.modelspace():
        attrs = []
        for name in ("start", "end", "center", "radius", "start_angle", "end_angle", "major_axis",
                     "ratio", "insert", "rotation", "xscale", "defpoint", "defpoint2", "defpoint3",
                     "text_midpoint"):
            if e.dxf.hasattr(name):
                v = e.dxf.get(name)
                v = tuple(round(c, 6) for c in v) if hasattr(v, "__iter__") else round(v, 6)
                attrs.append((name, v))
        out.append((e.dxftype(), e.dxf.layer, tuple(attrs)))
    return out


class CompareWithUnlocked:
    """Runs a request on an unlocked and on a locked current layer (with an
    E2ETest) and compares what each drew."""

    def draw(self, name, layer, lines):
        script = self.script(name + ".scr", layer + lines)
        dxf = self.path(name + ".dxf")
        # Each run on a root of its own.
        r = harness.run(["cvhost", "--root", self.another_root(name + "-root")] + suite_modules() +
                        ["--script", script, "--dxf", dxf])
        self.assertRan(r)
        return r, harness.read_dxf(dxf)

    def compare(self, cases):
        """Each case drawn on an unlocked and on a locked current layer:
        (what, drawn first on layer 0, script lines of the request)."""
        for what, first, lines in cases:
            with self.subTest(what):
                key = what.replace(" ", "-")
                _, free = self.draw(key + "-free", first + UNLOCKED, lines)
                r, locked = self.draw(key + "-locked", first + LOCKED, lines)
                self.assertTrue(locked.layers.get("L2").is_locked(), r.stdout)
                expected = shape(free)
                self.assertEqual(shape(locked), expected, r.stdout)
                if what.startswith("cancelled"):
                    self.assertEqual(expected, [], r.stdout)
                else:
                    self.assertNotEqual(expected, [], r.stdout)


class LockedCurrentLayer(CompareWithUnlocked, harness.E2ETest):
    prefix = "cv-e2e-locked-layer-"

    def test_requests_draw_whole_on_a_locked_layer(self):
        self.compare([(what, [], lines) for what, lines in REQUESTS])

    def test_chain_crosses_a_save(self):
        # The chain drawn on the locked layer is saved whole and read back
        # whole by a second process.
        script = self.script("chain.scr", LOCKED + [
            "cv 1000 4 x", "200,0", "100,200", "300,200", "^C", "_saveas", "C:\\chain.dwg"])
        self.assertRan(self.cvhost(suite_modules() + ["--script", script]))
        dxf = self.path("chain.dxf")
        dwg = os.path.join(self.root, "drives", "c", "chain.dwg")
        self.assertRan(self.cvhost(suite_modules() + ["--open", dwg, "--dxf", dxf]))
        msp = harness.read_dxf(dxf).modelspace()
        self.assertEqual(harness.line_segments(msp), [((100, 200), (300, 200)), ((200, 0), (100, 200))])

    def test_a_drawing_inserted_there_carries_its_attributes(self):
        # A bolted joint's parts bring their attribute definitions into model
        # space; the whole drawing written out and inserted on the locked
        # current layer gives its reference their values, as on an unlocked
        # one, and a second process reads them back from the saved drawing.
        joint = ["(C:fKelmonda)", "select libralist 1", "select sizelist 1", "select screwlist 1", "press butt1",
                 "ok", "140,80", "140,90", "25,105"]
        carried = {}
        for how, layer in (("free", UNLOCKED), ("locked", LOCKED)):
            insert = ["_wblock", f"C:\\whole-{how}.dwg", "*", "_-insert", f"C:\\whole-{how}.dwg", "325,45", "1",
                      "1", "0", "_saveas", f"C:\\{how}.dwg"]
            r, _ = self.draw(how, joint + layer, insert)
            saved = os.path.join(self.path(how + "-root"), "drives", "c", f"{how}.dwg")
            dxf = self.path(how + "-reopened.dxf")
            self.assertRan(harness.run(["cvhost", "--root", self.another_root(how + "-again")] + suite_modules() +
                                       ["--open", saved, "--dxf", dxf]))
            refs = [e for e in harness.read_dxf(dxf).modelspace().query("INSERT")
                    if e.dxf.name.upper() == f"WHOLE-{how.upper()}"]
            self.assertEqual(len(refs), 1, r.stdout)
            self.assertEqual(refs[0].dxf.layer, "L2")
            carried[how] = [(a.dxf.tag, a.dxf.text) for a in refs[0].attribs]
        self.assertGreaterEqual(len(carried["free"]), 12)
        self.assertEqual(carried["locked"], carried["free"])


if __name__ == "__main__":
    harness.main()
