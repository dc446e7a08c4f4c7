"""The program in a Wayland session: headless sway with XWayland, where it runs as an X11
client of XWayland, and without XWayland, where it runs on Wayland itself. Keys come from
sway's virtual keyboard with the whole "us" keymap, as from a real keyboard."""

import time
import unittest

from harness import WAIT, OutputLines, Program, wait_for
from sni_watcher import StatusNotifierWatcher
from sway_session import SwaySession
from test_shortcuts import JSON_LINE, STARTUP_LINES

SESSION_LINE = "Plovet: Wayland session"


class WithXWayland(unittest.TestCase):
    """One sway with XWayland and one program in it for the class."""

    @classmethod
    def setUpClass(cls):
        cls.session = SwaySession(xwayland=True)
        try:
            cls.watcher = StatusNotifierWatcher()
            # No backend chosen, as a desktop starts it: the program takes XWayland by itself.
            cls.program = Program(cls.session.x_display, env=cls.session.client_env())
            cls.out = OutputLines(cls.program.process.stdout)
            cls.err = OutputLines(cls.program.process.stderr)
            wait_for(lambda: cls.program.process.poll() is not None
                     or len(cls.out.snapshot()) >= len(STARTUP_LINES), 120,
                     what="the start-up registrations")
            if cls.program.process.poll() is not None:
                raise AssertionError(f"the program ended: {cls.program.stderr()}")
            cls.program.wait_loaded(timeout=120)
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        if getattr(cls, "program", None):
            cls.program.cleanup()
            cls.out.close()
            cls.err.close()
        if getattr(cls, "watcher", None):
            cls.watcher.close()
        cls.session.close()

    def setUp(self):
        self.assertIsNone(self.program.process.poll(), f"the program has ended: {self.program.stderr()}")

    def test_the_program_says_it_runs_in_a_wayland_session(self):
        self.assertTrue(any(line.startswith(SESSION_LINE) for line in self.err.snapshot()),
                        self.err.snapshot())

    def test_its_status_item_registers_with_the_watcher(self):
        item = self.watcher.wait_listed_item_of(self.program.process.pid, timeout=120)
        self.assertEqual(item.labels(), ["Open Plovet", "Quit Plovet"])

    def test_super_shift_j_reaches_it_while_its_xwayland_window_has_the_focus(self):
        x = self.session.x_display
        main = x.window("main")
        wait_for(lambda: x.focused_window() == main["id"], 120, what="the main window's focus")
        start = len(self.out.snapshot())

        self.session.press("Super_L", "Shift_L", "j")

        wait_for(lambda: JSON_LINE in self.out.snapshot()[start:], 120, what="the shortcut's line")
        wait_for(lambda: x.window("json-formatter")["mapped"], 120, what="the formatter window")


class WithoutXWayland(unittest.TestCase):
    def setUp(self):
        self.session = SwaySession(xwayland=False)
        self.addCleanup(self.session.close)

    def test_the_program_runs_on_wayland_itself_without_aborting(self):
        program = Program(self.session, env=self.session.client_env())
        err = OutputLines(program.process.stderr)
        # The reader ends only with the program, so the program goes first.
        self.addCleanup(err.close)
        self.addCleanup(program.cleanup)

        wait_for(lambda: any(line.startswith(SESSION_LINE) for line in err.snapshot())
                 or program.process.poll() is not None, WAIT, what="the session line")
        self.assertIsNone(program.process.poll(), err.snapshot())
        program.wait_loaded()
        self.assertIsNone(program.process.poll(), err.snapshot())


if __name__ == "__main__":
    unittest.main()
