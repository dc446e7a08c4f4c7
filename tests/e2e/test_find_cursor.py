"""Super+Shift+Space moves the pointer to the centre of the monitor it is on and draws it four
times as large for 700 ms, then at its earlier size."""

import os
import queue
import re
import signal
import subprocess
import threading
import time
import unittest

from harness import BUILD_DIR, Display, Program, wait_for

# Two monitors side by side with a gap between them and an uncovered strip below the left one.
# The right one has odd sizes, so its centre falls between pixels: (1900.5, 400.5).
LEFT = (0, 0, 1200, 900)
RIGHT = (1400, 0, 1001, 801)
SHORTCUT_LINE = "FIND CURSOR - shortcut"

display = None


def setUpModule():
    global display
    display = Display(size="2400x1200x24")
    # The left monitor takes the screen's output, which removes the automatic whole-screen one.
    display.run("xrandr", "--setmonitor", "left", "1200/300x900/200+0+0", "screen")
    display.run("xrandr", "--setmonitor", "right", "1001/300x801/200+1400+0", "none")
    monitors = display.run("xrandr", "--listactivemonitors")
    assert "left" in monitors and "right" in monitors and "+screen" not in monitors, monitors


def tearDownModule():
    display.close()


def pointer():
    shell = display.run("xdotool", "getmouselocation", "--shell")
    return int(re.search(r"X=(\d+)", shell).group(1)), int(re.search(r"Y=(\d+)", shell).group(1))


def move_pointer(x, y):
    display.run("xdotool", "mousemove", str(x), str(y))
    wait_for(lambda: pointer() == (x, y), what=f"the pointer at {(x, y)}")


def cursor_size():
    width, height = display.run(os.path.join(BUILD_DIR, "plovet-cursor-size")).split()
    return int(width), int(height)


class CursorWatch:
    """Records every change of the drawn cursor's size for a while: [(ms, (width, height))]."""

    def __init__(self, milliseconds):
        self.process = subprocess.Popen(
            [os.path.join(BUILD_DIR, "plovet-cursor-size"), "--watch", str(milliseconds)],
            env={**os.environ, "DISPLAY": display.name}, stdout=subprocess.PIPE, text=True)
        self.changes = [self._parse(self.process.stdout.readline())]  # once it is watching

    @staticmethod
    def _parse(line):
        elapsed, width, height = map(int, line.split())
        return elapsed, (width, height)

    def finish(self):
        rest, _ = self.process.communicate(timeout=30)
        self.changes += [self._parse(line) for line in rest.splitlines()]
        return self.changes


class ProgramOutput:
    """Collects the program's standard output lines as they come."""

    def __init__(self, program):
        self.lines = queue.Queue()
        threading.Thread(target=self._read, args=(program.process.stdout,), daemon=True).start()
        self.seen = []

    def _read(self, stream):
        for line in stream:
            self.lines.put(line.decode(errors="replace").rstrip("\n"))

    def wait_for_count(self, text, count):
        def arrived():
            while not self.lines.empty():
                self.seen.append(self.lines.get())
            return self.seen.count(text) >= count
        wait_for(arrived, what=f"{count} x {text!r} on standard output")


def press_find_cursor():
    display.run("xdotool", "key", "super+shift+space")


def enlarged(size, normal):
    return size == (normal[0] * 4, normal[1] * 4)


class ProgramOnTwoMonitors(unittest.TestCase):
    """One program for the cases that leave it running."""

    @classmethod
    def setUpClass(cls):
        cls.program = Program(display, args=("--plovet-background",))
        cls.program.wait_loaded()
        cls.output = ProgramOutput(cls.program)
        cls.presses = 0
        # The theme's arrow over the root window, which the program named at start.
        cls.normal = cursor_size()

    @classmethod
    def tearDownClass(cls):
        cls.program.cleanup()

    def press_and_watch(self, presses=1, milliseconds=1500):
        watch = CursorWatch(milliseconds)
        for i in range(presses):
            if i:
                time.sleep(0.3)
            press_find_cursor()
        type(self).presses += presses
        self.output.wait_for_count(SHORTCUT_LINE, self.presses)
        return watch.finish()

    def test_the_pointer_moves_to_the_centre_of_its_monitor_and_is_enlarged_meanwhile(self):
        cases = [
            ("left monitor", (100, 100), (600, 450)),
            ("right monitor, centre rounded to the nearest pixel", (2300, 700), (1901, 401)),
            ("already at the centre", (600, 450), (600, 450)),
        ]
        for name, start, centre in cases:
            with self.subTest(name):
                move_pointer(*start)
                changes = self.press_and_watch()
                self.assertEqual(pointer(), centre)
                sizes = [size for _, size in changes]
                self.assertEqual(len(sizes), 3, sizes)
                self.assertEqual(sizes[0], self.normal)
                self.assertTrue(enlarged(sizes[1], self.normal), sizes)
                self.assertEqual(sizes[2], self.normal)
                # Enlarged for the whole wait, not a flash; the watch can only see it shorter.
                self.assertGreaterEqual(changes[2][0] - changes[1][0], 500, changes)

    def test_a_pointer_on_no_monitor_changes_nothing(self):
        for name, spot in [("the gap between the monitors", (1300, 100)),
                           ("below the left monitor", (100, 1000)),
                           ("just right of the left monitor", (1200, 450))]:
            with self.subTest(name):
                move_pointer(*spot)
                changes = self.press_and_watch(milliseconds=1000)
                self.assertEqual(pointer(), spot)
                self.assertEqual([size for _, size in changes], [self.normal])

    def test_a_second_press_during_a_run_runs_again_after_it(self):
        move_pointer(2000, 100)
        changes = self.press_and_watch(presses=2, milliseconds=2500)
        self.assertEqual(pointer(), (1901, 401))
        sizes = [size for _, size in changes]
        self.assertGreaterEqual(len(sizes), 3, sizes)
        self.assertEqual(sizes[0], self.normal)
        self.assertEqual(sizes[-1], self.normal)
        self.assertTrue(enlarged(sizes[1], self.normal), sizes)
        self.assertTrue(all(s == self.normal or enlarged(s, self.normal) for s in sizes), sizes)
        # The second run starts only when the first has restored the size: two full waits.
        first_enlarged, back_at_last = changes[1][0], changes[-1][0]
        self.assertGreaterEqual(back_at_last - first_enlarged, 1200, changes)


class EndingDuringARun(unittest.TestCase):
    def test_a_request_to_end_waits_until_the_normal_size_is_back(self):
        program = Program(display, args=("--plovet-background",))
        try:
            program.wait_loaded()
            output = ProgramOutput(program)
            normal = cursor_size()
            move_pointer(100, 100)
            watch = CursorWatch(2000)
            press_find_cursor()
            output.wait_for_count(SHORTCUT_LINE, 1)
            wait_for(lambda: enlarged(cursor_size(), normal), what="the enlarged cursor")
            program.process.send_signal(signal.SIGTERM)
            program.process.wait(timeout=10)
            changes = watch.finish()
            self.assertEqual(program.process.returncode, -signal.SIGTERM)
            self.assertEqual(cursor_size(), normal)
            sizes = [size for _, size in changes]
            self.assertEqual(len(sizes), 3, sizes)
            self.assertTrue(enlarged(sizes[1], normal), sizes)
            self.assertEqual(sizes[2], normal)
        finally:
            program.cleanup()


if __name__ == "__main__":
    unittest.main()
