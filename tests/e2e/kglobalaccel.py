"""A stand-in for KDE's global-shortcut service on the session bus, holding KWin's component,
that records which of its shortcuts were invoked. Needs the system Python's gi (python3-gi)."""

import threading

from gi.repository import Gio, GLib

from harness import wait_for

SERVICE_NAME = "org.kde.kglobalaccel"
COMPONENT_PATH = "/component/kwin"
NODE_XML = """
<node>
  <interface name="org.kde.KGlobalAccel">
    <method name="getComponent">
      <arg name="componentUnique" type="s" direction="in"/>
      <arg type="o" direction="out"/>
    </method>
  </interface>
  <interface name="org.kde.kglobalaccel.Component">
    <method name="shortcutNames"><arg type="as" direction="out"/></method>
    <method name="invokeShortcut"><arg name="shortcutName" type="s" direction="in"/></method>
  </interface>
</node>
"""


class KGlobalAccel:
    """Owns the service name from a thread of its own, with KWin's component offering
    `shortcuts`; every invokeShortcut call is recorded in `invoked`."""

    def __init__(self, shortcuts=("Track Mouse", "Show Desktop")):
        self.shortcuts = list(shortcuts)
        self.invoked = []
        self._lock = threading.Lock()
        self._ready = threading.Event()
        self._failed = None
        self._context = GLib.MainContext()
        self._loop = GLib.MainLoop(self._context)
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()
        if not self._ready.wait(30) or self._failed:
            raise RuntimeError(f"could not own {SERVICE_NAME}: {self._failed or 'timed out'}")

    def _serve(self):
        self._context.push_thread_default()
        bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        service, component = Gio.DBusNodeInfo.new_for_xml(NODE_XML).interfaces
        registrations = [
            bus.register_object("/kglobalaccel", service, self._method_call, None, None),
            bus.register_object(COMPONENT_PATH, component, self._method_call, None, None),
        ]

        def lost(*_):
            self._failed = "the name was taken"
            self._ready.set()
        owner = Gio.bus_own_name_on_connection(bus, SERVICE_NAME, Gio.BusNameOwnerFlags.NONE,
                                               lambda *_: self._ready.set(), lost)
        self._loop.run()
        Gio.bus_unown_name(owner)
        for registration in registrations:
            bus.unregister_object(registration)
        self._context.pop_thread_default()

    def _method_call(self, _connection, _sender, _path, _interface, method, parameters, invocation):
        if method == "getComponent":
            (name,) = parameters.unpack()
            if name != "kwin":
                invocation.return_dbus_error("org.kde.kglobalaccel.NoSuchComponent",
                                             f"The component '{name}' doesn't exist.")
                return
            invocation.return_value(GLib.Variant("(o)", (COMPONENT_PATH,)))
        elif method == "shortcutNames":
            invocation.return_value(GLib.Variant("(as)", (self.shortcuts,)))
        elif method == "invokeShortcut":
            with self._lock:
                self.invoked.append(parameters.unpack()[0])
            invocation.return_value(None)

    def invocations(self):
        with self._lock:
            return list(self.invoked)

    def close(self):
        """Returns once the bus no longer lists the name, so the next caller finds it gone."""
        self._context.invoke_full(GLib.PRIORITY_DEFAULT, self._loop.quit)
        self._thread.join(10)
        bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

        def released():
            reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus", "NameHasOwner",
                                  GLib.Variant("(s)", (SERVICE_NAME,)), GLib.VariantType("(b)"),
                                  Gio.DBusCallFlags.NONE, 30000, None)
            return not reply.unpack()[0]
        wait_for(released, 60, what=f"{SERVICE_NAME} to be released")
