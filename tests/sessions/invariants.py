"""The checks run after every step. Each returns a list of findings (text);
an empty list means the invariant holds."""

import math
import re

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
    if t == "ELLIPSE":
        # The suite's points of an ellipse: its centre, ends, and the point
        # halfway along it (by length, not by parameter).
        if kind == CENTRE:
            return Vec3(e.dxf.center)
        tool = e.construction_tool()
        if kind in (START, END):
            return tool.start_point if kind == START else tool.end_point
        if kind == MIDDLE:
            pts = list(tool.vertices(tool.params(4001)))
            steps = [a.distance(b) for a, b in zip(pts, pts[1:])]
            half, run = sum(steps) / 2, 0.0
            for a, b, d in zip(pts, pts[1:], steps):
                if run + d >= half:
                    return a.lerp(b, (half - run) / d if d else 0.0)
                run += d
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


# What a part edit says when a dimension's element is no longer in the part.
LINK_DROPPED = "Eine Bemaßung ist nicht mehr mit dem Teil verknüpft: das geänderte Teil hat das bemaßte Element nicht mehr."


def links_kept(doc, before, after, unplaced=(), said=""):
    """Each dimension that is still there keeps the links it had: its
    reactor names an entity wherever it named one before. A part edit drops,
    and says so, the link to a member that has no place in the part's
    definition (a piece added to the part after it was made: a divided or
    broken line's later pieces); those of `unplaced` may go when `said`
    holds that message."""
    found = []
    announced = LINK_DROPPED in said
    for handle, link in after.items():
        old = before.get(handle)
        if link[0] != "dim" or not old or old[0] != "dim":
            continue
        dims = [e for e in doc.modelspace().query("DIMENSION") if e.reactors and _h(handle) in e.reactors.get()]
        for dim in dims:
            for was, now in zip(old[1:3], link[1:3]):
                if was and not now and not (announced and was in unplaced):
                    found.append(f"DIMENSION {dim.dxf.handle} lost its link to {_h(was)}, which the step replaced")
    return found


def _measures(dim, e, kind, index, tol):
    """What is wrong with the link of `dim` to the point `kind` of `e`."""
    t = dim.dimtype & 7
    name = f"DIMENSION {dim.dxf.handle} (type {t}) linked to {e.dxftype()} {e.dxf.handle}"
    # PEDIT makes a polyline take its line's or arc's place, the links on it
    # too (so that the object's groups keep it); the suite follows links of
    # lines, arcs, circles and ellipses only, so such a dimension stays as it
    # was placed, as it did when PEDIT erased the object it measured.
    if e.dxftype() == "LWPOLYLINE":
        return []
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


def degenerate(doc, tol, stretched=None):
    """Zero-length entities, entities that landed at the origin and entities
    sent far off. `tol` is capped: a drawing made huge by one far-off entity
    must not make every healthy circle and line look of size 0.
    `stretched` holds the lines' ends before a stretch ({handle: (start,
    end)}): a line whose moved end the typed displacement put exactly onto
    its other end is of zero length as the user asked (the stretch moves
    the ends it takes and erases nothing), not a fault."""
    out = []
    stretched = stretched or {}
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
            was = stretched.get(e.dxf.handle)
            if was and was[0].distance(was[1]) > tol and any(p.distance(Vec3(e.dxf.start)) <= tol for p in was):
                continue
            out.append(f"a LINE {e.dxf.handle} of zero length at {Vec3(e.dxf.start).round(6)}")
        elif t in ("CIRCLE", "ARC") and e.dxf.radius <= tol:
            out.append(f"a {t} {e.dxf.handle} of radius 0")
        elif t == "LINE" and Vec3(e.dxf.start).magnitude <= tol and Vec3(e.dxf.end).magnitude <= tol:
            out.append(f"a LINE {e.dxf.handle} at the origin")
    return out


