"""What a program costs the machine, summed over its whole process tree.

Memory is counted by physical page: every page resident in any process of the tree counts once,
however many of them map it (shared libraries, shared memory between a browser's processes), and
pages that processes outside the tree also map count fully, so what else runs on the machine does
not change the figure. The frames come from /proc/<pid>/pagemap, which names them only to a
process with CAP_SYS_ADMIN; without it the figure falls back to the sum of PSS, and says so.
"""

import os
import re
import signal
from array import array
from pathlib import Path

PAGE = os.sysconf("SC_PAGE_SIZE")
TICK = os.sysconf("SC_CLK_TCK")
PRESENT = 1 << 63
FRAME = (1 << 55) - 1
MAPPING = re.compile(r"^([0-9a-f]+)-([0-9a-f]+) ")
RSS = re.compile(r"^Rss:\s+(\d+) kB")


def descendants(pid):
    """The process and everything it started that is still running, parents first."""
    children = {}
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
        except OSError:
            continue
        ppid = int(stat[stat.rfind(")") + 2:].split()[1])
        children.setdefault(ppid, []).append(int(entry.name))
    tree, todo = [], [pid]
    while todo:
        p = todo.pop()
        tree.append(p)
        todo.extend(children.get(p, []))
    return tree


def cpu_ticks(pids):
    """User and system time so far of each process, in clock ticks."""
    out = {}
    for p in pids:
        try:
            stat = Path(f"/proc/{p}/stat").read_text()
        except OSError:
            continue
        fields = stat[stat.rfind(")") + 2:].split()
        out[p] = int(fields[11]) + int(fields[12])
    return out


def cpu_seconds_between(before, after):
    """CPU the tree spent between two readings; a process new in the second counts whole."""
    return sum(t - before.get(p, 0) for p, t in after.items()) / TICK


def _resident_ranges(pid):
    ranges, current = [], None
    with open(f"/proc/{pid}/smaps") as smaps:
        for line in smaps:
            m = MAPPING.match(line)
            if m:
                current = (int(m.group(1), 16), int(m.group(2), 16))
                continue
            m = RSS.match(line)
            if m and current and int(m.group(1)) > 0:
                ranges.append(current)
                current = None
    return ranges


def resident_memory(pids):
    """(bytes, how): bytes resident in the tree with each physical page counted once."""
    frames = set()
    named = True
    for p in pids:
        try:
            ranges = _resident_ranges(p)
            with open(f"/proc/{p}/pagemap", "rb") as pagemap:
                for start, end in ranges:
                    pagemap.seek(start // PAGE * 8)
                    entries = array("Q")
                    entries.frombytes(pagemap.read((end - start) // PAGE * 8))
                    present = [e & FRAME for e in entries if e & PRESENT]
                    if present and not any(present):
                        named = False
                        break
                    frames.update(present)
        except (OSError, ValueError):
            continue  # ended meanwhile
        if not named:
            break
    if named:
        return len(frames) * PAGE, "pages counted once"
    return pss(pids) * 1024, "sum of PSS (pagemap names no frames without CAP_SYS_ADMIN)"


def pss(pids):
    """Sum of the proportional set sizes, in KiB."""
    total = 0
    for p in pids:
        try:
            text = Path(f"/proc/{p}/smaps_rollup").read_text()
        except OSError:
            continue
        total += int(re.search(r"^Pss:\s+(\d+)", text, re.M).group(1))
    return total


def kill_tree(proc, marker=None):
    """Ends the process, everything under it, and anything it left behind whose command line
    holds `marker` (a path unique to this run: helpers that detach from their parent)."""
    pids = list(reversed(descendants(proc.pid)))
    if marker:
        for entry in Path("/proc").iterdir():
            if entry.name.isdigit() and int(entry.name) not in pids:
                try:
                    if marker.encode() in (entry / "cmdline").read_bytes():
                        pids.append(int(entry.name))
                except OSError:
                    pass
    for p in pids:
        try:
            os.kill(p, signal.SIGKILL)
        except ProcessLookupError:
            pass
    proc.wait(timeout=30)
