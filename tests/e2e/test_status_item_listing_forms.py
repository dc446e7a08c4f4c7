"""The status item stays as it is under every way a desktop's watcher lists it."""

import time
import unittest

from harness import Display, Program
from sni_watcher import StatusNotifierWatcher

# Longer than all the checks the program makes of an item the watcher does not list: it
# would have built the item again several times by then.
WATCHED_SECONDS = 20


class ListingForms(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = Display()

    @classmethod
    def tearDownClass(cls):
        cls.display.close()

    def test_the_item_registers_exactly_once_whichever_form_the_watcher_lists(self):
        counts = {}
        for listing in ("path", "at", "bare"):
            with self.subTest(listing=listing):
                watcher = StatusNotifierWatcher(listing=listing)
                program = Program(self.display, args=("--plovet-background",))
                try:
                    watcher.wait_listed_item_of(program.process.pid)
                    started = time.monotonic()
                    while time.monotonic() - started < WATCHED_SECONDS:
                        self.assertIsNone(program.process.poll(), program.stderr())
                        time.sleep(0.5)
                    counts[listing] = watcher.count()
                    self.assertEqual(watcher.count(), 1)
                    item = watcher.listed_item_of(program.process.pid)
                    self.assertEqual(item.labels(), ["Open Plovet", "Quit Plovet"])
                finally:
                    program.cleanup()
                    watcher.close()
        print(f"\nregistrations in {WATCHED_SECONDS} s by listing form: {counts}")


if __name__ == "__main__":
    unittest.main()
