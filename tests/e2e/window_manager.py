"""A real window manager on a test display (xfwm4 with a private configuration), and what
the window manager knows of windows: the active one, workspaces, positions."""

import ctypes
import glob
import os
import re
import shutil
import subprocess
import tempfile

from harness import WAIT, wait_for

_xlib = ctypes.CDLL("libX11.so.6")
_xlib.XOpenDisplay.restype = ctypes.c_void_p
_xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
_xlib.XInternAtom.restype = ctypes.c_ulong
_xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_xlib.XGetSelectionOwner.restype = ctypes.c_ulong
_xlib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
_xlib.XDefaultRootWindow.restype = ctypes.c_ulong
_xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_xlib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
_xlib.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                  ctypes.c_int, ctypes.c_char_p, ctypes.c_int]
_xlib.XDeleteProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
_xlib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
PROPERTY_NOTIFY, PROPERTY_CHANGE_MASK, XA_STRING = 28, 1 << 22, 31


XFCONFD = next(iter(glob.glob("/usr/lib/*/xfce4/xfconf/xfconfd")), "xfconfd")


def name_has_owner(name):
    """Whether a bus name has an owner on the session bus."""
    answer = subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                             "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner", name],
                            capture_output=True, text=True)
    return answer.stdout.strip() == "(true,)"


def selection_owner(display, selection):
    """The window that owns an X selection, or 0."""
    connection = _xlib.XOpenDisplay(display.name.encode())
    if not connection:
        raise RuntimeError(f"cannot open {display.name}")
    try:
        return _xlib.XGetSelectionOwner(connection, _xlib.XInternAtom(connection, selection.encode(), 0))
    finally:
        _xlib.XCloseDisplay(connection)


def server_time(display):
    """The X server's time now: a property change on the root window reports it."""
    connection = _xlib.XOpenDisplay(display.name.encode())
    if not connection:
        raise RuntimeError(f"cannot open {display.name}")
    try:
        root = _xlib.XDefaultRootWindow(connection)
        atom = _xlib.XInternAtom(connection, b"PLOVET_TEST_TIME", 0)
        _xlib.XSelectInput(connection, root, PROPERTY_CHANGE_MASK)
        _xlib.XChangeProperty(connection, root, atom, XA_STRING, 8, 0, b"", 0)
        _xlib.XDeleteProperty(connection, root, atom)
        event = (ctypes.c_long * 24)()  # an XEvent; a property event's atom and time are longs 5 and 6
        while True:
            _xlib.XNextEvent(connection, event)
            if event[0] & 0xFFFFFFFF == PROPERTY_NOTIFY and event[5] == atom:
                return event[6]
    finally:
        _xlib.XCloseDisplay(connection)


def user_time(display, window):
    """The window's _NET_WM_USER_TIME (GTK keeps it on a window of its own), or None."""
    holder = re.search(r"window id # (0x[0-9a-f]+)", display.run("xprop", "-id", hex(window), "_NET_WM_USER_TIME_WINDOW"))
    value = re.search(r"= (\d+)", display.run("xprop", "-id", holder.group(1) if holder else hex(window),
                                             "_NET_WM_USER_TIME"))
    return int(value.group(1)) if value else None


