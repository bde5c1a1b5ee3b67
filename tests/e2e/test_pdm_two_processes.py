"""The PDM and the drafting program as two processes: the PDM double calls
its integration module CrvnCAI18 (in its own process), which finds a serving
cvhost with the link plug-in CRVNcmp24 through the running object table and
drives it across the process boundary; the link in the host talks back
through the PDM's callback and by DDE. Every wait is bounded: a peer that
hangs fails the test."""

import fcntl
import os
import re
import shutil
import signal
import subprocess
import tempfile
import threading
import time

import harness

WAIT = 30  # seconds that any one expected answer of a peer may take
APP = "Corvane 2024"
APPMGR_KEY = "HKEY_CURRENT_USER\\Software\\Wexmoor Software Entwicklungs GmbH\\Q9Z4\\5.30\\AppMgr"
PART = "C:\\vault\\part1.dwg"
DETAILS = ["C:\\vault\\detail.dwg", "C:\\vault\\detail2.dwg"]

PDM_CONFIG = """version 600
macro #(Appl:ARXApplications) = pdmtitleblocks
macro #(FindFile "pdmtitleblocks" "#(Appl:SearchPath)" :/) = pdmtitleblocks
macro #(Appl:Template0) = norm.dwt
macro #(Appl:TemplatePath) = C:\\templates
macro #(Appl:ExeFileName) = cvhost
macro #(Appl:OpenArgument) = --serve --load CRVNcmp24
record part1
field FILE_NAME = C:\\vault\\part1.dwg
field CONTAINERKEY = K-4711
"""


class Peer:
    """A program of the root whose output is collected as it comes."""

    def __init__(self, name, args, env, stdin=subprocess.PIPE):
        self.name = name
        self.proc = subprocess.Popen([harness.program(name)] + args, stdin=stdin, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, env=env)
        self.out = ""
        self.err = ""
        self.lock = threading.Condition()
        self.readers = [threading.Thread(target=self._read, args=(self.proc.stdout, "out"), daemon=True),
                        threading.Thread(target=self._read, args=(self.proc.stderr, "err"), daemon=True)]
        for r in self.readers:
            r.start()

    def _read(self, stream, field):
        while True:
            chunk = os.read(stream.fileno(), 65536)
            if not chunk:
                break
            with self.lock:
                setattr(self, field, getattr(self, field) + chunk.decode("utf-8", "replace"))
                self.lock.notify_all()

    def mark(self):
        with self.lock:
            return len(self.out)

    def type(self, *lines):
        self.proc.stdin.write(("\n".join(lines) + "\n").encode("utf-8"))
        self.proc.stdin.flush()

    def wait_for(self, pattern, since=0, timeout=WAIT):
        """The first match of a regular expression in the output after `since`;
        fails when it does not come in time or the program ends first."""
        deadline = time.monotonic() + timeout
        with self.lock:
            while True:
                m = re.compile(pattern).search(self.out, since)
                if m:
                    return m
                left = deadline - time.monotonic()
                if left <= 0 or self.proc.poll() is not None:
                    self.lock.wait(0.2)  # what the program wrote last
                    m = re.compile(pattern).search(self.out, since)
                    if m:
                        return m
                    raise AssertionError(f"{self.name}: no {pattern!r} after {timeout} s "
                                         f"(exit {self.proc.poll()})\n--- output ---\n{self.out[since:][-4000:]}"
                                         f"\n--- errors ---\n{self.err[-4000:]}")
                self.lock.wait(min(left, 0.5))

    def wait_exit(self, timeout=WAIT):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"{self.name} still runs after {timeout} s\n{self.out[-4000:]}")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(timeout=10)
        for r in self.readers:
            r.join(timeout=10)
        for f in (self.proc.stdin, self.proc.stdout, self.proc.stderr):
            if f:
                f.close()


class Host(Peer):
    """A serving cvhost with the link plug-in and the panels' window."""

    syncs = 0

    def sync(self):
        """Returns once the host has read everything typed before."""
        Host.syncs += 1
        since = self.mark()
        self.type(f'(princ "sync{Host.syncs}")')
        self.wait_for(f'sync{Host.syncs}"', since)

    def quit(self):
        """QUIT (a changed drawing is not saved): ends cleanly."""
        self.type("QUIT", "No", "No", "No")
        self.assertClean(self.wait_exit())

    def assertClean(self, code):
        if code != 0 or "Sanitizer" in self.err:
            raise AssertionError(f"cvhost ended with {code}\n{self.out[-3000:]}\n{self.err[-6000:]}")


