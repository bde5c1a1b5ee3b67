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
    # The kind of entity the last of the steps picks ("PART" for a member of
    # a part or group), when that matters.
    picked: str = ""


KNOWN = [
    Known("part moved, undo keeps its face", "undo", ("screw", "MOVE"), r"VERTEX",
          "U after MOVE of a variant part leaves the part's filled face (a polyface mesh) at the moved place",
          "PART"),
    Known("part copied, undo keeps its face", "undo", ("screw", "COPY"), r"VERTEX",
          "the same after COPY of a variant part", "PART"),
    Known("dimension line dragged, undo keeps its picture", "undo", ("cv dim line",), r"LINE|SOLID|TEXT",
          "U after dragging a dimension's line (cv 1000 26) leaves the dimension's picture (its block) dragged"),
    Known("dimension text dragged, undo keeps its picture", "undo", ("cv dim text",), r"LINE|SOLID|TEXT",
          "U after dragging a dimension's text (cv 1000 30) leaves the dimension's picture (its block) dragged"),
    Known("work list request takes the step before", "undo", ("cv worklist add",), r"said 'CV'",
          "U after a request that only fills the work list (cv 1000 5) takes back the step before it"),
    Known("group request takes the step before", "undo", ("cv group",), r"said 'CV'",
          "U after grouping the work list (cv 1002 2) takes back more than the grouping"),
    Known("dimension moved alone leaves its geometry", "links", ("MOVE",), r"off the extension line",
          "a two-point dimension linked to lines, moved alone with MOVE, no longer measures them", "DIMENSION"),
]


def names(steps):
    return {s.name.split(" ")[0] for s in steps} | {s.name for s in steps}


def avoided(step, done):
    """Whether a fixed-seed session leaves out `step` after the steps `done`:
    it would complete the combination of a known open fault."""
    before = names(done)
    return any(step.name == k.steps[-1] and all(s in before for s in k.steps[:-1])
               and (not k.picked or k.picked in step.picked) for k in KNOWN)


def matches(invariant, steps, what):
    """The name of the known fault a finding stands for, or ""."""
    seen = names(steps)
    last = steps[-1] if steps else None
    for k in KNOWN:
        if k.picked and (last is None or last.name != k.steps[-1] or k.picked not in last.picked):
            continue
        if k.invariant == invariant and all(s in seen for s in k.steps) and re.search(k.pattern, what):
            return k.name
    return ""
