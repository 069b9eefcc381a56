#!/usr/bin/env python3
"""The load test: indexing processes and searching processes on one store at
once for a bounded time. Each indexer imports folders of new pages one after
another (one `pathmere import` per folder); each searcher runs `pathmere all`
for words of pages already stored. Afterwards every page an import reported
done must be found, by the word all of them share and by its own word.

    bench/reliability/load_test.py BUILD_DIR [--seconds 60] [--indexers 4] [--searchers 2]

Prints pages/s held, searches/s and pages lost; exit status 0 when none was
lost and the store passes `pathmere check`."""

import argparse
import os
import random
import sys
import threading
import time

from world import World

FOLDER_PAGES = 25


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--indexers", type=int, default=4)
    parser.add_argument("--searchers", type=int, default=2)
    options = parser.parse_args()
    world = World(os.path.abspath(options.build_dir))
    imported = {}  # address -> own word, pages whose import finished
    lock = threading.Lock()
    searches = [0]
    errors = []
    deadline = time.monotonic() + options.seconds

    def index(number):
        round_ = 0
        while time.monotonic() < deadline:
            first = (number * 10000 + round_) * FOLDER_PAGES
            folder, pages = world.write_pages("i%d/r%d" % (number, round_), first,
                                              FOLDER_PAGES, "loadpage")
            status, out, err = world.run("import", folder)
            if status != 0:
                errors.append("import %s: status %d: %s" % (folder, status, err.strip()))
            else:
                with lock:
                    imported.update(pages)
            round_ += 1

    def search():
        while time.monotonic() < deadline:
            with lock:
                words = random.sample(sorted(imported.values()), 1) if imported else ["loadpage"]
            status, _, err = world.run("all", *words)
            if status not in (0, 1):
                errors.append("all %s: status %d: %s" % (words[0], status, err.strip()))
            with lock:
                searches[0] += 1

    try:
        threads = [threading.Thread(target=index, args=(n,)) for n in range(options.indexers)]
        threads += [threading.Thread(target=search) for _ in range(options.searchers)]
        started = time.monotonic()
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        elapsed = time.monotonic() - started
        found = world.found("loadpage")
        lost = set(imported) - found
        for address in random.sample(sorted(imported), min(200, len(imported))):
            if address not in world.found(imported[address]):
                lost.add(address)
        status, report = world.check()
        for line in errors[:10]:
            print(line)
        for address in sorted(lost)[:10]:
            print("lost: " + address)
        if status != 0:
            print(report.strip())
        print("Load test: %d indexing and %d searching processes for %.0f s: %d pages stored, "
              "%.1f pages/s held, %d searches, %.1f searches/s, %d pages lost, %d failed "
              "commands, check status %d"
              % (options.indexers, options.searchers, elapsed, len(imported),
                 len(imported) / elapsed, searches[0], searches[0] / elapsed, len(lost),
                 len(errors), status))
    finally:
        world.remove()
    sys.exit(1 if lost or errors or status != 0 else 0)


if __name__ == "__main__":
    main()
