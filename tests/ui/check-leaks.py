# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

"""Each UI opened and closed a hundred times in the test host under
valgrind, drawing and taking port events and a click in between: nothing
definitely or indirectly lost, and no invalid read or write. Only one-time
allocations inside the X and Cairo libraries are suppressed, each with its
reason (tests/ui/valgrind.supp), and what the suppressions hide must be the
same after a hundred openings as after one: nothing that grows with each UI.
    check-leaks.py SOURCE_DIR TMP_DIR HOST LV2_PATH PLUGIN_URI..."""
import concurrent.futures
import os
import re
import sys

from uihost import check, finish, run_host

SOURCE, TMP, HOST, LV2_PATH = sys.argv[1:5]
PLUGINS = sys.argv[5:]
VALGRIND = ["valgrind", "-v", "--leak-check=full", "--errors-for-leak-kinds=definite,indirect", "--error-exitcode=3",
            "--num-callers=30", "--suppressions=" + os.path.join(SOURCE, "tests", "ui", "valgrind.supp")]



def suppressed(report):
    """What each suppression hid: {name: (bytes, blocks)}."""
    hidden = {}
    for line in report.splitlines():
        match = re.search(r"used_suppression: +\d+ (\S+) .* suppressed: ([\d,]+) bytes in ([\d,]+) blocks", line)
        if match:
            hidden[match.group(1)] = tuple(int(n.replace(",", "")) for n in match.group(2, 3))
    return hidden


def opened_under_valgrind(job):
    """The host under valgrind, opening the plugin's UI `times` more times: its lines, exit and report."""
    number, plugin, times = job
    log = os.path.join(TMP, "valgrind-%d-%d.log" % (number, times))
    lines, done = run_host(HOST, LV2_PATH, plugin, ["port 0 0.75", "idle 5", "reopen %d" % times, "port 0 0.25",
                                                     "click 10 10", "idle 5"],
                           wrapper=VALGRIND + ["--log-file=" + log], timeout=600)
    return lines, done, open(log).read()


# Each run is a process of its own, so they run side by side on the display:
# under valgrind a hundred openings take a while.
jobs = [(number, plugin, times) for number, plugin in enumerate(PLUGINS) for times in (1, 100)]
with concurrent.futures.ThreadPoolExecutor(max_workers=len(jobs)) as pool:
    results = dict(zip(jobs, pool.map(opened_under_valgrind, jobs)))
for number, plugin in enumerate(PLUGINS):
    hidden = {}
    for times in (1, 100):
        lines, done, report = results[(number, plugin, times)]
        check(done.returncode == 0, "%s under valgrind:\n%s" % (plugin, report[-6000:]))
        opened = sum(1 for line in lines if line.startswith("ui "))
        check(opened == times + 1, "%s was opened %d times, not %d" % (plugin, opened, times + 1))
        hidden[times] = suppressed(report)
        summary = [line.split("==", 2)[-1].strip() for line in report.splitlines()
                   if "lost:" in line or "ERROR SUMMARY" in line]
        print("%s, %d times: %s; suppressed %s" % (plugin, times + 1, "; ".join(summary), hidden[times]))
    check(hidden[1] == hidden[100], "%s: the suppressions hide more after 101 openings than after 2: %s against %s"
          % (plugin, hidden[100], hidden[1]))
finish()
