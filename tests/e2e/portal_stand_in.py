"""A stand-in for the desktop's portal on the session bus: org.freedesktop.portal.Desktop with
the GlobalShortcuts interface, as xdg-desktop-portal offers it on desktops that bind shortcuts.

Modes: "grant" binds every shortcut asked for, "empty" answers the bind with none (as KDE 5.27
does while the user has not assigned keys), "missing" owns the name but offers no
GlobalShortcuts (a desktop whose portal lacks it). The test presses a shortcut with activate(),
as the desktop would, also one its answer did not list (the user assigned keys since), and
announces assignments with shortcuts_changed(). Needs the system Python's gi (python3-gi).
"""

import threading

from gi.repository import Gio, GLib

from bus_name import BusName

PORTAL_NAME = "org.freedesktop.portal.Desktop"
PORTAL_PATH = "/org/freedesktop/portal/desktop"
SHORTCUTS = "org.freedesktop.portal.GlobalShortcuts"
SHORTCUTS_XML = """
<node>
  <interface name="org.freedesktop.portal.GlobalShortcuts">
    <method name="CreateSession">
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <method name="BindShortcuts">
      <arg type="o" name="session_handle" direction="in"/>
      <arg type="a(sa{sv})" name="shortcuts" direction="in"/>
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="request_handle" direction="out"/>
    </method>
    <signal name="Activated">
      <arg type="o" name="session_handle"/><arg type="s" name="shortcut_id"/>
      <arg type="t" name="timestamp"/><arg type="a{sv}" name="options"/>
    </signal>
    <signal name="Deactivated">
      <arg type="o" name="session_handle"/><arg type="s" name="shortcut_id"/>
      <arg type="t" name="timestamp"/><arg type="a{sv}" name="options"/>
    </signal>
    <signal name="ShortcutsChanged">
      <arg type="o" name="session_handle"/><arg type="a(sa{sv})" name="shortcuts"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""


def _sender_element(sender):
    return sender.lstrip(":").replace(".", "_")


class PortalStandIn:
    """Owns the portal's name on the session bus from a thread of its own."""

    def __init__(self, mode="grant"):
        assert mode in ("grant", "empty", "missing")
        self.mode = mode
        self.sessions = []  # the options of each CreateSession
        self.binds = []  # each BindShortcuts: [(id, {property: value})]
        self._session = None
        self._lock = threading.Lock()
        self._name = BusName(PORTAL_NAME, self._register)

    def _register(self, bus):
        self.bus = bus
        if self.mode == "missing":
            return lambda: None
        info = Gio.DBusNodeInfo.new_for_xml(SHORTCUTS_XML).interfaces[0]
        registration = bus.register_object(PORTAL_PATH, info, self._method_call, self._get_property, None)
        return lambda: bus.unregister_object(registration)

    def _get_property(self, _connection, _sender, _path, _interface, name):
        return GLib.Variant("u", 1) if name == "version" else None

    def _respond(self, connection, sender, request, results):
        """The answer of a request, after its method call has returned, as the portal does."""
        def emit():
            connection.emit_signal(sender, request, "org.freedesktop.portal.Request", "Response",
                                   GLib.Variant("(ua{sv})", (0, results)))
            return False
        self._later(emit)

    def _method_call(self, connection, sender, _path, _interface, method, parameters, invocation):
        element = _sender_element(sender)
        if method == "CreateSession":
            (options,) = parameters.unpack()
            request = f"{PORTAL_PATH}/request/{element}/{options['handle_token']}"
            session = f"{PORTAL_PATH}/session/{element}/{options['session_handle_token']}"
            with self._lock:
                self.sessions.append(options)
                self._session = session
            invocation.return_value(GLib.Variant("(o)", (request,)))
            self._respond(connection, sender, request, {"session_handle": GLib.Variant("s", session)})
        elif method == "BindShortcuts":
            session, shortcuts, _parent, options = parameters.unpack()
            request = f"{PORTAL_PATH}/request/{element}/{options['handle_token']}"
            with self._lock:
                self.binds.append(shortcuts)
            invocation.return_value(GLib.Variant("(o)", (request,)))
            bound = []
            if self.mode == "grant":
                bound = [(name, {"description": GLib.Variant("s", props.get("description", "")),
                                 "trigger_description": GLib.Variant("s", props.get("preferred_trigger", ""))})
                         for name, props in shortcuts]
            self._respond(connection, sender, request,
                          {"shortcuts": GLib.Variant("a(sa{sv})", bound)})
        else:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)

    def _later(self, function):
        """Runs `function` on the stand-in's thread once what it does now is done."""
        self._name.later(function)

    def _emit(self, signal, value):
        def emit():
            self.bus.emit_signal(None, PORTAL_PATH, SHORTCUTS, signal, value)
            return False
        self._later(emit)

    def activate(self, shortcut_id, pressed=True):
        """The user pressed (or let go of) the keys the desktop bound to the shortcut."""
        with self._lock:
            session = self._session
        self._emit("Activated" if pressed else "Deactivated",
                   GLib.Variant("(osta{sv})", (session, shortcut_id, 0, {})))

    def shortcuts_changed(self, shortcut_ids):
        """The user assigned keys to these shortcuts in the desktop's settings."""
        with self._lock:
            session = self._session
        self._emit("ShortcutsChanged", GLib.Variant(
            "(oa(sa{sv}))", (session, [(name, {"trigger_description": GLib.Variant("s", "Meta+Shift+J")})
                                       for name in shortcut_ids])))

    def close(self):
        self._name.close()
