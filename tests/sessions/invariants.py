"""The checks run after every step. Each returns a list of findings (text);
an empty list means the invariant holds."""

import math
import re

import ezdxf
from ezdxf.math import OCS, Vec3

# Characteristic points a link names (the suite's kinds).
WHOLE, START, END, CENTRE, MIDDLE = 0, 1, 2, 3, 4


def _h(n):
    return f"{n:X}"


def char_point(e, kind):
    """The characteristic point `kind` of a line, circle or arc (world)."""
    t = e.dxftype()
    if t == "LINE":
        s, n = Vec3(e.dxf.start), Vec3(e.dxf.end)
        return {START: s, END: n, MIDDLE: (s + n) / 2}.get(kind)
    if t in ("CIRCLE", "ARC"):
        ocs = OCS(e.dxf.extrusion)
        c = ocs.to_wcs(Vec3(e.dxf.center))
        if kind == CENTRE:
            return c
        if t == "ARC" and kind in (START, END, MIDDLE):
            a0, a1 = e.dxf.start_angle, e.dxf.end_angle
            if a1 < a0:
                a1 += 360
            a = {START: a0, END: a1, MIDDLE: (a0 + a1) / 2}[kind]
            r = e.dxf.radius
            local = Vec3(e.dxf.center) + Vec3(r * math.cos(math.radians(a)), r * math.sin(math.radians(a)), 0)
            return ocs.to_wcs(local)
    return None


def measuring_direction(dim):
    kind = dim.dimtype & 7
    if kind == 0:
        a = math.radians(dim.dxf.get("angle", 0.0))
        return OCS(dim.dxf.get("extrusion", (0, 0, 1))).to_wcs(Vec3(math.cos(a), math.sin(a), 0)).normalize()
    d = Vec3(dim.dxf.defpoint3) - Vec3(dim.dxf.defpoint2)
    return d.normalize() if d.magnitude > 0 else None


def links(doc, dimension_links, tol):
    """Every associative dimension measures its linked geometry, and every
    link names entities that exist."""
    found = []
    db = doc.entitydb
    carriers = {}
    for e in doc.modelspace():
        for r in (e.reactors.get() if e.reactors else []):
            carriers.setdefault(r, []).append(e)
    for handle, link in sorted(dimension_links.items()):
        on = carriers.get(_h(handle), [])
        if link[0] == "dim":
            _, first, second, _erased = link
            for dim in on:
                for other in (first, second):
                    if other and (_h(other) not in db or not db[_h(other)].is_alive):
                        found.append(f"{dim.dxftype()} {dim.dxf.handle} is linked to {_h(other)}, which does not exist")
            continue
        if link[0] != "ent":
            continue
        _, dim_handle, kind, index, erased = link
        dim = db.get(_h(dim_handle)) if dim_handle else None
        if erased or dim is None or dim.dxftype() != "DIMENSION":
            continue
        for e in on:
            found += _measures(dim, e, kind, index, tol)
    return found


def links_kept(doc, before, after):
    """Each dimension that is still there keeps the links it had: its
    reactor names an entity wherever it named one before."""
    found = []
    db = doc.entitydb
    for handle, link in after.items():
        old = before.get(handle)
        if link[0] != "dim" or not old or old[0] != "dim":
            continue
        dims = [e for e in doc.modelspace().query("DIMENSION") if e.reactors and _h(handle) in e.reactors.get()]
        for dim in dims:
            for was, now in zip(old[1:3], link[1:3]):
                if was and not now:
                    found.append(f"DIMENSION {dim.dxf.handle} lost its link to {_h(was)}, which the step replaced")
    return found


def _measures(dim, e, kind, index, tol):
    """What is wrong with the link of `dim` to the point `kind` of `e`."""
    t = dim.dimtype & 7
    name = f"DIMENSION {dim.dxf.handle} (type {t}) linked to {e.dxftype()} {e.dxf.handle}"
    if t in (0, 1):
        u = measuring_direction(dim)
        if u is None:
            return [f"{name}: measures nothing"]
        p1, p2 = Vec3(dim.dxf.defpoint2), Vec3(dim.dxf.defpoint3)
        if kind == WHOLE:
            if e.dxftype() == "LINE":
                s, n = Vec3(e.dxf.start), Vec3(e.dxf.end)
                pairs = [(s, p1), (n, p2)] if index == 0 else [(n, p1), (s, p2)]
            elif e.dxftype() == "CIRCLE":
                got = abs((p2 - p1).dot(u))
                want = 2 * e.dxf.radius
                return [] if abs(got - want) <= tol else [f"{name}: measures {got:.6f}, the diameter is {want:.6f}"]
            else:
                return []
        else:
            p = char_point(e, kind)
            if p is None:
                return [f"{name}: the entity has no point of kind {kind}"]
            pairs = [(p, p1 if index == 1 else p2)]
        out = []
        for point, defpoint in pairs:
            off = (point - defpoint).dot(u)
            if abs(off) > tol:
                out.append(f"{name}: the linked point {point.round(6)} lies {off:.6f} off the extension line"
                           f" through {defpoint.round(6)}")
        return out
    if t in (3, 4) and e.dxftype() in ("CIRCLE", "ARC"):
        c = char_point(e, CENTRE)
        r = e.dxf.radius
        a, b = Vec3(dim.dxf.defpoint), Vec3(dim.dxf.defpoint4)
        if t == 4:
            bad = a.distance(c) > tol or abs(b.distance(c) - r) > tol
            what = f"centre {a.round(6)}, radius {b.distance(a):.6f}"
        else:
            bad = abs(a.distance(c) - r) > tol or abs(b.distance(c) - r) > tol or abs(a.distance(b) - 2 * r) > tol
            what = f"diameter {a.distance(b):.6f}"
        return [f"{name}: measures {what}, the curve has centre {c.round(6)}, radius {r:.6f}"] if bad else []
    if t == 6 and kind != WHOLE:
        p = char_point(e, kind)
        d = Vec3(dim.dxf.defpoint) if index == 1 else Vec3(dim.dxf.defpoint2)
        if p is not None and p.distance(d) > tol:
            return [f"{name}: the linked point {p.round(6)} is not the dimension's point {d.round(6)}"]
    return []


