"""Memory benchmark: the program's four windows against one window showing the same page.

Run from the repository root after building:

    dbus-run-session -- python3 bench/memory.py [--runs N]

or `ninja -C build bench-memory`. Memory is the total PSS of a process and all its descendants
(the WebKit web and network processes), so pages shared between them are counted once.
The goal is that the program costs at most 10% more than the one-window baseline.
A benchmark, not a test: it exits 0 whatever the ratio, and 1 only if something did not start.
"""

import argparse
import os
import select
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness import Display, Program  # noqa: E402
from processes import process_tree, pss_kib  # noqa: E402

GOAL = 1.10
BASELINE = os.path.join("bench", "plovet-bench-one-window")


def process_name(pid):
    with open(f"/proc/{pid}/cmdline", "rb") as f:
        argv0 = f.read().split(b"\0")[0].decode(errors="replace")
    return os.path.basename(argv0) or f"pid {pid}"


def measure(root):
    """PSS in KiB of root and its descendants, as {process name: (count, KiB)}."""
    usage = {}
    for pid in process_tree(root):
        try:
            # The two UI processes have different names; one row compares them.
            kib, name = pss_kib(pid), "UI process" if pid == root else process_name(pid)
        except OSError:
            continue
        count, total = usage.get(name, (0, 0))
        usage[name] = (count + 1, total + kib)
    return usage


def wait_for_line(program, expected, timeout):
    deadline = time.monotonic() + timeout
    pipe = program.process.stdout
    while time.monotonic() < deadline:
        ready, _, _ = select.select([pipe], [], [], 0.2)
        if ready:
            line = pipe.readline().decode(errors="replace")
            if line.strip() == expected:
                return
            if not line:
                break
        if program.process.poll() is not None:
            break
    if program.process.poll() is None:
        raise RuntimeError(f"{BASELINE} did not print {expected!r} within {timeout} s")
    raise RuntimeError(f"{BASELINE} ended with {program.process.returncode}: {program.stderr()}")


def run_program(display, settle):
    program = Program(display)
    try:
        program.wait_loaded()
        time.sleep(settle)
        return measure(program.process.pid)
    finally:
        program.cleanup()


def run_baseline(display, settle):
    program = Program(display, binary=BASELINE)
    try:
        wait_for_line(program, "loaded", timeout=30)
        time.sleep(settle)
        return measure(program.process.pid)
    finally:
        program.cleanup()


def mib(kib):
    return kib / 1024


def total(usage):
    return sum(kib for _, kib in usage.values())


def breakdown(runs):
    """Median KiB per process name over the runs, with the most processes of that name seen."""
    names = sorted({name for usage in runs for name in usage})
    return {name: (max(u.get(name, (0, 0))[0] for u in runs),
                   statistics.median(u.get(name, (0, 0))[1] for u in runs)) for name in names}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--settle", type=float, default=2.0, help="seconds to wait after loading")
    args = parser.parse_args()

    display = Display()
    program_runs, baseline_runs = [], []
    try:
        # Alternated, so that a drift in the machine's state touches both alike.
        for _ in range(args.runs):
            program_runs.append(run_program(display, args.settle))
            baseline_runs.append(run_baseline(display, args.settle))
    except Exception as error:  # noqa: BLE001 - any failure to start ends the benchmark
        print(f"failed: {error}", file=sys.stderr)
        return 1
    finally:
        display.close()

    program = statistics.median(total(u) for u in program_runs)
    baseline = statistics.median(total(u) for u in baseline_runs)
    ratio = program / baseline

    print(f"memory, total PSS, median of {args.runs} runs")
    print(f"  program      {mib(program):8.1f} MiB")
    print(f"  one window   {mib(baseline):8.1f} MiB")
    print(f"  ratio        {ratio:8.3f}")
    print(f"goal: ratio <= {GOAL:.2f}  {'PASS' if ratio <= GOAL else 'OVER'}")

    print("\nper process, median MiB     program  one window")
    program_parts, baseline_parts = breakdown(program_runs), breakdown(baseline_runs)
    for name in sorted(set(program_parts) | set(baseline_parts), key=lambda n: (n != "UI process", n)):
        p_count, p_kib = program_parts.get(name, (0, 0))
        b_count, b_kib = baseline_parts.get(name, (0, 0))
        label = name if max(p_count, b_count) <= 1 else f"{name} (x{p_count} / x{b_count})"
        print(f"  {label:<25} {mib(p_kib):8.1f}  {mib(b_kib):10.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
