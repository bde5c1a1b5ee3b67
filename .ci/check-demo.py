#!/usr/bin/python3
"""Checks the DXF export of scripts/demo.scr: the frame, the circles, the arc,
the redone line and the title, read back with an independent DXF reader."""
import sys

import ezdxf

doc = ezdxf.readfile(sys.argv[1])
msp = doc.modelspace()
kinds = {}
for e in msp:
    kinds[e.dxftype()] = kinds.get(e.dxftype(), 0) + 1

problems = []
expected = {"LINE": 5, "CIRCLE": 2, "ARC": 1, "TEXT": 1}
for kind, count in expected.items():
    if kinds.get(kind, 0) != count:
        problems.append(f"{count} {kind} expected, {kinds.get(kind, 0)} found")
radii = sorted(round(c.dxf.radius, 6) for c in msp.query("CIRCLE"))
if radii != [50.0, 50.0]:
    problems.append(f"circle radii {radii}, expected [50.0, 50.0]")
texts = [t.dxf.text for t in msp.query("TEXT")]
if texts != ["Corvane 2024"]:
    problems.append(f"texts {texts}, expected ['Corvane 2024']")

if problems:
    print("check-demo: the demo drawing is not what the demo draws:", file=sys.stderr)
    for p in problems:
        print("  " + p, file=sys.stderr)
    sys.exit(1)
print("check-demo: " + ", ".join(f"{n} {k}" for k, n in sorted(kinds.items())))
