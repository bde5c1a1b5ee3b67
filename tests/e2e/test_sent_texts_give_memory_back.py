"""What a text sent to a serving cvhost by another program (SendCommand)
held is given back once it ran: many sends of texts of megabytes leave
cvhost's anonymous memory within a bound, not larger with each send. The
variable a text sets keeps its value."""

import os
import subprocess

import harness

UNKNOWN = "x" * 1000000 + "\n" + "y" * 1000000 + "\n"  # two unknown commands
SETQ = '(setq a "' + "z" * 500000 + '")\n'
# Anonymous memory (MiB) the sends may leave beyond what cvhost had before
# them: the value of a, the peer service's buffers, pages of the stack.
BOUND_MIB = 16


class SentTextsGiveMemoryBack(harness.E2ETest):
    prefix = "cv-e2e-sentmem-"

    def anonymous_mib(self, pid):
        with open(f"/proc/{pid}/status", encoding="ascii") as f:
            fields = dict(line.split(":", 1) for line in f)
        return int(fields.get("RssAnon", fields["VmRSS"]).split()[0]) / 1024

    def test_many_long_texts_leave_memory_within_a_bound(self):
        env = dict(os.environ, CORVANE_ROOT=self.root)
        # What it writes goes to a file: a pipe nobody reads would stop it.
        log = open(self.path("cvhost.out"), "wb+")
        p = subprocess.Popen([harness.program("cvhost"), "--root", self.root, "--serve"], stdin=subprocess.DEVNULL,
                             stdout=log, stderr=subprocess.DEVNULL, env=env)
        try:
            self.assertTrue(self.announced(p), "cvhost did not announce itself")
            with open(f"/proc/{p.pid}/maps", encoding="ascii", errors="replace") as f:
                if "libasan" in f.read():
                    # The sanitizer's allocator keeps freed blocks on purpose.
                    self.skipTest("memory is the sanitizer's to keep in this build")
            start = self.anonymous_mib(p.pid)

            def send(text, n):
                # The call returns once the text ran: cvhost waits for nothing else.
                name = self.path(f"text{n}.txt")
                with open(name, "w", encoding="utf-8") as f:
                    f.write(text)
                r = subprocess.run([harness.program("com_peer_child"), "app", "@" + name], env=env,
                                   capture_output=True, text=True, timeout=harness.TIMEOUT)
                self.assertEqual(r.returncode, 0, (n, r.stdout, r.stderr))

            for n, text in enumerate([UNKNOWN] * 4 + [SETQ] * 3):
                send(text, n)
            grown = self.anonymous_mib(p.pid) - start
            self.assertLess(grown, BOUND_MIB, f"{grown:.1f} MiB kept after the texts")
            # The variable keeps its value.
            send('(princ (strcat "len" (itoa (strlen a))))\nQUIT\n', "check")
            self.assertEqual(p.wait(timeout=harness.TIMEOUT), 1)  # the unknown commands were errors
            log.seek(0)
            self.assertIn(b"len500000", log.read())
        finally:
            p.kill()
            p.wait()
            log.close()


if __name__ == "__main__":
    harness.main()
