"""Runs the Windows program under Wine with the stand-in runtime, and talks to the stand-in.

A test makes a Prefix (a private Wine prefix, copied from a base one, with a registration as a
runtime install writes it), starts a Session in it (the program with the stand-in's log and
command file), sends commands and waits for lines of the log. It runs on the X display that
tests/win/with_desktop.sh --host gives it.
"""

import json
import os
import shutil
import subprocess
import time

import registrations

# Guards only: a wait that runs out means the program never did what it should have.
WAIT_SECONDS = 60
RUN_LIMIT_SECONDS = 120


def windows_path(path):
    """The Wine name of a host path: the host's root is drive Z:."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def registry_text(text):
    return text.replace("\\", "\\\\").replace('"', '\\"')


class Prefix:
    """A private Wine prefix for one registration of the runtime."""

    def __init__(self, base, folder, wine_run):
        self.base = base
        self.path = folder
        self.wine_run = wine_run

    def create_base(self):
        subprocess.run([self.wine_run, "--prefix", self.base, "--create"], check=True)

    def make(self, variant, library):
        """A fresh copy of the base prefix with `variant` installed: its registry values written
        into the prefix's registry files (no Wine server runs on a new copy), its folders made and
        the stand-in placed where the variant says."""
        self.stop()
        shutil.rmtree(self.path, ignore_errors=True)
        # The Windows files are shared with the base (never written by these runs); the registry
        # files are the prefix's own.
        subprocess.run(["cp", "-al", self.base, self.path], check=True)
        for name in ("system.reg", "user.reg", "userdef.reg"):
            os.unlink(os.path.join(self.path, name))
            shutil.copy2(os.path.join(self.base, name), os.path.join(self.path, name))
        for hive, key, name, value in variant.values:
            value = self.resolve(value)
            reg = "system.reg" if hive == registrations.MACHINE else "user.reg"
            with open(os.path.join(self.path, reg), "a", encoding="utf-8") as out:
                # "@" is the key's default value.
                named = "@" if name == "@" else '"%s"' % registry_text(name)
                out.write('\n[%s] 1700000000\n%s="%s"\n' % (
                    registry_text(key), named, registry_text(value)))
        for folder, with_library in variant.folders:
            host = self.host_path(self.resolve(folder))
            os.makedirs(host, exist_ok=True)
            if with_library:
                engine = os.path.join(host, "EBWebView", "x64")
                os.makedirs(engine, exist_ok=True)
                shutil.copy2(library, os.path.join(engine, "EmbeddedBrowserWebView.dll"))

    def resolve(self, text):
        """`text` with "{user}" replaced by the prefix's user folder."""
        if text is None or "{user}" not in text:
            return text
        users = [name for name in os.listdir(os.path.join(self.base, "drive_c", "users"))
                 if name != "Public"]
        assert len(users) == 1, users
        return text.replace("{user}", users[0])

    def host_path(self, windows):
        """Where a C:\\ path of the prefix lies on the host."""
        assert windows[:3].upper() == "C:\\", windows
        return os.path.join(self.path, "drive_c", *windows[3:].split("\\"))

    def stop(self):
        if os.path.isdir(self.path):
            subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=self.path),
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
            subprocess.run(["timeout", "30", "wineserver", "-w"],
                           env=dict(os.environ, WINEPREFIX=self.path), check=False)


class Session:
    """One run of the program with the stand-in: its log, its command file, its end."""

    def __init__(self, wine_run, prefix, exe, folder, environment=None):
        os.makedirs(folder, exist_ok=True)
        for name in os.listdir(folder):
            os.unlink(os.path.join(folder, name))
        self.folder = folder
        self.log_path = os.path.join(folder, "calls.jsonl")
        self.control_path = os.path.join(folder, "commands.jsonl")
        self.lines = []
        self._read_bytes = 0
        self._next_id = 0
        env = dict(os.environ)
        env.update({
            "QORVI_STANDIN_LOG": windows_path(self.log_path),
            "QORVI_STANDIN_CONTROL": windows_path(self.control_path),
        })
        env.update(environment or {})
        self.process = subprocess.Popen(
            [wine_run, "--prefix", prefix.path, "--timeout", str(RUN_LIMIT_SECONDS), exe],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        self.stdout = b""
        self.stderr = b""

    # The log

    def read(self):
        """Every line logged so far."""
        if os.path.exists(self.log_path):
            with open(self.log_path, "rb") as log:
                log.seek(self._read_bytes)
                chunk = log.read()
            complete = chunk[:chunk.rfind(b"\n") + 1]
            self._read_bytes += len(complete)
            self.lines.extend(json.loads(line) for line in complete.splitlines() if line.strip())
        return self.lines

    def calls(self, name):
        """The logged calls of one method ("Controller.put_Bounds" matches "Controller#1...")."""
        interface, _, method = name.partition(".")
        return [line for line in self.read() if "call" in line
                and line["call"].split(".")[-1] == method
                and line["call"].split(".")[0].split("#")[0] == interface]

    def events(self, name):
        return [line for line in self.read() if line.get("event") == name]

    def wait_for(self, what, predicate, seconds=WAIT_SECONDS):
        """The first logged line for which `predicate` holds; fails with `what` when the program
        ends or the guard runs out first."""
        deadline = time.monotonic() + seconds
        while True:
            for line in self.read():
                if predicate(line):
                    return line
            if self.process.poll() is not None:
                self.read()
                for line in self.lines:
                    if predicate(line):
                        return line
                self.finish()
                raise AssertionError("the program ended (status %s) before %s; stderr: %s" % (
                    self.process.returncode, what, self.stderr.decode("utf-8", "replace")))
            if time.monotonic() > deadline:
                raise AssertionError("waited in vain for " + what)
            time.sleep(0.05)

    def last_number(self):
        lines = self.read()
        return lines[-1]["n"] if lines else 0

    # Commands

    def send(self, *commands):
        """Hands commands to the stand-in and waits until it has carried them out; their
        outcomes, in order."""
        ids = []
        while os.path.exists(self.control_path):
            time.sleep(0.02)
        with open(self.control_path + ".new", "w", encoding="utf-8") as out:
            for command in commands:
                self._next_id += 1
                ids.append(self._next_id)
                out.write(json.dumps(dict(command, id=self._next_id)) + "\n")
        os.rename(self.control_path + ".new", self.control_path)
        return [self.wait_for("command %d (%s)" % (each, command["do"]),
                              lambda line, each=each: line.get("event") == "done"
                              and line.get("id") == each)["result"]
                for each, command in zip(ids, commands)]

    def body(self, response):
        with open(os.path.join(self.folder, response["body"]), "rb") as body:
            return body.read()

    # The end

    def finish(self, seconds=RUN_LIMIT_SECONDS + 20):
        """Waits for the program to end; its status."""
        if self.process.returncode is None or not self.stdout and not self.stderr:
            out, err = self.process.communicate(timeout=seconds)
            self.stdout += out
            self.stderr += err
        self.read()
        return self.process.returncode

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.finish()
