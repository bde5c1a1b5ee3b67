"""cvhost driven a step at a time: one process serving its standard input,
with every module scripts/run loads and the outside programs installed, as
a drafter's session has them. After each batch of lines a marker printed
through LISP tells that the host has read and done them."""

import codecs
import ctypes
import os
import queue
import re
import shutil
import signal
import subprocess
import threading
import time

SANITIZER = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "ERROR: UndefinedBehaviorSanitizer")


def _end_with_parent():
    """The host ends when the tester does (a host serving its input would
    otherwise serve on after the tester was stopped)."""
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


SETPRIV = shutil.which("setpriv")

# The end of a prompt that waits for its answer: the host shows it without
# a line end ("Command: ", "Select objects: ", "... <N>: "); the suite's
# dimension texts and tolerances ask theirs with the default and no space
# after the colon ("Oberes Abmaß <0.0>:").
PROMPT_END = re.compile(r"(?::|\?|>) $|<[^<>\n]*>:$")


class Hang(Exception):
    """The host did not come back within the step's time."""


class Host:
    def __init__(self, bindir, root, open_file=None, timeout=60):
        self.bindir, self.root, self.timeout = bindir, root, timeout
        with open(os.path.join(bindir, "..", "corvane-modules.txt"), encoding="utf-8") as f:
            modules = [n.strip() for n in f if n.strip()]
        args = [os.path.join(bindir, "cvhost"), "--root", root]
        for m in modules:
            args += ["--load", m]
        args += ["--spreadsheet", "installed", "--modeller", "installed", "--serve"]
        if open_file:
            args += ["--open", open_file]
        env = dict(os.environ)
        env.setdefault("ASAN_OPTIONS", "detect_leaks=1")
        # setpriv gives the host the signal as the tester's own code would,
        # without a fork of the whole tester to run that code (a start of
        # the host costs less so).
        if SETPRIV:
            self.proc = subprocess.Popen([SETPRIV, "--pdeathsig", "TERM", "--"] + args, stdin=subprocess.PIPE,
                                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        else:
            self.proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                         env=env, preexec_fn=_end_with_parent)
        self.out, self.err = queue.Queue(), []
        self.readers = [threading.Thread(target=self._read, args=(self.proc.stdout, self.out.put), daemon=True),
                        threading.Thread(target=self._read, args=(self.proc.stderr, self.err.append), daemon=True)]
        for t in self.readers:
            t.start()
        self.buffer = ""
        self.marks = self.sent = 0
        # Whether the buffer was read up to a prompt that waits, and that prompt.
        self.at_prompt, self.prompt = False, ""

    @staticmethod
    def _read(stream, put):
        # What is there as it comes, not a line at a time: a prompt that
        # waits for its answer ends in no line end.
        decoder = codecs.getincrementaldecoder("utf-8")("replace")
        for raw in iter(lambda: stream.read1(65536), b""):
            text = decoder.decode(raw)
            if text:
                put(text)
        put(None)

    def send(self, lines):
        # Lines sent so far: the drawing is as it was while this stays.
        self.sent += 1
        data = "".join(line + "\n" for line in lines).encode("utf-8")
        try:
            self.proc.stdin.write(data)
            self.proc.stdin.flush()
        except (BrokenPipeError, OSError):
            pass

    def run(self, lines, timeout=None):
        """Sends the lines and a marker; what the host printed until the
        marker. Hang when the marker does not come in time or the host ended."""
        self.marks += 1
        self.at_prompt = False
        mark = f"@@{self.marks}@@"
        self.send(list(lines) + [f'(princ (strcat "@@" "{self.marks}@@"))'])
        deadline = time.monotonic() + (timeout or self.timeout)
        while True:
            at = self.buffer.find(mark)
            end = self.buffer.find("\n", at) if at >= 0 else -1
            if end >= 0:
                # The echo of the marker's line ends the step's output; the
                # marker's value printed after it goes too.
                text, self.buffer = self.buffer[:at], self.buffer[end + 1:]
                echo = text.rfind("(princ (strcat")
                if echo >= 0:
                    text = text[:text.rfind("\n", 0, echo) + 1]
                return text
            self._more(deadline)

    def _more(self, deadline):
        """Reads what the host printed next into the buffer; Hang at the
        deadline or when the host ended."""
        left = deadline - time.monotonic()
        if left <= 0:
            raise Hang(self.buffer[-2000:])
        try:
            chunk = self.out.get(timeout=left)
        except queue.Empty:
            return
        if chunk is None:
            raise Hang("the host ended: " + self.buffer[-2000:])
        self.buffer += chunk

    def ask(self, line=None, timeout=None):
        """Types one line (none: only waits) and waits until the host asks
        for the next: (what it printed, the prompt it now waits at). The
        prompt of a typed line counts only once the line's echo is there;
        what it printed ends with that prompt."""
        deadline = time.monotonic() + (timeout or self.timeout)
        if line is not None:
            # The prompt the line answers is read first: what comes after
            # the line is sent is the line's.
            if not self.at_prompt:
                self.ask(None, timeout)
            self.send([line])
        self.at_prompt = False
        while True:
            nl = self.buffer.rfind("\n")
            tail = self.buffer[nl + 1:]
            if (line is None or nl >= 0) and PROMPT_END.search(tail):
                text, self.buffer = self.buffer, ""
                self.at_prompt, self.prompt = True, tail
                return text, tail
            self._more(deadline)

    def converse(self, lines, prompts, miss):
        """Types a command's lines one at a time, each only when the host
        asks with its prompt (`prompts`: a pattern of the prompt each line
        answers; the command's own line answers "Command: "), and waits for
        "Command: " after the last. Where the host asks something else, or
        a pick found nothing (`miss` in what the line made it print), the
        command is cancelled there. (What the host printed, "" or why the
        command ended early: "missed" or "asked ...".)"""
        out, prompt = self.ask(None) if not self.at_prompt else ("", self.prompt)
        text, why = "", ""
        for line, expected in zip(list(lines) + [None], list(prompts) + [r"^Command: $"]):
            if miss and re.search(miss, text):
                why = "missed"
            elif not re.search(expected, prompt):
                why = f"asked {prompt.strip()!r} where it was to ask {expected!r}"
            elif line is not None:
                text, prompt = self.ask(line)
                out += text
                continue
            break
        # Cancelled back to the command prompt (a cancel may end one level of
        # a nested request at a time).
        for _ in range(3):
            if re.search(r"^Command: $", prompt):
                break
            text, prompt = self.ask("^C")
            out += text
        return out, why

    def fresh_drawing(self):
        """The drawing closed without saving and a new one made in its place,
        as a fresh start has it: another session may go on in this process
        (a start of the host with every module costs more than its steps)."""
        self.run(["^C", "_close", "_n", "_new", ""])

    def stderr(self):
        return "".join(s for s in self.err if s)

    def sanitizer_report(self):
        text = self.stderr()
        return next((line for line in text.splitlines() if any(s in line for s in SANITIZER)), None)

    def close(self, lines=("_quit", "_no")):
        """Ends the host (QUIT without saving); its exit status."""
        if self.proc.poll() is None:
            self.send(list(lines))
            try:
                self.proc.stdin.close()
            except OSError:
                pass
            try:
                self.proc.wait(timeout=self.timeout)
            except subprocess.TimeoutExpired:
                self.kill()
        self._release()
        return self.proc.returncode

    def _release(self):
        for t in self.readers:
            t.join(timeout=5)
        for stream in (self.proc.stdout, self.proc.stderr):
            stream.close()

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self._release()
