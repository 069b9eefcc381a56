#!/usr/bin/env python3
"""Where the bytes of a store go. Imports the corpus of pathmere_compare (the
three documentation folders) into a fresh data folder twice: once by folder,
once as a file list in byte order. After each import prints the bytes per
page of each kind of file in the data folder and, inside the bucket files,
the bytes that no record uses (the free ranges between and after the
records the directory names). The built command line and module are copied
into a folder of their own (the data folder lies beside them). Not part of
the tests.

    python3 bench/store_bytes.py build [--order folders|list|both] [--keep DIR]

A data folder already made (by a run kept with --keep, or any other) is
measured as it is with:

    python3 bench/store_bytes.py --measure DATA_FOLDER PAGES
"""

import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

CORPUS = [
    "/usr/share/doc/python3.11/html",
    "/usr/share/doc/postgresql-doc-15/html",
    "/usr/share/cppreference/doc/html",
]
PAGE_ENDINGS = (".html", ".htm", ".xhtml", ".shtml")


def page_files():
    """The corpus's page files as import walks them, in byte order."""
    files = []
    for top in CORPUS:
        for folder, dirs, names in os.walk(top):
            for name in names:
                path = os.path.join(folder, name)
                if name.lower().endswith(PAGE_ENDINGS) and os.path.isfile(path):
                    files.append(path)
    return sorted(files, key=lambda p: p.encode())


def bucket_use(path):
    """(file bytes, bytes the header, directory and records use)."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 32:
        return len(data), len(data)
    directory_offset, directory_size = struct.unpack_from("<ii", data, 8)
    used = 32 + max(directory_size, 0)
    at = directory_offset
    end = directory_offset + directory_size
    while 0 < at and at + 2 <= end:
        (length,) = struct.unpack_from("<h", data, at)
        if length <= 0:
            break
        key_end = data.index(b"\0", at + 4)
        _, size = struct.unpack_from("<ii", data, key_end + 1)
        used += max(size, 0)
        at = key_end + 9
    return len(data), used


def kind_of(name):
    if re.fullmatch(r"\d+\.dds", name):
        return "bucket files"
    if name.endswith(".places"):
        return "places files"
    if name.endswith(".titles"):
        return "title files"
    if re.fullmatch(r"\d+_u\d+\.(ini|sums)", name):
        return "page-name files"
    return "other files"


def measure(data_folder, pages):
    kinds = {}
    free = 0
    for name in sorted(os.listdir(data_folder)):
        path = os.path.join(data_folder, name)
        if not os.path.isfile(path):
            continue
        kind = kind_of(name)
        size = os.path.getsize(path)
        count, total = kinds.get(kind, (0, 0))
        kinds[kind] = (count + 1, total + size)
        if kind == "bucket files":
            size, used = bucket_use(path)
            free += size - used
    total = sum(t for _, t in kinds.values())
    print("  %-32s %6s %12s %10s" % ("kind", "files", "bytes", "B/page"))
    for kind, (count, size) in sorted(kinds.items()):
        print("  %-32s %6d %12d %10.0f" % (kind, count, size, size / pages))
    print("  %-32s %6s %12d %10.0f" % ("  of which free in bucket files", "", free, free / pages))
    print("  %-32s %6s %12d %10.0f" % ("all", "", total, total / pages))
    return total / pages


def run_import(build, operands, label, keep):
    home = tempfile.mkdtemp(prefix="store-bytes-")
    for name in ("libpathmere.so", "pathmere"):
        shutil.copy2(os.path.join(build, name), home)
    out = subprocess.run(
        [os.path.join(home, "pathmere"), "import", "--no-progress"] + operands,
        capture_output=True,
        text=True,
    )
    found = re.search(r"Imported (\d+)", out.stdout)
    if not found:
        sys.exit("import failed (%d): %s %s" % (out.returncode, out.stdout, out.stderr))
    pages = int(found.group(1))
    data_folder = os.path.join(home, "data_256_17")
    print("%s: %d pages imported" % (label, pages))
    per_page = measure(data_folder, pages)
    if keep:
        target = os.path.join(keep, label.replace(" ", "-"))
        shutil.rmtree(target, ignore_errors=True)
        shutil.copytree(data_folder, target)
    shutil.rmtree(home)
    return per_page


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?")
    parser.add_argument("--order", choices=["folders", "list", "both"], default="both")
    parser.add_argument("--keep")
    parser.add_argument("--measure", nargs=2, metavar=("DATA_FOLDER", "PAGES"))
    args = parser.parse_args()
    if args.measure:
        measure(args.measure[0], int(args.measure[1]))
        return
    if not args.build:
        parser.error("the build folder is needed")
    build = os.path.abspath(args.build)
    if args.order in ("folders", "both"):
        run_import(build, CORPUS, "by folder", args.keep)
    if args.order in ("list", "both"):
        run_import(build, page_files(), "file list in byte order", args.keep)


if __name__ == "__main__":
    main()
