"""Processes under /proc: a process's descendants and their proportional set size."""

import os


def children_by_parent():
    tree = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue  # ended while we looked
        # The name is in parentheses and may hold spaces or parentheses itself.
        ppid = int(stat.rpartition(")")[2].split()[1])
        tree.setdefault(ppid, []).append(int(entry))
    return tree


def process_tree(root):
    """root and all its descendants."""
    tree = children_by_parent()
    found, pending = [], [root]
    while pending:
        pid = pending.pop()
        found.append(pid)
        pending.extend(tree.get(pid, []))
    return found


def pss_kib(pid):
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            if line.startswith("Pss:"):
                return int(line.split()[1])
    return 0


def total_pss_kib(root):
    """The PSS of root and its descendants, so that pages shared between them count once."""
    total = 0
    for pid in process_tree(root):
        try:
            total += pss_kib(pid)
        except OSError:
            pass  # ended, or a zombie with no memory left
    return total
