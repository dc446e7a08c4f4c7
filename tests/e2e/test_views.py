"""The views in the real program's web views, driven as a user drives them: clicks on the page,
keys typed into the focused window, the X clipboard read back."""

import json
import shutil
import signal
import tempfile
import unittest

from harness import click_script, focus_script, Display, OutputLines, Program, wait_for
from test_kill_port import Listener

SET_UP = ["Shortcut registered: find-cursor", "Shortcut registered: json-formatter",
          "Shortcut registered: color-picker"]
# The main page's load follows the native set-up step: it registers what is on and
# releases what is off.
KILL_PORT_ON_AT_LOAD = SET_UP + ["Shortcut registered: find-cursor", "Shortcut registered: json-formatter",
                                 "Shortcut registered: kill-port"]
KILL_PORT_OFF_AT_LOAD = SET_UP + ["Shortcut registered: find-cursor", "Shortcut registered: json-formatter",
                                  "Shortcut unregistered: shift+super+KeyP"]
KILL_PORT_LINE = "KILL PORT - shortcut"
JSON_LINE = "JSON FORMATTER - shortcut"

KILL_PORT_CARD = """return (() => {
    const card = [...document.querySelectorAll('.tools > section')]
      .find((s) => s.querySelector('h2').textContent === 'Kill Port');
    return { status: card.querySelector(':scope > p:last-child').textContent,
             active: card.querySelector('button.switch').classList.contains('active') };
  })()"""
KILL_PORT_SWITCH = click_script("button[aria-label='Toggle Kill Port']")


class Run:
    """One run of the program whose stdout lines are collected from the start."""

    def __init__(self, display, home=None):
        self.program = Program(display, home=home)
        self.out = OutputLines(self.program.process.stdout)
        self.program.wait_loaded()

    def wait_line(self, line, after=0):
        wait_for(lambda: line in self.out.snapshot()[after:], what=repr(line))


class KillPortShortcutSwitch(unittest.TestCase):
    def setUp(self):
        self.display = Display()
        self.addCleanup(self.display.close)
        self.home = tempfile.mkdtemp(prefix="plovet-home-")
        self.addCleanup(shutil.rmtree, self.home, ignore_errors=True)

    def start(self, expected_lines):
        run = Run(self.display, home=self.home)
        self.addCleanup(run.program.stop)
        lines = run.out.wait_count(len(expected_lines), "the registrations at load")
        self.assertEqual(lines[:len(expected_lines)], expected_lines)
        return run

    def press_p_and_wait_for_the_window(self, run):
        start = len(run.out.snapshot())
        self.display.run("xdotool", "key", "super+shift+p")
        run.wait_line(KILL_PORT_LINE, after=start)
        wait_for(lambda: self.display.window("kill-port")["mapped"], what="the kill-port window mapped")

    def test_on_by_default_its_shortcut_opens_the_kill_port_window(self):
        run = self.start(KILL_PORT_ON_AT_LOAD)
        self.assertEqual(run.program.eval("main", KILL_PORT_CARD),
                         {"status": "Ready to use anywhere on your Mac.", "active": True})
        self.assertFalse(self.display.window("kill-port")["mapped"])
        self.press_p_and_wait_for_the_window(run)

    def test_switched_off_it_stays_off_after_a_restart_until_switched_on_again(self):
        first = self.start(KILL_PORT_ON_AT_LOAD)
        self.assertTrue(first.program.eval("main", KILL_PORT_SWITCH))
        first.wait_line("Shortcut unregistered: shift+super+KeyP", after=len(KILL_PORT_ON_AT_LOAD))
        first.program.wait_eval("main", KILL_PORT_CARD + ".status === 'Shortcut disabled.'")
        first.program.stop()

        second = self.start(KILL_PORT_OFF_AT_LOAD)
        self.assertEqual(second.program.eval("main", KILL_PORT_CARD),
                         {"status": "Shortcut disabled.", "active": False})
        # Command+Shift+J as a marker: once its line is out, the press before it was handled.
        start = len(second.out.snapshot())
        self.display.run("xdotool", "key", "super+shift+p")
        self.display.run("xdotool", "key", "super+shift+j")
        second.wait_line(JSON_LINE, after=start)
        self.assertEqual(second.out.snapshot()[start:], [JSON_LINE])
        self.assertFalse(self.display.window("kill-port")["mapped"])

        self.assertTrue(second.program.eval("main", KILL_PORT_SWITCH))
        second.wait_line("Shortcut registered: kill-port", after=start)
        # The card follows once the page has the answer.
        second.program.wait_eval("main", KILL_PORT_CARD + ".active")
        self.assertEqual(second.program.eval("main", KILL_PORT_CARD)["status"], "Ready to use anywhere on your Mac.")
        self.press_p_and_wait_for_the_window(second)


PORT_CARDS = """
    if (document.querySelector('.port-empty')?.textContent === 'Loading ports...') return null;
    return [...document.querySelectorAll('.port-item')].map((card) => ({
      port: Number(card.querySelector('.port-number').textContent),
      details: [...card.querySelectorAll('.port-details > *')].map((e) => e.textContent),
    }));"""


