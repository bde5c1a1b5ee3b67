"""The table of steps a session is made of, and the generator that draws a
session from a seed. Each step is a recipe of script lines; its picks come
from the entities the session has made so far (a point on each, or their
characteristic points), so that steps meet each other's objects.

A step of the host's commands types its lines one at a time, each at the
prompt it answers (`prompts`, a pattern of each line's prompt): where the
host asks something else, or a pick finds nothing, the command is cancelled
there and the step ends (see Host.converse).

A step says what it is to the checks: `kind` "edit" (one undo step),
"undo"/"redo" (U, REDO, UNDO n: `count` steps), "reopen" (saved and opened
in a new process), "file" (a write that changes nothing); `place` marks a
step that only places new geometry at typed points (the UCS check runs it
again in the world)."""

import math
import re
from dataclasses import asdict, dataclass, field


def z_of(x, y):
    """The z axis of a UCS whose x and y axes are `x` and `y`."""
    return (x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0])


@dataclass
class Step:
    name: str
    lines: list
    kind: str = "edit"
    count: int = 1
    place: bool = False
    # The points a placing step types (in the UCS) and the same points in
    # the world, as the UCS check types them there.
    typed: list = field(default_factory=list)
    world: list = field(default_factory=list)
    # What the step picks: the kinds of entity, "PART" for a group's member.
    picked: list = field(default_factory=list)
    # The undo steps it makes: one for each command or request it runs and
    # for each host command a request queues to run after it (saves and
    # exports make none); all but the last change nothing, except a first
    # request that draws (`drawn`).
    undos: int = 1
    # The number of lines of a first request that draws something on its own
    # (one undo step) before the rest of the step works on it; 0 for none.
    # The drawing after it is the one a U after the step gives back.
    drawn: int = 0
    # The prompt each line answers (patterns), for a step typed a line at a
    # time; empty for one typed as a whole.
    prompts: list = field(default_factory=list)
    # What the step is to draw, all of it, where that is known whatever came
    # before: [("CIRCLE", centre (world), radius)]; None where not known.
    # (A chart cancelled and another request after it: the cancelled chart
    # must not come back and take the request's answers.)
    expect: list = None
    # The prompt the step's last line (^C) is to cancel, where that is known
    # (the request after a cancelled chart: its own prompt, "Command:" for
    # one that asks nothing more), or a tuple of those it may be; "" where
    # not known.
    ends_at: object = ""
    # Which of its picks (their order) took an entity on a locked layer.
    locked: list = field(default_factory=list)
    # For a step of several requests that each change the drawing: the
    # number of lines after which each request but the last ends (one undo
    # step each), where the drawing is exported as the state a U gives back.
    marks: list = field(default_factory=list)
    # The attributes (tag, value) the block reference a step inserts is to
    # carry, in their order, where known (INSERT of a drawing); None else.
    attributes: list = None

    def to_json(self):
        return asdict(self)

    def in_world(self):
        """The lines with each typed point replaced by its world point."""
        # Twelve decimals, not the six a step types: a circle through three
        # points nearly in a line has a centre that moves by thousands of
        # times what its points move, so points rounded to six decimals put a
        # large arc's centre 1e-2 away from the UCS run's.
        swap = {t: ",".join(fmt(c, 12) for c in p) for t, p in zip(self.typed, self.world)}
        return [swap.get(line, line) for line in self.lines]

    @staticmethod
    def from_json(d):
        return Step(**d)


def fmt(v, places=6):
    """A number as a script types it: short, without -0."""
    v = round(v, places) + 0.0
    return str(int(v)) if v == int(v) else f"{v:.{places}f}".rstrip("0")


