"""JSON formatter benchmark: paste, Format, Minify, a keystroke and a search on large documents.

Run from the repository root after building:

    dbus-run-session -- python3 bench/json_formatter.py [--sizes 1,5,20] [--runs 9] [--big-runs 1]

For each size a fresh test host starts on a private Xvfb display and its json-formatter window
is shown. The page generates an indented document of that many megabytes (arrays of records
with strings, numbers, nesting; a fixed seed), then each operation is timed inside the page
from just before the action to the next frame (requestAnimationFrame, then a zero timeout).
Beside each operation, in the same page: the engine's own JSON.parse / JSON.stringify of the
same text, and a bare textarea with the field's attributes, place and focus given the same text,
timed between the view's runs.
While each view operation runs, a trivial script is sent to the main window (same web process)
and its round trip is timed. Memory is the total PSS of the program and its descendants,
measured in programs of their own so that the timing's baselines weigh on nothing: the peak of
one sequence of the view's operations and what stays after its Clear, then after three, beside
bare textareas put through the same text work. Each of these programs first puts a small
document through the same sequence, so that what any first use loads (code above all) is in the
figure before the paste. The engine collects its garbage when the page allocates, which a quiet
page does not: beside what stays after Clear is what stays once short-lived objects have made
the collector run, that is what is held rather than waiting to be collected.
A benchmark, not a test: it exits 0 whatever the figures, and 1 only if something did not start.
"""

import argparse
import os
import socket
import statistics
import sys
import threading
import time
import json

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness import Display, Program, wait_for  # noqa: E402
from processes import total_pss_kib  # noqa: E402

MIB = 1024 * 1024
SEED = 12
AFTER_CLEAR_S = (2, 10, 30)
# The memory programs first put a document this small through their sequence, so that the code
# and the page's parts that any first use brings in are there before the paste, as they are for a
# user who has formatted something before: what stays after Clear is then what the text left.
WARM_UP_MB = 0.01
COLLECTED_S = 10
# The readings of what stays, each printed against the one before the paste, in a column this wide.
KEPT = (("one", 15), ("one_collected", 10), ("three", 15), ("three_collected", 10))

