"""Runs the built program under Xvfb for end-to-end tests and talks to its pages."""

import json
import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
import unittest

BUILD_DIR = os.environ.get("PLOVET_BUILD_DIR", os.path.join(os.path.dirname(__file__), "../../build"))


# Deadlines are far above what anything takes on an idle machine (seconds at most), so that a
# machine with two busy cores, or a sanitized build, still makes them.
WAIT = 120.0
# How long one answer on the script channel may take: a main loop blocked for longer is a fault.
ANSWER_WAIT = 120.0


def wait_for(condition, timeout=WAIT, interval=0.1, what="condition"):
    """Polls until condition() gives a true value, and gives that value."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout}s waiting for {what}")
        time.sleep(interval)


class OutputLines:
    """Collects a pipe's lines on a thread of its own, so a test can wait for them."""

    def __init__(self, pipe):
        self._pipe = pipe
        self.lines = []
        self._lock = threading.Lock()
        self._thread = threading.Thread(target=self._read, args=(pipe,), daemon=True)
        self._thread.start()

    def _read(self, pipe):
        for raw in pipe:
            with self._lock:
                self.lines.append(raw.decode(errors="replace").rstrip("\n"))

    def close(self):
        """Once the program has ended: the reader sees the end of the pipe, then it closes."""
        self._thread.join(timeout=60)
        self._pipe.close()

    def snapshot(self):
        with self._lock:
            return list(self.lines)

    def wait_count(self, count, what, timeout=WAIT):
        return wait_for(lambda: (lines := self.snapshot()) and len(lines) >= count and lines,
                        timeout, what=what)


def plovet_lines(lines):
    """The program's own lines among what it wrote to standard error."""
    return [line for line in lines if line.startswith("Plovet")]


def invoke(command, args):
    """A page script that calls a native command and gives {ok, value} or {ok: false, error}."""
    return (f"try {{ return {{ ok: true, value: await window.__PLOVET__.invoke("
            f"{json.dumps(command)}, {json.dumps(args)}) }}; }}"
            " catch (error) { return { ok: false, error }; }")


def click_script(selector, text=None):
    """A page script that clicks the first element matching `selector` whose text is `text`
    (any text when None), as a user's click would; gives whether there was one."""
    return (f"const wanted = {json.dumps(text)};"
            f" const element = [...document.querySelectorAll({json.dumps(selector)})]"
            ".find((e) => wanted === null || e.textContent === wanted);"
            " if (!element) return false; element.click(); return true;")


def focus_script(selector):
    """A page script that gives the keyboard focus to a text field and selects its text, so
    that typed keys replace it; gives whether the field has the focus."""
    return (f"const field = document.querySelector({json.dumps(selector)});"
            " if (!field) return false; field.focus(); field.select();"
            " return document.activeElement === field;")


class Display:
    """A private Xvfb server."""

    def __init__(self, size="1600x1200x24"):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", size, "-noreset", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.name = f":{number}"

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=60)

    def run(self, *command):
        return subprocess.run(list(command), env={**os.environ, "DISPLAY": self.name},
                              capture_output=True, text=True, check=True).stdout

    def top_level_windows(self):
        """The program's top-level windows in creation order, with what X knows of them."""
        windows = []
        for line in self.run("xwininfo", "-root", "-children").splitlines():
            match = re.match(r"\s+(0x[0-9a-f]+) ", line)
            if not match:
                continue
            window = match.group(1)
            props = self.run("xprop", "-id", window, "WM_WINDOW_ROLE", "WM_NAME")
            role = re.search(r'WM_WINDOW_ROLE\(STRING\) = "(.*)"', props)
            if not role:
                continue
            title = re.search(r'WM_NAME\((?:STRING|UTF8_STRING)\) = "(.*)"', props)
            info = self.run("xwininfo", "-id", window)
            windows.append({
                "id": int(window, 16),
                "label": role.group(1),
                "title": title.group(1) if title else None,
                "width": int(re.search(r"Width: (\d+)", info).group(1)),
                "height": int(re.search(r"Height: (\d+)", info).group(1)),
                "mapped": "IsViewable" in info,
            })
        return sorted(windows, key=lambda w: w["id"])

    def window(self, label):
        """The program's top-level window of that label, as top_level_windows() gives it."""
        return next(w for w in self.top_level_windows() if w["label"] == label)

    def focused_window(self):
        result = subprocess.run(["xdotool", "getwindowfocus"], capture_output=True, text=True,
                                env={**os.environ, "DISPLAY": self.name})
        return int(result.stdout) if result.returncode == 0 else None

    def clipboard(self):
        """The text on the clipboard, or None while no client holds it. The text lives in the
        client that holds the clipboard, so read it while that client runs."""
        result = subprocess.run(["xclip", "-selection", "clipboard", "-o"], capture_output=True,
                                text=True, timeout=60, env={**os.environ, "DISPLAY": self.name})
        return result.stdout if result.returncode == 0 else None

    def screenshot(self, path, window=None):
        target = hex(window) if window else "root"
        self.run("import", "-window", target, path)


