"""The check install-deps.sh runs before it installs the page packages: which Node and npm
versions suit a lock file's engines, and what it says when one does not."""

import json
import os
import subprocess
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "node-version-check.cjs")


def check(*args):
    return subprocess.run(["node", SCRIPT, *args], capture_output=True, text=True, timeout=120)


class Ranges(unittest.TestCase):
    def test_versions_against_the_range_forms_npm_packages_use(self):
        cases = [
            ("^18.0.0 || ^20.0.0 || >=22.0.0", {"v18.0.0": True, "v18.20.4": True, "v19.9.0": False,
                                                "v20.20.2": True, "v21.7.3": False, "v22.0.0": True,
                                                "v24.1.0": True, "v16.20.2": False, "v17.9.1": False}),
            ("^20.19.0 || >=22.12.0", {"v18.20.4": False, "v20.18.3": False, "v20.19.0": True,
                                       "v22.11.0": False, "v22.12.0": True}),
            (">=18", {"v17.9.1": False, "v18.0.0": True, "v99.0.0": True}),
            ("20 || >=22", {"v20.0.0": True, "v20.99.1": True, "v21.0.0": False, "v22.1.0": True}),
            (">= 14.16", {"v14.15.9": False, "v14.16.0": True}),
            ("^10 || ^12 || ^13.7 || ^14 || >=15.0.1", {"v13.6.9": False, "v13.7.0": True, "v15.0.0": False}),
            ("~18.2", {"v18.1.9": False, "v18.2.7": True, "v18.3.0": False}),
            (">=16 <19", {"v15.9.0": False, "v18.99.0": True, "v19.0.0": False}),
            ("<=18", {"v18.99.0": True, "v19.0.0": False}),
            (">18", {"v18.99.0": False, "v19.0.0": True}),
            ("18.x", {"v17.0.0": False, "v18.5.0": True, "v19.0.0": False}),
            ("16 - 18.2", {"v15.9.9": False, "v16.0.0": True, "v18.2.9": True, "v18.3.0": False}),
            ("^0.10.0", {"v0.10.48": True, "v0.11.0": False}),
            ("*", {"v0.1.0": True, "v24.0.0": True}),
        ]
        table = [[range_, version] for range_, versions in cases for version in versions]
        # One Node for the whole table: a start per case would make this the slow part.
        answers = subprocess.run(
            ["node", "-e", "const { satisfies } = require(process.argv[1]);"
             "console.log(JSON.stringify(JSON.parse(process.argv[2]).map(([r, v]) => satisfies(v, r))))",
             os.path.abspath(SCRIPT), json.dumps(table)],
            capture_output=True, text=True, timeout=120, check=True)
        got = dict(zip(map(tuple, table), json.loads(answers.stdout)))
        for range_, versions in cases:
            for version, ok in versions.items():
                with self.subTest(range=range_, version=version):
                    self.assertEqual(got[(range_, version)], ok)

    def test_a_range_it_cannot_read_is_an_error_of_its_own(self):
        result = check("--range", ">=18 <", "--node", "v18.0.0")
        self.assertEqual(result.returncode, 2)
        self.assertIn("unreadable comparator '<'", result.stderr)


class LockFiles(unittest.TestCase):
    def lock(self, packages):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        path = os.path.join(folder.name, "package-lock.json")
        with open(path, "w") as f:
            json.dump({"lockfileVersion": 3, "packages": packages}, f)
        return path

    def test_a_too_old_node_is_told_the_root_range_and_where_it_comes_from(self):
        path = self.lock({"": {"engines": {"node": "^18.0.0 || >=20.0.0", "npm": ">=7"}}})
        result = check(path, "--node", "v16.20.2")
        self.assertEqual(result.returncode, 1)
        self.assertIn("needs Node.js ^18.0.0 || >=20.0.0 (from " + path + "), but this is Node.js v16.20.2",
                      result.stderr)
        self.assertEqual(check(path, "--node", "v18.20.4").returncode, 0)

    def test_a_package_needing_more_than_the_root_says_is_named(self):
        path = self.lock({
            "": {"engines": {"node": ">=18"}},
            "node_modules/vite": {"version": "8.4.4", "engines": {"node": "^20.19.0 || >=22.12.0"}},
            "node_modules/react": {"version": "19.3.0", "engines": {"node": ">=0.10.0"}},
            # Builds for other platforms are never installed, so their engines do not count.
            "node_modules/@esbuild/aix-ppc64": {"version": "1.0.0", "optional": True,
                                                "engines": {"node": ">=99"}},
            "node_modules/odd": {"version": "1.0.0", "engines": {"node": "not a range"}},
        })
        result = check(path, "--node", "v18.20.4")
        self.assertEqual(result.returncode, 1)
        self.assertIn("does not suit vite 8.4.4 (node ^20.19.0 || >=22.12.0)", result.stderr)
        self.assertNotIn("react", result.stderr)
        self.assertNotIn("esbuild", result.stderr)
        self.assertEqual(check(path, "--node", "v22.12.0").returncode, 0)

    def test_npm_is_checked_only_when_its_version_is_given(self):
        path = self.lock({"": {"engines": {"node": ">=18", "npm": ">=7"}}})
        self.assertEqual(check(path, "--node", "v18.20.4").returncode, 0)
        result = check(path, "--node", "v18.20.4", "--npm", "6.14.18")
        self.assertEqual(result.returncode, 1)
        self.assertIn("needs npm >=7", result.stderr)
        self.assertEqual(check(path, "--node", "v18.20.4", "--npm", "9.2.0").returncode, 0)


if __name__ == "__main__":
    unittest.main()