# Installed once in the json-formatter page: the document generator and the timing helpers.
HELPERS = r"""
if (window.__bench) return true;
const frame = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
const nativeValue = (field, text) => {
  const proto = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  Object.getOwnPropertyDescriptor(proto, "value").set.call(field, text);
};
const views = () => {
  const fields = [...document.querySelectorAll(".json-formatter .json-section textarea")];
  return { input: fields.find((f) => !f.readOnly), output: fields.find((f) => f.readOnly) };
};
const button = (name) => [...document.querySelectorAll(".json-formatter button")].find((b) => b.textContent === name);

// A small fast generator with a fixed seed, so every run sees the same document.
function generate(targetBytes, seed) {
  let state = seed >>> 0;
  const random = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const pick = (list) => list[Math.floor(random() * list.length)];
  const int = (low, high) => low + Math.floor(random() * (high - low + 1));
  const words = ("lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor incididunt ut " +
    "labore et dolore magna aliqua enim ad minim veniam quis nostrud exercitation ullamco laboris nisi " +
    "aliquip ex ea commodo consequat duis aute irure in reprehenderit voluptate velit esse cillum").split(" ");
  const first = ["Ada", "Björn", "Chloé", "Dmitri", "Elena", "Farid", "Grace", "Hiro", "Inès", "José", "Kai", "Lena"];
  const last = ["Lovelace", "Müller", "Dubois", "Ivanov", "García", "Nakamura", "Okafor", "Rossi", "Smith", "Zhang"];
  const cities = ["Zürich", "São Paulo", "Montréal", "Berlin", "Osaka", "Lagos", "Lima", "Oslo", "Austin", "Pune"];
  const hex = (n) => { let s = ""; for (let i = 0; i < n; i++) s += "0123456789abcdef"[int(0, 15)]; return s; };
  const sentence = (n) => { const w = []; for (let i = 0; i < n; i++) w.push(pick(words)); return w.join(" ") + "."; };
  const record = (id) => {
    const name = `${pick(first)} ${pick(last)}`;
    return {
      id,
      guid: `${hex(8)}-${hex(4)}-${hex(4)}-${hex(4)}-${hex(12)}`,
      isActive: random() < 0.5,
      balance: `$${int(0, 9999)}.${int(10, 99)}`,
      score: Math.round(random() * 1e6) / 1e4,
      age: int(18, 90),
      name,
      email: `${name.toLowerCase().replace(/[^a-z]/g, ".")}@example.com`,
      phone: `+1 (${int(200, 999)}) ${int(200, 999)}-${int(1000, 9999)}`,
      address: { street: `${int(1, 999)} ${pick(words)} street`, city: pick(cities), zip: String(int(10000, 99999)),
                 geo: { lat: random() * 180 - 90, lng: random() * 360 - 180 } },
      about: sentence(int(8, 30)),
      registered: new Date(1.5e12 + Math.floor(random() * 2e11)).toISOString(),
      tags: Array.from({ length: int(1, 6) }, () => pick(words)),
      friends: Array.from({ length: int(0, 4) }, (_, i) => ({ id: i, name: `${pick(first)} ${pick(last)}` })),
      history: Array.from({ length: int(0, 3) }, () => ({ at: int(1e9, 2e9), change: { field: pick(words), from: int(0, 99), to: null } })),
      nothing: null,
    };
  };
  const records = [];
  let bytes = 2;
  while (bytes < targetBytes) {
    const r = record(records.length);
    // Inside the top-level array every line gains two spaces of indentation.
    const text = JSON.stringify(r, null, 2);
    bytes += text.length + 2 * (text.split("\n").length) + 2;
    records.push(r);
  }
  return JSON.stringify(records, null, 2);
}

// The attributes of the view's fields as last seen, for the bare textareas.
const attributes = {};
const noteAttributes = () => {
  for (const [which, field] of Object.entries(views()))
    if (field) attributes[which] = [...field.attributes].map((a) => [a.name, a.value]);
};

// Short-lived objects by the hundred megabytes: the engine's collector runs on allocation, and a
// page that has gone quiet after Clear may keep its garbage for minutes otherwise.
const churn = () => {
  let made = 0;
  for (let round = 0; round < 40; round++) {
    const objects = [];
    for (let i = 0; i < 200000; i++) objects.push({ i, text: "x" + i });
    made += objects.length;
  }
  return made;
};

window.__bench = { frame, nativeValue, views, button, generate, attributes, noteAttributes, churn };
return true;
"""

# Each of these is the body of an async function in the json-formatter page; each gives ms.
TIME_VIEW = {
    "paste": """const { input } = B.views();
        const t0 = performance.now();
        B.nativeValue(input, B.text);
        input.dispatchEvent(new InputEvent("input", { bubbles: true, inputType: "insertFromPaste" }));
        await B.frame();
        return performance.now() - t0;""",
    "keystroke": """const { input } = B.views();
        input.focus();
        const at = B.text.indexOf("\\n", B.text.length >> 1);
        input.setSelectionRange(at, at);
        await B.frame();
        const t0 = performance.now();
        document.execCommand("insertText", false, " ");
        await B.frame();
        return performance.now() - t0;""",
    "Format": """const t0 = performance.now(); B.button("Format").click(); await B.frame(); return performance.now() - t0;""",
    "Minify": """const t0 = performance.now(); B.button("Minify").click(); await B.frame(); return performance.now() - t0;""",
    "search": """const field = document.querySelector("#json-search");
        const t0 = performance.now();
        B.nativeValue(field, "qzx no such text");
        field.dispatchEvent(new InputEvent("input", { bubbles: true, inputType: "insertText" }));
        await B.frame();
        return performance.now() - t0;""",
    "Clear": """const t0 = performance.now(); B.button("Clear").click(); await B.frame(); return performance.now() - t0;""",
}

