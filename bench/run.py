#!/usr/bin/env python3
"""Runs every benchmark against its baseline and prints one table.

Usage (on a display with a window manager and a D-Bus session, see bench/run.sh):
    run.py BUILD_DIR
Every figure is a median over repeated runs, with the spread (min-max) beside it; a ratio is
ours over the baseline measured in the same run.
"""

import json
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

SITE_PORT = 47832
RUNS = int(os.environ.get("QORVI_BENCH_RUNS", "9"))


class Site:
    """Stands in for the community site; the frame's first request marks the page's first script."""

    def __init__(self):
        self.hits = []
        self.lock = threading.Condition()
        site = self

        class Handler(BaseHTTPRequestHandler):
            def do_GET(self):
                with site.lock:
                    site.hits.append((time.monotonic(), self.path))
                    site.lock.notify_all()
                body = b"<!doctype html><title>site</title>"
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = ThreadingHTTPServer(("127.0.0.1", SITE_PORT), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def wait_for_frame(self, since, timeout=60):
        with self.lock:
            deadline = time.monotonic() + timeout
            while True:
                for t, path in self.hits:
                    if t >= since and path.startswith("/?appver=1.0.1"):
                        return t
                left = deadline - time.monotonic()
                if left <= 0:
                    raise TimeoutError("the page's frame never asked the site")
                self.lock.wait(left)

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def descendants(pid):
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


def memory(pid):
    pss = rss = count = 0
    for p in descendants(pid):
        try:
            text = Path(f"/proc/{p}/smaps_rollup").read_text()
        except OSError:
            continue
        count += 1
        pss += int(re.search(r"^Pss:\s+(\d+)", text, re.M).group(1))
        rss += int(re.search(r"^Rss:\s+(\d+)", text, re.M).group(1))
    return pss, rss, count


def wakeups(pid):
    """Context switches of every thread of one process so far."""
    total = 0
    for task in Path(f"/proc/{pid}/task").iterdir():
        try:
            status = (task / "status").read_text()
        except OSError:
            continue
        for key in ("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches"):
            total += int(re.search(rf"^{key}:\s+(\d+)", status, re.M).group(1))
    return total


def kill_tree(proc):
    for p in reversed(descendants(proc.pid)):
        try:
            os.kill(p, signal.SIGKILL)
        except ProcessLookupError:
            pass
    proc.wait(timeout=30)


def window_of(pid, timeout=30):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                             capture_output=True, text=True).stdout.split()
        if out:
            return out[-1]
        time.sleep(0.05)
    raise TimeoutError("no window")


def launch(command, site, measure_idle=False):
    home = tempfile.mkdtemp(prefix="qorvi-bench-")
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=f"{home}/data", XDG_CACHE_HOME=f"{home}/cache",
               XDG_CONFIG_HOME=f"{home}/config")
    try:
        t0 = time.monotonic()
        proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            start = site.wait_for_frame(t0) - t0
            time.sleep(2)
            pss, rss, count = memory(proc.pid)
            idle = None
            if measure_idle:
                window = window_of(proc.pid)
                subprocess.run(["xdotool", "windowunmap", "--sync", window], check=True)
                time.sleep(1)
                before = wakeups(proc.pid)
                time.sleep(10)
                idle = wakeups(proc.pid) - before
            return start, pss, rss, count, idle
        finally:
            kill_tree(proc)
    finally:
        shutil.rmtree(home, ignore_errors=True)


def spread(values, scale=1.0, digits=1):
    values = [v * scale for v in values]
    return (f"{statistics.median(values):.{digits}f} "
            f"({min(values):.{digits}f}–{max(values):.{digits}f})")


def ratio(ours, base):
    return f"{statistics.median(ours) / statistics.median(base):.3f}"


def store_rows(build):
    out = subprocess.run([str(build / "bench/qorvi_store_bench"), "--benchmark_format=json"],
                         capture_output=True, text=True, check=True).stdout
    medians = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            kind, arg = b["run_name"].split("/")[:2]
            medians[(kind, b.get("label", arg))] = b["real_time"]
    rows = []
    for (kind, label), t in sorted(medians.items()):
        if kind == "store_request":
            bare = medians[("bare_decode", label)]
            rows.append((f"page store {label}", f"{t / 1000:.2f} µs", f"{bare / 1000:.2f} µs",
                         f"{t / bare:.3f}", "≤ 1.1"))
    return rows


def instruction_rows(build):
    """Instructions per request, store against bare decode, counted by callgrind."""
    bench = str(build / "bench/qorvi_store_bench")
    rows = []
    for index, label in enumerate(store_labels(build)):
        counts = {}
        for kind in ("store", "bare"):
            with tempfile.TemporaryDirectory() as tmp:
                out = Path(tmp) / "cg.out"
                subprocess.run(["valgrind", "--tool=callgrind", "--collect-atstart=no",
                                "--toggle-collect=measured_loop", f"--callgrind-out-file={out}",
                                bench, "--loop", kind, str(index), "200"],
                               capture_output=True, check=True)
                totals = re.search(r"^summary:\s+(\d+)", out.read_text(), re.M)
                counts[kind] = int(totals.group(1)) / 200
        rows.append((f"page store {label}, instructions per request", f"{counts['store']:,.0f}",
                     f"{counts['bare']:,.0f}", f"{counts['store'] / counts['bare']:.3f}", "≤ 1.1"))
    return rows


