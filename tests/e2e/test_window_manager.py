"""Under a real window manager (xfwm4): a window the user asks for comes to the front with the
focus, from wherever it is, and a window comes back where the user left it."""

import unittest

from harness import WAIT, Display, Program, wait_for
from sni_watcher import StatusNotifierWatcher
from window_manager import (Xfwm4, Xterm, active_window, current_workspace, geometry, is_viewable,
                            program_windows, server_time, user_time, workspace_of)

# Room enough that the program's windows, wherever the window manager puts them, leave the
# xterm in its corner uncovered for the clicks that focus it.
SCREEN = "2400x1600x24"


class WithTheProgramUnderXfwm4(unittest.TestCase):
    """xfwm4 with its focus-stealing prevention on, a status area, the program, and an xterm
    that the user works in."""

    @classmethod
    def setUpClass(cls):
        cls.display = Display(SCREEN)
        cls.wm = Xfwm4(cls.display, {"prevent_focus_stealing": "true"})
        cls.watcher = StatusNotifierWatcher()
        cls.program = Program(cls.display)
        try:
            cls.item = cls.watcher.wait_item()
            cls.program.wait_loaded()
            cls.windows = wait_for(lambda: (w := program_windows(cls.display)) and len(w) == 4 and w,
                                   what="the program's four windows")
            wait_for(lambda: is_viewable(cls.display, cls.windows["main"]), what="the main window shown")
            cls.xterm = Xterm(cls.display, "work")
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        if getattr(cls, "xterm", None):
            cls.xterm.close()
        cls.program.cleanup()
        cls.watcher.close()
        cls.wm.close()
        cls.display.close()

    def setUp(self):
        self.assertIsNone(self.program.process.poll(), "the program has ended")
        # Each test starts from the main window shown.
        if not is_viewable(self.display, self.windows["main"]):
            self.start_again()
            wait_for(lambda: is_viewable(self.display, self.windows["main"]), what="the main window shown")

    def work_in(self, label):
        """The user brings one of the program's windows forward from a task bar and clicks into
        it: the program's own latest user time is then this click's."""
        window = self.windows[label]
        self.display.run("wmctrl", "-i", "-a", hex(window))
        wait_for(lambda: active_window(self.display) == window, what=f"{label} active")
        self.display.run("xdotool", "mousemove", "--window", str(window), "200", "200", "click", "1")
        wait_for(lambda: user_time(self.display, window), what=f"the click in {label}")

    def close(self, label):
        self.display.run("wmctrl", "-i", "-c", hex(self.windows[label]))
        wait_for(lambda: not is_viewable(self.display, self.windows[label]), what=f"{label} hidden")

    def assert_comes_forward(self, label, ask, exact_time=None):
        """After `ask`, the window is the active one and carries the time of the asking (at
        or after the moment before it, or `exact_time`), not that of an older action."""
        before = server_time(self.display)
        ask()
        window = self.windows[label]
        wait_for(lambda: active_window(self.display) == window, what=f"{label} to be the active window")
        if exact_time is None:
            self.assertGreaterEqual(user_time(self.display, window), before)
        else:
            self.assertEqual(user_time(self.display, window), exact_time)

    def start_again(self, **env):
        """Starts the program again in the same session, as a second start does."""
        second = Program(self.display, binary="plovet", home=self.program.home, env=env)
        self.assertEqual(second.process.wait(timeout=WAIT), 0)
        second.process.stdout.close()
        second.process.stderr.close()

    def test_a_shortcut_brings_its_window_forward_hidden_behind_or_on_another_workspace(self):
        press_j = lambda: self.display.run("xdotool", "key", "super+shift+j")  # noqa: E731
        press_p = lambda: self.display.run("xdotool", "key", "super+shift+p")  # noqa: E731
        with self.subTest("hidden"):
            self.work_in("main")
            self.xterm.activate()
            self.assert_comes_forward("json-formatter", press_j)
        with self.subTest("behind the xterm"):
            self.work_in("json-formatter")
            self.xterm.activate()
            self.assert_comes_forward("json-formatter", press_j)
        with self.subTest("left on another workspace"):
            self.assert_comes_forward("kill-port", press_p)
            self.work_in("kill-port")
            self.xterm.activate()
            self.display.run("wmctrl", "-s", "1")
            wait_for(lambda: current_workspace(self.display) == 1, what="workspace 2")
            try:
                self.assert_comes_forward("kill-port", press_p)
                self.assertEqual(workspace_of(self.display, self.windows["kill-port"]), 1)
            finally:
                self.display.run("wmctrl", "-s", "0")
                wait_for(lambda: current_workspace(self.display) == 0, what="workspace 1")
        for label in ("json-formatter", "kill-port"):
            self.close(label)

    def test_a_second_start_brings_the_main_window_forward_hidden_or_behind(self):
        for hidden in (True, False):
            with self.subTest(hidden=hidden):
                self.work_in("main")
                if hidden:
                    self.close("main")
                self.xterm.activate()
                self.assert_comes_forward("main", self.start_again)

    def test_a_second_start_from_a_launcher_takes_the_time_of_its_startup_id(self):
        self.work_in("main")
        self.close("main")
        self.xterm.activate()
        clicked = server_time(self.display)
        self.assert_comes_forward("main", lambda: self.start_again(DESKTOP_STARTUP_ID=f"launcher-1_TIME{clicked}"),
                                  exact_time=clicked)

    def test_open_plovet_brings_the_main_window_forward_with_the_time_of_the_click(self):
        for hidden in (True, False):
            with self.subTest("the status area's time", hidden=hidden):
                self.work_in("main")
                if hidden:
                    self.close("main")
                self.xterm.activate()
                clicked = server_time(self.display)
                self.assert_comes_forward("main", lambda: self.item.click("Open Plovet", clicked), exact_time=clicked)
        with self.subTest("a status area that sends no time"):
            self.work_in("main")
            self.close("main")
            self.xterm.activate()
            self.assert_comes_forward("main", lambda: self.item.click("Open Plovet"))


