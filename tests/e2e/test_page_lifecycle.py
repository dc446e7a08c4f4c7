"""Pages over their lifetime in the real program: the first frame, reloads, the right-click
menu, and page calls that always settle."""

import json
import os
import subprocess
import tempfile
import unittest

from harness import BUILD_DIR, Display, Program, ProgramTestCase, wait_for

class FirstFrame(unittest.TestCase):
    def test_the_main_window_is_dark_from_the_moment_it_maps(self):
        display = Display()
        self.addCleanup(display.close)
        # The later samples give a loaded machine time to paint the page.
        times = ["50", "150", "300", "600", "5000", "20000"]
        watcher = subprocess.Popen([os.path.join(BUILD_DIR, "plovet-first-frame"), "main", *times],
                                   env={**os.environ, "DISPLAY": display.name}, stdout=subprocess.PIPE, text=True)
        self.addCleanup(watcher.kill)
        self.assertEqual(watcher.stdout.readline(), "ready\n")
        program = Program(display)
        self.addCleanup(program.cleanup)
        frames = {}
        for _ in times:
            at, pixels, light, background, common = watcher.stdout.readline().split()
            frames[at] = (int(pixels), int(light), int(background), common)
        # Before the window's first frame the server shows black; the theme's light
        # #F6F5F4 must never show. Once the page paints, only its text is light.
        self.assertEqual(frames["50"][1], 0, frames)
        for pixels, light, _, _ in frames.values():
            self.assertLess(light, pixels // 50, frames)
        self.assertTrue(any(background > pixels // 2 for pixels, _, background, _ in frames.values()), frames)


def settle_script(setup, call):
    """Runs a page call and gives how it settled: {answers, ok, value}, with no answer at all
    after 60 s (far longer than any call takes on a loaded machine)."""
    return f"""
        {setup}
        let answers = 0, outcome = null;
        const settled = (async () => {{ {call} }})().then(
            (value) => {{ answers++; outcome = {{ ok: true, value }}; }},
            (error) => {{ answers++; outcome = {{ ok: false, error: String(error) }}; }});
        await Promise.race([settled, new Promise((r) => setTimeout(r, 60000))]);
        await new Promise((r) => setTimeout(r, 100));
        return {{ answers, ...outcome }};"""


class PageLifecycle(ProgramTestCase):
    def setUp(self):
        self.assertIsNone(self.program.process.poll(), "the program has ended")

    def reload(self, label):
        self.program.eval(label, "window.__before = true; setTimeout(() => location.reload(), 0); return true;")
        self.program.wait_eval(label, "return !window.__before && document.querySelector('[data-view]') !== null")

    def test_after_two_reloads_one_colour_event_calls_the_colour_views_handler_once(self):
        self.reload("color-picker")
        self.reload("color-picker")
        self.program.eval("color-picker", """
            window.__received = [];
            const log = console.log;
            console.log = (...args) => { if (args[0] === 'COLOR RECEIVED') window.__received.push(args[1]); log(...args); };
            return true;""")
        # The view subscribes as it mounts: events are sent until one arrives, and those are
        # left out of what is compared.
        warm_up = {"hex": "#000000", "red": 0, "green": 0, "blue": 0}

        def subscribed():
            self.program.emit("color-picked", warm_up)
            return self.program.eval("color-picker", "return window.__received.length > 0")
        wait_for(subscribed, interval=0.2, what="the colour view's subscription")
        colour = {"hex": "#30D158", "red": 48, "green": 209, "blue": 88}
        last = {"hex": "#FFFFFF", "red": 255, "green": 255, "blue": 255}
        self.program.emit("color-picked", colour)
        # Events arrive in order: once the next one is in, any second delivery of the first
        # would be in too.
        self.program.emit("color-picked", last)
        received = self.program.wait_eval(
            "color-picker", "return window.__received.some((c) => c.hex === '#FFFFFF') && window.__received")
        self.assertEqual([c for c in received if c != warm_up], [colour, last])

    def right_click(self, label, x, y):
        before = self.program.context_menu(label)["requests"]
        window = self.display.window(label)["id"]
        self.display.run("xdotool", "mousemove", "--window", str(window), str(int(x)), str(int(y)), "click", "3")
        wait_for(lambda: self.program.context_menu(label)["requests"] > before, what=f"a right click in {label}")
        items = self.program.context_menu(label)["items"]
        if items:
            self.display.run("xdotool", "key", "Escape")
        return items

    def test_the_right_click_menu_holds_only_editing_items_and_only_in_text(self):
        self.assertEqual(self.right_click("main", 20, 20), [])
        heading = self.program.eval("main", """
            const heading = document.querySelector('h1');
            getSelection().selectAllChildren(heading);
            const r = heading.getBoundingClientRect();
            return [r.x + r.width / 2, r.y + r.height / 2];""")
        self.assertEqual(self.right_click("main", *heading), ["copy"])
        self.program.eval("main", "getSelection().removeAllRanges(); return true;")

        # Shortcuts are registered as the main page loads; press until the window opens.
        def opened():
            self.display.run("xdotool", "key", "super+shift+j")
            return self.display.window("json-formatter")["mapped"]
        wait_for(opened, interval=0.5, what="the JSON formatter shown")
        self.program.wait_eval("json-formatter", "return document.hasFocus()")
        centre = self.program.eval("json-formatter", """
            const r = document.querySelector('textarea').getBoundingClientRect();
            return [r.x + r.width / 2, r.y + r.height / 2];""")
        items = self.right_click("json-formatter", *centre)
        self.assertIn("paste", items)
        self.assertLessEqual(set(items), {"cut", "copy", "paste", "select-all"})

    def test_every_page_call_settles_once_with_its_refusal(self):
        post = "window.webkit.messageHandlers.plovet.postMessage"
        invoke = "window.__PLOVET__.invoke"
        big = "const data = 'x'.repeat(20 * 1024 * 1024);"
        too_large = "Page call refused: the message is larger than the limit of 8388608 bytes"
        cases = [
            ("an unserialisable argument", "",
             f"return {invoke}('list_ports', {{ value: 1n }});",
             "Command list_ports cannot be sent: TypeError"),
            ("arguments nested 50,000 deep", "let deep = []; for (let i = 0; i < 50000; i++) deep = [deep];",
             f"return {invoke}('list_ports', {{ deep }});",
             "Command list_ports cannot be sent: its arguments are nested deeper than 128 levels"),
            ("an object as the command name", "",
             f"return {invoke}({{ name: 'list_ports' }}, {{}});",
             "Page call refused: the command name is not a text"),
            ("a message that is not JSON text", "",
             f"throw JSON.parse(await {post}({{ cmd: 'list_ports', args: {{}} }})).error;",
             "Page call refused: the message is not JSON text"),
            ("a 20 MB call", big, f"return {invoke}('list_ports', {{ data }});", too_large),
            # Sent past the bridge, the text crosses to the native side before it is measured.
            ("a 20 MB message", f"{big} const message = JSON.stringify({{ cmd: 'list_ports', args: {{ data }} }});",
             f"throw JSON.parse(await {post}(message)).error;", too_large),
            # The text copied out of the page ends at its first NUL; the page's own length
            # counts all of it. A copy read first would run the call before the NUL.
            ("a call that a NUL cuts short, padded past the limit",
             "const message = JSON.stringify({ cmd: 'list_ports', args: {} }) + '\\0' + 'x'.repeat(9 * 1024 * 1024);",
             f"throw JSON.parse(await {post}(message)).error;", too_large),
            # Below the limit, the text after a NUL is read too: the call is not run.
            ("a call followed by a NUL and more text",
             "const message = JSON.stringify({ cmd: 'list_ports', args: {} }) + '\\0junk';",
             f"throw JSON.parse(await {post}(message)).error;",
             "Page call refused: the message is not valid JSON"),
        ]
        for what, setup, call, error in cases:
            with self.subTest(what):
                settled = self.program.eval("kill-port", settle_script(setup, call))
                self.assertEqual(settled["answers"], 1, settled)
                self.assertFalse(settled["ok"], settled)
                self.assertTrue(settled["error"].startswith(error), settled)
                # The program still answers the other pages.
                self.assertEqual(self.program.eval("main", "return 1"), 1)


if __name__ == "__main__":
    unittest.main(verbosity=2)
