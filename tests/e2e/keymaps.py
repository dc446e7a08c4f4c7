"""Keymaps for the shortcut tests: what the server's keymap says, ways to change it, and Super+Shift
pressed by keycode."""

import ctypes
import os
import re
import tempfile
import unittest

from harness import WAIT, Display, OutputLines, Program, wait_for
from test_shortcuts import JSON_LINE, STARTUP_LINES, KeyHolder

# The keyboard's keycodes with two keys traded: the physical J key gets another keycode.
TRADED_KEYCODES = """xkb_keymap {
    xkb_keycodes { include "evdev+aliases(qwerty)" <AC07> = 45; <AC08> = 44; };
    xkb_types { include "complete" };
    xkb_compat { include "complete" };
    xkb_symbols { include "pc+us+inet(evdev)" };
};
"""

# A keyboard without the physical J key: its keycode goes by another name.
NO_J_KEY = """xkb_keymap {
    xkb_keycodes { include "evdev+aliases(qwerty)" <NOJK> = 44; };
    xkb_types { include "complete" };
    xkb_compat { include "complete" };
    xkb_symbols { include "pc+us+inet(evdev)" };
};
"""


def keycode_of(display, xkb_name):
    """The keycode the server's keymap gives an XKB key name, as the keymap itself says."""
    keymap = display.run("xkbcomp", "-xkb", display.name, "-")
    match = re.search(rf"<{xkb_name}>\s*=\s*(\d+);", keymap)
    if not match:
        raise AssertionError(f"the keymap has no key <{xkb_name}>")
    return int(match.group(1))


def keycode_typing(display, keysym):
    """The keycode whose first symbol is `keysym` on the current keymap."""
    for line in display.run("xmodmap", "-pke").splitlines():
        fields = line.split()
        if len(fields) > 3 and fields[3] == keysym:
            return int(fields[1])
    raise AssertionError(f"no key types {keysym}")


def super_modifier(display):
    """Which of mod1 to mod5 holds Super_L on the modifier map now."""
    for line in display.run("xmodmap", "-pm").splitlines():
        fields = line.split()
        if fields and re.fullmatch(r"mod[1-5]", fields[0]) and "Super_L" in line:
            return fields[0]
    raise AssertionError("no modifier holds Super_L")


def lock_group(display, group):
    """Makes `group` (0 is the first layout) the active one, as a layout switch does."""
    xlib = ctypes.CDLL("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    connection = xlib.XOpenDisplay(display.name.encode())
    if not connection:
        raise AssertionError("cannot open the display")
    try:
        use_core_keyboard = 0x100
        if not xlib.XkbLockGroup(ctypes.c_void_p(connection), use_core_keyboard, group):
            raise AssertionError("XkbLockGroup failed")
        xlib.XSync(ctypes.c_void_p(connection), 0)
    finally:
        xlib.XCloseDisplay(ctypes.c_void_p(connection))


def load_keymap(display, text):
    with tempfile.NamedTemporaryFile("w", suffix=".xkb", delete=False) as keymap:
        keymap.write(text)
    try:
        display.run("xkbcomp", "-w", "0", keymap.name, display.name)
    finally:
        os.unlink(keymap.name)


def load_traded_keycodes(display):
    load_keymap(display, TRADED_KEYCODES)


def move_super_to_mod3(display):
    display.run("xmodmap", "-e", "remove mod4 = Super_L Super_R", "-e", "add mod3 = Super_L Super_R")


def press(display, keycode):
    """Super+Shift+key by keycode, as a user's fingers do whatever the layout."""
    super_key, shift_key = keycode_of(display, "LWIN"), keycode_of(display, "LFSH")
    display.run("xdotool", "keydown", "--delay", "0", str(super_key), "keydown", "--delay", "0",
                str(shift_key), "key", "--delay", "0", str(keycode), "keyup", "--delay", "0",
                str(shift_key), "keyup", "--delay", "0", str(super_key))


def program_holds(display, keycode):
    """Whether Super+Shift on this keycode is taken: another client's grab is refused."""
    holder = KeyHolder(display, f"#{keycode}", "shift", super_modifier(display))
    holder.release()
    return not holder.granted


def tool_lines(out):
    return [line for line in out.snapshot() if not line.startswith("Shortcut registered: ")]


def main_page_loaded(program):
    program.wait_eval("main", "return document.querySelector('[data-view]') !== null", timeout=WAIT)


# When a row's keymap is set: before the program starts, or while it runs.
BEFORE, WHILE_RUNNING = "before the start", "while running"


class PhysicalKeyRows(unittest.TestCase):
    """Each row on a display of its own: the row's keymap, then Super+Shift on the physical J
    key must open the JSON formatter."""

    def check_rows(self, rows):
        for name, change, when in rows:
            with self.subTest(layout=name, changed=when):
                display = Display()
                try:
                    self.check_row(display, name, change, when)
                finally:
                    display.close()

    def check_row(self, display, name, change, when):
        keycode_before = keycode_of(display, "AC07")
        if when == BEFORE:
            change(display)
        program = Program(display)
        out = OutputLines(program.process.stdout)
        err = OutputLines(program.process.stderr)  # drained, so the program never blocks on it
        try:
            out.wait_count(len(STARTUP_LINES), "the start-up registrations")
            self.assertEqual(out.snapshot()[:3], STARTUP_LINES)
            if when == WHILE_RUNNING:
                # Once the main page has made its own registrations, only the program's
                # following of the keymap can move a grab.
                main_page_loaded(program)
                change(display)
            j_key = keycode_of(display, "AC07")
            if name == "keycodes traded":
                self.assertNotEqual(j_key, keycode_before)
            wait_for(lambda: program_holds(display, j_key), what=f"the grab of keycode {j_key}")

            # Dvorak types "j" on another key: Super+Shift there is not the JSON formatter.
            if "dvorak" in name:
                other = keycode_typing(display, "j")
                self.assertNotEqual(other, j_key)
                press(display, other)
            press(display, j_key)
            wait_for(lambda: JSON_LINE in out.snapshot(), what="the shortcut's line")
            wait_for(lambda: display.window("json-formatter")["mapped"], what="the window mapped")
            self.assertEqual(tool_lines(out), [JSON_LINE])
            self.assertIsNone(program.process.poll())
        finally:
            program.cleanup()
            out.close()
            err.close()
