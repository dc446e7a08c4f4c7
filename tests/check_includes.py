#!/usr/bin/env python3
"""Reads every #include of the product folders and fails on one its folder may not use.

The rules are in floors.txt beside this script. Usage: check_includes.py [repository root]
"""

import pathlib
import re
import sys

HERE = pathlib.Path(__file__).resolve().parent
SOURCE_SUFFIXES = {".c", ".cc", ".cpp", ".h", ".hh", ".hpp"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


class Rules:
    def __init__(self, text):
        self.libraries = {}  # name -> patterns
        self.floors = {}  # folder -> allowed floors and libraries
        self.roots = [""]  # folders that quoted includes are relative to
        for number, raw in enumerate(text.splitlines(), 1):
            line = raw.split("#", 1)[0].split()
            if not line:
                continue
            kind, rest = line[0], line[1:]
            if kind == "library" and len(rest) >= 2:
                self.libraries[rest[0]] = rest[1:]
            elif kind == "floor" and rest and rest[0].endswith(":"):
                self.floors[rest[0][:-1]] = set(rest[1:])
            elif kind == "root" and len(rest) == 1:
                self.roots.append(rest[0])
            else:
                raise SystemExit(f"floors.txt:{number}: cannot read {raw.strip()!r}")

    def floor_of(self, path):
        """The deepest listed folder that holds the path, or None."""
        best = None
        for folder in self.floors:
            if path == folder or path.startswith(folder + "/"):
                if best is None or len(folder) > len(best):
                    best = folder
        return best

    def library_of(self, header):
        for name, patterns in self.libraries.items():
            for pattern in patterns:
                if pattern == "<c++>":
                    # The C++ standard library's headers have neither a folder nor a suffix.
                    if "/" not in header and "." not in header:
                        return name
                elif pattern.endswith("/") or pattern.endswith("*"):
                    if header.startswith(pattern.rstrip("*")):
                        return name
                elif header == pattern:
                    return name
        return None


def source_files(root, rules):
    for folder in sorted(rules.floors):
        base = root / folder
        if not base.is_dir():
            continue
        for path in sorted(base.rglob("*")):
            if path.suffix in SOURCE_SUFFIXES and path.is_file():
                relative = path.relative_to(root).as_posix()
                if rules.floor_of(relative) == folder:
                    yield relative


def problems(root, rules):
    for relative in source_files(root, rules):
        floor = rules.floor_of(relative)
        allowed = rules.floors[floor]
        text = (root / relative).read_text(encoding="utf-8", errors="replace")
        for number, line in enumerate(text.splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            bracket, header = match.groups()
            written = f"{bracket}{header}{'>' if bracket == '<' else chr(34)}"
            if bracket == "<":
                library = rules.library_of(header)
                if library is None:
                    yield f"{relative}:{number}: {written}: not a library floors.txt knows"
                elif library not in allowed:
                    yield f"{relative}:{number}: {written}: {floor}/ may not use {library}"
                continue
            target = None
            for include_root in rules.roots:
                candidate = pathlib.PurePosixPath(include_root, header).as_posix()
                if (root / candidate).is_file():
                    target = candidate
                    break
            if target is None:
                yield f"{relative}:{number}: {written}: no such file in the tree"
                continue
            target_floor = rules.floor_of(target)
            if target_floor is None:
                yield f"{relative}:{number}: {written}: {target} is in no floor"
            elif target_floor not in allowed:
                yield f"{relative}:{number}: {written}: {floor}/ may not include {target_floor}/"


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else HERE.parent).resolve()
    rules = Rules((HERE / "floors.txt").read_text(encoding="utf-8"))
    # A floor whose folder moved away would check nothing.
    found = [f"tests/floors.txt: floor {folder}/ is not a folder of the tree"
             for folder in sorted(rules.floors) if not (root / folder).is_dir()]
    found += problems(root, rules)
    for problem in found:
        print(problem)
    if found:
        print(f"{len(found)} include(s) cross a floor the wrong way (rules: tests/floors.txt)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
