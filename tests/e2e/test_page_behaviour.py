"""The pages in the real web views, driven from the keyboard as a user would: a port list that
is current when its window is shown, keyboard focus that never gets lost, a colour view that
survives any event, and asset paths mapped in their lookup order."""

import unittest

from harness import ProgramTestCase, click_script, wait_for
from test_kill_port import Listener
from test_windows import get_script

PORTS_SHOWN = """if (document.querySelector('.port-empty')?.textContent === 'Loading ports...') return null;
    return [...document.querySelectorAll('.port-item .port-number')].map((e) => Number(e.textContent));"""

# The focused element as a short name: its label or text, "(page)" when nothing has the focus.
FOCUSED = """const e = document.activeElement;
    if (!e || e === document.body) return '(page)';
    return e.getAttribute('aria-label') ?? e.textContent;"""


class KeyboardUser(ProgramTestCase):
    """Windows shown by their shortcuts and used from the keyboard."""

    def show(self, keys, label):
        self.display.run("xdotool", "key", keys)
        window = wait_for(lambda: (w := self.display.window(label))["mapped"] and w, what=f"{label} mapped")
        wait_for(lambda: self.display.focused_window() == window["id"], what=f"{label} focused")
        self.program.wait_eval(label, "return document.hasFocus()")

    def key(self, label, key):
        """Presses a key in the focused window and gives the name of the element focused after it."""
        self.display.run("xdotool", "key", key)
        # Key events reach the page asynchronously; one animation frame later they have landed.
        self.program.eval(label, "await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 50)))")
        return self.program.eval(label, FOCUSED)


class PortListWhenShown(KeyboardUser):

    def test_a_listener_started_after_the_program_is_listed_when_the_window_is_shown(self):
        # The list loaded at start, in the hidden window, has ended before the listener exists.
        self.program.wait_eval("kill-port", "return !document.querySelector('.kill-port-header button').disabled")
        self.assertEqual(self.program.eval("kill-port", "return document.visibilityState"), "hidden")
        listener = Listener()
        self.addCleanup(listener.close)
        self.assertNotIn(listener.port, self.program.eval("kill-port", PORTS_SHOWN))

        self.show("super+shift+p", "kill-port")
        shown = wait_for(lambda: (p := self.program.eval("kill-port", PORTS_SHOWN)) and listener.port in p and p,
                         what="the listener listed without Refresh")
        self.assertIn(listener.port, shown)


