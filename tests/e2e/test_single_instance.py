"""One instance per session: a second start hands over to the running one and ends at once."""

import os
import re
import subprocess
import threading
import time
import unittest
import unittest.mock

from harness import WAIT, Display, Program, wait_for


def snapshot(folder):
    """Every file and folder under `folder` with its modification time and size."""
    found = {}
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(root, name)
            stat = os.lstat(path)
            found[os.path.relpath(path, folder)] = (stat.st_mtime_ns, stat.st_size)
    return found


class WindowCreations:
    """Watches the root window for the creation of any top-level window, by any client."""

    def __init__(self, display):
        env = {**os.environ, "DISPLAY": display.name}
        self._xev = subprocess.Popen(["stdbuf", "-oL", "xev", "-root", "-event", "substructure"], env=env,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self._lines = []
        self._reader = threading.Thread(target=lambda: self._lines.extend(self._xev.stdout), daemon=True)
        self._reader.start()
        # The watch is on once it has seen a window of our own come; until then make more.
        def marked():
            marker = subprocess.Popen(["xev", "-geometry", "1x1"], env=env,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                return wait_for(lambda: self._created(), timeout=10, what="the marker window")
            except AssertionError:
                return 0
            finally:
                marker.terminate()
                marker.wait(timeout=60)
        self._before = wait_for(marked, interval=0, what="the watch on the root window")

    def _created(self):
        return sum("CreateNotify event" in line for line in list(self._lines))

    def count(self):
        """Stops watching; gives the number of windows created since the watch was on."""
        self._xev.terminate()
        self._xev.wait(timeout=60)
        self._reader.join(timeout=60)
        return self._created() - self._before


class SecondStart(unittest.TestCase):
    """The first instance starts in the background, so its main window is hidden."""

    def setUp(self):
        self.display = Display()
        self.addCleanup(self.display.close)
        home = os.path.join(os.environ.get("TMPDIR", "/tmp"), f"plovet-home-{os.getpid()}-{time.monotonic_ns()}")
        # A library folder, so that the first start writes its launch agent.
        os.makedirs(os.path.join(home, "Library"))
        self.first = Program(self.display, args=("--plovet-background",), home=home)
        self.addCleanup(self.first.cleanup)
        self.first.wait_loaded()
        self.agent = os.path.join(home, "Library", "LaunchAgents", "Plovet.plist")
        wait_for(lambda: os.path.exists(self.agent), what="the launch agent")

    def all_top_level_windows(self):
        """The ids of every top-level window of the X server, the program's or not (sorted:
        raising a window changes their stacking order)."""
        return sorted(re.findall(r"^\s+(0x[0-9a-f]+) ", self.display.run("xwininfo", "-root", "-children"), re.M))

    def main_window(self):
        return self.display.window("main")

    def start_second(self, *args):
        """Starts the program (not the test host) again in the same session and home; gives
        its exit status, its standard error and how long it ran."""
        windows, files = self.all_top_level_windows(), snapshot(self.first.home)
        creations = WindowCreations(self.display)
        started = time.monotonic()
        second = Program(self.display, args=args, binary="plovet", home=self.first.home)
        status = second.process.wait(timeout=WAIT)
        took = time.monotonic() - started
        error = second.process.stderr.read().decode(errors="replace")
        second.process.stdout.close()
        second.process.stderr.close()
        # It made no window, and left every file as it was, the launch agent included.
        time.sleep(0.2)  # for the server's events to reach the watch
        self.assertEqual(creations.count(), 0)
        self.assertEqual(self.all_top_level_windows(), windows)
        self.assertEqual(snapshot(self.first.home), files)
        return status, error, took

    def test_a_second_start_shows_and_focuses_the_running_main_window_and_ends_with_status_zero(self):
        self.assertFalse(self.main_window()["mapped"])
        status, error, took = self.start_second()
        self.assertEqual(status, 0)
        # A hand-over left waiting for a bus call's own time-out (25 s) would show here.
        self.assertLess(took, 20.0)
        self.assertEqual(error, "Plovet is already running; showing its window.\n")
        main = wait_for(lambda: (w := self.main_window())["mapped"] and w, what="the main window mapped")
        wait_for(lambda: self.display.focused_window() == main["id"], what="the main window focused")
        self.assertEqual([w["mapped"] for w in self.display.top_level_windows() if w["label"] != "main"],
                         [False, False, False])
        self.assertIsNone(self.first.process.poll())

    def test_a_second_start_in_the_background_shows_nothing(self):
        status, error, took = self.start_second("--plovet-background")
        self.assertEqual(status, 0)
        self.assertLess(took, 20.0)
        self.assertEqual(error, "Plovet is already running.\n")
        # The hand-over was answered, so anything it did is done; give a map time to show.
        time.sleep(0.5)
        self.assertEqual([w["mapped"] for w in self.display.top_level_windows()], [False] * 4)
        self.assertIsNone(self.first.process.poll())


class WithoutASessionBus(unittest.TestCase):
    def test_the_program_runs_on_its_own(self):
        display = Display()
        self.addCleanup(display.close)
        with unittest.mock.patch.dict(os.environ, {"DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/bus"}):
            program = Program(display)
        self.addCleanup(program.cleanup)
        program.wait_loaded()
        wait_for(lambda: display.window("main")["mapped"], what="the main window mapped")
        self.assertIsNone(program.process.poll())


if __name__ == "__main__":
    unittest.main(verbosity=2)
