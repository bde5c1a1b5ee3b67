"""A DXF export brought to a form in which only real differences count: the
objects by handle with their tags (floats compared within a tolerance), the
header's variables without those that only tell when or how often the
drawing was written; and the points a session picks entities by."""

import collections
import itertools
import math
import os
import re

import ezdxf
from ezdxf.entities.boundary_paths import BoundaryPathType
from ezdxf.math import Vec3

# Codes whose values are floats (the DXF reference's ranges).
FLOAT_CODES = [(10, 59), (110, 149), (210, 239), (460, 469), (1010, 1059)]
# Header variables that change with every write, the clock or the handle
# seed (a handle used and given back by U is not used again).
VOLATILE_HEADER = {"$HANDSEED", "$TDUPDATE", "$TDUUPDATE", "$TDINDWG", "$TDUSRTIMER", "$TDCREATE",
                   "$TDUCREATE", "$DWGCODEPAGE", "$ACADMAINTVER", "$LASTSAVEDBY"}


FLOATS = frozenset(c for a, b in FLOAT_CODES for c in range(a, b + 1))


def is_float(code):
    return code in FLOATS


HANDLE_CODES = {5, 105, 390, 1005} | set(range(320, 370))


def tags(path):
    """The (code, value) pairs of an ASCII DXF file. The export makes up
    objects the drawing does not hold (the layouts and their dictionary, the
    first of them, block begin and end markers) with handles from the
    drawing's handle seed on, which a handle used and given back moves:
    they are named by the order in which they first appear."""
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = f.read().split("\n")
    out = []
    for c, value in zip(lines[0::2], lines[1::2]):
        code = int(c)
        out.append((code, float(value) if code in FLOATS else value.strip()))
    seed = next((int(out[i + 1][1], 16) for i in range(len(out) - 1)
                 if out[i] == (3, "ACAD_LAYOUT") and out[i + 1][0] == 350), None)
    if seed is not None:
        made = {}
        for i, (code, value) in enumerate(out):
            if code in HANDLE_CODES:
                try:
                    h = int(value, 16)
                except ValueError:
                    continue
                if h >= seed:
                    out[i] = (code, made.setdefault(h, f"new{len(made)}"))
    return out


ANONYMOUS = re.compile(r"^\*[A-Z]\d+$")


# The normal forms of the files read last, by path and what the file system
# says of them (the checks of one step read one export several times).
_FORMS = {}


def normal_form(path):
    """{key: tuple of tags}: a header variable by name, every other object
    (table record, block, entity, dictionary, record of the suite) by its
    handle; the CLASSES section is left out (it follows from the objects).
    Not to be changed by the caller (it is shared)."""
    st = os.stat(path)
    key = (os.path.abspath(path), st.st_mtime_ns, st.st_size, st.st_ino)
    form = _FORMS.get(key)
    if form is None:
        form = _normal_form(path)
        if len(_FORMS) > 16:
            _FORMS.clear()
        _FORMS[key] = form
    return form


def _normal_form(path):
    out = {}
    section = None
    current = None
    for code, value in tags(path):
        # Anonymous names (*A12 of a group, *D3 of a dimension's block) are
        # numbered anew when a drawing is read, as on the platform: only
        # their kind counts.
        if isinstance(value, str) and value[:1] == "*" and ANONYMOUS.match(value):
            value = value[:2] + "#"
        if code == 0:
            current = None
            if value in ("SECTION", "ENDSEC", "EOF"):
                section = None if value != "SECTION" else "?"
                continue
            if section in ("CLASSES", "?"):
                continue
            current = [(0, value)]
            out[("?", len(out))] = current
            continue
        if code == 2 and section == "?":
            section = value
            continue
        if section == "HEADER":
            if code == 9:
                if value not in VOLATILE_HEADER:
                    out[("H", value)] = current = []
                else:
                    current = None
            elif current is not None:
                current.append((code, value))
            continue
        if current is None:
            continue
        current.append((code, value))
    # Re-key the objects by their handle.
    keyed = {}
    for key, body in out.items():
        if key[0] == "H":
            keyed[key] = tuple(body)
            continue
        handle = next((v for c, v in body if c in (5, 105)), None)
        if body[0][1] in ("ENDTAB", "ENDBLK", "SEQEND") and handle is None:
            continue
        keyed[("O", handle if handle is not None else f"{body[0][1]}#{key[1]}")] = tuple(body)
    return keyed


def without(form, handles):
    """The normal form without the objects of `handles` (hex texts) and the
    references to them (a dictionary's entries, reactor lists)."""
    out = {}
    for key, body in form.items():
        if key[0] == "O" and key[1] in handles:
            continue
        kept = []
        for code, value in body:
            if code in HANDLE_CODES and value in handles:
                if code == 350 and kept and kept[-1][0] == 3:
                    kept.pop()
                continue
            if code == 102 and value == "}" and kept and kept[-1][0] == 102 and kept[-1][1].startswith("{"):
                kept.pop()  # a reactor list left empty
                continue
            kept.append((code, value))
        out[key] = tuple(kept)
    return out


def size_of(form):
    """The drawing's size: the largest coordinate of its extents (at least 1)."""
    vals = [abs(v) for key in (("H", "$EXTMIN"), ("H", "$EXTMAX")) for c, v in form.get(key, ())
            if isinstance(v, float) and math.isfinite(v) and abs(v) < 1e19]
    return max([1.0] + vals)


def _same(a, b, tol):
    if len(a) != len(b):
        return False
    for (c1, v1), (c2, v2) in zip(a, b):
        if c1 != c2:
            return False
        if isinstance(v1, float) and isinstance(v2, float):
            if not (abs(v1 - v2) <= tol or (math.isnan(v1) and math.isnan(v2))):
                return False
        elif v1 != v2:
            return False
    return True


def describe(key, body):
    if key[0] == "H":
        return f"header {key[1]}"
    kind = body[0][1] if body else "?"
    layer = next((v for c, v in body if c == 8), None)
    return f"{kind} {key[1]}" + (f" on {layer}" if layer else "")


def first_change(a, b, tol):
    for i, ((c1, v1), (c2, v2)) in enumerate(zip(a, b)):
        if c1 != c2 or (v1 != v2 and not (isinstance(v1, float) and isinstance(v2, float) and abs(v1 - v2) <= tol)):
            return f"tag {i}: ({c1}, {v1!r}) against ({c2}, {v2!r})"
    return f"{len(a)} tags against {len(b)}"


def differences(expected, actual, tol=None, ignore=()):
    """The differences of two normal forms as lines (empty when they match);
    `ignore` holds keys left out of the comparison."""
    if tol is None:
        tol = 1e-6 * max(size_of(expected), size_of(actual))
    out = []
    for key in sorted(set(expected) | set(actual), key=str):
        if key in ignore or (key[0] == "H" and key[1] in ignore):
            continue
        a, b = expected.get(key), actual.get(key)
        if a is None:
            out.append(f"more: {describe(key, b)}")
        elif b is None:
            out.append(f"missing: {describe(key, a)}")
        elif not _same(a, b, tol):
            out.append(f"changed: {describe(key, a)}, {first_change(a, b, tol)}")
    return out


# ---------------------------------------------------------------- picks

# What the host's pick takes as a curve, and the areas drawn over a curve
# that it passes over where they are as near (see pick_points).
CURVE_KINDS = {"LINE", "ARC", "CIRCLE", "ELLIPSE", "SPLINE", "LWPOLYLINE", "POLYLINE", "XLINE", "RAY"}
COVERS = ("HATCH",)