class WindowsComeBackWhereTheyWereLeft(unittest.TestCase):
    """xfwm4 as it comes, and the program: the user moves and resizes a window, closes it and
    opens it again, a few times over."""

    def setUp(self):
        self.display = Display(SCREEN)
        self.addCleanup(self.display.close)
        self.wm = Xfwm4(self.display)
        self.addCleanup(self.wm.close)
        self.program = Program(self.display)
        self.addCleanup(self.program.cleanup)
        self.program.wait_loaded()
        self.windows = wait_for(lambda: (w := program_windows(self.display)) and len(w) == 4 and w,
                                what="the program's four windows")

    def start_again(self):
        second = Program(self.display, binary="plovet", home=self.program.home)
        self.assertEqual(second.process.wait(timeout=WAIT), 0)
        second.process.stdout.close()
        second.process.stderr.close()

    def settled_geometry(self, window, expected, part=slice(None)):
        """The window's geometry once it is shown and the window manager has placed it: when
        its `part` (all of it, or only the size) is `expected`'s, or what it still is after a
        while."""
        wait_for(lambda: is_viewable(self.display, window), what="the window shown")
        try:
            return wait_for(lambda: (g := geometry(self.display, window))[part] == expected[part] and g,
                            timeout=WAIT, what="the window in place")
        except AssertionError:
            return geometry(self.display, window)

    def test_a_moved_and_resized_window_comes_back_there_after_each_close(self):
        ways_to_open = {
            "main": self.start_again,
            "json-formatter": lambda: self.display.run("xdotool", "key", "super+shift+j"),
        }
        for label, reopen in ways_to_open.items():
            with self.subTest(label):
                window = self.windows[label]
                if not is_viewable(self.display, window):
                    reopen()
                    wait_for(lambda: is_viewable(self.display, window), what=f"{label} shown")
                placed_first = geometry(self.display, window)
                self.display.run("wmctrl", "-i", "-r", hex(window), "-e", "0,906,332,700,640")
                left = wait_for(lambda: (g := geometry(self.display, window)) != placed_first and g,
                                what=f"{label} moved")
                self.assertEqual(left[2:], (700, 640))
                for _ in range(3):
                    self.display.run("wmctrl", "-i", "-c", hex(window))
                    wait_for(lambda: not is_viewable(self.display, window), what=f"{label} hidden")
                    reopen()
                    self.assertEqual(self.settled_geometry(window, left), left)

                # Closed maximised, it opens maximised, and gives back the size it had before
                # (where it goes then is the window manager's choice).
                maximised = lambda: "_NET_WM_STATE_MAXIMIZED_HORZ" in (  # noqa: E731
                    state := self.display.run("xprop", "-id", hex(window), "_NET_WM_STATE")) and \
                    "_NET_WM_STATE_MAXIMIZED_VERT" in state
                self.display.run("wmctrl", "-i", "-r", hex(window), "-b", "add,maximized_vert,maximized_horz")
                wait_for(maximised, what=f"{label} maximised")
                self.display.run("wmctrl", "-i", "-c", hex(window))
                wait_for(lambda: not is_viewable(self.display, window), what=f"{label} hidden")
                reopen()
                wait_for(lambda: is_viewable(self.display, window) and maximised(), what=f"{label} maximised again")
                self.display.run("wmctrl", "-i", "-r", hex(window), "-b", "remove,maximized_vert,maximized_horz")
                wait_for(lambda: not maximised(), what=f"{label} back from maximised")
                self.assertEqual(self.settled_geometry(window, left, part=slice(2, None))[2:], left[2:])
                self.display.run("wmctrl", "-i", "-r", hex(window), "-e", "0,906,332,-1,-1")
                wait_for(lambda: geometry(self.display, window) == left, what=f"{label} moved back")


if __name__ == "__main__":
    unittest.main(verbosity=2)