class ToolWindows(unittest.TestCase):
    """One program for the tool views; each test opens its window as a user would."""

    @classmethod
    def setUpClass(cls):
        cls.display = Display()
        session = Run(cls.display)
        cls.program = session.program
        session.out.wait_count(len(KILL_PORT_ON_AT_LOAD), "the registrations at load")

    @classmethod
    def tearDownClass(cls):
        cls.program.cleanup()
        cls.display.close()

    def setUp(self):
        self.assertIsNone(self.program.process.poll(), "the program has ended")

    def open_with(self, keys, label):
        self.display.run("xdotool", "key", keys)
        window = wait_for(lambda: (w := self.display.window(label))["mapped"] and w, what=f"{label} mapped")
        wait_for(lambda: self.display.focused_window() == window["id"], what=f"{label} focused")
        self.program.wait_eval(label, "return document.hasFocus()")

    def type_into(self, label, selector, text):
        self.assertTrue(self.program.eval(label, focus_script(selector)))
        self.display.run("xdotool", "type", "--delay", "20", text)
        self.program.wait_eval(label, f"return document.querySelector({json.dumps(selector)}).value"
                                      f" === {json.dumps(text)}")

    def click(self, label, selector, text=None):
        self.assertTrue(self.program.eval(label, click_script(selector, text)), (selector, text))

    def port_cards(self):
        """The kill-port cards as {port: [name, pid line, address]}; None while a load runs."""
        cards = self.program.eval("kill-port", PORT_CARDS)
        return None if cards is None else {card["port"]: card["details"] for card in cards}

    def test_json_formatter_formats_typed_text_searches_it_and_copies_the_result(self):
        typed = '{"b":1,"a":[1,2]}'
        formatted = '{\n  "b": 1,\n  "a": [\n    1,\n    2\n  ]\n}'
        self.open_with("super+shift+j", "json-formatter")
        # The input field has the focus from the start: the keys go straight into it.
        self.display.run("xdotool", "type", "--delay", "20", typed)
        self.program.wait_eval("json-formatter", f"return document.querySelector('textarea').value === {json.dumps(typed)}")

        self.click("json-formatter", ".json-actions button", "Format")
        outputs = self.program.eval("json-formatter", "return [...document.querySelectorAll('textarea')].map((t) => t.value)")
        self.assertEqual(outputs, [typed, formatted])

        results = """return { info: document.querySelector('.search-info')?.textContent ?? null,
            hits: [...document.querySelectorAll('.search-result')].map((r) =>
              [r.querySelector('strong').textContent, r.querySelector('span').textContent]) };"""
        cases = [
            # Not case-sensitive; a matching key also lists the elements under it.
            ("A", {"info": "3 matches", "hits": [["a", "[1,2]"], ["a[0]", "1"], ["a[1]", "2"]]}),
            ("zz", {"info": "No matches", "hits": []}),
        ]
        for term, shown in cases:
            with self.subTest(search=term):
                self.type_into("json-formatter", "#json-search", term)
                self.assertEqual(self.program.eval("json-formatter", results), shown)

        self.assertNotEqual(self.display.clipboard(), formatted)
        self.click("json-formatter", ".json-section-header button", "Copy")
        self.program.wait_eval("json-formatter", "return document.querySelector('.toast')?.textContent === '✓ JSON copied'")
        self.assertEqual(self.display.clipboard(), formatted)

    def test_kill_port_lists_a_new_listener_on_refresh_filters_to_it_and_ends_it(self):
        self.open_with("super+shift+p", "kill-port")
        # The load made at program start has ended before these listeners exist.
        self.program.wait_eval("kill-port", "return !document.querySelector('.kill-port-header button').disabled")
        target, other = Listener(), Listener()
        for listener in (target, other):
            self.addCleanup(listener.close)
        self.assertNotIn(target.port, self.port_cards())

        self.click("kill-port", ".kill-port-header button", "Refresh")
        cards = wait_for(lambda: (c := self.port_cards()) and target.port in c and c, what="the listeners listed")
        self.assertIn(other.port, cards)
        name, pid_line, address = cards[target.port]
        self.assertTrue(name.startswith("python"), name)
        self.assertEqual([pid_line, address], [f"PID {target.pid}", f"127.0.0.1:{target.port}"])

        count = "return document.querySelector('.kill-port-search span')?.textContent ?? null"
        self.type_into("kill-port", ".kill-port-search input", str(target.port))
        self.assertEqual(list(self.port_cards()), [target.port])
        self.assertEqual(self.program.eval("kill-port", count), "1 result")

        self.click("kill-port", ".port-item .kill-button", "Kill")
        dialog = self.program.eval("kill-port", "return [...document.querySelectorAll('.kill-confirm-details > *')]"
                                                ".map((e) => e.textContent)")
        self.assertEqual(dialog, [name, f"PID {target.pid}", f"Port {target.port}"])
        self.click("kill-port", ".kill-confirm-actions button", "Kill Process")
        self.assertEqual(target.ended_by(), signal.SIGTERM)

        # The list loads again by itself, without the ended process.
        self.program.wait_eval("kill-port", "return document.querySelector('.port-empty')?.textContent"
                                            " === 'No matching processes found.'")
        self.assertEqual(self.program.eval("kill-port", count), "0 results")
        self.type_into("kill-port", ".kill-port-search input", str(other.port))
        self.assertEqual(list(self.port_cards()), [other.port])
        self.assertIsNone(other.process.poll())

    def test_colour_copy_puts_the_hex_text_on_the_clipboard_and_confirms(self):
        toast = "return document.querySelector('.toast')?.textContent"
        self.assertNotEqual(self.display.clipboard(), "#0A84FF")
        self.click("color-picker", ".color-copy-button", "Copy")
        self.program.wait_eval("color-picker", toast + " === '✓ Color copied'")
        self.assertEqual(self.display.clipboard(), "#0A84FF")
        self.assertIsNone(self.program.eval("color-picker", "return document.querySelector('.error')?.textContent ?? null"))
        # The toast goes by itself.
        self.program.wait_eval("color-picker", toast + " === undefined")


if __name__ == "__main__":
    unittest.main(verbosity=2)