class World:
    """What the generator knows of the drawing after the last step: the
    picks (kind, handle, world point) and characteristic points of its
    entities, and the current UCS (origin, x and y axes in the world)."""

    def __init__(self, picks=(), points=(), ucs=None, scale=1.0, inside=()):
        self.picks = list(picks)
        self.inside = list(inside)
        self.picked = []
        self.ucs_names = []
        self.points = list(points)
        self.ucs = ucs or ((0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (0.0, 1.0, 0.0))
        # The dimensions a value stretch takes, by handle: ((its two
        # measured points, world), its measured value or None).
        self.dims = {}
        self.scale = scale
        # What the drawing's entities draw (drawing.Shown), where known.
        self.shown = None
        # The handles of the entities of bolted joints (drawing.joint_entities).
        self.joints = set()
        # Those of a part or joint that lies on a locked layer, wholly or in
        # part (drawing.locked_parts).
        self.parts_locked = set()
        # The handles of the entities of parts without a length (drawing.unsized_parts).
        self.unsized = set()
        # The handle of the drawing's last entity (what `(entlast)` gives).
        self.last = None
        # The suite's groups as the group editor's tree shows them: the path
        # of names of each, from the top (drawing.group_paths).
        self.groups = []
        # The attribute definitions of model space that are not constant, in
        # their order: (tag, prompt, default, preset).
        self.attdefs = []
        # The handles of the balloons, and of the entities on locked layers.
        self.balloons = set()
        self.locked = set()
        # Whether the current layer is locked, and the handles of the
        # balloons whose attributes lie on a locked layer.
        self.current_locked = False
        self.balloons_locked = set()
        # Whether the current layer is off or frozen: what a step draws on it
        # is not shown, and no pick finds it.
        self.current_hidden = False
        # Whether ORTHOMODE is on: a chart's jig then holds each typed point
        # to the UCS's axes through the one before.
        self.ortho = False
        # The handles the step being made picks, in the order of its picks.
        self.picked_handles = []

    def world_ucs(self):
        o, x, y = self.ucs
        return max(abs(c) for c in o) < 1e-9 and abs(x[0] - 1) < 1e-9 and abs(y[1] - 1) < 1e-9

    def typed(self, p):
        """A world point as typed in the current UCS."""
        o, x, y = self.ucs
        d = [p[i] - o[i] if i < len(p) else -o[i] for i in range(3)]
        z = z_of(x, y)
        u = [sum(d[i] * a[i] for i in range(3)) for a in (x, y, z)]
        if abs(u[2]) < 1e-9:
            return f"{fmt(u[0])},{fmt(u[1])}"
        return f"{fmt(u[0])},{fmt(u[1])},{fmt(u[2])}"

    def in_plane(self, p):
        return self.typed(p).count(",") == 1

    def facing_view(self):
        """Whether the UCS's plane faces the view (its Z axis the world's,
        either way), which then shows it as it is; else at a slant or edge-on."""
        o, x, y = self.ucs
        return abs(abs(x[0] * y[1] - x[1] * y[0]) - 1) < 1e-9

    def seen_alike(self, p, least=0):
        """Whether a pick box about the world point `p` takes what it would
        take in the UCS's plane: always where the plane faces the view; else
        (a slanted view draws the plane squeezed, an edge-on one draws each of
        its curves as a stroke, and the box, of the view's size, catches what
        shows near the point there) where the curves the view shows through
        `p` are those that pass through it, at least `least` of them, so that
        the box takes those first and alike."""
        if self.facing_view():
            return True
        through = self.shown.alike(p) if self.shown is not None else None
        return through is not None and len(through) >= least

    def plane_points(self):
        return [p for p in self.points if self.in_plane(p)]

    def to_world(self, u):
        """A point typed in the current UCS (x, y) as a world point."""
        o, x, y = self.ucs
        return tuple(o[i] + u[0] * x[i] + u[1] * y[i] for i in range(3))

    def picked_at(self, lines, counted=False):
        """What lies at the points among `lines` in this drawing: ((index of
        the line, the kinds of what passes through it), ...), each kind as
        `pick` records it ("PART", "GROUP" or the entity's kind), and a group's
        node right-clicked in the group editor's tree as "GROUP" where the
        drawing has that group; points where nothing lies are left out.
        `counted`: each kind once for each entity of it there (a corner's
        pick finds what it works on by the curves through its point, two
        where one passes is another step)."""
        if self.shown is None:
            return ()
        o, x, y = self.ucs
        z = z_of(x, y)
        out = []
        for j, line in enumerate(lines):
            # A group's node right-clicked in the group editor's tree: a
            # group lies there where the drawing has one of that path.
            node = PALETTE_NODE.match(line) if isinstance(line, str) else None
            if node:
                if tuple(node.group(1).split("/")) in set(self.groups):
                    out.append((j, ("GROUP",)))
                continue
            if not isinstance(line, str) or not TYPED_POINT.match(line):
                continue
            u = [float(v) for v in line.split(",")] + [0.0]
            at = tuple(o[i] + u[0] * x[i] + u[1] * y[i] + u[2] * z[i] for i in range(3))
            found = ["PART" if g == "part" else "GROUP" if g else t for t, _, g in self.shown.at(at)]
            kinds = sorted(found if counted else set(found))
            if kinds:
                out.append((j, tuple(kinds)))
        return tuple(out)


    def offered_at(self, lines):
        """The kinds of entity the generator offered for a pick at the points
        among `lines` (World.picks typed in the UCS): ((index of the line,
        kinds), ...). Where a pick lay on nothing that the drawing shows (a
        picture written off its entity's place), this still tells what the
        step was aimed at, which a shrunk session must offer there too."""
        at = {}
        for p in self.picks:
            at.setdefault(self.typed(p[2]), set()).add("PART" if len(p) > 3 and p[3] == "part"
                                                       else "GROUP" if len(p) > 3 and p[3] else p[0])
        return tuple((j, tuple(sorted(at[line]))) for j, line in enumerate(lines)
                     if isinstance(line, str) and line in at)


# A point as a step types it: x,y or x,y,z (a relative "@" point is no pick).
TYPED_POINT = re.compile(r"^-?\d+(?:\.\d+)?(?:,-?\d+(?:\.\d+)?){1,2}$")
# The right click on a group's node in the group editor's tree (palette_menu).
PALETTE_NODE = re.compile(r"^rclick 200 0/(.+)$")


# ---------------------------------------------------------------- helpers

def coord(rng):
    return (rng.randrange(0, 80) * 5, rng.randrange(0, 60) * 5)


# The suite's pick box about a typed point (it takes the entity there, and
# that entity's scale becomes the drawing's): square on the screen, its half
# side 0.0122 (a chart's point) to 0.0125 (a dragged point) of the view's
# height, 297 as a session's drawing shows it. A curve whose distance from
# the point lies between the half side and the half diagonal is caught or
# not by how it runs past the box's corner: the same figure turned by a UCS
# is caught where the world's twin is not.
PICK_CORNER = (0.0122 * 297 * 0.98, 0.0125 * 297 * 1.02 * math.sqrt(2))


def in_pick_corner(world, p):
    """Whether something shown passes the world point `p` (as the view shows
    both: the world's plan) at a distance only a pick box's corner reaches:
    a curve, what a polyline, block reference or dimension draws, the box
    of a text or attribute. A text's box is taken wide (see
    drawing.text_box), so a point near it or in it counts as such a point."""
    if world.shown is None:
        return False
    lo, hi = PICK_CORNER
    plane = world.shown.plane
    for _, _, _, prims in world.shown.entries:
        if not prims or not plane.meets(prims, p, hi):
            continue
        lines = [prim for prim in prims if prim[0] != "area"]
        if len(lines) < len(prims) or not plane.meets(lines, p, lo):
            return True
    return False


def placed(rng, world, n):
    """n points typed in the UCS (rounded numbers) with their world points.
    In a session in a frame, no point a pick box's corner takes a curve at
    (in_pick_corner): the world's twin, typing the same numbers, would take
    it or not the other way."""
    typed, points = [], []
    tries = 0
    while len(typed) < n:
        u = coord(rng)
        if any(u == t for t in typed):
            continue
        tries += 1
        if getattr(world, "framed", False) and tries < 200 and in_pick_corner(world, world.to_world(u)):
            continue
        typed.append(u)
        points.append(world.to_world(u))
    return [f"{fmt(a)},{fmt(b)}" for a, b in typed], points


def pick(rng, world, kinds=None, grouped=False):
    """A pick of an entity of the kinds (any when None); `grouped` True for
    a member of any group, "part" for one of a variant part or joint. Only
    entities in the UCS's plane: a point typed off it is no pick. A UCS whose
    plane stands edge-on to the view still offers picks: the host's and the
    suite's picks take what the view shows at the point, where an entity of
    that plane shows as a stroke, and what else shows there is checked along
    the view too (drawing.Shown)."""
    found = [p for p in world.picks if (kinds is None or p[0] in kinds) and world.in_plane(p[2])
             and (not grouped or (p[3] if grouped is True else p[3] == grouped))]
    if not found:
        return None
    p = rng.choice(found)
    world.picked.append("PART" if len(p) > 3 and p[3] == "part" else "GROUP" if len(p) > 3 and p[3] else p[0])
    world.picked_handles.append(p[1])
    return p


def offset(rng):
    return f"{fmt(rng.randrange(-20, 21) * 5)},{fmt(rng.randrange(-20, 21) * 5)}"


def shift(rng, w, then=()):
    """The base point and the second point of a displacement: 0,0 and an
    offset. The suite's charts take the entity at each (and its scale, which
    a part placed later is drawn at): in a frame, where a pick box's corner
    reaches a curve from either, or from a point `then` (x, y) typed after
    them relative to the second (in_pick_corner), they move on together, the
    displacement kept, as a corner's pick takes the curve in one run only."""
    to = offset(rng)
    if not getattr(w, "framed", False):
        return ["0,0", to]
    d = [float(v) for v in to.split(",")]
    base = (0.0, 0.0)
    for _ in range(50):
        ends = [(0.0, 0.0), tuple(d)] + [(d[0] + t[0], d[1] + t[1]) for t in then]
        if not any(in_pick_corner(w, w.to_world((base[0] + e[0], base[1] + e[1]))) for e in ends):
            break
        base = coord(rng)
    if base == (0.0, 0.0):
        return ["0,0", to]
    return [f"{fmt(base[0])},{fmt(base[1])}", f"{fmt(base[0] + d[0])},{fmt(base[1] + d[1])}"]


# ---------------------------------------------------------------- the steps
# Each maker returns a Step, or None where the drawing offers nothing to work on.

def placing(name, rng, w, n, make):
    """A placing step: `make(typed points)` gives its lines."""
    t, p = placed(rng, w, n)
    return Step(name, make(t), place=True, typed=t, world=p)


def host_line(rng, w):
    return placing("LINE", rng, w, 2, lambda t: ["_line", t[0], t[1], ""])


def host_circle(rng, w):
    r = fmt(rng.randrange(1, 10) * 5)
    return placing("CIRCLE", rng, w, 1, lambda t: ["_circle", t[0], r])


def suite_line(rng, w):
    return placing("cv line", rng, w, 2, lambda t: ["cv 1000 1 x", t[0], t[1], "^C"])


def suite_circle(rng, w):
    # The centre and a point on the circle.
    return placing("cv circle", rng, w, 2, lambda t: ["cv 1000 14 x", t[0], t[1], "^C"])


# The prompts of the host's commands (their last line; see Host.converse).
COMMAND = r"^Command: $"
SELECT = r"^Select objects: $"
PICKED = [COMMAND, SELECT, SELECT]  # the command, its pick, Enter that ends the selection
# What the host says when a pick finds nothing (or nothing the command takes).
# What lies on a locked layer is picked and left alone: MOVE, ERASE and the
# like end when it is all they took.
# A dimension's point on an entity drawn at another scale than the one under
# its first point (or the chain's) is refused and asked again: it places
# nothing, and the step ends there.
MISSED = (r"\*Invalid selection\*|Invalid selection\.|Cannot offset that object\.|Select a line(, arc or (circle|polyline))?\."
          r"|\d+ (?:was|were) on a locked layer\.|Die Elemente haben verschiedene Maßstäbe\.")


def host_move(rng, w):
    p = pick(rng, w)
    if not p:
        return None
    return Step("MOVE", ["_move", w.typed(p[2]), "", "0,0", offset(rng)],
                prompts=PICKED + ["base point", "second point"])


def host_copy(rng, w):
    p = pick(rng, w)
    if not p:
        return None
    return Step("COPY", ["_copy", w.typed(p[2]), "", "0,0", offset(rng), ""],
                prompts=PICKED + ["base point", "second point", r"second point or \[Exit"])


def host_erase(rng, w):
    p = pick(rng, w)
    if not p:
        return None
    return Step("ERASE", ["_erase", w.typed(p[2]), ""], prompts=PICKED)


def dim_points(w):
    """The characteristic points a dimension may measure from: where the
    UCS's plane does not face the view, only those where the view shows the
    curves through them and no other (the chart takes the entity under each
    point as the view shows it there, and its scale, which may be another's,
    as a circle's stroke seen edge-on through its centre). In a frame, none
    that a curve passes at a distance only the pick box's corner reaches
    (in_pick_corner): the chart would take that curve, and its scale, in
    one run and not in the other."""
    framed = getattr(w, "framed", False)
    return [p for p in w.plane_points() if w.seen_alike(p) and not (framed and in_pick_corner(w, p))]


def two_point_dim(rng, w):
    points = dim_points(w)
    if len(points) < 2:
        return None
    a, b = rng.sample(points, 2)
    if math.dist(a[:2], b[:2]) < 1e-3:
        return None
    # The dimension line's place: where the chart refuses the two points
    # (of different scales) it is the next dimension's first point, a pick.
    for _ in range(50):
        m = ((a[0] + b[0]) / 2 + rng.randrange(-4, 5) * 5, (a[1] + b[1]) / 2 + rng.randrange(-4, 5) * 5)
        if not (getattr(w, "framed", False) and in_pick_corner(w, m)):
            break
    return Step("cv dim", ["cv 1000 24 x", w.typed(a), w.typed(b), w.typed(m)] + DIM_END)


# The end of a dimension step: the chart cancelled, and once more where a U
# took back the step that turned tolerances off again and the dimension asks
# for its tolerance (the first cancel ends that prompt, the dimension kept).
DIM_END = ["^C", "^C"]


def screw(rng, w):
    t, p = placed(rng, w, 1)
    return Step("screw", ["(C:fKelmonda)", "select libralist 0", "select varialist 0",
                          f"select valuelist {rng.randrange(0, 3)}", "ok",
                          f"set edb1 {rng.choice([30, 35, 40, 50])}", "ok", t[0], "0"])


def ucs_z(rng, w):
    return Step("UCS Z", ["_ucs", "_z", fmt(rng.choice([15, 30, 45, 90, -60, 135]))])


def ucs_origin(rng, w):
    return Step("UCS origin", ["_ucs", "_o", offset(rng)])


def ucs_x(rng, w):
    return Step("UCS X", ["_ucs", "_x", fmt(rng.choice([30, 90, -45]))])


def ucs_y(rng, w):
    return Step("UCS Y", ["_ucs", "_y", fmt(rng.choice([90, 180, -30]))])


def ucs_world(rng, w):
    return Step("UCS world", ["_ucs", "_w"])


def ucs_previous(rng, w):
    return Step("UCS previous", ["_ucs", "_p"])


def ucs_named(rng, w):
    """A UCS saved by name, or one saved before restored."""
    if w.ucs_names and rng.random() < 0.5:
        return Step("UCS restore", ["_ucs", "_r", rng.choice(sorted(w.ucs_names))])
    name = rng.choice(["A", "B"])
    if name.upper() in {n.upper() for n in w.ucs_names}:
        return None
    return Step("UCS save", ["_ucs", "_s", name])


def suite_rectangle(rng, w):
    # Not a placing step for the UCS check: a rectangle by two corners lies
    # along the UCS's axes, which no world step at the same corners gives.
    t, _ = placed(rng, w, 2)
    return Step("cv rectangle", ["cv 1000 2 x", t[0], t[1], "^C"])


def suite_chain(rng, w):
    return placing("cv chain", rng, w, 3, lambda t: ["cv 1000 4 x", t[0], t[1], t[2], "^C"])


def suite_arc(rng, w):
    # The centre, the start point, a point in the end's direction.
    return placing("cv arc", rng, w, 3, lambda t: ["cv 1000 15 x", t[0], t[1], t[2], "^C"])


def suite_arc3(rng, w):
    return placing("cv arc3", rng, w, 3, lambda t: ["cv 1000 16 x", t[0], t[1], t[2], "^C"])


def suite_polygon(rng, w):
    n = str(rng.choice([3, 5, 6, 8]))
    return placing("cv polygon", rng, w, 2, lambda t: ["cv 1000 23 x", n, t[0], t[1], "^C"])


# The suite's charts a cancel meets, with the points each asks for and its
# first prompt: a dimension, an arc by centre, one through three points, a
# chain.
CHARTS = [("cv 1000 24 x", 3, "Erster Maßpunkt:"), ("cv 1000 15 x", 3, "Mittelpunkt:"),
          ("cv 1000 16 x", 3, "Startpunkt:"), ("cv 1000 4 x", 1, "Startpunkt:")]


def cancelled_chart(rng, w):
    """A chart cancelled (^C) at one of its prompts, before it has drawn
    anything, then another request: a circle at typed points (which draws
    that circle and nothing else) or a setting, the drawing scale (which
    draws nothing). Two undo steps, the cancelled chart's and the request's.
    A setting may bring the cancelled chart back at its first prompt (never
    with what was typed before the cancel), so its last cancel meets either."""
    chart, points, first = rng.choice(CHARTS)
    k = rng.randrange(0, points)
    t, p = placed(rng, w, k + 2)
    lines = [chart] + t[:k] + ["^C"]
    if rng.random() < 0.3:
        return Step("cv cancel then setting", lines + ["cv 1006 0 x", rng.choice(["1", "5", "0.5"]), "^C"],
                    undos=2, expect=[], ends_at=("Command:", first))
    centre, on = p[k], p[k + 1]
    return Step("cv cancel then circle", lines + ["cv 1000 14 x", t[k], t[k + 1], "^C"], undos=2,
                expect=[("CIRCLE", list(centre), math.dist(centre, on))], ends_at="Mittelpunkt:")


def enter_at_prompt(rng, w):
    """A circle (cv 1000 14) whose centre or radius prompt is answered with
    Enter: the chart ends there, as LINE does, and takes no line typed after
    it; the circle requested again then draws the circle and nothing else."""
    t, p = placed(rng, w, 2)
    k = rng.randrange(0, 2)
    lines = ["cv 1000 14 x"] + t[:k] + [""] + ["cv 1000 14 x"] + t + ["^C"]
    return Step("cv enter at prompt", lines, undos=2, expect=[("CIRCLE", list(p[0]), math.dist(p[0], p[1]))],
                ends_at="Mittelpunkt:")


def mirrtext(rng, w):
    """MIRRTEXT: a mirror turns texts over (1) or keeps them readable (0)."""
    return Step("MIRRTEXT", ["_mirrtext", rng.choice(["0", "1"])])


def orthomode(rng, w):
    """ORTHOMODE: the moves, copies and turns after it run with it on or off."""
    return Step("ORTHOMODE", ["_orthomode", rng.choice(["1", "1", "0"])])


def row_turned(rng, w):
    """A row of copies each turned by an angle (cv 1004 6): the pick, a base
    point, the first copy's point, the angle, the number of copies."""
    p = pick(rng, w, TRANSFORMED)
    if not p:
        return None
    return Step("cv row turned", EMPTIED + ["cv 1004 6 x", w.typed(p[2]), *shift(rng, w),
                                            fmt(rng.choice([0, 15, 30, 90, -45])), str(rng.choice([1, 2, 3])), "^C"],
                undos=2)


def suite_ucs(rng, w):
    """The suite's UCS requests: a new origin (cv 1000 33), the X axis along
    a picked line (34), three points (93)."""
    how = rng.choice(["origin", "line", "3 points"])
    if how == "origin":
        return Step("cv UCS origin", ["cv 1000 33 x", offset(rng), "^C"])
    if how == "line":
        p = pick(rng, w, ("LINE",))
        return p and Step("cv UCS line", ["cv 1000 34 x", w.typed(p[2]), "^C"])
    t, _ = placed(rng, w, 3)
    return Step("cv UCS 3 points", ["cv 1000 93 x", t[0], t[1], t[2], "^C"])


def suite_text(rng, w):
    t, _ = placed(rng, w, 1)
    return Step("cv text", ["cv 1000 50 x", t[0], rng.choice(["Welle", "A-A", "Ø20"]), "", "^C"])


def hatch(rng, w):
    """The host's boundary hatch at a point inside an outline (cv 1007 1
    with an empty work list). The work list may still hold what an earlier
    step added; the hatch request would hatch that instead and then resume
    the remembered chart, as every request that is not cancelled does. So
    the work list is emptied first (cv 1002 0, which resumes that chart too:
    ^C ends it again, and is nothing at the command prompt).

    Three undo steps: the two requests and the host's -BHATCH, which the
    hatch request only queues, so that it runs as a command of its own after
    the request has ended; like every command it is one undo step also when
    it hatched nothing (no boundary found at the point)."""
    inside = [p for p in w.inside if w.in_plane(p)]
    if not inside:
        return None
    return Step("cv hatch", ["cv 1002 0 x", "^C", "cv 1007 1 x", w.typed(rng.choice(inside)), ""], undos=3)


def undos_when_missed(step):
    """The undo steps a step makes when its pick found nothing and it was
    cancelled there: the commands it ran up to the pick. A copy to the
    clipboard is no undo step (it changes nothing), so a paste step whose
    copy picked nothing makes none (nor does a cut that picked nothing)."""
    return 0 if step.lines and step.lines[0] in ("_copyclip", "_cutclip") else step.undos


def picked(name, kinds, make, grouped=False, prompts=(), undos=1):
    """A step that picks an entity of the kinds (any when None; a member of
    a group when `grouped`); `prompts` those of a host command's lines."""
    def maker(rng, w):
        p = pick(rng, w, kinds, grouped)
        return Step(name, make(rng, w, w.typed(p[2])), prompts=list(prompts), undos=undos) if p else None
    maker.__name__ = name
    return maker


CURVES = ("LINE", "ARC", "CIRCLE")
# What the suite's move, copy, rotate and mirror select (their filter): no
# dimension, which a dimension's own charts move; a pick of one finds nothing
# and the chart takes the lines after it as further picks.
TRANSFORMED = ("LINE", "ARC", "CIRCLE", "ELLIPSE", "TEXT", "MTEXT", "INSERT", "HATCH", "POLYLINE", "LWPOLYLINE")
entity_dim = picked("cv dim entity", CURVES, lambda r, w, p: ["cv 1000 25 x", p, w.typed(near(r, w, p))] + DIM_END)
three_point_angle = picked("cv dim angle3", ("LINE", "ARC"),
                           lambda r, w, p: ["cv 1000 28 x", p, w.typed(near(r, w, p))] + DIM_END)
# An arc's three-point angle, placed at the line after the pick: a line
# picked first would ask for a second line there instead.
arc_angle = picked("cv dim angle3", ("ARC",), lambda r, w, p: ["cv 1000 28 x", p, w.typed(near(r, w, p))] + DIM_END)
dim_line_moved = picked("cv dim line", ("DIMENSION",), lambda r, w, p: ["cv 1000 26 x", p, offset_of(r, p, w), "^C"])
dim_text_moved = picked("cv dim text", ("DIMENSION",), lambda r, w, p: ["cv 1000 30 x", p, offset_of(r, p, w), "^C"])
dim_text_home = picked("cv dim home", ("DIMENSION",), lambda r, w, p: ["cv 1000 31 x", p, "^C"])
# The suite's moves, copies, turns and mirrors take what the work list holds
# where it holds something (and ask for no pick then), else they ask for
# picks. What the list holds after a step is more than the session knows (a
# copy, an offset and a cut list what they made), so the picking forms empty
# it first (EMPTIED: one undo step more, and ^C ends the chart it resumes);
# listed_transform works on the list.
EMPTIED = ["cv 1002 0 x", "^C"]
suite_move = picked("cv move", TRANSFORMED, lambda r, w, p: EMPTIED + ["cv 1004 0 x", p, *shift(r, w, [(10, 0)]),
                                                                      "@10,0", "^C"], undos=2)
suite_copy = picked("cv copy", TRANSFORMED, lambda r, w, p: EMPTIED + ["cv 1004 1 x", p, *shift(r, w, [(10, 0)]),
                                                                      "@10,0", "^C"], undos=2)
suite_rotate = picked("cv rotate", TRANSFORMED, lambda r, w, p: EMPTIED + ["cv 1004 2 x", p, p, offset_of(r, p, w),
                                                                          offset_of(r, p, w), "^C"], undos=2)
def divide(rng, w):
    """The suite's divide of a curve into 2 or 3. A curve on a locked layer is
    left alone and the pick asked again: no count follows it (the count would
    answer the pick's prompt)."""
    p = pick(rng, w, CURVES)
    if not p:
        return None
    count = str(rng.choice([2, 3]))
    return Step("cv divide", ["cv 1000 69 x", w.typed(p[2])] + ([] if p[1] in w.locked else [count]) + ["^C"])
erase_part = picked("cv erase part", CURVES, lambda r, w, p: ["cv 1000 13 x", p, "^C"])


def nearest_seen_alike(w, p, points, margin=1e-2):
    """Whether of the world points `points` the one nearest to the world
    point `p` as the view shows them (across the world's Z axis: the suite's
    trim and break take the end or crossing the view shows nearer the pick)
    is the one nearest in the UCS's plane, where the world's twin, which
    faces that plane, measures; each clearly nearer than the rest. Always
    where the UCS's plane faces the view. Points the view shows equally near
    go by the plane, as the charts take them."""
    if w.facing_view() or len(points) < 2:
        return True

    def nearest(distance):
        ranked = sorted(range(len(points)), key=lambda k: distance(points[k]))
        first, second = (distance(points[k]) for k in ranked[:2])
        return ranked[0] if second - first > margin else None
    # A pick's point in the plane z 0 comes without its height.
    at = tuple(p) + (0.0,) * (3 - len(p))
    in_plane = nearest(lambda q: math.dist(at, tuple(q) + (0.0,) * (3 - len(q))))
    seen = sorted(math.hypot(q[0] - p[0], q[1] - p[1]) for q in points)
    if seen[1] - seen[0] < 1e-7:
        # Alike across the view (a plane edge-on shows the ends over one
        # another): the plane decides, as in the twin; unless another is as
        # near in the plane too.
        return in_plane is not None
    return in_plane is not None and nearest(lambda q: math.hypot(q[0] - p[0], q[1] - p[1])) == in_plane


def trim(rng, w):
    """The suite's trim (cv 1000 42) of a line or arc: the end nearer to the
    pick follows to a point typed beside it. The chart takes the end the view
    shows nearer: where the UCS's plane does not face the view (edge-on or at
    a slant) an arc's far end in the plane may show nearer, and the world's
    twin, facing the plane, would trim the other one; such a pick is not
    offered."""
    p = pick(rng, w, ("LINE", "ARC"))
    if not p:
        return None
    along = w.shown.solid.get(p[1]) if w.shown is not None else None
    if not w.facing_view() and not (along and nearest_seen_alike(w, p[2], [along[0], along[-1]])):
        return None
    at = w.typed(p[2])
    return Step("cv trim", ["cv 1000 42 x", at, offset_of(rng, at, w), "^C"])


worklist_add = picked("cv worklist add", None, lambda r, w, p: ["cv 1000 5 x", p, "^C"])
group_rename = picked("cv group rename", None, lambda r, w, p: ["cv 1000 47 x", p, r.choice(["Welle", "Lager"]), "^C"],
                      grouped=True)
host_offset = picked("OFFSET", CURVES,
                     lambda r, w, p: ["_offset", str(r.choice([2, 5, 10])), p, offset_of(r, p, w), ""],
                     prompts=[COMMAND, "offset distance", "object to offset", "side to offset", "object to offset"])
host_explode = picked("EXPLODE", ("INSERT", "LWPOLYLINE", "DIMENSION"), lambda r, w, p: ["_explode", p, ""],
                      prompts=PICKED)
pasteclip = picked("PASTECLIP", None, lambda r, w, p: ["_copyclip", p, "", "_pasteclip", offset(r)],
                   prompts=PICKED + [COMMAND, "insertion point"])


def host_array(rng, w):
    """A picked entity arrayed: rectangular (rows and columns at typed
    distances) or polar (about a typed centre, turned with it or not)."""
    p = pick(rng, w)
    if not p:
        return None
    at = w.typed(p[2])
    if rng.random() < 0.5:
        rows, columns = rng.choice([(1, 2), (2, 1), (2, 3), (3, 2)])
        lines = ["_array", at, "", "_r", str(rows), str(columns)]
        prompts = PICKED + ["type of array", "number of rows", "number of columns"]
        if rows > 1:
            lines.append(fmt(rng.choice([-40, -25, 20, 35])))
            prompts.append("distance between rows")
        if columns > 1:
            lines.append(fmt(rng.choice([-30, 15, 30, 50])))
            prompts.append("distance between columns")
        return Step("ARRAY rectangular", lines, prompts=prompts)
    return Step("ARRAY polar", ["_array", at, "", "_p", offset_of(rng, at, w), str(rng.choice([2, 3, 4, 6])),
                                rng.choice(["", "90", "180", "-120"]), rng.choice(["_y", "_n"])],
                prompts=PICKED + ["type of array", "center point", "number of items", "angle to fill",
                                  "Rotate arrayed"])


def near(rng, w, typed):
    """A world point near the typed one; in a frame, none that a pick box's
    corner reaches a curve from (a dimension's place is the next pick where
    the chart refuses what came before it)."""
    x, y = (float(v) for v in typed.split(",")[:2])
    for _ in range(50):
        p = w.to_world((x + rng.randrange(-6, 7) * 5, y + rng.randrange(-6, 7) * 5))
        if not (getattr(w, "framed", False) and in_pick_corner(w, p)):
            break
    return p


def offset_of(rng, typed, w=None):
    """A point typed near the typed one; in a frame (`w` framed), none that
    a pick box's corner reaches a curve from (in_pick_corner): the suite's
    chart takes the scale of what it picks there in one run and not in the
    other."""
    x, y = (float(v) for v in typed.split(",")[:2])
    for _ in range(50):
        u = (x + rng.randrange(-6, 7) * 5, y + rng.randrange(-6, 7) * 5)
        if not (getattr(w, "framed", False) and in_pick_corner(w, w.to_world(u))):
            break
    return f"{fmt(u[0])},{fmt(u[1])}"


def two_picks(rng, w, kinds, other_kinds=None, parts=True):
    """Two picks of different entities; `parts` False leaves out the members
    of variant parts (their lines lie under the part's filled face, which a
    pick may find first)."""
    def one(k):
        p = pick(rng, w, k)
        return None if p is None or (not parts and len(p) > 3 and p[3] == "part") else p
    a = one(kinds)
    b = one(other_kinds or kinds)
    if not a or not b or a[1] == b[1]:
        return None
    return w.typed(a[2]), w.typed(b[2])


def run_alike(w, a, b):
    """Whether the lines of the handles a and b run alike (their angle is
    none: the chart says so and makes no dimension), where known."""
    curves = w.shown.curves if w.shown is not None else {}
    la, lb = curves.get(a), curves.get(b)
    if not la or not lb or la[0] != "LINE" or lb[0] != "LINE":
        return False
    u, v = ([q - p for p, q in zip(c[1], c[2])] for c in (la, lb))
    cross = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
    lu, lv = math.sqrt(sum(c * c for c in u)), math.sqrt(sum(c * c for c in v))
    if lu == 0 or lv == 0:
        return True
    # Lines drawn alike from points typed with six decimals (a dimension's
    # line beside the line it measures, an offset copy) turn apart by the
    # rounding of their ends, some 1e-6 over their length. Lines that near
    # to parallel meet far beyond any drawing, where the host's crossing of
    # two lines is lost in rounding and it finds none: they run alike. (The
    # lines a session draws on purpose differ by far more.)
    return math.sqrt(sum(c * c for c in cross)) <= lu * lv * (1e-6 + 2e-6 * (1 / lu + 1 / lv))


def angle_dim(rng, w):
    """The angle of two lines that are not parallel (parallel ones give no
    dimension, and the answers a toleranced step gives after it would go to
    the chart's next pick)."""
    a, b = pick(rng, w, ("LINE",)), pick(rng, w, ("LINE",))
    if not a or not b or a[1] == b[1] or run_alike(w, a[1], b[1]):
        return None
    p = w.typed(a[2]), w.typed(b[2])
    return Step("cv dim angle", ["cv 1000 27 x", p[0], p[1], offset_of(rng, p[1], w)] + DIM_END)


def mirror(rng, w):
    p = two_picks(rng, w, TRANSFORMED, ("LINE",))
    return p and Step("cv mirror", EMPTIED + ["cv 1004 4 x", p[0], p[1], "^C"], undos=2)


def listed_transform(rng, w):
    """A move, copy, turn, row of turned copies or mirror of what the work
    list holds: an entity picked into it first (cv 1000 5 after the list
    emptied), or whatever earlier steps left there. The chart asks for no
    pick then: the points of the transform (the move's and the copy's
    direction of turn kept, @10,0 from the target), or the mirror's axis
    (a line picked). With an empty list the chart takes the points as
    picks, which in a frame find the same in both runs (they keep clear of
    the pick box's corners); a row's angle and count would be no picks, so
    a row is made of a list filled here."""
    lines, undos = [], 1
    code = rng.choice([0, 1, 2, 4, 6])
    if code == 6 or rng.random() < 0.5:
        p = pick(rng, w, TRANSFORMED)
        if not p:
            return None
        lines, undos = EMPTIED + ["cv 1000 5 x", w.typed(p[2]), "^C"], 3
    if code == 4:
        axis = pick(rng, w, ("LINE",))
        if not axis:
            return None
        return Step("cv listed mirror", lines + ["cv 1004 4 x", w.typed(axis[2]), "^C"], undos=undos)
    base, to = shift(rng, w, [(10, 0)])
    if code in (0, 1):
        ends = [base, to, "@10,0"]
    elif code == 2:
        ends = [base, offset_of(rng, base, w), offset_of(rng, base, w)]
    else:
        ends = [base, to, fmt(rng.choice([0, 15, 30, 90, -45])), str(rng.choice([1, 2, 3]))]
    name = {0: "cv listed move", 1: "cv listed copy", 2: "cv listed rotate", 6: "cv listed row"}[code]
    return Step(name, lines + [f"cv 1004 {code} x", *ends, "^C"], undos=undos)


def crossings(w, cutter, target):
    """Where the curve of the handle `cutter`, extended (a line's whole line,
    an arc's circle), crosses that of `target` as the UCS's plane shows them,
    as the break finds them: world points on the target; None where a curve
    is not known or the cutter is a circle not parallel to the plane (seen as
    an ellipse)."""
    whole = w.shown.curves.get(cutter) if w.shown is not None else None
    along = w.shown.solid.get(target) if w.shown is not None else None
    if not whole or not along:
        return None
    o, x, y = w.ucs
    z = z_of(x, y)

    def uv(q):
        d = [q[i] - o[i] for i in range(3)]
        return (sum(d[i] * x[i] for i in range(3)), sum(d[i] * y[i] for i in range(3)))
    if whole[0] == "CIRCLE":
        n = whole[3]
        if abs(abs(sum(n[i] * z[i] for i in range(3))) / (math.hypot(*n) or 1.0) - 1) > 1e-6:
            return None
        c, r = uv(whole[1]), whole[2]
    else:
        a, b = uv(whole[1]), uv(whole[2])
        if math.dist(a, b) < 1e-9:
            return None
    found = []
    for q, r3 in zip(along, along[1:]):
        u, v = uv(q), uv(r3)
        d = (v[0] - u[0], v[1] - u[1])
        if whole[0] == "CIRCLE":
            # |u + t d - c| = r
            f = (u[0] - c[0], u[1] - c[1])
            qa, qb, qc = d[0] ** 2 + d[1] ** 2, 2 * (f[0] * d[0] + f[1] * d[1]), f[0] ** 2 + f[1] ** 2 - r * r
            disc = qb * qb - 4 * qa * qc
            ts = [] if qa == 0 or disc < 0 else [(-qb + s * math.sqrt(disc)) / (2 * qa) for s in (-1, 1)]
        else:
            e = (b[0] - a[0], b[1] - a[1])
            den = d[0] * e[1] - d[1] * e[0]
            ts = [] if den == 0 else [((a[0] - u[0]) * e[1] - (a[1] - u[1]) * e[0]) / den]
        for t in ts:
            if -1e-9 <= t <= 1 + 1e-9:
                m = tuple(q[i] + t * (r3[i] - q[i]) for i in range(3))
                if all(math.dist(m, k) > 1e-6 for k in found):
                    found.append(m)
    return found


def break_at(rng, w):
    """The suite's break (cv 1000 86): the first pick takes the cutting curve,
    the second the curve broken at the crossing the view shows nearer to it.
    Where the UCS's plane does not face the view (edge-on or at a slant) that
    may be another crossing than the one nearer in the plane, which the
    world's twin, facing the plane, takes: such a pick is not offered."""
    a, b = pick(rng, w, CURVES), pick(rng, w, CURVES)
    if not a or not b or a[1] == b[1]:
        return None
    if not w.facing_view():
        cuts = crossings(w, a[1], b[1])
        if cuts is None or not nearest_seen_alike(w, b[2], cuts):
            return None
    # A curve on a locked layer that the cutter does not cross: the break
    # has nothing to break, leaves it as it would leave any such curve, and
    # has nothing to say of the lock (a near miss within the gap it cuts
    # would break, and say it): not offered.
    if b[1] in w.locked and not crossings(w, a[1], b[1]):
        return None
    return Step("cv break", ["cv 1000 86 x", w.typed(a[2]), w.typed(b[2]), "^C"])


def host_fillet(rng, w):
    p = two_picks(rng, w, ("LINE", "ARC"), parts=False)
    return p and Step("FILLET", ["_fillet", "_r", str(rng.choice([0, 3, 5])), p[0], p[1]],
                      prompts=[COMMAND, "first object", "fillet radius", "first object", "second object"])


def host_chamfer(rng, w):
    p = two_picks(rng, w, ("LINE",), parts=False)
    d = str(rng.choice([2, 5]))
    return p and Step("CHAMFER", ["_chamfer", "_d", d, d, p[0], p[1]],
                      prompts=[COMMAND, "first line", "first chamfer distance", "second chamfer distance",
                               "first line", "second line"])


def chain_dim(rng, w, sub, name):
    points = dim_points(w)
    if len(points) < 3:
        return None
    a, b, c = rng.sample(points, 3)
    m = near(rng, w, w.typed(a))
    return Step(name, [f"cv 1000 {sub} x", w.typed(a), w.typed(b), w.typed(m), w.typed(c)] + DIM_END)


def continued_dim(rng, w):
    return chain_dim(rng, w, 29, "cv dim chain")


def running_dim(rng, w):
    return chain_dim(rng, w, 63, "cv dim running")


def ordinate_dim(rng, w):
    points = dim_points(w)
    if len(points) < 2:
        return None
    a, b = rng.sample(points, 2)
    return Step("cv dim ordinate", ["cv 1000 87 x", w.typed(a), w.typed(near(rng, w, w.typed(a))), w.typed(b)]
                + DIM_END)


def group_worklist(rng, w):
    """A picked entity added to the work list, and the list made a group."""
    p = pick(rng, w)
    # An entity on a locked layer stays out of the group: were the list to
    # hold nothing else, no group would be made and no name asked.
    if p and p[1] in w.locked:
        return None
    return p and Step("cv group", ["cv 1000 5 x", w.typed(p[2]), "^C", "cv 1002 2 arg",
                                   rng.choice(["Teil1", "Teil2"]), "^C"], undos=2)


def stretch(rng, w):
    """The work list's window stretch: a small window about a characteristic
    point (an end, a centre, a corner) of what the session drew, then the
    displacement."""
    points = w.plane_points()
    if not points:
        return None
    return Step("cv stretch", ["cv 1000 18 x", *window_about(rng, w, rng.choice(points), [2, 5, 10]),
                               *shift(rng, w), "^C"])


def scale(rng, w):
    return Step("cv scale", ["cv 1006 0 x", rng.choice(["1", "5", "0.5"]), "^C"])


def layer(rng, w):
    """A layer made current, or made and turned off or on (one LAYER command:
    the current layer set to 0 first, so that turning off asks nothing)."""
    name = rng.choice(["L1", "L2"])
    how = rng.choice(["_m", "_off", "_on"])
    lines = ["_-layer", "_m", name, ""] if how == "_m" else ["_-layer", "_m", name, "_s", "0", how, name, ""]
    return Step(f"LAYER {how[1:]}", lines)


def layer_state(rng, w):
    """A layer frozen, thawed, locked or unlocked (the current layer set to 0
    first: the current layer cannot be frozen). What lies on a frozen layer
    is not picked; what lies on a locked one is picked and left alone."""
    name = rng.choice(["L1", "L2"])
    how = rng.choice(["_f", "_t", "_lo", "_u"])
    return Step(f"LAYER {how[1:]}", ["_-layer", "_m", name, "_s", "0", how, name, ""])


def insert_drawing(rng, w):
    """WBLOCK of the whole drawing, then INSERT of that file (of a drawing
    that holds something). The attribute definitions of its model space
    (a title block's, those a balloon's block left when it was made a
    group) are the block's: INSERT asks the value of each that is not
    preset, in their order, and the step answers as a drafter does, with a
    value of its own or Enter for the one offered. The reference is to carry
    those values (Step.attributes)."""
    if not w.picks:
        return None
    path = f"C:\\b{rng.randrange(10 ** 6)}.dwg"
    t, _ = placed(rng, w, 1)
    lines = ["_wblock", path, "*", "_-insert", path, t[0], "1", "1", "0"]
    prompts = [COMMAND, "name of output file", "define new drawing", COMMAND, "block name",
               "insertion point", "X scale factor", "Y scale factor", "rotation angle"]
    attributes = []
    for tag, prompt, default, preset in w.attdefs:
        value = default
        if not preset:
            answer = rng.choice(["", "", "Welle", "ZN 12"])
            lines.append(answer)
            prompts.append("^" + re.escape(f"{prompt} <{default}>: ") + "$")
            value = answer or default
        attributes.append([tag, value])
    return Step("INSERT", lines, prompts=prompts, attributes=attributes)


def part_edit(rng, w):
    """A placed part picked and edited (cv 1000 101) with a changed size and length."""
    p = pick(rng, w, None, grouped="part")
    # A joint's edit shows the joint dialog, which these lines do not answer
    # (see joint_edit); a washer's or nut's has no length and fewer sizes.
    if p and (p[1] in w.joints or p[1] in w.unsized):
        return None
    if not p:
        return None
    # A part on a locked layer is left alone: the edit says so, opens no
    # dialog and asks for the next part.
    answers = [] if p[1] in w.parts_locked else \
        [f"select valuelist {rng.randrange(0, 4)}", "ok", f"set edb1 {rng.choice([30, 40, 45, 60])}", "ok"]
    return Step("part edit", ["cv 1000 101 x", w.typed(p[2])] + answers + ["^C"])


def tarvix_import(rng, w):
    """The installed Tarvix sample converted into the drawing (cv 1001 3 and its file dialog)."""
    return Step("Tarvix import", ["cv 1001 3 arg", "C:\\Program Files\\Wexmoor\\Corvane 2024\\samples\\welle.tvx",
                                  "^C"])


def part_list(rng, w):
    """The drawing saved as C:\\proj\\Teile.dwg, its part list exported to
    the spreadsheet and saved (the session adds the answer to the question
    whether to replace the drawing, when it exists)."""
    return Step("part list", ["_saveas", PART_LIST_DWG, "CRVNPARTLIST", "XLSAVE"], kind="partlist")


PART_LIST_DWG = "C:\\proj\\Teile.dwg"


def undo(rng, w):
    return Step("U", ["_u"], kind="undo")


def undo_n(rng, w):
    n = rng.randrange(2, 4)
    return Step(f"UNDO {n}", ["_undo", str(n)], kind="undo", count=n)


def redo(rng, w):
    return Step("REDO", ["_redo"], kind="redo")


def reopen(rng, w):
    return Step("save and reopen", [], kind="reopen")

# ---------------------------------------------------------------- groups and group blocks
# A group turned into a group block (a block reference of a block that holds
# its members) and back, dissolved, or given a new origin: through the group
# editor palette's tree (control 200, driven by UIACTION: a right click on the
# group's node and the menu entry chosen) and through the requests, those of
# the work list on a picked entity added to it first.

PALETTE = "Corvane 2024  Gruppeneditor"
# The entries of the palette's menu of a group.
PALETTE_DISSOLVE, PALETTE_TO_BLOCK, PALETTE_ORIGIN = "32780", "32783", "32789"


def palette_menu(rng, w, entry):
    """The lines that open the branches down to a group's node in the
    palette's tree, right-click it and choose the menu `entry` (None where
    the drawing has no group)."""
    if not w.groups:
        return None
    path = rng.choice(w.groups)
    # The drawing's node, then the group's by the names down to it.
    nodes = ["0" + "".join(f"/{name}" for name in path[:k]) for k in range(len(path) + 1)]
    lines = []
    for node in nodes[:-1]:
        lines += ["UIACTION", PALETTE, f"expand 200 {node}"]
    # What the step works on, for the shrinker (World.picked_at).
    w.picked.append("GROUP")
    return lines + ["UIACTION", PALETTE, f"rclick 200 {nodes[-1]}", f"choose {entry}"]


def palette_to_block(rng, w):
    lines = palette_menu(rng, w, PALETTE_TO_BLOCK)
    return lines and Step("palette group block", lines)


def palette_dissolve(rng, w):
    lines = palette_menu(rng, w, PALETTE_DISSOLVE)
    return lines and Step("palette dissolve", lines)


def palette_origin(rng, w):
    """The palette types the origin request (cv 1003 19 and the group's id)
    into the command line, which asks for the new origin; the chart the
    request resumed afterwards is cancelled."""
    lines = palette_menu(rng, w, PALETTE_ORIGIN)
    if not lines:
        return None
    t, _ = placed(rng, w, 1)
    return Step("palette origin", lines + [t[0], "^C"])


def worklist_convert(code, name, kinds, grouped):
    """A picked entity added to the work list, then the work list's
    conversion `code` (17: its group blocks become groups, 18: its groups
    become group blocks) answered yes; the work list's chart it resumes is
    cancelled. Two undo steps: the addition and the conversion."""
    def maker(rng, w):
        p = pick(rng, w, kinds, grouped)
        return p and Step(name, ["cv 1000 5 x", w.typed(p[2]), "^C", f"cv 1002 {code} arg", "", "^C"], undos=2)
    maker.__name__ = name
    return maker


def pick_convert(code, name, kinds, grouped):
    """The work list emptied (cv 1002 0; ^C ends the chart it resumes), then
    the conversion `code` with the empty list: its chart asks for a pick and
    the question, and goes on asking for picks until cancelled."""
    def maker(rng, w):
        p = pick(rng, w, kinds, grouped)
        return p and Step(name, ["cv 1002 0 x", "^C", f"cv 1002 {code} arg", w.typed(p[2]), "", "^C"], undos=2)
    maker.__name__ = name
    return maker


worklist_to_block = worklist_convert(18, "cv worklist group block", None, True)
worklist_to_group = worklist_convert(17, "cv worklist block group", ("INSERT",), False)
pick_to_block = pick_convert(18, "cv pick group block", None, True)
pick_to_group = pick_convert(17, "cv pick block group", ("INSERT",), False)
group_dissolve = picked("cv group dissolve", None, lambda r, w, p: ["cv 1000 17 x", p, "", "^C"], grouped=True)
group_origin = picked("cv group origin", None, lambda r, w, p: ["cv 1000 92 x", p, offset_of(r, p, w), "^C"],
                      grouped=True)


def around(rng, x, y, h):
    """The vertices of a polygon about (x, y), typed: three to five corners
    at the distance h, at angles turned by a random amount."""
    n = rng.choice([3, 4, 5])
    turn = rng.random() * 2 * math.pi / n
    angles = [turn + 2 * math.pi * k / n for k in range(n)]
    return [f"{fmt(x + h * math.cos(a), 3)},{fmt(y + h * math.sin(a), 3)}" for a in angles]


def closed(rng, vertices):
    """A polygon as the stretch charts take it: its last vertex given twice,
    or by an empty input, which gives it again."""
    return vertices + [rng.choice([vertices[-1], ""])]


def stretch_polygon(rng, w):
    """The work list's polygon stretch: a polygon about a characteristic
    point of what the session drew or a point a dimension measures from,
    closed, then the displacement; at times a second one in the same run of
    the chart, which repeats (one undo step for the whole run)."""
    # The polygon that selects what moves is one of the view: where the
    # UCS's plane does not face it, it takes what shows there, not what lies
    # in the plane (an edge-on or slanted plane shows other things at a point).
    if not w.facing_view():
        return None
    points = w.plane_points() + [q for ends, _ in w.dims.values() for q in ends if w.in_plane(q)]
    if not points:
        return None
    lines = ["cv 1000 43 x"]
    for _ in range(rng.choice([1, 1, 2])):
        x, y = (float(v) for v in w.typed(rng.choice(points)).split(",")[:2])
        lines += closed(rng, around(rng, x, y, rng.choice([3, 6, 10, 30]))) + shift(rng, w)
    return Step("cv stretch polygon", lines + ["^C"])


def dim_to_stretch(rng, w):
    """A pick of a dimension the value stretch takes (aligned, rotated or
    ordinate), one of its two measured points and its measured value; None
    where the drawing has none in the UCS's plane."""
    found = [p for p in w.picks if p[0] == "DIMENSION" and p[1] in w.dims and w.in_plane(p[2])
             and all(w.in_plane(q) for q in w.dims[p[1]][0])]
    if not found:
        return None
    p = rng.choice(found)
    w.picked.append("PART" if len(p) > 3 and p[3] == "part" else "GROUP" if len(p) > 3 and p[3] else p[0])
    ends, measured = w.dims[p[1]]
    return p, rng.choice(ends), measured


def new_value(rng, measured):
    """The value a dimension is stretched to: its own (nothing moves), one
    near it, or a round one; or the prompt cancelled, which goes on with the
    shown value (nothing moves either)."""
    how = rng.random()
    if how < 0.05:
        return "^C"
    if how < 0.15 or measured is None:
        return fmt(measured or 10, 3)
    if how < 0.7:
        return fmt(max(1, measured + rng.choice([-10, -5, 5, 10, 20])), 3)
    return fmt(rng.choice([10, 25, 40, 60]))


def value_stretch(name, sub, frame):
    """A dimension stretched to a typed value by what `frame(rng, w, p)`
    types about one of its measured points p (a window or a polygon). One
    stretch a run of the chart: a second dimension's pick would be taken from
    the drawing before the first stretch, which may have moved it; a pick
    that then finds nothing puts every later line at the wrong prompt, down
    to the value prompt, whose cancel goes on with the chart."""
    def maker(rng, w):
        found = dim_to_stretch(rng, w)
        if not found:
            return None
        p, end, measured = found
        return Step(name, [f"cv 1000 {sub} x", w.typed(p[2]), new_value(rng, measured)] + frame(rng, w, end) + ["^C"])
    maker.__name__ = name
    return maker


def window_about(rng, w, p, sizes=(1, 2, 5, 15)):
    """Two corners of a window about the world point p, of a half width of
    `sizes`. A window is a rectangle of the view (the world's plan), whatever
    the UCS: where the UCS's plane is the world's, the corners are taken in
    the world so that a UCS turned about Z does not flatten it; in a tilted
    UCS, in the UCS."""
    h = rng.choice(sizes)
    _, x, y = w.ucs
    if abs(x[2]) < 1e-9 and abs(y[2]) < 1e-9:
        z = p[2] if len(p) > 2 else 0.0
        return [w.typed((p[0] - h, p[1] - h, z)), w.typed((p[0] + h, p[1] + h, z))]
    u, v = (float(c) for c in w.typed(p).split(",")[:2])
    return [f"{fmt(u - h)},{fmt(v - h)}", f"{fmt(u + h)},{fmt(v + h)}"]


def polygon_about(rng, w, p):
    u, v = (float(c) for c in w.typed(p).split(",")[:2])
    return closed(rng, around(rng, u, v, rng.choice([1.5, 3, 6, 20])))


stretch_dim = value_stretch("cv stretch dim", 19, window_about)
stretch_dim_polygon = value_stretch("cv stretch dim polygon", 44, polygon_about)
def joint_points(rng, w):
    """Start, direction and end point of a joint in the side view, typed in
    the UCS: mostly across what the session drew (from one characteristic
    point to another, so the clamp length is what lies between them), else
    at typed points; the direction point lies between them."""
    plane = w.plane_points()
    a = b = None
    if len(plane) >= 2 and rng.random() < 0.7:
        a, b = rng.sample(plane, 2)
        if math.dist(a[:2], b[:2]) < 5:
            a = b = None
    if a is None:
        _, (a, b) = placed(rng, w, 2)
    f = rng.choice([0.25, 0.4, 0.5, 0.7])
    m = tuple(a[i] + f * (b[i] - a[i]) for i in range(2)) + (a[2] if len(a) > 2 else 0.0,)
    typed = [w.typed(p) for p in (a, m, b)]
    if len(set(typed)) < 3:
        return None
    return typed, [a, m, b]


def joint(rng, w):
    """A bolted joint from the shipped joint library (chosen in the main
    dialog, or already shown: the place command opens the library used
    last) in a size and with a screw of the component table: in the side
    view across what the session drew, in a view from the left or the right
    at one point, or now and then in 3D. (Its edit as the last entity,
    `(entlast)`, is a step of its own: see joint_edit.)"""
    # Every screw and size of the shipped library (two screws, three sizes),
    # the size chosen before or after the screw.
    chosen = [f"select sizelist {rng.randrange(0, 3)}", f"select screwlist {rng.randrange(0, 2)}"]
    if rng.random() < 0.5:
        chosen.reverse()
    lines = ["(C:fKelmonda)", "select libralist 1"] + chosen
    view = rng.choices([1, 2, 3, 5], [6, 1, 1, 1])[0]
    lines += [f"press butt{view}", "ok"]
    if view == 1:
        found = joint_points(rng, w)
        if not found:
            return None
        typed, world = found
    elif view in (2, 3):
        typed, world = placed(rng, w, 1)
    else:
        # 3D: the start in the UCS's plane, the end above it.
        typed, world = placed(rng, w, 1)
        h = rng.choice([20, 45, 60])
        typed = typed + [f"{typed[0]},{h}"]
        world = world + [None]
    # The UCS check runs it in the world too, where the UCS's Z axis is the
    # world's: a joint is built in world coordinates, its parts at the world
    # elevations of their regions (stacked for the plan view), so in a UCS
    # tilted or turned over they do not move with the UCS as a shape would.
    # A view from the left or right, at one point, lies along the UCS's X
    # axis as a part placed there does: the same in the world only where the
    # UCS is moved, not turned.
    o, x, y = w.ucs
    flat = abs(x[2]) < 1e-9 and abs(y[2]) < 1e-9 and x[0] * y[1] - x[1] * y[0] > 0
    place = flat and (view == 1 or (view in (2, 3) and abs(x[0] - 1) < 1e-9))
    return Step("joint", lines + typed, place=place, typed=typed if place else [], world=world if place else [])


def joint_pick(rng, w, joints=True, kinds=None):
    """A pick of a member or marker of a bolted joint (`joints` False: of a
    variant part that is no joint), typed where it shows in the view: the
    parts of a joint lie at the elevations of their regions, off the UCS's
    plane, and the view looks along the world's Z axis, so the point is
    typed in the plane of a UCS whose Z axis is the world's (none in a
    tilted UCS)."""
    o, x, y = w.ucs
    if abs(x[2]) > 1e-9 or abs(y[2]) > 1e-9:
        return None
    found = [p for p in w.picks if (p[1] in w.joints) == joints and (joints or p[3] == "part")
             and (kinds is None or p[0] in kinds)]
    if not found:
        return None
    p = rng.choice(found)
    w.picked.append("PART" if p[3] == "part" else "GROUP" if p[3] else p[0])
    w.picked_handles.append(p[1])
    d = [p[2][i] - o[i] for i in range(2)]
    return f"{fmt(d[0] * x[0] + d[1] * x[1])},{fmt(d[0] * y[0] + d[1] * y[1])}"


def joint_edit(rng, w):
    """A placed joint edited with another size or screw: by the plug-in's
    edit on a member or marker, or by the group edit (cv 1000 101, which
    asks for the next part after it: ^C ends it); or, where the drawing's
    last entity belongs to a joint (as after its placement), the plug-in's
    edit of `(entlast)`."""
    choices = [f"select sizelist {rng.randrange(0, 3)}", f"select screwlist {rng.randrange(0, 2)}", "ok"]
    # A joint with an element on a locked layer is left alone: the edit
    # says so and opens no dialog, so the answers would go to the command
    # line.
    if w.last in w.joints and rng.random() < 0.3:
        return Step("joint edit", ["(C:fKelmondaEdit (entlast))"] + ([] if w.last in w.parts_locked else choices))
    at = joint_pick(rng, w)
    if not at:
        return None
    if w.picked_handles[-1] in w.parts_locked:
        choices = []
    if rng.random() < 0.5:
        return Step("joint edit", ["(C:fKelmondaEdit)", at] + choices)
    return Step("joint edit", ["cv 1000 101 x", at] + choices + ["^C"])


def facing_curve(w, handle):
    """Whether the curve of `handle` is no arc or circle, or one whose plane
    lies parallel to the UCS's (its normal along the UCS's Z axis, either
    way)."""
    curve = w.shown.curves.get(handle) if w.shown is not None else None
    if curve is None or curve[0] != "CIRCLE":
        return True
    n, z = curve[3], z_of(w.ucs[1], w.ucs[2])
    size = math.sqrt(sum(c * c for c in n))
    return size > 0 and abs(abs(sum(n[i] * z[i] for i in range(3))) / size - 1) < 1e-9


def joint_dim(rng, w):
    """A dimension on a line or circle of a joint (cv 1000 25), which an
    edit of the joint is to keep linked to the new joint's line."""
    at = joint_pick(rng, w, kinds=CURVES)
    if not at:
        return None
    # An arc or circle tilted against the UCS's plane (of a joint placed in
    # a tilted UCS, picked where it shows in the world's plan) gets no
    # dimension: the chart says it does not lie in the drawing plane and
    # ends, so no dimension line point follows and the cancel meets the
    # command line.
    if not facing_curve(w, w.picked_handles[-1]):
        return Step("joint dim", ["cv 1000 25 x", at, "^C"], expect=[], ends_at="Command:")
    return Step("joint dim", ["cv 1000 25 x", at, w.typed(near(rng, w, at))] + DIM_END)


def part_level(rng, w):
    """A placed part or joint lifted to another level by the plug-in's
    properties on a member or marker."""
    at = joint_pick(rng, w, joints=rng.random() < 0.7)
    if not at:
        return None
    # On a locked layer, as the edit (joint_edit): no dialog.
    level = [] if w.picked_handles[-1] in w.parts_locked else [f"set regionedb {rng.choice([0, 2, 5, 12])}", "ok"]
    return Step("part level", ["(C:fKelmondaProp)", at] + level)


# ---------------------------------------------------------------- the suite's corners, axes, parallels
# Each chart repeats until Esc; the answers asked before the first pick
# (radius, distances, length and angle) are typed first.

def chamfer_settings(rng):
    """CHAMMODE set by the suite's setting (cv 1006 36, a request of its own,
    which resumes the remembered chart: ^C ends that again, as in `hatch`)
    and the chamfer chart's first answers: two distances with 0, a length
    and an angle with 1. The step's name says which."""
    mode = rng.choice([0, 1])
    if mode:
        answers = [fmt(rng.choice([2, 5, 8])), fmt(rng.choice([30, 45, 60]))]
    else:
        answers = [fmt(rng.choice([2, 5])), fmt(rng.choice([3, 5, 10]))]
    return ("angle" if mode else "distances"), [f"cv 1006 36 {mode}", "^C", "cv 1000 39 x"] + answers


def suite_chamfer(rng, w):
    """Two picked lines chamfered (members of parts too: the chart picks
    lines only, so a part's face over them is passed by)."""
    p = two_picks(rng, w, ("LINE",))
    if not p:
        return None
    how, lines = chamfer_settings(rng)
    return Step(f"cv chamfer {how}", lines + [p[0], p[1], "^C"], undos=2)


def suite_fillet(rng, w):
    """Two picked curves filleted (cv 1000 40, the radius asked first)."""
    p = two_picks(rng, w, ("LINE", "ARC", "CIRCLE"))
    return p and Step("cv fillet", ["cv 1000 40 x", fmt(rng.choice([0, 3, 5, 10])), p[0], p[1], "^C"])


def suite_fillet_corner(rng, w):
    """A fillet at a picked corner (cv 1000 41, the radius asked first): a
    characteristic point of the drawing, where two curves may meet."""
    # Two curves through the corner, seen so by the view too. In a UCS turned
    # against the view two must pass through it in space: with one, the
    # chart widens its pick box about the corner until it takes a second
    # curve, and that box stands square to the screen, so it covers another
    # part of the drawing in the UCS than about the same corner in the world
    # (which curve it takes there the world's twin cannot carry).
    o, x, y = w.ucs
    turned = abs(x[0] - 1) > 1e-9 or abs(y[1] - 1) > 1e-9
    corners = [p for p in w.plane_points() if w.seen_alike(p, 2)
               and (not turned or len((w.shown.alike(p) if w.shown is not None else None) or ()) >= 2)]
    if not corners:
        return None
    at = rng.choice(corners)
    w.picked.append("CORNER")
    return Step("cv fillet corner", ["cv 1000 41 x", fmt(rng.choice([0, 3, 5, 10])), w.typed(at), "^C"])


def _seen_on(m, a, b):
    """Whether the world point `m` shows on the line from a to b, seen along
    the view (the world's Z axis)."""
    dx, dy = b[0] - a[0], b[1] - a[1]
    n = dx * dx + dy * dy
    t = 0.0 if n == 0 else max(0.0, min(1.0, ((m[0] - a[0]) * dx + (m[1] - a[1]) * dy) / n))
    return math.hypot(a[0] + t * dx - m[0], a[1] + t * dy - m[1]) <= 1e-3


def suite_corner_placed(rng, w):
    """A chain of two lines drawn at typed points and its corner chamfered or
    filleted by the suite's charts in the same step: a placing step, which
    the UCS check runs again in the world (the corner's picks are typed
    points too). Two undo steps (three with the CHAMMODE setting)."""
    t, p = placed(rng, w, 3)
    if w.ortho:
        # ORTHOMODE holds each point of the chain to the UCS's axes through
        # the one before (to the X axis where both are as far), so the chain
        # is typed as the chart draws it. Typed as placed, its lines would lie
        # off the corner and the middles picked below: picks at nothing, which
        # the pick box, widened until it takes a line, answers with whatever
        # lies nearest as the view shows it, another line in a UCS turned
        # against the view than in the world. Held points are typed alike
        # with ORTHOMODE off too (the UCS check's side run, a fresh drawing).
        u = [tuple(float(v) for v in s.split(",")) for s in t]
        for k in (1, 2):
            (x0, y0), (x1, y1) = u[k - 1], u[k]
            u[k] = (x1, y0) if abs(x1 - x0) >= abs(y1 - y0) else (x0, y1)
        t, p = [f"{fmt(x)},{fmt(y)}" for x, y in u], [w.to_world(q) for q in u]
    a, b, c = p
    # Lines of a chain of three distinct points that are not in a line.
    if abs((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])) < 1e-6:
        return None
    chain = ["cv 1000 4 x", t[0], t[1], t[2], "^C"]
    how = rng.choice(["fillet", "corner", "chamfer"])
    # Where the view does not face the plane, the picks (the corner, or each
    # line's middle) must show nothing of the drawing, nor the other line's
    # stroke, that does not lie there in the plane too.
    mids = [tuple((u + v) / 2 for u, v in zip(q, r)) for q, r in ((a, b), (b, c))]
    if not w.facing_view():
        at = [b] if how == "corner" else mids
        if not all(w.seen_alike(q) and not w.shown.at(q) for q in at):
            return None
        if how != "corner" and any(_seen_on(m, q, r) for m, (q, r) in zip(mids, ((b, c), (a, b)))):
            return None
    if how == "chamfer":
        # Each line picked at its middle, typed in the UCS like the corners.
        typed = [w.typed(m) for m in mids]
        kind, settings = chamfer_settings(rng)
        return Step(f"cv chain chamfer {kind}", chain + settings + typed + ["^C"], place=True, typed=t + typed,
                    world=p + mids, undos=3, drawn=len(chain))
    r = fmt(rng.choice([0, 3, 5, 10]))
    if how == "corner":
        return Step("cv chain fillet corner", chain + ["cv 1000 41 x", r, t[1], "^C"], place=True, typed=t, world=p,
                    undos=2, drawn=len(chain))
    typed = [w.typed(m) for m in mids]
    return Step("cv chain fillet", chain + ["cv 1000 40 x", r] + typed + ["^C"], place=True, typed=t + typed,
                world=p + mids, undos=2, drawn=len(chain))


