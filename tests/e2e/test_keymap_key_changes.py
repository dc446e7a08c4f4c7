"""Global shortcuts follow the keymap's keys when they change while the program runs: keys on
other keycodes, Super on another modifier, a key that goes away and comes back."""

import unittest

from harness import invoke, Display, OutputLines, Program, wait_for
from keymaps import (NO_J_KEY, WHILE_RUNNING, PhysicalKeyRows, keycode_of, load_keymap,
                     load_traded_keycodes, main_page_loaded, move_super_to_mod3, press,
                     program_holds, tool_lines)
from test_shortcuts import JSON_LINE, STARTUP_LINES

# A row: its name, what changes its keymap, and when.
ROWS = [
    ("keycodes traded", load_traded_keycodes, WHILE_RUNNING),
    ("Super moved to mod3", move_super_to_mod3, WHILE_RUNNING),
]


class ShortcutFollowsTheKeymap(PhysicalKeyRows):
    def test_super_shift_on_the_physical_j_key_still_opens_the_json_formatter(self):
        self.check_rows(ROWS)


class KeyTheKeymapLacks(unittest.TestCase):
    def test_the_shortcut_is_refused_while_the_key_is_missing_and_comes_back_with_it(self):
        display = Display()
        self.addCleanup(display.close)
        program = Program(display)
        out = OutputLines(program.process.stdout)
        err = OutputLines(program.process.stderr)

        def stop():
            program.cleanup()
            out.close()
            err.close()
        self.addCleanup(stop)
        out.wait_count(len(STARTUP_LINES), "the start-up registrations")
        main_page_loaded(program)
        j_key = keycode_of(display, "AC07")

        load_keymap(display, NO_J_KEY)
        wait_for(lambda: not program_holds(display, j_key), what="the grab let go")
        wait_for(lambda: "Lost the shortcut on KeyJ after a keymap change: "
                         "RegisterEventHotKey failed for KeyJ" in err.snapshot(), what="the line")
        self.assertEqual(program.eval("main", invoke("register_shortcut", {"shortcut": "json-formatter"})),
                         {"ok": False, "error": "RegisterEventHotKey failed for KeyJ"})

        display.run("setxkbmap", "-layout", "us")
        self.assertEqual(keycode_of(display, "AC07"), j_key)
        wait_for(lambda: program_holds(display, j_key), what="the grab back")
        press(display, j_key)
        wait_for(lambda: tool_lines(out) == [JSON_LINE], what="the shortcut's line")
        self.assertIsNone(program.process.poll())


if __name__ == "__main__":
    unittest.main()