def misplaced_pictures(doc, tol):
    """Dimensions whose picture (the block they show through) draws their
    text away from their text middle: a copy whose picture stayed at its
    source's place shows and is picked where it is not. A text with a
    tolerance or limits is drawn as a row of texts (the value, then the
    deviations, stacked or not), each from its own left end: the row is
    centred on the text middle (see centred_row)."""
    out = []
    tol = max(min(tol, 1e-3), 1e-6)
    for e in doc.modelspace().query("DIMENSION"):
        block = doc.blocks.get(e.dxf.get("geometry", "")) if e.dxf.get("geometry") else None
        if block is None:
            continue
        middle = e.ocs().to_wcs(e.dxf.text_midpoint)
        texts = [t for t in block if t.dxftype() in ("TEXT", "MTEXT")]
        if len(texts) > 1 and all(t.dxftype() == "TEXT" for t in texts):
            at = centred_row(texts, middle, tol)
            if at is not None:
                out.append(f"DIMENSION {e.dxf.handle} shows its text at {at.round(6)}, away from its text middle "
                           f"{middle.round(6)}")
            continue
        for t in texts:
            at = t.ocs().to_wcs(t.dxf.insert) if t.dxftype() == "TEXT" else Vec3(t.dxf.insert)
            if at.distance(middle) > tol:
                out.append(f"DIMENSION {e.dxf.handle} shows its text at {at.round(6)}, away from its text middle "
                           f"{middle.round(6)}")
                break
    return out


def centred_row(texts, middle, tol):
    """None when the row of left-aligned texts stands centred on `middle`:
    its first text starts half the row's length before the middle, so that
    the last one, from where it starts, must end as far after it, within
    its own length (at most its height a character); across the row every
    text stands within the height of the stack (a stack held at the value's
    top reaches below it by 1.9 of its height) of the middle. Otherwise where
    the first text starts."""
    first = texts[0]
    u = first.ocs().to_wcs(Vec3.from_deg_angle(first.dxf.get("rotation", 0.0))).normalize()
    n = Vec3(first.dxf.get("extrusion", (0, 0, 1))).normalize()
    v = n.cross(u).normalize()
    starts = [(t.ocs().to_wcs(t.dxf.insert) - middle, t) for t in texts]
    along = [d.dot(u) for d, _ in starts]
    high = max(t.dxf.height for t in texts)
    left, right = min(along), max(along)
    last = max(len(t.dxf.text) * t.dxf.height for (d, t), a in zip(starts, along) if a >= right - tol)
    reach = -left - right  # the last text's length if the row is centred
    off = any(abs(d.dot(v)) > 2.0 * high + tol or abs(d.dot(n)) > tol for d, _ in starts)
    if left < -tol and -tol <= reach <= last + tol and not off:
        return None
    return middle + starts[along.index(left)][0]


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


class GroupState:
    """The suite's groups of a drawing as one step leaves them. Of each group
    (by the handle of its record, ints): its real members (what its record
    lists but its origin marker and part reference), its content (its real
    members and those of the groups below it: what the user sees in it),
    its path of names in the tree and its block (a variant part's, "$KELMON..."),
    with the root group's record and the kinds of the drawing's entities."""

    def __init__(self, doc=None, group_records=None):
        self.members, self.content, self.names, self.blocks = {}, {}, {}, {}
        self.root, self.kinds = None, {}
        if doc is None:
            return
        self.kinds = {int(e.dxf.handle, 16): e.dxftype() for e in doc.modelspace()}
        for handle, (members, block, origin, part) in (group_records or {}).items():
            self.members[handle] = {m for m in members if m and m not in (origin, part)}
            self.content[handle] = set(self.members[handle])
            self.blocks[handle] = block or ""

        def walk(d, path, depth):
            """The content of the group dictionary `d` (its record's as well)."""
            record, below = None, set()
            for key, value in d.items():
                if key == "CV_GRPMEMBERS" and hasattr(value, "dxf"):
                    record = int(value.dxf.handle, 16)
                elif hasattr(value, "items") and depth < 64:
                    # A group's key: "$CV$", four characters of its place among its siblings, its name.
                    below |= walk(value, path + (key[8:] if key.startswith("$CV$") else key,), depth + 1)
            if record is None:
                return below
            self.names[record] = path
            if depth == 0:
                self.root = record
            self.content[record] = self.content.get(record, set()) | below
            return self.content[record]
        root = doc.rootdict.get("CV_ROOTGROUP_DICT")
        if root is not None and hasattr(root, "items"):
            walk(root, (), 0)

    def name(self, handle):
        return f"group {'/'.join(self.names.get(handle, ()))!r} ({_h(handle)})"

    def group_of(self, entity):
        """The record that lists the entity; None if none does."""
        return next((g for g, members in self.members.items() if entity in members), None)

    def part(self, handle):
        """Whether the group is a variant part or joint (its record names the part's block)."""
        return self.blocks.get(handle, "").upper().startswith("$KELMON")