# The same text shown by a bare textarea outside React, made with the view's field's attributes
# and standing where the view's field stands, so that the same layout and style rules apply: the
# input's stands in the input's own section in place of the hidden view field, and has the focus
# as the view's field has (Clear and the page's start give it); the output's stands in a section
# like the view's output section, at its place at the end of the view. Removed afterwards.
BARE = """const like = B.attributes[%(field)s];
    const bare = document.createElement("textarea");
    for (const [name, value] of like) bare.setAttribute(name, value);
    let restore;
    if (%(field)s === "input") {
      const field = B.views().input;
      field.style.display = "none";
      field.after(bare);
      bare.focus();
      restore = () => { bare.remove(); field.style.display = ""; field.focus(); };
    } else {
      const section = document.createElement("section");
      section.className = "json-section";
      section.innerHTML = '<div class="json-section-header"><strong>Output</strong>' +
        '<button type="button" class="secondary-button">Copy</button></div>';
      section.append(bare);
      document.querySelector(".json-formatter").append(section);
      restore = () => section.remove();
    }
    await B.frame();
    let t0 = performance.now();
    %(action)s
    await B.frame();
    const ms = performance.now() - t0;
    bare.value = "";
    restore();
    await B.frame();
    return ms;"""

TIME_BARE = {
    "paste": BARE % {"field": '"input"', "action": "bare.value = B.text;"},
    "keystroke": BARE % {"field": '"input"', "action": """bare.value = B.text;
        await B.frame();
        const at = B.text.indexOf("\\n", B.text.length >> 1);
        bare.setSelectionRange(at, at);
        await B.frame();
        t0 = performance.now();
        document.execCommand("insertText", false, " ");"""},
    "Format": BARE % {"field": '"output"', "action": "bare.value = JSON.stringify(JSON.parse(B.text), null, 2);"},
    "Minify": BARE % {"field": '"output"', "action": "bare.value = JSON.stringify(JSON.parse(B.text));"},
}

# The engine alone, on the same text in the same page.
TIME_ENGINE = {
    "paste": "const t0 = performance.now(); JSON.parse(B.text); return performance.now() - t0;",
    "keystroke": "const t0 = performance.now(); JSON.parse(B.text); return performance.now() - t0;",
    "Format": "const t0 = performance.now(); JSON.stringify(JSON.parse(B.text), null, 2).length; return performance.now() - t0;",
    "Minify": "const t0 = performance.now(); JSON.stringify(JSON.parse(B.text)).length; return performance.now() - t0;",
}

# The view's text work done by bare textareas, for the memory after Clear: the input's text pasted,
# a keystroke in it (each edit parsed, as the view does), the output field given the indented
# text, then the compact one, then both fields emptied and removed.
BARE_CYCLE = """const B = window.__bench;
    const field = B.views().input;
    const bare = (readOnly) => {
      const area = document.createElement("textarea");
      for (const [name, value] of [["spellcheck", "false"], ["autocomplete", "off"], ["autocorrect", "off"]])
        area.setAttribute(name, value);
      area.readOnly = readOnly;
      return area;
    };
    const input = bare(false);
    field.style.display = "none";
    field.after(input);
    input.focus();
    input.value = B.text;
    JSON.parse(input.value);
    await B.frame();
    const at = B.text.indexOf("\\n", B.text.length >> 1);
    input.setSelectionRange(at, at);
    document.execCommand("insertText", false, " ");
    JSON.parse(input.value);
    await B.frame();
    const section = document.createElement("section");
    section.className = "json-section";
    const output = bare(true);
    section.append(output);
    document.querySelector(".json-formatter").append(section);
    output.value = JSON.stringify(JSON.parse(input.value), null, 2);
    await B.frame();
    output.value = "";
    output.value = JSON.stringify(JSON.parse(input.value));
    await B.frame();
    output.value = "";
    section.remove();
    input.value = "";
    input.remove();
    field.style.display = "";
    field.focus();
    await B.frame();
    return 0;"""

