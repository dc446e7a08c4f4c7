"""The display or the session bus goes away under the running program: it says so, and ends
(no display) or runs on without the status item (no session bus)."""

import os
import signal
import subprocess
import time
import unittest

from harness import WAIT, Display, OutputLines, Program, invoke, plovet_lines, wait_for


class DisplayCloses(unittest.TestCase):
    def test_the_program_says_the_display_closed_and_ends_with_status_1(self):
        display = Display()
        program = Program(display)
        try:
            program.wait_loaded()
            stderr = OutputLines(program.process.stderr)
            display.process.kill()
            display.process.wait(timeout=30)
            program.process.wait(timeout=60)
            self.assertEqual(program.process.returncode, 1)
            wait_for(lambda: plovet_lines(stderr.snapshot()), WAIT, what="the program's line")
            self.assertEqual(plovet_lines(stderr.snapshot()), ["Plovet: the display closed"])
        finally:
            program.cleanup()


class SessionBusCloses(unittest.TestCase):
    def setUp(self):
        # A bus of this test's own, which it can end while the program runs.
        started = subprocess.run(["dbus-daemon", "--session", "--print-address", "--fork", "--print-pid"],
                                 capture_output=True, text=True, check=True, timeout=30)
        address, pid = started.stdout.split("\n")[:2]
        self.bus_address, self.bus_pid = address.strip(), int(pid)
        self.display = Display()

    def tearDown(self):
        try:
            os.kill(self.bus_pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.display.close()

    def test_the_program_says_the_bus_closed_and_keeps_its_windows_and_pages(self):
        program = Program(self.display, env={"DBUS_SESSION_BUS_ADDRESS": self.bus_address})
        try:
            program.wait_loaded()
            stderr = OutputLines(program.process.stderr)
            os.kill(self.bus_pid, signal.SIGTERM)
            wait_for(lambda: plovet_lines(stderr.snapshot()), WAIT, what="the program's line")
            self.assertEqual(plovet_lines(stderr.snapshot()), ["Plovet: the session bus closed"])

            # Still there a while later, its pages loaded and answering native calls.
            time.sleep(2)
            self.assertIsNone(program.process.poll())
            program.wait_loaded()
            self.assertEqual(program.eval("kill-port", invoke("kill_port", {"pid": 0})),
                             {"ok": False, "error": "Invalid process ID."})
            labels = [w["label"] for w in self.display.top_level_windows()]
            self.assertEqual(sorted(labels), sorted(Program.LABELS))
            self.assertTrue(self.display.window("main")["mapped"])
            self.assertEqual(plovet_lines(stderr.snapshot()), ["Plovet: the session bus closed"])
        finally:
            program.cleanup()


if __name__ == "__main__":
    unittest.main()
