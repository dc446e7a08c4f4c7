"""The status item is there after every start, also when the first registration is lost."""

import unittest

from harness import Display
from sni_watcher import StatusNotifierWatcher, timed_start

STARTS = 50


class StartsInARow(unittest.TestCase):
    def test_the_watcher_lists_the_item_within_3_seconds_of_each_of_50_starts(self):
        display = Display()
        watcher = StatusNotifierWatcher()
        try:
            times = [timed_start(display, watcher, limit=3.0) for _ in range(STARTS)]
        finally:
            watcher.close()
            display.close()
        missing = [n for n, t in enumerate(times) if t is None]
        self.assertEqual(missing, [], f"starts without a listed item within 3 s: {missing}")
        slowest = max(t[0] for t in times)
        print(f"\n{STARTS} of {STARTS} starts listed; slowest {slowest:.2f} s from the start")


if __name__ == "__main__":
    unittest.main()