# The view's sequence: paste, type in the loaded input, Format, Minify, search, Clear.
SEQUENCE = ["paste", "keystroke", "Format", "Minify", "search", "Clear"]
REPORTED = ["paste", "keystroke", "Format", "Minify", "search"]


class Channel:
    """A connection of its own to the test host's script channel (one per thread)."""

    def __init__(self, program):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(program.channel_path)
        self.reader = self.sock.makefile("r", encoding="utf-8")

    def eval(self, window, script):
        self.sock.sendall((json.dumps({"window": window, "script": script}) + "\n").encode())
        answer = json.loads(self.reader.readline())
        if not answer["ok"]:
            raise RuntimeError(answer["error"])
        return answer["value"]

    def close(self):
        self.sock.close()


def total_pss(root):
    return total_pss_kib(root) * 1024


class PeakSampler(threading.Thread):
    def __init__(self, root):
        super().__init__(daemon=True)
        self.root, self.peak, self.running = root, 0, True

    def run(self):
        while self.running:
            self.peak = max(self.peak, total_pss(self.root))
            time.sleep(0.1)


def timed_with_main_wait(program, script):
    """Runs a view operation; meanwhile a trivial script in the main window; gives both times."""
    op_channel, main_channel = Channel(program), Channel(program)
    result = {}

    def main_probe():
        time.sleep(0.05)  # let the operation start first
        t0 = time.monotonic()
        main_channel.eval("main", "return 1")
        result["main"] = (time.monotonic() - t0) * 1000

    probe = threading.Thread(target=main_probe)
    probe.start()
    try:
        result["view"] = op_channel.eval("json-formatter", "const B = window.__bench;\n"
                                         "const ms = await (async () => {\n" + script + "\n})();\n"
                                         "B.noteAttributes(); return ms;")
        probe.join()
    finally:
        op_channel.close()
        main_channel.close()
    return result["view"], result["main"]


def show_formatter(display, program):
    def shown():
        if display.window("json-formatter")["mapped"]:
            return True
        display.run("xdotool", "key", "super+shift+j")
        time.sleep(0.5)
        return display.window("json-formatter")["mapped"]
    wait_for(shown, timeout=30, what="the json-formatter window shown")
    program.wait_eval("json-formatter", "return await new Promise((r) => requestAnimationFrame(() => r(true)))")


def settle_pss(root, seconds):
    time.sleep(seconds)
    return total_pss(root)


def collected_pss(program, root):
    """PSS once the page's garbage is collected: what is still held, not what waits for the collector."""
    # Twice, so that the first churn's own objects are gone too.
    for _ in range(2):
        program.eval("json-formatter", "return window.__bench.churn();")
        time.sleep(COLLECTED_S)
    return total_pss(root)


def median(values):
    return statistics.median(values) if values else float("nan")


def generate_document(program, megabytes):
    program.eval("json-formatter", f"window.__bench.text = window.__bench.generate({megabytes * 1e6}, {SEED}); return 0;")


def start_with_document(display, megabytes):
    program = Program(display)
    program.wait_loaded()
    show_formatter(display, program)
    program.eval("json-formatter", HELPERS)
    generate_document(program, megabytes)
    return program


