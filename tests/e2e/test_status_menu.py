"""The status-bar item: registered with the desktop's watcher, its menu opens and quits."""

import os
import re
import signal
import struct
import unittest

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("GdkPixbuf", "2.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GdkPixbuf, Gtk  # noqa: E402

from harness import WAIT, Display, Program, wait_for  # noqa: E402
from sni_watcher import StatusNotifierWatcher  # noqa: E402


def main_window(display):
    windows = [w for w in display.top_level_windows() if w["label"] == "main"]
    return windows[0] if windows else None


def root_window(display):
    return re.search(r"Window id: (0x[0-9a-f]+)", display.run("xwininfo", "-root")).group(1)


def png_header(path):
    """(width, height, bit depth, colour type) from a PNG file's IHDR chunk."""
    with open(path, "rb") as f:
        head = f.read(29)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise AssertionError(f"{path} is not a PNG file")
    return struct.unpack(">IIBB", head[16:26])


def pixels(pixbuf):
    """(red, green, blue, alpha) of each pixel of a 4-channel pixbuf, row by row."""
    data, stride = pixbuf.get_pixels(), pixbuf.get_rowstride()
    return [tuple(data[y * stride + x * 4:y * stride + x * 4 + 4])
            for y in range(pixbuf.get_height()) for x in range(pixbuf.get_width())]


def icon_files(home):
    """The icon files under the program's cache folder, relative to it."""
    cache = os.path.join(home, ".cache")
    return sorted(os.path.relpath(os.path.join(root, name), cache)
                  for root, _, names in os.walk(cache) for name in names
                  if name.endswith((".png", ".svg", ".theme")) or "plovet-status" in root)


ICON_FILES = ["plovet/icons/hicolor/16x16/status/plovet-status-symbolic.svg",
              "plovet/icons/hicolor/16x16/status/plovet-status.png",
              "plovet/icons/hicolor/index.theme"]


class StatusItemInTheBackground(unittest.TestCase):
    """Started at login: no window shown, only the status item."""

    @classmethod
    def setUpClass(cls):
        cls.display = Display()
        cls.watcher = StatusNotifierWatcher()
        cls.program = Program(cls.display, args=("--plovet-background",))
        cls.item = cls.watcher.wait_item()
        cls.program.wait_loaded()

    @classmethod
    def tearDownClass(cls):
        cls.program.cleanup()
        cls.watcher.close()
        cls.display.close()

    def test_menu_lists_open_then_quit_and_nothing_else(self):
        self.assertEqual(self.item.labels(), ["Open Plovet", "Quit Plovet"])
        for _, props in self.item.menu():
            self.assertTrue(props.get("enabled", True))
            self.assertNotIn("shortcut", props)

    def test_item_is_an_active_application_status_titled_plovet(self):
        self.assertEqual(self.item.property("Category"), "ApplicationStatus")
        self.assertEqual(self.item.property("Status"), "Active")
        self.assertEqual(self.item.property("Title"), "Plovet")
        self.assertEqual(self.item.property("XAyatanaLabel"), "")

    def test_icon_is_a_symbolic_icon_of_its_own_theme_folder_beside_the_16_pixel_icon(self):
        name, folder = self.item.property("IconName"), self.item.property("IconThemePath")
        self.assertEqual(name, "plovet-status-symbolic")
        # Looked up as a GTK panel does: the system's themes, then the item's folder.
        theme = Gtk.IconTheme.new()
        theme.append_search_path(folder)
        symbolic = theme.lookup_icon(name, 16, 0)
        self.assertTrue(symbolic.get_filename().startswith(folder + os.sep), symbolic.get_filename())
        self.assertTrue(symbolic.is_symbolic())
        red = Gdk.RGBA()
        red.parse("#ff0000")
        drawn, recoloured = symbolic.load_symbolic(red, None, None, None)
        self.assertTrue(recoloured)
        self.assertEqual((drawn.get_width(), drawn.get_height()), (16, 16))

        # Panels that draw regular icons get the pixel icon of the same shape.
        regular = theme.lookup_icon(name, 16, Gtk.IconLookupFlags.FORCE_REGULAR)
        self.assertEqual(regular.get_filename(),
                         os.path.join(folder, "hicolor", "16x16", "status", "plovet-status.png"))
        self.assertEqual(png_header(regular.get_filename()), (16, 16, 8, 6))  # 8-bit RGBA
        grey = pixels(GdkPixbuf.Pixbuf.new_from_file(regular.get_filename()))
        red_shape = pixels(drawn)
        self.assertEqual({p[:3] for p in grey if p[3]}, {(0xBE, 0xBE, 0xBE)})
        self.assertEqual({p[:3] for p in red_shape if p[3] > 8}, {(255, 0, 0)})
        for (*_, alpha), (*_, drawn_alpha) in zip(grey, red_shape):
            self.assertLessEqual(abs(alpha - drawn_alpha), 2)
        self.assertEqual((min(p[3] for p in grey), max(p[3] for p in grey)), (0, 255))

    def test_open_maps_and_focuses_the_hidden_main_window_and_again_when_shown(self):
        self.assertFalse(main_window(self.display)["mapped"])
        for _ in range(2):
            self.item.click("Open Plovet")
            main = wait_for(lambda: (w := main_window(self.display)) and w["mapped"] and w,
                            what="the main window to be mapped")
            wait_for(lambda: self.display.run("xdotool", "getwindowfocus").strip() == str(main["id"]),
                     what="the main window to have the focus")
            # The second round starts with the window shown but the focus elsewhere.
            self.display.run("xdotool", "windowfocus", root_window(self.display))
            self.assertNotEqual(self.display.run("xdotool", "getwindowfocus").strip(), str(main["id"]))
        others = [w["mapped"] for w in self.display.top_level_windows() if w["label"] != "main"]
        self.assertEqual(others, [False, False, False])


class QuitFromTheMenu(unittest.TestCase):
    def setUp(self):
        self.display = Display()
        self.watcher = StatusNotifierWatcher()

    def tearDown(self):
        self.program.cleanup()
        self.watcher.close()
        self.display.close()

    def test_quit_ends_the_program_with_status_zero(self):
        self.program = Program(self.display)
        item = self.watcher.wait_item()
        self.program.wait_loaded()
        item.click("Quit Plovet")
        self.assertEqual(self.program.process.wait(timeout=WAIT), 0)
        self.assertEqual(icon_files(self.program.home), ICON_FILES)


class IconFilesAfterSignals(unittest.TestCase):
    def test_a_start_ended_by_a_signal_leaves_only_the_icon_files_the_next_start_writes_again(self):
        display = Display()
        watcher = StatusNotifierWatcher()
        program = None
        try:
            home = None
            for ending in (signal.SIGTERM, signal.SIGKILL, None):
                program = Program(display, args=("--plovet-background",), home=home)
                home = program.home
                watcher.wait_listed_item_of(program.process.pid)
                self.assertEqual(icon_files(home), ICON_FILES)
                if ending:
                    program.process.send_signal(ending)
                    program.process.wait(timeout=WAIT)
                    self.assertEqual(icon_files(home), ICON_FILES, ending)
        finally:
            if program:
                program.cleanup()
            watcher.close()
            display.close()


class WatcherRestarts(unittest.TestCase):
    def setUp(self):
        self.display = Display()
        self.watcher = None
        self.program = None

    def tearDown(self):
        if self.program:
            self.program.cleanup()
        if self.watcher:
            self.watcher.close()
        self.display.close()

    def test_the_item_comes_back_when_the_watcher_restarts(self):
        self.watcher = StatusNotifierWatcher()
        self.program = Program(self.display, args=("--plovet-background",))
        self.watcher.wait_listed_item_of(self.program.process.pid)
        for _ in range(2):
            self.watcher.close()
            self.watcher = StatusNotifierWatcher()
            item = self.watcher.wait_listed_item_of(self.program.process.pid)
            self.assertEqual(item.labels(), ["Open Plovet", "Quit Plovet"])
            self.assertEqual(item.property("IconName"), "plovet-status-symbolic")

    def test_an_item_the_watcher_does_not_list_is_built_again_and_its_menu_works(self):
        # The watcher answers the first two registrations but lists neither, as when the
        # item never gets to register.
        self.watcher = StatusNotifierWatcher(ignore_registrations=2)
        self.program = Program(self.display, args=("--plovet-background",))
        item = self.watcher.wait_listed_item_of(self.program.process.pid)
        self.assertGreaterEqual(self.watcher.count(), 3)
        self.assertEqual(item.labels(), ["Open Plovet", "Quit Plovet"])
        item.click("Open Plovet")
        wait_for(lambda: (w := main_window(self.display)) and w["mapped"], what="the main window to be mapped")
        self.program.stop()
        self.assertNotIn("CRITICAL", self.program.stderr())
        self.assertNotIn("WARNING", self.program.stderr())


class WatcherAppearsLater(unittest.TestCase):
    def test_the_program_runs_without_a_status_area_and_registers_when_one_appears(self):
        display = Display()
        program = Program(display)
        watcher = None
        try:
            program.wait_loaded()
            self.assertIsNone(program.process.poll())
            watcher = StatusNotifierWatcher()
            item = watcher.wait_item()
            self.assertEqual(item.labels(), ["Open Plovet", "Quit Plovet"])
        finally:
            program.cleanup()
            if watcher:
                watcher.close()
            display.close()


if __name__ == "__main__":
    unittest.main()