class Xfwm4:
    """xfwm4 on `display`, compositor off, with its own home and settings. `settings` are
    xfwm4 options (name -> "true"/"false"/number) on top of its defaults."""

    def __init__(self, display, settings=None):
        self.display = display
        self.home = tempfile.mkdtemp(prefix="plovet-wm-")
        config = os.path.join(self.home, ".config")
        channel = os.path.join(config, "xfce4", "xfconf", "xfce-perchannel-xml")
        os.makedirs(channel)
        properties = "".join(
            f'    <property name="{name}" type="{"bool" if value in ("true", "false") else "int"}" value="{value}"/>\n'
            for name, value in (settings or {}).items())
        with open(os.path.join(channel, "xfwm4.xml"), "w") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n<channel name="xfwm4" version="1.0">\n'
                    f'  <property name="general" type="empty">\n{properties}  </property>\n</channel>\n')
        env = {**os.environ, "DISPLAY": display.name, "HOME": self.home, "XDG_CONFIG_HOME": config,
               "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
               "XDG_DATA_HOME": os.path.join(self.home, ".local/share"), "NO_AT_BRIDGE": "1"}
        # Its settings daemon is started here with the private home, before the bus would
        # start one with the bus's own environment.
        self.settings = subprocess.Popen([XFCONFD], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: self.settings.poll() is None and name_has_owner("org.xfce.Xfconf"), timeout=WAIT,
                 what="the settings daemon of xfwm4")
        self.process = subprocess.Popen(["xfwm4", "--compositor=off", "--replace"], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Ready once it owns the manager selection of the screen and names itself on the root.
        wait_for(lambda: self.process.poll() is None and selection_owner(display, "WM_S0") and
                 "window id" in display.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"),
                 timeout=WAIT, what="xfwm4 to manage the screen")

    def close(self):
        for process in (self.process, self.settings):
            process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        shutil.rmtree(self.home, ignore_errors=True)


def active_window(display):
    """The client window in _NET_ACTIVE_WINDOW, 0 when none."""
    match = re.search(r"window id # (0x[0-9a-f]+)", display.run("xprop", "-root", "_NET_ACTIVE_WINDOW"))
    return int(match.group(1), 16) if match else 0


def current_workspace(display):
    return int(re.search(r"= (\d+)", display.run("xprop", "-root", "_NET_CURRENT_DESKTOP")).group(1))


def workspace_of(display, window):
    match = re.search(r"= (\d+)", display.run("xprop", "-id", hex(window), "_NET_WM_DESKTOP"))
    return int(match.group(1)) if match else None


def geometry(display, window):
    """(x, y, width, height) of a client window: its top-left corner on the root window and
    its size."""
    info = display.run("xwininfo", "-id", hex(window))
    number = lambda label: int(re.search(label + r":\s+(-?\d+)", info).group(1))  # noqa: E731
    return (number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height"))


class Xterm:
    """An xterm, the program the user works in, mapped and active."""

    def __init__(self, display, title):
        self.display = display
        self.title = title
        self.process = subprocess.Popen(["xterm", "-title", title, "-geometry", "80x24-0-0"],
                                        env={**os.environ, "DISPLAY": display.name},
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.id = wait_for(self._find, timeout=WAIT, what=f"the xterm {title}")
        wait_for(lambda: is_viewable(display, self.id), timeout=WAIT, what=f"the xterm {title} shown")
        self.activate()

    def _find(self):
        found = subprocess.run(["xdotool", "search", "--name", f"^{self.title}$"], capture_output=True, text=True,
                               env={**os.environ, "DISPLAY": self.display.name}).stdout.split()
        return int(found[0]) if found else None

    def activate(self):
        """Gives it the focus with a click into it, as the user would: the window manager
        sees the click and takes its time as the latest user action. Nothing may cover it."""
        self.display.run("xdotool", "mousemove", "--window", str(self.id), "20", "20", "click", "1")
        wait_for(lambda: active_window(self.display) == self.id, what=f"{self.title} to be active")

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)


def program_windows(display):
    """The program's top-level client windows by label (their role), mapped or not: under a
    window manager the shown ones sit inside its frames."""
    windows = {}
    for window in re.findall(r"^\s+(0x[0-9a-f]+) ", display.run("xwininfo", "-root", "-tree"), re.M):
        props = display.run("xprop", "-id", window, "WM_WINDOW_ROLE", "WM_CLASS")
        role = re.search(r'WM_WINDOW_ROLE\(STRING\) = "(.*)"', props)
        if role and "plovet" in props.lower():
            windows[role.group(1)] = int(window, 16)
    return windows


def is_viewable(display, window):
    return "IsViewable" in display.run("xwininfo", "-id", hex(window))