# The commands that may empty a group by their nature, each with what must
# hold of the group's members after it ("erased": each one is gone and the
# step drew nothing new, so no piece of them is left outside the group;
# "moved": each one is still there, listed by another group; "replaced": a
# variant part whose members are all gone, a new part in its place in the
# tree; "blocked": the group gone from the tree, its members erased and a
# block reference drawn).
MAY_EMPTY = [
    # The user erases them.
    (re.compile(r"^_?erase$", re.I), "erased"),
    # The suite's erase of an entity takes the rest of its group with it.
    (re.compile(r"^cv 1000 12 "), "erased"),
    # The suite's erase of the piece between two crossings erases the whole
    # entity where nothing crosses it (pieces that stay keep its group).
    (re.compile(r"^cv 1000 13 "), "erased"),
    # Cut to the clipboard: copied there and erased.
    (re.compile(r"^_?cutclip$", re.I), "erased"),
    # A group made of the work list takes its entities out of their groups
    # (with GroupMode 0; with it on, their groups move under the new one).
    (re.compile(r"^cv 1002 2 "), "moved"),
    # Assigned to the actual group: they leave their own.
    (re.compile(r"^cv 1000 99 "), "moved"),
    # The group dissolved: its members go to the actual group.
    (re.compile(r"^cv 1000 17 "), "moved"),
    # The group editor palette's "Auflösen" dissolves it likewise (into its parent).
    (re.compile(r"^choose 32780$"), "moved"),
    # Groups turned into group blocks (the work list's request, or the
    # palette's "In Blockreferenz umwandeln"): the group leaves the tree, its
    # members are erased and a reference of the block that holds their copies
    # is drawn in their place.
    (re.compile(r"^cv 1002 18 "), "blocked"),
    (re.compile(r"^choose 32783$"), "blocked"),
    # The edit of a variant part makes the part anew: a new group with new
    # entities, the old one erased with its members.
    (re.compile(r"^cv 1000 101 "), "replaced"),
    # The plug-in's edit of a part or joint, and its lift to another level,
    # are that group edit with the suite loaded (a joint's group and the
    # groups of its parts made anew).
    (re.compile(r"^\(C:fKelmonda(Edit|Prop)\b", re.I), "replaced"),
]