def run_size(display, megabytes, runs, settle):
    program = start_with_document(display, megabytes)
    try:
        length = program.eval("json-formatter", "return window.__bench.text.length;")
        view = {op: [] for op in SEQUENCE}
        main_wait = {op: [] for op in SEQUENCE}
        bare = {op: [] for op in REPORTED}
        engine = {op: [] for op in TIME_ENGINE}

        def baselines():
            # Between the view's runs, so that a busy machine weighs on both alike; each as the
            # view's, with a script in the main window meanwhile.
            for op in TIME_ENGINE:
                engine[op].append(program.eval("json-formatter", "const B = window.__bench;\n" + TIME_ENGINE[op]))
            for op in TIME_BARE:
                bare[op].append(timed_with_main_wait(program, TIME_BARE[op])[0])
            # A search changes no text field: the bare page's figure is one frame with nothing to do.
            bare["search"].append(program.eval("json-formatter", "const B = window.__bench; const t0 = performance.now();"
                                                                 " await B.frame(); return performance.now() - t0;"))

        for run in range(runs):
            for op in SEQUENCE:
                view_ms, main_ms = timed_with_main_wait(program, TIME_VIEW[op])
                view[op].append(view_ms)
                main_wait[op].append(main_ms)
            if run < runs - 1:
                baselines()
                time.sleep(settle)
        baselines()
        return {"length": length, "view": view, "main": main_wait, "bare": bare, "engine": engine}
    finally:
        program.cleanup()


def run_memory(display, megabytes, cycle):
    """Memory before the paste, the peak of one cycle, after it (a few readings, then collected)
    and after three in all (then collected)."""
    program = start_with_document(display, WARM_UP_MB)
    try:
        root = program.process.pid
        cycle(program)
        generate_document(program, megabytes)
        # With the generator's garbage collected, so that what stays later counts in full.
        before = collected_pss(program, root)
        sampler = PeakSampler(root)
        sampler.start()
        try:
            cycle(program)
        finally:
            sampler.running = False
            sampler.join()
        # Memory comes back to the system in steps (collection, then the allocator's
        # scavenger): read it a few times after the Clear.
        cleared = time.monotonic()
        after_clear = []
        for delay in AFTER_CLEAR_S:
            time.sleep(max(0.0, cleared + delay - time.monotonic()))
            after_clear.append(total_pss(root))
        one_collected = collected_pss(program, root)
        for _ in range(2):
            cycle(program)
        three = settle_pss(root, max(AFTER_CLEAR_S))
        return {"before": before, "peak": sampler.peak, "after_clear": after_clear, "one": after_clear[-1],
                "one_collected": one_collected, "three": three, "three_collected": collected_pss(program, root)}
    finally:
        program.cleanup()


def view_cycle(program):
    for op in SEQUENCE:
        timed_with_main_wait(program, TIME_VIEW[op])


