"""The drafter's-day tester: generated sessions run in cvhost with every
module of the suite, invariants checked after every step. A failing session
is shrunk to the fewest steps that still fail; the shrunk script, its seed
and the invariant go to a file. Ends with one line
`sessions: S sessions, N steps, C checks, F failures`; exit status 0 only
when F is 0.

    main.py (--seed N | --seeds A,B,... | --minutes M [--seed BASE]) [--length L] [--jobs J]
            [--bin DIR] [--out DIR] [--no-shrink]
    main.py --replay FILE   (a shrunk script written by an earlier run)"""

import argparse
import concurrent.futures
import json
import os
import queue
import shutil
import sys
import tempfile
import time
from collections import Counter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from host import Host  # noqa: E402
from session import Session, own_host, prepared_root, scratch  # noqa: E402
from shrink import shrink  # noqa: E402
from steps import Step  # noqa: E402


def run_one(bindir, base, seed, length, steps=None, checks=None, avoid_known=False, frame=None, hosts=None):
    """One session in a folder of its own; (steps run, checks, failures, the
    steps, its frame). With `hosts` (Hosts), in the host the session before
    left, where its steps need none of their own."""
    work = tempfile.mkdtemp(prefix=f"s{seed}-", dir=base)
    shared = hosts is not None and not own_host(steps, frame)
    # A session in a frame starts a host of its own, as its twin does
    # (Session.start_frame), and leaves it for the next.
    host = hosts.take() if shared and not frame else None
    try:
        s = Session(bindir, work, seed=seed, length=length, steps=steps, checks=checks, avoid_known=avoid_known,
                    template=prepared_root(bindir, base), frame=frame, host=host, share=shared,
                    pool=hosts if shared else None)
        failures = s.run()
        if shared and not frame:
            hosts.give(s.left)
        return len(s.done), s.checks, failures, s.done, s.frame
    finally:
        shutil.rmtree(work, ignore_errors=True)


class Hosts:
    """The hosts handed from one session to the next, each session in a
    fresh drawing: its own (Session.left), that of its UCS checks' side runs
    (Session.give_back), and a session in a frame its own and its twin's
    together (role "frame", a pair). A start of the host with every
    module costs more than a short session's steps."""

    def __init__(self, bindir, base):
        self.bindir, self.base = bindir, base
        self.hosts = {}  # role: the host waiting for the next session
        self.made = []  # every host started, for what their ends report

    def take(self, role="main"):
        """The host of the role another session gave back; the main host is
        started when there is none (the others are the session's to start)."""
        host = self.hosts.pop(role, None)
        if host is None and role == "main":
            host = Host(self.bindir, self.root())
            self.made.append(host)
        return host

    def root(self):
        root = tempfile.mkdtemp(prefix="h-", dir=self.base)
        shutil.rmtree(root)
        shutil.copytree(prepared_root(self.bindir, self.base), root, symlinks=True, ignore=shutil.ignore_patterns("ipc"))
        return root

    def give(self, host, role="main"):
        """The host waits for the next session (none: the role has none)."""
        if host is None:
            self.hosts.pop(role, None)
            return
        given = host if isinstance(host, tuple) else (host,)
        self.made += [h for h in given if h not in self.made]
        old = self.hosts.get(role)
        if old is not None and old is not host:
            for h in old if isinstance(old, tuple) else (old,):
                h.close()
        self.hosts[role] = host

    def close(self):
        """Every host ended: whether the end of one reported a sanitizer
        finding (what it leaked shows only then)."""
        for host in self.made:
            host.close()
        reported = any(host.sanitizer_report() for host in self.made)
        self.hosts, self.made = {}, []
        return reported


def replay_all(bindir, base, paths, checks, jobs):
    """The scripts replayed `jobs` at a time, each job taking the next as it
    gets free: [(path, (steps run, checks,
    failures))] in the order of `paths`. Those that need no host of their own
    go on one after another in one host of each job, each in a fresh drawing
    (Host.fresh_drawing); a host that finds a fault ends there. What only a
    host's end shows (the sanitizer's leak report) is then checked for the
    scripts it ran: each replayed alone where its end reports one."""
    def share(part):
        out, hosts, ran = [], None, []

        def run(path, pool):
            data, steps = read_script(path)
            work = tempfile.mkdtemp(prefix="r-", dir=base)
            try:
                # A session in a frame starts a host of its own, as its twin
                # does (Session.start_frame), and leaves it for the next.
                given = pool.take() if pool and not data.get("frame") else None
                s = Session(bindir, work, seed=data.get("seed", 0), steps=steps, checks=checks,
                            template=prepared_root(bindir, base), frame=data.get("frame"), host=given,
                            share=pool is not None, pool=pool)
                s.run()
                return (len(s.done), s.checks, s.failures), s
            finally:
                shutil.rmtree(work, ignore_errors=True)

        def ended():
            # Where the end of a host reports a sanitizer finding, each
            # script the hosts ran is replayed alone.
            nonlocal out
            if hosts is not None and hosts.close():
                for j, path in ran:
                    again = run(path, None)[0]
                    out = [(k, again if k == j else r) for k, r in out]

        for i, path in part:
            data, steps = read_script(path)
            if own_host(steps, data.get("frame")) or data.get("alone"):
                out.append((i, run(path, None)[0]))
                continue
            if hosts is None:
                hosts, ran = Hosts(bindir, base), []
            result, s = run(path, hosts)
            out.append((i, result))
            ran.append((i, path))
            if s.failures:
                # The hosts end with a finding.
                ended()
                hosts = None
            elif not s.frame:
                hosts.give(s.left)
        ended()
        return out

    # Each job takes the next script as it gets free.
    pending = queue.Queue()
    for item in enumerate(paths):
        pending.put(item)

    def taken():
        while True:
            try:
                yield pending.get_nowait()
            except queue.Empty:
                return
    parts = [taken() for _ in range(jobs)]
    results = {}
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for done in pool.map(share, parts):
            results.update(dict(done))
    return [(path, results[i]) for i, path in enumerate(paths)]


