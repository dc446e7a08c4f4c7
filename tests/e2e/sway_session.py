"""A headless sway for end-to-end tests: a Wayland session, with XWayland or without.

sway will not run as root, so under root it runs as the unprivileged user "nobody" with a
private runtime folder of its own; the program and the tests stay root and reach it through
that folder (and XWayland through a grant for root made inside the session).
"""

import os
import pwd
import shutil
import signal
import subprocess
import tempfile
import unittest

from harness import BUILD_DIR, Display, wait_for

SWAY_USER = "nobody"
KEYS = os.path.join(BUILD_DIR, "plovet-wayland-keys")


class XWaylandDisplay(Display):
    """XWayland's X display, read as the Xvfb one is."""

    def __init__(self, name):  # XWayland is sway's to start and end
        self.name = name

    def close(self):
        pass


class SwaySession:
    """Starts sway with an output of 1600x1200 and waits until its session is up.

    Raises unittest.SkipTest when sway is not installed or does not come up at all.
    """

    def __init__(self, xwayland=True, timeout=60.0):
        if not shutil.which("sway") or (xwayland and not shutil.which("Xwayland")):
            raise unittest.SkipTest("sway or Xwayland is not installed")
        self.xwayland = xwayland
        self.runtime_dir = tempfile.mkdtemp(prefix="plovet-sway-")
        self.log_path = os.path.join(self.runtime_dir, "sway.log")
        user = pwd.getpwuid(os.getuid())
        drop = []
        if os.getuid() == 0:
            sway_user = pwd.getpwnam(SWAY_USER)
            os.chown(self.runtime_dir, sway_user.pw_uid, sway_user.pw_gid)
            drop = ["setpriv", f"--reuid={sway_user.pw_uid}", f"--regid={sway_user.pw_gid}",
                    "--clear-groups"]
            # A folder that the session's user would create for X sockets would shut
            # every other user's X servers out of it.
            if not os.path.isdir("/tmp/.X11-unix"):
                os.makedirs("/tmp/.X11-unix", exist_ok=True)
                os.chmod("/tmp/.X11-unix", 0o1777)
        os.chmod(self.runtime_dir, 0o700)
        env_file = os.path.join(self.runtime_dir, "session.env")
        # The session's variables come out through a command that sway runs in it; with
        # XWayland that command first lets the tests' user in, which also starts XWayland.
        grant = f"xhost +si:localuser:{user.pw_name} >/dev/null && " if xwayland else ""
        config = os.path.join(self.runtime_dir, "config")
        with open(config, "w", encoding="utf-8") as out:
            out.write(f"xwayland {'enable' if xwayland else 'disable'}\n"
                      "output HEADLESS-1 resolution 1600x1200\n"
                      "focus_on_window_activation focus\n"
                      f"exec sh -c '{grant}env > {env_file}.part && mv {env_file}.part {env_file}'\n")
        if os.getuid() == 0:
            os.chown(config, pwd.getpwnam(SWAY_USER).pw_uid, -1)
        sway_env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.runtime_dir,
            "XDG_RUNTIME_DIR": self.runtime_dir,
            "WLR_BACKENDS": "headless",
            "WLR_LIBINPUT_NO_DEVICES": "1",
            # No GPU is needed: the headless output is drawn in memory.
            "WLR_RENDERER": "pixman",
        }
        self._log = open(self.log_path, "wb")
        self.process = subprocess.Popen([*drop, "sway", "-c", config], env=sway_env,
                                        stdout=self._log, stderr=subprocess.STDOUT,
                                        start_new_session=True)
        try:
            wait_for(lambda: os.path.exists(env_file) or self.process.poll() is not None,
                     timeout, what="sway's session to come up")
        except AssertionError:
            self.close()
            raise
        if self.process.poll() is not None:
            log = self.log()
            self.close()
            raise unittest.SkipTest(f"sway cannot start here: {log[-2000:]}")
        with open(env_file, encoding="utf-8") as variables:
            self.variables = dict(line.rstrip("\n").split("=", 1) for line in variables if "=" in line)
        self.wayland_display = self.variables["WAYLAND_DISPLAY"]
        self.name = self.wayland_display  # where a program of the session shows its windows
        self.x_display = XWaylandDisplay(self.variables["DISPLAY"]) if xwayland else None

    def log(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as log:
            return log.read()

    def client_env(self, gdk_backend=None):
        """The variables of a client of this session, as its desktop would give them: the
        Wayland display, XWayland's display or none, and by default no backend chosen for
        GTK."""
        return {
            "XDG_RUNTIME_DIR": self.runtime_dir,
            "WAYLAND_DISPLAY": self.wayland_display,
            "DISPLAY": self.x_display.name if self.x_display else None,
            "GDK_BACKEND": gdk_backend,
            "XDG_SESSION_TYPE": "wayland",
        }

    def press(self, *keysyms):
        """Presses the keys in order on the session's seat and releases them in reverse."""
        result = subprocess.run([KEYS, *keysyms], capture_output=True, text=True, timeout=60,
                                env={**os.environ, **{k: v for k, v in self.client_env().items() if v}})
        if result.returncode != 0 or result.stdout != "sent\n":
            raise AssertionError(f"keys not sent: {result.stdout}{result.stderr}")

    def swaymsg(self, *command):
        socket_path = self.variables["SWAYSOCK"]
        return subprocess.run(["swaymsg", "-s", socket_path, *command], capture_output=True,
                              text=True, timeout=60).stdout

    def close(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()
        self._log.close()
        shutil.rmtree(self.runtime_dir, ignore_errors=True)
