"""Faults the tester has found that are not mended yet. Each entry names the
invariant, the steps (or combination) it stands for and the fault in plain
words. The fixed seeds avoid these steps (`avoid`); a random run that meets
one still reports it, marked "known", and it does not count as a failure."""

import re
from dataclasses import dataclass


@dataclass
class Known:
    name: str
    invariant: str
    # The step names whose meeting shows the fault; all must be in the session.
    steps: tuple
    # A pattern of the finding's text.
    pattern: str
    fault: str


KNOWN: list[Known] = []


def names(steps):
    return {s.name.split(" ")[0] for s in steps} | {s.name for s in steps}


def avoided(step, done):
    """Whether a fixed-seed session leaves out `step` after the steps `done`:
    it would complete the combination of a known open fault."""
    before = names(done)
    return any(step.name in k.steps and all(s in before for s in k.steps if s != step.name) for k in KNOWN)


def matches(invariant, steps, what):
    """The name of the known fault a finding stands for, or ""."""
    seen = names(steps)
    for k in KNOWN:
        if k.invariant == invariant and all(s in seen for s in k.steps) and re.search(k.pattern, what):
            return k.name
    return ""
