"""A cache or configuration folder that cannot be written: the program runs all the same and
says in one line what it could not write, and leaves no half-written file behind.

The folders are small file systems of their own (a read-only one, and a full one), which
needs root or a user allowed to mount; elsewhere the tests are skipped.
"""

import errno
import os
import shutil
import subprocess
import tempfile
import unittest

from harness import Program, plovet_lines
from sni_watcher import StatusAreaTestCase


def mount_tmpfs(path, options):
    os.makedirs(path, exist_ok=True)
    result = subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", path], capture_output=True, text=True)
    if result.returncode != 0:
        raise unittest.SkipTest(f"cannot mount a file system here: {result.stderr.strip()}")


def read_only_folder(path):
    mount_tmpfs(path, "ro,size=8k")


def full_folder(path):
    """A file system of 8 KiB with one file that takes all of it."""
    mount_tmpfs(path, "size=8k,mode=0700")
    with open(os.path.join(path, "filler"), "wb", buffering=0) as filler:
        try:
            while True:
                filler.write(b"x" * 1024)
        except OSError as error:
            if error.errno != errno.ENOSPC:
                raise


def files_under(path):
    return sorted(os.path.relpath(os.path.join(root, name), path)
                  for root, _, names in os.walk(path) for name in names)


class UnwritableFolders(StatusAreaTestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="plovet-unwritable-")
        self.home = os.path.join(self.root, "home")
        os.mkdir(self.home)
        os.mkdir(os.path.join(self.home, "Library"))
        self.mounts = []
        self.program = None

    def tearDown(self):
        if self.program:
            self.program.cleanup()
        for path in reversed(self.mounts):
            subprocess.run(["umount", "-l", path], capture_output=True)
        shutil.rmtree(self.root, ignore_errors=True)

    def folder(self, name, kind):
        path = os.path.join(self.root, name)
        kind(path)
        self.mounts.append(path)
        return path

    def run_program(self, env):
        """Starts the program, waits until its pages are loaded and its status item is
        listed, ends it and gives the lines of its standard error."""
        self.program = Program(self.display, home=self.home, env=env)
        self.program.wait_loaded()
        item = self.watcher.wait_listed_item_of(self.program.process.pid)
        self.assertEqual(item.labels(), ["Open Plovet", "Quit Plovet"])
        theme_path = item.property("IconThemePath")
        self.program.stop()
        return self.program.stderr().splitlines(), theme_path

    def test_an_unwritable_cache_folder_moves_the_icon_or_goes_without_it(self):
        for name, kind, reason in (("read-only", read_only_folder, "Read-only file system"),
                                   ("full", full_folder, "No space left on device")):
            with self.subTest(name):
                cache = self.folder(f"cache-{name}", kind)
                # With a runtime folder the icon goes there; the read-only case has one.
                runtime = os.path.join(self.root, f"runtime-{name}") if name == "read-only" else None
                if runtime:
                    os.mkdir(runtime, 0o700)
                lines, theme_path = self.run_program({"XDG_CACHE_HOME": cache, "XDG_RUNTIME_DIR": runtime})
                line = f"Plovet: cannot write the status icon in {cache}/plovet/icons: {reason}"
                if runtime:
                    line += f"; using {runtime}/plovet/icons instead"
                    self.assertEqual(theme_path, f"{runtime}/plovet/icons")
                    self.assertIn("hicolor/16x16/status/plovet-status-symbolic.svg",
                                  files_under(f"{runtime}/plovet/icons"))
                else:
                    line += "; the status item has no icon file"
                    self.assertEqual(theme_path, "")
                self.assertEqual(plovet_lines(lines), [line])
                # Not a byte of a half-written icon file (the web engine's caches are its own).
                self.assertEqual(files_under(os.path.join(cache, "plovet")), [])

    def test_an_unwritable_configuration_folder_leaves_the_login_item_for_the_next_start(self):
        agent = os.path.join(self.home, "Library", "LaunchAgents", "Plovet.plist")
        for name, kind, detail in (
                ("read-only", read_only_folder, "cannot create {config}/autostart: Read-only file system"),
                ("full", full_folder, "cannot write {config}/autostart/Plovet.desktop: No space left on device")):
            with self.subTest(name):
                config = self.folder(f"config-{name}", kind)
                before = files_under(config)
                lines, _ = self.run_program({"XDG_CONFIG_HOME": config})
                self.assertEqual(plovet_lines(lines),
                                 ["Plovet: could not write the autostart entry: " + detail.format(config=config)])
                self.assertEqual(files_under(config), before)
                # Without its entry the login item does not count as enabled.
                self.assertFalse(os.path.exists(agent))

    def test_an_unwritable_library_folder_says_so_and_leaves_no_launch_agent(self):
        library = os.path.join(self.home, "Library")
        agents = os.path.join(library, "LaunchAgents")
        for name, kind, detail in (
                ("read-only", read_only_folder, f"cannot create {agents}: Read-only file system"),
                ("full", full_folder, f"cannot write {agents}/Plovet.plist: No space left on device")):
            with self.subTest(name):
                kind(library)
                self.mounts.append(library)
                before = files_under(library)
                config = os.path.join(self.root, f"config-{name}")
                lines, _ = self.run_program({"XDG_CONFIG_HOME": config})
                self.assertEqual(plovet_lines(lines),
                                 ["Plovet: could not write the launch agent: " + detail])
                self.assertEqual(files_under(library), before)
                self.assertFalse(os.path.exists(agents))
                # The autostart entry, in a folder that can be written, is there whole.
                self.assertTrue(os.path.exists(os.path.join(config, "autostart", "Plovet.desktop")))
                subprocess.run(["umount", "-l", library], capture_output=True)
                self.mounts.remove(library)


if __name__ == "__main__":
    unittest.main()
