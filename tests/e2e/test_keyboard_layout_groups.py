"""Global shortcuts sit on physical keys when the program starts in a second layout group or on
a layout variant that moves the letters."""

import unittest

from keymaps import BEFORE, PhysicalKeyRows, lock_group

# A row: its name, what sets its keymap, and when.
ROWS = [
    ("us,ru in the second group",
     lambda d: (d.run("setxkbmap", "-layout", "us,ru"), lock_group(d, 1)), BEFORE),
    ("us dvorak", lambda d: d.run("setxkbmap", "-layout", "us", "-variant", "dvorak"), BEFORE),
]


class ShortcutOnThePhysicalKey(PhysicalKeyRows):
    def test_super_shift_on_the_physical_j_key_opens_the_json_formatter(self):
        self.check_rows(ROWS)


if __name__ == "__main__":
    unittest.main()
