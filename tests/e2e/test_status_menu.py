"""The status-bar item: registered with the desktop's watcher, its menu opens and quits."""

import os
import re
import struct
import unittest

from harness import Display, Program, wait_for
from sni_watcher import StatusNotifierWatcher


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

    def test_item_is_an_active_application_status_titled_plovet_with_a_16_pixel_icon(self):
        self.assertEqual(self.item.property("Category"), "ApplicationStatus")
        self.assertEqual(self.item.property("Status"), "Active")
        self.assertEqual(self.item.property("Title"), "Plovet")
        self.assertEqual(self.item.property("XAyatanaLabel"), "")
        icon = os.path.join(self.item.property("IconThemePath"), self.item.property("IconName") + ".png")
        self.assertEqual(png_header(icon), (16, 16, 8, 6))  # 8-bit RGBA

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

    def test_quit_ends_the_program_with_status_zero_and_removes_its_icon_file(self):
        self.program = Program(self.display)
        item = self.watcher.wait_item()
        self.program.wait_loaded()
        icon_folder = item.property("IconThemePath")
        self.assertTrue(os.path.isdir(icon_folder))
        item.click("Quit Plovet")
        self.assertEqual(self.program.process.wait(timeout=20), 0)
        self.assertFalse(os.path.exists(icon_folder))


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
