"""Status item benchmark: how many starts in a row end with the item listed by the watcher.

Run from the repository root after building:

    dbus-run-session -- python3 bench/status_item_starts.py [--starts 500] [--limit 3]

On a private Xvfb display, with a StatusNotifierWatcher of its own on the session bus, it
starts the program in the background again and again, each time in a fresh temporary HOME,
waits until the watcher lists the item (RegisteredStatusNotifierItems) or `--limit` seconds
have passed since the setup step began, and ends the program. It prints the count of starts
whose item was listed, and how many registrations the watcher saw beyond one a start (items
built again after a lost registration). Exits 0 whatever the count, 1 only if a start fails.
"""

import argparse
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness import Display  # noqa: E402
from sni_watcher import StatusNotifierWatcher, timed_start  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--starts", type=int, default=500)
    parser.add_argument("--limit", type=float, default=3.0, help="seconds from the setup step")
    args = parser.parse_args()

    display = Display()
    watcher = StatusNotifierWatcher()
    times = []
    try:
        for n in range(args.starts):
            try:
                times.append(timed_start(display, watcher, args.limit))
            except AssertionError as error:
                print(f"start {n + 1}: {error}", file=sys.stderr)
                return 1
            if times[-1] is None:
                print(f"start {n + 1}: no item listed within {args.limit} s", flush=True)
            if (n + 1) % 50 == 0:
                print(f"... {n + 1} starts", flush=True)
    finally:
        watcher.close()
        display.close()

    listed = [t for t in times if t is not None]
    print(f"listed: {len(listed)} of {args.starts} starts within {args.limit} s of the setup step")
    if listed:
        from_start = sorted(t[0] for t in listed)
        from_setup = sorted(t[1] for t in listed)
        print(f"seconds from the start: median {statistics.median(from_start):.2f}, "
              f"slowest {from_start[-1]:.2f}; "
              f"within 3 s of the start: {sum(t <= 3.0 for t in from_start)}")
        print(f"seconds from the setup step: median {statistics.median(from_setup):.2f}, "
              f"slowest {from_setup[-1]:.2f}")
    print(f"registrations seen: {watcher.count()}, {watcher.count() - args.starts} beyond one a start")
    return 0


if __name__ == "__main__":
    sys.exit(main())
