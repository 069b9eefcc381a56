#!/usr/bin/env python3
"""The peak memory of pathmere-host and of `pathmere import` for one large
page. The host gets a page message whose body is MEGABYTES of HTML, as the
extension sends it, then a flush; its peak (VmHWM) and what it still holds
once the page is written (VmRSS) are read from /proc before its input is
closed. The import reads the same page from a file; its peak comes from
/usr/bin/time -v. The built host, command line and module are copied into a
folder of their own (the data folder lies beside them), a fresh one for each
program. Not part of the tests; prints two lines.

    python3 bench/host_page_memory.py build [MEGABYTES]   (default 16)
"""

import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile


def frame(message):
    data = json.dumps(message).encode()
    return struct.pack("<I", len(data)) + data


def read_answer(stream):
    header = stream.read(4)
    if len(header) < 4:
        return None
    (length,) = struct.unpack("<I", header)
    return json.loads(stream.read(length))


def memory_of(pid):
    """VmHWM and VmRSS of the process, in MB."""
    figures = {}
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            name, _, value = line.partition(":")
            if name in ("VmHWM", "VmRSS"):
                figures[name] = int(value.split()[0]) / 1024
    return figures["VmHWM"], figures["VmRSS"]


def module_folder(root, build, name):
    """A folder holding a copy of the built programs and module, and the
    environment that keeps their registry and state in root."""
    folder = os.path.join(root, name)
    os.makedirs(folder)
    for program in ("libpathmere.so", "pathmere-host", "pathmere"):
        shutil.copy2(os.path.join(build, program), folder)
    env = dict(os.environ)
    for var, sub in (("HOME", "home"), ("XDG_CONFIG_HOME", "config"),
                     ("XDG_STATE_HOME", "state"), ("XDG_RUNTIME_DIR", "runtime")):
        env[var] = os.path.join(root, name + "-" + sub)
        os.makedirs(env[var], mode=0o700)
    return folder, env


def large_body(megabytes):
    # Two thousand distinct words a paragraph, repeated to the size asked.
    words = " ".join("alpha%d beta%d gamma%d" % (i, i * 7 % 1000, i * 13 % 500)
                     for i in range(2000))
    paragraph = "<p>" + words + "</p>\n"
    return "<body>" + paragraph * (megabytes * 2**20 // len(paragraph)) + "</body>"


def measure_host(root, build, body):
    folder, env = module_folder(root, build, "host")
    host = subprocess.Popen([os.path.join(folder, "pathmere-host")], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    page = {"id": 1, "type": "page", "window": 1, "tab": 1, "url": "http://large.example/",
            "title": "Large", "html": body}
    host.stdin.write(frame(page) + frame({"id": 2, "type": "flush", "window": 1}))
    host.stdin.flush()
    answer = read_answer(host.stdout)
    if not answer or answer.get("type") != "flushed":
        host.kill()
        sys.exit("host_page_memory: the host answered %s: %s" % (answer, host.stderr.read()))
    peak, after = memory_of(host.pid)
    host.stdin.close()
    host.wait()
    print("pathmere-host, one page of %.1f MB of HTML: peak resident set %.1f MB, "
          "%.1f MB once it is written (notSaved %d)"
          % (len(body) / 2**20, peak, after, answer.get("notSaved", -1)))


def measure_import(root, build, body):
    folder, env = module_folder(root, build, "import")
    page = os.path.join(root, "large.html")
    with open(page, "w") as out:
        out.write("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Large</title>"
                  "</head>" + body + "</html>")
    run = subprocess.run(["/usr/bin/time", "-v", os.path.join(folder, "pathmere"), "--module",
                          folder, "import", "--no-progress", page],
                         env=env, capture_output=True)
    peak = [line.split(":")[1].strip() for line in run.stderr.decode().splitlines()
            if "Maximum resident set size" in line]
    if run.returncode != 0 or not peak:
        sys.exit("host_page_memory: the import failed: %s" % run.stderr.decode())
    print("pathmere import, one page file of %.1f MB: peak resident set %.1f MB (%s)"
          % (os.path.getsize(page) / 2**20, int(peak[0]) / 1024,
             run.stdout.decode().strip().splitlines()[-1]))


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    megabytes = int(sys.argv[2]) if len(sys.argv) > 2 else 16
    root = tempfile.mkdtemp(prefix="pathmere-host-memory-")
    try:
        body = large_body(megabytes)
        measure_host(root, build, body)
        measure_import(root, build, body)
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