def centre_axis(rng, w):
    """A centre axis (cv 1000 35) of a picked arc, or the middle
    perpendicular of a picked line, cut at two typed points."""
    p = pick(rng, w, ("LINE", "ARC"))
    if not p:
        return None
    at = w.typed(p[2])
    return Step("cv centre axis", ["cv 1000 35 x", at, offset_of(rng, at, w), offset_of(rng, at, w), "^C"])


def off_curve(w, handle, typed, margin=1e-2):
    """Whether the typed point lies clearly off the curve of `handle`
    extended (a line's whole line, an arc's circle), seen along the UCS's
    normal; True where the curve is not known or is a circle not parallel to
    the UCS's plane (seen as an ellipse, which a grid point does not meet)."""
    curve = w.shown.curves.get(handle) if w.shown is not None else None
    if curve is None:
        return True
    o, x, y = w.ucs

    def uv(p):
        d = [p[i] - o[i] for i in range(3)]
        return (sum(d[i] * x[i] for i in range(3)), sum(d[i] * y[i] for i in range(3)))
    q = tuple(float(v) for v in typed.split(",")[:2])
    if curve[0] == "LINE":
        a, b = uv(curve[1]), uv(curve[2])
        d = math.dist(a, b)
        if d < 1e-9:
            return math.dist(a, q) > margin
        cross = (b[0] - a[0]) * (q[1] - a[1]) - (b[1] - a[1]) * (q[0] - a[0])
        return abs(cross) / d > margin
    _, centre, radius, normal = curve
    z = z_of(x, y)
    n = math.sqrt(sum(c * c for c in normal)) or 1.0
    if abs(abs(sum(normal[i] * z[i] for i in range(3))) / n - 1) > 1e-9:
        return True
    return abs(math.dist(uv(centre), q) - radius) > margin


