"""The process tree of a program under measurement, read from /proc: its
processes and their kinds, their CPU time and memory (PSS and own pages), when
each kind first appeared, and stopping the whole tree."""

import contextlib
import os
import signal
import struct
import subprocess
import threading
import time
from pathlib import Path


def stat_fields(pid):
    """The fields of /proc/PID/stat after the command name, or None when it is gone."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            data = f.read().decode("latin-1")
    except OSError:
        return None
    return data[data.rfind(")") + 2:].split()


def read_stat(pid):
    """(ppid, session) of a process, or None when it is gone."""
    fields = stat_fields(pid)
    return (int(fields[1]), int(fields[3])) if fields else None


CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pids):
    """The CPU time (user and system) that the processes and their reaped children used."""
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat", "rb") as f:
                data = f.read().decode("latin-1")
        except OSError:
            continue
        fields = data[data.rfind(")") + 2:].split()
        total += sum(int(v) for v in fields[11:15])
    return total / CLOCK_TICKS


def process_tree(root):
    """The root and every live descendant, and anything else in its session.

    Each program is started in a session of its own, so a helper that leaves
    the tree by double-forking is still found.
    """
    children = {}
    sessions = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        stat = read_stat(int(entry))
        if stat:
            children.setdefault(stat[0], []).append(int(entry))
            sessions[int(entry)] = stat[1]
    if root not in sessions:
        return []
    found, todo = set(), [root]
    while todo:
        pid = todo.pop()
        if pid in found:
            continue
        found.add(pid)
        todo.extend(children.get(pid, []))
    found.update(pid for pid, sid in sessions.items() if sid == root)
    return sorted(found)


def pss_bytes(pid):
    """The process's PSS in bytes, or None when it is gone."""
    for name in ("smaps_rollup", "smaps"):
        try:
            with open(f"/proc/{pid}/{name}") as f:
                total = sum(int(line.split()[1]) for line in f if line.startswith("Pss:"))
            return total * 1024
        except FileNotFoundError:
            if not os.path.exists(f"/proc/{pid}"):
                return None
        except (OSError, ValueError, IndexError):
            return None
    return None


def command_line(pid):
    """The process's arguments; [] when it is gone."""
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            raw = f.read().decode("utf-8", "replace")
    except OSError:
        return []
    args = [a for a in raw.split("\0") if a]
    # Chromium rewrites its process title into one string, spaces and all.
    if len(args) == 1 and " --" in args[0]:
        args = args[0].split(" ")
    return args


def process_type(args):
    """(Chromium's --type, --utility-sub-type) of an argument list."""
    kind = sub = None
    for a in args:
        if a.startswith("--type="):
            kind = a[len("--type="):]
        elif a.startswith("--utility-sub-type="):
            sub = a[len("--utility-sub-type="):].split(".")[-1]
    return kind, sub


def process_kind(pid, root, parent_args):
    """What a process of the tree is: browser (main), renderer, gpu, utility:<what>, zygote..."""
    args = command_line(pid)
    kind, sub = process_type(args)
    if kind == "zygote" and process_type(parent_args)[0] == "zygote":
        # Qt WebEngine's renderers keep the title of the zygote that forked them.
        return "renderer"
    if kind == "gpu-process":
        return "gpu"
    if kind == "utility":
        return "utility:" + (sub or "?")
    if kind:
        return kind
    if pid == root:
        return "browser (main)"
    return "other:" + Path(args[0]).name if args else "other"


PAGE = os.sysconf("SC_PAGE_SIZE")
PFN_MASK = (1 << 55) - 1


def resident_ranges(pid):
    """The [start, end) address ranges of the process that hold resident pages."""
    ranges = []
    current = None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            first = line.split(None, 1)[0]
            if "-" in first and not first.endswith(":"):
                start, end = first.split("-")
                current = (int(start, 16), int(end, 16))
            elif first == "Rss:" and current and int(line.split()[1]) > 0:
                ranges.append(current)
    return ranges


