# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

"""Each UI opened and closed a hundred times in the test host under
valgrind, drawing and taking port events and a click in between: nothing
definitely or indirectly lost, and no invalid read or write. Only one-time
allocations inside the X and Cairo libraries are suppressed, each with its
reason (tests/ui/valgrind.supp).
    check-leaks.py SOURCE_DIR TMP_DIR HOST LV2_PATH PLUGIN_URI..."""
import os
import sys

from uihost import check, finish, run_host

SOURCE, TMP, HOST, LV2_PATH = sys.argv[1:5]
PLUGINS = sys.argv[5:]
VALGRIND = ["valgrind", "--leak-check=full", "--errors-for-leak-kinds=definite,indirect", "--error-exitcode=3",
            "--num-callers=30", "--suppressions=" + os.path.join(SOURCE, "tests", "ui", "valgrind.supp")]

for plugin in PLUGINS:
    log = os.path.join(TMP, "valgrind.log")
    lines, done = run_host(HOST, LV2_PATH, plugin, ["port 0 0.75", "idle 5", "reopen 100", "port 0 0.25",
                                                     "click 10 10", "idle 5"],
                           wrapper=VALGRIND + ["--log-file=" + log], timeout=600)
    report = open(log).read()
    check(done.returncode == 0, "%s under valgrind:\n%s" % (plugin, report[-6000:]))
    opened = sum(1 for line in lines if line.startswith("ui "))
    check(opened == 101, "%s was opened %d times, not 101" % (plugin, opened))
    summary = [line.split("==", 2)[-1].strip() for line in report.splitlines()
               if "lost:" in line or "ERROR SUMMARY" in line]
    print("%s: %s" % (plugin, "; ".join(summary)))
finish()
