"""Processes under /proc: a process's descendants and their proportional set size."""

import os


def stats():
    """(pid, name, state, parent pid) of every process."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue  # ended while we looked
        # The name is in parentheses and may hold spaces or parentheses itself.
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2:].split()
        yield int(entry), name, fields[0], int(fields[1])


def children_by_parent():
    tree = {}
    for pid, _, _, ppid in stats():
        tree.setdefault(ppid, []).append(pid)
    return tree


def children(parent):
    """The live (not zombie) children of parent, as {pid: command name}."""
    return {pid: name for pid, name, state, ppid in stats() if ppid == parent and state != "Z"}


def process_tree(root):
    """root and all its descendants."""
    tree = children_by_parent()
    found, pending = [], [root]
    while pending:
        pid = pending.pop()
        found.append(pid)
        pending.extend(tree.get(pid, []))
    return found


def rollup_kib(pid):
    """The fields of /proc/PID/smaps_rollup in KiB, as {"Pss": ..., "Pss_Anon": ..., ...}."""
    fields = {}
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            parts = line.split()
            if len(parts) == 3 and parts[2] == "kB":
                fields[parts[0].rstrip(":")] = int(parts[1])
    return fields


def pss_kib(pid):
    return rollup_kib(pid).get("Pss", 0)


def total_pss_kib(root):
    """The PSS of root and its descendants, so that pages shared between them count once."""
    total = 0
    for pid in process_tree(root):
        try:
            total += pss_kib(pid)
        except OSError:
            pass  # ended, or a zombie with no memory left
    return total
