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
    # The step names whose meeting shows the fault; all must be in the session,
    # the last (a pattern of names) is the step after which it shows.
    steps: tuple
    # A pattern of the finding's text.
    pattern: str
    fault: str
    # The kind of entity the last of the steps picks ("PART" for a member of
    # a part or group), when that matters.
    picked: str = ""
    # What else the last step must be like, when that matters.
    when: object = None
    # Whether the fixed seeds can leave the steps out (False where no step
    # marks the fault; the fixed seeds then leave out the seed that meets it).
    avoidable: bool = True
    # The frames (session.Frame, a pattern of their names) a session must run
    # in to meet it; "" for any session.
    frame: str = ""


KNOWN = [
]


def names(steps):
    return {s.name.split(" ")[0] for s in steps} | {s.name for s in steps}


def avoided(step, done, frame=None):
    """Whether a fixed-seed session leaves out `step` after the steps `done`
    (in the frame `frame`, a session.Frame or None): it would complete the
    combination of a known open fault."""
    before = names(done)
    return any(k.avoidable and re.fullmatch(k.steps[-1], step.name) and all(s in before for s in k.steps[:-1])
               and (not k.picked or k.picked in step.picked) and (not k.when or k.when(step))
               and (not k.frame or (frame is not None and re.search(k.frame, frame.name))) for k in KNOWN)


def matches(invariant, steps, what):
    """The name of the known fault a finding stands for, or ""."""
    seen = names(steps)
    last = steps[-1] if steps else None
    for k in KNOWN:
        if last is None or not re.fullmatch(k.steps[-1], last.name):
            continue
        if (k.picked and k.picked not in last.picked) or (k.when and not k.when(last)):
            continue
        if k.invariant == invariant and all(s in seen for s in k.steps[:-1]) and re.search(k.pattern, what):
            return k.name
    return ""