def own_pages(pids):
    """The number of distinct physical pages that the processes map, or None.

    PSS shares a page among every process on the machine that maps it, so a
    tree's PSS shrinks while some other program maps the same libraries (the
    engine of another client, a test): this count does not. On a machine
    where nothing else maps them, it equals the tree's summed PSS. Needs the
    page frame numbers of /proc/<pid>/pagemap, which only root can read.
    """
    frames = set()
    for pid in pids:
        try:
            ranges = resident_ranges(pid)
            fd = os.open(f"/proc/{pid}/pagemap", os.O_RDONLY)
        except OSError:
            continue
        try:
            for start, end in ranges:
                data = os.pread(fd, (end - start) // PAGE * 8, start // PAGE * 8)
                for (entry,) in struct.iter_unpack("<Q", data):
                    if entry >> 63:  # present in memory
                        frames.add(entry & PFN_MASK)
        except OSError:
            continue
        finally:
            os.close(fd)
    if frames == {0} or (not frames and pids):
        return None  # frame numbers hidden: not root
    return len(frames)


class TreeMemory:
    def __init__(self, root):
        pids = process_tree(root)
        self.pss = 0        # bytes, summed PSS of the tree
        self.kinds = {}     # kind of process -> [count, PSS bytes]
        for pid in pids:
            pss = pss_bytes(pid)
            if pss is None:
                continue
            self.pss += pss
            stat = read_stat(pid)
            parent_args = command_line(stat[0]) if stat else []
            entry = self.kinds.setdefault(process_kind(pid, root, parent_args), [0, 0])
            entry[0] += 1
            entry[1] += pss
        pages = own_pages(pids)
        self.own = None if pages is None else pages * PAGE  # bytes, each page counted once
        outside = set(pids)
        self.other_engines = sum(1 for pid in all_pids() if pid not in outside and is_engine(pid))


def settled_memory(root, quiet, limit, step, interval=1.0):
    """The tree's memory once it has stopped falling: read every `interval`
    seconds until no reading for `quiet` seconds has fallen more than `step`
    bytes below the lowest before it, or `limit` seconds have passed. A
    closed window's renderer and heap go back over some seconds, so a single
    reading soon after is a matter of luck.

    Returns (TreeMemory, seconds waited, whether it settled). Judged on own
    pages where they can be read: PSS also moves with the other engines on
    the machine.
    """
    t0 = time.monotonic()
    low = mark = None
    while True:
        mem = TreeMemory(root)
        now = time.monotonic() - t0
        value = mem.own if mem.own is not None else mem.pss
        if low is None or value < low - step:
            low, mark = value, now
        low = min(low, value)
        if now - mark >= quiet:
            return mem, now, True
        if now >= limit:
            return mem, now, False
        time.sleep(interval)


def all_pids():
    return [int(e) for e in os.listdir("/proc") if e.isdigit()]


def is_engine(pid):
    """Whether a process is a browser engine's: Qt WebEngine or Chromium."""
    args = command_line(pid)
    return bool(args) and ("QtWebEngineProcess" in args[0] or args[0].endswith("/chromium"))


def children(pid):
    """The children of a process, from every one of its threads."""
    found = []
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return found
    for task in tasks:
        try:
            with open(f"/proc/{pid}/task/{task}/children") as f:
                found.extend(int(c) for c in f.read().split())
        except OSError:
            continue
    return found


class ProcessWatch:
    """When each kind of process (zygote, renderer, gpu...) first appeared in
    a program's tree, polled every few tens of milliseconds from its start."""

    def __init__(self, root, t0, interval=0.03):
        self.root = root
        self.t0 = t0
        self.first = {}  # kind -> seconds after t0
        self._stop = threading.Event()
        self._known = set()
        self._interval = interval
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        while not self._stop.is_set():
            now = time.monotonic()
            todo, seen = [self.root], set()
            while todo:
                pid = todo.pop()
                if pid in seen:
                    continue
                seen.add(pid)
                kids = children(pid)
                todo.extend(kids)
                if pid not in self._known and pid != self.root:
                    stat = read_stat(pid)
                    parent_args = command_line(stat[0]) if stat else []
                    args = command_line(pid)
                    if args == parent_args and process_type(args)[0] != "zygote":
                        continue  # forked, not yet started as what it will be
                    self._known.add(pid)
                    kind = process_kind(pid, self.root, parent_args)
                    self.first.setdefault(kind, now - self.t0)
            self._stop.wait(self._interval)

    def stop(self):
        self._stop.set()
        self._thread.join(5)


def stop_tree(proc, grace=5.0):
    """Stops a started program and every process of its tree, by process id."""
    if proc is None:
        return
    pids = process_tree(proc.pid)
    for sig in (signal.SIGTERM, signal.SIGKILL):
        for pid in pids:
            with contextlib.suppress(ProcessLookupError, PermissionError):
                os.kill(pid, sig)
        deadline = time.monotonic() + grace
        while time.monotonic() < deadline:
            proc.poll()
            pids = [p for p in pids if read_stat(p) is not None and not is_zombie(p)]
            if not pids:
                break
            time.sleep(0.05)
        if not pids:
            break
    with contextlib.suppress(subprocess.TimeoutExpired):
        proc.wait(timeout=grace)


def is_zombie(pid):
    fields = stat_fields(pid)
    return fields is None or fields[0] == "Z"
