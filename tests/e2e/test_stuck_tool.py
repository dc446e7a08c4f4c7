"""A stuck lsof does not hang the program: Refresh in Kill Port answers at the time limit, the
stuck run is ended and reaped, and the status menu still quits."""

import os
import shutil
import tempfile
import time
import unittest
from unittest import mock

from harness import WAIT, click_script, Display, Program, wait_for
from sni_watcher import StatusNotifierWatcher

STAND_IN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../fixtures/bin/lsof")
ERROR_TEXT = "return document.querySelector('p.error')?.textContent ?? null"
REFRESH_ENABLED = "return !document.querySelector('.kill-port-header button').disabled"


def proc_state(pid):
    """The state letter of /proc/PID/stat, or None when there is no such process."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0]
    except FileNotFoundError:
        return None


class StuckLsof(unittest.TestCase):
    def setUp(self):
        self.display = Display()
        self.addCleanup(self.display.close)
        self.watcher = StatusNotifierWatcher()
        self.addCleanup(self.watcher.close)
        # A folder first on PATH, empty at the start: the listing at start-up is the real
        # lsof's, and a stand-in that never ends is put there later.
        self.tools = tempfile.mkdtemp(prefix="plovet-tools-")
        self.addCleanup(shutil.rmtree, self.tools, ignore_errors=True)
        self.pids = os.path.join(self.tools, "pids")
        with mock.patch.dict(os.environ, {"PATH": self.tools + ":" + os.environ["PATH"],
                                          "PLOVET_LSOF_HANG": "forever", "PLOVET_LSOF_PIDS": self.pids}):
            self.program = Program(self.display, args=("--plovet-background",))
        self.addCleanup(self.program.cleanup)
        self.item = self.watcher.wait_item()
        self.program.wait_loaded()
        self.program.wait_eval("kill-port", REFRESH_ENABLED)

    def test_refresh_answers_at_the_limit_and_quit_still_ends_the_program(self):
        self.assertIsNone(self.program.eval("kill-port", ERROR_TEXT))
        shutil.copy(STAND_IN, os.path.join(self.tools, "lsof"))

        started = time.monotonic()
        self.assertTrue(self.program.eval("kill-port", click_script(".kill-port-header button", "Refresh")))
        error = wait_for(lambda: self.program.eval("kill-port", ERROR_TEXT), what="the error")
        took = time.monotonic() - started
        self.assertEqual(error, "Could not execute lsof: lsof did not finish within 10 s")
        self.assertGreaterEqual(took, 10.0)  # not ended before its limit
        self.assertTrue(self.program.eval("kill-port", REFRESH_ENABLED))

        with open(self.pids) as f:
            lsof, helper = (int(line) for line in f)
        # The stuck lsof is reaped by the program: no process and no zombie is left.
        self.assertIsNone(proc_state(lsof))
        # What it started itself went with it.
        wait_for(lambda: proc_state(helper) in (None, "Z"), what="the helper to end")

        self.item.click("Quit Plovet")
        self.assertEqual(self.program.process.wait(timeout=WAIT), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