class Program:
    """The test host (or the program) running on a display with a temporary HOME."""

    # What would make the program take the session for a Wayland one: only a test that
    # means it passes them (in `env`).
    SESSION_VARIABLES = ("WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "GDK_BACKEND")

    def __init__(self, display, args=(), binary="plovet-test-host", home=None, env=None):
        """`env` adds variables for a session of another kind; a value of None removes one."""
        self.display = display
        self.home = home or tempfile.mkdtemp(prefix="plovet-home-")
        self.channel_path = os.path.join(self.home, "script-channel.sock")
        variables = {
            **{k: v for k, v in os.environ.items() if k not in self.SESSION_VARIABLES},
            "DISPLAY": display.name,
            "HOME": self.home,
            "XDG_DATA_HOME": os.path.join(self.home, ".local/share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "NO_AT_BRIDGE": "1",
            "PLOVET_SCRIPT_CHANNEL": self.channel_path,
        }
        for name, value in (env or {}).items():
            if value is None:
                variables.pop(name, None)
            else:
                variables[name] = value
        self.process = subprocess.Popen(
            [os.path.join(BUILD_DIR, binary), *args], env=variables,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self._socket = None

    def connect(self, timeout=WAIT):
        def try_connect():
            if self.process.poll() is not None:
                raise AssertionError(f"the program ended with {self.process.returncode}: {self.stderr()}")
            try:
                sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                sock.connect(self.channel_path)
                return sock
            except OSError:
                return None
        self._socket = wait_for(try_connect, timeout, what="the script channel")
        self._socket.settimeout(ANSWER_WAIT)
        self._reader = self._socket.makefile("r", encoding="utf-8")

    LABELS = ("main", "json-formatter", "color-picker", "kill-port")

    def wait_loaded(self, timeout=180.0):
        """Waits until every window's page has mounted its view, all within one deadline."""
        deadline = time.monotonic() + timeout
        for label in self.LABELS:
            self.wait_eval(label, "return location.protocol === 'plovet:' && "
                                  "document.querySelector('[data-view]') !== null",
                           max(1.0, deadline - time.monotonic()))

    def _ask(self, request, what):
        """Sends one request on the script channel and gives its answer."""
        if self._socket is None:
            self.connect()
        try:
            self._socket.sendall((json.dumps(request) + "\n").encode())
            line = self._reader.readline()
        except TimeoutError:
            raise AssertionError(f"no answer within {ANSWER_WAIT:.0f}s to {what}") from None
        if not line:
            raise AssertionError(f"the script channel closed before an answer to {what}: {self.stderr()}")
        answer = json.loads(line)
        if not answer["ok"]:
            raise RuntimeError(answer["error"])
        return answer.get("value")

    def eval(self, window, script):
        """Runs `script` as the body of an async function in the window's page."""
        return self._ask({"window": window, "script": script}, f"the script {script!r} in {window}")

    def emit(self, event, payload):
        """Raises a native event for the pages, as the program's native side would."""
        self._ask({"emit": event, "payload": payload}, f"the event {event!r}")

    def context_menu(self, window):
        """What the window's last right click showed: {"requests": count, "items": [names]}."""
        return self._ask({"context-menu": window}, f"the context menu question for {window}")

    def wait_eval(self, window, script, timeout=WAIT):
        """Polls a script until it gives a true value; the script channel, when it is not
        open yet, is waited for within the same deadline."""
        deadline = time.monotonic() + timeout
        if self._socket is None:
            self.connect(timeout)

        def attempt():
            try:
                return self.eval(window, script)
            except RuntimeError:
                return None
        return wait_for(attempt, max(0.1, deadline - time.monotonic()), what=f"{script!r} in {window}")

    def stderr(self):
        if self.process.poll() is None:
            return ""
        return self.process.stderr.read().decode(errors="replace")

    def stop(self):
        if self._socket:
            self._socket.close()
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=60)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        return self.process.returncode

    def cleanup(self):
        self.stop()
        shutil.rmtree(self.home, ignore_errors=True)


class ProgramTestCase(unittest.TestCase):
    """One program on a display of its own for the whole class; its tests share it."""

    @classmethod
    def setUpClass(cls):
        cls.display = Display()
        cls.program = Program(cls.display)
        try:
            cls.program.wait_loaded()
        except BaseException:
            # tearDownClass does not run after a failed setUpClass; a program left running
            # would own the session's instance name and take over the next start.
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.program.cleanup()
        cls.display.close()