def perpendicular(rng, w):
    """A perpendicular (cv 1000 36) from a typed point onto a picked curve.
    The point is not typed on the curve's line or circle: its foot is then
    the point itself, which the chart refuses (text 10) only where the two
    are equal within the host's tolerance (1e-10), and a typed point, rounded
    to six decimals, lies up to 1e-6 off a line that passes through it: the
    chart draws a perpendicular of that length, as its rule says, which is
    no line a drafter means."""
    p = pick(rng, w, CURVES)
    if not p:
        return None
    at = w.typed(p[2])
    for _ in range(10):
        to = offset_of(rng, at, w)
        if off_curve(w, p[1], to):
            return Step("cv perpendicular", ["cv 1000 36 x", at, to, "^C"])
    return None


def parallel(rng, w):
    """A parallel (cv 1000 37) at a distance asked first, to the side of the
    pick; or (cv 1000 38) through a typed point."""
    p = pick(rng, w, CURVES)
    if not p:
        return None
    at = w.typed(p[2])
    if rng.random() < 0.5:
        return Step("cv parallel", ["cv 1000 37 x", fmt(rng.choice([2, 5, 10, 20])), at, "^C"])
    return Step("cv parallel through", ["cv 1000 38 x", at, offset_of(rng, at, w), "^C"])


