"""The table of steps a session is made of, and the generator that draws a
session from a seed. Each step is a recipe of script lines; its picks come
from the entities the session has made so far (a point on each, or their
characteristic points), so that steps meet each other's objects.

A step says what it is to the checks: `kind` "edit" (one undo step),
"undo"/"redo" (U, REDO, UNDO n: `count` steps), "reopen" (saved and opened
in a new process), "file" (a write that changes nothing); `place` marks a
step that only places new geometry at typed points (the UCS check runs it
again in the world)."""

import math
import random
from dataclasses import asdict, dataclass, field


@dataclass
class Step:
    name: str
    lines: list
    kind: str = "edit"
    count: int = 1
    place: bool = False
    # Points in the world of a placing step, as the UCS check types them.
    world: list = field(default_factory=list)

    def to_json(self):
        return asdict(self)

    @staticmethod
    def from_json(d):
        return Step(**d)


def fmt(v):
    """A number as a script types it: short, without -0."""
    v = round(v, 6) + 0.0
    return str(int(v)) if v == int(v) else f"{v:.6f}".rstrip("0")


class World:
    """What the generator knows of the drawing after the last step: the
    picks (kind, handle, world point) and characteristic points of its
    entities, and the current UCS (origin, x and y axes in the world)."""

    def __init__(self, picks=(), points=(), ucs=None, scale=1.0):
        self.picks = list(picks)
        self.points = list(points)
        self.ucs = ucs or ((0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (0.0, 1.0, 0.0))
        self.scale = scale

    def planar(self):
        _, x, y = self.ucs
        return abs(x[2]) < 1e-9 and abs(y[2]) < 1e-9

    def world_ucs(self):
        o, x, y = self.ucs
        return max(abs(c) for c in o) < 1e-9 and abs(x[0] - 1) < 1e-9 and abs(y[1] - 1) < 1e-9

    def typed(self, p):
        """A world point as typed in the current UCS."""
        o, x, y = self.ucs
        d = [p[i] - o[i] if i < len(p) else -o[i] for i in range(3)]
        z = (x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0])
        u = [sum(d[i] * a[i] for i in range(3)) for a in (x, y, z)]
        if abs(u[2]) < 1e-9:
            return f"{fmt(u[0])},{fmt(u[1])}"
        return f"{fmt(u[0])},{fmt(u[1])},{fmt(u[2])}"

    def to_world(self, u):
        """A point typed in the current UCS (x, y) as a world point."""
        o, x, y = self.ucs
        return tuple(o[i] + u[0] * x[i] + u[1] * y[i] for i in range(3))


# ---------------------------------------------------------------- helpers

def coord(rng):
    return (rng.randrange(0, 80) * 5, rng.randrange(0, 60) * 5)


def placed(rng, world, n):
    """n points typed in the UCS (rounded numbers) with their world points."""
    typed, points = [], []
    while len(typed) < n:
        u = coord(rng)
        if any(u == t for t in typed):
            continue
        typed.append(u)
        points.append(world.to_world(u))
    return [f"{fmt(a)},{fmt(b)}" for a, b in typed], points


def pick(rng, world, kinds=None):
    found = [p for p in world.picks if kinds is None or p[0] in kinds]
    return rng.choice(found) if found else None


def offset(rng):
    return f"{fmt(rng.randrange(-20, 21) * 5)},{fmt(rng.randrange(-20, 21) * 5)}"


# ---------------------------------------------------------------- the steps
# Each maker returns a Step, or None where the drawing offers nothing to work on.

def host_line(rng, w):
    t, p = placed(rng, w, 2)
    return Step("LINE", ["_line", t[0], t[1], ""], place=True, world=p)


def host_circle(rng, w):
    t, p = placed(rng, w, 1)
    return Step("CIRCLE", ["_circle", t[0], fmt(rng.randrange(1, 10) * 5)], place=True, world=p)


def suite_line(rng, w):
    t, p = placed(rng, w, 2)
    return Step("cv line", ["cv 1000 1 x", t[0], t[1], "^C"], place=True, world=p)


def suite_circle(rng, w):
    t, p = placed(rng, w, 1)
    r = rng.randrange(1, 10) * 5
    x, y = (float(v) for v in t[0].split(","))
    return Step("cv circle", ["cv 1000 14 x", t[0], f"{fmt(x + r)},{fmt(y)}", "^C"], place=True, world=p)


def host_move(rng, w):
    p = pick(rng, w)
    if not p:
        return None
    return Step("MOVE", ["_move", w.typed(p[2]), "", "0,0", offset(rng)])


def host_copy(rng, w):
    p = pick(rng, w)
    if not p:
        return None
    return Step("COPY", ["_copy", w.typed(p[2]), "", "0,0", offset(rng), ""])


def host_erase(rng, w):
    p = pick(rng, w)
    if not p:
        return None
    return Step("ERASE", ["_erase", w.typed(p[2]), ""])


def two_point_dim(rng, w):
    if len(w.points) < 2:
        return None
    a, b = rng.sample(w.points, 2)
    if math.dist(a[:2], b[:2]) < 1e-3:
        return None
    m = ((a[0] + b[0]) / 2 + rng.randrange(-4, 5) * 5, (a[1] + b[1]) / 2 + rng.randrange(-4, 5) * 5)
    return Step("cv dim", ["cv 1000 24 x", w.typed(a), w.typed(b), w.typed(m), "^C"])


def screw(rng, w):
    t, p = placed(rng, w, 1)
    return Step("screw", ["(C:fKelmonda)", "select libralist 0", "select varialist 0",
                          f"select valuelist {rng.randrange(0, 3)}", "ok",
                          f"set edb1 {rng.choice([30, 35, 40, 50])}", "ok", t[0], "0"])


def undo(rng, w):
    return Step("U", ["_u"], kind="undo")


def undo_n(rng, w):
    n = rng.randrange(2, 4)
    return Step(f"UNDO {n}", ["_undo", str(n)], kind="undo", count=n)


def redo(rng, w):
    return Step("REDO", ["_redo"], kind="redo")


def reopen(rng, w):
    return Step("save and reopen", [], kind="reopen")


# (maker, weight)
TABLE = [
    (host_line, 6), (host_circle, 4), (suite_line, 6), (suite_circle, 4),
    (host_move, 4), (host_copy, 3), (host_erase, 2),
    (two_point_dim, 8), (screw, 2),
    (undo, 3), (undo_n, 1), (redo, 2), (reopen, 1),
]


def next_step(rng, world, done=(), avoid=None):
    """The next step of a session; `avoid(step, done)` leaves steps out."""
    makers = [m for m, _ in TABLE]
    weights = [wt for _, wt in TABLE]
    for _ in range(100):
        step = rng.choices(makers, weights)[0](rng, world)
        if step is not None and not (avoid and avoid(step, done)):
            return step
    return host_line(rng, world)
