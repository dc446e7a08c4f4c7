"""Super+Shift+Space moves the pointer to the centre of the monitor it is on and draws the
cursor shown there four times as large for 700 ms, whatever its shape and size, without
changing any cursor of the server."""

import contextlib
import os
import queue
import re
import signal
import subprocess
import threading
import time
import unittest

from harness import WAIT, BUILD_DIR, Display, Program, wait_for

# Two monitors side by side with a gap between them and an uncovered strip below the left one.
# The right one has odd sizes, so its centre falls between pixels: (1900.5, 400.5).
LEFT = (0, 0, 1200, 900)
RIGHT = (1400, 0, 1001, 801)
LEFT_CENTRE = (600, 450)
RIGHT_CENTRE = (1901, 401)
SHORTCUT_LINE = "FIND CURSOR - shortcut"
PROBE = os.path.join(BUILD_DIR, "plovet-cursor-probe")
SCALE = 4
# How far a smoothly scaled outline may stray from four times the cursor's own one.
SMOOTHING = 3
# The longest any watch of the screen runs, in milliseconds.
WATCH_LIMIT = 120000

# A text cursor over the left monitor's centre; another program's 48 px arrow, which no
# theme size of this program matches, over the right's.
TEXT_WINDOW = ("400", "300", "400", "300", "xterm")
ARROW_WINDOW = ("1700", "200", "400", "400", "left_ptr@48")

display = None


class Probe:
    """A probe that runs until it is closed: a window with a cursor, or a selection held."""

    def __init__(self, *args):
        self.process = subprocess.Popen([PROBE, *args], env={**os.environ, "DISPLAY": display.name},
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        assert self.process.stdout.readline() == "ready\n", args

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=60)
        self.process.stdout.close()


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


@contextlib.contextmanager
def probe(*args):
    running = Probe(*args)
    try:
        yield running
    finally:
        running.close()


