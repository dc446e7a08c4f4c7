"""Kill Port end to end: the kill-port page lists a real TCP listener and ends it."""

import json
import signal
import subprocess
import sys
import threading
import unittest

from harness import WAIT, ProgramTestCase, click_script, invoke, Display, Program, wait_for
from test_stuck_tool import ERROR_TEXT, proc_state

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

# A parent that forks a listener and never waits for it, so the ended listener stays a
# zombie for as long as the parent runs. Prints the port and the listener's pid.
UNREAPED_LISTENER = """
import os, signal, socket
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen()
child = os.fork()
if child == 0:
    while True:
        signal.pause()
print(server.getsockname()[1], child, flush=True)
server.close()  # only the child holds the socket
while True:
    signal.pause()
"""

# The kill-port cards by port, as {port: pid line}; None while a load runs.
PORT_CARDS = """if (document.querySelector('.port-empty')?.textContent === 'Loading ports...') return null;
    return Object.fromEntries([...document.querySelectorAll('.port-item')].map((card) =>
      [card.querySelector('.port-number').textContent, card.querySelector('.port-details > :nth-child(2)').textContent]));"""


def kill_button_of(port):
    return f"""const card = [...document.querySelectorAll('.port-item')]
      .find((c) => c.querySelector('.port-number').textContent === {json.dumps(str(port))});
    if (!card) return false; card.querySelector('.kill-button').click(); return true;"""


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
        self._reaper.join(timeout=WAIT)
        code = self.process.returncode
        return None if code is None else -code

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self._reaper.join(timeout=60)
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


class KillAZombie(ProgramTestCase):
    def test_kill_process_on_a_listener_left_unreaped_reloads_the_list_without_it_and_no_error(self):
        parent = subprocess.Popen([sys.executable, "-c", UNREAPED_LISTENER], stdout=subprocess.PIPE, text=True)
        self.addCleanup(parent.wait)
        self.addCleanup(parent.kill)
        port, pid = (int(field) for field in parent.stdout.readline().split())
        page = "kill-port"
        self.program.wait_eval(page, "return !document.querySelector('.kill-port-header button').disabled")
        self.assertTrue(self.program.eval(page, click_script(".kill-port-header button", "Refresh")))
        cards = wait_for(lambda: (c := self.program.eval(page, PORT_CARDS)) and str(port) in c and c,
                         what="the listener listed")
        self.assertEqual(cards[str(port)], f"PID {pid}")

        self.assertTrue(self.program.eval(page, kill_button_of(port)))
        self.assertTrue(self.program.eval(page, click_script(".kill-confirm-actions button", "Kill Process")))
        wait_for(lambda: (c := self.program.eval(page, PORT_CARDS)) is not None and str(port) not in c,
                 what="the list reloaded without the listener")
        self.assertIsNone(self.program.eval(page, ERROR_TEXT))
        # It ended on the request and is held as a zombie: kill -0 still finds it.
        self.assertEqual(proc_state(pid), "Z")


if __name__ == "__main__":
    unittest.main(verbosity=2)
