"""The Kill Port view as an assistive technology sees it: the roles and names of its controls in
the accessibility tree (AT-SPI) of the running program, and its buttons pressed through that
tree instead of the pointer."""

import shutil
import signal
import tempfile
import threading
import unittest

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

from harness import ANSWER_WAIT, Display, Program, invoke, wait_for  # noqa: E402
from test_kill_port import Listener  # noqa: E402

ACCESSIBLE = "org.a11y.atspi.Accessible"
ACTION = "org.a11y.atspi.Action"
DESKTOP = ("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root")
CALL_TIMEOUT_MS = int(ANSWER_WAIT * 1000)
SEARCH_NAME = "Search by process, PID, port, or address..."


class AccessibilityBus:
    """This session's accessibility bus, read over plain D-Bus.

    The bus launcher puts the bus's socket at $XDG_RUNTIME_DIR/at-spi/bus (under ~/.cache when
    that is unset): one path for every session of the user, which the newest session's bus
    takes over, so a program or a reader that connects later lands on another session's bus.
    The launcher of this session gets a folder of its own before anything starts it.

    libatspi 2.46 is not used to read the tree: it answers some signals (an application
    registering, children added) with a blocking call from inside its own message dispatch,
    which deadlocks when one arrives during a call. These calls hold no cache either, so each
    read sees the tree as it is."""

    def __init__(self):
        # Short, under /tmp: past 100 characters the launcher drops the socket path.
        self.folder = tempfile.mkdtemp(prefix="plovet-a11y-", dir="/tmp")
        try:
            self.connection = self._connect()
            # The first call to the registry starts it.
            self.children(DESKTOP)
        except BaseException:
            shutil.rmtree(self.folder, ignore_errors=True)
            raise

    def _connect(self):
        session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        session.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          "UpdateActivationEnvironment",
                          GLib.Variant("(a{ss})", ({"XDG_RUNTIME_DIR": self.folder},)),
                          None, Gio.DBusCallFlags.NONE, CALL_TIMEOUT_MS, None)
        # Asking for the address starts the launcher and the bus, before the program looks for them.
        self.address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                         None, GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE,
                                         CALL_TIMEOUT_MS, None).unpack()[0]
        if f"path={self.folder}/" not in self.address:
            raise AssertionError(f"the accessibility bus is not this session's own: {self.address}")
        return Gio.DBusConnection.new_for_address_sync(
            self.address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

    def close(self):
        self.connection.close_sync(None)
        shutil.rmtree(self.folder, ignore_errors=True)

    def call(self, ref, interface, method, args=None):
        return self.connection.call_sync(ref[0], ref[1], interface, method, args, None,
                                         Gio.DBusCallFlags.NONE, CALL_TIMEOUT_MS, None).unpack()

    def property(self, ref, interface, name):
        return self.call(ref, "org.freedesktop.DBus.Properties", "Get",
                         GLib.Variant("(ss)", (interface, name)))[0]

    def children(self, ref):
        # By index: a socket (the web view's accessible, which holds its web process's tree)
        # gives its plug to GetChildAtIndex but not to GetChildren.
        count = self.property(ref, ACCESSIBLE, "ChildCount")
        return [self.call(ref, ACCESSIBLE, "GetChildAtIndex", GLib.Variant("(i)", (index,)))[0]
                for index in range(count)]

    def role(self, ref):
        return Atspi.Role(self.call(ref, ACCESSIBLE, "GetRole")[0]).value_nick

    def name(self, ref):
        return self.property(ref, ACCESSIBLE, "Name")

    def states(self, ref):
        low, high = self.call(ref, ACCESSIBLE, "GetState")[0]
        bits = low | high << 32
        return {Atspi.StateType(state).value_nick for state in range(64) if bits >> state & 1}

    def pid(self, ref):
        return self.connection.call_sync(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "GetConnectionUnixProcessID", GLib.Variant("(s)", (ref[0],)), None,
            Gio.DBusCallFlags.NONE, CALL_TIMEOUT_MS, None).unpack()[0]

    def frame(self, pid, title):
        """The top-level window of that title of the application run by process `pid`."""
        for application in self.children(DESKTOP):
            if self.pid(application) != pid:
                continue
            for frame in self.children(application):
                if self.role(frame) == "frame" and self.name(frame) == title:
                    return frame
        return None

    def tree(self, ref):
        """Every accessible under `ref` as (role, name, ref), in document order."""
        found = []
        pending = [ref]
        while pending:
            node = pending.pop()
            found.append((self.role(node), self.name(node), node))
            pending.extend(reversed(self.children(node)))
        return found

    def press(self, ref):
        """Does the element's "press" action, as a screen reader's activate key does."""
        names = [self.call(ref, ACTION, "GetName", GLib.Variant("(i)", (index,)))[0]
                 for index in range(self.property(ref, ACTION, "NActions"))]
        return self.call(ref, ACTION, "DoAction", GLib.Variant("(i)", (names.index("press"),)))[0]


def drain(pipe, into):
    """Reads a pipe to its end on a thread, so that a program writing much never blocks on it."""
    thread = threading.Thread(target=lambda: into.extend(pipe), daemon=True)
    thread.start()
    return thread


class KillPortThroughTheAccessibilityTree(unittest.TestCase):
    """One program with the accessibility bridge on; the Kill Port window opened by its shortcut."""

    @classmethod
    def setUpClass(cls):
        # Class cleanups run even when the set-up fails half way.
        cls.bus = AccessibilityBus()
        cls.addClassCleanup(cls.bus.close)
        cls.display = Display()
        cls.addClassCleanup(cls.display.close)
        cls.listener = Listener()
        cls.addClassCleanup(cls.listener.close)
        # The tests switch the bridge off; here it is what is tested.
        cls.program = Program(cls.display, env={"NO_AT_BRIDGE": None, "GTK_A11Y": None})
        cls.output, cls.errors = [], []
        readers = [drain(cls.program.process.stdout, cls.output),
                   drain(cls.program.process.stderr, cls.errors)]
        cls.addClassCleanup(cls.stop_program, readers)
        cls.program.wait_loaded()
        # The main page registers the shortcuts once it has loaded; a press before that is lost.
        wait_for(lambda: b"Shortcut registered: kill-port\n" in cls.output,
                 what="the kill-port shortcut registered")
        cls.display.run("xdotool", "key", "super+shift+p")
        wait_for(lambda: cls.display.window("kill-port")["mapped"], what="the kill-port window mapped")

    @classmethod
    def stop_program(cls, readers):
        cls.program.cleanup()
        for reader in readers:
            reader.join(timeout=60)
        cls.program.process.stdout.close()
        cls.program.process.stderr.close()

    def controls(self):
        """The Kill Port window's accessibles as (role, name, ref), or None while the window or
        its web content is not in the tree yet, or part of it went away during the read."""
        try:
            frame = self.bus.frame(self.program.process.pid, "Kill Port")
            return self.bus.tree(frame) if frame else None
        except GLib.Error:
            return None

    def find(self, role, name, state=None):
        """The control's ref when it is in the tree (and has `state`, when given), else None."""
        for found_role, found_name, ref in self.controls() or ():
            if (found_role, found_name) == (role, name):
                try:
                    return ref if state is None or state in self.bus.states(ref) else None
                except GLib.Error:
                    return None
        return None

    def wait_for_control(self, role, name, state=None):
        """Waits for the control to be in the tree (with `state`, when given), and gives its ref."""
        return wait_for(lambda: self.find(role, name, state),
                        what=f"a {role} named {name!r} in the Kill Port window" + (f", {state}" if state else ""))

    def wait_until_gone(self, role, name):
        wait_for(lambda: (found := self.controls()) is not None
                 and all((r, n) != (role, name) for r, n, _ in found),
                 what=f"no {role} named {name!r} in the Kill Port window")

    def kill_button_name(self, listener):
        answer = self.program.eval("kill-port", invoke("list_ports", {}))
        self.assertTrue(answer["ok"], answer)
        process = next(entry["process"] for entry in answer["value"] if entry["port"] == listener.port)
        return f"Kill {process} on port {listener.port}"

    def test_the_controls_have_the_roles_and_names_a_screen_reader_reads(self):
        self.wait_for_control("push-button", self.kill_button_name(self.listener))
        found = [(role, name) for role, name, _ in self.controls()]
        for control in [("heading", "Kill Port"), ("push-button", "Refresh"), ("entry", SEARCH_NAME)]:
            self.assertIn(control, found)
        # Every card's button reads "Kill" on the screen; each one's name says which it ends.
        cards = [ref for role, _, ref in self.controls() if role == "article"]
        self.assertTrue(cards)
        for card in cards:
            buttons = [name for role, name, _ in self.bus.tree(card) if role == "push-button"]
            self.assertEqual(len(buttons), 1, buttons)
            self.assertRegex(buttons[0], r"^Kill .+ on port \d+$")

    def test_the_buttons_pressed_through_the_tree_do_what_a_click_does(self):
        listener = Listener()
        self.addCleanup(listener.close)
        kill = self.kill_button_name(listener)
        # Started after the view's first load: only a refresh lists it.
        self.assertTrue(self.bus.press(self.wait_for_control("push-button", "Refresh", "enabled")))
        self.assertTrue(self.bus.press(self.wait_for_control("push-button", kill)))
        dialog = self.wait_for_control("dialog", "Kill process?")
        in_dialog = [(role, name) for role, name, _ in self.bus.tree(dialog)]
        self.assertIn(("push-button", "Cancel"), in_dialog)
        self.assertIn(("push-button", "Kill Process"), in_dialog)

        self.assertTrue(self.bus.press(self.wait_for_control("push-button", "Cancel")))
        self.wait_until_gone("dialog", "Kill process?")
        self.assertIsNone(listener.process.poll())

        self.assertTrue(self.bus.press(self.wait_for_control("push-button", kill)))
        self.assertTrue(self.bus.press(self.wait_for_control("push-button", "Kill Process")))
        self.assertEqual(listener.ended_by(), signal.SIGTERM)
        self.wait_until_gone("push-button", kill)


if __name__ == "__main__":
    unittest.main(verbosity=2)
