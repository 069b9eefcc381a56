#!/usr/bin/env python3
"""The crash test: kill -9 at random moments during indexing (import),
forgetting and clearing, again and again. After every kill the store must
pass `pathmere check`, and every page stored before the kill must still be
found (all of them after an import; all but the page being forgotten after a
forget; a clear may take any of them, and what it left is checked as sound).

    bench/reliability/crash_test.py BUILD_DIR [--kills 500] [--seed N]

Prints one line per 50 kills and the figures at the end; exit status 0 when
every check passed."""

import argparse
import os
import random
import signal
import sys
import time

from world import World

KEPT = 200        # pages stored before the runs, in every dictionary
BATCHES = 12      # folders of pages imported under kill
BATCH_PAGES = 40


def timed(world, *args):
    start = time.monotonic()
    world.run(*args)
    return time.monotonic() - start


def kill_during(world, seconds, *args):
    """Starts pathmere with args and kills it after a random part of seconds.
    True when it was killed, False when it had ended first."""
    process = world.start(*args)
    time.sleep(random.uniform(0.0, seconds))
    killed = process.poll() is None
    if killed:
        os.killpg(process.pid, signal.SIGKILL)
    process.communicate()
    return killed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("--kills", type=int, default=500)
    parser.add_argument("--seed", type=int, default=int(time.time()))
    options = parser.parse_args()
    random.seed(options.seed)
    world = World(os.path.abspath(options.build_dir))
    failures = []
    counts = {"import": 0, "forget": 0, "clear": 0}
    ended_first = 0
    try:
        kept_folder, kept = world.write_pages("kept", 0, KEPT, "keptpage")
        batches = [world.write_pages("batch%d" % b, KEPT + b * BATCH_PAGES, BATCH_PAGES,
                                     "transient") for b in range(BATCHES)]
        world.run("import", kept_folder)
        if world.found("keptpage") != set(kept):
            sys.exit("the kept pages were not all stored before the runs")
        durations = {
            "import": timed(world, "import", batches[0][0]),
            "forget": timed(world, "forget", "transient"),
            "clear": 0.0,
        }
        durations["clear"] = timed(world, "clear", "--yes")
        world.run("import", kept_folder)
        started = time.monotonic()
        kills = 0
        stored = world.found("keptpage") | world.found("transient")
        while kills < options.kills:
            op = random.choices(["import", "forget", "clear"], [0.5, 0.35, 0.15])[0]
            before = stored
            may_lose = set()
            if op == "import":
                args = ("import", random.choice(batches)[0])
            elif op == "forget":
                status, out, _ = world.run("next", "transient")
                may_lose = set(out.split())
                args = ("forget", "transient")
            else:
                may_lose = before
                args = ("clear", "--yes")
            # Up to a fifth past the whole run, so that some kills come late.
            if not kill_during(world, durations[op] * 1.2, *args):
                ended_first += 1
                stored = world.found("keptpage") | world.found("transient")
                continue
            kills += 1
            counts[op] += 1
            status, report = world.check()
            if status != 0:
                failures.append("kill %d during %s: check: %s" % (kills, op, report.strip()))
            stored = world.found("keptpage") | world.found("transient")
            lost = before - may_lose - stored
            if lost:
                failures.append("kill %d during %s: %d pages lost, e.g. %s"
                                % (kills, op, len(lost), sorted(lost)[0]))
            still = sorted(set(kept) & (before - may_lose))
            for address in random.sample(still, min(1, len(still))):
                if address not in world.found(kept[address]):
                    failures.append("kill %d during %s: %s not found by its own word"
                                    % (kills, op, address))
            if op == "clear":
                world.run("import", kept_folder)
                stored = world.found("keptpage") | world.found("transient")
            if kills % 50 == 0:
                print("%d kills, %d failures, %.0f s" % (kills, len(failures),
                                                         time.monotonic() - started), flush=True)
        elapsed = time.monotonic() - started
        for line in failures[:20]:
            print(line)
        print("Crash test (seed %d): %d kills (import %d, forget %d, clear %d; %d runs ended "
              "before their kill and were not counted), %d failed checks, in %.0f s"
              % (options.seed, kills, counts["import"], counts["forget"], counts["clear"],
                 ended_first, len(failures), elapsed))
    finally:
        world.remove()
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
