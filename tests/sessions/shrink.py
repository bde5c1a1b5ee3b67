"""The shrinker: the fewest steps of a failing session that still break the
same invariant (chunks dropped, then single steps), then their numbers made
simpler where the failure stays."""

import re
import time

from steps import Step, fmt

NUMBER = re.compile(r"-?\d+(?:\.\d+)?")
POINT = re.compile(r"^@?-?\d+(?:\.\d+)?(?:,-?\d+(?:\.\d+)?){1,2}$")


def reduce(steps, fails, deadline):
    """ddmin over the steps: `fails(steps)` tells whether a list still fails."""
    n = 2
    while len(steps) >= 2 and time.monotonic() < deadline:
        size = max(1, len(steps) // n)
        chunks = [steps[i:i + size] for i in range(0, len(steps), size)]
        for k in range(len(chunks)):
            rest = [s for j, c in enumerate(chunks) if j != k for s in c]
            if rest and fails(rest):
                steps = rest
                n = max(n - 1, 2)
                break
            if time.monotonic() >= deadline:
                return steps
        else:
            if size == 1:
                break
            n = min(n * 2, len(steps))
    return steps


def simpler(value):
    """Rounder candidates for a number, roundest first."""
    v = float(value)
    out = []
    for step in (100, 50, 10):
        r = round(v / step) * step
        if r != v and fmt(r) not in out:
            out.append(fmt(r))
    return out


def simplify(steps, fails, deadline):
    """Each coordinate a placing step types made rounder while the failure
    stays (the other words of its lines, a chart's numbers, stay)."""
    steps = [Step.from_json(s.to_json()) for s in steps]
    for i, step in enumerate(steps):
        if not step.place:
            continue
        for j, line in enumerate(step.lines):
            if not POINT.match(line):
                continue
            for m in reversed(list(NUMBER.finditer(line))):
                for candidate in simpler(m.group()):
                    if time.monotonic() >= deadline:
                        return steps
                    trial = [Step.from_json(s.to_json()) for s in steps]
                    new = line[:m.start()] + candidate + line[m.end():]
                    trial[i].lines[j] = new
                    trial[i].typed, trial[i].world = [], []
                    if fails(trial):
                        steps, line = trial, new
                        break
    return steps


def shrink(steps, fails, seconds=300):
    deadline = time.monotonic() + seconds
    steps = reduce(list(steps), fails, deadline)
    return simplify(steps, fails, deadline)
