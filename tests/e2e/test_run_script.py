"""scripts/run around its build, with a stand-in cmake on the PATH and a
build tree that is already configured: the build takes as many jobs as
CMAKE_BUILD_PARALLEL_LEVEL asks (one per processor the run may use without
it), the "first build" line, with the time the build roughly takes, shows
only at the tree's first build, before its configure step, not at every run, a build's first step shows as soon as it is done, and a build with
nothing to do shows nothing."""

import os
import select
import stat
import subprocess

import harness

SOURCE = os.environ.get("CORVANE_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))

# Logs its arguments and says what ninja says: the check of the globbed
# folders, then the steps of a build or "no work to do" (STUB_STEPS of them;
# the first build makes the tree's cvhost).
CMAKE = """#!/bin/sh
echo "$*" >> "$STUB_LOG"
echo "[0/2] Re-checking globbed directories..."
if [ "$STUB_STEPS" = 0 ]; then
  echo "ninja: no work to do."
  exit 0
fi
i=1
while [ "$i" -le "$STUB_STEPS" ]; do
  echo "[$i/$STUB_STEPS] Building CXX object step$i.o"
  i=$((i + 1))
done
printf '#!/bin/sh\\necho cvhost "$@"\\n' > "$CORVANE_RUN_BUILD/bin/cvhost"
chmod +x "$CORVANE_RUN_BUILD/bin/cvhost"
"""


class RunScript(harness.E2ETest):
    def executable(self, path, text):
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)

    def stand_in_build(self, name="build"):
        """A configured build folder without cvhost, and an empty folder for
        the stand-in cmake: (build, stub)."""
        build, stub = self.path(name), self.path(name + "-stub")
        os.makedirs(os.path.join(build, "bin"))
        os.makedirs(stub)
        open(os.path.join(build, "build.ninja"), "w").close()
        with open(os.path.join(build, "CMakeCache.txt"), "w") as f:
            f.write("CORVANE_TESTS:BOOL=OFF\nCORVANE_BENCH:BOOL=OFF\n")
        open(os.path.join(build, "corvane-modules.txt"), "w").close()
        return build, stub

    def test_jobs_and_the_building_line(self):
        build, stub = self.stand_in_build()
        self.executable(os.path.join(stub, "cmake"), CMAKE)
        log = self.path("cmake.log")
        # The processors this process may use (what nproc counts), not those
        # of the machine: a run pinned to fewer takes fewer jobs.
        processors = str(len(os.sched_getaffinity(0)))
        one = sorted(os.sched_getaffinity(0))[:1]
        # (CMAKE_BUILD_PARALLEL_LEVEL, processors the run may use, jobs, steps
        # built, "building" shown): the first run builds the tree's cvhost, the
        # later ones find it, and the last have nothing to build.
        cases = [("3", None, "3", 2, True), ("3", None, "3", 1, False), (None, None, processors, 0, False),
                 (None, one, "1", 0, False)]
        for level, cpus, jobs, steps, shown in cases:
            with self.subTest(level=level, cpus=cpus, steps=steps):
                env = dict(os.environ, PATH=stub + os.pathsep + os.environ["PATH"], CORVANE_RUN_BUILD=build,
                           STUB_LOG=log, STUB_STEPS=str(steps))
                env.pop("CMAKE_BUILD_PARALLEL_LEVEL", None)
                if level:
                    env["CMAKE_BUILD_PARALLEL_LEVEL"] = level
                if os.path.exists(log):
                    os.remove(log)
                pin = (lambda: os.sched_setaffinity(0, cpus)) if cpus else None
                r = subprocess.run([os.path.join(SOURCE, "scripts", "run"), "--version"], env=env,
                                   capture_output=True, text=True, timeout=harness.TIMEOUT, preexec_fn=pin)
                self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
                self.assertIn("cvhost --version", r.stdout)
                with open(log, encoding="utf-8") as f:
                    self.assertIn(f"--build {build} -j {jobs}\n", f.read())
                first = (f"run: first build in {build}: configuring, then compiling with {jobs} jobs"
                         f" (about {(20 + int(jobs) - 1) // int(jobs)} minutes; each step shows when it is done)\n")
                # A build's steps show as they come; nothing to build shows nothing.
                progress = "".join(f"[{i}/{steps}] Building CXX object step{i}.o\n" for i in range(1, steps + 1))
                self.assertEqual(r.stderr, (first if shown else "") + progress)

    def test_the_configure_step_says_it_runs(self):
        # A tree not configured yet: the run says so before the configure
        # step, whose own lines show only when it fails. At the first build
        # that is the "first build" line with its time; a built tree whose
        # options changed says it configures again.
        for built, said in ((False, "run: first build in {build}: configuring, then compiling with 3 jobs"
                                    " (about 7 minutes; each step shows when it is done)\n"),
                            (True, "run: configuring the build in {build}\n")):
            with self.subTest(built=built):
                build, stub = self.stand_in_build("built" if built else "new")
                os.remove(os.path.join(build, "build.ninja"))
                if built:
                    self.executable(os.path.join(build, "bin", "cvhost"), "#!/bin/sh\necho cvhost \"$@\"\n")
                self.executable(os.path.join(stub, "cmake"), CMAKE)
                env = dict(os.environ, PATH=stub + os.pathsep + os.environ["PATH"], CORVANE_RUN_BUILD=build,
                           STUB_LOG=self.path("cmake.log"), STUB_STEPS="1", CMAKE_BUILD_PARALLEL_LEVEL="3")
                r = subprocess.run([os.path.join(SOURCE, "scripts", "run"), "--version"], env=env,
                                   capture_output=True, text=True, timeout=harness.TIMEOUT)
                self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
                self.assertEqual(r.stderr, said.format(build=build) + "[1/1] Building CXX object step1.o\n")

    def test_a_step_shows_while_the_build_goes_on(self):
        # The stand-in build reports its first step, then waits for the test
        # to have seen it before it goes on: a filter that held the line
        # back would leave the test without it.
        build, stub = self.stand_in_build()
        go = self.path("go")
        os.mkfifo(go)
        self.executable(os.path.join(stub, "cmake"), f"""#!/bin/sh
echo "[1/2] Building CXX object first.o"
read answer < "{go}"
echo "[2/2] Linking CXX executable bin/cvhost"
printf '#!/bin/sh\\necho cvhost "$@"\\n' > "$CORVANE_RUN_BUILD/bin/cvhost"
chmod +x "$CORVANE_RUN_BUILD/bin/cvhost"
""")
        env = dict(os.environ, PATH=stub + os.pathsep + os.environ["PATH"], CORVANE_RUN_BUILD=build)
        p = subprocess.Popen([os.path.join(SOURCE, "scripts", "run"), "--version"], env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, text=True)
        seen = ""
        try:
            while "[1/2]" not in seen:
                ready, _, _ = select.select([p.stderr], [], [], harness.TIMEOUT)
                if not ready:
                    break
                line = p.stderr.readline()
                if not line:
                    break
                seen += line
        finally:
            with open(go, "w") as f:
                f.write("go\n")
            out, err = p.communicate(timeout=harness.TIMEOUT)
        self.assertIn("[1/2] Building CXX object first.o\n", seen, seen + err)
        self.assertEqual(p.returncode, 0, out + err)
        self.assertIn("[2/2] Linking", err)


if __name__ == "__main__":
    harness.main()