def pick_points(doc, shown=None, twin=None, solids=None, blocks=None):
    """A point on each entity of model space that a pick can take, with the
    entity's kind and handle: [(kind, handle, (x, y), grouped)]. The point
    lies a third along a line or a curve, away from its characteristic
    points; `grouped` tells whether the entity is a member of one of the
    suite's groups: "part" (a variant part or joint: its group has a marker,
    an INSERT of a group attribute block, that carries the part's record),
    "group" (another), or "".

    A pick takes the entity nearest to the point, and of entities equally
    near the one the pick's own rule prefers (the first selected, the one on
    top): a point that another shown entity also passes through (seen along
    the view's direction, the world's z axis: the view stays the world's
    plan whatever the UCS, and a point typed in a tilted UCS is picked where
    it shows in it) picks either. So
    each entity is offered at the first of a few points along it where no
    other entity lies, and not at all where none is such a point (a marker
    at its group's origin where a member ends, a line under a dimension's
    extension line). `shown`, a Shown, is filled with what each entity draws.

    `twin`, the UCS (origin, x axis, y axis) of a session in a frame whose
    plane does not face the view: its twin runs in the world, where the view
    looks along what is the UCS's z axis here, so a pick is offered only
    where the entity is alone seen that way too (a member of a joint lifted
    off the plane by its region shows beside the plane's point in a view at
    a slant, and on it in the twin's).

    `solids` (cvdwg.solid_wires) gives what each solid body draws, which
    the DXF does not carry: a pick meets a body where its edges show.

    `blocks` (GroupState.blocks: each group record's block, by the record's
    handle), when the drawing file was read, tells a part's group apart from
    one that holds a copy of a part's marker alone (ARRAY or COPY of the
    marker makes it a group of its own, with the part's record but no
    part's block): the edit of a part finds no part there."""
    picks = []
    db = doc.entitydb

    # The root group's record lists entities of no user's group (as the
    # members of a group dissolved below the root): they count as in none.
    root = doc.rootdict.get("CV_ROOTGROUP_DICT")
    record = root.get("CV_GRPMEMBERS") if root is not None and hasattr(root, "get") else None
    rooted = record.dxf.handle if hasattr(record, "dxf") else None

    def groups_of(e):
        owners = [(r, db.get(r)) for r in (e.reactors.get() if e.reactors else []) if r != rooted]
        return {r for r, o in owners if o is not None and "GROUP" in o.dxftype().upper()}

    # A part's or joint's group: its marker carries the part's record. Other
    # groups may have a marker too (one made of a block reference), but the
    # edit of a part finds no part there.
    parts = set()
    for e in doc.modelspace().query("INSERT"):
        if e.dxf.name.upper().startswith("CV_GRPATTBLK") and (e.has_xdata(ELEM_APP) or e.has_xdata(JOINT_APP)):
            parts |= {g for g in groups_of(e)
                      if blocks is None or blocks.get(int(g, 16)) is None
                      or blocks[int(g, 16)].upper().startswith("$KELMON")}
    # What lies on a frozen or off layer is not shown and cannot be picked.
    hidden = {layer.dxf.name.upper() for layer in doc.layers if layer.is_frozen() or layer.is_off()}
    if shown is None:
        shown = Shown()
    shown.plane = plane = Plane(None, max(1e-3, 1e-6 * size_of_doc(doc)), solids)
    entities = [e for e in doc.modelspace() if e.dxf.layer.upper() not in hidden]
    for e in entities:
        mine = groups_of(e)
        grouped = "part" if mine & parts else "group" if mine else ""
        shown.entries.append((e.dxftype(), e.dxf.handle, grouped, plane.drawn(e)))
        if e.dxftype() in ("LINE", "ARC", "CIRCLE", "ELLIPSE"):
            shown.curved.append(e)
        if e.dxftype() == "LINE":
            shown.curves[e.dxf.handle] = ("LINE", tuple(e.dxf.start), tuple(e.dxf.end))
        elif e.dxftype() in ("ARC", "CIRCLE"):
            shown.curves[e.dxf.handle] = ("CIRCLE", tuple(e.ocs().to_wcs(e.dxf.center)), e.dxf.radius,
                                          tuple(e.dxf.extrusion))
    along = None
    if twin is not None:
        twin_plane = Plane(twin, plane.tol, solids)
        along = [(h, twin_plane.drawn(db[h])) for _, h, _, _ in shown.entries]

    def alone_in_twin(handle, q, over=()):
        return along is None or not any(twin_plane.meets(prims, q) for h, prims in along
                                        if h != handle and db[h].dxftype() not in over)

    for t, handle, grouped, prims in shown.entries:
        e = db[handle]
        # A reference of solid bodies only (a joint made a block) is picked
        # on their edges, as the host's pick meets them.
        wired = [tuple(w[len(w) // 3]) for w in plane.block_wires(e)] if t == "INSERT" else []
        for q in itertools.chain(candidates(e), wired):
            # A block reference's insertion point (its block's base point)
            # is a pick only where the reference draws something there.
            if t == "INSERT" and prims and q == in_world(e, e.dxf.insert) and not plane.meets(prims, q):
                continue
            # Of a curve and a hatch as near, the host's pick takes the curve
            # (a pick on a hatch's boundary takes the boundary).
            over = COVERS if t in CURVE_KINDS else ()
            if all(math.isfinite(v) and abs(v) < 1e7 for v in q) and shown.alone(handle, q, over) \
                    and alone_in_twin(handle, q, over):
                picks.append((t, handle, q, grouped))
                break
    return picks


def group_paths(doc, namesakes=False):
    """The suite's groups of the drawing as the group editor's tree shows
    them below the drawing's node, each by its path of names from the top
    ([("Welle",), ("Welle", "Lager"), ...]). A group is a dictionary below
    the root group's ("CV_ROOTGROUP_DICT" of the named objects) under a key
    "$CV$", four characters of its place, its name.

    A step addresses a node by these names (the tree driver takes a part of
    a path that is no number as a node's text), not by its place among its
    siblings: the tree inserts each node in the order of the names, and a
    group renamed keeps its node where it was (the text changes in place, as
    a tree control does), so the places the tree shows depend on what it
    loaded when, which the drawing does not tell. Left out: a group with no
    members and no groups below it (the tree shows none), and a group whose
    name a path cannot give (empty, with a blank or "/", a number, one a
    sibling has too: the driver takes the first node of a text, and which of
    the two that is the tree's history tells, not the drawing: a group
    renamed keeps its place, out of the names' order, and a node inserted
    in order after it may come before or after its namesake) with the
    groups below it. `namesakes` keeps those whose name a sibling has too
    (to tell a change of the groups)."""
    referenced = set()
    for e in doc.entitydb.values():
        reactors = getattr(e, "reactors", None)
        if reactors:
            referenced.update(reactors.get())
    out = []

    def shown(d):
        record = d.get("CV_GRPMEMBERS")
        members = hasattr(record, "dxf") and record.dxf.handle in referenced
        return members or any(hasattr(v, "items") for k, v in d.items() if k != "CV_GRPMEMBERS")

    def walk(d, path, depth):
        children = [(key[8:][:255], child) for key, child in d.items()
                    if key.startswith("$CV$") and hasattr(child, "items") and shown(child)]
        shared = collections.Counter(name.casefold() for name, _ in children)
        for name, child in children:
            if (not name or re.search(r'[\s/"]', name) or re.fullmatch(r"[+-]?\d+", name)
                    or (shared[name.casefold()] > 1 and not namesakes)):
                continue
            out.append(path + (name,))
            if depth < 64:
                walk(child, path + (name,), depth + 1)
    root = doc.rootdict.get("CV_ROOTGROUP_DICT")
    if root is not None and hasattr(root, "items"):
        walk(root, (), 0)
    return out


class Shown:
    """What the shown entities of a drawing draw, in the plane of a UCS:
    [(kind, handle, grouped, drawn)] (see pick_points and Plane.drawn)."""

    def __init__(self):
        self.plane = Plane(None, 1e-3)
        self.entries = []
        # The lines, arcs and circles as whole curves, by handle (world):
        # ("LINE", start, end) or ("CIRCLE", centre, radius, normal), an
        # arc as its circle (see steps.off_curve).
        self.curves = {}
        # The lines, arcs, circles and ellipses (their points along them as
        # they lie in space, by handle: `solid`, flattened when first asked).
        self.curved = []
        self._solid = None

    @property
    def solid(self):
        """The lines, arcs, circles and ellipses as they lie in space, by
        handle: their points along them (world)."""
        if self._solid is None:
            self._solid = {}
            for e in self.curved:
                try:
                    if e.dxftype() == "LINE":
                        self._solid[e.dxf.handle] = [tuple(e.dxf.start), tuple(e.dxf.end)]
                    else:
                        self._solid[e.dxf.handle] = [tuple(v) for v in e.flattening(self.plane.tol / 4)]
                except (AttributeError, ValueError, ZeroDivisionError, ezdxf.DXFError):
                    pass
        return self._solid

    def at(self, p):
        """The entities that pass through the world point `p`, seen along the
        view's direction: [(kind, handle, grouped)]."""
        return [(t, h, g) for t, h, g, prims in self.entries if self.plane.meets(prims, p)]

    def alike(self, p, kinds=("LINE", "ARC", "CIRCLE", "ELLIPSE")):
        """The handles of the curves of `kinds` that pass through the world
        point `p` in space, where the view shows those and no others there
        (seen along the view's direction); None where it shows others."""
        q = tuple(p) + (0.0,) * (3 - len(p))
        seen = {h for t, h, _ in self.at(q) if t in kinds}
        through = {h for h, pts in self.solid.items()
                   if any(_space_distance(a, b, q) <= self.plane.tol for a, b in zip(pts, pts[1:]))}
        return through if seen == through else None

    def alone(self, handle, p, over=()):
        """Whether no other entity than that of `handle` passes through `p`,
        leaving out those of the kinds `over` (which the pick passes over)."""
        return not any(self.plane.meets(prims, p) for t, h, _, prims in self.entries if h != handle and t not in over)

    def clear(self, p, reach):
        """Whether no entity passes within `reach` of `p`, seen along the view."""
        return not any(self.plane.meets(prims, p, reach) for _, _, _, prims in self.entries)


def _space_distance(a, b, q):
    d = [b[i] - a[i] for i in range(3)]
    n = sum(c * c for c in d)
    t = 0.0 if n == 0 else max(0.0, min(1.0, sum((q[i] - a[i]) * d[i] for i in range(3)) / n))
    return math.dist([a[i] + t * d[i] for i in range(3)], q)


# Where along a curve its pick points lie, first choice first: away from
# its ends and its middle.
FRACTIONS = (1 / 3, 1 / 5, 3 / 5, 4 / 5)


def candidates(e):
    """The points a pick may take `e` at, first choice first."""
    t = e.dxftype()
    try:
        if t == "DIMENSION":
            yield text_middle(e)
            return
        found = False
        for f in FRACTIONS:
            p = point_on(e, f)
            if p is not None:
                found = True
                yield p
        if not found and t == "INSERT":
            for f in FRACTIONS:
                p = point_in_block(e, f)
                if p is not None:
                    found = True
                    yield p
        if not found and t in ("INSERT", "TEXT"):
            yield in_world(e, e.dxf.insert)
    except (AttributeError, ValueError, ezdxf.DXFError):
        return


def size_of_doc(doc):
    vals = [abs(c) for name in ("$EXTMIN", "$EXTMAX") for c in tuple(doc.header.get(name, (0, 0, 0)))
            if isinstance(c, (int, float)) and math.isfinite(c) and abs(c) < 1e19]
    return max([1.0] + vals)


class Plane:
    """The plane picks are measured on (the world's XY plane, the view's, or
    that of a UCS (origin, x axis, y axis)): what an entity draws,
    as segments and points in the plane's coordinates (curves flattened), and
    whether that passes within the tolerance of a point."""

    def __init__(self, ucs, tol, solids=None):
        o, x, y = ucs or ((0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (0.0, 1.0, 0.0))
        self.o, self.x, self.y, self.tol = o, x, y, tol
        # What each solid body draws, by handle (cvdwg.solid_wires).
        self.solids = solids or {}

    def uv(self, p):
        d = [p[i] - self.o[i] if i < len(p) else -self.o[i] for i in range(3)]
        return (sum(d[i] * self.x[i] for i in range(3)), sum(d[i] * self.y[i] for i in range(3)))

    def drawn(self, e, depth=0):
        """[(kind, points, box)]: "pt" a point, "path" a polyline (a long one
        in pieces), each with the box about it; in the plane."""
        out = []
        for prim in self._drawn(e, depth):
            if prim[0] == "arc":
                (cx, cy), r = prim[1][0], prim[2][0]
                out.append(prim[:2] + ((cx - r, cy - r, cx + r, cy + r), prim[2]))
            elif prim[0] == "fill":
                out.append(("fill", [], _box(prim[1]), prim[2]))
            elif prim[0] == "area":
                out.append(("area", prim[1], _box(prim[1])))
            else:
                out += [(prim[0], pts, _box(pts)) for pts in _pieces(prim[1]) if pts]
        return out

    def _drawn(self, e, depth=0):
        out = []
        t = e.dxftype()
        try:
            if t == "LINE":
                out.append(("path", [self.uv(e.dxf.start), self.uv(e.dxf.end)]))
            elif t == "POINT":
                out.append(("pt", [self.uv(e.dxf.location)]))
            elif t == "3DSOLID":
                out += [("path", [self.uv(v) for v in wire]) for wire in self.solids.get(e.dxf.handle, ())]
            elif t in ("CIRCLE", "ARC") and self.faces(e.dxf.extrusion):
                out.append(self.arc(e))
            elif t in ("CIRCLE", "ARC", "ELLIPSE", "SPLINE"):
                out.append(("path", [self.uv(v) for v in e.flattening(self.tol / 4)]))
            elif t == "HATCH":
                out += self.hatch(e, depth)
            elif t in ("TEXT", "ATTRIB", "MTEXT") or (t == "ATTDEF" and not e.dxf.get("flags", 0) & 1):
                # A text covers the box its letters fill: the host's pick
                # measures a text by that area, so a pick inside or on it
                # takes the text as well (in a UCS seen edge-on a text
                # standing in it shows as a stroke along its baseline).
                box = text_box(e)
                if box:
                    out.append(("area", [self.uv(v) for v in box]))
                else:
                    insert = e.dxf.insert if t == "MTEXT" else e.ocs().to_wcs(e.dxf.insert)
                    out.append(("pt", [self.uv(insert)]))
            elif t in ("LWPOLYLINE", "POLYLINE", "INSERT", "DIMENSION") and depth < 4:
                for v in e.virtual_entities():
                    out += self._drawn(v, depth + 1)
                if t == "INSERT":
                    for a in e.attribs:
                        out += self._drawn(a, depth + 1)
                    # The reader leaves a block's solid bodies out of its
                    # virtual entities: they are carried here, those of
                    # nested references with the outermost one's.
                    if depth == 0:
                        out += [("path", [self.uv(v) for v in wire]) for wire in self.block_wires(e)]
        except (AttributeError, ValueError, TypeError, ZeroDivisionError, ezdxf.DXFError):
            pass
        return out

    def hatch(self, e, depth=0):
        """What a hatch shows to a pick, as the host's pick measures it: the
        outlines of its loops (in a UCS seen edge-on they show as strokes
        through what else stands in that plane), and within them its fill:
        ("fill", the loops' segments, each line family of its pattern as
        (normal, offset across, spacing) in the plane, or None where a pick
        meets the fill anywhere inside)."""
        pieces = [[self.uv(v) for v in piece] for piece in hatch_outline(e, self.tol / 4)]
        out = [("path", piece) for piece in pieces if len(piece) > 1]
        # A solid fill, and the pattern of a hatch in a block reference (which
        # ezdxf's virtual entities leave where the block has it), are met
        # anywhere inside.
        pattern = hatch_pattern(e) if depth == 0 else []
        families = [] if pattern else None
        for d, base, offset in pattern:
            du, dv = self.uv(Vec3(self.o) + d), self.uv(Vec3(self.o) + offset)
            length = math.hypot(*du)
            if length < 1e-9:
                # Lines seen end-on: the host counts the pattern met.
                families = None
                break
            n = (-du[1] / length, du[0] / length)
            b = self.uv(base)
            families.append((n, b[0] * n[0] + b[1] * n[1], abs(dv[0] * n[0] + dv[1] * n[1])))
        segments = [(a, b) for piece in pieces for a, b in zip(piece, piece[1:])]
        if segments:
            out.append(("fill", [p for piece in pieces for p in piece], (segments, families)))
        return out

    def block_wires(self, insert, depth=0):
        """What the solid bodies of a block reference's block draw, where
        the reference places them, in nested references too (world
        polylines)."""
        doc = getattr(insert, "doc", None)
        block = doc.blocks.get(insert.dxf.name) if self.solids and doc is not None and depth < 4 else None
        if block is None:
            return []
        m = insert.matrix44()
        out = [[m.transform(v) for v in wire] for body in block.query("3DSOLID")
               for wire in self.solids.get(body.dxf.handle, ())]
        if block.query("INSERT").first is not None:
            for v in insert.virtual_entities():
                if v.dxftype() == "INSERT":
                    out += self.block_wires(v, depth + 1)
        return out

    def faces(self, normal):
        """Whether a plane of the `normal` lies parallel to this one, where
        a circle shows as a circle."""
        z = (self.x[1] * self.y[2] - self.x[2] * self.y[1], self.x[2] * self.y[0] - self.x[0] * self.y[2],
             self.x[0] * self.y[1] - self.x[1] * self.y[0])
        n = math.sqrt(sum(c * c for c in normal))
        return n > 0 and abs(abs(sum(normal[i] * z[i] for i in range(3))) / n - 1) < 1e-12

    def arc(self, e):
        """A circle or arc of a plane parallel to this one as it shows here:
        ("arc", [its centre], (radius, start angle, end angle)), the angles
        counter-clockwise in the plane (a whole circle from 0 to 2 pi)."""
        ocs = e.ocs()
        c = self.uv(ocs.to_wcs(e.dxf.center))
        r = e.dxf.radius
        if e.dxftype() == "CIRCLE":
            return ("arc", [c], (r, 0.0, 2 * math.pi))
        ends = []
        for a in (e.dxf.start_angle, e.dxf.end_angle):
            q = self.uv(ocs.to_wcs((e.dxf.center[0] + r * math.cos(math.radians(a)),
                                    e.dxf.center[1] + r * math.sin(math.radians(a)), e.dxf.center[2])))
            ends.append(math.atan2(q[1] - c[1], q[0] - c[0]))
        z = (self.x[1] * self.y[2] - self.x[2] * self.y[1], self.x[2] * self.y[0] - self.x[0] * self.y[2],
             self.x[0] * self.y[1] - self.x[1] * self.y[0])
        # Seen from below its plane an arc runs the other way.
        if sum(e.dxf.extrusion[i] * z[i] for i in range(3)) < 0:
            ends.reverse()
        return ("arc", [c], (r, ends[0], ends[1]))

    def meets(self, prims, p, reach=None):
        """Whether what `prims` draw passes within the tolerance of `p` (or
        within `reach`)."""
        q = self.uv(p)
        tol = self.tol if reach is None else reach
        for kind, pts, (x0, y0, x1, y1), *arc in prims:
            # Only what the box about it brings near can pass near.
            if q[0] < x0 - tol or q[0] > x1 + tol or q[1] < y0 - tol or q[1] > y1 + tol:
                continue
            if kind == "arc":
                if arc_distance(pts[0], arc[0], q) <= tol:
                    return True
                continue
            if kind == "pt":
                if math.dist(pts[0], q) <= tol:
                    return True
                continue
            if kind == "fill":
                segments, families = arc[0]
                # Inside by the even-odd rule over all loops: a loop within
                # another is a hole.
                if _crossings(segments, q) % 2 == 1:
                    if families is None or any(gap < 1e-12 or abs(math.remainder(q[0] * n[0] + q[1] * n[1] - c, gap))
                                               <= tol for n, c, gap in families):
                        return True
                continue
            if kind == "area":
                ring = pts + pts[:1]
                if any(segment_distance(a, b, q) <= tol for a, b in zip(ring, ring[1:])) or _inside(ring, q):
                    return True
                continue
            for a, b in zip(pts, pts[1:]):
                if segment_distance(a, b, q) <= tol:
                    return True
        return False


def arc_distance(c, arc, q):
    """The distance of q from an arc (centre c, (radius, start, end) in
    radians counter-clockwise)."""
    r, a0, a1 = arc
    d = math.hypot(q[0] - c[0], q[1] - c[1])
    span = (a1 - a0) % (2 * math.pi) or 2 * math.pi
    if d == 0 or (math.atan2(q[1] - c[1], q[0] - c[0]) - a0) % (2 * math.pi) <= span:
        return abs(d - r)
    return min(math.hypot(c[0] + r * math.cos(a) - q[0], c[1] + r * math.sin(a) - q[1]) for a in (a0, a1))


def _pieces(pts, n=32):
    """A polyline's points in pieces of up to n segments that share their
    ends (a circle flattened finely has thousands)."""
    if len(pts) <= n + 1:
        return [pts]
    return [pts[i:i + n + 1] for i in range(0, len(pts) - 1, n)]


def _crossings(segments, q):
    """How many of the segments a ray from q along +x crosses."""
    return sum(1 for a, b in segments
               if (a[1] > q[1]) != (b[1] > q[1]) and q[0] < (b[0] - a[0]) * (q[1] - a[1]) / (b[1] - a[1]) + a[0])


def _inside(ring, q):
    """Whether q lies inside the closed polygon `ring` (even-odd)."""
    inside = False
    for a, b in zip(ring, ring[1:]):
        if (a[1] > q[1]) != (b[1] > q[1]) and q[0] < (b[0] - a[0]) * (q[1] - a[1]) / (b[1] - a[1]) + a[0]:
            inside = not inside
    return inside


def text_box(e):
    """The four corners (world) of a box about what a TEXT, ATTRIB, ATTDEF or
    MTEXT draws, taken wide: its letters as wide as they are high and a half
    height of room all round (the host measures them in its font, which is
    narrower), so that a pick counted clear of it is clear in the host too.
    None where the text gives no box."""
    t = e.dxftype()
    if t == "MTEXT":
        rows = e.plain_text().split("\n") or [""]
        h = e.dxf.get("char_height", 2.5)
        w, tall = max(len(r) for r in rows) * h, h * (1 + 1.7 * (len(rows) - 1))
        attach = e.dxf.get("attachment_point", 1)
        left = -w * ((attach - 1) % 3) / 2
        # Attachment rows: 1-3 top, 4-6 middle, 7-9 bottom.
        bottom = -tall if attach <= 3 else (-tall / 2 if attach <= 6 else 0.0)
        x = Vec3(e.dxf.get("text_direction", (1, 0, 0)))
        if not e.dxf.hasattr("text_direction"):
            turn = math.radians(e.dxf.get("rotation", 0.0))
            x = Vec3(e.ocs().to_wcs((math.cos(turn), math.sin(turn), 0.0))) - Vec3(e.ocs().to_wcs((0, 0, 0)))
        z = Vec3(e.dxf.get("extrusion", (0, 0, 1)))
        if x.magnitude == 0 or z.magnitude == 0:
            return None
        x = x.normalize()
        y = z.normalize().cross(x)
        origin = Vec3(e.dxf.insert)
    else:
        h = e.dxf.get("height", 2.5)
        # An attribute definition shows its tag.
        text = e.dxf.get("tag", "") if t == "ATTDEF" else (
            e.plain_text() if hasattr(e, "plain_text") else e.dxf.get("text", ""))
        w, tall = len(text) * h * e.dxf.get("width", 1.0), h
        halign, valign = e.dxf.get("halign", 0), e.dxf.get("valign", 0)
        ocs = e.ocs()
        at = e.dxf.insert if halign == 0 and valign == 0 else e.dxf.get("align_point", e.dxf.insert)
        left = {1: -w / 2, 2: -w, 4: -w / 2}.get(halign, 0.0)
        bottom = {1: 0.0, 2: -h / 2, 3: -h}.get(valign, -h / 2 if halign == 4 else 0.0)
        if halign in (3, 5):
            # Aligned or fitted between its two points.
            w = max(w, math.dist(e.dxf.insert, e.dxf.get("align_point", e.dxf.insert)))
            at, left, bottom = e.dxf.insert, 0.0, 0.0
        turn = math.radians(e.dxf.get("rotation", 0.0))
        origin = Vec3(ocs.to_wcs(at))
        x = Vec3(ocs.to_wcs((math.cos(turn), math.sin(turn), 0.0))) - Vec3(ocs.to_wcs((0, 0, 0)))
        y = Vec3(ocs.to_wcs((-math.sin(turn), math.cos(turn), 0.0))) - Vec3(ocs.to_wcs((0, 0, 0)))
    if not (h > 0) or not all(math.isfinite(c) for c in (*origin, w, tall)):
        return None
    pad = h / 2
    x0, x1, y0, y1 = left - pad, left + w + pad, bottom - pad, bottom + tall + pad
    return [tuple(origin + x * u + y * v) for u, v in ((x0, y0), (x1, y0), (x1, y1), (x0, y1))]


def _box(pts):
    xs, ys = [p[0] for p in pts], [p[1] for p in pts]
    return (min(xs), min(ys), max(xs), max(ys))


def segment_distance(a, b, q):
    dx, dy = b[0] - a[0], b[1] - a[1]
    n = dx * dx + dy * dy
    t = 0.0 if n == 0 else max(0.0, min(1.0, ((q[0] - a[0]) * dx + (q[1] - a[1]) * dy) / n))
    return math.hypot(a[0] + t * dx - q[0], a[1] + t * dy - q[1])


def point_on(e, f=1 / 3):
    """A point a pick takes `e` at, the fraction `f` along its first segment
    (None where it has none that is sure to be hit), in the world: with its
    height where it has one, so that an entity drawn in another plane (a
    tilted UCS) is no pick in the plane of the current one."""
    t = e.dxftype()
    p = None
    if t == "LINE":
        s, n = e.dxf.start, e.dxf.end
        p = (s.x + (n.x - s.x) * f, s.y + (n.y - s.y) * f, s.z + (n.z - s.z) * f)
    elif t == "CIRCLE":
        c, r = e.dxf.center, e.dxf.radius
        p = e.ocs().to_wcs((c.x + r * math.cos(3 * f), c.y + r * math.sin(3 * f), c.z))
    elif t == "ARC":
        c, r = e.dxf.center, e.dxf.radius
        a0, a1 = e.dxf.start_angle, e.dxf.end_angle
        if a1 < a0:
            a1 += 360
        a = math.radians(a0 + (a1 - a0) * f)
        p = e.ocs().to_wcs((c.x + r * math.cos(a), c.y + r * math.sin(a), c.z))
    elif t == "LWPOLYLINE":
        pts = list(e.get_points("xy"))
        if len(pts) >= 2:
            p = e.ocs().to_wcs((pts[0][0] + (pts[1][0] - pts[0][0]) * f, pts[0][1] + (pts[1][1] - pts[0][1]) * f,
                                e.dxf.elevation))
    elif t == "DIMENSION":
        p = text_middle(e)
    if p is not None and len(p) == 3:
        p = (p[0], p[1]) if abs(p[2]) < 1e-9 else (p[0], p[1], p[2])
    return p


def in_world(e, p):
    """A point of `e` held in its own coordinates (OCS: a dimension's text
    middle, a text's or block reference's insertion point, a polyline's
    vertices, a circle's centre) in the world's, which differ where `e` was
    drawn in a UCS turned over or tilted; (x, y) where it lies at height 0."""
    w = e.ocs().to_wcs(p)
    return (w.x, w.y) if abs(w.z) < 1e-9 else (w.x, w.y, w.z)


def text_middle(dim):
    """The middle of a dimension's text in the world."""
    return in_world(dim, dim.dxf.text_midpoint)


def point_in_block(insert, f=1 / 3, depth=0):
    """A point on a line, circle or arc of a block reference (where it is
    drawn, in a nested reference too): the insertion point of a drawing
    inserted as a block is its base point, where it may have nothing to
    pick. A reference inserted in a tilted UCS draws them in its own plane,
    which the pick's check of the current plane takes or leaves."""
    for v in insert.virtual_entities():
        if v.dxftype() in ("LINE", "CIRCLE", "ARC"):
            p = point_on(v, f)
        elif v.dxftype() == "INSERT" and depth < 4:
            p = point_in_block(v, f, depth + 1)
        else:
            continue
        if p is not None:
            return p
    return None


def stretchable_dims(doc):
    """The dimensions a value stretch takes (aligned, rotated, ordinate), by
    handle: ((the two points it measures between, world), the value it
    measures or None). An ordinate dimension measures from its origin to its
    feature point."""
    out = {}
    for e in doc.modelspace().query("DIMENSION"):
        kind = e.dimtype & 7
        if kind not in (0, 1, 6):
            continue
        names = ("defpoint", "defpoint2") if kind == 6 else ("defpoint2", "defpoint3")
        ends = tuple(tuple(e.dxf.get(n, (0, 0, 0))) for n in names)
        ends = tuple((p[0], p[1]) if abs(p[2]) < 1e-9 else p for p in ends)
        if all(math.isfinite(v) and abs(v) < 1e7 for p in ends for v in p):
            out[e.dxf.handle] = (ends, e.dxf.get("actual_measurement"))
    return out


def inside_points(doc):
    """A point inside each closed outline (closed polylines, circles): where
    a hatch finds its boundary."""
    out = []
    for e in doc.modelspace():
        if e.dxftype() == "LWPOLYLINE" and e.closed:
            pts = list(e.get_points("xy"))
            if len(pts) >= 3:
                out.append(in_world(e, (sum(p[0] for p in pts) / len(pts), sum(p[1] for p in pts) / len(pts),
                                        e.dxf.elevation)))
        elif e.dxftype() == "CIRCLE":
            out.append(in_world(e, e.dxf.center))
    return out


ENTITY_KINDS = {"LINE", "CIRCLE", "ARC", "LWPOLYLINE", "POLYLINE", "VERTEX", "SEQEND", "TEXT", "MTEXT", "INSERT",
                "ATTRIB", "DIMENSION", "HATCH", "POINT", "ELLIPSE", "SPLINE", "XLINE", "RAY", "SOLID", "LEADER"}
# Codes that name objects (handles, owners, reactors) rather than describe them.
REFERENCE_CODES = HANDLE_CODES | {102}


def entities(form):
    """The entities of a normal form, by key."""
    return {k: v for k, v in form.items() if k[0] == "O" and v and v[0][1] in ENTITY_KINDS}


# Names of blocks made anew for each object, which two placements of the
# same object never share: a variant part's block (the plug-in names each
# from the clock; a joint's parts inside its block among them) and the
# attribute block of a part's group marker (numbered in the drawing); the
# block of its own that a piece of such a part gets when it is made a block
# carries the part's block name after its number.
NUMBERED_BLOCKS = [(re.compile(r"^\$KELMON\d+$", re.I), "$KELMON#"),
                   (re.compile(r"^\$CVB\d+\$KELMON\d+$", re.I), "$CVB#$KELMON#"),
                   (re.compile(r"^CV_GRPATTBLK\d+$", re.I), "CV_GRPATTBLK#")]


def content(body):
    """An entity's tags without its handle and the handles it refers to,
    and with the name of a variant part's block made alike."""
    out, skip = [], False
    for code, value in body:
        if code == 102:
            skip = value.startswith("{")
            continue
        if skip or code in REFERENCE_CODES:
            continue
        if code == 2 and isinstance(value, str):
            value = next((alike for pattern, alike in NUMBERED_BLOCKS if pattern.match(value)), value)
        out.append((code, value))
    return tuple(out)


def block_entities(form, names):
    """The keys of the entities that the blocks of `names` hold (each
    names its block's record as its owner)."""
    records = {key[1] for key, body in form.items()
               if key[0] == "O" and body and body[0] == (0, "BLOCK_RECORD") and any(
                   c == 2 and v in names for c, v in body)}
    return {k for k, body in entities(form).items() if any(c == 330 and v in records for c, v in body)}


NUMBER = re.compile(r"-?\d+(?:\.\d+)?")


def _same_text(a, b, tol):
    """Two texts alike but for numbers that differ within `tol` (a length a
    part writes into its record and attributes, from points typed in a UCS
    with six decimals and in the world with twelve)."""
    if NUMBER.sub("#", a) != NUMBER.sub("#", b):
        return False
    return all(abs(float(x) - float(y)) <= tol for x, y in zip(NUMBER.findall(a), NUMBER.findall(b)))


def _alike(a, b, tol):
    """_same, with texts compared by _same_text."""
    return len(a) == len(b) and all(
        c1 == c2 and (_same(((c1, v1),), ((c2, v2),), tol) or (
            isinstance(v1, str) and isinstance(v2, str) and _same_text(v1, v2, tol)))
        for (c1, v1), (c2, v2) in zip(a, b))


def same_entities(first, second, tol=1e-6):
    """The differences of two lists of entities compared by content, in any
    order (empty when each has its match)."""
    rest = [content(b) for b in second]
    out = []
    for body in first:
        c = content(body)
        match = next((k for k, r in enumerate(rest) if _alike(c, r, tol)), None)
        if match is None:
            out.append(f"no match for {c[0][1]} {c[:8]}")
        else:
            rest.pop(match)
    out += [f"more: {r[0][1]} {r[:8]}" for r in rest]
    return out


# ---------------------------------------------------------------- geometry

def _canonical(n):
    """A normal and whether it was turned over to point the one way of the
    two a plane has (its first component that is not 0 positive)."""
    for c in (n.z, n.y, n.x):
        if abs(c) > 1e-9:
            return (n, False) if c > 0 else (-n, True)
    return n, False


def geometry(e):
    """What an entity is as a shape in the world, ezdxf entity `e`: its kind,
    its layer and a list of numbers (points in the world), the same for two
    entities that draw the same whichever way their plane's normal points;
    None for a kind it does not know."""
    from ezdxf.math import Vec3
    t = e.dxftype()
    nums = []
    if t == "LINE":
        nums = [*Vec3(e.dxf.start), *Vec3(e.dxf.end)]
    elif t in ("CIRCLE", "ARC"):
        ocs = e.ocs()
        n, turned = _canonical(Vec3(e.dxf.extrusion).normalize())
        nums = [*ocs.to_wcs(Vec3(e.dxf.center)), e.dxf.radius, *n]
        if t == "ARC":
            # Counter-clockwise about the normal from start to end: seen from
            # the plane's other side the end is where it starts. (ezdxf gives
            # the ends in the world already.)
            ends = [Vec3(e.start_point), Vec3(e.end_point)]
            if turned:
                ends.reverse()
            # Its length too: ends alike are a hair's arc or a whole turn
            # (equal angles are the whole circle, as the host draws them).
            sweep = (e.dxf.end_angle - e.dxf.start_angle) % 360.0
            nums += [*ends[0], *ends[1], math.radians(sweep if sweep > 0.0 else 360.0) * e.dxf.radius]
    elif t == "LWPOLYLINE":
        ocs = e.ocs()
        n, turned = _canonical(Vec3(e.dxf.extrusion).normalize())
        nums = [*n, float(e.closed)]
        for x, y, b in e.get_points("xyb"):
            nums += [*ocs.to_wcs(Vec3(x, y, e.dxf.elevation)), -b if turned else b]
    else:
        return None
    return t, e.dxf.layer, nums


def same_geometry(first, second, tol=1e-6):
    """The differences of two lists of ezdxf entities compared as shapes in
    the world, in any order (empty when each has its match)."""
    def close(a, b):
        return a[:2] == b[:2] and len(a[2]) == len(b[2]) and all(abs(u - v) <= tol for u, v in zip(a[2], b[2]))

    def shown(g, e):
        return f"{e.dxftype()} {g[1] if g else ''} {[round(v, 6) for v in g[2]] if g else '(unknown kind)'}"

    rest = [(geometry(e), e) for e in second]
    out = []
    for e in first:
        g = geometry(e)
        match = next((k for k, (r, _) in enumerate(rest) if g and r and close(g, r)), None)
        if match is None:
            out.append(f"no match for {shown(g, e)}")
        else:
            rest.pop(match)
    out += [f"more: {shown(g, e)}" for g, e in rest]
    return out


# The application a bolted joint's record is kept under (on the joint's
# block reference, with the suite loaded the marker of its group).
JOINT_APP = "KelmondaJoint07329581736402"
# The application a variant part's record is kept under, likewise.
ELEM_APP = "KelmondaElem07329581736402"


def joint_entities(doc):
    """The handles of the entities of bolted joints: with the suite loaded a
    joint is a group (its marker carries the joint's record) with a group
    for each of its parts below it; every member of those groups, markers
    included. A joint made a block is one block reference carrying the
    record: that reference alone. It may be a member of a user's group, but
    that group is no joint: its origin marker and its other members are not
    the joint's, and the joint's edit on them finds no joint (the marker of
    a user's group moved off the joint stands where no joint is).

    A part of a joint made a block (the palette's "In Blockreferenz
    umwandeln" on the screw's group) is a part's block reference in the
    joint's group: the edit edits that part alone with the part dialog, which
    the joint dialog's answers do not fit (its length dialog took the cancel
    and the part dialog, shown again, took the next line), so it is no
    joint pick."""
    def part_block(e):
        return e.dxftype() == "INSERT" and not e.dxf.name.upper().startswith("CV_GRP") \
            and e.has_xdata(ELEM_APP) and not e.has_xdata(JOINT_APP)

    return {h for h in marked_entities(doc, lambda e: e.has_xdata(JOINT_APP)) if not part_block(doc.entitydb[h])}


def unsized_parts(doc):
    """The handles of the entities of placed parts that have no length (a
    washer, a nut: a size such as "M8" without "x"): their edit's dialog
    has no length to set and fewer sizes than a screw's."""
    def unsized(e):
        size = next((a.dxf.text for a in e.attribs if a.dxf.tag.upper().startswith("GR")), None)
        return size is not None and "x" not in size.lower()
    return marked_entities(doc, unsized)


def marked_entities(doc, marks):
    """The handles of the entities of the groups whose origin marker `marks`
    (every member of the group and the groups below it, markers included),
    and the block references that `marks` other than group markers (a part
    or joint made a block: that reference alone)."""
    return set().union(*marked_groups(doc, marks))


def marked_groups(doc, marks):
    """The entities of marked_entities, a set of handles for each group or
    block reference that `marks`."""
    db = doc.entitydb
    out = []

    def walk(d, records, depth=0):
        for _key, value in d.items():
            if hasattr(value, "items") and depth < 64:
                walk(value, records, depth + 1)
            elif hasattr(value, "dxf"):
                records.add(value.dxf.handle)

    members = {}
    for e in doc.modelspace():
        for r in e.reactors.get() if e.reactors else []:
            members.setdefault(r, set()).add(e.dxf.handle)
    for e in doc.modelspace().query("INSERT"):
        if not marks(e):
            continue
        # A group's origin marker references one of the suite's group blocks.
        if not e.dxf.name.upper().startswith("CV_GRP"):
            out.append({e.dxf.handle})
            continue
        records = set()
        for r in e.reactors.get() if e.reactors else []:
            record = db.get(r)
            owner = db.get(record.dxf.owner) if record is not None else None
            if owner is not None and owner.dxftype() == "DICTIONARY":
                walk(owner, records)
        out.append(set().union(*(members.get(r, set()) for r in records)))
    return out


def locked_parts(doc, locked_layers):
    """The handles of the entities of the variant parts and bolted joints
    (marked_entities) that their edit leaves alone: a part's or joint's
    group of which any member, or any member of a group below it, lies on a
    layer of `locked_layers` (upper case), or one made a block whose
    reference lies on one or whose block draws on one. The edit says so and
    opens no dialog."""
    out = set()
    for handles in marked_groups(doc, lambda e: e.has_xdata(JOINT_APP) or e.has_xdata(ELEM_APP)):
        entities = [doc.entitydb.get(h) for h in handles]
        layers = {e.dxf.layer.upper() for e in entities if e is not None}
        for e in entities:
            if e is not None and e.dxftype() == "INSERT" and not e.dxf.name.upper().startswith("CV_GRP"):
                block = doc.blocks.get(e.dxf.name)
                layers |= {b.dxf.layer.upper() for b in block} if block is not None else set()
        if layers & locked_layers:
            out |= handles
    return out


# ---------------------------------------------------------------- shapes of every kind (the UCS twin)

def _world(e, p):
    from ezdxf.math import Vec3
    return e.ocs().to_wcs(Vec3(p))


def _direction(e, degrees):
    """A direction given as an angle in an entity's own plane, in the world."""
    from ezdxf.math import Vec3
    return e.ocs().to_wcs(Vec3.from_deg_angle(degrees))


def _name(name):
    name = ANONYMOUS.sub(lambda m: m.group()[:2] + "#", name) if ANONYMOUS.match(name) else name
    return next((alike for pattern, alike in NUMBERED_BLOCKS if pattern.match(name)), name)


def shape(e, depth=0):
    """What an entity is as a shape in the world, whatever the UCS it was
    drawn in: (its kind, its layer and what it says (texts, names), a list
    of numbers: points and directions in the world[, their own tolerance]).
    Kinds not known here count by kind and layer alone; `depth` is that of
    a block reference's nesting."""
    from ezdxf.math import Vec3
    t = e.dxftype()
    g = geometry(e)
    if g is not None:
        return g[0], (g[1],), g[2]
    words, nums = [], []
    try:
        if t in ("TEXT", "ATTRIB"):
            words = [e.dxf.text, e.dxf.get("tag", "")]
            nums = [*_world(e, e.dxf.insert), *_direction(e, e.dxf.get("rotation", 0.0)), e.dxf.height]
            if e.dxf.get("halign", 0) or e.dxf.get("valign", 0):
                nums += [*_world(e, e.dxf.get("align_point", e.dxf.insert))]
        elif t == "MTEXT":
            words = [e.text]
            direction = Vec3(e.dxf.text_direction) if e.dxf.hasattr("text_direction") else _direction(
                e, e.dxf.get("rotation", 0.0))
            nums = [*Vec3(e.dxf.insert), *direction.normalize(), e.dxf.char_height]
        elif t == "INSERT":
            words = [_name(e.dxf.name)] + sorted(f"{a.dxf.tag}={a.dxf.text}" for a in e.attribs)
            # What the reference shows (its block's contents through its
            # matrix), not its raw axes: a block of geometry kept in place
            # has its reference at the origin along the world's axes in any
            # UCS. A reference that shows nothing counts by its matrix.
            parts = sorted((shape(v, depth + 1) for v in e.virtual_entities()),
                           key=lambda g: (g[0], g[1], [round(v, 3) for v in g[2]])) if depth < 4 else []
            if parts:
                words += [f"{g[0]}:{' '.join(str(w) for w in g[1])}" for g in parts]
                nums = [v for g in parts for v in g[2]]
                own = [g[3] for g in parts if len(g) > 3]
                if own:
                    return t, (e.dxf.layer, *words), nums, max(own)
            else:
                m = e.matrix44()
                nums = [*m.transform((0, 0, 0)), *m.transform_direction((1, 0, 0)),
                        *m.transform_direction((0, 1, 0)), *m.transform_direction((0, 0, 1))]
        elif t == "DIMENSION":
            words = [str(e.dimtype & 7), e.dxf.get("text", "")]
            nums = [*Vec3(e.dxf.defpoint), *_world(e, e.dxf.text_midpoint), e.dxf.get("actual_measurement", 0.0)]
            for name in ("defpoint2", "defpoint3", "defpoint4"):
                if e.dxf.hasattr(name):
                    nums += [*Vec3(e.dxf.get(name))]
            if e.dxf.hasattr("defpoint5"):
                nums += [*_world(e, e.dxf.defpoint5)]
        elif t == "HATCH":
            # Each boundary loop by its area and centroid in the world: the
            # same region whichever vertex a loop starts at (a circle's loop
            # starts at its angle 0, which a UCS turns).
            from ezdxf import path as paths
            words = [e.dxf.pattern_name, str(e.dxf.solid_fill)]
            loops = []
            ocs = e.ocs()
            elevation = e.dxf.elevation.z
            for boundary in e.paths:
                if boundary.type == BoundaryPathType.POLYLINE:
                    # A polyline loop measured exactly, its arcs as arcs:
                    # flattened through curves that approximate an arc from
                    # where it starts, a circle's loop would measure apart in
                    # two planes that start it at other angles.
                    measured = [_polyline_loop_measure(boundary, elevation)]
                else:
                    found = paths.from_hatch_boundary_path(boundary, ocs, elevation)
                    found = found.sub_paths() if found.has_sub_paths else [found]
                    measured = [_polygon_measure([ocs.from_wcs(Vec3(v)) for v in loop.flattening(0.001)])
                                for loop in found]
                for m in measured:
                    if m is None:
                        continue
                    area, cx, cy, z = m
                    centre = ocs.to_wcs(Vec3(cx, cy, z))
                    loops.append((math.sqrt(area), *centre))  # as a length, within the tolerance
            # In the order of their centres, and of their size where the
            # centres are one (text boxes about one middle), each to three
            # decimals: whole units part a centre at n.5 by the runs'
            # rounding, and loops of one centre had no order of their own.
            nums = [c for loop in sorted(loops, key=lambda k: tuple(round(v, 3) for v in (k[1], k[2], k[3], k[0])))
                    for c in loop]
            n, _ = _canonical(Vec3(e.dxf.extrusion).normalize())
            nums += [*n]
            # The pattern as it lies in the world: each line family's
            # direction, spacing and where its lines fall across it (the
            # pattern's angle and origin; a twin's, which ezdxf's transform
            # leaves behind, carried along with its entity: carry_pattern).
            # Not of a hatch in a block reference: ezdxf's virtual entities
            # leave its pattern where the block has it.
            for d, base, offset in [] if depth else getattr(e, "carried_pattern", None) or hatch_pattern(e):
                across = n.cross(d).normalize()
                spacing = abs(offset.dot(across))
                if spacing < 1e-9:
                    continue
                # Where the lines fall, as a point on a circle of the
                # spacing's girth: alike for alike positions, whichever line
                # the base names.
                turn = 2 * math.pi * base.dot(across) / spacing
                r = spacing / (2 * math.pi)
                nums += [*d, spacing, r * math.cos(turn), r * math.sin(turn)]
            return t, (e.dxf.layer, *words), nums, 0.05
        elif t == "POINT":
            nums = [*Vec3(e.dxf.location)]
        elif t in ("SOLID", "TRACE"):
            nums = [c for name in ("vtx0", "vtx1", "vtx2", "vtx3") if e.dxf.hasattr(name)
                    for c in _world(e, e.dxf.get(name))]
        elif t == "ELLIPSE":
            nums = [*Vec3(e.dxf.center), *Vec3(e.dxf.major_axis), e.dxf.ratio]
        elif t == "SPLINE":
            nums = [c for p in e.control_points for c in p]
    except (AttributeError, ValueError, TypeError, ZeroDivisionError, ezdxf.DXFError):
        pass
    return t, (e.dxf.layer, *words), nums


def _arc_points(c, r, a0, sweep, tol):
    """Points along an arc of centre c (x, y) and radius r from the angle a0
    over `sweep` (radians, signed), no chord farther than tol off it."""
    step = 2 * math.acos(max(-1.0, 1 - tol / r)) if r > tol else math.pi
    n = max(1, min(4096, math.ceil(abs(sweep) / step)))
    return [(c[0] + r * math.cos(a0 + sweep * k / n), c[1] + r * math.sin(a0 + sweep * k / n)) for k in range(n + 1)]


def hatch_outline(e, tol):
    """The outlines of a hatch's loops in the world, as polylines no chord
    of which lies farther than tol off its curves (arcs exact, not as the
    reader's curves that approximate them): [[point, ...], ...]."""
    from ezdxf import path as paths
    from ezdxf.entities.boundary_paths import ArcEdge, EllipseEdge, LineEdge
    ocs = e.ocs()
    z = Vec3(e.dxf.elevation).z

    def world(pts):
        return [ocs.to_wcs(Vec3(p[0], p[1], z)) for p in pts]
    out = []
    for boundary in e.paths:
        if boundary.type == BoundaryPathType.POLYLINE:
            verts = [(float(v[0]), float(v[1]), float(v[-1]) if len(v) > 2 else 0.0) for v in boundary.vertices]
            for (ax, ay, bulge), (bx, by, _) in zip(verts, verts[1:] + verts[:1]):
                chord = math.hypot(bx - ax, by - ay)
                if chord < 1e-12:
                    continue
                if not bulge:
                    out.append(world([(ax, ay), (bx, by)]))
                    continue
                # The arc's signed sweep, its centre left of the chord for a
                # bulge above 0 under a half turn.
                sweep = 4 * math.atan(bulge)
                h = chord / 2 / math.tan(sweep / 2)
                cx, cy = (ax + bx) / 2 - (by - ay) / chord * h, (ay + by) / 2 + (bx - ax) / chord * h
                r = math.hypot(ax - cx, ay - cy)
                out.append(world(_arc_points((cx, cy), r, math.atan2(ay - cy, ax - cx), sweep, tol)))
            continue
        if not all(isinstance(edge, (LineEdge, ArcEdge, EllipseEdge)) for edge in boundary.edges):
            # Splines through the reader's own curves.
            found = paths.from_hatch_boundary_path(boundary, ocs, z)
            out += [list(loop.flattening(tol)) for loop in (found.sub_paths() if found.has_sub_paths else [found])]
            continue
        for edge in boundary.edges:
            if isinstance(edge, LineEdge):
                out.append(world([edge.start, edge.end]))
            elif isinstance(edge, ArcEdge):
                # Angles held counter-clockwise (the reader turns a clockwise
                # edge's around).
                a0 = math.radians(edge.start_angle)
                sweep = math.radians((edge.end_angle - edge.start_angle) % 360.0) or 2 * math.pi
                out.append(world(_arc_points(edge.center, edge.radius, a0, sweep, tol)))
            else:
                ellipse = edge.construction_tool()
                major = Vec3(ellipse.major_axis).magnitude
                turn = (ellipse.end_param - ellipse.start_param) % math.tau or math.tau
                n = max(1, min(4096, math.ceil(turn / (2 * math.acos(max(-1.0, 1 - tol / major))))))
                out.append(world(ellipse.vertices(ellipse.start_param + turn * k / n for k in range(n + 1))))
    return out


def hatch_pattern(e):
    """A hatch's pattern line families in the world: (direction, a base
    point, the offset to the next line) each; none for a solid fill."""
    from ezdxf.math import Vec3
    if e.dxf.solid_fill or not e.pattern:
        return []
    ocs = e.ocs()
    z = Vec3(e.dxf.elevation).z
    origin = ocs.to_wcs(Vec3(0, 0, z))
    out = []
    for line in e.pattern.lines:
        d = ocs.to_wcs(Vec3.from_deg_angle(line.angle)).normalize()
        base = ocs.to_wcs(Vec3(line.base_point[0], line.base_point[1], z))
        offset = ocs.to_wcs(Vec3(line.offset[0], line.offset[1], z)) - origin
        out.append((d, base, offset))
    return out


def _polygon_measure(pts):
    """The area of a closed polygon in its plane (points in the plane's
    coordinates) and its area centroid and height: (area, x, y, z), or None
    for one of no area."""
    if len(pts) < 3:
        return None
    area = cx = cy = 0.0
    for a, b in zip(pts, pts[1:] + pts[:1]):
        c = a.x * b.y - b.x * a.y
        area, cx, cy = area + c, cx + (a.x + b.x) * c, cy + (a.y + b.y) * c
    if abs(area) < 1e-12:
        return None
    return abs(area) / 2, cx / (3 * area), cy / (3 * area), pts[0].z


def _polyline_loop_measure(boundary, elevation):
    """`_polygon_measure` of a hatch's polyline loop with its bulges as the
    circular arcs they are: each arc adds its segment beyond the chord."""
    verts = [(float(v[0]), float(v[1]), float(v[-1]) if len(v) > 2 else 0.0) for v in boundary.vertices]
    if len(verts) < 2:
        return None
    area2 = mx = my = 0.0  # twice the signed area; six times its moments
    for (ax, ay, bulge), (bx, by, _) in zip(verts, verts[1:] + verts[:1]):
        c = ax * by - bx * ay
        area2, mx, my = area2 + c, mx + (ax + bx) * c, my + (ay + by) * c
        chord = math.hypot(bx - ax, by - ay)
        if not bulge or chord < 1e-12:
            continue
        theta = 4 * math.atan(abs(bulge))
        r = chord / (2 * math.sin(theta / 2))
        seg = r * r / 2 * (theta - math.sin(theta))
        # The arc's middle lies off the chord's middle to the right of the
        # way from a to b for a bulge above 0, to the left below it.
        nx, ny = (by - ay) / chord, -(bx - ax) / chord
        sign = 1.0 if bulge > 0 else -1.0
        sag = abs(bulge) * chord / 2
        midx, midy = (ax + bx) / 2 + sign * nx * sag, (ay + by) / 2 + sign * ny * sag
        ox, oy = midx - sign * nx * r, midy - sign * ny * r
        d = 4 * r * math.sin(theta / 2) ** 3 / (3 * (theta - math.sin(theta)))
        gx, gy = ox + sign * nx * d, oy + sign * ny * d
        area2, mx, my = area2 + 2 * sign * seg, mx + 6 * sign * seg * gx, my + 6 * sign * seg * gy
    if abs(area2) < 1e-12:
        return None
    return abs(area2) / 2, mx / (3 * area2), my / (3 * area2), elevation


def carry_pattern(e, m):
    """Carries the pattern of a hatch `e` along with the matrix `m` that its
    entity is about to be moved by (ezdxf moves its loops and plane only)."""
    if e.dxftype() == "HATCH":
        e.carried_pattern = [(m.transform_direction(d).normalize(), m.transform(b), m.transform_direction(o))
                             for d, b, o in hatch_pattern(e)]


def same_shapes(first, second, tol=1e-6):
    """The differences of two lists of ezdxf entities compared as shapes in
    the world (see `shape`), in any order: "missing: KIND ..." for one of
    the first without its match, "more: KIND ..." for one of the second."""
    def close(a, b):
        near = max(tol, a[3] if len(a) > 3 else 0)
        return a[:2] == b[:2] and len(a[2]) == len(b[2]) and all(abs(u - v) <= near for u, v in zip(a[2], b[2]))

    def shown(g):
        return f"{g[0]} {' '.join(str(w) for w in g[1])[:60]} {[round(v, 6) for v in g[2]][:12]}"

    rest = [shape(e) for e in second]
    out = []
    for e in first:
        g = shape(e)
        match = next((k for k, r in enumerate(rest) if close(g, r)), None)
        if match is None:
            out.append(f"missing: {shown(g)}")
        else:
            rest.pop(match)
    out += [f"more: {shown(g)}" for g in rest]
    return out
