"""A stand-in for KDE's global-shortcut service on the session bus, holding KWin's component,
that records which of its shortcuts were invoked. Needs the system Python's gi (python3-gi)."""

import threading

from gi.repository import Gio, GLib

from bus_name import BusName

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
        self._name = BusName(SERVICE_NAME, self._register)

    def _register(self, bus):
        service, component = Gio.DBusNodeInfo.new_for_xml(NODE_XML).interfaces
        registrations = [
            bus.register_object("/kglobalaccel", service, self._method_call, None, None),
            bus.register_object(COMPONENT_PATH, component, self._method_call, None, None),
        ]

        def unregister():
            for registration in registrations:
                bus.unregister_object(registration)
        return unregister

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
        self._name.close(wait_released=True)
