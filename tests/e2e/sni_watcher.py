"""A StatusNotifierWatcher on the session bus, as a desktop's status area runs one.

It records the items that register and reads their menus over com.canonical.dbusmenu, so a
test can see and click what a user would. Needs the system Python's gi (python3-gi).
"""

import select
import threading
import time
import unittest

from gi.repository import Gio, GLib

from bus_name import BusName
from harness import WAIT, Display, Program, wait_for

WATCHER_NAME = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""


class Item:
    """One registered item: the bus name it registered from and its object path."""

    def __init__(self, bus, sender, service):
        self._bus = bus
        self.bus_name = sender
        # An item may register with its object path (the usual case) or with a bus name.
        self.path = service if service.startswith("/") else "/StatusNotifierItem"
        if not service.startswith("/"):
            self.bus_name = service

    def property(self, name):
        reply = self._bus.call_sync(
            self.bus_name, self.path, "org.freedesktop.DBus.Properties", "Get",
            GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", name)),
            GLib.VariantType("(v)"), Gio.DBusCallFlags.NONE, 5000, None)
        return reply.unpack()[0]

    def menu(self):
        """The menu's top-level entries as (id, properties) in their order."""
        reply = self._bus.call_sync(
            self.bus_name, self.property("Menu"), "com.canonical.dbusmenu", "GetLayout",
            GLib.Variant("(iias)", (0, -1, [])),
            GLib.VariantType("(u(ia{sv}av))"), Gio.DBusCallFlags.NONE, 5000, None)
        _revision, (_root, _props, children) = reply.unpack()
        return [(child_id, props) for child_id, props, _grandchildren in children]

    def labels(self):
        return [props.get("label") for _, props in self.menu()
                if props.get("visible", True) and props.get("type", "standard") == "standard"]

    def click(self, label, timestamp=0):
        """Clicks the entry with this label, as the status area does for a user; `timestamp`
        is the X server time of the click that the status area passes on (0: none)."""
        ids = [entry_id for entry_id, props in self.menu() if props.get("label") == label]
        if len(ids) != 1:
            raise AssertionError(f"expected one menu entry {label!r}, found {len(ids)}")
        try:
            self._bus.call_sync(
                self.bus_name, self.property("Menu"), "com.canonical.dbusmenu", "Event",
                GLib.Variant("(isvu)", (ids[0], "clicked", GLib.Variant("s", ""), timestamp)),
                None, Gio.DBusCallFlags.NONE, 5000, None)
        except GLib.Error as error:
            # A click that ends the program may leave before its reply goes out.
            if "NoReply" not in str(error):
                raise


