#!/usr/bin/python3
"""Checks the DXF export of scripts/demo.scr, read back with an independent DXF
reader: the demo's own drawing (the frame, the circles, the arc, the redone
line and the title) and the suite's work on it (the text height set through
cv 1006, the scale CVSETSCALE gave a circle, the installed Tarvix sample that
TVXOPEN converted), and the drawing's extents in the header."""
import sys

import ezdxf

doc = ezdxf.readfile(sys.argv[1])
msp = doc.modelspace()
kinds = {}
for e in msp:
    kinds[e.dxftype()] = kinds.get(e.dxftype(), 0) + 1

problems = []


def expect(what, found, wanted):
    if found != wanted:
        problems.append(f"{what}: {found!r}, expected {wanted!r}")


# The demo's own entities and the converted sample: 5 + 4 lines, 2 + 1 circles,
# the sample's ellipse and marker.
expect("entities", dict(sorted(kinds.items())),
       {"ARC": 1, "CIRCLE": 3, "ELLIPSE": 1, "LINE": 9, "POINT": 1, "TEXT": 1})
expect("circle radii", sorted(round(c.dxf.radius, 6) for c in msp.query("CIRCLE")), [20.0, 50.0, 50.0])
expect("texts", [t.dxf.text for t in msp.query("TEXT")], ["Corvane 2024"])


def scale_of(entity):
    """The drawing scale the suite keeps with an entity (1070 41, then the value), or None."""
    if not entity.has_xdata("CORVANEQ9Z4"):
        return None
    tags = list(entity.get_xdata("CORVANEQ9Z4"))
    for i, tag in enumerate(tags[:-1]):
        if tag.code == 1070 and tag.value == 41 and tags[i + 1].code == 1040:
            return tags[i + 1].value
    return None


demo_circles = [c for c in msp.query("CIRCLE") if round(c.dxf.radius, 6) == 50.0]
expect("scales of the demo's circles", sorted(str(scale_of(c)) for c in demo_circles), ["2.0", "None"])
# The sample's pens by the default conversion settings: pen 1 is colour 1 at
# 0.25 mm, pen 2 colour 5 at 0.35 mm.
sample = [l for l in msp.query("LINE")
          if all(300.0 <= p.x <= 400.0 and p.y <= 110.0 for p in (l.dxf.start, l.dxf.end))]
expect("the sample's lines", sorted((l.dxf.color, l.dxf.lineweight) for l in sample),
       [(1, 25), (1, 25), (5, 35), (5, 35)])
expect("$TEXTSIZE", doc.header.get("$TEXTSIZE"), 5.0)
expect("$EXTMIN", tuple(round(v, 6) for v in doc.header["$EXTMIN"])[:2], (10.0, 10.0))
expect("$EXTMAX", tuple(round(v, 6) for v in doc.header["$EXTMAX"])[:2], (410.0, 287.0))

if problems:
    print("check-demo: the demo drawing is not what the demo draws:", file=sys.stderr)
    for p in problems:
        print("  " + p, file=sys.stderr)
    sys.exit(1)
print("check-demo: " + ", ".join(f"{n} {k}" for k, n in sorted(kinds.items())))