# ---------------------------------------------------------------- tolerances, symbols, balloons, hatches
# What the suite's commands do with what a user protects is checked on every
# step (invariants.protected and invariants.said_locked); the host's commands
# of the protected-layer table are steps of their own here.

# After which of its lines each dimension request has placed a dimension,
# whose tolerance it then asks for (with tolerances on): the position of a
# two-point or two-line angle's dimension line, that of an entity's or an
# arc's, each point of a chain after the first dimension, the text place of
# an ordinate's origin and each point after it.
PLACED_AT = {"cv 1000 24 x": (3,), "cv 1000 25 x": (2,), "cv 1000 27 x": (3,), "cv 1000 28 x": (2,),
             "cv 1000 29 x": (3, 4), "cv 1000 63 x": (3, 4), "cv 1000 87 x": (2, 3)}


def tolerance_answers(rng):
    """A tolerance as the prompt takes it: symmetric (Enter, the value),
    deviations (upper, lower) or a pair of texts."""
    return rng.choice([["", fmt(rng.choice([0.1, 0.05]))], ["_a", "0.1", "-0.2"], ["_t", "H7", "g6"]])


# The prompt a tolerance's first answer answers; any prompt for the other
# lines of a toleranced step.
TOLERANCE = r"^Toleranz: "
ANY = ""