class StatusNotifierWatcher:
    """Owns the watcher name on the session bus from a thread of its own.

    Like a desktop's watcher it lists each item once and drops it when its bus name goes
    away. `listing` is how RegisteredStatusNotifierItems writes an item, as the desktops do:
    "path" its bus name and object path (KDE, XFCE), "at" the bus name, "@" and the path
    (GNOME's extension), "bare" the bus name alone. With `ignore_registrations=N` it answers
    the first N registrations but never lists them, as a watcher that lost them would.
    """

    LISTINGS = {
        "path": lambda item: item.bus_name + item.path,
        "at": lambda item: item.bus_name + "@" + item.path,
        "bare": lambda item: item.bus_name,
    }

    def __init__(self, ignore_registrations=0, listing="path"):
        self.items = []  # every registration, in order, also those ignored or gone
        self._listed = {}  # entry -> Item, as RegisteredStatusNotifierItems gives them
        self._entry = self.LISTINGS[listing]
        self._pids = {}  # bus name -> process id
        self._ignore = ignore_registrations
        self._lock = threading.Lock()
        self._name = BusName(WATCHER_NAME, self._register)

    def _register(self, bus):
        info = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0]
        registration = bus.register_object(WATCHER_PATH, info, self._method_call, self._get_property, None)
        owners = bus.signal_subscribe(
            "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus",
            None, Gio.DBusSignalFlags.NONE, self._name_owner_changed)

        def unregister():
            bus.signal_unsubscribe(owners)
            bus.unregister_object(registration)
        return unregister

    def _pid_of(self, connection, sender):
        """The process of a bus name, or None once it has left the bus."""
        try:
            reply = connection.call_sync(
                "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "GetConnectionUnixProcessID", GLib.Variant("(s)", (sender,)), GLib.VariantType("(u)"),
                Gio.DBusCallFlags.NONE, 5000, None)
        except GLib.Error:
            return None
        return reply.unpack()[0]

    def _method_call(self, connection, sender, _path, _interface, method, parameters, invocation):
        if method == "RegisterStatusNotifierItem":
            (service,) = parameters.unpack()
            item = Item(connection, sender, service)
            pid = self._pid_of(connection, sender)
            with self._lock:
                self.items.append(item)
                self._pids[item.bus_name] = pid
                listed = self._ignore <= 0
                self._ignore -= 1
                if listed:
                    self._listed[self._entry(item)] = item
            if listed:
                connection.emit_signal(None, WATCHER_PATH, WATCHER_NAME, "StatusNotifierItemRegistered",
                                       GLib.Variant("(s)", (self._entry(item),)))
        invocation.return_value(None)

    def _name_owner_changed(self, connection, _sender, _path, _interface, _signal, parameters):
        name, _old, new = parameters.unpack()
        if new:
            return
        with self._lock:
            gone = [key for key, item in self._listed.items() if item.bus_name == name]
            for key in gone:
                del self._listed[key]
            self._pids.pop(name, None)
        for key in gone:
            connection.emit_signal(None, WATCHER_PATH, WATCHER_NAME, "StatusNotifierItemUnregistered",
                                   GLib.Variant("(s)", (key,)))

    def _get_property(self, _connection, _sender, _path, _interface, name):
        with self._lock:
            registered = list(self._listed)
        return {
            "RegisteredStatusNotifierItems": GLib.Variant("as", registered),
            "IsStatusNotifierHostRegistered": GLib.Variant("b", True),
            "ProtocolVersion": GLib.Variant("i", 0),
        }[name]

    def count(self):
        """How many registrations came in, also those ignored or gone since."""
        with self._lock:
            return len(self.items)

    def wait_item(self, after=0, timeout=WAIT):
        """The first item registered once `after` items had registered."""
        wait_for(lambda: self.count() > after, timeout, what="a status item to register")
        with self._lock:
            return self.items[after]

    def listed_item_of(self, pid):
        """The item that process `pid` has in RegisteredStatusNotifierItems, or None."""
        with self._lock:
            return next((item for item in self._listed.values()
                         if self._pids.get(item.bus_name) == pid), None)

    def wait_listed_item_of(self, pid, timeout=WAIT):
        return wait_for(lambda: self.listed_item_of(pid), timeout,
                        interval=0.02, what=f"process {pid}'s status item to be listed")

    def close(self):
        self._name.close()


class StatusAreaTestCase(unittest.TestCase):
    """One display and one watcher for the whole class; each test starts the program itself."""

    @classmethod
    def setUpClass(cls):
        cls.display = Display()
        try:
            cls.watcher = StatusNotifierWatcher()
        except BaseException:
            cls.display.close()  # tearDownClass does not run after a failed setUpClass
            raise

    @classmethod
    def tearDownClass(cls):
        cls.watcher.close()
        cls.display.close()


def timed_start(display, watcher, limit=3.0):
    """Starts the program in the background, waits until the watcher lists its item, and
    ends it. Gives (seconds from the start, seconds from the setup step), or None when the
    item was not listed within `limit` seconds of the setup step. The setup step's first
    line on standard output marks its start: the time a loaded machine takes to get there
    is the web views', not the status item's."""
    program = Program(display, args=("--plovet-background",))
    try:
        started = time.monotonic()
        ready, _, _ = select.select([program.process.stdout], [], [], 30)
        if not ready or not program.process.stdout.readline():
            raise AssertionError(f"the program printed nothing: {program.stderr()}")
        setup = time.monotonic()
        while time.monotonic() - setup < limit:
            if watcher.listed_item_of(program.process.pid):
                now = time.monotonic()
                return now - started, now - setup
            if program.process.poll() is not None:
                raise AssertionError(f"the program ended with {program.process.returncode}: {program.stderr()}")
            time.sleep(0.02)
        return None
    finally:
        program.cleanup()
