"""The opener's two granted commands in the real program: addresses in the opener's scope reach
the desktop's default handler, others are refused; items are shown in the file manager, or
their folder opened where the desktop has none. Stand-in handlers record what reaches them."""

import os
import shutil
import stat
import tempfile
import time
import unittest

from gi.repository import Gio

from bus_name import BusName, name_has_owner
from harness import Display, Program, invoke, wait_for

FILE_MANAGER_NAME = "org.freedesktop.FileManager1"
FILE_MANAGER_XML = """
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems">
      <arg name="URIs" type="as" direction="in"/><arg name="StartupId" type="s" direction="in"/>
    </method>
  </interface>
</node>
"""

RECORDER = """#!/bin/sh
printf '%s\\n' "$1" >> "{record}"
"""

DESKTOP_ENTRY = """[Desktop Entry]
Type=Application
Name={name}
Exec={script} %u
MimeType={types};
NoDisplay=true
"""


class FileManager:
    """A file manager's D-Bus interface on the session bus, served from a thread of its own;
    keeps the items it is asked to show."""

    def __init__(self):
        self.shown = []
        self._name = BusName(FILE_MANAGER_NAME, self._register)

    def _register(self, bus):
        info = Gio.DBusNodeInfo.new_for_xml(FILE_MANAGER_XML).interfaces[0]
        registration = bus.register_object("/org/freedesktop/FileManager1", info, self._call, None, None)
        return lambda: bus.unregister_object(registration)

    def _call(self, _connection, _sender, _path, _interface, method, parameters, invocation):
        if method == "ShowItems":
            uris, _startup_id = parameters.unpack()
            self.shown.extend(uris)
        invocation.return_value(None)

    def close(self):
        self._name.close()


class Opener(unittest.TestCase):
    """One program whose HOME has stand-in handlers for web addresses and for folders."""

    @classmethod
    def setUpClass(cls):
        cls.home = tempfile.mkdtemp(prefix="plovet-home-")
        applications = os.path.join(cls.home, ".local/share/applications")
        os.makedirs(applications)
        os.makedirs(os.path.join(cls.home, ".config"))
        cls.records = {}
        defaults = []
        for name, types in [("browser", ["x-scheme-handler/http", "x-scheme-handler/https"]),
                            ("folders", ["inode/directory"])]:
            record = os.path.join(cls.home, f"{name}.record")
            script = os.path.join(cls.home, f"{name}.sh")
            with open(script, "w") as out:
                out.write(RECORDER.format(record=record))
            os.chmod(script, stat.S_IRWXU)
            with open(os.path.join(applications, f"plovet-test-{name}.desktop"), "w") as out:
                out.write(DESKTOP_ENTRY.format(name=name, script=script, types=";".join(types)))
            defaults += [f"{t}=plovet-test-{name}.desktop" for t in types]
            cls.records[name] = record
        # GIO reads the defaults from XDG_CONFIG_HOME, as `xdg-mime default` writes them.
        with open(os.path.join(cls.home, ".config/mimeapps.list"), "w") as out:
            out.write("[Default Applications]\n" + "\n".join(defaults) + "\n")

        cls.display = Display()
        cls.program = Program(cls.display, home=cls.home)
        cls.program.wait_loaded()

    @classmethod
    def tearDownClass(cls):
        cls.program.cleanup()
        cls.display.close()
        shutil.rmtree(cls.home, ignore_errors=True)

    def recorded(self, name):
        try:
            with open(self.records[name]) as record:
                return record.read().splitlines()
        except FileNotFoundError:
            return []

    def call(self, window, command, args):
        return self.program.eval(window, invoke(command, args))

    def test_open_url_opens_addresses_in_scope_only_and_only_from_granted_windows(self):
        self.assertEqual(self.call("main", "plugin:opener|open_url", {"url": "https://example.invalid/x"}),
                         {"ok": True, "value": None})
        wait_for(lambda: self.recorded("browser"), what="the default handler to record the address")

        none_of = ": the address matches none of mailto:*, tel:*, http://*, https://*"
        cases = [
            ("main", "file:///etc/passwd", "Not allowed to open file:///etc/passwd" + none_of),
            ("json-formatter", "javascript:alert(1)", "Not allowed to open javascript:alert(1)" + none_of),
            ("kill-port", "https://example.invalid/y", "Command plugin:opener|open_url not allowed by ACL"),
        ]
        for window, url, error in cases:
            with self.subTest(window=window, url=url):
                self.assertEqual(self.call(window, "plugin:opener|open_url", {"url": url}),
                                 {"ok": False, "error": error})
        # A handler started for a refused address would have had time to record it by now.
        time.sleep(1.5)
        self.assertEqual(self.recorded("browser"), ["https://example.invalid/x"])

    def test_reveal_shows_the_item_in_the_file_manager_or_opens_its_folder(self):
        folder = os.path.join(self.home, "reports 2026")
        os.makedirs(folder, exist_ok=True)
        item = os.path.join(folder, "summary.txt")
        with open(item, "w") as out:
            out.write("x")
        item_uri = "file://" + item.replace(" ", "%20")

        self.assertFalse(name_has_owner(FILE_MANAGER_NAME))
        file_manager = FileManager()
        try:
            self.assertEqual(self.call("main", "plugin:opener|reveal_item_in_dir", {"path": item}),
                             {"ok": True, "value": None})
            wait_for(lambda: file_manager.shown, what="the file manager to be asked")
            self.assertEqual(file_manager.shown, [item_uri])
        finally:
            file_manager.close()
        wait_for(lambda: not name_has_owner(FILE_MANAGER_NAME), what="the file manager gone")

        self.assertEqual(self.call("color-picker", "plugin:opener|reveal_item_in_dir", {"path": item}),
                         {"ok": True, "value": None})
        wait_for(lambda: self.recorded("folders"), what="the folder handler to record the folder")
        # GIO hands a local file's address to the handler as its path.
        self.assertEqual(self.recorded("folders"), [folder])

        refusals = [
            ("main", {"path": "summary.txt"}, "Cannot reveal summary.txt: the path is not absolute"),
            ("main", {"path": item + ".gone"}, f"Cannot reveal {item}.gone: no such file or folder"),
            ("kill-port", {"path": item}, "Command plugin:opener|reveal_item_in_dir not allowed by ACL"),
        ]
        for window, args, error in refusals:
            with self.subTest(window=window, args=args):
                self.assertEqual(self.call(window, "plugin:opener|reveal_item_in_dir", args),
                                 {"ok": False, "error": error})


if __name__ == "__main__":
    unittest.main(verbosity=2)