def emptied_groups(step, before, after):
    """A group that held real members before the step (itself or in the
    groups below it) and holds none after it (its record empty or gone),
    unless the step is one that may empty a group by its nature (MAY_EMPTY)
    and did so as such a step does; U, UNDO and REDO give back an earlier
    drawing, groups and all, which the undo check compares whole. The root
    group's record, where entities of no group may be listed, is no user's
    group."""
    if step.kind in ("undo", "redo"):
        return []
    ways = {how for pattern, how in MAY_EMPTY for line in step.lines
            if isinstance(line, str) and pattern.search(line.strip())}
    drawn = set(after.kinds) - set(before.kinds)
    found = []
    for g, members in sorted(before.content.items()):
        if not members or g == before.root or after.content.get(g):
            continue
        gone = {m for m in members if m not in after.kinds}
        elsewhere = {m: after.group_of(m) for m in members - gone}
        if "erased" in ways and gone == members and not drawn:
            continue
        if "moved" in ways and not gone and all(elsewhere.values()):
            continue
        if "blocked" in ways and gone == members and g not in after.content and any(
                after.kinds[h] == "INSERT" for h in drawn):
            continue
        if "replaced" in ways and gone == members and before.part(g) and any(
                h not in before.content and after.part(h) and after.names.get(h, ())[:-1] == before.names.get(g, ())[:-1]
                and after.content[h] & drawn for h in after.content):
            continue
        where = []
        for m in sorted(members):
            what = f"{before.kinds.get(m, 'entity')} {_h(m)}"
            if m in gone:
                where.append(f"{what} erased")
            elif elsewhere[m] is None:
                where.append(f"{what} in no group")
            else:
                where.append(f"{what} in {after.name(elsewhere[m])}")
        if drawn:
            made = sorted(drawn)
            where.append("new: " + ", ".join(
                f"{after.kinds[h]} {_h(h)}" + (f" in {after.name(after.group_of(h))}" if after.group_of(h) else "")
                for h in made[:4]) + (" ..." if len(made) > 4 else ""))
        state = "holds none" if g in after.content else "is gone"
        # What became of the members follows " | ", which a shrunk session need not show alike.
        found.append(f"{step.name} emptied {before.name(g)}: it held {len(members)} member(s) and {state} | "
                     + "; ".join(where))
    return found


# ---------------------------------------------------------------- what the user protects

LOCKED, FROZEN, OFF = "locked", "frozen", "off"


def layer_states(form):
    """{layer name (upper case): set of LOCKED, FROZEN, OFF} of a normal form."""
    out = {}
    for key, body in form.items():
        if key[0] != "O" or not body or body[0] != (0, "LAYER"):
            continue
        tags = dict(body)
        flags = int(tags.get(70, 0) or 0)
        state = set()
        if flags & 4:
            state.add(LOCKED)
        if flags & 1:
            state.add(FROZEN)
        if int(tags.get(62, 7) or 7) < 0:
            state.add(OFF)
        out[str(tags.get(2, "")).upper()] = state
    return out


def _layer(body):
    return str(next((v for c, v in body if c == 8), "0")).upper()


def _reactors(body):
    """The handles an entity's reactor list names."""
    out, inside = set(), False
    for code, value in body:
        if code == 102:
            inside = value == "{ACAD_REACTORS"
        elif inside and code == 330:
            out.add(value)
    return out


def following(before, after, dimension_links, doc):
    """The keys of the dimensions that follow geometry they are linked to
    which the step changed, made or erased, and of their pictures' entities
    (`dimension_links` and the ezdxf `doc` of the drawing after the step),
    and of the associative hatches whose boundary the step changed. A
    dimension measures its geometry wherever it lies: on a locked, frozen
    or off layer it follows the edit of a line the user can reach, as the
    links check asks; so does a hatch its boundary."""
    from drawing import content, entities
    reactors = {}
    for handle, link in dimension_links.items():
        if link[0] == "ent" and not link[4]:
            reactors.setdefault(_h(link[1]), set()).add(_h(handle))
    old, new = entities(before), entities(after)
    moved = set()
    for key in set(old) | set(new):
        a, b = old.get(key), new.get(key)
        if a is None or b is None or content(a) != content(b):
            moved |= _reactors(a or ()) | _reactors(b or ())
    keys, records = set(), set()
    # An associative hatch follows its boundary as a dimension its geometry.
    keys |= {("O", h.dxf.handle) for h in doc.modelspace().query("HATCH") if h.dxf.handle in moved}
    for dim in doc.modelspace().query("DIMENSION"):
        if reactors.get(dim.dxf.handle, set()) & moved:
            keys.add(("O", dim.dxf.handle))
            block = doc.blocks.get(dim.dxf.get("geometry", "")) if dim.dxf.get("geometry") else None
            if block is not None:
                records.add(block.block_record_handle)
    for form in (old, new):
        keys |= {k for k, body in form.items() if any(c == 330 and v in records for c, v in body)}
    return keys


