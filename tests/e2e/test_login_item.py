"""The login item: the launch agent and the autostart entry written at the first start, and
the background start."""

import os
import plistlib
import re
import shutil
import subprocess
import tempfile
import unittest

from gi.repository import GLib

from harness import BUILD_DIR, Program
from sni_watcher import StatusAreaTestCase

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


def autostart_command(entry):
    """The command an autostart entry runs, read the way GLib's desktop launcher reads it: the
    Exec string unescaped, its field codes expanded (only "%%" here), then split into words."""
    keys = GLib.KeyFile()
    keys.load_from_file(entry, GLib.KeyFileFlags.NONE)
    kind = keys.get_string("Desktop Entry", "Type")
    if kind != "Application":
        raise AssertionError(f"{entry} is of type {kind}")
    expanded = re.sub(r"%(.)", lambda code: code.group(1) if code.group(1) == "%" else "<field code>",
                      keys.get_string("Desktop Entry", "Exec"))
    return GLib.shell_parse_argv(expanded)[1]


def validate(entry):
    """desktop-file-validate's complaints about the entry: none for a valid one."""
    result = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


class LoginItem(StatusAreaTestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="plovet-home-")
        self.agent = os.path.join(self.home, "Library", "LaunchAgents", "Plovet.plist")
        self.entry = os.path.join(self.home, ".config", "autostart", "Plovet.desktop")
        self.programs = []

    def tearDown(self):
        for program in self.programs:
            program.cleanup()
        shutil.rmtree(self.home, ignore_errors=True)

    def start(self, args=(), binary="plovet-test-host"):
        """Starts the program and waits until its setup step has run to the end, which the
        status item's registration marks."""
        registered = self.watcher.count()
        program = Program(self.display, args=args, binary=binary, home=self.home)
        self.programs.append(program)
        item = self.watcher.wait_item(after=registered)
        program.wait_loaded()
        return program, item

    def main_mapped(self):
        return [w["mapped"] for w in self.display.top_level_windows() if w["label"] == "main"] == [True]

    def test_first_start_writes_the_launch_agent_and_the_autostart_entry_and_shows_the_main_window(self):
        os.mkdir(os.path.join(self.home, "Library"))
        self.start()
        with open(self.agent, "rb") as f:
            content = f.read()
        self.assertEqual(content, expected_plist(os.path.realpath(TEST_HOST)))
        self.assertEqual(os.listdir(os.path.dirname(self.agent)), ["Plovet.plist"])

        self.assertEqual(os.listdir(os.path.dirname(self.entry)), ["Plovet.desktop"])
        self.assertEqual(validate(self.entry), (0, ""))
        self.assertEqual(autostart_command(self.entry), [os.path.realpath(TEST_HOST), "--plovet-background"])
        self.assertTrue(self.main_mapped())

    def test_existing_files_with_another_path_are_left_untouched(self):
        outdated = {self.agent: expected_plist("/old/place/plovet"),
                    self.entry: b"[Desktop Entry]\nType=Application\nName=Plovet\nExec=/old/place/plovet\n"}
        for path, content in outdated.items():
            os.makedirs(os.path.dirname(path))
            with open(path, "wb") as f:
                f.write(content)
            os.utime(path, ns=(1_000_000_000, 1_000_000_000))
        self.start()
        for path, content in outdated.items():
            with open(path, "rb") as f:
                self.assertEqual(f.read(), content)
            self.assertEqual(os.stat(path).st_mtime_ns, 1_000_000_000)
            self.assertEqual(os.listdir(os.path.dirname(path)), [os.path.basename(path)])

    def test_without_a_library_folder_only_the_autostart_entry_is_written_and_the_program_runs_on(self):
        program, item = self.start()
        self.assertFalse(os.path.exists(os.path.join(self.home, "Library")))
        self.assertEqual(autostart_command(self.entry), [os.path.realpath(TEST_HOST), "--plovet-background"])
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
        self.assertEqual(autostart_command(self.entry), [os.path.realpath(binary), "--plovet-background"])

    def test_a_path_with_blanks_quotation_marks_and_dollars_gives_a_valid_autostart_entry(self):
        folder = tempfile.mkdtemp(prefix='say "hi" $HOME `x` \\ 100% ', dir=BUILD_DIR)
        self.addCleanup(shutil.rmtree, folder, True)
        binary = os.path.join(folder, "plovet-test-host")
        os.link(TEST_HOST, binary)
        self.start(binary=binary)
        self.assertEqual(validate(self.entry), (0, ""))
        self.assertEqual(autostart_command(self.entry), [os.path.realpath(binary), "--plovet-background"])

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