class Pdm(Peer):
    """The PDM double taking its verbs from standard input."""

    def call(self, word, argument="", timeout=WAIT):
        """The PDM's call of the integration module: its HRESULT as text."""
        since = self.mark()
        self.type(f"call {word} {argument}" if argument else f"call {word}")
        return self.wait_for(rf"call {re.escape(word)} -> (0x[0-9A-F]{{8}})\n", since, timeout).group(1)

    def call_result(self, word, since, timeout=WAIT):
        """The HRESULT of a call typed before `since`."""
        return self.wait_for(rf"call {re.escape(word)} -> (0x[0-9A-F]{{8}})\n", since, timeout).group(1)

    def wait_host(self, application=APP):
        since = self.mark()
        self.type(f"wait-host {application} {WAIT}")
        self.wait_for(f"host {re.escape(application)} found", since, WAIT + 5)


class PdmTwoProcesses(harness.E2ETest):
    prefix = "cv-e2e-pdm2-"
    fresh_root = True  # each test copies the class's own root

    @classmethod
    def setUpClass(cls):
        # One laid-out root with the vault's drawings and the template, copied for each test.
        cls.base = tempfile.TemporaryDirectory(prefix="cv-e2e-pdm2-base-")
        root = os.path.join(cls.base.name, "root")
        os.makedirs(os.path.join(root, "drives", "c", "vault"))
        os.makedirs(os.path.join(root, "drives", "c", "templates"))
        for name in [PART] + DETAILS + ["C:\\templates\\norm.dwt"]:
            r = harness.run(["cvhost", "--root", root, "--save", name], stdin_text="")
            assert r.returncode == 0, r.stdout + r.stderr

    @classmethod
    def tearDownClass(cls):
        cls.base.cleanup()

    def setUp(self):
        super().setUp()
        shutil.copytree(os.path.join(self.base.name, "root"), self.root, symlinks=True)
        shutil.rmtree(os.path.join(self.root, "ipc"), ignore_errors=True)
        self.env = dict(os.environ, CORVANE_ROOT=self.root)
        self.peers = []

    def tearDown(self):
        # Hosts that the PDM started itself end with the test (they hold its output open).
        mine = {p.proc.pid for p in self.peers}
        for pid in self.ipc_pids():
            if pid not in mine and self.is_cvhost(pid):
                try:
                    os.kill(pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for p in reversed(self.peers):
            p.stop()
        super().tearDown()
        reports = [f"{p.name} {p.proc.pid}:\n{p.err}" for p in self.peers if "Sanitizer" in p.err]
        self.assertFalse(reports, "\n".join(reports)[-8000:])

    # --- the two sides ----------------------------------------------------------------------------

    def ipc_pids(self):
        folder = os.path.join(self.root, "ipc")
        return [int(n) for n in os.listdir(folder) if n.isdigit()] if os.path.isdir(folder) else []

    def is_cvhost(self, pid):
        """A cvhost of this test's root (started by this test or by its PDM)."""
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                args = f.read().split(b"\0")
            with open(f"/proc/{pid}/environ", "rb") as f:
                environment = f.read().split(b"\0")
        except OSError:
            return False
        return (bool(args) and os.path.basename(args[0]) == b"cvhost"
                and b"CORVANE_ROOT=" + self.root.encode() in environment)

    def start_pdm(self, config=PDM_CONFIG):
        pdm = Pdm("pdmdouble", ["--config", self.write("pdm.cfg", config)], self.env)
        self.peers.append(pdm)
        pdm.wait_for(r"ready \d+")
        pdm.type("record part1")  # the PDM's current record: the vault's drawing
        pdm.wait_for(r"\nrecord part1\n")
        return pdm

    def start_host(self, *args, application=APP, modules=("CRVNcmp24", "pdmmenuwindow")):
        self.set_current_application(application)
        loads = [a for m in modules for a in ("--load", m)]
        host = Host("cvhost", ["--root", self.root, "--serve"] + loads + list(args), self.env)
        self.peers.append(host)
        self.assertTrue(self.announced(host.proc, WAIT), "cvhost did not announce itself\n" + host.err)
        host.sync()  # loaded, registered and at its prompt
        return host

    def set_current_application(self, name):
        """The application profile that a host started next takes (the AppMgr's
        CurrentAppName), written into the hive under the registry's lock."""
        hive = os.path.join(self.root, "registry", "HKCU.reg")
        with open(os.path.join(self.root, "registry", ".lock"), "a") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            with open(hive, encoding="utf-8") as f:
                text = f.read()
            head = f"[{APPMGR_KEY}]\n"
            value = f'"CurrentAppName"="{name}"\n'
            if head in text:
                at = text.index(head) + len(head)
                end = text.find("\n[", at)
                end = len(text) if end < 0 else end + 1
                body = "".join(line + "\n" for line in text[at:end].splitlines()
                               if line and not line.startswith('"CurrentAppName"='))
                text = text[:at] + value + body + "\n" + text[end:]
            else:
                text = text.rstrip("\n") + "\n\n" + head + value
            with open(hive + ".new", "w", encoding="utf-8") as f:
                f.write(text)
            os.replace(hive + ".new", hive)
            fcntl.flock(lock, fcntl.LOCK_UN)

    def pdm_log(self):
        with open(os.path.join(self.root, "pdm", "pdm.log"), encoding="utf-8") as f:
            return f.read().splitlines()

    def c_file(self, windows_path):
        return os.path.join(self.root, "drives", "c", *windows_path[3:].split("\\"))

    # --- the behaviours ---------------------------------------------------------------------------

    def test_open_hands_over_the_callback_and_a_second_open_only_activates(self):
        pdm = self.start_pdm()
        host = self.start_host()
        pdm.wait_host()
        # A drawing the vault does not have: the failure says why.
        since = pdm.mark()
        self.assertEqual(pdm.call("AIMDOPEN", "C:\\vault\\none.dwg"), "0x80004005")
        pdm.wait_for(r"call AIMDOPEN -> 0x80004005\n  C:\\vault\\none\.dwg does not exist", since)
        start = len(self.pdm_log())
        self.assertEqual(pdm.call("AIMDOPEN", PART), "0x00000000")
        host.wait_for(r"TITLEBLOCKS .*part1\.dwg")
        first = self.pdm_log()[start:]
        # The PDM announced the drawing: no DDE connect for it, the callback came through the
        # automation object, the named values were evaluated, the title blocks updated once.
        self.assertFalse([l for l in first if l.startswith("DDE") and "part1" in l], first)
        self.assertIn('CALLBACK Evaluate "$_CMPXVER" -> "600"', first)
        self.assertIn('CALLBACK Evaluate "#(DTY:CONTAINERKEY)" -> "K-4711"', first)
        # The opened drawing asks the PDM through that callback.
        start, since = len(self.pdm_log()), host.mark()
        host.type("CRVNCMPINFO", "")
        host.wait_for(r"\[COMPASS-Anbindung\] Version: 3\.1", since)
        self.assertIn('CALLBACK GetText "CRVN103" -> "COMPASS-Anbindung"', self.pdm_log()[start:])
        # Another drawing in front; the second open brings the drawing back, hands the callback
        # over again and updates nothing.
        host.type("_new", "")
        start = len(self.pdm_log())
        since = host.mark()
        self.assertEqual(pdm.call("aimdopen", PART), "0x00000000")
        host.type('(princ (getvar "DWGNAME"))')
        host.wait_for(r'\npart1\.dwg"part1\.dwg"\n', since)
        self.assertNotIn("TITLEBLOCKS", host.out[since:])
        self.assertIn('CALLBACK Evaluate "$_CMPXVER" -> "600"', self.pdm_log()[start:])
        host.quit()

    def test_insert_asks_how_and_sends_the_chosen_request(self):
        pdm = self.start_pdm()
        host = self.start_host()
        pdm.wait_host()
        # A name that would end the quotes of the request, or type a line of its own, is refused.
        # So is a file the host could not insert: the call fails, no dialog shows.
        for bad, result in [('C:\\vault\\a"b.dwg', "0x80070057"), ("C:\\vault\\a\tb.dwg", "0x80070057"),
                            ("C:\\vault\\none.dwg", "0x80070002")]:
            since = host.mark()
            self.assertEqual(pdm.call("AIMDINSERT", bad), result, repr(bad))
            host.sync()
            self.assertNotIn("Als externe Referenz", host.out[since:])
        # The request runs without further typing: -XREF attaches the file and asks where, with
        # the file dialogs off; FILEDIA comes back when the command ends or is cancelled.
        for detail, ending in zip(DETAILS, (["0,0", "1", "", "0"], ["^C"])):
            since, called = host.mark(), pdm.mark()
            pdm.type(f"call AIMDINSERT {detail}")
            host.wait_for(r"202 .*\( \) Als externe Referenz einfügen", since)
            host.type("press 202", "ok")
            pdm.wait_for(r"call AIMDINSERT -> 0x00000000", called)
            name = detail[9:-4]
            host.wait_for(f'"{name}" loaded\\.', since)
            self.assertIn("Command: ._-xref\n", host.out[since:])
            self.assertIn(f"Enter name of file to attach: {detail}\n", host.out[since:])
            host.type("'setvar", "FILEDIA", "")
            host.wait_for(r"Enter new value for FILEDIA <0>: \n", since)
            host.type(*ending)
            host.sync()
            since = host.mark()
            host.type("_setvar", "FILEDIA", "")
            host.wait_for(r"Enter new value for FILEDIA <1>: \n", since)
        host.quit()

    def test_a_symbol_insert_needs_the_engine_and_fails_without_it(self):
        # The dialog's default inserts a symbol through the engine's request:
        # a host with the engine (as the README's walk-through starts it) runs
        # it; one without fails the call and types nothing.
        # (the host's modules, the call's result)
        cases = [(("cvacaddb24", "drafter24", "CRVNcmp24", "CRVNQ9Z4ui18"), "0x00000000"),
                 (("CRVNcmp24", "pdmmenuwindow"), "0x80020006")]
        for modules, result in cases:
            with self.subTest(modules=modules):
                self.tearDown()  # each on a fresh root
                self.setUp()
                pdm = self.start_pdm()
                host = self.start_host(modules=modules)
                pdm.wait_host()
                since, called = host.mark(), pdm.mark()
                pdm.type(f"call AIMDINSERT {DETAILS[0]}")
                host.wait_for(r"202 .*\( \) Als externe Referenz einfügen", since)
                host.type("ok")
                self.assertEqual(pdm.call_result("AIMDINSERT", called), result)
                host.type("^C")
                host.sync()
                self.assertNotIn("Unknown command", host.out[since:])
                self.assertEqual("Command: cv\nExeId: 1003\nSubId: 6\n" in host.out[since:], result == "0x00000000",
                                 host.out[since:])
                host.quit()

    def test_connect_document_reconnects_through_dde(self):
        pdm = self.start_pdm()
        host = self.start_host("--open", PART)
        handover = "HANDOVER part1 \"Instance:Corvane 2024\" -> 0x00000000"
        pdm.wait_host()
        self.wait_log(lambda log: handover in log)
        since = host.mark()
        host.type("CRVNCONNECTDOCUMENT")
        host.wait_for(r"\[Corvane 2007 Integration in COMPASS 2000\] Dokument erfolgreich mit COMPASS verbunden\.",
                      since)
        host.type("")
        # The hand-over ends once the message is answered.
        self.wait_log(lambda log: log.count(handover) == 2)
        requests = [l for l in self.pdm_log() if l.startswith('DDE EXECUTE "___ForRela') and "'part1'" in l]
        self.assertEqual(len(requests), 2, requests)
        host.quit()

    def test_the_double_goes_on_while_a_box_of_the_host_waits(self):
        pdm = self.start_pdm()
        host = self.start_host("--open", PART)
        pdm.wait_host()
        self.wait_log(lambda log: any(l.startswith("HANDOVER part1") for l in log))

        def box_waits():
            """The host's box waits inside the double's hand-over of the callback."""
            since = host.mark()
            host.type("CRVNCONNECTDOCUMENT")
            host.wait_for(r"Dokument erfolgreich mit COMPASS verbunden\.\nAnswer \(OK\): ", since)
            return since

        # The double's verbs go on meanwhile: a call (its two ESC answer the box) ...
        since = box_waits()
        at = pdm.mark()
        pdm.type("rot")
        pdm.wait_for(r"rot Corvane 2024\n", at)
        self.assertEqual(pdm.call("COMMAND", "_circle 0,0 5 "), "0x00000000")
        host.wait_for(r"Specify radius of circle or \[Diameter\]: 5\n", since)
        # ... and quit, which ends the double while the box still waits.
        box_waits()
        pdm.type("quit")
        self.assertEqual(pdm.wait_exit(), 0)
        host.type("")
        host.quit()

    def test_a_pdm_that_has_quit_is_offered_again(self):
        pdm = self.start_pdm()
        host = self.start_host("--open", PART)
        pdm.wait_host()
        self.wait_log(lambda log: any(l.startswith("HANDOVER part1") for l in log))
        pdm.type("quit")
        self.assertEqual(pdm.wait_exit(), 0)
        offers = [
            # the call through the callback fails: it is dropped
            ("Achtung! Dieses Dokument ist nicht mit COMPASS verbunden.\nCOMPASS ist nicht bereit oder wurde beendet.",
             "No"),
            # no callback any more; Yes asks the PDM by DDE, which is not there
            ("Achtung! Dieses Dokument ist nicht mit COMPASS verbunden.\nDokument wurde vermutlich nicht über COMPASS "
             "geöffnet.", "Yes"),
            ("Es wurde mehrfach versucht das Dokument mit COMPASS zu verbinden.\nCOMPASS ist entweder nicht bereit "
             "oder das Dokument ist in COMPASS nicht erfasst.", "No"),
        ]
        for text, answer in offers:
            since = host.mark()
            host.type("CRVNNEWDOCUMENT")
            host.wait_for(re.escape("[Corvane 2007 Integration in COMPASS 2000] " + text + "\n\nWollen Sie versuchen "
                                    "das Dokument mit dem aktuellen COMPASS zu verbinden?"), since)
            host.type(answer)
            host.sync()
        host.quit()

    def test_the_modules_boxes_show_and_a_host_that_starts_late_is_waited_for(self):
        # The PDM's own start of the drafting program never comes: the host is started by hand, late.
        pdm = self.start_pdm(PDM_CONFIG.replace("version 600\n", "version 600\nshell-delay 86400000\n"))
        caption = re.escape("[Corvane 2024 Integration in COMPASS] ")
        # Without a host a command is refused with a box, answered here.
        since = pdm.mark()
        pdm.type("call COMMAND _circle 0,0 5 ")
        pdm.wait_for(caption + re.escape("Das Zeichenprogramm läuft nicht.\nAnswer (OK): "), since)
        pdm.type("")
        pdm.wait_for(r"call COMMAND -> 0x", since)
        # Open waits for the host; after 30 seconds it asks whether to go on, and Yes goes on.
        since = pdm.mark()
        pdm.type(f"call AIMDOPEN {PART}")
        pdm.wait_for(caption + re.escape("Das Zeichenprogramm startet noch. Weiter warten?\nAnswer (Yes/No): "),
                     since, 2 * WAIT)
        pdm.type("Yes")
        host = self.start_host()
        self.assertEqual(pdm.call_result("AIMDOPEN", since), "0x00000000")
        host.wait_for(r"TITLEBLOCKS .*part1\.dwg")
        host.quit()

    def test_an_open_waiting_question_is_withdrawn_once_the_host_is_bound(self):
        pdm = self.start_pdm(PDM_CONFIG.replace("version 600\n", "version 600\nshell-delay 86400000\n"))
        since = pdm.mark()
        pdm.type(f"call AIMDOPEN {PART}")
        pdm.wait_for(re.escape("Weiter warten?\nAnswer (Yes/No): "), since, 2 * WAIT)
        # Not answered: the host comes, the call ends, and the question gives way to the verbs.
        host = self.start_host()
        self.assertEqual(pdm.call_result("AIMDOPEN", since), "0x00000000")
        since = pdm.mark()
        pdm.type("rot")
        pdm.wait_for(r"\(question withdrawn: answered with its default\)\n", since)
        pdm.wait_for(r"rot Corvane 2024\n", since)
        self.assertNotIn("Please answer", pdm.out[since:])
        pdm.type("quit")
        self.assertEqual(pdm.wait_exit(), 0)
        host.quit()

    def test_a_started_host_has_its_own_input_and_a_log(self):
        pdm = self.start_pdm()
        since = pdm.mark()
        pdm.type("call AIMDNEW C:\\vault\\new1.dwg")
        self.assertEqual(pdm.call_result("AIMDNEW", since, 2 * WAIT), "0x00000000")
        hosts = [pid for pid in self.ipc_pids() if self.is_cvhost(pid)]
        self.assertEqual(len(hosts), 1)
        # Nothing of the double's terminal: no input, its output in a log of the root.
        log = os.path.join(self.root, "logs", f"cvhost-{hosts[0]}.log")
        self.assertEqual(os.readlink(f"/proc/{hosts[0]}/fd/0"), "/dev/null")
        for fd in (1, 2):
            self.assertEqual(os.readlink(f"/proc/{hosts[0]}/fd/{fd}"), log)
        since = pdm.mark()
        pdm.type("windows")
        pdm.wait_for(r'window "', since)
        pdm.type("quit")
        self.assertEqual(pdm.wait_exit(), 0)
        with open(log, encoding="utf-8") as f:
            self.assertIn("Command:", f.read())

    def test_quit_ends_only_a_host_without_a_drawing(self):
        pdm = self.start_pdm()
        host = self.start_host()
        pdm.wait_host()
        self.assertEqual(pdm.call("AIMDQUIT"), "0x00000000")
        host.sync()
        self.assertIsNone(host.proc.poll())
        host.type("CLOSE")
        host.sync()
        self.assertEqual(pdm.call("AIMDQUIT"), "0x00000000")
        host.assertClean(host.wait_exit())

    def test_new_without_a_running_host_starts_one_and_saves_the_drawing(self):
        verbs = self.write("verbs.txt", "call AIMDNEW C:\\vault\\new1.dwg\n")
        pdm = Pdm("pdmdouble", ["--config", self.write("pdm.cfg", PDM_CONFIG), "--script", verbs], self.env,
                  stdin=subprocess.DEVNULL)
        self.peers.append(pdm)
        pdm.wait_for(r"call AIMDNEW -> 0x00000000", timeout=2 * WAIT)
        self.assertEqual(pdm.wait_exit(), 0)
        self.assertTrue(os.path.isfile(self.c_file("C:\\vault\\new1.dwg")))
        log = self.pdm_log()
        self.assertIn("SHELL \"cvhost\" \"--serve --load CRVNcmp24\" \"\" -> started", log)
        # The new drawing was announced: no DDE connect for it, its callback handed over.
        self.assertFalse([l for l in log if "new1" in l and l.startswith("DDE")], log)
        hosts = [pid for pid in self.ipc_pids() if self.is_cvhost(pid)]
        self.assertEqual(len(hosts), 1)

    def test_two_hosts_of_different_applications_are_cancelled_and_one_is_bound(self):
        other = self.start_host(application="Anders")
        mine = self.start_host()
        pdm = self.start_pdm()
        pdm.wait_host()
        marks = {}
        for host in (other, mine):
            marks[host] = host.mark()
            host.type("_line", "0,0")
            host.wait_for(r"0,0\n", marks[host])
        self.assertEqual(pdm.call("COMMAND", "_circle 0,0 5 "), "0x00000000")
        for host in (other, mine):
            host.wait_for(r"\*Cancel\*", marks[host])
            host.sync()
            host.type("PDMMENUWINDOW")
        other.wait_for(r"PDMMENUWINDOW CV2007 Menu \(Anders\): \[std\.cvm\] owned 1 foreground 0", marks[other])
        mine.wait_for(r"PDMMENUWINDOW CV2007 Menu \(Corvane 2024\): \[std\.cvm\] owned 1 foreground 1", marks[mine])
        self.assertIn("_circle", mine.out[marks[mine]:])
        self.assertNotIn("_circle", other.out[marks[other]:])
        for host in (other, mine):
            host.quit()

    def test_a_hung_host_is_passed_over(self):
        hung = self.start_host(application="Anders")
        mine = self.start_host()
        pdm = self.start_pdm()
        pdm.wait_host()
        since = mine.mark()
        os.kill(hung.proc.pid, signal.SIGSTOP)
        try:
            # Its cancel and its windows wait their time-outs; the call goes on to the bound host.
            self.assertEqual(pdm.call("COMMAND", "_circle 0,0 5 ", timeout=3 * WAIT), "0x00000000")
            mine.wait_for("_circle", since)
        finally:
            os.kill(hung.proc.pid, signal.SIGCONT)
        for host in (hung, mine):
            host.quit()

    def test_a_host_with_closed_panels_is_bound_but_not_brought_to_front(self):
        host = self.start_host()
        host.type("PDMMENUCLOSE")
        pdm = self.start_pdm()
        pdm.wait_host()
        since = host.mark()
        self.assertEqual(pdm.call("COMMAND", "_circle 0,0 5 "), "0x00000000")
        host.wait_for("_circle", since)
        host.sync()
        host.type("PDMMENUWINDOW")
        host.wait_for(r"PDMMENUWINDOW  owned 0 foreground 0", since)
        host.quit()

    def wait_log(self, condition, timeout=WAIT):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if os.path.exists(os.path.join(self.root, "pdm", "pdm.log")) and condition(self.pdm_log()):
                return
            time.sleep(0.1)
        self.fail("the PDM's log did not show it in time:\n" + "\n".join(self.pdm_log()))


if __name__ == "__main__":
    harness.main()