def _owner(body):
    """The handle of an object's owner (its 330 outside a reactor list)."""
    inside = False
    for code, value in body:
        if code == 102:
            inside = str(value).startswith("{")
        elif code == 330 and not inside:
            return value
    return None


def _in_new_block(key, before, after):
    """Whether an entity of the normal form `after` lies in a block defined
    anew since `before` (through the references and polylines that own it):
    INSERT of a drawing defines a block of what that drawing holds, on the
    layers it was drawn on; the reference that shows it lies on the current
    layer, and nothing is drawn on a locked one."""
    seen, owner = set(), _owner(after[key])
    while owner is not None and owner not in seen:
        seen.add(owner)
        body = after.get(("O", owner))
        if not body:
            return False
        if body[0][1] == "BLOCK_RECORD":
            return ("O", owner) not in before
        owner = _owner(body)
    return False


def _attribute_of_new_reference(key, before, after):
    """Whether an entity of the normal form `after` is an attribute of a
    block reference made since `before`: its attributes take the layers of
    their definitions in the block, as the block's entities do (a locked
    one too: the reference is made, nothing on that layer is edited)."""
    body = after[key]
    if body[0][1] != "ATTRIB":
        return False
    owner = _owner(body)
    reference = after.get(("O", owner)) if owner is not None else None
    return bool(reference) and reference[0][1] == "INSERT" and ("O", owner) not in before


def _follows_its_reference(key, body, state, states, old, new):
    """Whether an attribute on a frozen or off layer (not a locked one)
    changed with its reference, which lies on a layer the user sees and
    which the step changed: the attributes go where their reference goes
    (a balloon drawn while that layer was current, moved)."""
    if LOCKED in state or body[0][1] != "ATTRIB":
        return False
    owner = _owner(body)
    was, now = old.get(("O", owner)), new.get(("O", owner))
    if not was or not now or was[0][1] != "INSERT" or states.get(_layer(was)):
        return False
    from drawing import content
    return content(was) != content(now)


def protected(step, before, after, follow=frozenset()):
    """What a step did to what the user protects (normal forms before and
    after it): nothing on a locked, frozen or off layer changed or erased
    (but the attributes on a frozen or off layer of a reference the user
    sees, which go with it), no new entity on a locked layer that is not
    the current one (a piece beside a kept original; a new block's entities
    and a new reference's attributes lie where their definitions put them),
    and no layer's state changed but by a LAYER step. The keys of `follow`
    (dimensions following their geometry, and their pictures: `following`)
    are no change of the step's. U, REDO and a reopening give back or keep
    a whole drawing, which the undo and files checks compare."""
    from drawing import content, entities
    if step.kind in ("undo", "redo", "reopen"):
        return []
    states = layer_states(before)
    current = str(dict(before.get(("H", "$CLAYER"), ())).get(8, "0")).upper()
    old, new = entities(before), entities(after)
    found = []
    for key, body in old.items():
        state = states.get(_layer(body), set())
        if not state or key in follow or _follows_its_reference(key, body, state, states, old, new):
            continue
        what = f"{body[0][1]} {key[1]} on the {' and '.join(sorted(state))} layer {_layer(body)}"
        if key not in new:
            found.append(f"{step.name} erased the {what}")
        elif content(new[key]) != content(body) and not _alike_floats(content(new[key]), content(body)):
            found.append(f"{step.name} changed the {what}")
    for key, body in new.items():
        layer = _layer(body)
        if key not in old and key not in follow and LOCKED in states.get(layer, set()) and layer != current \
                and not _in_new_block(key, before, after) and not _attribute_of_new_reference(key, before, after):
            found.append(f"{step.name} drew a {body[0][1]} {key[1]} on the locked layer {layer}, "
                         "which is not the current one")
    if not step.name.startswith("LAYER"):
        now = layer_states(after)
        for name, state in sorted(states.items()):
            if name in now and now[name] != state:
                found.append(f"{step.name} made the layer {name} {', '.join(sorted(now[name])) or 'plain'} "
                             f"(it was {', '.join(sorted(state)) or 'plain'})")
    return found