def replayed(bindir, base, where, checks, jobs):
    """The script `where`, or every script of the folder `where`, replayed
    (replay_all), each finding printed with the script's file, a known one
    as known; (scripts, steps, checks, failures not known)."""
    paths = [where] if os.path.isfile(where) else sorted(
        os.path.join(where, n) for n in os.listdir(where) if n.endswith(".json"))
    sessions = steps_run = checks_run = failed = 0
    for path, (n, c, failures) in replay_all(bindir, base, paths, checks, jobs):
        sessions, steps_run, checks_run = sessions + 1, steps_run + n, checks_run + c
        for f in failures:
            print(f"{'known ' if f.known else 'FAILED '}{f.invariant}: {path}: {f}"
                  + (f" ({f.known})" if f.known else ""), flush=True)
            failed += 0 if f.known else 1
    return sessions, steps_run, checks_run, failed


def shrunk(bindir, base, failure, steps, checks, alongside=(), frame=None, seconds=300):
    """The fewest of `steps` that still show `failure`: tried in shared hosts
    with only its own invariant and health checked, then the steps kept run
    once alone in a host of their own with every check, as a replay of a
    found script and a user meet them. Where they do not fail so (the
    finding stood on what an earlier trial left in the host, or another
    invariant fails first), or where the finding is one that only a host's
    end shows, it is shrunk again with a host of its own and every check for
    each trial."""
    alone = still_fails(bindir, base, failure, checks, alongside, frame)
    if "sanitizer" not in failure.what:
        hosts = Hosts(bindir, base)
        narrowed = {failure.invariant, "health"} & (set(checks) if checks else {failure.invariant, "health"})
        try:
            kept = shrink(steps, still_fails(bindir, base, failure, narrowed, alongside, frame, hosts), seconds)
        finally:
            hosts.close()
        if kept == list(steps) or alone(kept):
            return kept
    return shrink(steps, alone, seconds)


def fails_shared(bindir, base, failure, steps, checks, alongside=(), frame=None):
    """Whether `steps` still show `failure` in a host another session used
    first, as the replay of the found scripts runs them (a finding that
    shows only in a fresh process is replayed in a host of its own)."""
    hosts = Hosts(bindir, base)
    try:
        run_one(bindir, base, 0, 0, [], checks, hosts=hosts)
        return still_fails(bindir, base, failure, checks, alongside, frame, hosts)(steps)
    finally:
        hosts.close()


def still_fails(bindir, base, failure, checks, alongside=(), frame=None, hosts=None):
    """Whether a list of steps still shows the failure: the same signature,
    and at its step's points the same kinds of entity as in the whole
    session, both lying there and offered for its pick there (a pick that
    now finds nothing may end in the same message, and is another finding:
    so is a pick of nothing where the whole session's pick was aimed at an
    entity whose picture lay elsewhere),
    and no other fault of health before it (a pick that now misses) than
    those the whole session showed `alongside` it."""
    seen = {f.signature() for f in alongside}

    def fails(steps):
        _, _, failures, _, _ = run_one(bindir, base, 0, len(steps), steps, checks, frame=frame, hosts=hosts)
        for f in failures:
            if f.signature() == failure.signature():
                return same_finding(failure, f)
            if f.invariant == "health" and f.signature() not in seen:
                return False
        return False
    return fails


def same_finding(original, candidate):
    """Whether a failure of the same signature stands on what the original's
    step picked: the kinds lying at its points, and those offered there."""
    return same_picks(original.picked, candidate.picked) and same_picks(original.offered, candidate.offered)


def same_picks(original, candidate):
    """Whether at each point where something lay in the original session
    (World.picked_at) a candidate has at least the same kinds, and of a kind
    counted there (a corner's curves) at least as many."""
    found = dict(candidate)
    return all(Counter(kinds) <= Counter(found.get(j, ())) for j, kinds in original)


