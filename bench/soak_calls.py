"""Soak of page calls: what the program and its web process keep per call.

Run from the repository root after building:

    dbus-run-session -- python3 bench/soak_calls.py [--calls 200000] [--batch 2000] [--through bridge]

The test host starts on a private Xvfb display with a stand-in lsof first on its PATH (the
fixture listing, so that list_ports does the whole of its work but runs no real lsof). Each
script sent to a page runs `--batch` awaited calls, list_ports and get_picked_color in turn, and
gives how many were answered; the scripts go to the four windows in turn. Memory (PSS and
anonymous PSS from /proc/PID/smaps_rollup) of the program, its web process and its network
process is read after a warm-up batch in every window, every `--every` calls, and after
`--idle` seconds with no calls. The growth per 100,000 calls is the least-squares slope over
the readings taken while calls ran.

`--through` picks what a call goes through, to tell what the bridge keeps from what the engine
keeps anyway:
  bridge     window.__PLOVET__.invoke, as the pages call (the default)
  bare       the page's message handler itself, postMessage with a reply, without the bridge
             (the native side answers each with a refusal: the call has no launch key)
  page-only  the same script work as the bridge (the call's JSON text, an awaited reply text of
             the real size, its parse) with no native call at all

A benchmark, not a test: it exits 0 whatever the figures, and 1 if something did not start or a
call went unanswered.
"""

import argparse
import json
import os
import shutil
import sys
import tempfile
import threading
import time
from unittest import mock

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from harness import Display, Program  # noqa: E402
from processes import process_tree, rollup_kib  # noqa: E402

FIXTURES = os.path.join(HERE, "..", "tests", "fixtures")
STAND_IN = os.path.join(FIXTURES, "bin", "lsof")
LISTING = os.path.join(FIXTURES, "lsof", "listeners.txt")
COMMANDS = ("list_ports", "get_picked_color")
# A batch that waits longer than this has lost a call: far above any busy machine's time.
BATCH_DEADLINE_S = 900

# Installed once in each page. `canned` holds the reply texts that page-only awaits in place of
# a native answer: the real replies, fetched once through the bridge.
HELPER = r"""
if (window.__soak) return true;
const commands = %(commands)s;
const canned = {};
for (const cmd of commands)
  canned[cmd] = JSON.stringify({ ok: true, value: await window.__PLOVET__.invoke(cmd, {}) });
const limit = 1 << 20;
const tooDeep = (value, depth) => {
  if (value === null || typeof value !== "object") return false;
  if (depth > 128) return true;
  for (const k in value) if (tooDeep(value[k], depth + 1)) return true;
  return false;
};
const through = {
  bridge: (cmd) => window.__PLOVET__.invoke(cmd, {}),
  bare: async (cmd) => {
    const reply = JSON.parse(await window.webkit.messageHandlers.plovet.postMessage(
      JSON.stringify({ cmd, args: {}, key: "" })));
    return reply.value;
  },
  "page-only": async (cmd) => {
    const call = { cmd, args: {}, key: "" };
    if (tooDeep(call, 1)) throw "too deep";
    const message = JSON.stringify(call);
    if (message.length > limit) throw "too large";
    const text = await Promise.resolve(canned[cmd]);
    if (typeof text !== "string") throw "no answer";
    const reply = JSON.parse(text);
    if (reply.ok) return reply.value;
    throw reply.error;
  },
};
let turn = 0;
window.__soak = {
  async batch(count, way, mix) {
    const call = through[way];
    let answered = 0, ok = 0, failed = 0, firstError = null;
    for (let i = 0; i < count; i++) {
      // One list_ports in every `mix` calls, get_picked_color in the others.
      const cmd = mix > 0 && turn++ %% mix === 0 ? "list_ports" : "get_picked_color";
      try {
        await call(cmd);
        ok++;
      } catch (error) {
        failed++;
        if (firstError === null) firstError = `${cmd}: ${String(error)}`;
      }
      answered++;
    }
    return { answered, ok, failed, firstError };
  },
};
return true;
""" % {"commands": json.dumps(COMMANDS)}

# The same text for every batch, so that the engine compiles it once.
BATCH = "return await window.__soak.batch(%d, %s, %d);"


def process_name(pid):
    with open(f"/proc/{pid}/cmdline", "rb") as f:
        return os.path.basename(f.read().split(b"\0")[0].decode(errors="replace"))


def kind_of(pid, root):
    if pid == root:
        return "program"
    name = process_name(pid)
    if "WebProcess" in name:
        return "web"
    if "NetworkProcess" in name:
        return "network"
    return name


def sample(root):
    """{kind: (PSS KiB, anonymous PSS KiB)} of the program and its descendants."""
    usage = {}
    for pid in process_tree(root):
        try:
            kind, fields = kind_of(pid, root), rollup_kib(pid)
        except OSError:
            continue
        pss, anon = usage.get(kind, (0, 0))
        usage[kind] = (pss + fields.get("Pss", 0), anon + fields.get("Pss_Anon", fields.get("Anonymous", 0)))
    return usage


def slope(points):
    """Least-squares slope of [(x, y)]."""
    n = len(points)
    if n < 2:
        return 0.0
    mean_x = sum(x for x, _ in points) / n
    mean_y = sum(y for _, y in points) / n
    spread = sum((x - mean_x) ** 2 for x, _ in points)
    return sum((x - mean_x) * (y - mean_y) for x, y in points) / spread if spread else 0.0