# The steps whose edit changes what they picked, with which of their picks
# it changes (their order): a pick of an entity on a locked layer leaves it
# alone, and the step's output says so (the suite's "n Elemente liegen auf
# gesperrten Layern und bleiben unverändert", the host's "n was on a locked
# layer."). The copies (COPY, cv copy, rows, ARRAY) change nothing they pick;
# they are in COPIES.
EDITS = {
    # The break edits its second pick; the first only cuts.
    "cv break": (1,), "cv divide": (0,), "cv erase part": (0,), "cv mirror": (0,), "cv move": (0,),
    "cv rotate": (0,), "cv trim": (0,), "cv fillet": (0, 1), "cv chamfer distances": (0, 1),
    "cv chamfer angle": (0, 1), "FILLET": (0, 1), "CHAMFER": (0, 1), "MOVE": (0,), "ERASE": (0,),
    "PEDIT": (0,), "DDEDIT": (0,), "CUTCLIP": (0,), "DIMOVERRIDE": (0,), "cv dim line": (0,),
    "cv dim text": (0,), "cv dim home": (0,), "cv balloon renumbered": (0,), "joint edit": (0,),
    "part edit": (0,), "part level": (0,),
}
# The steps that copy what they picked, with which of their picks they copy:
# a copy adds nothing to a locked layer that is not the current one (the
# check of `protected`), so a pick there is left alone and said as an edit's
# is. On a locked current layer, which takes new work, the copy is made.
COPIES = {
    "COPY": (0,), "ARRAY rectangular": (0,), "ARRAY polar": (0,), "OFFSET": (0,), "PASTECLIP": (0,),
    "cv copy": (0,), "cv row turned": (0,), "cv parallel": (0,), "cv parallel through": (0,),
}
SAID_LOCKED = re.compile(r"gesperrten Layer|on a locked layer")


def said_locked(step, out, on_locked=None, current_locked=False):
    """A step that edits what it picked, where a pick took an entity on a
    locked layer (Step.locked), names what it left alone there; so does a
    copy (COPIES) unless the current layer is locked too (the pick may then
    lie on it, where the copy is made). `on_locked`, the handles on locked
    layers before the step: where it is known and empty, no pick took such
    an entity (a shrunk script keeps each step's marks from the session it
    came from, also where the shrinker left out the step that locked the
    layer)."""
    if on_locked is not None and not on_locked:
        return []
    # The suite's moves, copies, turns and mirrors take what the work list
    # holds where it holds something, and ask for no pick then: their first
    # point is the base point, which picks nothing ("... wählen" not asked).
    if any(line.startswith("cv 1004 ") for line in step.lines) and "wählen" not in out:
        return []
    edited = EDITS.get(step.name, ()) or (() if current_locked else COPIES.get(step.name, ()))
    if not any(k in edited for k in getattr(step, "locked", ()) or ()):
        return []
    if SAID_LOCKED.search(out):
        return []
    return [f"{step.name} picked what lies on a locked layer and did not say that it left it alone"]


def _alike_floats(a, b, tol=1e-9):
    return len(a) == len(b) and all(
        c1 == c2 and (v1 == v2 or (isinstance(v1, float) and isinstance(v2, float) and abs(v1 - v2) <= tol))
        for (c1, v1), (c2, v2) in zip(a, b))


