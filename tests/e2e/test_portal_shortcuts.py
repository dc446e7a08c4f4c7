"""Shortcuts in a Wayland session: through the desktop's portal where it binds them, else
through XWayland's key grabs. The program runs on Xvfb, but a Wayland session's variables
tell it where it is; a stand-in portal on the private session bus plays the desktop."""

import unittest

from harness import WAIT, invoke, Display, OutputLines, Program, wait_for
from portal_stand_in import PortalStandIn
from test_shortcuts import KeyHolder, JSON_LINE, STARTUP_LINES

# A Wayland session whose compositor GTK is not to use: the windows stay on Xvfb.
WAYLAND_SESSION = {"WAYLAND_DISPLAY": "plovet-test-no-compositor", "GDK_BACKEND": "x11"}
NOT_AVAILABLE = "Global shortcuts are not available in this session"
CARD_NOT_AVAILABLE = "Shortcut not available in this session."
CARD_READY = "Ready to use anywhere on your Mac."


class WaylandSession(unittest.TestCase):
    MODE = None

    @classmethod
    def setUpClass(cls):
        cls.display = Display()
        cls.portal = PortalStandIn(cls.MODE)
        cls.program = Program(cls.display, env=WAYLAND_SESSION)
        cls.out = OutputLines(cls.program.process.stdout)
        cls.err = OutputLines(cls.program.process.stderr)
        try:
            cls.session_line = wait_for(
                lambda: next((line for line in cls.err.snapshot() if line.startswith("Plovet: Wayland")), None),
                60, what="the session line")
            cls.program.wait_loaded(60)
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.program.cleanup()
        cls.out.close()
        cls.err.close()
        cls.portal.close()
        cls.display.close()

    def register(self, name):
        return self.program.eval("main", invoke("register_shortcut", {"shortcut": name}))

    def tool_lines(self):
        return [line for line in self.out.snapshot() if not line.startswith("Shortcut registered: ")]

    def wait_json_card(self, text):
        script = ("return document.querySelectorAll('.tools > section')[1]"
                  ".querySelector('p:last-child').textContent;")
        wait_for(lambda: self.program.eval("main", script) == text, WAIT,
                 what=f"the JSON Formatter card reading {text!r}")


class PortalGrantsTheShortcuts(WaylandSession):
    MODE = "grant"

    def test_one_session_binds_all_four_tools_under_their_ids_with_suggested_keys(self):
        self.assertEqual(self.session_line, "Plovet: Wayland session: the shortcuts go through the desktop "
                                            "portal, and Find Cursor moves the X11 pointer only.")
        self.assertEqual(len(self.portal.sessions), 1)
        self.assertEqual(self.portal.sessions[0]["session_handle_token"], "plovet")
        self.assertEqual(len(self.portal.binds), 1)
        self.assertEqual(self.portal.binds[0], [
            ("find-cursor", {"description": "Find Cursor", "preferred_trigger": "LOGO+SHIFT+space"}),
            ("json-formatter", {"description": "JSON Formatter", "preferred_trigger": "LOGO+SHIFT+j"}),
            ("kill-port", {"description": "Kill Port", "preferred_trigger": "LOGO+SHIFT+p"}),
            ("color-picker", {"description": "Color Picker", "preferred_trigger": "LOGO+SHIFT+c"}),
        ])
        self.assertEqual(self.out.snapshot()[:3], STARTUP_LINES)

    def test_an_activation_is_a_press_and_shows_the_json_formatter(self):
        before = len(self.tool_lines())
        self.portal.activate("json-formatter")
        self.portal.activate("json-formatter", pressed=False)
        wait_for(lambda: self.tool_lines()[before:] == [JSON_LINE], WAIT, what="the formatter's line")
        wait_for(lambda: self.display.window("json-formatter")["mapped"], WAIT, what="the formatter mapped")
        # The combination was left to the desktop: no X key grab holds it.
        holder = KeyHolder(self.display, "j", "shift", "super")
        self.assertTrue(holder.granted, holder.error)
        holder.release()


class PortalBindsNone(WaylandSession):
    MODE = "empty"

    def test_the_user_is_told_where_to_assign_them_and_one_assigned_later_is_registered_and_acts(self):
        self.assertIn("assign them in the desktop's settings", self.session_line)
        refusals = [line for line in self.err.snapshot() if line.startswith("Could not register ")]
        self.assertEqual(refusals, [f"Could not register {name}: {NOT_AVAILABLE}"
                                    for name in ("find-cursor", "json-formatter", "color-picker")])
        self.assertEqual(self.register("json-formatter"), {"ok": False, "error": NOT_AVAILABLE})
        self.wait_json_card(CARD_NOT_AVAILABLE)

        # Assigned in the desktop's settings: registered without being asked again, and its
        # card and its first press show it.
        self.portal.shortcuts_changed(["json-formatter"])
        wait_for(lambda: "Shortcut registered: json-formatter" in self.out.snapshot(), WAIT,
                 what="the registration line")
        self.wait_json_card(CARD_READY)
        self.assertEqual(self.register("kill-port"), {"ok": False, "error": NOT_AVAILABLE})
        before = len(self.tool_lines())
        self.portal.activate("json-formatter")
        self.portal.activate("json-formatter", pressed=False)
        wait_for(lambda: self.tool_lines()[before:] == [JSON_LINE], WAIT, what="the formatter's line")
        wait_for(lambda: self.display.window("json-formatter")["mapped"], WAIT, what="the formatter mapped")


class PortalBindsNoneUntilTheFirstPress(WaylandSession):
    MODE = "empty"

    def test_a_first_activation_of_one_never_announced_registers_it_and_is_not_lost(self):
        self.wait_json_card(CARD_NOT_AVAILABLE)
        before = len(self.tool_lines())
        self.portal.activate("json-formatter")
        self.portal.activate("json-formatter", pressed=False)
        wait_for(lambda: self.tool_lines()[before:] == [JSON_LINE], WAIT, what="the formatter's line")
        wait_for(lambda: self.display.window("json-formatter")["mapped"], WAIT, what="the formatter mapped")
        self.wait_json_card(CARD_READY)
        lines = self.out.snapshot()
        self.assertEqual(lines.count("Shortcut registered: json-formatter"), 1)
        # Registered before the press that brought it was handled.
        self.assertLess(lines.index("Shortcut registered: json-formatter"), lines.index(JSON_LINE))


class PortalWithoutShortcuts(WaylandSession):
    MODE = "missing"

    def test_the_shortcuts_are_xwayland_key_grabs_and_the_line_says_what_that_costs(self):
        self.assertEqual(self.session_line, "Plovet: Wayland session, running through XWayland: the shortcuts "
                                            "work only while an X11 window has focus, and Find Cursor moves "
                                            "the X11 pointer only.")
        self.assertEqual(self.out.snapshot()[:3], STARTUP_LINES)
        before = len(self.tool_lines())
        self.display.run("xdotool", "key", "super+shift+j")
        wait_for(lambda: self.tool_lines()[before:] == [JSON_LINE], WAIT, what="the formatter's line")


if __name__ == "__main__":
    unittest.main()