class Soak:
    def __init__(self, program, batch, through, mix):
        self.program = program
        self.mix = mix
        self.batch = batch
        self.through = through
        self.answered = self.ok = self.failed = 0
        self.first_error = None
        self.turn = 0

    def run_batch(self, count):
        window = Program.LABELS[self.turn % len(Program.LABELS)]
        self.turn += 1
        result = self.program.eval(window, BATCH % (count, json.dumps(self.through), self.mix))
        if result["answered"] != count:
            raise RuntimeError(f"{window}: {result['answered']} of {count} calls answered")
        self.answered += result["answered"]
        self.ok += result["ok"]
        self.failed += result["failed"]
        if self.first_error is None and result["firstError"]:
            self.first_error = f"{window}: {result['firstError']}"


class Drain:
    """Reads the program's standard error as it comes, so that a long soak never fills the
    pipe, into `path` when given; keeps the last lines for a failure's report."""

    def __init__(self, pipe, path):
        self.tail = []
        self.thread = threading.Thread(target=self.run, args=(pipe, path), daemon=True)
        self.thread.start()

    def run(self, pipe, path):
        out = open(path, "wb") if path else None
        try:
            for line in pipe:
                if out:
                    out.write(line)
                self.tail = (self.tail + [line.decode(errors="replace")])[-20:]
        finally:
            if out:
                out.close()


def start_program(display):
    tools = tempfile.mkdtemp(prefix="plovet-soak-tools-")
    shutil.copy(STAND_IN, os.path.join(tools, "lsof"))
    with mock.patch.dict(os.environ, {"PATH": tools + ":" + os.environ["PATH"],
                                      "PLOVET_LSOF_STDOUT": os.path.abspath(LISTING)}):
        program = Program(display)
    return program, tools


def mib(kib):
    return kib / 1024


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--calls", type=int, default=200_000)
    parser.add_argument("--batch", type=int, default=2000, help="awaited calls in one page script")
    parser.add_argument("--every", type=int, default=10_000, help="calls between memory readings")
    parser.add_argument("--idle", type=float, default=40.0, help="seconds without calls before the last reading")
    parser.add_argument("--through", choices=("bridge", "bare", "page-only"), default="bridge")
    parser.add_argument("--mix", type=int, default=2,
                        help="one list_ports in every MIX calls, get_picked_color in the others (0: none)")
    parser.add_argument("--stderr", help="file for the program's standard error (and its web process's)")
    parser.add_argument("--readings", action="store_true", help="print every reading")
    args = parser.parse_args()

    display = Display()
    program, tools = start_program(display)
    drain = Drain(program.process.stderr, args.stderr)
    readings = []  # (calls so far, seconds, {kind: (pss, anon)})
    try:
        program.wait_loaded()
        root = program.process.pid
        for label in Program.LABELS:
            program.eval(label, HELPER)
        program._socket.settimeout(BATCH_DEADLINE_S)
        soak = Soak(program, args.batch, args.through, args.mix)
        # A warm-up batch in every window first: what the first calls load is not growth.
        for _ in Program.LABELS:
            soak.run_batch(min(args.batch, 1000))
        soak.answered = soak.ok = soak.failed = 0
        started = time.monotonic()
        readings.append((0, 0.0, sample(root)))
        done = 0
        next_reading = args.every
        while done < args.calls:
            count = min(args.batch, args.calls - done)
            soak.run_batch(count)
            done += count
            if done >= next_reading or done == args.calls:
                readings.append((done, time.monotonic() - started, sample(root)))
                next_reading = done + args.every
                print(f"  {done} calls, {readings[-1][1]:.0f} s", file=sys.stderr, flush=True)
        ran = time.monotonic() - started
        time.sleep(args.idle)
        idle = sample(root)
    except Exception as error:  # noqa: BLE001 - any failure ends the benchmark
        print(f"failed: {error}", file=sys.stderr)
        if program.process.poll() is not None:
            print(f"the program ended with {program.process.returncode}:", "".join(drain.tail), file=sys.stderr)
        return 1
    finally:
        program.cleanup()
        display.close()
        shutil.rmtree(tools, ignore_errors=True)

    calls = soak.answered
    print(f"page calls through {args.through}: {calls} in {ran:.0f} s ({calls / ran:.0f}/s), "
          f"batches of {args.batch} across {len(Program.LABELS)} windows, "
          f"list_ports {'in 1 of ' + str(args.mix) if args.mix else 'never'}")
    print(f"  answered {calls} of {args.calls}; ok {soak.ok}, refused or failed {soak.failed}"
          + (f" (first: {soak.first_error})" if soak.first_error else ""))
    kinds = [k for k in ("program", "web", "network") if k in readings[0][2]]
    kinds += sorted({k for _, _, usage in readings for k in usage} - set(kinds))
    print(f"\nmemory, MiB            start      end  idle {args.idle:.0f} s   growth per 100,000 calls")
    print("                                               slope  end-start idle-start")
    for kind in kinds:
        for column, what in ((0, "PSS"), (1, "anon")):
            values = [(n, mib(usage.get(kind, (0, 0))[column])) for n, _, usage in readings]
            start, end = values[0][1], values[-1][1]
            after = mib(idle.get(kind, (0, 0))[column])
            per = 100_000 / calls if calls else 0
            label = f"{kind} {what}"
            print(f"  {label:<18} {start:8.1f} {end:8.1f} {after:9.1f}"
                  f"   {slope(values) * 100_000:8.2f} {(end - start) * per:10.2f} {(after - start) * per:10.2f}")
    if args.readings:
        print("\nreadings, MiB PSS / anon")
        for n, seconds, usage in readings:
            parts = "  ".join(f"{k} {mib(usage.get(k, (0, 0))[0]):.1f}/{mib(usage.get(k, (0, 0))[1]):.1f}"
                              for k in kinds)
            print(f"  {n:>8} {seconds:6.0f} s  {parts}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