def drew_as_expected(step, before, dxf):
    """What a step whose drawing is known whatever came before (Step.expect)
    drew against that: its new entities, of the drawing file `dxf`, one for
    each expected, at its place."""
    import ezdxf
    doc = ezdxf.readfile(dxf)
    new = [e for e in doc.modelspace() if ("O", e.dxf.handle) not in before]
    found = []
    rest = list(step.expect)
    for e in new:
        match = None
        for k, (kind, centre, radius) in enumerate(rest):
            if e.dxftype() == kind and abs(e.dxf.radius - radius) <= 1e-6 * max(1.0, radius) and (
                    e.ocs().to_wcs(e.dxf.center) - Vec3(centre)).magnitude <= 1e-6 * max(1.0, Vec3(centre).magnitude):
                match = k
                break
        if match is None:
            found.append(f"{step.name} drew a {e.dxftype()} {e.dxf.handle} it was not to draw (a cancelled chart "
                         "took the next request's answers)")
        else:
            rest.pop(match)
    for kind, centre, radius in rest:
        found.append(f"{step.name} did not draw its {kind} at {Vec3(centre).round(6)} of radius {radius:.6f} "
                     "(a cancelled chart took the next request's answers)")
    return found


def inserted_attributes(step, before, dxf):
    """The block reference a step inserted (a new one of the block named as
    the file it inserted, `_-insert`'s line after it) against the attributes
    it was to carry (Step.attributes): their tags and values in order. Those
    were taken from the drawing the step was made for; where the block holds
    another number of attribute definitions (a shrunk script left out steps
    before it), they are made anew from the block's definitions that are not
    constant: a preset one with its default, each other with the step's
    answer (Enter for the default)."""
    import ezdxf
    at = step.lines.index("_-insert")
    name = step.lines[at + 1]
    block = re.split(r"[\\/]", name)[-1].rsplit(".", 1)[0].upper()
    doc = ezdxf.readfile(dxf)
    new = [e for e in doc.modelspace().query("INSERT")
           if ("O", e.dxf.handle) not in before and e.dxf.name.upper() == block]
    if len(new) != 1:
        return [f"{step.name} made {len(new)} references of the block {block}, not one"]
    layout = doc.blocks.get(new[0].dxf.name)
    defs = [a for a in layout.query("ATTDEF") if not a.is_const] if layout is not None else []
    expected = [list(a) for a in step.attributes]
    if len(defs) != len(expected):
        answers = list(step.lines[at + 6:])
        if len([d for d in defs if not d.is_preset]) != len(answers):
            # The answers were made for another drawing than the one
            # replayed (its prompts check says what INSERT asked).
            return []
        expected = [[d.dxf.tag, ("" if d.is_preset else answers.pop(0)) or d.dxf.text] for d in defs]
    got = [[a.dxf.tag, a.dxf.text] for a in new[0].attribs]
    if got != expected:
        return [f"{step.name} gave the reference {new[0].dxf.handle} the attributes {got}, not the answers "
                f"{expected}"[:400]]
    return []


def ended_at(step, out):
    """Whether the step's last cancel met the prompt it was to (Step.ends_at):
    a cancelled chart that comes back after the next request shows its own
    prompt there instead."""
    if not step.ends_at:
        return []
    head = out[:out.rfind("*Cancel*")] if "*Cancel*" in out else out
    lines = [line.strip() for line in head.splitlines() if line.strip()]
    shown = lines[-1] if lines else ""
    allowed = (step.ends_at,) if isinstance(step.ends_at, str) else tuple(step.ends_at)
    if shown not in allowed:
        return [f"{step.name}: its last cancel met {shown!r}, not {' or '.join(map(repr, allowed))} (a cancelled "
                "chart came back after the next request)"]
    return []