def tolerance_dim(rng, w):
    """Tolerances on (cv 1006 57 1, a setting of its own, which resumes the
    remembered chart: ^C ends it), then a dimension of any kind, its
    tolerance answered after each dimension it places: two points, an
    entity, two lines' angle, an arc's three-point angle, a chain, a
    running chain, an ordinate. Two undo steps. Typed a line at a time: a
    point the chart refuses (one on an entity of another scale, see MISSED)
    places no dimension and is asked again, and the step ends there instead
    of giving its tolerance to the point prompt."""
    makers = [two_point_dim, entity_dim, angle_dim, arc_angle, continued_dim, running_dim, ordinate_dim]
    for _ in range(5):
        dim = rng.choice(makers)(rng, w)
        if dim is not None:
            return toleranced(dim, lambda: tolerance_answers(rng))
    return None


def toleranced(dim, answers, placed=None):
    """The dimension step `dim` with tolerances on, the answers of a
    tolerance (`answers()`, one call each) after each of its lines that
    place a dimension (`placed`, those of PLACED_AT when None)."""
    lines, prompts = ["cv 1006 57 1", "^C"], [COMMAND, ANY]
    for k, line in enumerate(dim.lines):
        lines.append(line)
        prompts.append(COMMAND if k == 0 else ANY)
        if k in (PLACED_AT.get(dim.lines[0], ()) if placed is None else placed):
            given = answers()
            lines += given
            prompts += [TOLERANCE] + [ANY] * (len(given) - 1)
    return Step(f"{dim.name} toleranced", lines, undos=2, prompts=prompts)


