"""Page calls in the real program: the launch key, the grants per window, native events."""

import json
import unittest

from harness import ProgramTestCase, invoke


def listen_script(event):
    """Subscribes through the shell's event module and keeps what arrives in window.__heard."""
    return f"""
        window.__heard = [];
        const handler = window.__PLOVET__.registerCallback((message) => window.__heard.push(message));
        try {{
            const id = await window.__PLOVET__.invoke('plugin:event|listen',
                {{ event: {json.dumps(event)}, target: {{ kind: 'Any' }}, handler }});
            return {{ ok: true, id }};
        }} catch (error) {{ return {{ ok: false, error }}; }}"""


class PageCalls(ProgramTestCase):
    def test_a_call_without_the_launch_key_is_refused(self):
        reply = self.program.eval("kill-port", """
            return JSON.parse(await window.webkit.messageHandlers.plovet.postMessage(
                JSON.stringify({ cmd: 'list_ports', args: {}, key: 'not-the-key' })));""")
        self.assertEqual(reply, {"ok": False,
                                 "error": "Command list_ports refused: the call does not carry the launch key"})

    def test_shell_commands_follow_the_grants_of_each_window(self):
        cases = [
            ("kill-port", "plugin:event|listen", "Command plugin:event|listen not allowed by ACL"),
            ("main", "plugin:window|set_title", "Command plugin:window|set_title not allowed by ACL"),
            ("main", "plugin:autostart|enable", "Command plugin:autostart|enable not allowed by ACL"),
            ("main", "plugin:window|title", "Command plugin:window|title is not available in this shell"),
        ]
        for window, command, error in cases:
            with self.subTest(window=window, command=command):
                self.assertEqual(self.program.eval(window, invoke(command, {})), {"ok": False, "error": error})

    def test_a_native_colour_event_reaches_the_colour_page(self):
        self.assertEqual(self.program.eval("kill-port", listen_script("color-picked"))["ok"], False)
        subscribed = self.program.eval("color-picker", listen_script("color-picked"))
        self.assertTrue(subscribed["ok"], subscribed)

        colour = {"hex": "#FF453A", "red": 255, "green": 69, "blue": 58}
        self.program.emit("color-picked", colour)
        heard = self.program.wait_eval("color-picker", "return window.__heard.length > 0 && window.__heard")
        self.assertEqual([m["payload"] for m in heard], [colour])
        # The colour view's own subscription, made at load, shows it too.
        shown = self.program.wait_eval(
            "color-picker",
            "const t = document.querySelector('.color-info')?.textContent ?? '';"
            " return t.includes('#FF453A') && t")
        self.assertIn("255", shown)


if __name__ == "__main__":
    unittest.main(verbosity=2)
