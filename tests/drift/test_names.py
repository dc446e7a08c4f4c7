"""The names the native side and the page must spell alike: tool ids, window labels and command
names. Each side keeps its own lists by hand; this reads both as text and compares them, so a
rename on one side fails here rather than as a window that shows the main view or a call that
is refused."""

import os
import re
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
STRING = re.compile(r'"([^"\\]*)"')

# Native commands the page does not call: it learns a picked colour from the "color-picked"
# event instead.
NOT_CALLED_BY_THE_PAGE = {"get_picked_color"}


def read(path):
    with open(os.path.join(ROOT, path), encoding="utf-8") as f:
        return f.read()


def found(path, pattern, text=None):
    """Every first group of `pattern` in the file; none at all means the pattern went stale."""
    names = re.findall(pattern, read(path) if text is None else text)
    if not names:
        raise AssertionError(f"nothing matched {pattern!r} in {path}: the file changed its form, "
                             "update this test's pattern")
    return names


def strings_of_array(path, name):
    """The string literals of the array `name[] = { ... }` in a C++ file."""
    (body,) = found(path, name + r"\[\]\s*=\s*\{([^}]*)\}")
    return set(STRING.findall(body))


def page_sources():
    """The page's own files, without its tests and test helpers."""
    top = os.path.join(ROOT, "pages", "src")
    for folder, dirs, files in os.walk(top):
        dirs[:] = [d for d in dirs if d != "test"]
        for file in files:
            if file.endswith((".ts", ".tsx")) and ".test." not in file:
                path = os.path.relpath(os.path.join(folder, file), ROOT)
                yield path, read(path)


# Native tables.
def window_labels():
    return set(found("config/app_config.cpp", r'\bwindow\(\s*"([^"]+)"'))


def shortcut_names():
    return set(found("src/shortcuts/shortcuts.cpp", r'\{\s*"([^"]+)"\s*,\s*shell::KeyCode::'))


def shortcut_windows():
    return set(found("src/shortcuts/shortcuts.cpp",
                     r'\{\s*shell::KeyCode::\w+\s*,\s*"[^"]*"\s*,\s*"([^"]+)"\s*\}'))


def native_commands():
    return set(found("src/commands/dispatch.cpp", r'\bname\s*==\s*"([^"]+)"'))


def catalogue_modules():
    """Each catalogued module's key and the commands it lists."""
    path = "config/permission_catalogue_modules.cpp"
    rows = found(path, r'RuleModule\s+\w+\s*=\s*\{\s*"([^"]+)"\s*,\s*\{([^}]*)\}')
    return {key: set(STRING.findall(commands)) for key, commands in rows}


# Page lists.
def page_view_labels():
    return set(found("pages/src/views.ts", r'\[\s*"([^"]+)"\s*,\s*\w+View\s*\]'))


def page_tool_ids():
    return set(found("pages/src/main/tools.ts", r'\bid:\s*"([^"]+)"'))


def page_tool_id_type():
    (union,) = found("pages/src/main/tools.ts", r"type\s+ToolId\s*=([^;]+);")
    return set(STRING.findall(union))


def page_commands():
    # The page writes the program's command names, and only those, as snake_case strings
    # (ids and labels are kebab-case), whether passed straight to the bridge or through a
    # type of their own.
    names = {name for _, text in page_sources()
             for name in re.findall(r'"([a-z]+(?:_[a-z]+)+)"', text)}
    if not names:
        raise AssertionError("no command name found in the page's sources")
    return names


def page_shell_calls():
    """The shell's commands the page calls, as (module, command)."""
    calls = {call for _, text in page_sources()
             for call in re.findall(r'"plugin:([a-z-]+)\|([a-z_]+)"', text)}
    if not calls:
        raise AssertionError("no \"plugin:...\" call found in the page's sources")
    return calls


def difference(name_a, a, name_b, b):
    """A message naming what each side has that the other lacks, or "" when they agree."""
    lines = []
    if a - b:
        lines.append(f"in {name_a} but not in {name_b}: {sorted(a - b)}")
    if b - a:
        lines.append(f"in {name_b} but not in {name_a}: {sorted(b - a)}")
    return "\n".join(lines)


class NamesAgree(unittest.TestCase):
    def assert_same(self, name_a, a, name_b, b):
        message = difference(name_a, a, name_b, b)
        if message:
            self.fail("\n" + message)

    def assert_within(self, name_part, part, name_whole, whole):
        if part - whole:
            self.fail(f"\nin {name_part} but not in {name_whole}: {sorted(part - whole)}")

    def test_the_page_knows_the_tools_the_native_side_has_shortcuts_for(self):
        shortcuts = shortcut_names()
        table = "src/shortcuts/shortcuts.cpp (shortcut table)"
        self.assert_same(table, shortcuts, "pages/src/main/tools.ts (TOOLS)", page_tool_ids())
        self.assert_same(table, shortcuts, "pages/src/main/tools.ts (ToolId)", page_tool_id_type())
        self.assert_within("src/app/setup.cpp (startup_shortcuts)",
                           strings_of_array("src/app/setup.cpp", "startup_shortcuts"), table, shortcuts)

    def test_every_tool_window_has_its_view_and_is_a_tool(self):
        tool_windows = window_labels() - {"main"}
        table = "config/app_config.cpp (window table, without main)"
        self.assert_same(table, tool_windows, "pages/src/views.ts (TOOL_VIEWS)", page_view_labels())
        self.assert_within(table, tool_windows, "src/shortcuts/shortcuts.cpp (shortcut table)",
                           shortcut_names())

    def test_windows_named_by_native_tables_are_in_the_window_table(self):
        for source, named in [
            ("src/shortcuts/shortcuts.cpp (shortcut actions)", shortcut_windows()),
            ("config/permission_set.cpp (granted_windows)",
             strings_of_array("config/permission_set.cpp", "granted_windows")),
        ]:
            with self.subTest(source=source):
                self.assert_within(source, named, "config/app_config.cpp (window table)", window_labels())

    def test_the_page_calls_exactly_the_dispatched_commands(self):
        dispatched = native_commands()
        self.assert_same("src/commands/dispatch.cpp", dispatched - NOT_CALLED_BY_THE_PAGE,
                         "pages/src", page_commands())
        self.assert_within("NOT_CALLED_BY_THE_PAGE", NOT_CALLED_BY_THE_PAGE,
                           "src/commands/dispatch.cpp", dispatched)

    def test_every_shell_command_the_page_calls_is_catalogued(self):
        modules = catalogue_modules()
        for module, command in sorted(page_shell_calls()):
            with self.subTest(call=f"plugin:{module}|{command}"):
                listed = modules.get(f"core:{module}", set()) | modules.get(module, set())
                self.assertIn(command, listed, f"pages/src calls plugin:{module}|{command}, which "
                              f"config/permission_catalogue_modules.cpp does not list")


if __name__ == "__main__":
    unittest.main()