def bare_cycle(program):
    program.eval("json-formatter", BARE_CYCLE)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sizes", default="1,5,20", help="document sizes in MB, comma-separated")
    # A frame falls now and then about 400 ms late, in the view and the bare page alike: the
    # medians need more than a few runs to stand off that.
    parser.add_argument("--runs", type=int, default=9, help="runs per size below 20 MB")
    parser.add_argument("--big-runs", type=int, default=1, help="runs per size of 20 MB and more")
    parser.add_argument("--settle", type=float, default=5.0, help="seconds of rest between runs")
    args = parser.parse_args()

    display = Display()
    results = {}
    try:
        for size in [int(s) for s in args.sizes.split(",")]:
            runs = args.big_runs if size >= 20 else args.runs
            results[size] = (runs, run_size(display, size, runs, args.settle))
            results[size][1]["memory"] = {"view": run_memory(display, size, view_cycle),
                                          "bare": run_memory(display, size, bare_cycle)}
            print(f"  {size} MB done", file=sys.stderr, flush=True)
    except Exception as error:  # noqa: BLE001 - any failure to start ends the benchmark
        print(f"failed: {error}", file=sys.stderr)
        return 1
    finally:
        display.close()

    print("JSON formatter, ms from the action to the next frame (median of the runs)")
    print(f"{'size':>5} {'op':<10} {'view':>9} {'bare':>9} {'engine':>8} {'view/bare':>9}"
          f" {'view/eng':>8} {'main waits':>10}")
    for size, (runs, r) in results.items():
        for op in REPORTED:
            v, b = median(r["view"][op]), median(r["bare"][op])
            e = median(r["engine"][op]) if op in r["engine"] else None
            # An empty frame can take less than the clock's step.
            ratio = f"{v / b:9.2f}" if b > 0 else f"{'-':>9}"
            print(f"{size:>4}M {op:<10} {v:9.0f} {b:9.0f} {'-' if e is None else f'{e:8.0f}':>8} {ratio}"
                  f" {'-' if e is None else f'{v / e:8.1f}':>8} {median(r['main'][op]):10.0f}")
        print(f"{'':>5} {'Clear':<10} {median(r['view']['Clear']):9.0f}"
              f"   ({runs} run{'s' if runs > 1 else ''}, {r['length'] / 1e6:.2f} MB of text;"
              " bare for search: one frame; engine: parse, + stringify for Format/Minify)")
    print()
    print("total PSS of the program and its web processes, MiB, each in a program of its own:")
    print("the view's sequence, and bare textareas doing the same text work (paste, keystroke, Format, Minify, Clear),")
    print(f"after one such sequence on a {WARM_UP_MB * 1000:g} kB document; collected: after short-lived objects")
    print("by the hundred megabytes made the engine's collector run (held, as against waiting to be collected)")
    clear_heads = "".join(f"{f'Clear +{d}s':>11}" for d in AFTER_CLEAR_S)
    print(f"{'size':>5} {'fields':<6} {'before paste':>13} {'peak':>8}{clear_heads} {'1 seq - before':>15}"
          f" {'collected':>10} {'3 seq - before':>15} {'collected':>10}")
    for size, (_, r) in results.items():
        for kind, m in r["memory"].items():
            readings = "".join(f"{pss / MIB:11.1f}" for pss in m["after_clear"])
            kept = "".join(f" {kept_mib(m, after):{width}.1f}" for after, width in KEPT)
            print(f"{size:>4}M {kind:<6} {m['before'] / MIB:13.1f} {m['peak'] / MIB:8.1f}{readings}{kept}")
    print()
    goals(results)
    return 0


def kept_mib(memory, after):
    """What the reading `after` holds over the one before the paste."""
    return (memory[after] - memory["before"]) / MIB


def goals(results):
    """The figures the issue asks for, each with PASS or OVER."""
    def line(what, ok):
        print(f"  {'PASS' if ok else 'OVER'}  {what}")

    print("goals")
    for size, (_, r) in results.items():
        # A search changes no text field, so it has no bare counterpart to be held to.
        worst = max(TIME_BARE, key=lambda op: median(r["view"][op]) / median(r["bare"][op]))
        ratio = median(r["view"][worst]) / median(r["bare"][worst])
        line(f"{size} MB: every text operation <= 1.2x the bare textarea (worst: {worst} {ratio:.2f}x)", ratio <= 1.2)
    if 1 in results:
        r = results[1][1]
        for op in ("Format", "Minify"):
            v, e = median(r["view"][op]), median(r["engine"][op])
            line(f"1 MB {op}: {v:.0f} ms <= 5 x {e:.0f} + 100 ms", v <= 5 * e + 100)
        k = median(r["view"]["keystroke"])
        line(f"1 MB keystroke: {k:.0f} ms <= 150 ms", k <= 150)
    for size, limit in ((5, 3000), (20, 15000)):
        if size in results:
            v = median(results[size][1]["view"]["Format"])
            line(f"{size} MB Format: {v:.0f} ms < {limit} ms", v < limit)
    if 20 in results:
        peak = results[20][1]["memory"]["view"]["peak"]
        line(f"20 MB peak PSS: {peak / MIB:.0f} MiB < 1229 MiB", peak < 1.2 * 1024 * MIB)
    for size, (_, r) in results.items():
        m = r["memory"]["view"]
        extra, held = kept_mib(m, "one"), kept_mib(m, "one_collected")
        line(f"{size} MB after Clear: {extra:+.1f} MiB of before the paste (<= 30; once collected {held:+.1f})",
             extra <= 30)


if __name__ == "__main__":
    sys.exit(main())