def tolerance_off(rng, w):
    """Tolerances off again (a dimension step meets them on or off: see DIM_END)."""
    return Step("cv tolerances off", ["cv 1006 57 0", "^C"])


def symbol(rng, w):
    """A standard part with attributes (a screw, as a frame with attributes
    is a group whose marker carries them) placed, stored as a symbol drawing
    (cv 1000 51: picked on its head, its base point, the file) and that
    symbol inserted elsewhere (cv 1003 6: its attributes asked one by one,
    kept, then the place and the turn). Three undo steps, the first the
    part's, which draws on its own."""
    # The part's pick is typed beside its insertion point in the UCS's
    # plane, where the view shows the part only where that plane is the
    # world's (see joint_pick).
    _, ux, uy = w.ucs
    if abs(ux[2]) > 1e-9 or abs(uy[2]) > 1e-9:
        return None
    # A part placed on a current layer that is off or frozen is not shown,
    # and the store's pick of it finds nothing: its later answers would go
    # to the command line.
    if w.current_hidden:
        return None
    # The screw's head ends at its insertion point in a line across the
    # shaft, 6.5 to either side at drawing scale 1 (1.3 at scale 5): a point
    # 1 from the insertion point along the UCS's Y axis lies on it at every
    # drawing scale a session sets. The store's pick takes the entity
    # nearest to it in a box it widens until it catches one, so the point is
    # one where nothing the drawing holds lies near in the view, which then
    # holds the screw alone (as the other steps' picks are offered: see
    # drawing.pick_points).
    for _ in range(20):
        (t0, t1), _ = placed(rng, w, 2)
        x, y = (float(v) for v in t0.split(","))
        at = w.to_world((x, y + 1))
        if w.shown is None or w.shown.clear(at, SYMBOL_PICK_CLEAR):
            break
    else:
        return None
    path = f"C:\\S{rng.randrange(10 ** 6)}.dwg"
    part = ["(C:fKelmonda)", "select libralist 0", "select varialist 0", "select valuelist 1", "ok",
            f"set edb1 {rng.choice([30, 40, 50])}", "ok", t0, "0"]
    return Step("cv symbol", part + ["cv 1000 51 x", f"{fmt(x)},{fmt(y + 1)}", t0, path, "^C",
                                     f"cv 1003 6 {path}", "", "", "", t1, "0", "^C"], undos=3, drawn=len(part))


# How far from the symbol step's pick nothing else may lie: more than the
# suite's first pick box reaches (its half side 0.0025 of the view's height,
# 297 as a session's drawing shows it, across its diagonal).
SYMBOL_PICK_CLEAR = 2.0


