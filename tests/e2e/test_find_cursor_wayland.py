"""Find cursor in a Wayland session without XWayland, where no program may read or move the
pointer: it runs KDE's own Track Mouse through the desktop's global-shortcut service when
that is there, and otherwise names the desktop's own setting in one line.

The program's GTK displays run under headless sway with find cursor's own code, as the
shortcut would run it; a stand-in for KDE's service on the test's session bus records the
call."""

import os
import subprocess
import unittest

from harness import BUILD_DIR
from kglobalaccel import KGlobalAccel
from sway_session import SwaySession

LOCATE = os.path.join(BUILD_DIR, "plovet-locate-pointer")
UNAVAILABLE = "Find Cursor is not available in this session: use the desktop's own setting"
KDE_LINE = f"{UNAVAILABLE} (KDE Plasma: System Settings → Desktop Effects → Track Mouse)"
GNOME_LINE = f"{UNAVAILABLE} (GNOME: Settings → Accessibility → Locate Pointer)"


def locate(session, desktop, backend):
    """Runs find cursor once in the session; gives its lines on standard output."""
    env = {**os.environ, **{k: v for k, v in session.client_env().items() if v},
           "GDK_BACKEND": backend, "XDG_CURRENT_DESKTOP": desktop, "NO_AT_BRIDGE": "1"}
    if not session.x_display:
        env.pop("DISPLAY", None)
    result = subprocess.run([LOCATE], env=env, capture_output=True, text=True, timeout=120)
    if result.returncode != 0:
        raise AssertionError(f"find cursor ended with {result.returncode}: {result.stderr}")
    return result.stdout.splitlines()


class WithoutXWayland(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = SwaySession(xwayland=False)

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def stand_in(self, **options):
        service = KGlobalAccel(**options)
        self.addCleanup(service.close)
        return service

    def test_kde_runs_its_own_track_mouse_and_prints_nothing(self):
        service = self.stand_in()
        self.assertEqual(locate(self.session, "KDE", "wayland"), ["unreachable", "done"])
        self.assertEqual(service.invocations(), ["Track Mouse"])

    def test_without_the_service_or_its_shortcut_the_desktops_setting_is_named(self):
        cases = [
            ("KDE", None, KDE_LINE),
            ("KDE", ("Show Desktop",), KDE_LINE),  # KWin without the effect's shortcut
            ("ubuntu:GNOME", None, GNOME_LINE),
            ("sway", None, UNAVAILABLE),
        ]
        for desktop, shortcuts, line in cases:
            with self.subTest(desktop=desktop, shortcuts=shortcuts):
                service = KGlobalAccel(shortcuts=shortcuts) if shortcuts else None
                try:
                    self.assertEqual(locate(self.session, desktop, "wayland"),
                                     ["unreachable", line, "done"])
                    if service:
                        self.assertEqual(service.invocations(), [])
                finally:
                    if service:
                        service.close()


class WithXWayland(unittest.TestCase):
    def test_an_x11_display_keeps_the_pointer_and_never_asks_the_desktop(self):
        session = SwaySession(xwayland=True)
        self.addCleanup(session.close)
        service = KGlobalAccel()
        self.addCleanup(service.close)

        self.assertEqual(locate(session, "KDE", "x11"), ["reachable", "done"])
        self.assertEqual(service.invocations(), [])


if __name__ == "__main__":
    unittest.main()