def write_failure(out_dir, seed, failure, steps, frame=None, alone=False):
    """The shrunk script written; `alone` where it fails only in a host of
    its own (its replay then starts one)."""
    os.makedirs(out_dir, exist_ok=True)
    path = os.path.join(out_dir, f"session-{seed}-{failure.invariant}.json")
    # Another finding of the same session and invariant keeps its file.
    k = 1
    while os.path.exists(path):
        k += 1
        path = os.path.join(out_dir, f"session-{seed}-{failure.invariant}-{k}.json")
    data = {"seed": seed, "invariant": failure.invariant, "what": failure.said()}
    if frame:
        data["frame"] = frame.to_json()
    if alone:
        data["alone"] = True
    with open(path, "w", encoding="utf-8") as f:
        json.dump({**data, "steps": [s.to_json() for s in steps]}, f, indent=1, ensure_ascii=False)
    return path


def read_script(path):
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    return data, [Step.from_json(s) for s in data["steps"]]


def main(argv=None):
    p = argparse.ArgumentParser(description="Generated drafting sessions checked by invariants.")
    what = p.add_mutually_exclusive_group()
    what.add_argument("--seed", type=int)
    what.add_argument("--seeds", help="seeds separated by commas")
    # With --seed, --minutes runs the seeds from that one upward (a base of one's own, apart from
    # another person's run); alone, from a base taken from the clock.
    p.add_argument("--minutes", type=float)
    what.add_argument("--replay", help="a shrunk script written by an earlier run")
    p.add_argument("--length", type=int, default=30, help="steps a session (30)")
    p.add_argument("--jobs", type=int, default=int(os.environ.get("CORVANE_SESSION_JOBS", "2")))
    p.add_argument("--bin", default=os.environ.get("CORVANE_BIN", ""), help="the build's bin folder")
    p.add_argument("--out", default=os.path.abspath("sessions-failed"), help="where shrunk scripts go")
    p.add_argument("--no-shrink", action="store_true")
    p.add_argument("--avoid-known", action="store_true",
                   help="leave out the steps that would meet a known open fault (the fixed seeds do)")
    p.add_argument("--shrink-seconds", type=float, default=300)
    p.add_argument("--checks", help="invariants to check, separated by commas (all)")
    args = p.parse_args(argv)
    bindir = os.path.abspath(args.bin)
    if not os.path.isfile(os.path.join(bindir, "cvhost")):
        print(f"sessions: no cvhost in {bindir!r}", file=sys.stderr)
        return 2
    checks = set(args.checks.split(",")) if args.checks else None
    base = tempfile.mkdtemp(prefix="cv-sessions-", dir=scratch())
    sessions = steps_run = checks_run = failed = 0
    try:
        prepared_root(bindir, base)
        if args.replay:
            sessions, steps_run, checks_run, failed = replayed(bindir, base, args.replay, checks, max(1, args.jobs))
        else:
            if args.seed is not None and args.minutes:
                seeds = iter(range(args.seed, args.seed + 10 ** 6))
            elif args.seed is not None:
                seeds = iter([args.seed])
            elif args.seeds:
                seeds = iter(int(s) for s in args.seeds.split(",") if s.strip())
            else:
                start = int(time.time()) % 1000000 * 1000
                seeds = iter(range(start, start + 10 ** 6))
            until = time.monotonic() + args.minutes * 60 if args.minutes else None
            with concurrent.futures.ThreadPoolExecutor(max(1, args.jobs)) as pool:
                running = {}

                def submit():
                    if until is not None and time.monotonic() >= until:
                        return False
                    seed = next(seeds, None)
                    if seed is None:
                        return False
                    running[pool.submit(run_one, bindir, base, seed, args.length, None, checks,
                                        args.avoid_known)] = seed
                    return True

                for _ in range(max(1, args.jobs)):
                    submit()
                while running:
                    done, _ = concurrent.futures.wait(running, return_when=concurrent.futures.FIRST_COMPLETED)
                    for fut in done:
                        seed = running.pop(fut)
                        n, c, failures, steps, frame = fut.result()
                        sessions += 1
                        steps_run += n
                        checks_run += c
                        # One failure of an invariant at a step is shrunk; the others
                        # there (an INSERT that drew ten lines on a locked layer) are
                        # most often the same fault, and shrinking each would keep the
                        # run going long after its minutes.
                        shrunk_at = set()
                        for f in failures:
                            if f.known:
                                print(f"known {f.invariant}: seed {seed}: {f} ({f.known})", flush=True)
                                continue
                            failed += 1
                            kept = steps[:f.step + 1]
                            if not args.no_shrink and (f.invariant, f.step) not in shrunk_at:
                                shrunk_at.add((f.invariant, f.step))
                                kept = shrunk(bindir, base, f, kept, checks, failures, frame, args.shrink_seconds)
                            alone = not own_host(kept, frame) and not fails_shared(bindir, base, f, kept, checks,
                                                                                   failures, frame)
                            path = write_failure(args.out, seed, f, kept, frame, alone)
                            print(f"FAILED {f.invariant}: seed {seed}: {f} -> {path} ({len(kept)} steps)", flush=True)
                        submit()
    finally:
        shutil.rmtree(base, ignore_errors=True)
    print(f"sessions: {sessions} sessions, {steps_run} steps, {checks_run} checks, {failed} failures")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