def frame_symbol(rng, w):
    """A title block: two rectangles, a text and three attribute definitions
    (TITEL, ZNR, MASSSTAB) drawn right of all the drawing holds, windowed
    into the emptied work list and made a group, stored as a symbol (cv 1000
    51: picked on its outer corner, its base point, the file) and inserted
    (cv 1003 6: its attributes asked one by one, typed or kept, then the
    place and the turn). It is no part: the lists give it no row and fold
    none into it. A window is the view's, so only in the world's UCS."""
    if not w.world_ucs():
        return None
    # What is drawn on a locked current layer cannot join a group, and what is
    # drawn on an off or frozen one is not shown, so the window takes none of
    # it: the title block would be no group, and its name and the store's
    # answers would go to the command line.
    if w.current_locked or w.current_hidden:
        return None
    reach = [p[2][0] for p in w.picks] + [p[0] for p in w.points]
    x0 = max([600.0] + [x + 100 for x in reach if abs(x) < 1e6])
    x0, y0 = math.ceil(x0 / 5) * 5, rng.randrange(0, 40) * 5

    def at(dx, dy):
        return f"{fmt(x0 + dx)},{fmt(y0 + dy)}"
    name = rng.choice(["Rahmen", "Schriftfeld"])
    path = f"C:\\F{rng.randrange(10 ** 6)}.dwg"
    requests = [
        ["cv 1002 0 x", "^C"],
        ["cv 1000 2 x", at(0, 0), at(120, 80), "^C"],
        ["cv 1000 2 x", at(60, 0), at(120, 25), "^C"],
        ["_text", at(62, 18), "2.5", "0", name],
    ] + [["ATTDEF", "", tag, tag, "", at(dx, dy), "2.5", "0"]
         for tag, dx, dy in (("TITEL", 62, 12), ("ZNR", 62, 4), ("MASSSTAB", 100, 4))] + [
        ["cv 1000 6 x", at(-5, -5), at(125, 85), "^C"],
        ["cv 1002 2 arg", name, "^C"],
        ["cv 1000 51 x", at(120, 80), at(0, 0), path, "^C"],
    ]
    answers = [rng.choice(["", "Getriebe"]), rng.choice(["", "ZN-4711"]), rng.choice(["", "1:2"])]
    (t,), _ = placed(rng, w, 1)
    lines, marks = [], []
    for request in requests:
        lines += request
        marks.append(len(lines))
    lines += [f"cv 1003 6 {path}", *answers, t, "0", "^C"]
    return Step("cv title block", lines, undos=len(marks) + 1, marks=marks)


# The attributes a balloon asks for (the shipped cvposnr.txt): its number,
# then article number, name, quantity, material, standard.
BALLOON_ANSWERS = 6


def balloon(rng, w):
    """A balloon (cv 1000 75) on a part or anything else picked, at a typed
    place: its attributes asked one by one, kept or a name typed; the chart
    repeats until ^C."""
    p = pick(rng, w)
    if not p:
        return None
    at = w.typed(p[2])
    answers = [""] * BALLOON_ANSWERS
    if rng.random() < 0.3:
        answers[2] = rng.choice(["Welle", "Lager"])
    # On a locked current layer the balloon is drawn whole, but its
    # attributes lie on that layer: the host's attribute dialog says so and
    # asks nothing, so answers would go to the request's next prompts.
    if w.current_locked:
        answers = []
    return Step("cv balloon", ["cv 1000 75 x", at, offset_of(rng, at, w)] + answers + ["^C"])


def balloon_renumbered(rng, w):
    """A balloon picked and renumbered (cv 1000 76: its attributes asked
    again, the number first)."""
    found = [p for p in w.picks if p[1] in w.balloons and w.in_plane(p[2])]
    if not found:
        return None
    p = rng.choice(found)
    w.picked.append("INSERT")
    w.picked_handles.append(p[1])
    answers = [str(rng.randrange(1, 20))] + [""] * (BALLOON_ANSWERS - 1)
    # Attributes on a locked layer: the dialog says so and asks nothing.
    if p[1] in w.balloons_locked:
        answers = []
    return Step("cv balloon renumbered", ["cv 1000 76 x", w.typed(p[2])] + answers + ["^C"])


def host_hatch(rng, w):
    """The host's HATCH (-HATCH) at a point inside an outline."""
    inside = [p for p in w.inside if w.in_plane(p)]
    if not inside:
        return None
    return Step("HATCH", ["_-hatch", w.typed(rng.choice(inside)), ""],
                prompts=[COMMAND, "internal point", "internal point"])


def host_pedit(rng, w):
    """PEDIT of a line or arc: made a polyline and closed."""
    p = pick(rng, w, ("LINE", "ARC"))
    return p and Step("PEDIT", ["_pedit", w.typed(p[2]), "", "_c", ""],
                      prompts=[COMMAND, "Select polyline", "turn it into one", "Enter an option", "Enter an option"])


def host_ddedit(rng, w):
    p = pick(rng, w, ("TEXT", "MTEXT"))
    return p and Step("DDEDIT", ["_ddedit", w.typed(p[2]), rng.choice(["Lager", "B-B"]), ""],
                      prompts=[COMMAND, "annotation object", "Text", "annotation object"])


def host_cutclip(rng, w):
    """CUTCLIP of a picked entity (a paste of the clipboard is PASTECLIP's)."""
    p = pick(rng, w)
    return p and Step("CUTCLIP", ["_cutclip", w.typed(p[2]), ""], prompts=list(PICKED))


def host_dimoverride(rng, w):
    p = pick(rng, w, ("DIMENSION",))
    return p and Step("DIMOVERRIDE", ["_dimoverride", "_dimtxt", fmt(rng.choice([2.5, 5])), "", w.typed(p[2]), ""],
                      prompts=[COMMAND, "variable name", "new value", "variable name", SELECT, SELECT])


# (maker, weight)
TABLE = [
    (host_line, 6), (host_circle, 4), (suite_line, 6), (suite_circle, 4),
    (suite_rectangle, 2), (suite_chain, 2), (suite_arc, 2), (suite_arc3, 2), (suite_polygon, 1),
    (suite_text, 1), (hatch, 1),
    (host_move, 4), (host_copy, 3), (host_erase, 2), (host_offset, 1), (host_fillet, 1), (host_chamfer, 1),
    (host_explode, 1), (pasteclip, 1), (insert_drawing, 1), (host_array, 1),
    (two_point_dim, 8), (entity_dim, 3), (angle_dim, 2), (three_point_angle, 1), (continued_dim, 2),
    (running_dim, 2), (ordinate_dim, 2), (dim_line_moved, 2), (dim_text_moved, 1), (dim_text_home, 1),
    (suite_move, 3), (suite_copy, 2), (suite_rotate, 2), (mirror, 1), (break_at, 1), (divide, 1),
    (erase_part, 1), (trim, 1), (stretch, 1), (worklist_add, 2), (group_worklist, 1), (group_rename, 1),
    (screw, 2), (part_edit, 2), (scale, 1), (layer, 2), (layer_state, 3), (part_list, 1), (tarvix_import, 1),
    (undo, 3), (undo_n, 1), (redo, 2), (reopen, 1),
    (ucs_z, 2), (ucs_origin, 1), (ucs_x, 1), (ucs_y, 1), (ucs_world, 2), (ucs_previous, 1), (ucs_named, 1),
    (stretch_polygon, 1), (stretch_dim, 1), (stretch_dim_polygon, 1),
    (joint, 2), (joint_edit, 2), (part_level, 1), (joint_dim, 1),
    (palette_to_block, 1), (palette_dissolve, 1), (palette_origin, 1), (worklist_to_block, 1),
    (worklist_to_group, 1), (pick_to_block, 1), (pick_to_group, 1), (group_dissolve, 1), (group_origin, 1),
    (suite_chamfer, 1), (suite_fillet, 1), (suite_fillet_corner, 1), (suite_corner_placed, 1), (centre_axis, 1),
    (perpendicular, 1), (parallel, 1), (cancelled_chart, 2), (enter_at_prompt, 1), (mirrtext, 1),
    (orthomode, 1), (row_turned, 1), (listed_transform, 1), (suite_ucs, 1),
    (tolerance_dim, 2), (tolerance_off, 1), (symbol, 1), (frame_symbol, 1), (balloon, 2), (balloon_renumbered, 1), (host_hatch, 1),
    (host_pedit, 1), (host_ddedit, 1), (host_cutclip, 1), (host_dimoverride, 1),
]


# The steps a session run in a frame (a UCS and scale of its own, with its
# twin in the world: see session.Frame) leaves out, and why: what they do
# does not carry from the world into a UCS as the typed points do.
WORLD_ONLY = {
    # The frame is the session's: a step that changes the UCS changes it.
    ucs_z: "changes the UCS", ucs_origin: "changes the UCS", ucs_x: "changes the UCS", ucs_y: "changes the UCS",
    ucs_world: "changes the UCS", ucs_previous: "changes the UCS", ucs_named: "changes the UCS",
    suite_ucs: "changes the UCS",
    # A window is a rectangle of the view, which looks along the world's Z
    # axis whatever the UCS: its corners typed in a UCS frame another region.
    stretch: "a window of the view", stretch_dim: "a window of the view",
    # So is a polygon that selects what a value stretch moves (the plain
    # polygon stretch runs where the UCS's plane faces the view).
    stretch_dim_polygon: "a polygon of the view",
    # WBLOCK * writes the drawing in the world's coordinates, which INSERT
    # then lays in the UCS: the session's drawing is the twin's moved once,
    # the inserted copy of it twice.
    insert_drawing: "the file holds the world's drawing",
    frame_symbol: "a window of the view",
    # It types no point: the converter lays the part out at its file's own
    # coordinates in the world.
    tarvix_import: "lays the part out in the world",
    # A balloon's block is built at its part point in the world's directions
    # (its number reads along the world's x axis whatever the UCS's turn).
    balloon: "its block lies in the world's directions",
    balloon_renumbered: "its block lies in the world's directions",
}


def scale_changes_alike(world, step):
    """Whether a step that sets the drawing scale (the request cv 1006 0, as
    the scale step and a setting after a cancelled chart type it) carries
    from the world into the UCS: only where the UCS's plane faces the view. A
    point the suite is typed takes the scale of what the view shows at it (a
    part or joint placed after it is drawn at that scale); a plane edge-on to
    the view or at a slant shows strokes of its other entities at a point
    where none lies in the plane, so that after a change of scale the
    session's point takes an old scale where its twin's keeps the new one.
    With one scale all along, what the point takes is the same either way."""
    return world.facing_view() or "cv 1006 0 x" not in step.lines


def next_step(rng, world, done=(), avoid=None, framed=False):
    """The next step of a session; `avoid(step, done)` leaves steps out, and
    a session in a frame the steps of WORLD_ONLY and a change of the scale
    where it would not carry alike (scale_changes_alike)."""
    table = [(m, wt) for m, wt in TABLE if not (framed and m in WORLD_ONLY)]
    makers = [m for m, _ in table]
    weights = [wt for _, wt in table]
    for _ in range(100):
        world.picked, world.picked_handles = [], []
        step = rng.choices(makers, weights)[0](rng, world)
        if step is not None:
            step.picked = list(world.picked)
            step.locked = [k for k, h in enumerate(world.picked_handles) if h in world.locked]
        if step is not None and framed and not scale_changes_alike(world, step):
            continue
        if step is not None and not (avoid and avoid(step, done)):
            return step
    return host_line(rng, world)
