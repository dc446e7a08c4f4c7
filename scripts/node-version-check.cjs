// Tells whether the Node.js (and npm) at hand satisfy the page tool chain's "engines".
//
//   node node-version-check.cjs FILE [--node VERSION] [--npm VERSION]
//   node node-version-check.cjs --range RANGE --node VERSION
//
// FILE is pages/package-lock.json or a package.json. With a lock file, the "engines" of every
// package it installs count as well as the root's, so a tool that moved to a newer Node is
// named even when the root's range was not brought along. The Node version
// defaults to the one running this script; npm is checked only when --npm is given, since
// asking npm its version costs a start of npm. Exit 0 when satisfied, 1 with the reason on
// stderr when not, 2 when the range cannot be read. Written for old Node releases too, as
// it must speak clearly exactly where the installed Node is too old.
"use strict";

var fs = require("fs");

// "18", "18.2.x", "v18.20.4" -> [18], [18, 2], [18, 20, 4]: the parts before the first
// wildcard ("x", "X" or "*"); whatever follows a wildcard does not count.
function parseVersion(text) {
  var m = /^v?(\d+|[xX*])(?:\.(\d+|[xX*]))?(?:\.(\d+|[xX*]))?(?:[-+].*)?$/.exec(text);
  if (!m) return null;
  var parts = [];
  for (var i = 1; i <= 3 && /^\d+$/.test(m[i] || ""); i++) parts.push(Number(m[i]));
  return parts;
}

// A version as one number, so that what a comparator allows is an interval of numbers:
// 18.20.4 -> 18000020000004 (no part of a version comes near a million). Missing parts are 0.
function number(parts) {
  return ((parts[0] || 0) * 1e6 + (parts[1] || 0)) * 1e6 + (parts[2] || 0);
}

// The first version above those that the parts up to `i` stand for: [18, 2] at 1 -> 18.3.0.
function above(parts, i) {
  var kept = parts.slice(0, i + 1);
  kept[i] += 1;
  return number(kept);
}

// One comparator -> the versions it allows, as [lowest, first one above].
function interval(text) {
  var m = /^(\^|~>?|>=|<=|>|<|=)?\s*(.*)$/.exec(text);
  var op = m[1] || "=";
  var v = parseVersion(m[2]);
  if (!v) throw new Error("unreadable comparator '" + text + "'");
  if (v.length === 0) return op === "<" || op === ">" ? [0, 0] : [0, Infinity];
  var low = number(v), next = above(v, v.length - 1);
  // "^" lets go of the parts after the first one that is not 0 (or after the last one given).
  var caret = 0;
  while (caret < v.length - 1 && v[caret] === 0) caret++;
  switch (op) {
    case "=": return [low, next];
    case ">=": return [low, Infinity];
    case ">": return [next, Infinity];
    case "<": return [0, low];
    case "<=": return [0, next];
    case "^": return [low, above(v, caret)];
    default: return [low, above(v, Math.min(v.length - 1, 1))];  // "~" and "~>"
  }
}

function satisfies(version, range) {
  var v = parseVersion(String(version).trim());
  if (!v || v.length < 3) throw new Error("unreadable version '" + version + "'");
  var at = number(v);
  return range.split("||").some(function (alternative) {
    var text = alternative.trim().replace(/(\^|~>?|>=|<=|>|<|=)\s+/g, "$1");
    var hyphen = /^(\S+)\s+-\s+(\S+)$/.exec(text);
    var comparators = hyphen ? [">=" + hyphen[1], "<=" + hyphen[2]] : text === "" ? [] : text.split(/\s+/);
    return comparators.map(interval).every(function (allowed) {
      return allowed[0] <= at && at < allowed[1];
    });
  });
}

function main(argv) {
  var file = null, range = null, node = process.version, npm = null;
  for (var i = 0; i < argv.length; i++) {
    if (argv[i] === "--range") range = argv[++i];
    else if (argv[i] === "--node") node = argv[++i];
    else if (argv[i] === "--npm") npm = argv[++i];
    else file = argv[i];
  }
  var engines = {};
  var packages = {};
  if (range !== null) engines.node = range;
  else if (file) {
    var json = JSON.parse(fs.readFileSync(file, "utf8"));
    packages = json.packages || {};
    var root = packages[""] || json;
    engines = root.engines || {};
  } else {
    process.stderr.write("usage: node-version-check.cjs FILE | --range RANGE [--node V] [--npm V]\n");
    return 2;
  }
  var from = file ? " (from " + file + ")" : "";
  var failed = false;
  try {
    if (engines.node && !satisfies(node, engines.node)) {
      process.stderr.write("The page tool chain needs Node.js " + engines.node + from + ", but " +
        (range === null && node === process.version ? process.execPath + " is " : "this is Node.js ") +
        node + ". Put a Node.js in that range first on PATH (Debian 12's nodejs package, 18.x, will do).\n");
      failed = true;
    }
    // Optional packages are left out: most are builds for other platforms, never installed
    // here. Only looked at when the root's range passed, to name what it forgot.
    var wanting = failed ? [] : Object.keys(packages).filter(function (path) {
      var p = packages[path];
      if (path === "" || p.optional || !p.engines || typeof p.engines.node !== "string") return false;
      // A range this reader does not know is npm's to judge, not a reason to stop here.
      try { return !satisfies(node, p.engines.node); } catch (e) { return false; }
    });
    if (wanting.length > 0) {
      var names = wanting.slice(0, 5).map(function (path) {
        return path.replace(/^.*node_modules\//, "") + " " + packages[path].version +
          " (node " + packages[path].engines.node + ")";
      });
      if (wanting.length > 5) names.push("and " + (wanting.length - 5) + " more");
      process.stderr.write("Node.js " + node + " does not suit " + names.join(", ") + from +
        ". Put a Node.js they accept first on PATH.\n");
      failed = true;
    }
    if (npm !== null && engines.npm && !satisfies(npm, engines.npm)) {
      process.stderr.write("The page tool chain needs npm " + engines.npm + from + ", but npm is " +
        npm + ". Put an npm in that range first on PATH (Debian 12's npm package, 9.x, will do).\n");
      failed = true;
    }
  } catch (e) {
    process.stderr.write("Cannot check the engines" + from + ": " + e.message + "\n");
    return 2;
  }
  return failed ? 1 : 0;
}

if (require.main === module) process.exitCode = main(process.argv.slice(2));
else module.exports = { satisfies: satisfies };