class KeyboardFocus(KeyboardUser):

    def test_tab_in_the_main_window_goes_round_the_switches_with_an_accent_ring(self):
        main = self.display.window("main")
        self.display.run("xdotool", "windowfocus", "--sync", str(main["id"]))
        wait_for(lambda: self.display.focused_window() == main["id"], what="main focused")
        self.program.wait_eval("main", "return document.hasFocus()")

        stops = [self.key("main", "Tab") for _ in range(7)]
        switches = ["Toggle Find Cursor", "Toggle JSON Formatter", "Toggle Kill Port"]
        self.assertEqual(stops, switches * 2 + switches[:1])
        ring = self.program.eval("main", """const s = getComputedStyle(document.activeElement);
            return [document.activeElement.matches(':focus-visible'), s.outlineStyle, s.outlineColor];""")
        self.assertEqual(ring, [True, "solid", "rgb(10, 132, 255)"])
        self.assertEqual(self.key("main", "shift+Tab"), "Toggle Kill Port")

    def test_the_kill_dialog_holds_the_focus_and_gives_it_back_to_the_kill_button(self):
        listener = Listener()
        self.addCleanup(listener.close)
        self.show("super+shift+p", "kill-port")
        card = f"[...document.querySelectorAll('.port-item')].find((c) => c.querySelector('.port-number').textContent === '{listener.port}')"
        self.program.wait_eval("kill-port", f"return {card} !== undefined")

        self.program.eval("kill-port", f"{card}.querySelector('.kill-button').focus(); return null")
        self.assertEqual(self.key("kill-port", "Return"), "Cancel")
        self.assertEqual(self.program.eval("kill-port", "return document.querySelectorAll('.kill-port > [inert]').length"), 3)

        stops = [self.key("kill-port", "Tab") for _ in range(5)] + [self.key("kill-port", "shift+Tab") for _ in range(3)]
        self.assertEqual(stops, ["Kill Process", "Cancel"] * 2 + ["Kill Process"] + ["Cancel", "Kill Process", "Cancel"])
        # No key closes the dialog.
        self.assertEqual(self.key("kill-port", "Escape"), "Cancel")
        self.assertTrue(self.program.eval("kill-port", "return document.querySelector('.kill-confirm') !== null"))

        process = self.program.eval("kill-port", f"return {card}.querySelector('strong').textContent")
        self.assertEqual(self.key("kill-port", "Return"), f"Kill {process} on port {listener.port}")
        self.assertTrue(self.program.eval("kill-port", f"return document.querySelector('.kill-confirm') === null"
                                                       f" && document.activeElement === {card}.querySelector('.kill-button')"))
        self.assertIsNone(listener.process.poll())

    def test_after_clear_typing_goes_into_the_json_input(self):
        self.show("super+shift+j", "json-formatter")
        field = "document.querySelector('textarea')"
        self.program.eval("json-formatter", f"{field}.focus(); return null")
        self.display.run("xdotool", "type", "--delay", "20", "[1]")
        self.program.wait_eval("json-formatter", f"return {field}.value === '[1]'")

        self.assertEqual(self.key("json-formatter", "shift+Tab"), "Clear")
        self.key("json-formatter", "space")
        self.display.run("xdotool", "type", "--delay", "20", "{}")
        self.program.wait_eval("json-formatter", f"return {field}.value === '{{}}' && document.activeElement === {field}")


class ColourPayloads(ProgramTestCase):

    def test_a_payload_that_is_no_colour_leaves_the_colour_on_show(self):
        shown = """return [document.querySelector('.color-preview').style.backgroundColor,
            ...[...document.querySelectorAll('.color-info strong')].map((e) => e.textContent)];"""
        initial = ["rgb(10, 132, 255)", "#0A84FF", "10, 132, 255"]
        self.assertEqual(self.program.eval("color-picker", shown), initial)
        self.program.eval("color-picker", "window.__logged = []; const log = console.log;"
                                          " console.log = (...a) => { window.__logged.push(a); log(...a); }; return null")

        for payload in [None, 7, ["#FF0000", 255, 0, 0], {"hex": "#FF0000", "red": 300, "green": 0, "blue": 0}]:
            with self.subTest(payload=payload):
                count = self.program.eval("color-picker", "return window.__logged.length")
                self.program.emit("color-picked", payload)
                self.program.wait_eval("color-picker", f"return window.__logged.length > {count}")
                self.assertEqual(self.program.eval("color-picker", shown), initial)

        # And it goes on taking colours.
        self.program.emit("color-picked", {"hex": "#34C759", "red": 52, "green": 199, "blue": 89})
        self.program.wait_eval("color-picker", "return document.querySelector('.color-info strong').textContent === '#34C759'")
        self.assertEqual(self.program.eval("color-picker", shown), ["rgb(52, 199, 89)", "#34C759", "52, 199, 89"])


class AssetPaths(ProgramTestCase):

    def test_the_script_path_with_a_trailing_slash_is_the_page_document(self):
        script = self.program.eval("main", "return new URL(document.querySelector('script[type=module]').src).pathname")
        cases = [
            (script, "text/javascript", False),
            (script + "/", "text/html", True),
        ]
        for path, content_type, is_page in cases:
            with self.subTest(path=path):
                answer = self.program.eval("main", get_script(
                    path, "[x.getResponseHeader('content-type'), x.responseText.includes('<div id=\"root\"></div>')]"))
                self.assertEqual(answer, [content_type, is_page])


if __name__ == "__main__":
    unittest.main(verbosity=2)
