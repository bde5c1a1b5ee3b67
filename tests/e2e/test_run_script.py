"""scripts/run around its build, with a stand-in cmake on the PATH and a
build tree that is already configured: the build takes as many jobs as
CMAKE_BUILD_PARALLEL_LEVEL asks (one per processor without it), and the
"building" line shows only at the tree's first build, not at every run."""

import os
import stat
import subprocess

import harness

SOURCE = os.environ.get("CORVANE_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))

# Logs its arguments; the build makes the tree's cvhost.
CMAKE = """#!/bin/sh
echo "$*" >> "$STUB_LOG"
printf '#!/bin/sh\\necho cvhost "$@"\\n' > "$CORVANE_RUN_BUILD/bin/cvhost"
chmod +x "$CORVANE_RUN_BUILD/bin/cvhost"
"""


class RunScript(harness.E2ETest):
    def executable(self, path, text):
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)

    def test_jobs_and_the_building_line(self):
        build, stub = self.path("build"), self.path("stub")
        os.makedirs(os.path.join(build, "bin"))
        os.makedirs(stub)
        open(os.path.join(build, "build.ninja"), "w").close()
        with open(os.path.join(build, "CMakeCache.txt"), "w") as f:
            f.write("CORVANE_TESTS:BOOL=OFF\nCORVANE_BENCH:BOOL=OFF\n")
        open(os.path.join(build, "corvane-modules.txt"), "w").close()
        self.executable(os.path.join(stub, "cmake"), CMAKE)
        log = self.path("cmake.log")
        processors = str(os.cpu_count())
        # (CMAKE_BUILD_PARALLEL_LEVEL, jobs, "building" shown): the first run
        # builds the tree's cvhost, the later ones find it.
        cases = [("3", "3", True), ("3", "3", False), (None, processors, False)]
        for level, jobs, shown in cases:
            with self.subTest(level=level, shown=shown):
                env = dict(os.environ, PATH=stub + os.pathsep + os.environ["PATH"], CORVANE_RUN_BUILD=build,
                           STUB_LOG=log)
                env.pop("CMAKE_BUILD_PARALLEL_LEVEL", None)
                if level:
                    env["CMAKE_BUILD_PARALLEL_LEVEL"] = level
                if os.path.exists(log):
                    os.remove(log)
                r = subprocess.run([os.path.join(SOURCE, "scripts", "run"), "--version"], env=env,
                                   capture_output=True, text=True, timeout=harness.TIMEOUT)
                self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
                self.assertIn("cvhost --version", r.stdout)
                with open(log, encoding="utf-8") as f:
                    self.assertIn(f"--build {build} -j {jobs}\n", f.read())
                self.assertEqual("run: building in" in r.stderr, shown, r.stderr)


if __name__ == "__main__":
    harness.main()
