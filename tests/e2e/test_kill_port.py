"""Kill Port end to end: the kill-port page lists a real TCP listener and ends it."""

import json
import signal
import subprocess
import sys
import threading
import unittest

from harness import ProgramTestCase, invoke, Display, Program, wait_for

# A TCP listener on a free port of 127.0.0.1 that prints its port and waits. With the
# argument "ignore-term" it ignores SIGTERM, so only the forced end stops it.
LISTENER = """
import signal, socket, sys
if sys.argv[1:] == ["ignore-term"]:
    signal.signal(signal.SIGTERM, signal.SIG_IGN)
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen()
print(server.getsockname()[1], flush=True)
while True:
    signal.pause()
"""


class Listener:
    """The listener as a child of this test. A thread waits for it from the start: an ended
    child that nobody reaps stays a zombie, and `kill -0` still finds a zombie."""

    def __init__(self, *args):
        self.process = subprocess.Popen([sys.executable, "-c", LISTENER, *args],
                                        stdout=subprocess.PIPE, text=True)
        self.port = int(self.process.stdout.readline())
        self.pid = self.process.pid
        self._reaper = threading.Thread(target=self.process.wait, daemon=True)
        self._reaper.start()

    def ended_by(self):
        """The signal that ended it, once it has ended; None while it runs."""
        self._reaper.join(timeout=5)
        code = self.process.returncode
        return None if code is None else -code

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self._reaper.join(timeout=5)
        self.process.stdout.close()


class KillPort(ProgramTestCase):

    def call(self, command, args):
        return self.program.eval("kill-port", invoke(command, args))

    def listed(self, listener):
        answer = self.call("list_ports", {})
        self.assertTrue(answer["ok"], answer)
        return [entry for entry in answer["value"] if entry["port"] == listener.port]

    def start_listener(self, *args):
        listener = Listener(*args)
        self.addCleanup(listener.close)
        return listener

    def test_a_listener_is_listed_then_ended_on_request(self):
        listener = self.start_listener()
        entries = self.listed(listener)
        self.assertEqual(len(entries), 1, entries)
        entry = entries[0]
        self.assertEqual(list(entry), ["port", "pid", "process", "address"])
        self.assertEqual(entry["pid"], listener.pid)
        self.assertEqual(entry["address"], f"127.0.0.1:{listener.port}")
        self.assertTrue(entry["process"].startswith("python"), entry)

        answer = self.call("kill_port", {"pid": listener.pid})
        self.assertEqual(answer, {"ok": True, "value": None})
        self.assertEqual(listener.ended_by(), signal.SIGTERM)
        self.assertEqual(wait_for(lambda: self.listed(listener) == [] and "gone", what="the port freed"), "gone")

    def test_a_listener_that_ignores_the_request_is_forced(self):
        listener = self.start_listener("ignore-term")
        self.assertEqual(len(self.listed(listener)), 1)
        answer = self.call("kill_port", {"pid": listener.pid})
        self.assertEqual(answer, {"ok": True, "value": None})
        self.assertEqual(listener.ended_by(), signal.SIGKILL)

    def test_a_process_that_has_ended_is_no_longer_running(self):
        ended = subprocess.Popen([sys.executable, "-c", "pass"])
        ended.wait()
        answer = self.call("kill_port", {"pid": ended.pid})
        self.assertEqual(answer, {"ok": False, "error": f"Process {ended.pid} is no longer running."})

    def test_arguments_are_checked_before_anything_runs(self):
        cases = [
            ({"pid": "12"}, 'invalid args `pid` for command `kill_port`: invalid type: string "12", expected u32'),
            ({"pid": 1.5}, "invalid args `pid` for command `kill_port`: invalid type: floating point `1.5`, expected u32"),
            ({}, "invalid args `pid` for command `kill_port`: missing field `pid`"),
            ({"pid": 0}, "Invalid process ID."),
        ]
        for args, error in cases:
            with self.subTest(args=args):
                self.assertEqual(self.call("kill_port", args), {"ok": False, "error": error})


if __name__ == "__main__":
    unittest.main(verbosity=2)
