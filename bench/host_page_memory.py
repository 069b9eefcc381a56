#!/usr/bin/env python3
"""The peak memory of pathmere-host for one large page, as the extension sends
it: a page message whose body is MEGABYTES of HTML, then a flush. The built
host and module are copied into a folder of their own (the data folder lies
beside them), and the host's maximum resident set is read from
/usr/bin/time -v. Not part of the tests; prints one line.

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


def answers(out):
    got = []
    while len(out) >= 4:
        (length,) = struct.unpack("<I", out[:4])
        got.append(json.loads(out[4:4 + length]))
        out = out[4 + length:]
    return got


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    megabytes = int(sys.argv[2]) if len(sys.argv) > 2 else 16
    root = tempfile.mkdtemp(prefix="pathmere-host-memory-")
    try:
        module = os.path.join(root, "module")
        os.makedirs(module)
        for name in ("libpathmere.so", "pathmere-host"):
            shutil.copy2(os.path.join(build, name), module)
        env = dict(os.environ)
        for var, name in (("HOME", "home"), ("XDG_CONFIG_HOME", "config"),
                          ("XDG_STATE_HOME", "state"), ("XDG_RUNTIME_DIR", "runtime")):
            env[var] = os.path.join(root, name)
            os.makedirs(env[var], mode=0o700)
        # Two thousand distinct words a paragraph, repeated to the size asked.
        words = " ".join("alpha%d beta%d gamma%d" % (i, i * 7 % 1000, i * 13 % 500)
                         for i in range(2000))
        paragraph = "<p>" + words + "</p>\n"
        body = "<body>" + paragraph * (megabytes * 2**20 // len(paragraph)) + "</body>"
        page = {"id": 1, "type": "page", "window": 1, "tab": 1, "url": "http://large.example/",
                "title": "Large", "html": body}
        run = subprocess.run(["/usr/bin/time", "-v", os.path.join(module, "pathmere-host")],
                             input=frame(page) + frame({"id": 2, "type": "flush", "window": 1}),
                             env=env, capture_output=True)
        peak = [line.split(":")[1].strip() for line in run.stderr.decode().splitlines()
                if "Maximum resident set size" in line]
        told = [a.get("type") for a in answers(run.stdout)]
        if told != ["flushed"] or not peak:
            sys.exit("host_page_memory: the host answered %s: %s" % (told, run.stderr.decode()))
        print("pathmere-host, one page of %.1f MB of HTML: peak resident set %.1f MB"
              % (len(body) / 2**20, int(peak[0]) / 1024))
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
