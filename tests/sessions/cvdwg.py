"""The stand-in's drawing file, read far enough for the suite's records that
the DXF export does not carry: the dimension reactors' links (which
dimension, which characteristic point, which extension line).

The file: magic, u32 format, u32 version, u64 handle seed, u64 header length
and the header, u64 object count and per object u64 handle, u32 class index,
u8 flags, u64 data length and the data (the object's dwgOutFields), then the
class table (name, DXF name, application as u32-counted UTF-16, u32 flags,
u8 entity flag). Numbers are little-endian; ids are written as handles."""

import math
import struct
import zlib

MAGIC = b"CVDWG\r\n\x1a"


class Reader:
    def __init__(self, data, pos=0):
        self.data, self.pos = data, pos

    def take(self, fmt):
        values = struct.unpack_from("<" + fmt, self.data, self.pos)
        self.pos += struct.calcsize("<" + fmt)
        return values if len(values) > 1 else values[0]

    def text(self):
        n = self.take("I")
        raw = self.data[self.pos:self.pos + 2 * n]
        self.pos += 2 * n
        return raw.decode("utf-16-le", "replace")


def records(path):
    """{handle: (class name, data)} of every object the file holds."""
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(MAGIC):
        raise ValueError(f"{path} is not a drawing of the stand-in")
    r = Reader(data, len(MAGIC))
    r.take("IIQ")
    header = r.take("Q")
    r.pos += header
    raw = []
    for _ in range(r.take("Q")):
        handle, cls, _flags, length = r.take("QIBQ")
        raw.append((handle, cls, data[r.pos:r.pos + length]))
        r.pos += length
    names = []
    for _ in range(r.take("I")):
        names.append(r.text())
        r.text(), r.text()
        r.take("IB")
    return {h: (names[c], d) for h, c, d in raw}


