"""Global shortcuts through real X key grabs: presses sent with xdotool, windows read from X."""

import json
import os
import subprocess
import unittest

from harness import WAIT, click_script, invoke, BUILD_DIR, Display, OutputLines, Program, wait_for
from sni_watcher import StatusNotifierWatcher

STARTUP_LINES = ["Shortcut registered: find-cursor", "Shortcut registered: json-formatter",
                 "Shortcut registered: color-picker"]
JSON_LINE = "JSON FORMATTER - shortcut"
FIND_LINE = "FIND CURSOR - shortcut"


class KeyHolder:
    """Another X client holding a key combination on the root window (plovet-grab-key)."""

    def __init__(self, display, keysym, *modifiers):
        self.process = subprocess.Popen(
            [os.path.join(BUILD_DIR, "plovet-grab-key"), keysym, *modifiers],
            env={**os.environ, "DISPLAY": display.name},
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.granted = self.process.stdout.readline() == "grabbed\n"
        self.error = ""
        if not self.granted:
            self.process.wait(timeout=60)
            self.error = self.process.stderr.read()

    def release(self):
        self.process.stdin.close()
        self.process.wait(timeout=60)
        self.process.stdout.close()
        self.process.stderr.close()


class ProgramWithShortcuts(unittest.TestCase):
    """One program per class, started as usual; its tests share it."""

    @classmethod
    def setUpClass(cls):
        cls.display = Display()
        cls.program = Program(cls.display)
        cls.out = OutputLines(cls.program.process.stdout)
        cls.out.wait_count(len(STARTUP_LINES), "the start-up registrations")
        cls.program.wait_loaded()

    @classmethod
    def tearDownClass(cls):
        cls.program.cleanup()
        cls.out.close()
        cls.display.close()

    def setUp(self):
        self.assertIsNone(self.program.process.poll(), "the program has ended")
        # Later lines come from the main page's own registrations; the shortcut lines
        # of each test are counted from here.
        self.start = len(self.out.snapshot())

    def window(self, label):
        return next(w for w in self.display.top_level_windows() if w["label"] == label)

    def focused_window(self):
        result = subprocess.run(["xdotool", "getwindowfocus"], capture_output=True, text=True,
                                env={**os.environ, "DISPLAY": self.display.name})
        return int(result.stdout) if result.returncode == 0 else None

    def shortcut_lines(self):
        return [line for line in self.out.snapshot()[self.start:]
                if not line.startswith("Shortcut registered: ")]

    def press_and_wait(self, *keys, expect):
        """Sends xdotool actions, then a Command+Shift+J whose line marks that all before it
        was handled; checks the lines that came before the marker's."""
        before = len(self.shortcut_lines())
        for action in keys:
            self.display.run("xdotool", *action)
        self.display.run("xdotool", "key", "super+shift+j")
        lines = wait_for(lambda: (got := self.shortcut_lines()[before:]) and got[-1] == JSON_LINE
                         and got, what="the marker press")
        self.assertEqual(lines[:-1], expect)


class JsonFormatterShortcut(ProgramWithShortcuts):
    def test_command_shift_j_prints_and_shows_and_focuses_its_window_on_every_press(self):
        formatter = self.window("json-formatter")
        main = self.window("main")
        self.assertFalse(formatter["mapped"])  # hidden since the start

        self.display.run("xdotool", "key", "super+shift+j")
        wait_for(lambda: self.shortcut_lines() == [JSON_LINE], what="the first line")
        wait_for(lambda: self.window("json-formatter")["mapped"], what="the window mapped")
        wait_for(lambda: self.focused_window() == formatter["id"], what="the window focused")

        # Already visible: shown, focused and printed again.
        self.display.run("xdotool", "windowfocus", "--sync", hex(main["id"]))
        self.display.run("xdotool", "key", "super+shift+j")
        wait_for(lambda: self.shortcut_lines() == [JSON_LINE, JSON_LINE], what="the second line")
        wait_for(lambda: self.focused_window() == formatter["id"], what="the window focused again")
        self.assertTrue(self.window("json-formatter")["mapped"])


class OtherKeys(ProgramWithShortcuts):
    def test_start_up_registers_three_shortcuts_in_order(self):
        self.assertEqual(self.out.snapshot()[:3], STARTUP_LINES)

    def test_command_shift_c_does_nothing(self):
        mapped = {w["label"]: w["mapped"] for w in self.display.top_level_windows()}
        self.press_and_wait(("key", "super+shift+c"), expect=[])
        self.assertFalse(self.window("color-picker")["mapped"])
        self.assertFalse(self.window("kill-port")["mapped"])
        self.assertEqual(self.window("main")["mapped"], mapped["main"])

    def test_a_held_key_acts_once_and_its_release_does_nothing(self):
        # X repeats a held key many times a second; one physical press must act once.
        self.press_and_wait(("keydown", "super+shift+j"), ("sleep", "1"), ("keyup", "super+shift+j"),
                            expect=[JSON_LINE])

    def test_the_shortcut_acts_whatever_the_lock_keys(self):
        # Each press toggles a lock: NumLock, then both, then CapsLock, then neither.
        for lock in ["Num_Lock", "Caps_Lock", "Num_Lock", "Caps_Lock"]:
            with self.subTest(after_toggling=lock):
                self.press_and_wait(("key", lock), expect=[])

    def test_a_combination_that_is_not_registered_reaches_nothing(self):
        self.press_and_wait(("key", "super+j"), ("key", "shift+j"), ("key", "ctrl+shift+j"),
                            expect=[])


class RegistrationRefusedWhileRunning(ProgramWithShortcuts):
    LOCK_VARIANTS = [("lock",), ("numlock",), ("lock", "numlock")]

    def register(self, name):
        return self.program.eval("main", invoke("register_shortcut", {"shortcut": name}))

    def test_a_refused_grab_leaves_no_lock_variant_behind_and_a_later_one_takes_them_all(self):
        # Command+Shift+C: registered at start, and the main page never registers it again.
        released = self.program.eval("main", invoke("unregister_shortcut", {"shortcut": "color-picker"}))
        self.assertTrue(released["ok"], released)

        holder = KeyHolder(self.display, "c", "shift", "super")
        self.assertTrue(holder.granted, holder.error)
        try:
            self.assertEqual(self.register("color-picker"),
                             {"ok": False, "error": "RegisterEventHotKey failed for KeyC"})
            # The variants with CapsLock and NumLock that the program got were let go.
            for variant in self.LOCK_VARIANTS:
                with self.subTest(free=variant):
                    other = KeyHolder(self.display, "c", "shift", "super", *variant)
                    self.assertTrue(other.granted, other.error)
                    other.release()
        finally:
            holder.release()

        self.assertEqual(self.register("color-picker"), {"ok": True, "value": None})
        for variant in [(), *self.LOCK_VARIANTS]:
            with self.subTest(held=variant):
                other = KeyHolder(self.display, "c", "shift", "super", *variant)
                self.assertFalse(other.granted)
                other.release()


class ShortcutHeldByAnotherClient(unittest.TestCase):
    """A desktop that binds one of the start-up combinations itself (GNOME has Super+Shift+Space
    for the previous input source): the program runs with the others."""

    def start_beside(self, keysym):
        self.display = Display()
        self.addCleanup(self.display.close)
        holder = KeyHolder(self.display, keysym, "shift", "super")
        self.assertTrue(holder.granted, holder.error)
        self.addCleanup(holder.release)
        self.holder = holder
        watcher = StatusNotifierWatcher()
        self.addCleanup(watcher.close)
        self.program = Program(self.display)
        self.out = OutputLines(self.program.process.stdout)
        self.err = OutputLines(self.program.process.stderr)
        self.addCleanup(self.stop_program)

        try:
            watcher.wait_item()
        except AssertionError as error:
            raise AssertionError(f"{error}; standard error: {self.err.snapshot()}") from None
        wait_for(lambda: self.display.window("main")["mapped"], what="the main window mapped")
        self.assertIsNone(self.program.process.poll(), "the program has ended")

    def stop_program(self):
        self.program.cleanup()
        self.out.close()
        self.err.close()

    def refusals(self):
        return [line for line in self.err.snapshot() if line.startswith("Could not register ")]

    def wait_refusals(self):
        return wait_for(self.refusals, what="the refusal on standard error")

    def press_and_wait(self, keys, marker):
        """Presses each combination, then waits for the marker's line; gives the tool lines."""
        for combination in keys:
            self.display.run("xdotool", "key", combination)
        return wait_for(lambda: (lines := [line for line in self.out.snapshot()
                                           if not line.startswith("Shortcut registered: ")])
                        and lines[-1] == marker and lines, what=f"the line {marker!r}")

    def test_super_shift_space_held_leaves_find_cursor_out_and_the_rest_running(self):
        self.start_beside("space")
        self.assertEqual(self.out.wait_count(2, "the registrations")[:2], STARTUP_LINES[1:])
        self.assertEqual(self.wait_refusals(),
                         ["Could not register find-cursor: RegisterEventHotKey failed for Space"])

        self.assertEqual(self.press_and_wait(["super+shift+j"], JSON_LINE), [JSON_LINE])
        wait_for(lambda: self.display.window("json-formatter")["mapped"], what="the formatter mapped")

    def test_super_shift_j_held_leaves_the_json_formatter_out_and_find_cursor_working(self):
        self.start_beside("j")
        self.assertEqual(self.out.wait_count(2, "the registrations")[:2], [STARTUP_LINES[0], STARTUP_LINES[2]])
        self.assertEqual(self.wait_refusals(),
                         ["Could not register json-formatter: RegisterEventHotKey failed for KeyJ"])

        # The other client gets Super+Shift+J; find cursor's line marks that it came through.
        self.assertEqual(self.press_and_wait(["super+shift+j", "super+shift+space"], FIND_LINE),
                         [FIND_LINE])
        self.assertFalse(self.display.window("json-formatter")["mapped"])
        self.assertEqual(len(self.refusals()), 1)

    def json_card_status(self):
        return self.program.eval("main", "return document.querySelectorAll('.tools > section')[1]"
                                         ".querySelector('p:last-child').textContent;")

    def wait_json_card(self, text):
        wait_for(lambda: self.json_card_status() == text, WAIT,
                 what=f"the JSON Formatter card reading {text!r}")

    def test_super_shift_j_held_shows_on_its_card_until_switched_on_again_once_free(self):
        self.start_beside("j")
        self.program.wait_loaded(60)
        self.wait_json_card("Shortcut in use by another program.")
        switch = click_script("button[aria-label='Toggle JSON Formatter']")

        self.holder.release()
        self.assertTrue(self.program.eval("main", switch))
        self.wait_json_card("Shortcut disabled.")
        self.assertTrue(self.program.eval("main", switch))
        self.wait_json_card("Ready to use anywhere on your Mac.")
        # The program holds it now: the other client cannot have it back.
        again = KeyHolder(self.display, "j", "shift", "super")
        self.assertFalse(again.granted)
        again.release()


if __name__ == "__main__":
    unittest.main()
