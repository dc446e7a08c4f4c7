"""Global shortcuts follow the keyboard layout when it changes while the program runs: a new
layout, a layout switch, a variant that moves the letters."""

import unittest

from keymaps import WHILE_RUNNING, PhysicalKeyRows, lock_group

# A row: its name, what changes its keymap, and when.
ROWS = [
    ("gr", lambda d: d.run("setxkbmap", "-layout", "gr"), WHILE_RUNNING),
    ("us,ru switched to the second group",
     lambda d: (d.run("setxkbmap", "-layout", "us,ru"), lock_group(d, 1)), WHILE_RUNNING),
    ("us dvorak", lambda d: d.run("setxkbmap", "-layout", "us", "-variant", "dvorak"), WHILE_RUNNING),
]


class ShortcutFollowsTheKeymap(PhysicalKeyRows):
    def test_super_shift_on_the_physical_j_key_still_opens_the_json_formatter(self):
        self.check_rows(ROWS)


if __name__ == "__main__":
    unittest.main()