def rewrite(path, change):
    """Rewrites a drawing file object by object: `change(handle, class name,
    data)` gives the new data, or None to leave the object out. The count and
    the check sum follow. (The tester's own tests plant faults with it.)"""
    with open(path, "rb") as f:
        data = f.read()
    r = Reader(data, len(MAGIC))
    r.take("IIQ")
    header = r.take("Q")
    r.pos += header
    start = r.pos
    count = r.take("Q")
    objects = []
    for _ in range(count):
        handle, cls, flags, length = r.take("QIBQ")
        objects.append((handle, cls, flags, data[r.pos:r.pos + length]))
        r.pos += length
    tail = data[r.pos:-4]
    names = records(path)
    out = bytearray(data[:start])
    kept = []
    for handle, cls, flags, body in objects:
        new = change(handle, names[handle][0], body)
        if new is not None:
            kept.append(struct.pack("<QIBQ", handle, cls, flags, len(new)) + new)
    out += struct.pack("<Q", len(kept)) + b"".join(kept) + tail
    out += struct.pack("<I", zlib.crc32(bytes(out)) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(out)


def _reactor_body(data):
    """The fields after the common part of a dimension reactor: owner,
    extension dictionary, persistent reactors, extended data (none), then
    the reactor's version and erased flag."""
    r = Reader(data)
    r.take("QQ")
    reactors = r.take("I")
    r.pos += 8 * reactors
    if r.take("I"):
        raise ValueError("a dimension reactor with extended data")
    _version, erased = r.take("BB")
    return r, bool(erased)


def _ids(r):
    return [r.take("Q") for _ in range(r.take("H"))]


def dimension_links(path):
    """The links the file records, by reactor handle:
    ("ent", dimension, kind, index, erased) for a reactor on a linked entity,
    ("dim", first, second, erased) for the one on a dimension,
    ("cont", [members], erased) and ("nc", [first list], [second list], erased)
    for the chains' reactors. Handles are ints (0 for none)."""
    out = {}
    for handle, (name, data) in records(path).items():
        if name == "EntDimReactor":
            r, erased = _reactor_body(data)
            dim, kind, index = r.take("Qhh")
            out[handle] = ("ent", dim, kind, index, erased)
        elif name == "DimEntReactor":
            r, erased = _reactor_body(data)
            first, second = r.take("QQ")
            out[handle] = ("dim", first, second, erased)
        elif name == "ContDimReactor":
            r, erased = _reactor_body(data)
            out[handle] = ("cont", _ids(r), erased)
        elif name == "NCDimReactor":
            r, erased = _reactor_body(data)
            out[handle] = ("nc", _ids(r), _ids(r), erased)
    return out


def _common(data):
    """The reader past the common part of an object without extended data;
    None for an object that has some (not read here)."""
    r = Reader(data)
    r.take("QQ")
    reactors = r.take("I")
    r.pos += 8 * reactors
    return None if r.take("I") else r


def groups(path):
    """The suite's groups the file holds: {handle: (members, block name,
    origin marker, part reference)}, handles as ints (0 for a member that
    the file could not name: erased or gone)."""
    out = {}
    for handle, (name, data) in records(path).items():
        if name != "CvGroup":
            continue
        r = _common(data)
        if r is None:
            continue
        r.take("B")
        members = [r.take("Q") for _ in range(r.take("I"))]
        r.take("B")
        block = r.text()
        origin, part = r.take("QQ")
        out[handle] = (members, block, origin, part)
    return out


# A member that has no place in its part (added after the part was made),
# as the record files it.
NO_PLACE = -2 ** 31


def places(path):
    """The places of the members of parts in their part's definition, as the
    groups' records keep them: {member handle: place, or None for a member
    added later}. Members of groups without places are not listed."""
    out = {}
    for _handle, (name, data) in records(path).items():
        where = places_offset(data) if name == "CvGroup" else None
        if where is None:
            continue
        at, count = where
        members = Reader(data, group_members_offset(data) + 4)
        for k in range(count):
            member, place = members.take("Q"), struct.unpack_from("<i", data, at + 4 * k)[0]
            if member:
                out[member] = None if place == NO_PLACE else place
    return out


def places_offset(data):
    """Where a group's places lie in its data and how many there are; None
    for a record without places."""
    r = _common(data)
    if r is None or r.take("B") < 3:
        return None
    count = r.take("I")
    r.pos += 8 * count
    r.take("B")
    r.text()
    r.take("QQ")
    return (r.pos, count) if r.take("B") else None


def group_members_offset(data):
    """Where a group's member count lies in its data (for planted faults)."""
    r = _common(data)
    r.take("B")
    return r.pos


# The suite's settings, which U and REDO leave as they are by design (they
# are no part of undo): compared by the files check only.
SETTINGS = ("CorvaneVars",)


def suite_records(path, settings=True):
    """The suite's own objects a drawing file holds (groups, dimension
    reactors, settings: every class that is not the host's), as
    {handle: (class name, data)}; without the settings when `settings` is
    False."""
    return {h: (name, data) for h, (name, data) in records(path).items()
            if not name.startswith("AcDb") and (settings or name not in SETTINGS)}


def canonical(name, data):
    """A record as what it holds: a group's members (each with its place in
    its part) in any order, as a U that gives them back one by one may list
    them; any other record as it is written."""
    if name != "CvGroup" or _common(data) is None:
        return data
    at = group_members_offset(data)
    count = struct.unpack_from("<I", data, at)[0]
    members = [struct.unpack_from("<Q", data, at + 4 + 8 * k)[0] for k in range(count)]
    end = at + 4 + 8 * count
    where = places_offset(data)
    if where is None:
        return (data[:at], tuple(sorted(members)), data[end:])
    places_at, _ = where
    places = [struct.unpack_from("<i", data, places_at + 4 * k)[0] for k in range(count)]
    return (data[:at], tuple(sorted(zip(members, places))), data[end:places_at], data[places_at + 4 * count:])


def record_differences(expected, actual):
    """The differences of two sets of the suite's records, as lines."""
    out = []
    for h in sorted(set(expected) | set(actual)):
        a, b = expected.get(h), actual.get(h)
        if a is None:
            out.append(f"more: {b[0]} {h:X}")
        elif b is None:
            out.append(f"missing: {a[0]} {h:X}")
        elif a[0] != b[0] or canonical(*a) != canonical(*b):
            out.append(f"changed: {a[0]} {h:X}")
    return out


# A solid body's construction, as the stand-in writes it after the entity's
# common part: u8 version, u32 node count, then per node i16 kind, four
# sizes, the placement (4 x 4 by rows) and the two operands (i32).
SOLID_NODE = struct.Struct("<h4d16dii")
CIRCLE_STEPS = 48


def solid_wires(path):
    """What each solid body the file holds draws, as the host draws it (its
    edges and outlines: a box's twelve edges, a frustum's end circles, a
    sphere's equator and a meridian, a torus's two rims and two meridians),
    by hex handle: [[(x, y, z), ...], ...] polylines in the world. The DXF
    export carries no body. The construction is read from the end of the
    object's data, so that the common part (extended data and all) is not
    parsed."""
    out = {}
    for handle, (name, data) in records(path).items():
        if name != "AcDb3dSolid":
            continue
        nodes = None
        for count in range(1, (len(data) - 5) // SOLID_NODE.size + 1):
            at = len(data) - count * SOLID_NODE.size - 5
            if data[at] == 1 and struct.unpack_from("<I", data, at + 1)[0] == count:
                nodes = [SOLID_NODE.unpack_from(data, at + 5 + k * SOLID_NODE.size) for k in range(count)]
                break
        if nodes is not None:
            out[f"{handle:X}"] = [w for n in nodes for w in _node_wires(n)]
    return out


def _node_wires(node):
    kind, size, m = node[0], node[1:5], node[5:21]

    def place(x, y, z):
        return tuple(m[4 * r] * x + m[4 * r + 1] * y + m[4 * r + 2] * z + m[4 * r + 3] for r in range(3))

    def circle(r, z, cx=0.0):
        return [place(cx + r * math.cos(a), r * math.sin(a), z)
                for a in (2 * math.pi * i / CIRCLE_STEPS for i in range(CIRCLE_STEPS + 1))]

    def meridian(r, cx):
        return [place(cx + r * math.cos(a), 0.0, r * math.sin(a))
                for a in (2 * math.pi * i / CIRCLE_STEPS for i in range(CIRCLE_STEPS + 1))]

    if kind == 0:
        x, y, z = size[0] / 2, size[1] / 2, size[2] / 2
        wires = [[place(-x, -y, zz), place(x, -y, zz), place(x, y, zz), place(-x, y, zz), place(-x, -y, zz)]
                 for zz in (-z, z)]
        return wires + [[place(xx, yy, -z), place(xx, yy, z)] for xx in (-x, x) for yy in (-y, y)]
    if kind == 1:
        return [circle(size[0], 0.0), meridian(size[0], 0.0)]
    if kind == 2:
        return [circle(size[1], -size[0] / 2)] + ([circle(size[3], size[0] / 2)] if size[3] > 0 else [])
    if kind == 3:
        big, small = abs(size[0]), size[1]
        return [circle(big + small, 0.0), circle(abs(big - small), 0.0), meridian(small, size[0]),
                meridian(small, -size[0])]
    return []