# ---------------------------------------------------------------- health

# Messages that tell of a fault whatever the step (a step's own expected
# messages are let through by the step).
BAD = [
    re.compile(p) for p in (
        r"Unknown command", r"; error:", r"Fatal", r"Unable to", r"\bnot understood\b", r"eInvalid|eNotOpen|eWasErased|eNull",
        r"Invalid point\.", r"Point or option keyword required", r"Nothing to redo", r"Everything has been undone",
        r"Requires an integer|Requires a number|Value out of range",
        r"[Ff]ehler(?! in den Gruppen gefunden)", r"\*Invalid",
    )
]
# Said at a normal end of a step: not faults.
FINE = [re.compile(p) for p in (r"Keine Fehler in den Gruppen gefunden", r"Tarvix-Import: .* 0 Fehler;")]


def messages(text, allowed=()):
    """The lines of a step's output that tell of a fault."""
    out = []
    for line in text.splitlines():
        if any(f.search(line) for f in FINE) or any(re.search(a, line) for a in allowed):
            continue
        if any(b.search(line) for b in BAD):
            out.append(line.strip())
    return out


def entities_of(doc):
    return list(doc.modelspace())


# Coordinates beyond this lie out of all reach of a session's drawing (its
# steps work within a few thousand units): something was sent off to a far
# corner.
FAR = 1e9


def degenerate(doc, tol):
    """Zero-length entities, entities that landed at the origin and entities
    sent far off. `tol` is capped: a drawing made huge by one far-off entity
    must not make every healthy circle and line look of size 0."""
    out = []
    tol = min(tol, 1e-3)
    for e in doc.modelspace():
        t = e.dxftype()
        if t in ("LINE", "CIRCLE", "ARC"):
            ends = (e.dxf.start, e.dxf.end) if t == "LINE" else (e.dxf.center,)
            far = [Vec3(p) for p in ends if Vec3(p).magnitude > FAR]
            if far or (t != "LINE" and e.dxf.radius > FAR):
                at = far[0].round(0) if far else f"radius {e.dxf.radius:.6g}"
                out.append(f"a {t} {e.dxf.handle} reaches far off ({at})")
                continue
        if t == "LINE" and Vec3(e.dxf.start).distance(Vec3(e.dxf.end)) <= tol:
            out.append(f"a LINE {e.dxf.handle} of zero length at {Vec3(e.dxf.start).round(6)}")
        elif t in ("CIRCLE", "ARC") and e.dxf.radius <= tol:
            out.append(f"a {t} {e.dxf.handle} of radius 0")
        elif t == "LINE" and Vec3(e.dxf.start).magnitude <= tol and Vec3(e.dxf.end).magnitude <= tol:
            out.append(f"a LINE {e.dxf.handle} at the origin")
    return out


# ---------------------------------------------------------------- groups

def groups(doc, group_records):
    """Every group lists entities that exist, every entity that names a
    group (carries it as a reactor) is listed by it, and every marker of a
    part or joint (an INSERT of a group attribute block) has its block."""
    found = []
    db = doc.entitydb
    for handle, (members, _block, _origin, _part) in sorted(group_records.items()):
        for m in members:
            e = db.get(_h(m)) if m else None
            if e is None or not e.is_alive:
                found.append(f"group {_h(handle)} lists {_h(m) if m else 'an entity'}, which does not exist")
    for e in doc.modelspace():
        listed = [int(r, 16) for r in (e.reactors.get() if e.reactors else []) if int(r, 16) in group_records]
        for g in listed:
            if int(e.dxf.handle, 16) not in group_records[g][0]:
                found.append(f"{e.dxftype()} {e.dxf.handle} names group {_h(g)}, which does not list it")
        if e.dxftype() == "INSERT" and e.dxf.name.upper().startswith("CV_GRPATTBLK") and e.dxf.name not in doc.blocks:
            found.append(f"the marker INSERT {e.dxf.handle} has no block {e.dxf.name}")
    return found
