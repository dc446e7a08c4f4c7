"""The program starts with its four windows, each page showing the view its label selects."""

import json
import os
import signal
import subprocess
import unittest

from harness import WAIT, ProgramTestCase, BUILD_DIR, Display, Program, wait_for

EXPECTED = [
    ("main", "Plovet", 760, 750, True, "MainView"),
    ("json-formatter", "JSON Formatter", 800, 760, False, "JsonFormatterView"),
    ("color-picker", "Color Picker", 560, 680, False, "ColorPickerView"),
    ("kill-port", "Kill Port", 720, 620, False, "KillPortView"),
]


def get_script(path, result):
    """A page script that fetches `path` from the program's scheme and gives `result` of it."""
    return ("return await new Promise((resolve, reject) => { const x = new XMLHttpRequest();"
            f" x.open('GET', {json.dumps(path)}); x.onload = () => resolve({result});"
            " x.onerror = () => reject('load failed'); x.send(); })")


class WindowsAtStart(ProgramTestCase):

    def test_four_windows_in_order_with_titles_sizes_and_only_main_shown(self):
        windows = wait_for(lambda: (w := self.display.top_level_windows()) and
                           len(w) == 4 and w[0]["mapped"] and w, what="four windows")
        got = [(w["label"], w["title"], w["width"], w["height"], w["mapped"]) for w in windows]
        self.assertEqual(got, [row[:5] for row in EXPECTED])

    def test_each_page_mounts_the_view_of_its_label(self):
        for label, *_, view in EXPECTED:
            with self.subTest(label=label):
                mounted = self.program.wait_eval(
                    label, "return document.querySelector('[data-view]')?.dataset.view ?? null")
                self.assertEqual(mounted, view)

    def test_pages_are_the_served_document_in_a_secure_context(self):
        page = self.program.eval("main", """
            return {
              url: location.href,
              secure: window.isSecureContext,
              lang: document.documentElement.lang,
              rootIsEmptyBody: document.body.children.length === 1 && document.body.firstElementChild.id === 'root',
              storage: typeof localStorage.setItem,
              icon: document.querySelector('link[rel=icon]')?.getAttribute('href'),
            };""")
        self.assertEqual(page["url"], "plovet://localhost/index.html")
        self.assertTrue(page["secure"])
        self.assertEqual(page["lang"], "en")
        self.assertTrue(page["rootIsEmptyBody"])
        self.assertEqual(page["storage"], "function")
        icon = self.program.eval("main", get_script(page["icon"], "x.getResponseHeader('content-type')"))
        self.assertEqual(icon, "image/svg+xml")

    def test_a_path_that_is_not_stored_is_answered_with_the_page_document(self):
        for path in ["/no-such-file.js", "/assets/", "/INDEX.HTML"]:
            with self.subTest(path=path):
                text = self.program.eval("main", get_script(path, "x.responseText"))
                self.assertIn('<div id="root"></div>', text)

    def test_navigation_away_from_the_program_is_refused(self):
        self.program.eval("json-formatter", "location.href = 'https://example.com/'; return null")
        still = self.program.wait_eval("json-formatter", "return location.href")
        self.assertEqual(still, "plovet://localhost/index.html")

    def test_an_unknown_command_is_answered(self):
        answer = self.program.eval("kill-port", """
            try { await window.__PLOVET__.invoke('no_such_command', {}); return 'resolved'; }
            catch (error) { return error; }""")
        self.assertEqual(answer, "Command no_such_command not found")


class StartFailures(unittest.TestCase):
    def test_an_argument_that_is_not_utf8_ends_the_program_before_any_window(self):
        display = Display()
        try:
            result = subprocess.run(
                [os.path.join(BUILD_DIR, "plovet"), "--plovet-background", b"\xff\xfe".decode("latin-1").encode("latin-1")],
                env={**os.environ, "DISPLAY": display.name, "NO_AT_BRIDGE": "1"},
                capture_output=True, timeout=WAIT)
            self.assertEqual(result.returncode, -signal.SIGABRT)
            self.assertIn(b"thread 'main' panicked at", result.stderr)
            self.assertIn(b"not valid UTF-8", result.stderr)
            self.assertEqual(display.top_level_windows(), [])
        finally:
            display.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
