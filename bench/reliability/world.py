"""A world of its own for runs of the real pathmere program: the built module
and program copied into a temporary folder (the data folder lies beside them),
with home, config, state and runtime folders of its own, and HTML pages made
to order. Shared by the crash test and the load test."""

import os
import shutil
import subprocess
import tempfile


def letters(n):
    """A word of letters only that names the number n."""
    word = ""
    n += 26 * 26
    while n:
        word = chr(ord("a") + n % 26) + word
        n //= 26
    return word


class World:
    def __init__(self, build_dir):
        self.root = tempfile.mkdtemp(prefix="pathmere-reliability-")
        self.module = os.path.join(self.root, "module")
        os.makedirs(self.module)
        for name in ("libpathmere.so", "pathmere"):
            shutil.copy2(os.path.join(build_dir, name), self.module)
        self.program = os.path.join(self.module, "pathmere")
        self.data = os.path.join(self.module, "data_256_17")
        self.env = dict(os.environ)
        self.env.pop("PATHMERE_MODULE", None)
        for var, name in (("HOME", "home"), ("XDG_CONFIG_HOME", "config"),
                          ("XDG_STATE_HOME", "state"), ("XDG_RUNTIME_DIR", "runtime")):
            path = os.path.join(self.root, name)
            os.makedirs(path, mode=0o700)
            self.env[var] = path

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def write_pages(self, folder, first, count, common):
        """count pages named p<n>.html in folder, for n from first; each holds
        the word common and its own word letters(n). Returns {address: word}."""
        path = os.path.join(self.root, folder)
        os.makedirs(path, exist_ok=True)
        pages = {}
        for n in range(first, first + count):
            word = letters(n)
            file = os.path.join(path, "p%d.html" % n)
            with open(file, "w") as out:
                out.write("<!DOCTYPE html><html><head><title>%s %s</title></head><body>"
                          "<p>%s and %s with some more text about %s</p></body></html>\n"
                          % (common, word, common, word, word))
            pages["file://" + file] = word
        return path, pages

    def start(self, *args):
        return subprocess.Popen([self.program, *args], env=self.env, cwd=self.root,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, start_new_session=True)

    def run(self, *args):
        done = subprocess.run([self.program, *args], env=self.env, cwd=self.root,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True)
        return done.returncode, done.stdout, done.stderr

    def found(self, *words):
        """The addresses `all` finds for the words."""
        status, out, err = self.run("all", *words)
        if status not in (0, 1):
            raise RuntimeError("all %s: status %d: %s" % (" ".join(words), status, err))
        return set(line for line in out.splitlines() if line)

    def check(self):
        """(status, output) of `pathmere check`."""
        status, out, err = self.run("check")
        return status, out + err
