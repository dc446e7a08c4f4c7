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

// "18", "18.2", "18.x", "v18.20.4" -> [18, null, null] ... [18, 20, 4]; null for a wildcard.
function parseVersion(text) {
  var m = /^v?(\d+|[xX*])(?:\.(\d+|[xX*]))?(?:\.(\d+|[xX*]))?(?:[-+].*)?$/.exec(text);
  if (!m) return null;
  var parts = [m[1], m[2], m[3]].map(function (p) {
    return p === undefined || /^[xX*]$/.test(p) ? null : Number(p);
  });
  // Nothing after a wildcard counts: "18.x.3" is "18.x".
  for (var i = 0; i < 3; i++) if (parts[i] === null) for (var j = i; j < 3; j++) parts[j] = null;
  return parts;
}

function compare(a, b) {
  for (var i = 0; i < 3; i++) if (a[i] !== b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

function low(v) {
  return v.map(function (p) { return p === null ? 0 : p; });
}

// The first version above every version the partial one stands for: "18.2" -> 18.3.0.
function above(v) {
  if (v[0] === null) return null;
  if (v[1] === null) return [v[0] + 1, 0, 0];
  if (v[2] === null) return [v[0], v[1] + 1, 0];
  return [v[0], v[1], v[2] + 1];
}

// One comparator -> a list of [operator, full version] tests, all of which must hold.
function comparator(text) {
  var m = /^(\^|~>?|>=|<=|>|<|=)?\s*(.*)$/.exec(text);
  var op = m[1] || "=";
  var v = parseVersion(m[2]);
  if (!v) throw new Error("unreadable comparator '" + text + "'");
  if (v[0] === null) return op === "<" || op === ">" ? [["<", [0, 0, 0]]] : [];
  var lower = low(v);
  switch (op) {
    case "=": return [[">=", lower]].concat(above(v) ? [["<", above(v)]] : []);
    case ">=": return [[">=", lower]];
    case ">": return v[2] === null ? [[">=", above(v)]] : [[">", lower]];
    case "<": return [["<", lower]];
    case "<=": return v[2] === null ? [["<", above(v)]] : [["<=", lower]];
    case "~": case "~>": return [[">=", lower], ["<", v[1] === null ? [v[0] + 1, 0, 0] : [v[0], v[1] + 1, 0]]];
    case "^": {
      var upper;
      if (v[0] > 0 || v[1] === null) upper = [v[0] + 1, 0, 0];
      else if (v[1] > 0 || v[2] === null) upper = [0, v[1] + 1, 0];
      else upper = [0, 0, v[2] + 1];
      return [[">=", lower], ["<", upper]];
    }
  }
  throw new Error("unreadable comparator '" + text + "'");
}

function satisfies(version, range) {
  var v = parseVersion(String(version).trim());
  if (!v || v.indexOf(null) >= 0) throw new Error("unreadable version '" + version + "'");
  return range.split("||").some(function (alternative) {
    var text = alternative.trim().replace(/(\^|~>?|>=|<=|>|<|=)\s+/g, "$1");
    var tests;
    var hyphen = /^(\S+)\s+-\s+(\S+)$/.exec(text);
    if (hyphen) tests = comparator(">=" + hyphen[1]).concat(comparator("<=" + hyphen[2]));
    else if (text === "") tests = [];
    else tests = [].concat.apply([], text.split(/\s+/).map(comparator));
    return tests.every(function (t) {
      var c = compare(v, t[1]);
      return t[0] === ">=" ? c >= 0 : t[0] === ">" ? c > 0 : t[0] === "<" ? c < 0 : c <= 0;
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
