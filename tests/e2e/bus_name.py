"""A well-known name owned on the session bus from a thread of its own, for the stand-ins of
the desktop's services. Needs the system Python's gi (python3-gi)."""

import threading

from gi.repository import Gio, GLib

from harness import wait_for


def name_has_owner(name):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          "NameHasOwner", GLib.Variant("(s)", (name,)), GLib.VariantType("(b)"),
                          Gio.DBusCallFlags.NONE, 30000, None)
    return reply.unpack()[0]


class BusName:
    """Owns `name` on the session bus with a main loop on a thread of its own, and returns once
    it does. `register(bus)` runs on that thread before the name is asked for, so the service's
    objects are there when a caller finds the name; it gives a function that takes them away
    again, which runs after the name is released. Method calls and `later` run on that thread."""

    def __init__(self, name, register, timeout=30):
        self.name = name
        self.bus = None
        self._ready = threading.Event()
        self._failed = None
        self._context = GLib.MainContext()
        self._loop = GLib.MainLoop(self._context)
        self._thread = threading.Thread(target=self._serve, args=(register,), daemon=True)
        self._thread.start()
        if not self._ready.wait(timeout) or self._failed:
            raise RuntimeError(f"could not own {name}: {self._failed or 'timed out'}")

    def _serve(self, register):
        self._context.push_thread_default()
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        unregister = register(self.bus)

        def lost(*_):
            self._failed = "the name was taken"
            self._ready.set()
        owner = Gio.bus_own_name_on_connection(self.bus, self.name, Gio.BusNameOwnerFlags.NONE,
                                               lambda *_: self._ready.set(), lost)
        self._loop.run()
        Gio.bus_unown_name(owner)
        unregister()
        self.bus.flush_sync(None)
        self._context.pop_thread_default()

    def later(self, function):
        """Runs `function` on the name's thread once what it does now is done."""
        source = GLib.idle_source_new()
        source.set_callback(lambda *_: function())
        source.attach(self._context)

    def close(self, wait_released=False):
        """Stops serving; with `wait_released`, returns only once the bus no longer lists the
        name, so that the next caller finds it gone."""
        self._context.invoke_full(GLib.PRIORITY_DEFAULT, self._loop.quit)
        self._thread.join(60)
        if wait_released:
            wait_for(lambda: not name_has_owner(self.name), 60, what=f"{self.name} to be released")
