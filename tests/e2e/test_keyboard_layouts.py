"""Global shortcuts sit on physical keys, whatever single keyboard layout the program starts
with."""

import unittest

from keymaps import BEFORE, PhysicalKeyRows

# A row: its name, what sets its keymap, and when.
ROWS = [
    ("us", lambda d: d.run("setxkbmap", "-layout", "us"), BEFORE),
    ("ru", lambda d: d.run("setxkbmap", "-layout", "ru"), BEFORE),
    ("gr", lambda d: d.run("setxkbmap", "-layout", "gr"), BEFORE),
]


class ShortcutOnThePhysicalKey(PhysicalKeyRows):
    def test_super_shift_on_the_physical_j_key_opens_the_json_formatter(self):
        self.check_rows(ROWS)


if __name__ == "__main__":
    unittest.main()