def store_labels(build):
    """Asset keys in table order."""
    return subprocess.run([str(build / "bench/qorvi_store_bench"), "--keys"], capture_output=True,
                          text=True, check=True).stdout.split()


def bridge_rows(build):
    out = subprocess.run([str(build / "bench/qorvi_bridge_bench")], capture_output=True, text=True,
                         check=True, timeout=600).stdout
    r = json.loads(out.strip().splitlines()[-1])
    n = r["n"]
    seq, con, base = sorted(r["sequential"]), sorted(r["concurrent"]), sorted(r["baseline"])
    p99 = lambda xs: xs[int(len(xs) * 0.99) - 1]
    return [
        ("bridge sequential, per request (batches of 10; baseline: the engine's bare message round trip)",
         f"median {statistics.median(seq):.3f} ms, p99 {p99(seq):.3f} ms, mean {r['sequentialTotal'] / n:.3f} ms",
         f"median {statistics.median(base):.3f} ms, p99 {p99(base):.3f} ms",
         f"{statistics.median(seq) / statistics.median(base):.2f}", "median ≤ 0.2 ms"),
        ("bridge sequential, requests/s", f"{n / r['sequentialTotal'] * 1000:.0f}", "", "", ""),
        ("bridge 1,000 at once, per request", f"median {statistics.median(con):.3f} ms, p99 {p99(con):.3f} ms", "", "", ""),
        ("bridge 1,000 at once, requests/s", f"{n / r['concurrentTotal'] * 1000:.0f}", "", "", ""),
    ]


def stripped_size(path):
    if not path.exists():
        return None
    with tempfile.TemporaryDirectory() as tmp:
        copy = Path(tmp) / path.name
        shutil.copy(path, copy)
        strip = "x86_64-w64-mingw32-strip" if path.suffix == ".exe" else "strip"
        if shutil.which(strip):
            subprocess.run([strip, "--strip-all", str(copy)], check=True)
        return copy.stat().st_size


def size_rows(build, root):
    rows = []
    exe = stripped_size(build / "shell/qorvi")
    rows.append(("Linux executable, stripped", f"{exe:,} B", "", "", ""))
    win = stripped_size(root / "build-win/shell/qorvi.exe")
    rows.append(("Windows executable, stripped", f"{win:,} B" if win else "not built", "", "", ""))
    dist = build / "page-dist"
    files = [f for f in dist.rglob("*") if f.is_file()]
    plain = sum(f.stat().st_size for f in files)
    generated = (build / "generated/page_assets.cpp").read_text()
    stored = sum(len(block.split(",")) - 1 for block in re.findall(r"\[\] = \{(.*?)\};", generated, re.S))
    script = sum(f.stat().st_size for f in files if f.suffix == ".js")
    rows.append(("page, uncompressed / stored", f"{plain:,} B / {stored:,} B", "", "", ""))
    rows.append(("page script", f"{script:,} B", "", "", ""))
    return rows


def main():
    build = Path(sys.argv[1]).resolve()
    root = Path(__file__).resolve().parent.parent
    rows = store_rows(build)
    if shutil.which("valgrind"):
        rows += instruction_rows(build)

    site = Site()
    try:
        ours_cmd = [str(build / "shell/qorvi")]
        bare_cmd = [str(build / "bench/qorvi_bare_window"), str(build / "page-dist")]
        ours, bare = [], []
        for i in range(RUNS):  # alternate so drift hits both alike
            ours.append(launch(ours_cmd, site))
            bare.append(launch(bare_cmd, site))
        ours_idle = launch(ours_cmd, site, measure_idle=True)[4]
        bare_idle = launch(bare_cmd, site, measure_idle=True)[4]
    finally:
        site.close()
    col = lambda runs, i: [r[i] for r in runs]
    rows += [
        ("cold start to first page script", spread(col(ours, 0), 1000) + " ms",
         spread(col(bare, 0), 1000) + " ms", ratio(col(ours, 0), col(bare, 0)), "≤ 1.05"),
        ("memory, PSS of the process tree", spread(col(ours, 1), 1 / 1024) + " MiB",
         spread(col(bare, 1), 1 / 1024) + " MiB", ratio(col(ours, 1), col(bare, 1)), "≤ 1.05"),
        ("memory, RSS of the process tree", spread(col(ours, 2), 1 / 1024) + " MiB",
         spread(col(bare, 2), 1 / 1024) + " MiB", ratio(col(ours, 2), col(bare, 2)), ""),
        ("processes in the tree", spread(col(ours, 3), digits=0), spread(col(bare, 3), digits=0), "", ""),
        ("context switches of the UI process, 10 s hidden", str(ours_idle), str(bare_idle), "",
         "no more than the baseline"),
    ]
    rows += bridge_rows(build)
    rows += size_rows(build, root)

    print(f"\n{RUNS} runs each; median (min–max)\n")
    print("| measure | ours | baseline | ratio | target |")
    print("|---|---|---|---|---|")
    for row in rows:
        print("| " + " | ".join(row) + " |")


if __name__ == "__main__":
    main()
