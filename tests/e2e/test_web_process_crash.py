"""The shared web process ending: the four views built again as one group, at most a few times."""

import os
import signal
import time
import unittest

from harness import Display, Program, wait_for
from processes import children, total_pss_kib


def web_processes(program):
    return sorted(p for p, name in children(program.process.pid).items() if name.startswith("WebKitWebProces"))


class WebProcessCrash(unittest.TestCase):
    def setUp(self):
        self.display = Display()
        self.addCleanup(self.display.close)
        self.program = Program(self.display)
        self.addCleanup(self.program.cleanup)
        self.program.wait_loaded()

    def settled_pss(self):
        """The total PSS once the pages have settled: the median of a few samples."""
        time.sleep(3.0)
        samples = []
        for _ in range(3):
            samples.append(total_pss_kib(self.program.process.pid))
            time.sleep(0.5)
        return sorted(samples)[1]

    def test_after_a_kill_one_web_process_serves_the_four_pages_again(self):
        self.assertEqual(len(web_processes(self.program)), 1)
        before = self.settled_pss()
        for label in Program.LABELS:
            self.program.eval(label, "window.__before = true; return true;")
        [web] = web_processes(self.program)

        os.kill(web, signal.SIGKILL)
        for label in Program.LABELS:
            self.program.wait_eval(label, "return !window.__before && document.querySelector('[data-view]') !== null")
        self.assertEqual(len(web_processes(self.program)), 1)
        self.assertNotIn(web, web_processes(self.program))
        # Hidden windows stay hidden, the main one shown; each page knows its window again.
        self.assertEqual({w["label"]: w["mapped"] for w in self.display.top_level_windows()},
                         {"main": True, "json-formatter": False, "color-picker": False, "kill-port": False})
        self.assertEqual(self.program.eval("kill-port", "return window.__PLOVET__.windowLabel"), "kill-port")
        # The share of library pages in PSS moves with whatever else maps them on the machine
        # (other WebKit programs): a few samples ride that out, four web processes never fit.
        time.sleep(3.0)
        samples = []
        for _ in range(6):
            samples.append(total_pss_kib(self.program.process.pid))
            if samples[-1] <= before * 1.10:
                break
            time.sleep(1.0)
        after = min(samples)
        print(f"total PSS before {before} KiB, after {after} KiB ({after / before:.3f}x)")
        self.assertLessEqual(after, before * 1.10)

    def test_a_process_that_ends_at_every_load_is_rebuilt_three_times_then_left(self):
        # Plays a page that brings its web process down as it loads: each new process is
        # killed once the main page runs in it, until none has come for 20 s, far longer than a
        # rebuild takes on a loaded machine. (One killed while it starts brings the whole
        # program down inside WebKit: "readPIDFromPeer".)
        killed = set()
        quiet_since = time.monotonic()
        while time.monotonic() - quiet_since < 20.0:
            fresh = [pid for pid in web_processes(self.program) if pid not in killed]
            if fresh and self.program.eval("main", "return document.readyState"):
                for pid in fresh:
                    os.kill(pid, signal.SIGKILL)
                    killed.add(pid)
                quiet_since = time.monotonic()
            time.sleep(0.05)
            self.assertLess(len(killed), 10, "the views are rebuilt without end")
        self.assertEqual(len(killed), 4)  # the first process and three rebuilt groups
        self.assertIsNone(self.program.process.poll(), "the program has ended")
        self.program.emit("color-picked", None)  # the main loop still answers
        self.program.stop()
        self.assertIn("Plovet: the web process ended 4 times within a minute; the pages are left as they are",
                      self.program.stderr())


if __name__ == "__main__":
    unittest.main(verbosity=2)