@contextlib.contextmanager
def compositing_manager():
    manager = subprocess.Popen(["xcompmgr"], env={**os.environ, "DISPLAY": display.name},
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_for(lambda: display.run(PROBE, "selection-owner", "_NET_WM_CM_S0").strip() != "0",
                 what="xcompmgr managing the screen")
        yield
    finally:
        manager.terminate()
        manager.wait(timeout=60)


def cursor_window(window):
    """A window of its own for each case, so that no case sees what an earlier one changed."""
    return probe("window", *window)


def pointer():
    shell = display.run("xdotool", "getmouselocation", "--shell")
    return int(re.search(r"X=(\d+)", shell).group(1)), int(re.search(r"Y=(\d+)", shell).group(1))


def move_pointer(x, y):
    display.run("xdotool", "mousemove", str(x), str(y))
    wait_for(lambda: pointer() == (x, y), what=f"the pointer at {(x, y)}")


class CursorImage:
    """The cursor the server draws, as plovet-cursor-probe image gives it."""

    def __init__(self, text):
        self.text = text
        width, height, xhot, yhot, pixels = text.split()
        self.width, self.height, self.xhot, self.yhot = int(width), int(height), int(xhot), int(yhot)
        self.alpha = [int(pixels[i:i + 2], 16) for i in range(0, len(pixels), 8)]

    def outline(self):
        """The box of the pixels that are at least half opaque: (left, top, right, bottom)."""
        opaque = [(i % self.width, i // self.width) for i, a in enumerate(self.alpha) if a >= 0x80]
        xs, ys = [x for x, _ in opaque], [y for _, y in opaque]
        return min(xs), min(ys), max(xs) + 1, max(ys) + 1

    def enlarged_at(self, point, box):
        """A box of the image's own coordinates, SCALE times as large with the hot spot on point."""
        left, top, right, bottom = box
        return (point[0] + SCALE * (left - self.xhot), point[1] + SCALE * (top - self.yhot),
                point[0] + SCALE * (right - self.xhot), point[1] + SCALE * (bottom - self.yhot))


def cursor_image():
    return CursorImage(display.run(PROBE, "image").strip())


class ScreenWatch:
    """Records what of the screen around a point differs from how it looked when the watch
    began, at every change, for a while: [(ms, box or None)]."""

    def __init__(self, around, milliseconds):
        x, y = around[0] - 300, around[1] - 300
        self.process = subprocess.Popen(
            [PROBE, "watch", str(x), str(y), "600", "600", str(milliseconds)],
            env={**os.environ, "DISPLAY": display.name}, stdout=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        self.changes = [self._parse(self.lines.get(timeout=WAIT))]  # once it is watching

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line)
        self.lines.put(None)

    @staticmethod
    def _parse(line):
        elapsed, *box = line.split()
        return int(elapsed), (tuple(map(int, box)) if box != ["none"] else None)

    def wait_for_change(self):
        """The next change, or None when the watch ended first."""
        line = self.lines.get(timeout=WAIT)
        if line is None:
            self.lines.put(None)
            return None
        self.changes.append(self._parse(line))
        return self.changes[-1]

    def wait_until(self, condition):
        """Waits for a change whose box meets the condition; None when the watch ended first."""
        while (change := self.wait_for_change()) is not None and not condition(change[1]):
            pass
        return change

    def settle(self, drawn=True, quiet=3.0):
        """Once nothing is drawn and nothing has changed for `quiet` seconds, stops watching and
        gives every change; with `drawn`, only after something was drawn. A machine under load
        slows each step; this waits as long as needed."""
        while True:
            try:
                line = self.lines.get(timeout=quiet)
            except queue.Empty:
                seen = any(box is not None for _, box in self.changes)
                if self.changes[-1][1] is None and (seen or not drawn):
                    return self.finish(stop=True)
                continue
            if line is None:
                self.lines.put(None)
                return self.finish()
            self.changes.append(self._parse(line))

    def finish(self, stop=False):
        if stop:
            self.process.terminate()
        self.process.wait(timeout=WAIT)
        while (line := self.lines.get(timeout=WAIT)) is not None:
            self.changes.append(self._parse(line))
        self.process.stdout.close()
        return self.changes


def longest_shown(changes):
    """The box that stood longest, and for how long."""
    spans = [(changes[i + 1][0] - changes[i][0], changes[i][1]) for i in range(len(changes) - 1)
             if changes[i][1] is not None]
    duration, box = max(spans, default=(0, None))
    return box, duration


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


class FindCursorTestCase(unittest.TestCase):
    def assertBoxNear(self, box, expected, tolerance):
        self.assertIsNotNone(box, f"nothing drawn where {expected} was expected")
        self.assertTrue(all(abs(a - b) <= tolerance for a, b in zip(box, expected)),
                        f"{box} is not within {tolerance} px of {expected}")

    def assertWithin(self, box, outer):
        self.assertTrue(outer[0] <= box[0] and outer[1] <= box[1] and box[2] <= outer[2] and
                        box[3] <= outer[3], f"{box} reaches outside {outer}")


class ProgramOnTwoMonitors(FindCursorTestCase):
    """One program for the cases that leave it running."""

    @classmethod
    def setUpClass(cls):
        cls.program = Program(display, args=("--plovet-background",))
        cls.program.wait_loaded()
        cls.output = ProgramOutput(cls.program)
        cls.presses = 0

    @classmethod
    def tearDownClass(cls):
        cls.program.cleanup()

    def press_and_watch(self, around, presses=1, drawn=True):
        watch = ScreenWatch(around, WATCH_LIMIT)
        for i in range(presses):
            if i:
                time.sleep(0.3)
            press_find_cursor()
        type(self).presses += presses
        self.output.wait_for_count(SHORTCUT_LINE, self.presses)
        return watch.settle(drawn)

    def test_the_cursor_shown_at_the_centre_is_drawn_four_times_as_large_and_left_as_it_was(self):
        cases = [
            ("left monitor, a text cursor", TEXT_WINDOW, (100, 100), LEFT_CENTRE),
            ("right monitor, another program's 48 px arrow, centre rounded to the nearest pixel",
             ARROW_WINDOW, (2300, 700), RIGHT_CENTRE),
            ("already at the centre", TEXT_WINDOW, LEFT_CENTRE, LEFT_CENTRE),
        ]
        for name, window, start, centre in cases:
            with self.subTest(name), cursor_window(window):
                move_pointer(*centre)
                before = cursor_image()
                move_pointer(*start)
                changes = self.press_and_watch(centre)
                self.assertEqual(pointer(), centre)
                # No cursor of the server changed, not even for a moment.
                self.assertEqual(cursor_image().text, before.text)
                self.assertIsNone(changes[0][1], changes)
                self.assertIsNone(changes[-1][1], changes)
                # Only the cursor's own pixels, four times as large, the hot spot on the pointer.
                box, _ = longest_shown(changes)
                self.assertBoxNear(box, before.enlarged_at(centre, before.outline()), SMOOTHING)
                whole = before.enlarged_at(centre, (0, 0, before.width, before.height))
                for _, shown in changes[1:-1]:
                    self.assertWithin(shown, whole)
                # Shown for the whole wait, not a flash; the watch can only see it shorter.
                self.assertGreaterEqual(changes[-1][0] - changes[1][0], 500, changes)

    def test_a_pointer_on_no_monitor_changes_nothing(self):
        for name, spot in [("the gap between the monitors", (1300, 100)),
                           ("below the left monitor", (100, 1000)),
                           ("just right of the left monitor", (1200, 450))]:
            with self.subTest(name):
                move_pointer(*spot)
                before = cursor_image()
                changes = self.press_and_watch(spot, drawn=False)
                self.assertEqual(pointer(), spot)
                self.assertEqual([box for _, box in changes], [None])
                self.assertEqual(cursor_image().text, before.text)

    def test_a_second_press_during_a_run_runs_again_after_it(self):
        with cursor_window(ARROW_WINDOW):
            move_pointer(*RIGHT_CENTRE)
            before = cursor_image()
            move_pointer(2000, 100)
            changes = self.press_and_watch(RIGHT_CENTRE, presses=2)
            after = cursor_image()
        self.assertEqual(pointer(), RIGHT_CENTRE)
        self.assertEqual(after.text, before.text)
        self.assertIsNone(changes[0][1], changes)
        self.assertIsNone(changes[-1][1], changes)
        box, _ = longest_shown(changes)
        self.assertBoxNear(box, before.enlarged_at(RIGHT_CENTRE, before.outline()), SMOOTHING)
        # The second run starts only when the first has put the cursor back: two full waits.
        self.assertGreaterEqual(changes[-1][0] - changes[1][0], 1200, changes)

    def test_where_a_compositing_manager_runs_the_overlay_is_a_window_with_alpha(self):
        # The stand-in holds the manager's selection but blends nothing, so the window's
        # transparent pixels show: the whole enlarged image, exactly placed.
        with probe("own-selection", "_NET_WM_CM_S0"), cursor_window(TEXT_WINDOW):
            move_pointer(*LEFT_CENTRE)
            before = cursor_image()
            move_pointer(100, 100)
            changes = self.press_and_watch(LEFT_CENTRE)
        box, _ = longest_shown(changes)
        self.assertEqual(box, before.enlarged_at(LEFT_CENTRE, (0, 0, before.width, before.height)))
        self.assertIsNone(changes[-1][1], changes)

    def test_under_a_real_compositing_manager_only_the_cursors_pixels_show(self):
        with cursor_window(ARROW_WINDOW), compositing_manager():
            move_pointer(*RIGHT_CENTRE)
            before = cursor_image()
            move_pointer(2300, 700)
            changes = self.press_and_watch(RIGHT_CENTRE)
        box, _ = longest_shown(changes)
        # Blended, the faint shadow shows too, but not the clear margin of the image.
        whole = before.enlarged_at(RIGHT_CENTRE, (0, 0, before.width, before.height))
        left, top, right, bottom = before.enlarged_at(RIGHT_CENTRE, before.outline())
        self.assertWithin((left + SMOOTHING, top + SMOOTHING, right - SMOOTHING, bottom - SMOOTHING), box)
        self.assertWithin(box, whole)
        self.assertNotEqual(box, whole)
        self.assertIsNone(changes[-1][1], changes)


class EndingDuringARun(FindCursorTestCase):
    def test_a_program_killed_during_the_wait_leaves_the_cursor_as_it_was(self):
        program = Program(display, args=("--plovet-background",))
        try:
            with cursor_window(ARROW_WINDOW):
                program.wait_loaded()
                output = ProgramOutput(program)
                move_pointer(*RIGHT_CENTRE)
                before = cursor_image()
                move_pointer(2300, 700)
                watch = ScreenWatch(RIGHT_CENTRE, WATCH_LIMIT)
                press_find_cursor()
                # Killed as soon as the overlay shows, so well within the wait.
                drawn = watch.wait_for_change()
                program.process.send_signal(signal.SIGKILL)
                program.process.wait(timeout=60)
                gone = watch.wait_until(lambda box: box is None)
                watch.finish(stop=True)
                output.wait_for_count(SHORTCUT_LINE, 1)
                self.assertEqual(program.process.returncode, -signal.SIGKILL)
                self.assertEqual(cursor_image().text, before.text)
                self.assertIsNotNone(drawn, "nothing drawn before the end")
                self.assertBoxNear(drawn[1], before.enlarged_at(RIGHT_CENTRE, before.outline()),
                                   SMOOTHING)
                # The overlay went with the program's connection.
                self.assertIsNotNone(gone, watch.changes)
        finally:
            program.cleanup()


if __name__ == "__main__":
    unittest.main()
