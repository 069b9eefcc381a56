#!/usr/bin/env python3
"""The damage campaign: a store of imported pages and saved settings, damaged
one file at a time, again and again: a byte flipped, the file cut short, or
a run of bytes zeroed, at a random place of a randomly chosen file of one
kind (bucket files, page-name files, the settings file). After each damage:

  - `pathmere check` must say the store is damaged (status 4): caught;
  - `pathmere repair --yes` must succeed, and `check` must then find the
    store sound: clean;
  - no more pages may be lost (not found by their own word) than repair
    listed as dropped: no page of a sound record lost.

A damage that check calls sound counts as harmless only when nothing can be
seen of it: every page is found at its own address by its own word and the
settings read as they were saved (a flip in free space of a bucket file is
such a damage); otherwise it is missed.

    bench/reliability/damage_campaign.py BUILD_DIR [--trials 30] [--seed N] [--without-sums]

Prints one line per kind (caught/trials, harmless, missed, clean after
repair, pages lost unnamed) and exits 0 when nothing was missed and every
repair left a clean store with no page of a sound record lost."""

import argparse
import os
import random
import re
import shutil
import sys

from world import World

PAGES = 60
COMMON = "granite"
DAYS, TERMS = 30, 7
KINDS = ("flip", "cut", "zero")


def snapshot(folder, without_sums=False):
    files = {}
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        if without_sums and name.endswith(".sums"):
            continue
        if os.path.isfile(path):
            with open(path, "rb") as f:
                files[path] = f.read()
    return files


def restore(folder, files):
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        if path not in files:
            if os.path.isdir(path):
                shutil.rmtree(path)
            else:
                os.remove(path)
    for path, data in files.items():
        with open(path, "wb") as f:
            f.write(data)


def damage(path, kind, rng):
    with open(path, "rb") as f:
        data = bytearray(f.read())
    if not data:
        return "empty"
    at = rng.randrange(len(data))
    if kind == "flip":
        data[at] ^= 1 << rng.randrange(8)
    elif kind == "cut":
        del data[at:]
    else:
        run = rng.randint(1, max(1, min(64, len(data) - at)))
        data[at:at + run] = bytes(run)
    with open(path, "wb") as f:
        f.write(data)
    return "%s at %d of %s" % (kind, at, os.path.basename(path))


def settings_as_saved(world):
    status, out, _ = world.run("settings", "show")
    return (status == 0 and re.search(r"cache days: +%d\n" % DAYS, out)
            and re.search(r"cache terms: +%d\n" % TERMS, out))


def lost_pages(world, pages):
    """The addresses not found by their own word."""
    return set(a for a, word in pages.items() if a not in world.found(word))


def trial(world, pages, files_of_kind, kind, rng, figures):
    path = rng.choice(files_of_kind)
    what = damage(path, kind, rng)
    figures["trials"] += 1
    status, out = world.check()
    if status != 4:
        if status == 0 and not lost_pages(world, pages) and settings_as_saved(world):
            figures["harmless"] += 1
            return
        figures["missed"] += 1
        print("  missed: %s (check %d)" % (what, status))
        return
    figures["caught"] += 1
    status, out, err = world.run("repair", "--yes")
    after, report = world.check()
    if status != 0 or after != 0:
        print("  not clean after repair: %s (repair %d, check %d)\n%s%s" %
              (what, status, after, out + err, report))
        return
    figures["clean"] += 1
    # Each page a repair drops is listed once: by its address, by the address
    # its damaged name gives, or as "(no name)".
    listed = [line.strip() for line in out.splitlines() if line.startswith("      ")]
    lost = lost_pages(world, pages)
    if len(lost) > len(listed):
        figures["lost"] += len(lost) - len(listed)
        print("  lost without being named: %s: %d pages" % (what, len(lost) - len(listed)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build")
    parser.add_argument("--trials", type=int, default=30)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--without-sums", action="store_true",
                        help="leave the page-name sums files out of the store, as in a store "
                        "written before them (its names judged without them)")
    args = parser.parse_args()
    rng = random.Random(args.seed)
    world = World(os.path.abspath(args.build))
    try:
        folder, pages = world.write_pages("pages", 0, PAGES, COMMON)
        world.run("import", folder)
        world.run("settings", "set", "--cache-days", str(DAYS), "--cache-terms", str(TERMS))
        status, report = world.check()
        if status != 0 or lost_pages(world, pages):
            sys.exit("the store is not sound before the campaign:\n" + report)
        config = os.path.join(world.env["XDG_CONFIG_HOME"], "pathmere")
        saved = (snapshot(world.data, args.without_sums), snapshot(config))
        names = sorted(p for p in saved[0] if p.endswith(".ini"))
        buckets = sorted(p for p in saved[0] if p.endswith(".dds"))
        settings = [os.path.join(config, "HKEY_CURRENT_USER.reg")]
        ok = True
        for label, files in (("bucket files", buckets), ("page-name files", names),
                             ("settings file", settings)):
            figures = dict(trials=0, caught=0, harmless=0, missed=0, clean=0, lost=0)
            for n in range(args.trials):
                restore(world.data, saved[0])
                restore(config, saved[1])
                trial(world, pages, files, KINDS[n % len(KINDS)], rng, figures)
            print("%-16s caught %d/%d, harmless %d, missed %d, clean after repair %d/%d, "
                  "pages lost unnamed %d" % (label, figures["caught"], figures["trials"],
                                             figures["harmless"], figures["missed"],
                                             figures["clean"], figures["caught"], figures["lost"]))
            ok = ok and figures["missed"] == 0 and figures["lost"] == 0 and \
                figures["clean"] == figures["caught"]
        sys.exit(0 if ok else 1)
    finally:
        world.remove()


if __name__ == "__main__":
    main()
