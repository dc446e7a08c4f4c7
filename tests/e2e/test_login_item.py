"""The login item: the launch agent written at the first start, and the background start."""

import os
import plistlib
import shutil
import tempfile
import unittest

from harness import BUILD_DIR, Display, Program
from sni_watcher import StatusNotifierWatcher

TEST_HOST = os.path.join(BUILD_DIR, "plovet-test-host")


def expected_plist(executable):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
            '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
            '<plist version="1.0">\n'
            '  <dict>\n'
            '  <key>Label</key>\n'
            '  <string>Plovet</string>\n'
            '  <key>ProgramArguments</key>\n'
            f'  <array><string>{executable}</string><string>--plovet-background</string></array>\n'
            '  <key>RunAtLoad</key>\n'
            '  <true/>\n'
            '  </dict>\n'
            '</plist>').encode()


def setUpModule():
    global display, watcher
    display = Display()
    watcher = StatusNotifierWatcher()


def tearDownModule():
    watcher.close()
    display.close()


class LoginItem(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="plovet-home-")
        self.agent = os.path.join(self.home, "Library", "LaunchAgents", "Plovet.plist")
        self.programs = []

    def tearDown(self):
        for program in self.programs:
            program.cleanup()
        shutil.rmtree(self.home, ignore_errors=True)

    def start(self, args=(), binary="plovet-test-host"):
        """Starts the program and waits until its setup step has run to the end, which the
        status item's registration marks."""
        registered = watcher.count()
        program = Program(display, args=args, binary=binary, home=self.home)
        self.programs.append(program)
        item = watcher.wait_item(after=registered)
        program.wait_loaded()
        return program, item

    def main_mapped(self):
        return [w["mapped"] for w in display.top_level_windows() if w["label"] == "main"] == [True]

    def test_first_start_writes_the_launch_agent_and_shows_the_main_window(self):
        os.mkdir(os.path.join(self.home, "Library"))
        self.start()
        with open(self.agent, "rb") as f:
            content = f.read()
        self.assertEqual(content, expected_plist(os.path.realpath(TEST_HOST)))
        self.assertEqual(os.listdir(os.path.dirname(self.agent)), ["Plovet.plist"])
        self.assertTrue(self.main_mapped())

    def test_an_existing_file_with_another_path_is_left_untouched(self):
        os.makedirs(os.path.dirname(self.agent))
        outdated = expected_plist("/old/place/plovet")
        with open(self.agent, "wb") as f:
            f.write(outdated)
        os.utime(self.agent, ns=(1_000_000_000, 1_000_000_000))
        self.start()
        with open(self.agent, "rb") as f:
            self.assertEqual(f.read(), outdated)
        self.assertEqual(os.stat(self.agent).st_mtime_ns, 1_000_000_000)

    def test_without_a_library_folder_nothing_is_written_and_the_program_runs_on(self):
        program, item = self.start()
        self.assertFalse(os.path.exists(os.path.join(self.home, "Library")))
        self.assertIsNone(program.process.poll())
        self.assertEqual(item.labels(), ["Open Plovet", "Quit Plovet"])

    def test_a_path_with_markup_characters_gives_a_well_formed_property_list(self):
        os.mkdir(os.path.join(self.home, "Library"))
        # A second name for the test host in a folder whose name needs escaping; the
        # executable path is the one it was started by, with links followed.
        folder = tempfile.mkdtemp(prefix="odd & <name> ]]> ", dir=BUILD_DIR)
        self.addCleanup(shutil.rmtree, folder, True)
        binary = os.path.join(folder, "plovet-test-host")
        os.link(TEST_HOST, binary)
        self.start(binary=binary)
        with open(self.agent, "rb") as f:
            content = f.read()
        record = plistlib.loads(content)
        self.assertEqual(record, {"Label": "Plovet", "RunAtLoad": True,
                                  "ProgramArguments": [os.path.realpath(binary), "--plovet-background"]})
        self.assertIn(b"odd &amp; &lt;name> ]]&gt; ", content)

    def test_the_background_flag_anywhere_keeps_the_main_window_hidden(self):
        for args in [("--plovet-background",), ("--other", "--plovet-background", "last")]:
            with self.subTest(args=args):
                program, item = self.start(args=args)
                self.assertFalse(self.main_mapped())
                self.assertEqual(item.property("Status"), "Active")
                program.stop()

    def test_a_flag_that_only_looks_like_it_shows_the_main_window(self):
        self.start(args=("--Plovet-Background", "--plovet-background=1"))
        self.assertTrue(self.main_mapped())


if __name__ == "__main__":
    unittest.main()
